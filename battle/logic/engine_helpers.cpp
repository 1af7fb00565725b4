#include "battle/logic/engine_helpers.h"

#include "battle/act/action_t.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/defeat_records.h"
#include "battle/state/battle_state.h"
#include "battle/state/dungeon_roles.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/turn_hooks.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/Items.h"
#include "data/MasterQueries.h"
#include "data/MasterRows.h"
#include "qlib/Xorshift.h"
#include "qlib/btConfig.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quillon::battle::logic {

namespace {

constexpr int32_t default_motion = 0x23000001;

} // namespace

strike_roll_t roll_strike(const unit::unit_t& unit, const exec_request_t* request) {
    strike_roll_t roll;
    if (unit.ally_flags() & 0x01) {
        const uint8_t* record = request ? request->record : nullptr;
        if (!record || request->item_record || !((record[84] & 0x80) || (record[80] & 0x40)))
            return roll;
    }
    if (unit.has_passive(26)) {
        const double chance = btConfig::get_double_or(31, 0.5);
        roll.random_direction = Xorshift::bernoulli32(effect_stream(strike_seed), chance) ? 1 : 0;
    }
    if (unit.has_passive(132))
        roll.passive_132 = 1;
    return roll;
}

bool mark_double_strike_motion(const std::vector<std::shared_ptr<act::order_t>>& orders,
                               const unit::unit_t& unit, size_t count_before, bool first) {
    if (orders.size() != count_before + 1)
        return false;
    auto* action = dynamic_cast<act::action_t*>(orders.back().get());
    if (!action || action->user.id != unit.id || action->motion_id != default_motion)
        return false;
    const bool special = (action->skill_row[85] & 0x01) && (action->skill_row[86] & 0x08);
    action->motion_id = special ? (first ? 0x23020000 : 0x23020001) : (first ? 0x23020002 : 0x23020003);
    return true;
}

void mark_item_known(int32_t id) {
    if (id == 0)
        return;
    data::item_list_t& items = data::item_section(data::item_list_id_t::items).edit();
    for (data::item_t& item : items.items)
        if (item.id == id) {
            item.flags &= ~data::item_flag::unidentified;
            item.flags |= data::item_flag::identified;
        }
}

bool identify_item_kind(int32_t id) {
    if (id == 0)
        return false;
    mark_item_known(id);
    return data::remember_identified(id);
}

stratum::grid_rect direction_area_of(const unit::unit_t& unit) {
    if (const std::shared_ptr<unit::unit_t> holder = unit::holder_of_held(unit))
        return holder->area;
    return unit.area;
}

int32_t direction_to_target(const unit::unit_t& actor, const unit::unit_t& target) {
    if (&actor == &target)
        return -1;
    const stratum::grid_rect a = direction_area_of(actor), t = direction_area_of(target);
    int32_t direction = -1;
    if (!(a == t)) {
        const stratum::float_point ca = stratum::cell_center(a), ct = stratum::cell_center(t);
        const stratum::float_point d{ct.x - ca.x, ct.y - ca.y};
        if (d.x != 0.0f || d.y != 0.0f)
            direction = dir8_from_vector(d);
    }
    if (direction == -1)
        return target.dir >= 0 && target.dir < 8 ? (target.dir + 4) % 8 : -1;
    return direction;
}

float distance_to_actor(const unit::unit_t& actor, stratum::grid_point cell) {
    const stratum::float_point a = stratum::cell_center(actor.area),
                               c = stratum::cell_center(stratum::cell_rect(cell));
    const float dx = c.x - a.x, dy = c.y - a.y;
    return dx * dx + dy * dy;
}

bool closer_to_reference(stratum::grid_point a, stratum::grid_point b, stratum::grid_point reference) {
    auto manhattan = [&](stratum::grid_point p) {
        return std::abs(int64_t(p.x) - reference.x) + std::abs(int64_t(p.y) - reference.y);
    };
    const int64_t ma = manhattan(a), mb = manhattan(b);
    if (ma != mb)
        return ma < mb;
    auto euclid = [&](stratum::grid_point p) {
        const float dx = float(p.x) - float(reference.x), dy = float(p.y) - float(reference.y);
        return dx * dx + dy * dy;
    };
    return euclid(a) < euclid(b);
}

stratum::float_point emission_point(const act::action_t& action, stratum::grid_point reference,
                                    const uint8_t* effect) {
    const stratum::grid_rect A = action.origin_area;
    if (A.high.x - A.low.x == 1 && A.high.y - A.low.y == 1) {
        auto real = [](int32_t v) { return v == stratum::unset_coord ? NAN : float(v); };
        return {real(A.low.x), real(A.low.y)};
    }
    const bool diagonal = effect && (effect[80] & 0x01);
    bool found = false;
    int best_rank = 0;
    stratum::grid_point best{};
    for (int32_t y = A.low.y; y < A.high.y; ++y)
        for (int32_t x = A.low.x; x < A.high.x; ++x) {
            const stratum::grid_point p{x, y};
            const int64_t dx = std::abs(int64_t(x) - reference.x), dy = std::abs(int64_t(y) - reference.y);
            const int rank = diagonal ? (dx == dy ? 0 : 1) : (dx == 0 || dy == 0 ? 0 : 1);
            if (!found || rank < best_rank ||
                (rank == best_rank && closer_to_reference(p, best, reference))) {
                found = true;
                best_rank = rank;
                best = p;
            }
        }
    return found ? stratum::cell_center(stratum::cell_rect(best)) : stratum::cell_center(A);
}

std::deque<int32_t> cells_of_actor(const uint8_t* effect, const unit::unit_t& actor) {
    std::deque<int32_t> cells;
    if (!effect || !(effect[84] & 0x20) || !actor.inactive_or_hidden())
        return cells;
    for (int32_t y = actor.area.low.y; y < actor.area.high.y; ++y)
        for (int32_t x = actor.area.low.x; x < actor.area.high.x; ++x) {
            const bool inside =
                x >= 0 && y >= 0 && uint32_t(x) < stratum::grid_width && uint32_t(y) < stratum::grid_height;
            cells.push_back(inside ? int32_t(uint32_t(x) + uint32_t(y) * stratum::grid_width) : -1);
        }
    return cells;
}

std::vector<const uint8_t*> passives_of_kind(const unit::unit_t& unit, int32_t mode, int32_t kind) {
    std::vector<const uint8_t*> rows;
    if (mode != 1 && !(mode == 0 && unit.has_passive(kind)))
        return rows;
    unit.any_passive_if(kind, [&rows](const uint8_t* row) {
        rows.push_back(row);
        return false;
    });
    return rows;
}

bool some_condition_missing(const std::vector<int32_t>& ids, const fighter_t& fighter) {
    return fighter.unit_ptr && std::any_of(ids.begin(), ids.end(),
                                           [&](int32_t id) { return !fighter.unit_ptr->has_condition(id); });
}

bool no_condition_present(const std::vector<int32_t>& ids, const fighter_t& fighter) {
    return !ids.empty() && fighter.unit_ptr && std::none_of(ids.begin(), ids.end(), [&](int32_t id) {
        return fighter.unit_ptr->has_condition(id);
    });
}

bool mask_admits_fighter(const fighter_t& fighter, const uint8_t* effect) {
    if (!effect || !fighter.unit_ptr)
        return false;
    return data::target_mask_t::accepts(fld_detail::le_u32(effect + 72), fighter.unit_ptr->ally_flags(),
                                        fighter.unit_ptr->enemy_flags());
}

uint32_t break_count(uint32_t n) {
    if (n == 0)
        return 0;
    Xorshift::xorshift_t<32>& stored = effect_stream(breakage_seed);
    Xorshift::xorshift_t<32> copy = stored;
    stored.discard(1);
    if (!Xorshift::bernoulli32(copy, btConfig::get_double_or(227, 0.0)))
        return 0;
    if (n == 1)
        return 1;
    struct entry_t {
        double weight;
        uint32_t value;
    };
    std::vector<entry_t> list;
    for (uint32_t k = 0; k < 3; ++k) {
        const double w = btConfig::get_double_or(228 + k, 0.0);
        if (w != 0.0)
            list.push_back({w, k + 1});
    }
    if (list.empty())
        return 1;
    double total = 0.0;
    for (const entry_t& e : list)
        total += e.weight;
    double r = Xorshift::canonical32(copy) * total;
    uint32_t chosen = list.back().value;
    for (const entry_t& e : list) {
        if (e.weight >= r) {
            chosen = e.value;
            break;
        }
        r -= e.weight;
    }
    return std::min(n, chosen);
}

} // namespace quillon::battle::logic

namespace quillon::battle::logic {

namespace {

weapon_drop_query_t& installed_drop_query() {
    static weapon_drop_query_t query;
    return query;
}

death_step_t& testing_death_step() {
    static death_step_t step;
    return step;
}

constexpr uint32_t unset_doa = 0x80000000u;
constexpr int32_t sure_kill_skill = 0x1000002b;

} // namespace

void set_weapon_drop_query(weapon_drop_query_t query) {
    installed_drop_query() = std::move(query);
}
QUILLON_HOOK("battle", "set_weapon_drop_query", installed_drop_query(), installed_drop_query() = nullptr);

int32_t check_weapon_flick(const fighter_t& actor, const std::vector<fighter_t*>& hit_targets,
                           const exec_request_t& request) {
    const unit::unit_t* unit = actor.unit_ptr;
    if (!unit || !(unit->ally_flags() & 0x01))
        return 0;
    // A use of an item (its id or its holder) is no weapon swing.
    if (request.item_id != 0 || !request.item_holder.expired())
        return 0;
    if (!(unit->life() >= 1.0) || unit->has_passive(12))
        return 0;
    const uint8_t* record = request.item_record ? request.item_record : request.record;
    if (!record || !(record[83] & 0x02))
        return 0;
    data::item_list_t& items = data::item_section(data::item_list_id_t::items).edit();
    const data::item_t* weapon = items.find_equipped_weapon(unit->row_id());
    if (!weapon)
        return 0;
    const weapon_drop_query_t& query = installed_drop_query();
    if (query ? !query(*weapon) : weapon->is_locked())
        return 0;
    for (const fighter_t* target : hit_targets) {
        if (!target || !target->hit || !target->unit_ptr)
            continue;
        for (const auto& [passive, count] : target->unit_ptr->collect_passives(102)) {
            const double chance = info::passiveinf_t(passive.row).f32(32);
            for (uint32_t k = 0; k < count; ++k)
                if (Xorshift::bernoulli32(effect_stream(flick_seed), chance))
                    return 1;
        }
    }
    return 0;
}

bool passive_matches(const uint8_t* record, const uint8_t* passive_row) {
    if (!passive_row)
        return false;
    const info::passiveinf_t row(passive_row);
    uint32_t named = row.flag_word() & 0x38;
    if (row.kind() == 160)
        named &= ~0x10u;
    if (named == 0)
        return true;
    if (!record)
        return false;
    const bool normal_attack = record[84] & 0x80, hit_tested = record[85] & 0x10,
               reflectable = record[84] & 0x20;
    return ((named & 0x08) && normal_attack) || ((named & 0x10) && hit_tested) ||
           ((named & 0x20) && reflectable);
}

void apply_passive_160_conditions(const exec_request_t& request, act::action_t& action, fighter_t& actor) {
    unit::unit_t* unit = actor.unit_ptr;
    if (!unit)
        return;
    const uint8_t* record = request.record;
    // Ascending ids, so that the same actor loses the same condition on every machine.
    std::set<int32_t> ids;
    unit->any_passive_if(160, [&](const uint8_t* row) {
        const info::passiveinf_t p(row);
        const bool flag_clear = !(p.flag_word() & 0x10);
        const bool record_allows = record && (record[81] & 0x10);
        if (passive_matches(record, row) && (flag_clear || record_allows))
            ids.insert(p.target());
        return false;
    });
    for (const int32_t id : ids) {
        if (!unit->has_condition(id))
            continue;
        const std::vector<int32_t> before = data::condition_ids_sorted(unit->conditions());
        data::condition_map_t& held = unit->conditions_mutable();
        std::erase_if(held, [id](const auto& entry) { return entry.second.source == id; });
        unit->invalidate_caches();
        actor.conditions_changed = true;
        present_condition_change(action, *unit, before, data::condition_ids_sorted(unit->conditions()), {},
                                 -4);
        return;
    }
}

void refresh_identified_floor_items(battle_state_t& state, act::action_t& action,
                                    const std::function<bool(int32_t item_id)>& identified) {
    identify_items(state, identified, action);
}

int32_t death_reason(uint32_t doa, bool forced, const unit::unit_t* killer, int32_t skill_id,
                     bool shared_unit) {
    if (doa == unset_doa)
        return 6;
    const bool killer_finishes = killer && killer->current_row() && (killer->current_row()[69] & 0x40);
    if (forced || killer_finishes || skill_id == sure_kill_skill)
        return 5;
    return shared_unit ? 2 : 0;
}

bool on_unit_killed(act::action_t& action, act::unit_t& subject, unit::unit_t* killer, unit::unit_t& dead,
                    bool forced, const std::shared_ptr<unit::unit_t>& shared_unit, death_record_t& record) {
    if (subject.fate == 0)
        return false;
    const int32_t skill_id =
        int32_t(uint32_t(action.skill_row[0]) | uint32_t(action.skill_row[1]) << 8 |
                uint32_t(action.skill_row[2]) << 16 | uint32_t(action.skill_row[3]) << 24);
    subject.fate_cause =
        death_reason(uint32_t(subject.fate), forced, killer, skill_id, shared_unit != nullptr);
    handle_unit_death(action, killer, dead, subject.fate_cause, record);
    return true;
}

void handle_unit_death(act::action_t& action, unit::unit_t* killer, unit::unit_t& dead, int32_t reason,
                       death_record_t& record) {
    std::shared_ptr<unit::unit_t> keep = std::dynamic_pointer_cast<unit::unit_t>(dead.shared_object());
    if (keep)
        record.dead.push_back(keep);
    if (dead.type & 0x200)
        record.enemy_ids.insert(dead.id);
    if (dead.type & 0x02)
        record.valet_died = true;
    if (dead.state)
        dead.state->units.erase(dead.id);
    const bool first =
        std::find(record.recorded.begin(), record.recorded.end(), dead.id) == record.recorded.end();
    if (first)
        record.recorded.push_back(dead.id);
    if (const death_step_t& step = testing_death_step())
        step(action, killer, dead, reason, first);
    else
        present_death_in_action(action, killer, dead, reason, first);
}

void set_death_step_for_testing(death_step_t step) {
    testing_death_step() = std::move(step);
}
QUILLON_HOOK("battle", "set_death_step_for_testing", testing_death_step(), testing_death_step() = nullptr);

bool consume_used_item(data::item_list_t& list, data::item_t& entry, int32_t used_id,
                       std::vector<int32_t>& consumed) {
    if (entry.id != used_id || !list.contains(&entry) || entry.is_locked())
        return false;
    consumed.push_back(entry.id);
    list.erase(&entry, false);
    return true;
}

} // namespace quillon::battle::logic
