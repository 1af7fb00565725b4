#include "battle/logic/warpable.h"

#include "battle/logic/members.h"
#include "battle/logic/turn_hooks.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::battle::logic {

namespace {

bool holds_any(const unit::unit_t& unit, std::initializer_list<int32_t> ids) {
    for (const int32_t id : ids)
        if (unit.has_condition(id))
            return true;
    return false;
}

} // namespace

warpable_t::warpable_t() : dung2(&data::dung2()) {}

warpable_t::warpable_t(const place_t& first_, const place_t& second_,
                       const std::shared_ptr<unit::unit_t>& led_,
                       const std::shared_ptr<unit::unit_t>& following_)
    : first(first_), second(second_), dung2(&data::dung2()), led(led_), following(following_), free(0),
      warp(1) {}

namespace {

place_t current_place(const warp_edges_t& edges) {
    return {edges.current.x, edges.current.y, edges.current_dir};
}

place_t target_place(const warp_edges_t& edges) {
    return {edges.target.x, edges.target.y, edges.target_dir};
}

} // namespace

warpable_t::warpable_t(const std::shared_ptr<unit::unit_t>& led_,
                       const std::shared_ptr<unit::unit_t>& following_)
    : warpable_t(unset_place, unset_place, led_, following_) {
    if (!led_ || !following_)
        return;
    const warp_edges_t edges = warp_edges_to_anchor(*led_, *following_);
    first = current_place(edges);
    second = target_place(edges);
}

warpable_t::warpable_t(const std::shared_ptr<unit::player_unit_t>& player,
                       const std::shared_ptr<unit::unit_t>& following_)
    : warpable_t(unset_place, unset_place, player, following_) {
    if (!player || !following_)
        return;
    const warp_edges_t edges = warp_edges_to_player(*following_);
    first = current_place(edges);
    second = target_place(edges);
}

std::shared_ptr<warping_t> warpable_t::get_warping() {
    if (warp == 0)
        return nullptr;
    if (std::shared_ptr<warping_t> live = current.lock())
        return live;
    std::shared_ptr<unit::unit_t> led_unit = led.lock();
    std::weak_ptr<unit::object_t> linked;
    if (led_unit)
        linked = std::static_pointer_cast<unit::object_t>(led_unit);
    auto made = std::make_shared<warping_t>(first, second, linked, following);
    current = made;
    return made;
}

bool warpable_t::permits(const unit::unit_t* target, const uint8_t* effect) const {
    (void)target;
    return free == 1 || usable_while_warping(effect);
}

unit::unit_t* warpable_t::following_unit_is(const unit::unit_t& unit) const {
    std::shared_ptr<unit::unit_t> follower = following.lock();
    return follower.get() == &unit ? follower.get() : nullptr;
}

bool warpable_t::may_warp_now(const unit::unit_t& unit) const {
    std::shared_ptr<unit::unit_t> follower = following.lock();
    std::shared_ptr<unit::unit_t> led_unit = led.lock();
    if (follower.get() != &unit || !led_unit || !dung2)
        return false;
    const ai_t* record = unit.ai.get();
    if ((led_unit->type & 0x01) != 0) {
        if (!dung2->flag || (record && dung2->count_a == record->valet_count_a))
            return false;
    } else {
        if (!dung2->find_entry(led_unit->id) || (record && dung2->count_b == record->valet_count_b))
            return false;
    }
    const int32_t dx = std::abs(unit.area.low.x - led_unit->area.low.x);
    const int32_t dy = std::abs(unit.area.low.y - led_unit->area.low.y);
    if (!unit.state || std::max(dx, dy) > count_living_members(*unit.state))
        return false;
    return !holds_any(unit, {0x24000003, 0x24000006, 0x24000007});
}

bool usable_while_warping(const uint8_t* effect) {
    return effect && (effect[84] & 0x20) && !(effect[81] & 0x02);
}

std::vector<unit::attack_candidate_t>::iterator
keep_warp_skills(std::vector<unit::attack_candidate_t>& candidates) {
    return std::stable_partition(candidates.begin(), candidates.end(), [](const unit::attack_candidate_t& c) {
        if (!c.entry)
            return false;
        const std::optional<info::skillinf_t> row = info::skill_row(c.entry->skill_id);
        return row && usable_while_warping(row->data());
    });
}

} // namespace quillon::battle::logic
