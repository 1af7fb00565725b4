#include "battle/logic/turn_hooks.h"

#include "battle/logic/unit_presenters.h"

#include "battle/act/action_t.h"
#include "battle/act/moves.h"
#include "battle/act/suborders.h"
#include "battle/logic/defeat_records.h"
#include "battle/logic/range_cells.h"
#include "battle/logic/targets.h"
#include "battle/logic/unit_step.h"
#include "battle/stratum/grid_distance.h"
#include "battle/state/battle_state.h"
#include "battle/unit/registry.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/controllers.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/ItemText.h"
#include "data/MasterRows.h"
#include "data/StatusRecords.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::battle::logic {

namespace {

constexpr int32_t turn_hooks_unset = stratum::unset_coord;

// Marks an item identified when it needs it and the predicate takes it.
bool identify(data::item_t& item, const identify_predicate_t& accept) {
    if (!needs_identification(item) || !accept(item.id))
        return false;
    item.flags &= ~uint32_t(data::item_flag::unidentified);
    item.flags |= data::item_flag::identified;
    return true;
}

void identify_with(battle_state_t& system, const identify_predicate_t& accept,
                   const std::function<void(unit::litem_t&, data::item_t&)>& report) {
    // A copy of the entries: a report may change the index.
    const std::vector<lowers_t::entry_t> entries = system.lowers.entries;
    for (const auto& [cell, object] : entries) {
        auto* item = dynamic_cast<unit::litem_t*>(object.get());
        if (item && item->item.id != 0 && identify(item->item, accept))
            report(*item, item->item);
    }
    for (auto& [id, unit] : system.units)
        if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(unit.get()))
            enemy->any_carried_item_mut([&accept](data::item_t& item) {
                identify(item, accept);
                return false;
            });
}

std::unique_ptr<act::suborder_t> footer_of(unit::litem_t& object, const data::item_t& item) {
    const std::u16string text = data::item_long_description(item);
    return std::make_unique<act::footer_so>(object.id,
                                            basic_string_t<char16_t>(text.c_str(), int32_t(text.size())));
}

// The player's controller takes the hook's action id; its pending code and last word are cleared.
void note_last_action(battle_state_t& state, uint32_t action_id) {
    std::shared_ptr<unit::player_unit_t> player = state.player();
    if (!player)
        return;
    std::shared_ptr<pc_t> pc = player->get_pc();
    pc->pc_id = action_id;
    pc->pending_code = pending_code_t{};
    pc->pc_word_c = 0;
}

} // namespace

// ---- warp candidates ----

stratum::grid_point decode_cell_index(uint32_t index) {
    if (index >= stratum::grid_cell_count)
        return {turn_hooks_unset, turn_hooks_unset};
    return stratum::cell_point(stratum::grid_no(index));
}

warp_edges_t warp_edges_to_anchor(const unit::unit_t& anchor, const unit::unit_t& warping) {
    warp_edges_t edges;
    edges.current = warping.area.low;
    edges.current_dir = warping.dir;
    const data::dung2_t* record = data::dung2_if_present();
    const std::optional<std::pair<uint32_t, int32_t>> remembered =
        record ? record->find_entry(anchor.id) : std::nullopt;
    if (remembered) {
        edges.target = decode_cell_index(remembered->first);
        edges.target_dir = remembered->second;
    } else {
        edges.target = anchor.area.low;
        edges.target_dir = anchor.dir;
    }
    return edges;
}

warp_edges_t warp_edges_to_player(const unit::unit_t& warping) {
    warp_edges_t edges;
    edges.current = warping.area.low;
    edges.current_dir = warping.dir;
    const data::dung2_t& record = data::dung2();
    edges.target = decode_cell_index(uint32_t(record.id));
    edges.target_dir = record.id2;
    return edges;
}

// ---- registry queries ----

void units_by_reach(battle_state_t& system, const unit::unit_t& asking, stratum::grid_point reference,
                    int32_t room_index, const margin_request_t& request,
                    std::multimap<int32_t, unit::unit_t*>& out) {
    unit::for_each_registered_unit(system.object_registry, [&](unit::unit_t& u) {
        if ((u.flag_byte & 0x01) || u.is_hidden() || !in_unit_reach(asking, u, room_index, request))
            return false;
        out.emplace(stratum::chebyshev_to_rect(reference.x, reference.y, u.area), &u);
        return false;
    });
}

void for_each_unit(battle_state_t& system, const std::function<void(unit::unit_t&)>& visit) {
    unit::for_each_registered_unit(system.object_registry, [&](unit::unit_t& u) {
        visit(u);
        return false;
    });
}

bool same_cell_units_before(battle_state_t& system, const unit::unit_t& unit,
                            std::vector<unit::unit_t*>& out) {
    return unit::for_each_registered_unit(system.object_registry, [&](unit::unit_t& u) {
        if (&u == &unit)
            return true;
        if (u.area.low == unit.area.low)
            out.push_back(&u);
        return false;
    });
}

bool any_unit(battle_state_t& system, const std::function<bool(unit::unit_t&)>& predicate) {
    return unit::for_each_registered_unit(system.object_registry,
                                          [&](unit::unit_t& u) { return predicate(u); });
}

bool threat_in_range(battle_state_t& system, unit::unit_t& asking) {
    const cell_list_t cells = attack_range_cells(asking);
    const bool line = asking.own_attack_profile().line;
    return unit::for_each_registered_unit(system.object_registry, [&](unit::unit_t& u) {
        return &u != &asking && can_target_unit(asking, u, 2) && in_line_range(asking, u.area, line, cells);
    });
}

void pairwise_visit(battle_state_t& system, unit::unit_t& first, const pair_visit_t& first_visit,
                    unit::unit_t& second, const pair_visit_t& second_visit) {
    unit::for_each_registered_unit(system.object_registry, [&](unit::unit_t& u) {
        if (&u != &first)
            first_visit(first, u);
        if (&u != &second)
            second_visit(second, u);
        return false;
    });
}

void status_step_all(battle_state_t& system, const std::function<void(unit::unit_t&)>& status) {
    for_each_unit(system, status);
}

unit::unit_t* blocking_unit_in_area(battle_state_t& system, const unit::unit_t& asking,
                                    const stratum::grid_rect& area,
                                    const std::function<bool(const unit::unit_t&, unit::unit_t&)>& may_pass) {
    for (auto& [id, u] : system.units) {
        if (!u || u.get() == &asking)
            continue;
        const stratum::grid_rect& r = u->area;
        const bool overlaps =
            r.low.x < area.high.x && area.low.x < r.high.x && r.low.y < area.high.y && area.low.y < r.high.y;
        if (!overlaps)
            continue;
        const bool passable_ally = asking.ally_flags() && (u->ally_flags() & 0x02) && !unit::in_hug(*u) &&
                                   !unit::chained_object(*u) && may_pass && may_pass(asking, *u);
        if (passable_ally)
            continue;
        return u.get();
    }
    return nullptr;
}

void living_unit_ids(battle_state_t& system, std::vector<int32_t>& out) {
    for_each_unit(system, [&out](unit::unit_t& u) {
        if (u.life() >= 1.0)
            out.push_back(u.id);
    });
}

// ---- cells ----

bool cell_near_area(const stratum::grid_rect& area, stratum::grid_point cell) {
    return int64_t(area.low.x) - 1 <= cell.x && cell.x < int64_t(area.high.x) + 1 &&
           int64_t(area.low.y) - 1 <= cell.y && cell.y < int64_t(area.high.y) + 1;
}

bool cells_adjacent(stratum::grid_point a, stratum::grid_point b) {
    return std::llabs(int64_t(a.x) - b.x) <= 1 && std::llabs(int64_t(a.y) - b.y) <= 1;
}

std::vector<stratum::grid_point> cells_of_indexes(const std::vector<int32_t>& indexes) {
    std::vector<stratum::grid_point> cells;
    cells.reserve(indexes.size());
    for (int32_t index : indexes)
        cells.push_back(decode_cell_index(uint32_t(index)));
    return cells;
}

// ---- reserved effects ----

void count_down_reservations(battle_state_t& system, const std::function<void(data::reserve_t<0>&)>& run) {
    auto& reservations = data::dung2().reservations;
    for (auto it = reservations.begin(); it != reservations.end();) {
        data::reserve_t<0>* reservation = it->second.get();
        if (!reservation) {
            it = reservations.erase(it);
            continue;
        }
        int32_t step = 2;
        if (auto owner = system.units.find(reservation->a);
            owner != system.units.end() && owner->second && owner->second->passive_27_28() != 0)
            step = 1;
        reservation->c = reservation->c < INT32_MIN + step ? INT32_MIN : reservation->c - step;
        if (reservation->c > 0) {
            ++it;
            continue;
        }
        // The entry leaves the list before it runs, so a reservation made by the run stays.
        std::unique_ptr<data::reserve_t<0>> taken = std::move(it->second);
        it = reservations.erase(it);
        run(*taken);
    }
}

// ---- identification ----

bool needs_identification(const data::item_t& item) {
    if (item.id == 0)
        return false;
    const uint32_t known = data::item_flag::unidentified | data::item_flag::identified;
    if ((item.flags & known) == data::item_flag::unidentified)
        return true;
    if (item.flags & known)
        return false;
    const uint8_t* row = item.info ? item.info : data::item_row_of(item.id);
    return !(row && info::unitinf_t(row).identified_by_default());
}

void identify_items(battle_state_t& system, const identify_predicate_t& accept,
                    const std::function<void(unit::litem_t&, data::item_t&)>& report) {
    identify_with(system, accept, report);
}

void identify_items(battle_state_t& system, const identify_predicate_t& accept, act::action_t& action) {
    identify_items(system, accept, action.suborders);
}

void identify_items(battle_state_t& system, const identify_predicate_t& accept,
                    std::vector<std::unique_ptr<act::suborder_t>>& suborders) {
    identify_with(system, accept, [&suborders](unit::litem_t& object, data::item_t& item) {
        suborders.push_back(footer_of(object, item));
    });
}

// ---- the player's turn-end hooks ----

turn_end_hook_t make_wait_hook(battle_state_t& system, int32_t direction, bool run_in_place) {
    return
        [&system, direction, run_in_place](order_list_t& orders, std::shared_ptr<act::action_t>&, int32_t&) {
            note_last_action(system, wait_action_id);
            if (std::shared_ptr<unit::player_unit_t> player = system.player())
                orders.push_back(std::make_shared<act::still_t>(player->id, direction, run_in_place));
            return false;
        };
}

turn_end_hook_t make_walk_hook(unit::unit_t& unit, int32_t direction) {
    return [&unit, direction](order_list_t& orders, std::shared_ptr<act::action_t>&, int32_t&) {
        if (unit.state)
            note_last_action(*unit.state, walk_action_id);
        if (uint32_t(direction) > 8)
            return false;
        if (direction == 8 || can_step(unit, direction, 1)) {
            take_step(orders, unit, 0, 0, direction, false);
        } else {
            unit.dir = direction;
            orders.push_back(std::make_shared<act::still_t>(unit.id, direction));
        }
        return false;
    };
}

turn_end_hook_t make_hug_release_hook(battle_state_t& system, int32_t direction) {
    return [&system, direction](order_list_t& orders, std::shared_ptr<act::action_t>&, int32_t&) {
        note_last_action(system, hug_release_action_id);
        std::shared_ptr<unit::player_unit_t> player = system.player();
        if (!player || uint32_t(direction) > 8)
            return false;
        if (direction < 8)
            player->dir = direction;
        hug_end_order(orders, *player, nullptr, *player, true);
        return false;
    };
}

// ---- the AI's subjects hook ----

std::function<void(const std::vector<act::subject_t>&)>
make_ai_subjects_hook(unit::unit_t& acting, bool remember_target, bool self_action) {
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&acting);
    if (!npc || !(remember_target || self_action))
        return {};
    // The hook holds the controller rather than the unit, which the use may take off the floor.
    std::shared_ptr<ai_t> ai = npc->get_ai();
    battle_state_t* battle = acting.state;
    const int32_t acting_id = acting.id;
    return [ai, battle, acting_id, remember_target,
            self_action](const std::vector<act::subject_t>& subjects) {
        if (remember_target && ai->remembered_target().is_set()) {
            const stratum::grid_point cell = decode_cell_index(ai->remembered_target().first);
            const bool covered =
                std::any_of(subjects.begin(), subjects.end(), [&cell](const act::subject_t& s) {
                    const stratum::grid_rect& a = s.area;
                    return a.low.x <= cell.x && cell.x < a.high.x && a.low.y <= cell.y && cell.y < a.high.y;
                });
            if (!covered)
                ai->remembered_target().reset();
        }
        // An attempt that reached nobody but the unit itself (or nobody at all) is a rest of a blind unit.
        if (self_action && std::all_of(subjects.begin(), subjects.end(),
                                       [acting_id](const act::subject_t& s) { return s.id == acting_id; }))
            ai->blind_rest_turn() = battle ? battle->turn_number() : 1;
    };
}

// ---- the non-player removal steps ----

void present_npc_leaving(order_list_t& orders, unit::unit_t& unit, subject_slot_t& subject,
                         const std::vector<removal_request_t>& requests) {
    if (requests.empty())
        return;
    reveal_chain_units(unit, orders, subject);
    present_dead_to_hide(orders, unit, subject, 0);
}

void present_npc_removal(order_list_t& orders, unit::unit_t& unit, subject_slot_t& subject,
                         const std::vector<removal_request_t>& requests) {
    if (requests.empty())
        return;
    const removal_request_t& request = requests.front();
    if (request.precondition && !request.precondition())
        return;
    reveal_chain_units(unit, orders, subject);
    present_unit_removal(orders, nullptr, unit, request.defeat_kind, subject, 0, true);
}

} // namespace quillon::battle::logic
