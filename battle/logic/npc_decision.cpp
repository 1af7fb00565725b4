#include "battle/logic/npc_decision.h"

#include "battle/act/state_orders.h"
#include "battle/logic/ai_action.h"
#include "battle/logic/area_approach.h"
#include "battle/logic/exec_engine.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/members.h"
#include "battle/logic/move_follow_up.h"
#include "battle/logic/npc_order.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/npc_step.h"
#include "battle/logic/range_cells.h"
#include "battle/logic/step_routines.h"
#include "battle/logic/targets.h"
#include "battle/logic/unit_step.h"
#include "battle/state/battle_state.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btRowFields.h"
#include "battle/state/btText.h"
#include "battle/stratum/floor_t.h"
#include "battle/stratum/grid_distance.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/registry.h"
#include "battle/unit/valet_unit_t.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace quillon::battle::logic {

namespace {

using stratum::grid_point;

int32_t room_of(const unit::unit_t& u) {
    return stratum::cell_link_at(u.area.low);
}

int32_t npc_decision_cell_of(const unit::unit_t& u) {
    const grid_point p = u.area.low;
    if (p.x < 0 || p.y < 0 || uint32_t(p.x) >= stratum::grid_width || uint32_t(p.y) >= stratum::grid_height)
        return -1;
    return stratum::cell_index(p);
}

bool npc_decision_removed(const unit::unit_t& u) {
    return (u.flag_byte & 0x01) != 0;
}

uint32_t turn_of(const unit::unit_t& u) {
    return u.state ? u.state->turn_number() : 1;
}

bool floor_alert(const unit::unit_t& u) {
    return u.state && u.state->condition_record.alert != nullptr;
}

// The perceived set: units by room index (unsigned, so corridors sort last), insertion order kept.
using perceived_t = std::multimap<uint32_t, unit::unit_t*>;

// The state of one enemy decision.
struct enemy_call_t {
    const npc_call_t& call;
    unit::unit_t& unit;
    ai_t& ai;
    perception_t perception;
    perceived_t perceived;
    blocker_map_t cache;
    bool blocked_done = false;
    int32_t room = -1;
};

void commit_chase(enemy_call_t& c, int32_t cell_room, int32_t kind, int32_t value) {
    ai_t& ai = c.ai;
    ai.alarm() = false;
    if (cell_room != -1 && c.perceived.count(uint32_t(cell_room)) && !c.perception.blind) {
        ai.chase_turns() = 15;
    } else {
        bool done = false;
        if (kind == 0) {
            for (const auto& [key, u] : c.perceived)
                if (!npc_decision_removed(*u) && !u->is_hidden() && perceives(c.unit, *u)) {
                    ai.chase_turns() = value;
                    done = true;
                    break;
                }
            if (!done)
                kind = -1;
        }
        if (!done && kind > 0)
            ai.chase_turns() = value;
        else if (!done && kind < 0 && cell_room == -1 && !ai.recent.empty() &&
                 stratum::room_of_cell(ai.recent.back()) != -1)
            ai.chase_turns() = 0;
    }
    ai.retry_memory().reset();
}

void remember_blocked_direction(enemy_call_t& c) {
    if (c.blocked_done)
        return;
    c.blocked_done = true;
    if (!c.cache.map)
        return;
    const bool own_side = c.unit.ally_flags() != 0;
    auto& map = *c.cache.map;
    for (auto it = map.begin(); it != map.end();) {
        std::erase_if(it->second, [&](const std::shared_ptr<unit::npc_unit_t>& b) {
            return !b || ((b->ally_flags() != 0) != own_side);
        });
        it = it->second.empty() ? map.erase(it) : std::next(it);
    }
    static constexpr int32_t order[8] = {0, -1, 1, -2, 2, -3, 3, 4};
    for (int32_t k : order) {
        const int32_t d = ((c.unit.dir + k) % 8 + 8) % 8;
        if (!map.count(d))
            continue;
        const grid_point o = stratum::direction_offset(d);
        const grid_point p{c.unit.area.low.x + o.x, c.unit.area.low.y + o.y};
        const int32_t cell = (p.x < 0 || p.y < 0 || uint32_t(p.x) >= stratum::grid_width ||
                              uint32_t(p.y) >= stratum::grid_height)
                                 ? -1
                                 : stratum::cell_index(p);
        target_t& memory = c.ai.retry_memory();
        if (int32_t(memory.first) != cell || memory.second != d)
            memory.set(uint32_t(cell), d, turn_of(c.unit));
        break;
    }
    map.clear();
}

// Whether a passive-52 row holds the enemy back (it keeps away instead of closing in): a row of value 0, or
// loot the enemy carries off (taken items, unless it is one of the enemies of special rules, or a taken
// amount still held).
bool npc_decision_holds(const unit::unit_t& unit, const uint8_t* row) {
    if (row_real(row, 32) == 0.0f)
        return true;
    const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&unit);
    if (!enemy)
        return false;
    const unit::enemy_state_t& state = enemy->enemy_state();
    if (!(unit.enemy_flags() & 0x02) && !state.carried.empty())
        return true;
    return state.takeable_set && state.takeable > 0;
}

ai_attempt_t attempt_of(const enemy_call_t& c, reserved_cell_guard_t* guard) {
    ai_attempt_t a;
    a.reference = c.call.reference;
    a.mode = c.call.mode;
    a.blind = c.perception.blind;
    a.guard = guard && *guard ? guard : nullptr;
    const bool repeat3 =
        c.call.pass == 2 && ((c.unit.enemy_flags() & 0x02) || (c.unit.row && (c.unit.row[74] & 0x20)));
    a.repeat_floor = repeat3 ? 3 : 2;
    return a;
}

// The waypoint of a patrol in the room.
int32_t patrol_waypoint(enemy_call_t& c) {
    const stratum::floor_t* floor = stratum::held_floor();
    if (!floor)
        return -1;
    const stratum::grid_rect r = floor->room_bounds(c.room);
    if (r.high.x <= r.low.x || r.high.y <= r.low.y)
        return -1;
    const int32_t w = r.high.x - r.low.x, h = r.high.y - r.low.y;
    const int32_t cx = r.low.x + w / 2, cy = r.low.y + h / 2;
    int32_t sy = c.unit.area.low.y >= cy ? 1 : -1;
    int32_t sx = c.unit.area.low.x >= cx ? 1 : -1;
    if (c.ai.patrol_count() > 0)
        sy = -sy;
    else
        sx = -sx;
    Xorshift::xorshift_t<64>& rng = c.ai.streams[0];
    int32_t x = r.low.x + (sy >= 0 ? 3 * w : w) / 4 + Xorshift::uniform_int(rng, -1, 1);
    int32_t y = r.low.y + (sx >= 0 ? 3 * h : h) / 4 + Xorshift::uniform_int(rng, -1, 1);
    x = x < cx ? std::max(x, r.low.x) : std::min(x, r.high.x - 1);
    y = y < cy ? std::max(y, r.low.y) : std::min(y, r.high.y - 1);
    return stratum::cell_index({x, y});
}

bool cell_in_room(int32_t cell, int32_t room) {
    return cell >= 0 && stratum::room_of_cell(cell) == room;
}

// Approaches the reference (with the alerted flag given): a step, or standing where it can hit, counts.
bool approach_reference(enemy_call_t& c, bool alerted_flag) {
    const npc_call_t& call = c.call;
    if (!call.reference)
        return false;
    const int32_t r = approach_unit(call.orders, c.unit, call.mode, false, false, alerted_flag, c.room,
                                    *call.reference, nullptr, &c.cache);
    const uint8_t* attack = c.unit.normal_attack().skill_row;
    if (r > 0 || (r < 0 && attack && can_use_on(c.unit, *call.reference, attack))) {
        c.ai.chase_target = shared_unit(*call.reference);
        commit_chase(c, c.room, 0, 2);
        return true;
    }
    remember_blocked_direction(c);
    return false;
}

// Approaches each perceived unit in the set's order.
bool approach_perceived(enemy_call_t& c) {
    const npc_call_t& call = c.call;
    for (const auto& [key, u] : c.perceived) {
        if (approach_unit(call.orders, c.unit, call.mode, false, false, true, c.room, *u, nullptr,
                          &c.cache) != 0) {
            c.ai.chase_target = shared_unit(*u);
            commit_chase(c, c.room, 0, 2);
            return true;
        }
        remember_blocked_direction(c);
    }
    return false;
}

} // namespace

perception_t perception_of(const unit::unit_t& unit) {
    if (unit.has_passive(29))
        return {0, true};
    return {btConfig::get_int_or(96, 2), false};
}

bool perceives(const unit::unit_t& unit, const unit::unit_t& other) {
    const perception_t p = perception_of(unit);
    return in_unit_reach(unit, other, room_of(unit), margin_request_t{p.margin, p.blind ? 1 : 0});
}

int32_t decide_enemy_action(const npc_call_t& call) {
    unit::unit_t& unit = call.unit;
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit);
    if (!npc)
        return 0;
    std::shared_ptr<ai_t> ai_holder = npc->get_ai();
    if (!ai_holder)
        return 0;
    // 1. Set-up.
    reserved_cell_guard_t guard = relocate_reserved_unit(unit);
    bool may_move = call.may_move && !guard;
    enemy_call_t c{call, unit, *ai_holder, perception_of(unit), {}, {}, false, -1};
    ai_t& ai = c.ai;
    const uint32_t turn = turn_of(unit);
    bool free = (unit.state && any_watch_reached(*unit.state)) ||
                !unit.any_passive_if(52, [&](const uint8_t* row) { return npc_decision_holds(unit, row); });
    // 2. Back step.
    if (!c.perception.blind) {
        if (ai.side_step.needs_refresh)
            ai.side_step.refresh(unit);
        if (ai.side_step.data && call.pass == 1 && call.mode == 1 && call.reference)
            ai.side_step.data->roll(ai.side_step.stream_key, unit, *call.reference);
        if (ai.back_step.needs_refresh)
            ai.back_step.refresh(unit);
        if (ai.back_step.data && call.pass == 1 && uint32_t(ai.last_back_step_turn() + 2) < turn &&
            call.reference)
            ai.back_step.data->roll(ai.back_step.stream_key, unit, *call.reference);
        std::shared_ptr<unit::unit_t> target;
        if (ai.back_step.data)
            if (bs_step_t::data_t* taken = ai.back_step.data->take())
                target = taken->target.lock();
        const uint8_t* back_row = first_skill_row(0x10000083);
        if (target && stratum::is_adjacent(unit.area, target->area) && back_row) {
            const stratum::float_point a = stratum::cell_center(unit.area),
                                       b = stratum::cell_center(target->area);
            const int32_t d = dir8_from_vector({b.x - a.x, b.y - a.y});
            if (d != -1) {
                unit.dir = d;
                exec_request_t request(back_row, 0, {}, true);
                uint8_t flags = run_first | run_last;
                std::shared_ptr<unit::unit_t> direct;
                std::shared_ptr<unit::warping_t> warp;
                const int32_t r = execute_action(call.orders, call.action, unit, true, request, nullptr,
                                                 (back_row[87] & 0x40) ? 1 : 0, call.mode == 2 ? 1 : 0,
                                                 nullptr, &flags, nullptr, &direct, &warp, 0, 0, nullptr);
                if (r != 0) {
                    btText::message_t text = btText::expand(272);
                    unit::unit_name_with_color(text, unit);
                    if (!text.text.empty()) {
                        auto order = std::make_shared<act::log_t>();
                        order->unit = unit.id;
                        order->serial = action_serial();
                        order->text = basic_string_t<char16_t>(text.text.c_str(), int32_t(text.text.size()));
                        call.orders.push_back(std::move(order));
                    }
                    ai.last_back_step_turn() = int32_t(turn);
                    return r;
                }
            }
        }
    }
    // 3. Skill phase.
    bool eligible = false, deferred = false;
    auto living_target = [](bs_step_t& s) {
        if (!s.data)
            return false;
        const std::shared_ptr<unit::unit_t> t = s.data->target.lock();
        return t && t->alive();
    };
    if (call.may_act && call.pass >= 1 && unit.can_use_skills()) {
        bool go = true;
        if (call.mode == 2 && ai.moved_this_turn())
            go = unit.any_passive_if(27, [](const uint8_t* row) { return row_real(row, 32) <= 0.0f; });
        if (go && c.perception.blind && ai.blind_rest_turn() != 0) {
            const uint32_t since = turn - ai.blind_rest_turn();
            if (since == 1 || (since == 2 && unit.has_passive(28)))
                go = false;
        }
        if (go) {
            eligible = true;
            if (living_target(ai.side_step) || living_target(ai.back_step)) {
                // the evaluators act first
            } else if (!free) {
                deferred = true;
            } else {
                ai_attempt_t a = attempt_of(c, &guard);
                if (const int32_t r = try_ai_action(call.orders, call.action, unit, a))
                    return r;
                if (call.pass == 2) {
                    a.aim.clear_retry = false;
                    a.aim.check_retry = true;
                    const target_t hit = ai.hit_memory(), retry = ai.retry_memory();
                    if (hit.is_set() && int32_t(hit.first) == npc_decision_cell_of(unit) &&
                        hit.third == turn) {
                        a.aim.direction = hit.second;
                        a.aim.attack_only = true;
                    } else if (retry.is_set() && turn > retry.third) {
                        a.aim.direction = retry.second;
                        a.aim.attack_only = turn == retry.third + 1;
                    }
                    if (a.aim.direction != -1)
                        if (const int32_t r = try_ai_action(call.orders, call.action, unit, a))
                            return r;
                }
            }
        }
    }
    auto deferred_attempt = [&]() -> int32_t {
        if (!deferred)
            return 0;
        ai_attempt_t a = attempt_of(c, &guard);
        return try_ai_action(call.orders, call.action, unit, a);
    };
    // 4. Movement gate.
    if (!may_move || unit.log_flag_kept() != 0 || !unit.can_move())
        return deferred_attempt();
    if (call.pass < 2)
        return free ? deferred_attempt() : 0;
    // 5. Perception.
    c.room = room_of(unit);
    const bool aware = call.reference && !call.reference->is_hidden() && perceives(unit, *call.reference);
    if (unit.state)
        for_each_registered_unit(*unit.state, [&](unit::unit_t& u) {
            if (&u != &unit && u.alive() && !npc_decision_removed(u) && !u.is_hidden() && perceives(unit, u))
                c.perceived.emplace(uint32_t(room_of(u)), &u);
            return false;
        });
    const int32_t was_alert = ai.alert_turns();
    bool alerted = false, found_others = false;
    if (c.perceived.empty()) {
        if (call.reference)
            c.perceived.emplace(uint32_t(room_of(*call.reference)), call.reference);
        alerted = aware;
        if (alerted)
            ai.alert_turns() = 2;
        else if (ai.alert_turns() > 0)
            --ai.alert_turns();
    } else {
        found_others = alerted = true;
        ai.alert_turns() = 2;
    }
    const bool alert_holds = floor_alert(unit);
    if (!alerted && !alert_holds)
        ai.chase_target.reset();
    // 6. Blind walk.
    if (c.perception.blind) {
        std::vector<step_record_t> steps;
        if (c.room == -1)
            steps.push_back(step_record(unit, unit.dir));
        else {
            steps = shuffled_steps(unit);
            std::stable_partition(steps.begin(), steps.end(),
                                  [&](const step_record_t& s) { return s.direction == unit.dir; });
        }
        if (try_steps(call.orders, unit, call.mode, 0, steps, call.mode == 2 ? 3 : 0) == 1) {
            commit_chase(c, c.room, 0, 2);
            return -1;
        }
    } else {
        // 7. Keep away.
        if (alerted || alert_holds) {
            if (unit.row && (unit.row[70] & 0x10)) {
                std::set<const unit::unit_t*> seen;
                auto check = [&](unit::unit_t& u) {
                    if (!free || !seen.insert(&u).second)
                        return;
                    if (u.normal_attack().skill_id == 0x22000001 && can_attack(u, unit))
                        free = false;
                };
                for (const auto& [key, u] : c.perceived)
                    check(*u);
                if (unit.state)
                    for_each_registered_unit(*unit.state, [&](unit::unit_t& u) {
                        check(u);
                        return !free;
                    });
            }
            if (free)
                ai.keep_away_turns() = 0;
            else
                while (ai.keep_away_turns() > 0) {
                    --ai.keep_away_turns();
                    ai.chase_turns() = std::max(ai.chase_turns(), 2);
                    if (c.room != -1 && call.reference &&
                        keep_away_in_room(call.orders, unit, call.mode, c.room, *call.reference)) {
                        commit_chase(c, c.room, 0, 2);
                        return -1;
                    }
                }
        }
        // 8. Chase counter.
        bool to_patrol = false;
        if (alert_holds) {
            ai.chase_turns() = alerted ? std::max(std::abs(ai.chase_turns()), 1) : 0;
        } else if (ai.chase_turns() == 0 && ai.patrol_count() == 0) {
            commit_chase(c, c.room, alerted ? 1 : -1, 1);
        } else if (ai.alarm() && alerted) {
            commit_chase(c, c.room, 1, 1);
        } else if (free && ai.chase_turns() < 3) {
            if (c.room != -1 && c.perceived.count(uint32_t(c.room)))
                ai.chase_turns() = 15;
            else if (alerted)
                ai.chase_turns() = 1;
        }
        ai.alarm() = false;
        if (ai.chase_turns() <= 0) {
            to_patrol = true;
        } else {
            --ai.chase_turns();
            if (!free) {
                if (call.reference && step_away(call.orders, unit, call.mode, *call.reference)) {
                    commit_chase(c, c.room, 0, 2);
                    return -1;
                }
                to_patrol = true;
            }
        }
        bool to_walk = false;
        if (!to_patrol) {
            // 9. Side step.
            std::shared_ptr<unit::unit_t> side;
            if (ai.side_step.data)
                if (bs_step_t::data_t* taken = ai.side_step.data->take())
                    side = taken->target.lock();
            if (side) {
                bool stepped = false;
                if (stratum::is_adjacent(unit.area, side->area)) {
                    std::vector<step_record_t> steps = shuffled_steps(unit);
                    std::erase_if(steps, [&](const step_record_t& s) {
                        const stratum::grid_rect moved{{s.x, s.y},
                                                       {s.x + (unit.area.high.x - unit.area.low.x),
                                                        s.y + (unit.area.high.y - unit.area.low.y)}};
                        return !stratum::is_adjacent(moved, side->area);
                    });
                    stepped = try_steps(call.orders, unit, 2, 1, steps, 3) == 1;
                }
                if (stepped) {
                    if (call.mode == 1)
                        if (const std::optional<info::conditioninf_t> row = info::condition_row(0x24000034))
                            unit.add_condition_passives(row->data(), 1);
                    commit_chase(c, c.room, 0, 2);
                    return -1;
                }
                deferred =
                    deferred || (eligible && !living_target(ai.side_step) && !living_target(ai.back_step));
                ai.patrol_count() = 0;
                to_walk = true;
            } else {
                // 10. Approach.
                if ((aware || (alert_holds && call.reference && !call.reference->is_hidden())) &&
                    approach_reference(c, aware))
                    return -1;
                if (found_others && approach_perceived(c))
                    return -1;
                if (call.mode != 1 && ai.retry_memory().is_set())
                    return 0;
                to_patrol = true;
            }
        }
        // 11. Room patrol.
        if (to_patrol && !to_walk) {
            if (c.room == -1 || alert_holds) {
                ai.patrol_count() = 0;
            } else {
                const std::deque<int32_t>& foot = ai.recent;
                const bool restart =
                    (ai.patrol_count() == 0 && stratum::room_at(c.room).empty()) ||
                    (foot.size() >= 2 && (stratum::room_of_cell(foot.back()) == -1 ||
                                          (stratum::room_of_cell(foot.back()) == c.room &&
                                           stratum::room_of_cell(foot[foot.size() - 2]) == -1))) ||
                    (ai.patrol_count() == 0 && foot.empty());
                if (restart) {
                    int32_t count = (unit.row && (unit.row[72] & 0x01))
                                        ? 1
                                        : int32_t(Xorshift::uniform_below(ai.streams[0], 21)) + 10;
                    if (Xorshift::bernoulli(ai.streams[0], 0.5))
                        count = -count;
                    ai.patrol_count() = count;
                }
                if (ai.patrol_count() != 0) {
                    int32_t target = wander_target(unit);
                    if (target >= 0) {
                        const grid_point p{target % int32_t(stratum::grid_width),
                                           target / int32_t(stratum::grid_width)};
                        const stratum::grid_rect near = widened_area(unit.area, 1);
                        if (!cell_in_room(target, c.room) || (p.x >= near.low.x && p.x < near.high.x &&
                                                              p.y >= near.low.y && p.y < near.high.y))
                            target = -1;
                    }
                    if (target < 0)
                        target = patrol_waypoint(c);
                    set_wander_target(unit, target);
                    ai.patrol_count() += ai.patrol_count() > 0 ? -1 : 1;
                    if (ai.patrol_count() == 0) {
                        ai.wander_steps() = 0;
                        set_wander_target(unit, -1);
                        ai.remembered_cells.clear();
                    }
                    const int32_t before = npc_decision_cell_of(unit);
                    const target_t kept = ai.retry_memory();
                    const grid_point p{target % int32_t(stratum::grid_width),
                                       target / int32_t(stratum::grid_width)};
                    const bool walked = walk_toward_cell(call.orders, unit, call.mode, false, 0, p);
                    if (npc_decision_cell_of(unit) == before)
                        ai.retry_memory() = kept;
                    if (walked) {
                        commit_chase(c, c.room, 0, 2);
                        ++ai.wander_steps();
                        return -1;
                    }
                    if (ai.patrol_count() == 0)
                        commit_chase(c, c.room, 0, 2);
                }
            }
        }
        // 12. Room and corridor walk.
        if (c.room == -1) {
            const int32_t r = follow_trail(call.orders, unit, call.mode);
            if (r > 0) {
                commit_chase(c, c.room, 0, 2);
                return -1;
            }
            if (r == 0) {
                if (free && Xorshift::bernoulli(ai.streams[0], 0.5)) {
                    if (call.reference && approach_unit(call.orders, unit, call.mode, true, false, alerted,
                                                        c.room, *call.reference, nullptr, &c.cache) != 0) {
                        ai.chase_target = shared_unit(*call.reference);
                        commit_chase(c, c.room, 0, 2);
                        return -1;
                    }
                    remember_blocked_direction(c);
                } else if (call.reference && step_away(call.orders, unit, call.mode, *call.reference)) {
                    commit_chase(c, c.room, 0, 2);
                    return -1;
                }
            }
        } else if (free && alert_holds) {
            if ((aware || (call.reference && !call.reference->is_hidden())) && approach_reference(c, aware))
                return -1;
            if (found_others && approach_perceived(c))
                return -1;
        } else {
            if (free && was_alert > 0 && unit.state)
                if (std::shared_ptr<unit::player_unit_t> player = unit.state->player())
                    if (player->log && !player->log->recent.empty()) {
                        const int32_t last = player->log->recent.front();
                        if (cell_in_room(last, c.room) && last != wander_target(unit))
                            set_wander_target(unit, last);
                    }
            if (++ai.wander_steps() >= 100) {
                ai.wander_steps() = 0;
                const int32_t target = wander_target(unit);
                if (target == -1 || !cell_in_room(target, c.room)) {
                    set_wander_target(unit, -1);
                    std::erase_if(ai.remembered_cells,
                                  [&](int32_t cell) { return !cell_in_room(cell, c.room); });
                } else {
                    ai.remembered_cells.clear();
                }
            }
            if (walk_in_room(call.orders, unit, call.mode, c.room)) {
                commit_chase(c, c.room, 0, 2);
                return -1;
            }
        }
    }
    // 13. The deferred attempt.
    return deferred_attempt();
}

int32_t dispatch_npc_action(const npc_call_t& call, bool valet_flag) {
    ++action_serial();
    if (dynamic_cast<unit::enemy_unit_t*>(&call.unit)) {
        const int32_t r = decide_enemy_action(call);
        if (r != 0)
            if (ai_t* ai = call.unit.ai.get())
                for (bs_step_t* s :
                     {static_cast<bs_step_t*>(&ai->side_step), static_cast<bs_step_t*>(&ai->back_step)})
                    if (s->data) {
                        s->data->target.reset();
                        s->data->rolled = false;
                    }
        return r;
    }
    if (dynamic_cast<unit::valet_unit_t*>(&call.unit))
        return decide_valet_action(call, valet_flag);
    return 0;
}

} // namespace quillon::battle::logic
