// The valet's decision: make room, follow the leader's trail, use a skill, guard and keep distance, close in.
#include "battle/logic/npc_decision.h"

#include "battle/logic/ai_action.h"
#include "battle/logic/area_approach.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/range_cells.h"
#include "battle/logic/step_routines.h"
#include "battle/logic/targets.h"
#include "battle/logic/turn_hooks.h"
#include "battle/logic/unit_step.h"
#include "battle/logic/warpable.h"
#include "battle/stratum/grid_distance.h"
#include "battle/state/battle_state.h"
#include "battle/unit/registry.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_chain.h"
#include "battle/unit/valet_unit_t.h"
#include "data/StatusRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace quillon::battle::logic {

namespace {

using stratum::grid_point;
using stratum::grid_rect;

int32_t valet_decision_cell_of(grid_point p) {
    if (p.x < 0 || p.y < 0 || uint32_t(p.x) >= stratum::grid_width || uint32_t(p.y) >= stratum::grid_height)
        return -1;
    return stratum::cell_index(p);
}

grid_point valet_decision_point_of(int32_t cell) {
    return {cell % int32_t(stratum::grid_width), cell / int32_t(stratum::grid_width)};
}

int32_t valet_decision_chebyshev(grid_point a, grid_point b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

bool valet_decision_same_cell(const unit::unit_t& a, const unit::unit_t& b) {
    return a.area.low.x == b.area.low.x && a.area.low.y == b.area.low.y;
}

// The nearest living party member ahead of the unit in the registry (the player only while alive).
unit::unit_t* party_unit_ahead(unit::unit_t& unit) {
    if (!unit.state)
        return nullptr;
    unit::unit_t* ahead = nullptr;
    for_each_registered_unit(*unit.state, [&](unit::unit_t& u) {
        if (&u == &unit)
            return true;
        if (u.ally_flags() != 0 && u.alive())
            ahead = &u;
        return false;
    });
    return ahead;
}

// The footprints a unit's controller keeps (a valet's and an enemy's are in its AI record), newest first.
const std::deque<int32_t>& valet_decision_footprints_of(unit::unit_t& unit) {
    return unit.get_log().recent;
}

// Puts the unit's area back when the test that moved it ends.
struct area_restore_t {
    unit::unit_t& unit;
    grid_rect area;
    explicit area_restore_t(unit::unit_t& u) : unit(u), area(u.area) {}
    ~area_restore_t() { unit.area = area; }
};

struct valet_call_t {
    const npc_call_t& call;
    unit::unit_t& unit;
    ai_t& ai;
    perception_t perception;
    unit::unit_t* leader = nullptr;
    bool leader_still = false;
    bool next_to_leader = false;
    bool move_ok = false;
    std::vector<unit::unit_t*> stacked;
    bool partner_mode = false;
    unit::unit_t* partner = nullptr; // the valet ahead whose act the valet joins in the partner pass
};

// The scope an attempt holds while it runs. The broad one is the newest live record of treatment 3: hidden
// and inactive units that pass the relation test may be aimed at. Otherwise the valet may aim only at the
// hidden units standing on the cells it was struck from.
enum class scope_kind_t { broad, struck_from };

// An attempt of the valet under its scope; once it acted the controller takes the dungeon record's two
// stamps.
int32_t attempt(const valet_call_t& v, const ai_attempt_t& a, scope_kind_t scope) {
    const std::shared_ptr<meddling_t> held =
        scope == scope_kind_t::broad ? meddling_any() : push_meddling_cells(v.ai.cells_b);
    const int32_t r = try_ai_action(v.call.orders, v.call.action, v.unit, a);
    if (r != 0) {
        const data::dung2_t& d = data::dung2();
        v.ai.valet_count_a = d.count_a;
        v.ai.valet_count_b = d.count_b;
    }
    return r;
}

// The units whose trails the valet follows: the leader, then each next party member up the chain from it
// (the chain runs from the player through the registered valets).
std::vector<unit::unit_t*> trail_owners(unit::unit_t& leader) {
    std::vector<unit::unit_t*> owners{&leader};
    const std::vector<std::shared_ptr<unit::unit_t>> chain =
        unit::has_unit_chain_t::collect_chain_members(leader);
    const auto at = std::find_if(chain.begin(), chain.end(),
                                 [&](const std::shared_ptr<unit::unit_t>& m) { return m.get() == &leader; });
    if (at == chain.end())
        return owners;
    for (auto it = at; it != chain.begin();) {
        --it;
        if ((*it)->ally_flags() != 0)
            owners.push_back(it->get());
    }
    return owners;
}

// The unit the battle names as the valet's chain owner, if any.
unit::unit_t* chain_owner_of(unit::unit_t& unit) {
    auto* member = dynamic_cast<unit::has_unit_chain_t*>(&unit);
    if (!member)
        return nullptr;
    const std::shared_ptr<unit::unit_t> owner = member->chain_owner(0);
    return owner && owner->alive() ? owner.get() : nullptr;
}

// The action the player's controller shows: the current skill id while the engine runs a use of the
// player's, else the action id its command noted last (the stand notes 0x10000082 and clears the skill id).
uint32_t current_player_action(const pc_t& pc) {
    return pc.pc_word_c != 0 ? pc.pc_word_c : pc.pc_id;
}

// Whether the player's controller keeps the valets off their guard cells: the player stands still, or its
// pending code holds a non-zero busy word.
bool player_controller_holds(const unit::unit_t& unit) {
    if (!unit.state)
        return false;
    const std::shared_ptr<unit::player_unit_t> player = unit.state->player();
    if (!player || !player->pc)
        return false;
    const pc_t& pc = *player->pc;
    return current_player_action(pc) == wait_action_id || pc.pending_code.value != 0;
}

bool sacrifice_holds(const unit::unit_t& unit) {
    return unit.state && unit.state->condition_record.trailing[0] != 0;
}

// The threat test: on a stage of kind 3, whether the valet's normal attack finds a target from where it
// stands.
bool enemy_in_reach(unit::unit_t& unit, const perception_t& perception) {
    battle_state_t* battle = unit.state;
    if (!battle || !battle->stage_record || (*battle->stage_record)[3] != 3)
        return false;
    return first_target_in_reach(unit, margin_request_t{perception.margin, perception.blind ? 1 : 0}) !=
           nullptr;
}

// The party members behind the valet, nearest first: the next living one in the registry, and from each
// valet among them the next again.
std::vector<unit::unit_t*> chain_behind(unit::unit_t& valet) {
    std::vector<unit::unit_t*> behind;
    if (!valet.state)
        return behind;
    bool after = false;
    const unit::unit_t* last = &valet;
    for_each_registered_unit(*valet.state, [&](unit::unit_t& u) {
        if (&u == &valet) {
            after = true;
            return false;
        }
        if (!after || u.ally_flags() == 0 || !u.alive())
            return false;
        if (!(last->ally_flags() & 0x02))
            return true;
        behind.push_back(&u);
        last = &u;
        return false;
    });
    return behind;
}

// The members behind the valet keep up with it: each one no longer beside the unit ahead of it takes one step
// toward it. A member that is held or may not move stops the line there.
void move_chain_along(const npc_call_t& call, unit::unit_t& valet, const std::vector<unit::unit_t*>& behind) {
    const unit::unit_t* ahead = &valet;
    for (unit::unit_t* member : behind) {
        if (!stratum::is_adjacent(member->area, ahead->area) && !valet_decision_same_cell(*member, *ahead) &&
            (unit::in_hug(*member) || !member->can_move() ||
             !step_toward_area(call.orders, *member, call.mode, true, 0, ahead->area)))
            break;
        ahead = member;
    }
}

// One step along the target's trail onto a footprint next to the valet: -1 when a step was taken. With
// `with_chain` (outside partner mode) the party members behind the valet move along.
int32_t follow_leader_trail(valet_call_t& v, unit::unit_t& target, bool with_chain) {
    unit::unit_t& unit = v.unit;
    const npc_call_t& call = v.call;
    const bool adjacent = stratum::is_adjacent(unit.area, target.area);
    if (v.leader_still && !valet_decision_same_cell(unit, target) && adjacent)
        return 0;
    const std::deque<int32_t>& trail = valet_decision_footprints_of(target);
    if (trail.empty())
        return 0;
    const int32_t c = valet_decision_cell_of(target.area.low);
    int32_t excluded = -1;
    if (valet_decision_same_cell(unit, target) && !(trail.size() >= 2 && trail.front() != c))
        excluded = c;
    else if (!valet_decision_same_cell(unit, target))
        excluded = -1;
    for (auto it = trail.rbegin(); it != trail.rend(); ++it) {
        const int32_t cell = *it;
        if (cell < 0 || cell == excluded)
            continue;
        const grid_point p = valet_decision_point_of(cell);
        if (valet_decision_chebyshev(p, unit.area.low) > 1)
            continue;
        if (p.x == unit.area.low.x && p.y == unit.area.low.y) {
            if (adjacent && call.mode == 2 && v.ai.moved_this_turn())
                v.move_ok = false;
            continue;
        }
        const stratum::float_point from = stratum::cell_center(unit.area);
        const int32_t d = dir8_from_vector({float(p.x) - from.x, float(p.y) - from.y});
        if (d < 0 || !can_step(unit, d, call.mode == 2 ? 3 : 2))
            continue;
        const grid_rect near = widened_area(unit.area, 1);
        const bool inside = p.x >= near.low.x && p.x < near.high.x && p.y >= near.low.y && p.y < near.high.y;
        const int32_t kind = (call.mode == 1 && inside) ? 0 : call.mode;
        const std::vector<unit::unit_t*> behind =
            with_chain && !v.partner_mode ? chain_behind(unit) : std::vector<unit::unit_t*>{};
        take_step(call.orders, unit, call.mode, kind, d, false);
        move_chain_along(call, unit, behind);
        return -1;
    }
    return 0;
}

// Keeps the candidate farthest from every living hostile unit (ties drawn on rng); whether a step was taken.
struct far_candidate_t {
    int32_t direction = -1;
    float distance = std::numeric_limits<float>::max();
    stratum::float_point point{0.0f, 0.0f};
};
bool step_far_from_enemies(valet_call_t& v, std::vector<far_candidate_t> candidates) {
    if (candidates.empty() || !v.unit.state)
        return false;
    for (const auto& [id, u] : v.unit.state->units) {
        if (!u || !u->alive() || u->enemy_flags() == 0)
            continue;
        const stratum::float_point e = stratum::cell_center(u->area);
        for (far_candidate_t& c : candidates) {
            const float dx = e.x - c.point.x, dy = e.y - c.point.y;
            c.distance = std::min(c.distance, dx * dx + dy * dy);
        }
    }
    Xorshift::shuffle(candidates.begin(), candidates.end(), v.ai.streams[0]);
    const far_candidate_t* best = &candidates.front();
    for (const far_candidate_t& c : candidates)
        if (c.distance > best->distance)
            best = &c;
    if (best->direction == -1)
        return false;
    take_step(v.call.orders, v.unit, v.call.mode, 0, best->direction, false);
    return true;
}

stratum::float_point stepped_center(const unit::unit_t& unit, int32_t d) {
    const grid_point o = stratum::direction_offset(d);
    const stratum::float_point c = stratum::cell_center(unit.area);
    return {c.x + float(o.x), c.y + float(o.y)};
}

ai_attempt_t plain_attempt(const valet_call_t& v) {
    ai_attempt_t a;
    a.reference = v.call.reference;
    a.mode = v.call.mode;
    a.blind = v.perception.blind;
    a.repeat_floor = 2;
    return a;
}

// Toward the leader: 1 or a result of the attempt when it acted, -1 for a move, 0 for nothing.
int32_t approach_leader(valet_call_t& v, bool allow_skill, bool pending) {
    unit::unit_t& unit = v.unit;
    const npc_call_t& call = v.call;
    if (!v.leader)
        return 0;
    const int32_t room = stratum::cell_link_at(unit.area.low);
    const bool sees = perceives(unit, *v.leader);
    if (room != -1)
        return approach_area(call.orders, unit, call.mode, true, false, sees, room, v.leader->area, nullptr,
                             nullptr) != 0
                   ? -1
                   : 0;
    bool blocked = false;
    if (approach_area(call.orders, unit, call.mode, true, true, sees, room, v.leader->area, &blocked,
                      nullptr) != 0)
        return -1;
    if (blocked && allow_skill && pending && call.pass > 0 && unit.can_use_skills())
        if (const int32_t r = attempt(v, plain_attempt(v), scope_kind_t::struck_from))
            return r;
    const int32_t t = follow_trail(call.orders, unit, call.mode);
    if (t > 0)
        return -1;
    if (t == 0)
        return approach_area(call.orders, unit, call.mode, false, false, sees, room, v.leader->area, nullptr,
                             nullptr) != 0
                   ? -1
                   : 0;
    return 0;
}

} // namespace

int32_t decide_valet_action(const npc_call_t& call, bool partner_flag) {
    unit::unit_t& unit = call.unit;
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit);
    if (!npc)
        return 0;
    std::shared_ptr<ai_t> ai_holder = npc->get_ai();
    if (!ai_holder)
        return 0;
    valet_call_t v{call, unit, *ai_holder, perception_of(unit), nullptr, false, false, false, {}};
    ai_t& ai = v.ai;
    // 1. Entry values.
    const bool busy = unit::in_hug(unit);
    bool mobile = call.may_move && !busy && call.pass != 1 && unit.can_move();
    int32_t pin = unit.log_flag_kept();
    v.move_ok = mobile && pin == 0;
    // Partner mode: in pass 3 through a valet ahead that acted since the valet last did; in the other passes
    // while the command's use marked its origin after the valet last acted.
    const data::dung2_t& record = data::dung2();
    if (call.pass == 3) {
        unit::unit_t* ahead = call.may_act && !partner_flag ? party_unit_ahead(unit) : nullptr;
        if (!ahead || !(ahead->ally_flags() & 0x02) || record.count_b == ai.valet_count_b ||
            !record.entries.count(ahead->id))
            return 0;
        v.partner_mode = true;
        v.partner = ahead;
        mobile = false;
        v.move_ok = false;
    } else {
        v.partner_mode = !partner_flag && record.flag && record.count_a != ai.valet_count_a;
    }
    if (busy) {
        v.partner_mode = false;
        v.partner = nullptr;
    }
    v.leader = party_unit_ahead(unit);
    if (!v.leader)
        v.leader = call.reference;
    if (!v.leader)
        return 0;
    const int32_t leader_cell = valet_decision_cell_of(v.leader->area.low);
    v.leader_still = ai.leader_cell() == leader_cell;
    if (!v.leader_still)
        ai.leader_cell() = -1;
    const bool own_cell_open = is_corridor_cell(unit.area.low);
    v.next_to_leader = stratum::is_adjacent(v.leader->area, unit.area);
    if (v.next_to_leader && own_cell_open && unit.area.high.x - unit.area.low.x == 1 &&
        v.leader->area.high.x - v.leader->area.low.x == 1)
        v.next_to_leader =
            v.leader->area.low.x == unit.area.low.x || v.leader->area.high.y == unit.area.high.y;
    if (unit.state)
        for_each_registered_unit(*unit.state, [&](unit::unit_t& u) {
            if (&u == &unit)
                return true;
            if (u.ally_flags() != 0 && valet_decision_same_cell(u, unit))
                v.stacked.insert(v.stacked.begin(), &u);
            return false;
        });
    if (call.reference && call.reference != &unit && valet_decision_same_cell(*call.reference, unit) &&
        std::find(v.stacked.begin(), v.stacked.end(), call.reference) == v.stacked.end())
        v.stacked.push_back(call.reference);
    const int32_t traverse = call.mode == 2 ? 3 : 2;
    const bool move_ok_before = v.move_ok;
    // 2. Make room.
    const bool room_skipped = busy || (v.stacked.empty() && v.partner_mode);
    if (room_skipped) {
        v.move_ok = false;
    } else {
        const bool saved = v.move_ok;
        v.move_ok = mobile;
        if (mobile) {
            for (unit::unit_t* s : v.stacked)
                if (const int32_t r = follow_leader_trail(v, *s, true))
                    return r;
            if (!valet_decision_same_cell(*v.leader, unit))
                if (const int32_t r = follow_leader_trail(v, *v.leader, false))
                    return r;
            if (!v.stacked.empty()) {
                std::map<int32_t, std::vector<int32_t>, std::greater<>> groups;
                const unit::unit_t* chain_owner = chain_owner_of(unit);
                for (int32_t d = 0; d < 8; ++d) {
                    if (!can_step(unit, d, traverse))
                        continue;
                    const grid_point o = stratum::direction_offset(d);
                    const grid_point p{unit.area.low.x + o.x, unit.area.low.y + o.y};
                    int32_t score = 0;
                    if (call.reference && valet_decision_chebyshev(p, call.reference->area.low) <= 1)
                        ++score;
                    for (const unit::unit_t* near :
                         {static_cast<const unit::unit_t*>(v.leader), chain_owner}) {
                        if (!near)
                            continue;
                        const grid_rect w = widened_area(near->area, 1);
                        if (p.x >= w.low.x && p.x < w.high.x && p.y >= w.low.y && p.y < w.high.y)
                            ++score;
                    }
                    groups[score].push_back(d);
                }
                for (auto& [score, dirs] : groups) {
                    if (dirs.size() > 1)
                        Xorshift::shuffle(dirs.begin(), dirs.end(), ai.streams[0]);
                    std::stable_partition(dirs.begin(), dirs.end(), [](int32_t d) { return d % 2 == 1; });
                    if (call.reference && call.reference->dir % 2 == 0)
                        std::reverse(dirs.begin(), dirs.end());
                    for (int32_t d : dirs) {
                        take_step(call.orders, unit, call.mode, 0, d, false);
                        return -1;
                    }
                }
            }
        }
        v.move_ok = saved && v.move_ok;
    }
    // 3. Follow.
    bool approach_flag = false;
    const bool leader_trail = !valet_decision_footprints_of(*v.leader).empty();
    const bool skip_follow =
        (v.next_to_leader || call.pass == 1) && ((v.stacked.empty() && !leader_trail) || call.mode == 2);
    if (!skip_follow && v.move_ok) {
        const int32_t distance = valet_decision_chebyshev(unit.area.low, v.leader->area.low);
        if ((pin < 0 && distance > 2) || v.perception.blind) {
            approach_flag = true;
        } else if (!(v.leader_still && !valet_decision_same_cell(unit, *v.leader) &&
                     stratum::is_adjacent(unit.area, v.leader->area))) {
            std::set<int32_t> taken;
            std::map<int32_t, std::vector<int32_t>> own_map, other_map;
            for (unit::unit_t* owner : trail_owners(*v.leader)) {
                const std::deque<int32_t>& foot = valet_decision_footprints_of(*owner);
                const size_t n = std::min<size_t>(6, foot.size());
                for (size_t k = n; k-- > 0;) {
                    const int32_t cell = foot[k];
                    if (cell == -1 || !taken.insert(cell).second)
                        continue;
                    const grid_point p = valet_decision_point_of(cell);
                    const int32_t score = valet_decision_chebyshev(unit.area.low, p) +
                                          valet_decision_chebyshev(p, owner->area.low);
                    (owner == call.reference ? own_map : other_map)[score].push_back(cell);
                }
            }
            const bool in_room = stratum::cell_link_at(unit.area.low) != -1;
            for (auto* map : {&other_map, &own_map}) {
                bool stop = false;
                for (const auto& [score, cells] : *map) {
                    for (int32_t cell : cells) {
                        if (cell == valet_decision_cell_of(unit.area.low))
                            continue;
                        const bool walked = walk_toward_cell(call.orders, unit, call.mode, true, 0,
                                                             valet_decision_point_of(cell));
                        if (walked || !in_room)
                            return -1;
                        stop = true;
                    }
                    if (stop)
                        break;
                }
                if (stop)
                    break;
            }
        }
    }
    // 4. Pin check and approach.
    pin = unit.log_flag_kept();
    if (pin > 0)
        v.move_ok = false;
    if (pin < 0)
        return 0;
    if (approach_flag && v.move_ok && call.pass >= 2 && !v.next_to_leader && !v.perception.blind)
        if (const int32_t r = approach_leader(v, false, false))
            return r;
    // 5. Skill phase.
    bool pending = false;
    const bool skip_skills = (call.pass < 2 && !(v.partner_mode && room_skipped) && !v.next_to_leader &&
                              !enemy_in_reach(unit, v.perception)) ||
                             ((!call.may_act || call.mode == 2) && ai.moved_this_turn()) ||
                             (call.pass == 3 && !v.partner_mode) || sacrifice_holds(unit) ||
                             unit.has_passive(161);
    if (!skip_skills) {
        pending = true;
        if (v.stacked.empty() && call.pass >= 1 && unit.can_use_skills()) {
            // In the partner pass the valet may warp to its partner to join in; early in a partner command
            // it may warp to where the player is expected.
            std::optional<warpable_t> candidate;
            if (v.partner) {
                candidate.emplace(shared_unit(*v.partner), shared_unit(unit));
            } else if (call.pass < 2 && v.partner_mode && room_skipped && call.reference) {
                if (auto player =
                        std::dynamic_pointer_cast<unit::player_unit_t>(shared_unit(*call.reference)))
                    candidate.emplace(player, shared_unit(unit));
            }
            ai_attempt_t a = plain_attempt(v);
            a.warp = candidate ? &*candidate : nullptr;
            int32_t r = attempt(v, a, v.partner_mode ? scope_kind_t::broad : scope_kind_t::struck_from);
            const target_t hit = ai.hit_memory();
            if (r == 0 && call.pass == 2 && hit.is_set() &&
                int32_t(hit.first) == valet_decision_cell_of(unit.area.low) &&
                hit.third + 1 == (unit.state ? unit.state->turn_number() : 1)) {
                ai_attempt_t retry = plain_attempt(v);
                retry.aim = {hit.second, true, false, true};
                r = attempt(v, retry, scope_kind_t::broad);
            }
            if (r != 0)
                return r;
            pending = false;
        }
    }
    // 6. Guard and keep distance.
    if (v.move_ok || (call.pass >= 2 && move_ok_before) || (mobile && !v.stacked.empty())) {
        if (!v.perception.blind && v.next_to_leader) {
            const bool shy = unit.has_passive(52) || sacrifice_holds(unit);
            const int32_t room = stratum::cell_link_at(unit.area.low);
            const int32_t search = call.mode == 2 || v.partner_mode ? 3 : 0;
            const bool keeps_distance = unit.row && (unit.row[70] & 0x10);
            // A valet that only stands by the player guards no cell while the player stands or its controller
            // is busy, nor when the follow-up pass kept it from following.
            const bool guard = !shy && !(skip_follow && call.mode == 2) && !player_controller_holds(unit) &&
                               !first_attack_target(unit);
            if (guard) {
                std::vector<int32_t> kept;
                for (int32_t d = 0; d < 8; ++d) {
                    if (room == -1 && d % 2 == 1)
                        continue;
                    if (!can_step(unit, d, search))
                        continue;
                    const grid_point o = stratum::direction_offset(d);
                    const grid_point p{unit.area.low.x + o.x, unit.area.low.y + o.y};
                    if (valet_decision_chebyshev(p, v.leader->area.low) > 1)
                        continue;
                    bool hits = false;
                    {
                        area_restore_t restore(unit);
                        unit.area = {p,
                                     {p.x + (unit.area.high.x - unit.area.low.x),
                                      p.y + (unit.area.high.y - unit.area.low.y)}};
                        hits = first_attack_target(unit) != nullptr;
                    }
                    if (hits)
                        kept.push_back(d);
                }
                if (!kept.empty()) {
                    if (keeps_distance) {
                        std::vector<far_candidate_t> candidates;
                        for (int32_t d : kept)
                            candidates.push_back(
                                {d, std::numeric_limits<float>::max(), stepped_center(unit, d)});
                        if (step_far_from_enemies(v, candidates))
                            return -1;
                    } else {
                        Xorshift::shuffle(kept.begin(), kept.end(), ai.streams[0]);
                        for (int32_t d : kept) {
                            take_step(call.orders, unit, call.mode, 0, d, false);
                            return -1;
                        }
                    }
                }
            }
            if (keeps_distance || !v.stacked.empty() || shy) {
                std::vector<far_candidate_t> candidates;
                for (int32_t d = 0; d < 8; ++d) {
                    if (room == -1 && d % 2 == 1)
                        continue;
                    const grid_point o = stratum::direction_offset(d);
                    const grid_rect moved{{unit.area.low.x + o.x, unit.area.low.y + o.y},
                                          {unit.area.high.x + o.x, unit.area.high.y + o.y}};
                    if (!stratum::is_adjacent(moved, v.leader->area) ||
                        (moved.low.x == v.leader->area.low.x && moved.low.y == v.leader->area.low.y))
                        continue;
                    if (room == -1 && moved.low.x != v.leader->area.low.x &&
                        moved.low.y != v.leader->area.low.y)
                        continue;
                    if (!can_step(unit, d, search))
                        continue;
                    candidates.push_back({d, std::numeric_limits<float>::max(), stepped_center(unit, d)});
                }
                candidates.push_back(
                    {-1, std::numeric_limits<float>::max(), stratum::cell_center(unit.area)});
                if (step_far_from_enemies(v, candidates))
                    return -1;
            }
        }
        // 7. Close in.
        if (v.move_ok && call.pass >= 2 && !v.next_to_leader) {
            if (v.perception.blind) {
                std::vector<step_record_t> steps = shuffled_steps(unit);
                std::stable_partition(steps.begin(), steps.end(),
                                      [&](const step_record_t& s) { return s.direction == unit.dir; });
                if (try_steps(call.orders, unit, call.mode, 0, steps, call.mode == 2 ? 3 : 0) == 1)
                    return -1;
            } else if (!own_cell_open) {
                if (const int32_t r = approach_leader(v, true, pending))
                    return r;
            }
        }
    }
    // 8. The pending attempt.
    if (pending && call.pass >= 1 && unit.can_use_skills())
        return attempt(v, plain_attempt(v), scope_kind_t::struck_from);
    return 0;
}

} // namespace quillon::battle::logic
