#include "battle/logic/actions/attack_passives.h"

#include "battle/logic/fighter_values.h"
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

namespace {

rows_t& buffer() {
    thread_local rows_t rows;
    return rows;
}

void count_row(rows_t& rows, const uint8_t* row) {
    auto it = std::lower_bound(rows.begin(), rows.end(), row,
                               [](const row_count_t& e, const uint8_t* r) { return e.row < r; });
    if (it != rows.end() && it->row == row)
        ++it->count;
    else
        rows.insert(it, {row, 1});
}

} // namespace

const rows_t& gather(const unit::unit_t& unit, int32_t kind) {
    rows_t& rows = buffer();
    rows.clear();
    unit.any_passive_if(kind, [&rows](const uint8_t* row) {
        count_row(rows, row);
        return false;
    });
    return rows;
}

const rows_t& gather(const logic::passive_source_t& source, int32_t kind) {
    rows_t& rows = buffer();
    rows.clear();
    source.any(kind, [&rows](const info::passiveinf_t& row) {
        count_row(rows, row.data());
        return false;
    });
    return rows;
}

double sum(const rows_t& rows, double (prow_t::*field)() const, const row_filter_t& accept) {
    double total = 0.0;
    for (const auto& [at, count] : rows) {
        const prow_t row{at};
        if (accept && !accept(row))
            continue;
        const double v = (row.*field)();
        if (!std::isnan(v))
            total += double(count) * v;
    }
    return total;
}

double low_high(const rows_t& rows, double (prow_t::*field)() const, const row_filter_t& accept,
                bool count_times) {
    double low = 0.0, high = 0.0;
    bool any_high = false;
    for (const auto& [at, count] : rows) {
        const prow_t row{at};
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

const uint8_t* last_row(const rows_t& rows, const row_filter_t& accept) {
    const uint8_t* last = nullptr;
    for (const auto& [at, count] : rows)
        if (!accept || accept(prow_t{at}))
            last = at;
    return last;
}

} // namespace quillon::battle::logic::attack_detail
