#include "battle/logic/trap_steps.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"

namespace quillon::battle::logic {

namespace {

// The count goes to the act action, which keeps it until the traps are shown; then the line naming the
// acting unit, when the use has one.
void hand_over(const trap_counter_t& counter, act::action_t& action, const unit::unit_t* actor,
               int32_t text_id) {
    action.suborders.push_back(std::make_unique<act::discard_object_t<4>>(counter));
    if (text_id <= 0)
        return;
    btText::message_t line = btText::expand(text_id);
    if (actor)
        unit::unit_name_with_color(line, *actor);
    action.suborders.push_back(std::make_unique<act::show_log_t<5>>(
        action_serial(), basic_string_t<char16_t>(line.text.c_str(), int32_t(line.text.size()))));
}

} // namespace

trap_counter_t trap_fr_before_compute(act::action_t& action, const unit::unit_t* actor, int32_t text_id,
                                      const std::function<void(const trap_counter_t&)>& make_traps) {
    auto counter = std::make_shared<int32_t>(0);
    if (make_traps)
        make_traps(counter);
    hand_over(counter, action, actor, text_id);
    return counter;
}

trap_counter_t trap_eff_before_compute(const std::vector<stratum::grid_point>& cells,
                                       const stratum::grid_rect& effect, const trap_adder_t& add_trap,
                                       act::action_t& action, const unit::unit_t* actor, int32_t text_id) {
    auto counter = std::make_shared<int32_t>(0);
    if (add_trap)
        for (const stratum::grid_point& cell : cells) {
            const bool inside = effect.low.x <= cell.x && cell.x < effect.high.x && effect.low.y <= cell.y &&
                                cell.y < effect.high.y;
            add_trap(cell, inside, counter);
        }
    hand_over(counter, action, actor, text_id);
    return counter;
}

} // namespace quillon::battle::logic
