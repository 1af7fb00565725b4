#include "battle/unit/object_t.h"

#include "battle/btText.h"
#include "battle/logic/controllers.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterRows.h"
#include "qlib/btConfig.h"

#include <algorithm>

namespace quillon::battle::unit {

object_t::~object_t() {
    held.reset();
}

int32_t object_t::row_id() const {
    return row ? fld_detail::le_i32(row) : 0;
}

basic_string_t<char16_t> object_t::name() const {
    return btText::entry_t::wide(btText::text(1, row_id()));
}

const std::vector<int32_t>& unit_t::conditions() const {
    static const std::vector<int32_t> none;
    return none;
}

double unit_t::passive_total(int32_t kind) const {
    double sum = 0.0;
    any_passive_if(kind, [&](const uint8_t* row) {
        const info::passiveinf_t passive(row);
        const int32_t condition = passive.condition_word();
        if (condition != 0 && has_condition(condition) == passive.condition_negated())
            return false;
        sum += passive.add_value();
        return false;
    });
    return sum;
}

bool unit_t::is_in_pinch() const {
    const double l = life();
    if (l < 1.0)
        return true;
    const btConfig::entry_t* entry = btConfig::at(26);
    return l / max_life() <= (entry ? entry->as_double(0.2) : 0.2);
}

logic::pc_t& unit_t::get_pc() {
    if (!pc_slot)
        pc_slot = std::make_shared<logic::pc_t>(*this);
    return *pc_slot;
}

logic::ai_t& npc_unit_t::get_ai() {
    if (!ai_slot)
        ai_slot = std::make_shared<logic::ai_t>(*this);
    return *ai_slot;
}

bool unit_t::has_condition(int32_t id) const {
    const std::vector<int32_t>& ids = conditions();
    return std::binary_search(ids.begin(), ids.end(), id);
}

} // namespace quillon::battle::unit
