#include "battle/logic/actions/attack_passives.h"

#include "battle/unit/unit_t.h"
#include "data/MasterRows.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <cmath>

namespace quillon::battle::logic::attack_detail {

int32_t prow_t::value() const {
    return fld_detail::le_i32(p + 16);
}
int32_t prow_t::second() const {
    return fld_detail::le_i32(p + 20);
}
int32_t prow_t::word(int k) const {
    return fld_detail::le_i32(p + 4 * size_t(k));
}
double prow_t::a() const {
    return double(fld_detail::le_f32(p + 32));
}
double prow_t::b() const {
    return double(fld_detail::le_f32(p + 36));
}
double prow_t::c() const {
    return double(fld_detail::le_f32(p + 40));
}
double prow_t::side(int32_t cls) const {
    return cls == 0 ? a() : cls == 2 ? c() : b();
}

int32_t side_class(const unit::unit_t& unit) {
    const uint8_t enemy = unit.enemy_flags();
    return enemy == 0 ? 0 : (enemy & 0x02) ? 2 : 1;
}

int32_t kin_of(const unit::unit_t& unit) {
    return unit.current_row() ? fld_detail::le_i32(unit.current_row() + 28) : 0;
}

namespace {

bool any_condition_row(const unit::unit_t& unit, size_t at, uint8_t bit) {
    for (const auto& [kind, entry] : unit.conditions())
        if (entry.condition_row && (entry.condition_row[at] & bit))
            return true;
    return false;
}

} // namespace

bool has_marked_condition(const unit::unit_t& unit) {
    return any_condition_row(unit, 51, 0x10);
}

bool has_flagged_condition(const unit::unit_t& unit) {
    return any_condition_row(unit, 50, 0x08);
}

double sum(const data::passive_totals_t& totals, double (prow_t::*field)() const,
           const row_filter_t& accept) {
    double total = 0.0;
    for (const auto& [passive, count] : totals) {
        const prow_t row{passive.row};
        if (accept && !accept(row))
            continue;
        const double v = (row.*field)();
        if (!std::isnan(v))
            total += double(count) * v;
    }
    return total;
}

double low_high(const data::passive_totals_t& totals, double (prow_t::*field)() const,
                const row_filter_t& accept, bool count_times) {
    double low = 0.0, high = 0.0;
    bool any_high = false;
    for (const auto& [passive, count] : totals) {
        const prow_t row{passive.row};
        if (accept && !accept(row))
            continue;
        double v = (row.*field)();
        if (std::isnan(v))
            continue;
        if (count_times)
            v *= double(count);
        if (v < 0.0)
            low = std::min(low, v);
        else if (!any_high || v > high) {
            high = v;
            any_high = true;
        }
    }
    return low + high;
}

const uint8_t* last_row(const data::passive_totals_t& totals, const row_filter_t& accept) {
    const uint8_t* last = nullptr;
    for (const auto& [passive, count] : totals)
        if (!accept || accept(prow_t{passive.row}))
            last = passive.row;
    return last;
}

double config_double(uint32_t number, double def) {
    const btConfig::entry_t* entry = btConfig::at(number);
    return entry ? entry->as_double(def) : def;
}

float config_float(uint32_t number, float def) {
    const btConfig::entry_t* entry = btConfig::at(number);
    return entry ? entry->as_float(def) : def;
}

} // namespace quillon::battle::logic::attack_detail
