#include "battle/logic/ai_action.h"

#include "battle/logic/ai_candidate_steps.h"
#include "battle/logic/ai_selectors.h"
#include "battle/logic/ai_target_rules.h"
#include "battle/logic/exec_engine.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/npc_decision.h"
#include "battle/logic/range_cells.h"
#include "battle/logic/skill_usability.h"
#include "battle/logic/step_routines.h"
#include "battle/logic/target_resolution.h"
#include "battle/logic/targets.h"
#include "battle/logic/turn_hooks.h"
#include "battle/logic/warpable.h"
#include "battle/state/btRowFields.h"
#include "battle/state/battle_state.h"
#include "battle/unit/registry.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace quillon::battle::logic {

namespace {

constexpr int32_t ai_action_plain_attack = 0x22000001;

bool ai_action_bit(const uint8_t* row, size_t at, int k) {
    return row && ((row[at] >> k) & 1);
}

const uint8_t* ai_action_row_of(const skill_candidate_t& c) {
    return first_skill_row(c.slot.skill_id);
}

// Whether one of the skill's effect rows (its own rows and its attack records) has the kind.
bool has_effect_kind(const uint8_t* row, int32_t kind) {
    if (!row)
        return false;
    const uint32_t id = uint32_t(row_int(row, 0));
    for (uint32_t key : {id, id | 0x800000u}) {
        auto [first, last] = info::skill_table().equal_range(int32_t(key));
        for (auto it = first; it != last; ++it)
            if (info::skillinf_t(*it).i32(28) == kind)
                return true;
    }
    return false;
}

bool hostile_bit1(const unit::unit_t& u) {
    return (u.enemy_flags() & 0x02) != 0;
}

bool ai_action_removed(const unit::unit_t& u) {
    return (u.flag_byte & 0x01) != 0;
}

bool on_field(const unit::unit_t& u) {
    return !ai_action_removed(u);
}

// The unit's master row byte (0 without a row).
uint8_t unit_byte(const unit::unit_t& u, size_t at) {
    return u.row ? u.row[at] : 0;
}

// The controller of a non-player unit, made on first use; null for other units.
ai_t* ai_action_controller_of(unit::unit_t& u) {
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&u))
        return npc->get_ai().get();
    return u.ai.get();
}

// Uniform Fisher-Yates from the second element on.
template <class T> void shuffle_list(std::vector<T>& list, Xorshift::xorshift_t<64>& stream) {
    Xorshift::shuffle(list.begin(), list.end(), stream);
}

bool overlaps_widened(const unit::unit_t& unit, const unit::unit_t& other, int32_t reach) {
    return rects_overlap(widened_area(unit.area, reach), other.area);
}

// The partner of the unit's link standing on the other side (the party against the enemies), or none.
std::shared_ptr<unit::unit_t> linked_target(unit::unit_t& unit) {
    std::shared_ptr<unit::unit_t> partner;
    const int32_t state = unit::hug_state(unit);
    if (state > 0)
        partner = unit::chained_object(unit);
    else if (state < 0)
        partner = unit::holder_of_held(unit);
    if (!partner || partner.get() == &unit)
        return nullptr;
    const bool across = (unit.ally_flags() != 0 && partner->enemy_flags() != 0) ||
                        (unit.enemy_flags() != 0 && partner->ally_flags() != 0);
    return across ? partner : nullptr;
}

// The area a linked unit acts from: the holder's effective area while it holds, else its own.
stratum::grid_rect link_area(unit::unit_t& unit) {
    return unit::hug_state(unit) > 0 ? unit::effective_area(unit) : unit.area;
}

// Whether a candidate's base skill (byte 12; 0x22FFFFFF names the unit's own normal attack) is not the plain
// strike.
bool has_special_skill(unit::unit_t& unit, const std::vector<skill_candidate_t>& candidates) {
    return std::any_of(candidates.begin(), candidates.end(), [&](const skill_candidate_t& c) {
        const uint8_t* r = ai_action_row_of(c);
        if (!r)
            return false;
        int32_t base = row_int(r, 12);
        if (base == 0x22FFFFFF)
            base = unit.normal_attack().skill_id;
        return base != ai_action_plain_attack;
    });
}

// The reach gate of the attempt: whether anybody the unit could act on stands within its reach.
bool reach_gate(unit::unit_t& unit, const ai_attempt_t& args, std::vector<skill_candidate_t>& candidates,
                int32_t reach, bool warping, bool forced) {
    battle_state_t* battle = unit.state;
    if (unit.enemy_flags() != 0) {
        bool allowed = false;
        if (args.reference && on_field(*args.reference) && !args.reference->is_hidden() &&
            overlaps_widened(unit, *args.reference, reach))
            allowed = true;
        if (!allowed && battle)
            allowed = for_each_registered_unit(*battle, [&](unit::unit_t& u) {
                return on_field(u) && !u.is_hidden() && overlaps_widened(unit, u, reach);
            });
        if (allowed && !hostile_bit1(unit) && has_special_skill(unit, candidates)) {
            // A skill other than a plain strike waits until the unit notices the party.
            std::shared_ptr<unit::player_unit_t> player = battle ? battle->player() : nullptr;
            auto noticed = [&](unit::unit_t& u) {
                return on_field(u) && !u.is_hidden() && perceives(unit, u);
            };
            allowed =
                (player && noticed(*player)) ||
                (battle && for_each_registered_unit(*battle, [&](unit::unit_t& u) { return noticed(u); }));
            return allowed;
        }
        if (allowed)
            return true;
        if (!hostile_bit1(unit))
            return false;
        std::erase_if(candidates,
                      [](const skill_candidate_t& c) { return !ai_action_bit(ai_action_row_of(c), 78, 0); });
        return !candidates.empty();
    }
    if ((unit.ally_flags() & 0x02) && !warping) {
        if (!battle)
            return false;
        for (const auto& [id, u] : battle->units)
            if (u && u->enemy_flags() != 0 && on_field(*u) && u->life() >= 1.0 && !u->row_flag_2() &&
                (forced || (!u->is_hidden() && !ai_action_removed(*u))) && overlaps_widened(unit, *u, reach))
                return true;
        return false;
    }
    return true;
}

// Whether the row may be used under the warp record.
bool warp_permits(const warpable_t* warp, const uint8_t* row) {
    if (!warp || warp->free)
        return true;
    return ai_action_bit(row, 84, 5) && !ai_action_bit(row, 81, 1);
}

struct chosen_t {
    int32_t direction = -1;
    std::shared_ptr<unit::unit_t> aimed;
};

// The directions of the list D in which the skill reaches somebody once the target rules ran over its
// records, with the units it reaches (first occurrence order).
std::vector<direction_targets_t>
valid_directions(ai_rule_context_t& rules, const std::vector<int32_t>& directions, bool single_facing) {
    unit::unit_t& unit = rules.actor;
    const uint8_t* row = rules.skill;
    std::vector<direction_targets_t> out;
    int32_t use_id = row_int(row, 16);
    if (use_id == 0 || use_id == 0x220000F6 || use_id == 0x220000F7 || use_id == 0x220000FD)
        use_id = 0x220000F0;
    const int32_t facing = unit.dir;
    std::vector<int32_t> list = directions;
    if (single_facing && ai_action_bit(row, 84, 4))
        list.assign(1, facing);
    for (int32_t d : list) {
        unit.dir = d;
        resolved_targets_t r = resolve_targets_with_key(row, area_key_t::of(use_id), unit, d, false,
                                                        rules.confused || ai_action_bit(row, 87, 6));
        unit.dir = facing;
        apply_target_rules(rules, d, r.areas);
        direction_targets_t entry;
        entry.direction = d;
        for (const target_area_t& a : r.areas)
            for (const auto& u : a.units)
                if (u && std::find(entry.units.begin(), entry.units.end(), u) == entry.units.end())
                    entry.units.push_back(u);
        if (!entry.units.empty())
            out.push_back(std::move(entry));
    }
    return out;
}

// The usefulness check over the valid directions: the judged effect rows score each direction by their uses;
// a direction somebody objects to scores 0. When some row judged somebody (and the skill does not use itself
// anyway), the directions without a positive score go.
judgement_t judge_directions(unit::unit_t& unit, const uint8_t* row,
                             std::vector<direction_targets_t>& entries) {
    judgement_t judgement;
    judgement.rows = skill_effect_rows(row);
    if (entries.empty())
        return judgement;
    std::vector<direction_group_t> groups;
    groups.reserve(entries.size());
    for (const direction_targets_t& e : entries)
        groups.push_back({e.direction, 0, e.units});
    std::set<int32_t> objections;
    for (const uint8_t* effect : judgement.rows) {
        if (!judged_record(effect))
            continue;
        const int32_t kind = row_int(effect, 28);
        const bool player_first = kind == 37 && hostile_bit1(unit);
        judgement.on = evaluate_direction_groups(unit, groups, effect, judgement.caches[effect],
                                                 usefulness_test_of(kind), &objections, player_first) ||
                       judgement.on;
    }
    if (judgement.on && !ai_action_bit(row, 87, 6)) {
        std::vector<direction_targets_t> kept;
        for (size_t i = 0; i < entries.size(); ++i)
            if (groups[i].uses > 0 && !objections.count(groups[i].direction))
                kept.push_back(std::move(entries[i]));
        entries = std::move(kept);
    }
    return judgement;
}

// The selection cascade over the valid directions: the first selector with a non-empty answer decides.
bool select_direction(unit::unit_t& unit, const ai_attempt_t& args, const uint8_t* row, bool warping,
                      std::vector<direction_targets_t>& entries, chosen_t& chosen) {
    const bool valet = (unit.ally_flags() & 0x02) != 0;
    const bool b84_5 = ai_action_bit(row, 84, 5);
    using selector_t =
        std::vector<direction_targets_t> (*)(unit::unit_t&, const std::vector<direction_targets_t>&);
    std::vector<selector_t> cascade;
    bool clear_when_empty = false;
    if (!valet && !b84_5) {
        cascade = {select_any_directions};
    } else if (!valet) {
        cascade = {select_linked_directions, select_player_directions};
        if (!ai_action_bit(row, 80, 0))
            cascade.push_back(select_valet_directions);
        cascade.push_back(select_hostile_directions);
        clear_when_empty =
            !(unit_byte(unit, 69) & 0x40) && !(hostile_bit1(unit) && ai_action_bit(row, 78, 0));
    } else if (!b84_5) {
        cascade = {select_linked_directions};
        if (!ai_action_bit(row, 81, 6))
            cascade.push_back(select_player_directions);
        if (!ai_action_bit(row, 80, 0))
            cascade.push_back(select_valet_directions);
        cascade.push_back(select_hostile_directions);
    } else {
        if (unit.state && unit.state->stage_record && (*unit.state->stage_record)[3] == 3)
            cascade.push_back(select_flagged_hostile_directions);
        cascade.push_back(select_hostile_directions);
        if (!(warping && is_normal_attack(row))) {
            if (ai_action_bit(row, 84, 4)) {
                cascade.push_back(select_player_directions);
                if (!ai_action_bit(row, 80, 0))
                    cascade.push_back(select_valet_directions);
            }
            clear_when_empty = true;
        }
    }
    bool found = false;
    for (selector_t s : cascade) {
        std::vector<direction_targets_t> subset = s(unit, entries);
        if (!subset.empty()) {
            entries = std::move(subset);
            found = true;
            break;
        }
    }
    if (!found && clear_when_empty)
        entries.clear();
    const int32_t use_id = row_int(row, 16);
    if (entries.size() > 1 && (use_id == 0 || use_id == 0x220000F1 || use_id == 0x220000F2))
        break_direction_ties(row, entries);
    if (entries.empty())
        return false;
    direction_targets_t& entry = entries.front();
    settle_final_target(unit, args.reference, row, entry);
    chosen.direction = entry.direction;
    chosen.aimed = entry.chosen.lock();
    return true;
}

} // namespace

const uint8_t* first_skill_row(int32_t skill_id) {
    const std::optional<info::skillinf_t> row = info::skill_row(skill_id);
    return row && row->i32(0) == skill_id ? row->data() : nullptr;
}

bool is_normal_attack(const uint8_t* row) {
    return ai_action_bit(row, 84, 7) || ai_action_bit(row, 80, 6);
}

usable_skills_t usable_skills(unit::unit_t& unit) {
    usable_skills_t out;
    const unit::normal_attack_t& attack = unit.normal_attack();
    const int32_t row_id = unit.row ? info::unitinf_t(unit.row).i32(0) : 0;
    bool attack_listed = false;
    for (const info::skill_ref_t& ref : info::skills_for_level(row_id, unit.level(), 0)) {
        const info::skill_slot_t view = ref.view();
        ai_skill_slot_t slot{view.skill_id(), view.from_level(), view.to_level(), view.rate()};
        if (std::isnan(slot.rate))
            slot.rate = 0.0f;
        attack_listed = attack_listed || slot.skill_id == attack.attack_id;
        out.list.push_back({slot, 0, 0});
    }
    if (attack.skill_row && !attack_listed)
        out.list.insert(out.list.begin(), skill_candidate_t{{attack.attack_id, 0, 0x7FFF, 100.0f}, 0, 0});
    std::vector<int32_t> ids;
    ids.reserve(out.list.size());
    for (const skill_candidate_t& c : out.list)
        ids.push_back(c.slot.skill_id);
    out.reach = max_skill_reach(ids, unit);
    return out;
}

bool streak_block(double x, uint32_t a) {
    if (std::isnan(x))
        return false;
    return streak_reached(x, a);
}

namespace {

// Whether the party can pay for the unit's use of a skill: the player's own from its MP and TP, a valet's
// from the party's TP; an enemy's skills cost nobody anything.
bool can_pay_for(const unit::unit_t& unit, const uint8_t* skill_row) {
    if (unit.ally_flags() & 0x01)
        return can_afford_skill(unit, skill_row);
    if (unit.ally_flags() & 0x02)
        return can_valet_afford_skill(unit, skill_row);
    return true;
}

// One weighted draw from the stream's value before its step.
size_t weighted_index(const std::vector<weighted_outcome_t>& choices, Xorshift::xorshift_t<64> from) {
    double total = 0.0;
    for (const weighted_outcome_t& c : choices)
        total += c.weight;
    double r = std::min(Xorshift::canonical64(from) * total, std::nextafter(total, 0.0));
    for (size_t i = 0; i < choices.size(); ++i) {
        if (r < choices[i].weight)
            return i;
        r -= choices[i].weight;
    }
    return choices.size() - 1;
}

} // namespace

uint8_t streak_limited_pick(choice_history_t& history, std::vector<weighted_outcome_t> choices,
                            Xorshift::xorshift_t<64>& stream_copy, uint8_t fallback) {
    std::erase_if(choices, [](const weighted_outcome_t& c) { return !(c.weight > 0.0); });
    if (choices.empty())
        return fallback;
    if (choices.size() == 1) {
        history.record(choices[0].outcome);
        return choices[0].outcome;
    }
    const Xorshift::xorshift_t<64> before = stream_copy;
    stream_copy.discard(1);
    double total = 0.0;
    for (const weighted_outcome_t& c : choices)
        total += c.weight;
    const weighted_outcome_t pick = choices[weighted_index(choices, before)];
    if (history.streak == 0) {
        history.record(pick.outcome);
        return pick.outcome;
    }
    const double share = pick.weight / total;
    if (share < 0.5 && pick.outcome == history.last_kind && streak_block(share, history.streak)) {
        std::erase_if(choices, [&](const weighted_outcome_t& c) { return c.outcome == pick.outcome; });
        if (!choices.empty()) {
            const uint8_t again = choices[weighted_index(choices, before)].outcome;
            history.record(again);
            return again;
        }
    } else if (share > 0.5 && pick.outcome != history.last_kind) {
        uint32_t dist = std::numeric_limits<uint32_t>::max();
        for (const auto& [o, at] : history.last_chosen)
            if (o != pick.outcome)
                dist = std::min(dist, history.counter - at);
        if (streak_block(share, dist)) {
            const uint8_t last = history.last_kind;
            history.record(last);
            return last;
        }
    }
    history.record(pick.outcome);
    return pick.outcome;
}

int32_t try_ai_action(act::order_list_t& orders, std::shared_ptr<act::action_t>& action, unit::unit_t& unit,
                      const ai_attempt_t& args) {
    // 1. The warp gate.
    const bool warping = args.warp && args.warp->following_unit_is(unit) && args.warp->may_warp();
    if (args.warp && !args.warp->free && !warping)
        return 0;
    // 2. The candidates.
    usable_skills_t usable = usable_skills(unit);
    std::vector<skill_candidate_t>& candidates = usable.list;
    if (candidates.empty())
        return 0;
    ai_t* ai = ai_action_controller_of(unit);
    if (!ai)
        return 0;
    const bool confused = unit.has_passive(26);
    const bool forced = args.blind || args.aim.direction != -1;
    const bool hostile1 = hostile_bit1(unit);
    battle_state_t* battle = unit.state;
    const uint32_t turn = battle ? battle->turn_number() : 1;
    // 3. Filters.
    if (warping)
        std::erase_if(candidates, [](const skill_candidate_t& c) {
            const uint8_t* r = ai_action_row_of(c);
            return !(ai_action_bit(r, 84, 5) && !ai_action_bit(r, 81, 1));
        });
    if (args.blind || (args.aim.direction != -1 && args.aim.attack_only))
        std::erase_if(candidates,
                      [](const skill_candidate_t& c) { return !is_normal_attack(ai_action_row_of(c)); });
    add_passive_123_slots(unit, candidates);
    int32_t preferred = 0;
    Xorshift::xorshift_t<64> copy_a = ai->streams[2], copy_b = ai->streams[3];
    if (turn < 2 && unit.has_passive(98))
        unit.any_passive_if(98, [&](const uint8_t* row) {
            const int32_t id = row_int(row, 16);
            const bool listed =
                std::any_of(candidates.begin(), candidates.end(),
                            [id](const skill_candidate_t& c) { return c.slot.skill_id == id; });
            float chance = 0.0f;
            std::memcpy(&chance, row + 32, 4);
            if (listed && Xorshift::bernoulli(copy_b, chance)) {
                preferred = id;
                return true;
            }
            return false;
        });
    restrict_by_passives(unit, ai, candidates);
    if (args.mode != 0)
        std::erase_if(candidates, [&](const skill_candidate_t& c) {
            const uint8_t* r = ai_action_row_of(c);
            return (args.mode != 1 && ai_action_bit(r, 77, 6)) || (args.mode != 2 && ai_action_bit(r, 77, 7));
        });
    drop_attacks_beside_chain(unit, args.reference, candidates);
    // 4. The reach gate.
    if (!(unit_byte(unit, 69) & 0x40) && usable.reach != std::numeric_limits<int32_t>::max() &&
        preferred == 0 && !reach_gate(unit, args, candidates, usable.reach, warping, forced))
        return 0;
    // 5. Skill families; candidates without a row go.
    expand_skill_family(unit, candidates);
    std::erase_if(candidates, [](const skill_candidate_t& c) { return ai_action_row_of(c) == nullptr; });
    if (warping)
        std::erase_if(candidates, [](const skill_candidate_t& c) {
            const uint8_t* r = ai_action_row_of(c);
            return !(ai_action_bit(r, 84, 5) && !ai_action_bit(r, 81, 1));
        });
    // 6. Ordering.
    const uint32_t order_mode = uint32_t(ai->streams[2].state() >> 32) & 3;
    if (order_mode == 2)
        std::reverse(candidates.begin(), candidates.end());
    else if (order_mode & 1)
        shuffle_list(candidates, copy_a);
    order_by_class(unit, candidates);
    if (hostile1)
        std::partition(candidates.begin(), candidates.end(), [](const skill_candidate_t& c) {
            return c.slot.rate >= 100.0f && !ai_action_bit(ai_action_row_of(c), 84, 7);
        });
    if (args.repeat_floor != 2)
        std::erase_if(candidates, [](const skill_candidate_t& c) {
            return !(c.slot.rate > 0.0f) && !ai_action_bit(ai_action_row_of(c), 84, 7);
        });
    if (candidates.size() >= size_t(std::max(args.repeat_floor, 0)) && ai->last_skill() != 0) {
        const int32_t last = int32_t(ai->last_skill());
        std::erase_if(candidates, [last](const skill_candidate_t& c) { return c.slot.skill_id == last; });
        if (unit.has_passive(93) && !hostile1 && Xorshift::bernoulli(copy_a, 0.2))
            ai->last_skill() = 0;
    }
    // 7. The direction list.
    std::vector<int32_t> directions;
    bool single_facing = false;
    if (warping)
        directions.push_back(args.warp->first.dir);
    else if (args.aim.direction != -1)
        directions.push_back(args.aim.direction);
    else if (args.blind)
        directions.push_back(unit.dir);
    else {
        directions = {0, 1, 2, 3, 4, 5, 6, 7};
        shuffle_list(directions, copy_a);
        if (unit.ally_flags() != 0)
            std::stable_partition(directions.begin(), directions.end(),
                                  [&](int32_t d) { return d == unit.dir; });
        if (unit.enemy_flags() != 0 && !confused)
            single_facing = true;
    }
    // 8.-10. The candidate loop.
    while (!candidates.empty()) {
        auto chosen_it = candidates.end();
        if (hostile1)
            chosen_it = std::find_if(candidates.begin(), candidates.end(), [](const skill_candidate_t& c) {
                return ai_action_bit(ai_action_row_of(c), 78, 0);
            });
        if (chosen_it == candidates.end()) {
            auto plain = [](const uint8_t* r) {
                return !ai_action_bit(r, 84, 7) && !ai_action_bit(r, 80, 6);
            };
            if (forced)
                chosen_it =
                    std::find_if(candidates.begin(), candidates.end(), [&](const skill_candidate_t& c) {
                        const uint8_t* r = ai_action_row_of(c);
                        return ai_action_bit(r, 84, 5) && plain(r) && has_effect_kind(r, 2);
                    });
            else {
                chosen_it =
                    std::find_if(candidates.begin(), candidates.end(), [&](const skill_candidate_t& c) {
                        const uint8_t* r = ai_action_row_of(c);
                        return ai_action_bit(r, 84, 4) && plain(r);
                    });
                if (chosen_it == candidates.end())
                    chosen_it =
                        std::find_if(candidates.begin(), candidates.end(), [&](const skill_candidate_t& c) {
                            const uint8_t* r = ai_action_row_of(c);
                            return ai_action_bit(r, 84, 5) && plain(r);
                        });
            }
        }
        if (chosen_it != candidates.end()) {
            const uint8_t* r = ai_action_row_of(*chosen_it);
            const bool tested =
                chosen_it->slot.skill_id != preferred && !(hostile1 && ai_action_bit(r, 78, 0));
            bool yes = true;
            if (tested) {
                const double p = candidate_use_rate(unit, *ai, *chosen_it, r, turn);
                if (hostile1 && p > 0.0 && p < 1.0)
                    yes = streak_limited_pick(choice_history_of(*ai), {{p, 1}, {1.0 - p, 0}}, copy_b, 0) == 1;
                else
                    yes = Xorshift::bernoulli(copy_b, p);
            }
            if (!yes) {
                candidates.erase(chosen_it);
                continue;
            }
            // A skill given up once the unit notices somebody counts as not chosen.
            if (!forced && ai_action_bit(r, 80, 4)) {
                const perception_t seen = perception_of(unit);
                if (first_target_in_reach(unit, margin_request_t{seen.margin, seen.blind ? 1 : 0}))
                    chosen_it = candidates.end();
            }
        }
        if (chosen_it == candidates.end()) {
            chosen_it = std::find_if(candidates.begin(), candidates.end(), [](const skill_candidate_t& c) {
                const uint8_t* r = ai_action_row_of(c);
                return ai_action_bit(r, 84, 5) && is_normal_attack(r);
            });
            if (chosen_it == candidates.end()) {
                candidates.clear();
                return 0;
            }
        }
        const skill_candidate_t k = *chosen_it;
        const uint8_t* s = ai_action_row_of(k);
        // 9.1 Checks.
        if (!(unit_byte(unit, 69) & 0x40) && !(hostile1 && ai_action_bit(s, 78, 0))) {
            if (!warp_permits(args.warp, s) || !can_use_skill(unit, s) || !can_pay_for(unit, s) ||
                (forced && !has_effect_kind(s, 2))) {
                candidates.erase(chosen_it);
                continue;
            }
        }
        chosen_t chosen;
        // 9.3 The linked target: the partner of the unit's link on the other side, for a normal attack.
        std::shared_ptr<unit::unit_t> linked;
        if (!confused && is_normal_attack(s)) {
            const ai_rule_context_t accepting(unit, s, args.reference, forced, args.warp, &copy_a);
            linked = linked_target(unit);
            if (linked && !accepts_target(accepting, *linked))
                linked = nullptr;
        }
        if (forced) {
            if (linked) {
                candidates.erase(chosen_it);
                continue;
            }
            chosen.direction = args.aim.direction != -1 ? args.aim.direction : unit.dir;
        } else if (linked) {
            const stratum::float_point from = stratum::cell_center(link_area(unit)),
                                       to = stratum::cell_center(link_area(*linked));
            const int32_t d = dir8_from_vector({to.x - from.x, to.y - from.y});
            chosen.direction = d < 0 ? unit.dir : d;
            chosen.aimed = linked;
        } else {
            ai_rule_context_t rules(unit, s, args.reference, forced, args.warp, &copy_a);
            std::vector<direction_targets_t> entries = valid_directions(rules, directions, single_facing);
            if (ai_action_bit(s, 78, 1)) {
                auto facing = std::find_if(entries.begin(), entries.end(), [&](const direction_targets_t& e) {
                    return e.direction == unit.dir;
                });
                if (facing != entries.end()) {
                    direction_targets_t keep = *facing;
                    entries.assign(1, keep);
                } else if (ai_action_bit(s, 87, 6))
                    entries.clear();
            }
            judgement_t judgement = judge_directions(unit, s, entries);
            judgement_scope_t judging(judgement);
            if (!select_direction(unit, args, s, warping, entries, chosen)) {
                candidates.erase(chosen_it);
                continue;
            }
        }
        // 10. Commit.
        if (args.guard)
            args.guard->release();
        bool turned = false;
        if (unit.dir != chosen.direction) {
            unit.dir = chosen.direction;
            turned = true;
        }
        exec_request_t request(s, 0, {}, true);
        request.aimed_unit = chosen.aimed;
        const uint8_t* follow = ai_action_bit(s, 80, 1) ? next_follow_up(s, unit) : nullptr;
        uint8_t options = run_first | (follow ? 0 : run_last);
        const bool retry_check = args.aim.direction != -1 && args.aim.check_retry && !args.aim.clear_retry &&
                                 ai->retry_memory().is_set();
        const subjects_callback_t on_subjects = make_ai_subjects_hook(unit, retry_check, args.blind);
        std::shared_ptr<unit::unit_t> direct = linked;
        // The warping puts the unit at its expected place while the use runs; handed to the engine as the
        // pending warp, a use that went through leaves the unit where it acted and spends the command's
        // warp, while a failed one lets the unit go back when the warping ends here.
        std::shared_ptr<unit::warping_t> warping_hold;
        if (warping)
            warping_hold = args.warp->get_warping();
        const int32_t result = execute_action(
            orders, action, unit, turned, request, nullptr, (ai_action_bit(s, 87, 6) || forced) ? 1 : 0,
            args.mode == 2 ? 1 : 0, nullptr, &options, nullptr, &direct, &warping_hold,
            has_rows_naming(unit, 116, k.slot.skill_id) ? 1 : -1,
            has_rows_naming(unit, 130, k.slot.skill_id) ? 1 : -1, on_subjects);
        if (result == 0) {
            auto again = std::find_if(candidates.begin(), candidates.end(), [&](const skill_candidate_t& c) {
                return c.slot.skill_id == k.slot.skill_id;
            });
            if (again != candidates.end())
                candidates.erase(again);
            continue;
        }
        if (args.aim.clear_retry)
            ai->retry_memory().reset();
        const bool forget =
            is_normal_attack(s) || ai_action_bit(s, 76, 0) || (!hostile1 && ai_action_bit(s, 84, 5));
        ai->last_skill() = forget ? 0u : uint32_t(k.slot.skill_id);
        note_used_skill(*ai, k.slot.skill_id);
        // The follow-ups run right after, each at most once in the chain (a chain naming an earlier skill
        // ends there).
        std::set<int32_t> ran{k.slot.skill_id};
        while (follow && unit.life() >= 1.0 && ran.insert(row_int(follow, 0)).second) {
            const uint8_t* next = next_follow_up(follow, unit);
            if (next && ran.count(row_int(next, 0)))
                next = nullptr;
            note_used_skill(*ai, row_int(follow, 0));
            exec_request_t again(follow, 0, {}, true);
            uint8_t flags = uint8_t(next ? 0 : run_last);
            std::shared_ptr<unit::warping_t> no_warp;
            execute_action(orders, action, unit, false, again, nullptr, ai_action_bit(follow, 87, 6) ? 1 : 0,
                           0, nullptr, &flags, nullptr, &direct, &no_warp, 0, 0, nullptr);
            follow = next;
        }
        ai->streams[2].discard(1);
        ai->streams[3].discard(1);
        return result;
    }
    return 0;
}

} // namespace quillon::battle::logic
