#include "battle/logic/ai_selectors.h"

#include "battle/state/battle_state.h"
#include "battle/state/btRowFields.h"
#include "battle/stratum/grid_distance.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/MasterTables.h"

#include <algorithm>
#include <cstring>

namespace quillon::battle::logic {

namespace {

using unit_list_t = std::vector<std::shared_ptr<unit::unit_t>>;

// The effect kind that seeds the floor's rooms with traps.
constexpr int32_t trap_seeding_kind = 63;

bool bit(const uint8_t* row, size_t at, int k) {
    return row && ((row[at] >> k) & 1);
}

bool contains(const unit_list_t& units, const unit::unit_t* u) {
    return std::any_of(units.begin(), units.end(), [u](const auto& p) { return p.get() == u; });
}

judgement_t*& current_judgement() {
    static judgement_t* current = nullptr;
    return current;
}

bool judged_use(unit::unit_t& actor, const unit::unit_t& u) {
    std::shared_ptr<unit::unit_t> shared;
    if (actor.state)
        if (auto it = actor.state->units.find(u.id);
            it != actor.state->units.end() && it->second.get() == &u)
            shared = it->second;
    return !shared || judge_target_use(actor, shared);
}

direction_list_t directions_with_unit(unit::unit_t& actor, const direction_list_t& entries,
                                      const std::shared_ptr<unit::unit_t>& u) {
    direction_list_t out;
    if (!u || !judge_target_use(actor, u))
        return out;
    for (const direction_targets_t& e : entries)
        if (contains(e.units, u.get())) {
            out.push_back(e);
            out.back().chosen = u;
        }
    return out;
}

ai_t* controller_of(unit::unit_t& u) {
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&u))
        return npc->get_ai().get();
    return u.ai.get();
}

bool perception_blind(const unit::unit_t& u) {
    return u.has_passive(29);
}

int32_t direction_between(const unit::unit_t& from, const unit::unit_t& to) {
    const stratum::float_point a = stratum::cell_center(from.area), b = stratum::cell_center(to.area);
    return dir8_from_vector({b.x - a.x, b.y - a.y});
}

std::shared_ptr<unit::unit_t> best_or_random_target(unit::unit_t& actor, int32_t direction,
                                                    const unit_list_t& candidates) {
    if (actor.ally_flags() & 0x02) {
        const unit_list_t::value_type* best = nullptr;
        auto better = [&](const unit::unit_t& a, const unit::unit_t& b) {
            const bool ja = judged_use(actor, a), jb = judged_use(actor, b);
            if (ja != jb)
                return ja;
            const bool da = direction_between(actor, a) == direction,
                       db = direction_between(actor, b) == direction;
            if (da != db)
                return da;
            return stratum::rect_distance(actor.area, a.area) < stratum::rect_distance(actor.area, b.area);
        };
        for (const auto& c : candidates)
            if (c && (!best || better(*c, **best)))
                best = &c;
        if (best && best->get() != &actor)
            return *best;
    }
    return random_target(actor, candidates);
}

// The test a candidate target is judged by: the kind's usefulness test, and for the trap-seeding kind 63,
// which has none, a use on every unit its row may target.
usefulness_test_t target_test_of(int32_t kind) {
    if (kind == trap_seeding_kind)
        return [](unit::unit_t&, unit::unit_t*, const uint8_t*, int32_t) { return int32_t(use_it); };
    return usefulness_test_of(kind);
}

} // namespace

judgement_scope_t::judgement_scope_t(judgement_t& judgement) : previous_(current_judgement()) {
    current_judgement() = &judgement;
}

judgement_scope_t::~judgement_scope_t() {
    current_judgement() = previous_;
}

bool judge_target_use(unit::unit_t& actor, const std::shared_ptr<unit::unit_t>& unit) {
    judgement_t* j = current_judgement();
    if (!j || !j->on)
        return true;
    target_entry_t entry{unit, false};
    std::set<int32_t> objections;
    bool judged = false;
    for (const uint8_t* row : j->rows) {
        if (!row || !(row[85] & 0x10) || (row[86] & 0x20))
            continue;
        const usefulness_test_t test = target_test_of(row_int(row, 28));
        if (test)
            judged = evaluate_single_target(actor, entry, row, j->caches[row], test, &objections) || judged;
    }
    return !judged || (entry.marked && objections.empty());
}

uint32_t unit_family(const unit::unit_t& unit) {
    uint32_t k = unit.row ? uint32_t(row_int(unit.row, 0)) : 0;
    if (k > 299)
        k -= 200;
    return k / 10;
}

std::shared_ptr<unit::unit_t> random_target(unit::unit_t& actor, const unit_list_t& candidates) {
    if (candidates.empty())
        return nullptr;
    ai_t* ai = controller_of(actor);
    if (!ai)
        return candidates.front();
    ai->streams[1].discard(1);
    const uint32_t low = uint32_t(ai->streams[1].state());
    return candidates[low % candidates.size()];
}

std::shared_ptr<unit::unit_t> pick_target(unit::unit_t& actor, int32_t direction,
                                          const unit_list_t& candidates) {
    if (candidates.empty())
        return nullptr;
    if (candidates.size() == 1)
        return candidates.front();
    if (actor.has_passive(26) || perception_blind(actor))
        return random_target(actor, candidates);
    const uint32_t family = unit_family(actor);
    unit_list_t others;
    bool same = false;
    for (const auto& c : candidates) {
        if (c && unit_family(*c) == family)
            same = true;
        else
            others.push_back(c);
    }
    if (same && !others.empty()) {
        if (others.size() == 1)
            return others.front();
        return best_or_random_target(actor, direction, others);
    }
    return best_or_random_target(actor, direction, candidates);
}

direction_list_t select_player_directions(unit::unit_t& actor, const direction_list_t& entries) {
    if (!actor.state)
        return {};
    return directions_with_unit(actor, entries, std::shared_ptr<unit::unit_t>(actor.state->player()));
}

direction_list_t select_linked_directions(unit::unit_t& actor, const direction_list_t& entries) {
    if (actor.hug)
        if (std::shared_ptr<unit::unit_t> owner = unit::chained_owner(actor.hug.get())) {
            direction_list_t out = directions_with_unit(actor, entries, owner);
            if (!out.empty())
                return out;
        }
    if (std::shared_ptr<unit::unit_t> object = unit::chained_object(actor))
        return directions_with_unit(actor, entries, object);
    return {};
}

direction_list_t select_valet_directions(unit::unit_t& actor, const direction_list_t& entries) {
    direction_list_t out;
    if (!actor.state)
        return out;
    const bool any_alive =
        std::any_of(actor.state->units.begin(), actor.state->units.end(), [](const auto& p) {
            return p.second && (p.second->ally_flags() & 0x02) && p.second->life() >= 1.0;
        });
    if (!any_alive)
        return out;
    for (const direction_targets_t& e : entries) {
        unit_list_t candidates;
        int32_t distance = 0;
        for (const auto& u : e.units) {
            if (!u || !(u->ally_flags() & 0x02) || !judge_target_use(actor, u))
                continue;
            const int32_t d = stratum::rect_distance(actor.area, u->area);
            if (candidates.empty())
                distance = d;
            else if (d != distance)
                continue;
            candidates.push_back(u);
        }
        if (candidates.empty())
            continue;
        out.push_back(e);
        out.back().chosen = pick_target(actor, e.direction, candidates);
    }
    return out;
}

namespace {

template <class Keep>
direction_list_t select_by(unit::unit_t& actor, const direction_list_t& entries, Keep keep) {
    direction_list_t out;
    for (const direction_targets_t& e : entries) {
        unit_list_t candidates;
        for (const auto& u : e.units)
            if (u && keep(*u) && judge_target_use(actor, u))
                candidates.push_back(u);
        if (candidates.empty())
            continue;
        out.push_back(e);
        out.back().chosen = pick_target(actor, e.direction, candidates);
    }
    return out;
}

} // namespace

direction_list_t select_hostile_directions(unit::unit_t& actor, const direction_list_t& entries) {
    return select_by(actor, entries,
                     [](const unit::unit_t& u) { return u.enemy_flags() != 0 && !u.row_flag_2(); });
}

direction_list_t select_any_directions(unit::unit_t& actor, const direction_list_t& entries) {
    return select_by(actor, entries, [&actor](const unit::unit_t& u) { return &u != &actor; });
}

direction_list_t select_flagged_hostile_directions(unit::unit_t& actor, const direction_list_t& entries) {
    direction_list_t out;
    for (const direction_targets_t& e : entries)
        for (const auto& u : e.units)
            if (u && (u->enemy_flags() & 0x02) && judge_target_use(actor, u)) {
                out.push_back(e);
                out.back().chosen = u;
                break;
            }
    return out;
}

void break_direction_ties(const uint8_t* row, direction_list_t& entries) {
    if (entries.size() < 2)
        return;
    const int32_t use_id = row ? row_int(row, 16) : 0;
    if (use_id == 0 || use_id == 0x220000F1 || use_id == 0x220000F2) {
        if (std::any_of(entries.begin(), entries.end(), [](const auto& e) { return !e.units.empty(); }))
            std::erase_if(entries, [](const direction_targets_t& e) { return e.units.empty(); });
        return;
    }
    size_t most = 0;
    for (const direction_targets_t& e : entries)
        most = std::max(most, e.units.size());
    std::erase_if(entries, [most](const direction_targets_t& e) { return e.units.size() != most; });
}

void settle_final_target(unit::unit_t& actor, const unit::unit_t* reference, const uint8_t* row,
                         direction_targets_t& entry) {
    if (actor.has_passive(26) || bit(row, 80, 0) || entry.units.size() < 2)
        return;
    if (actor.enemy_flags() != 0 && reference && contains(entry.units, reference))
        return;
    const std::shared_ptr<unit::unit_t> chosen = entry.chosen.lock();
    if (!chosen || !contains(entry.units, chosen.get()))
        entry.chosen = pick_target(actor, entry.direction, entry.units);
}

const uint8_t* next_follow_up(const uint8_t* skill_row, unit::unit_t& actor) {
    if (!skill_row)
        return nullptr;
    const int32_t own = row_int(skill_row, 0);
    for (const uint8_t* row : skill_effect_rows(skill_row)) {
        if (row_int(row, 28) != 50)
            continue;
        const int32_t a_id = row_int(row, 32), b_id = row_int(row, 36);
        if (a_id == own)
            return nullptr;
        auto find = [](int32_t id) -> const uint8_t* {
            if (id == 0)
                return nullptr;
            const std::optional<info::skillinf_t> r = info::skill_row(id);
            return r && r->i32(0) == id ? r->data() : nullptr;
        };
        const uint8_t* a = find(a_id);
        const uint8_t* b = find(b_id);
        if (!b)
            return a;
        if (!a)
            return b;
        ai_t* ai = controller_of(actor);
        if (!ai)
            return a;
        return Xorshift::bernoulli(ai->streams[2], 0.5) ? b : a;
    }
    return nullptr;
}

} // namespace quillon::battle::logic
