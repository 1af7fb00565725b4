#include "battle/logic/actions/swap_t.h"

#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/fighter_t.h"
#include "battle/stratum/grid_distance.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/unit_t.h"
#include "data/ConditionMaps.h"

#include <algorithm>

namespace quillon::battle::logic {

namespace {

constexpr int32_t chain_bond = 0x24000007;
constexpr int32_t swap_t_off_grid = -100;

int32_t le_word(const uint8_t* row, size_t swap_t_at) {
    return fld_detail::le_i32(row + swap_t_at);
}

// A unit bound to a partner that no longer exists: a hug it is held in whose holder is gone, or one it holds
// whose held unit is gone.
bool partner_gone(const unit::unit_t& u) {
    if (u.hug && !u.hug->holder.lock())
        return true;
    if (std::shared_ptr<unit::hug_t> holding = u.hugging.lock(); holding && !holding->held.lock())
        return true;
    return false;
}

// One axis of the placement: the actor's and the victim's new low coordinates.
std::pair<int32_t, int32_t> place_axis(int32_t a0, int32_t b0, int32_t b1) {
    if (b1 - b0 == 1)
        return {b0, a0};
    const int32_t last = b1 - 1;
    if (a0 < b0)
        return {last, a0};
    if (last < a0)
        return {b0, b0 + 1};
    return {a0, b0};
}

stratum::grid_rect swap_t_at(const stratum::grid_rect& area, stratum::grid_point low) {
    return {low, {low.x + (area.high.x - area.low.x), low.y + (area.high.y - area.low.y)}};
}

// Puts every area back when the test is done, whatever way it ends.
class lifted_t {
  public:
    lifted_t(unit::unit_t& a, unit::unit_t& b) : a_(a), b_(b), area_a_(a.area), area_b_(b.area) {
        a.area = swap_t_at(area_a_, {swap_t_off_grid, swap_t_off_grid});
        b.area = swap_t_at(area_b_, {swap_t_off_grid, swap_t_off_grid});
    }
    ~lifted_t() {
        a_.area = area_a_;
        b_.area = area_b_;
    }
    lifted_t(const lifted_t&) = delete;
    lifted_t& operator=(const lifted_t&) = delete;

  private:
    unit::unit_t& a_;
    unit::unit_t& b_;
    stratum::grid_rect area_a_, area_b_;
};

} // namespace

bool can_swap(const unit::unit_t& actor, const unit::unit_t& victim) {
    return &actor != &victim && !victim.row_flag_2() && !partner_gone(actor) && !partner_gone(victim) &&
           stratum::is_adjacent(actor.area, victim.area) && actor.size == 1;
}

swap_placement_t swap_placement(unit::unit_t& actor, unit::unit_t& victim) {
    swap_placement_t out;
    const auto [ax, bx] = place_axis(actor.area.low.x, victim.area.low.x, victim.area.high.x);
    const auto [ay, by] = place_axis(actor.area.low.y, victim.area.low.y, victim.area.high.y);
    out.actor = {ax, ay};
    out.victim = {bx, by};
    if (!actor.state)
        return out;
    const lifted_t lifted(actor, victim);
    out.valid = can_enter_cell(*actor.state, out.actor, actor.row_id(), actor.size, 0, false) &&
                can_enter_cell(*actor.state, out.victim, victim.row_id(), victim.size, 0, false);
    return out;
}

bool swap_t::apply(act::subject_t& subject, fighter_t& target) {
    if (!actor || !actor->unit_ptr || !target.unit_ptr || !effect)
        return false;
    unit::unit_t& a = *actor->unit_ptr;
    unit::unit_t& b = *target.unit_ptr;
    if (!can_swap(a, b) || target.is_protected)
        return false;
    const swap_placement_t placement = swap_placement(a, b);
    if (!placement.valid)
        return false;
    // The facing is taken before anyone moves.
    int32_t d = a.dir;
    if (le_word(effect, 32) == 0) {
        const stratum::float_point from = stratum::cell_center(a.area), to = stratum::cell_center(b.area);
        d = dir8_from_vector({to.x - from.x, to.y - from.y});
    }
    if (placement.actor != a.area.low) {
        a.area = swap_t_at(a.area, placement.actor);
        a.dir = d;
        if (act) {
            act->user.direction = d;
            act->user.area_now = a.area;
            act->user_turned = true;
            if (le_word(effect, 36) != 0) {
                auto dash = std::make_unique<act::dash_actor_t>();
                dash->unit = a.id;
                dash->direction = d;
                dash->cell = placement.actor;
                dash->camera = (a.ally_flags() & 0x01) != 0;
                act->suborders.push_back(std::move(dash));
            }
        }
        move_holder_in_act(act, nullptr, a);
    }
    if (placement.victim != b.area.low) {
        release_chain_bond(act, b);
        b.dir = ((d + 4) % 8 + 8) % 8;
        b.area = swap_t_at(b.area, placement.victim);
        subject.facing = b.dir;
        subject.area_now = b.area;
    }
    return true;
}

void release_chain_bond(act::action_t* act, unit::unit_t& holder) {
    std::shared_ptr<unit::unit_t> bound = unit::chained_object(holder);
    if (!bound)
        return;
    data::condition_map_t& list = bound->conditions_mutable();
    const std::vector<int32_t> before = data::condition_ids_sorted(list);
    bool removed = false;
    for (auto it = list.begin(); it != list.end();)
        if (it->second.source == chain_bond) {
            it = list.erase(it);
            removed = true;
        } else {
            ++it;
        }
    if (removed && act)
        present_condition_change(*act, *bound, before, data::condition_ids_sorted(list), {}, 0);
}

int32_t swap_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                        int32_t flag) {
    (void)effect, (void)flag;
    if (!can_swap(actor, candidate))
        return 2;
    // The placement test lifts both units for a moment and puts them back.
    auto& a = const_cast<unit::unit_t&>(actor);
    auto& c = const_cast<unit::unit_t&>(candidate);
    return swap_placement(a, c).valid ? 0 : 2;
}

} // namespace quillon::battle::logic
