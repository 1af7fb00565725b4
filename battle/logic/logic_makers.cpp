#include "battle/logic/logic_makers.h"

#include "battle/logic/actions/capture_actions.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/fighter_t.h"
#include "battle/unit/unit_t.h"

#include <array>
#include <cstring>
#include <limits>
#include <map>

namespace quillon::battle::logic {

namespace {

constexpr size_t effect_row_size = 88;

void put_le32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

std::array<uint8_t, effect_row_size> fixed_row(int32_t kind) {
    std::array<uint8_t, effect_row_size> row{};
    put_le32(row.data() + 28, uint32_t(kind));
    for (size_t k = 0; k < 5; ++k)
        put_le32(row.data() + 32 + 4 * k, 0x80000000u);
    uint32_t nan_bits;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&nan_bits, &nan, sizeof nan_bits);
    for (size_t k = 0; k < 4; ++k)
        put_le32(row.data() + 52 + 4 * k, nan_bits);
    row[84] = 0x20;
    return row;
}

} // namespace

const uint8_t* engine_effect_row(int32_t kind) {
    static std::map<int32_t, std::array<uint8_t, effect_row_size>> rows;
    auto it = rows.find(kind);
    if (it == rows.end())
        it = rows.emplace(kind, fixed_row(kind)).first;
    return it->second.data();
}

std::unique_ptr<action_t> make_inflict(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch,
                                       exec_request_t* request, const uint8_t* effect,
                                       const uint8_t* header) {
    return std::make_unique<inflict_t>(act, actor, scratch, request, effect, header);
}

std::unique_ptr<action_t> make_bad_condition(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch,
                                             exec_request_t* request) {
    return std::make_unique<bad_condition_t>(act, actor, scratch, request, engine_effect_row(60), nullptr);
}

std::unique_ptr<action_t> make_hug_condition(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch,
                                             exec_request_t* request) {
    return std::make_unique<hug_condition_t>(act, actor, scratch, request, engine_effect_row(64), nullptr);
}

std::unique_ptr<action_t> make_auto_capture_action(act::action_t* act, fighter_t* actor,
                                                   std::set<int32_t>* scratch, exec_request_t* request,
                                                   bool flag) {
    auto action =
        std::make_unique<auto_capture_t>(act, actor, scratch, request, engine_effect_row(74), nullptr);
    action->certain_on_overkill = flag;
    return action;
}

std::unique_ptr<fighter_t> make_fighter(const std::shared_ptr<unit::unit_t>& unit) {
    return std::make_unique<fighter_t>(unit);
}

fighter_list_t& make_fighters(const std::vector<std::shared_ptr<unit::unit_t>>& units, fighter_list_t& out) {
    for (const std::shared_ptr<unit::unit_t>& unit : units)
        out.push_back(make_fighter(unit));
    return out;
}

fighter_list_t::iterator find_last_fighter(fighter_list_t& fighters, const unit::unit_t& unit) {
    for (auto it = fighters.end(); it != fighters.begin();) {
        --it;
        if (*it && (*it)->unit_ptr && (*it)->unit_ptr->id == unit.id)
            return it;
    }
    return fighters.begin();
}

} // namespace quillon::battle::logic
