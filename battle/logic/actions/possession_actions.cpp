#include "battle/logic/actions/possession_actions.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/attack_passives.h"
#include "battle/unit/ai_t.h"
#include "battle/state/dungeon_roles.h"
#include "battle/logic/engine_helpers.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/hit_tests.h"
#include "battle/logic/move_follow_up.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/turn_hooks.h"
#include "battle/state/btText.h"
#include "battle/state/battle_state.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/Items.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "data/UnitStats.h"
#include "qlib/Xorshift.h"
#include "qlib/btConfig.h"
#include "qlib/qdlFLD.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace quillon::battle::logic {

namespace {

constexpr int32_t text_identified = 98, text_nothing_to_appraise = 147, text_appraise_failed = 148;
constexpr int32_t text_stolen_by_enemy = 87, text_item_taken = 149, text_kept = 174;
constexpr int32_t text_money_gained = 216, text_money_taken = 217, text_money_kept = 218;
constexpr int32_t guarded_group = 0x21000060;
constexpr uint32_t money_variable = 3;
constexpr uint32_t money_ceiling_entry = 9, loot_chance_entry = 97;
constexpr int32_t keeps_belongings = 12;

floor_item_candidates_t& candidates_source() {
    static floor_item_candidates_t source;
    return source;
}

data::item_section_t& party_section() {
    return data::item_section(data::item_list_id_t::items);
}

int32_t group_of(const data::item_t& item) {
    return item.info ? fld_detail::le_i32(item.info + 8) : 0;
}

// A thief whose row limits it to the guarded group.
bool restricted(const uint8_t* thief_row) {
    return thief_row && (thief_row[72] & 0x02);
}

bool takes(const data::item_t& item, bool restricted_thief) {
    return item.info && (!restricted_thief || group_of(item) == guarded_group);
}

// The theft weights of the item groups; a group missing here is never stolen.
const std::map<int32_t, double>& group_weights() {
    static const std::map<int32_t, double> table = [] {
        const std::pair<int32_t, double> rows[] = {{0x21000020, 3.0},  {0x21000021, 3.0}, {0x21000022, 3.0},
                                                   {0x21000023, 3.0},  {0x21000024, 3.0}, {0x21000030, 6.0},
                                                   {0x21000040, 10.0}, {0x21000050, 3.0}, {0x21000060, 20.0},
                                                   {0x21000061, 10.0}, {0x21000062, 1.0}, {0x21000063, 10.0}};
        std::map<int32_t, double> t;
        for (const auto& [group, weight] : rows)
            t.emplace(group, weight);
        return t;
    }();
    return table;
}

// The groups a loot draw picks from, repeated entries counting twice.
constexpr std::array<int32_t, 13> loot_groups = {0x21000020, 0x21000021, 0x21000022, 0x21000023, 0x21000024,
                                                 0x21000030, 0x21000030, 0x21000040, 0x21000060, 0x21000061,
                                                 0x21000061, 0x21000062, 0x21000062};

unit::enemy_unit_t* as_enemy(const unit::unit_t& unit) {
    return dynamic_cast<unit::enemy_unit_t*>(const_cast<unit::unit_t*>(&unit));
}

std::shared_ptr<ai_t> possession_actions_controller_of(const unit::unit_t& unit) {
    auto* npc = dynamic_cast<unit::npc_unit_t*>(const_cast<unit::unit_t*>(&unit));
    return npc ? npc->get_ai() : nullptr;
}

void raise_escape_counter(const unit::unit_t* thief) {
    if (!thief)
        return;
    if (std::shared_ptr<ai_t> ai = possession_actions_controller_of(*thief))
        ai->escape_counter = std::max(ai->escape_counter, 10);
}

void possession_actions_log_line(action_t& action, const btText::message_t& line) {
    if (action.act && !line.text.empty())
        push_show_log4(*action.act, text_t(line.text.c_str(), int32_t(line.text.size())));
}

void log_unit(action_t& action, int32_t text, const unit::unit_t* unit) {
    btText::message_t line = btText::expand(text);
    if (unit)
        unit::unit_name_with_color(line, *unit);
    possession_actions_log_line(action, line);
}

void log_item(action_t& action, int32_t text, const data::item_t& item) {
    btText::message_t line = btText::expand(text);
    item.count_suffix(line.text);
    possession_actions_log_line(action, line);
}

void log_num(action_t& action, int32_t text, int32_t value) {
    btText::message_t line = btText::expand(text);
    line.put_num(value);
    possession_actions_log_line(action, line);
}

const uint8_t* thief_row_of(const action_t& action) {
    return action.actor && action.actor->unit_ptr ? action.actor->unit_ptr->current_row() : nullptr;
}

// One of the weighted candidates: the list shuffled on the stream, then the first whose weight exceeds what
// is left of a draw over the total weight.
template <class T>
std::optional<T> weighted_theft(std::vector<std::pair<T, double>>& candidates,
                                Xorshift::xorshift_t<32>& stream) {
    if (candidates.empty())
        return std::nullopt;
    Xorshift::shuffle31(candidates.begin(), candidates.end(), stream);
    double total = 0.0;
    for (const auto& c : candidates)
        total += c.second;
    double u = Xorshift::canonical32(stream) * total;
    for (const auto& c : candidates) {
        if (c.second > u)
            return c.first;
        u -= c.second;
    }
    return candidates.back().first;
}

// A stolen item of the party: known when the dungeon remembers its id as identified.
void apply_remembered_identification(data::item_t& item) {
    const uint32_t bits = item.flags & data::item_flag::identification;
    const bool unknown_by_default = !(item.info && info::unitinf_t(item.info).identified_by_default());
    if ((bits == 0 && unknown_by_default) || bits == data::item_flag::unidentified) {
        if (data::identified_state_of(data::dungeon().edit(), item.id).state == 2)
            item.set_identified(true);
    }
}

// A fresh item of a row found by a theft: properties and identification rolled as on the floor.
data::item_t fresh_loot(const uint8_t* row, battle_state_t* state) {
    data::item_t item = data::item_ref_t(row, 0);
    if (item.id == 0 || !state)
        return item;
    if (item.is_unique()) {
        if (std::optional<info::floorinf_t> floor = state->floor_row()) {
            data::roll_properties(item, *floor, state->rng_item, data::script_difficulty(), 0, 0);
            return item;
        }
    }
    data::decide_identified(item, state->rng_item, 0, 0);
    return item;
}

int32_t resolved_amount(const uint8_t* effect, int32_t level) {
    if (!effect)
        return 0;
    data::amount_t amount;
    amount.mode = fld_detail::le_i32(effect + 32);
    amount.fixed = fld_detail::le_i32(effect + 36);
    amount.rate = fld_detail::le_f32(effect + 40);
    return amount.resolve(level);
}

bool actor_on_enemy_stream(const action_t& action) {
    return action.actor && action.actor->unit_ptr && action.actor->unit_ptr->enemy_flags() != 0;
}

} // namespace

void set_floor_item_candidates_for_testing(floor_item_candidates_t source) {
    candidates_source() = std::move(source);
}
QUILLON_HOOK("battle", "set_floor_item_candidates_for_testing", candidates_source(),
             candidates_source() = nullptr);

weighted_table_t floor_item_candidates(const battle_state_t* state, int32_t group) {
    if (candidates_source())
        return candidates_source()(group);
    weighted_table_t table;
    if (!state || !state->stage_record)
        return table;
    const int floor = int(uint32_t((*state->stage_record)[0]) & 0xFFFF);
    for (const info::drop_candidate_t& c :
         info::mode_drop_candidates(floor, data::script_difficulty()).entries)
        if (const std::optional<info::unitinf_t> row = info::unit_row(c.id); row && row->group() == group)
            table.push_back({c.weight, c.id});
    return table;
}

int32_t party_money() {
    return data::ivalue_at(money_variable);
}

int32_t money_ceiling() {
    return int32_t(btConfig::get_double_or(money_ceiling_entry, 99999999.0));
}

// ---- appraisal ----

bool appraise_t::is_hit(fighter_t& target) {
    return target.unit_ptr &&
           appraise_hit(hit_cache, *target.unit_ptr, effect, actor_on_enemy_stream(*this)) == 0;
}

bool appraise_t::apply(act::subject_t& subject, fighter_t& target) {
    const double rate = effect ? double(fld_detail::le_f32(effect + 52)) : std::nan("");
    if (std::isnan(rate)) {
        if (subject.count_a < 2 || !is_hit(target))
            return false;
        for (data::item_t& item : party_section().get_for_change().items) {
            if (!needs_identification(item))
                continue;
            data::remember_identified(item.id);
            item.set_identified(true);
            log_item(*this, text_identified, item);
        }
        return true;
    }
    data::item_list_t& list = party_section().get_for_change();
    std::vector<size_t> unknown;
    for (size_t i = 0; i < list.items.size(); ++i)
        if (needs_identification(list.items[i]))
            unknown.push_back(i);
    if (unknown.empty()) {
        possession_actions_log_line(*this, btText::expand(text_nothing_to_appraise));
        return false;
    }
    const size_t pick =
        unknown[size_t(Xorshift::uniform_below32(effect_stream(curse_seed), int32_t(unknown.size())))];
    if (subject.count_a < 2 || !is_hit(target)) {
        possession_actions_log_line(*this, btText::expand(text_appraise_failed));
        return false;
    }
    data::item_t& item = party_section().get_for_change().items[pick];
    data::remember_identified(item.id);
    item.set_identified(true);
    mark_item_known(item.id);
    log_item(*this, text_identified, item);
    return true;
}

// ---- item theft ----

bool can_steal(const unit::unit_t& thief, const unit::unit_t& victim) {
    if (victim.row_flag_2() || (thief.ally_flags() & 0x01) || (victim.ally_flags() & 0x02))
        return false;
    if (thief.ally_flags() == 0) {
        unit::enemy_unit_t* enemy = as_enemy(thief);
        return enemy && ((thief.enemy_flags() & 0x02) || enemy->enemy_state().carried.empty());
    }
    const data::item_list_t& list = party_section().get();
    return list.items.size() < size_t(list.limit);
}

bool has_stealable(const unit::unit_t& victim, const uint8_t* effect, const uint8_t* thief_row) {
    (void)effect;
    const bool limited = restricted(thief_row);
    if (victim.ally_flags() != 0) {
        for (const data::item_t& item : party_section().get().items)
            if (takes(item, limited) && !item.is_locked())
                return true;
        return false;
    }
    unit::enemy_unit_t* enemy = as_enemy(victim);
    if (!enemy)
        return false;
    if (enemy->any_carried_item([&](const data::item_t& item) { return takes(item, limited); }))
        return true;
    std::shared_ptr<ai_t> ai = possession_actions_controller_of(victim);
    return ai && !ai->robbed();
}

int32_t steal_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                         int32_t flag) {
    if (can_steal(actor, candidate) && has_stealable(candidate, effect, actor.current_row()))
        return 0;
    return ((actor.enemy_flags() & 0x02) && flag == 1) ? 2 : 1;
}

bool steal_t::is_hit(fighter_t& target) {
    if (!target.unit_ptr || !actor || !actor->unit_ptr || !can_steal(*actor->unit_ptr, *target.unit_ptr))
        return false;
    if (auto it = hit_cache.find(target.unit_ptr->id); it != hit_cache.end())
        return it->second == 0;
    const bool found = has_stealable(*target.unit_ptr, effect, actor->unit_ptr->current_row());
    hit_cache[target.unit_ptr->id] = found ? 0 : 1;
    return found;
}

bool steal_t::apply(act::subject_t& subject, fighter_t& target) {
    if (subject.count_a < 2 || !is_hit(target))
        return false;
    if (target.unit_ptr->ally_flags() != 0)
        return steal_from_party(*this, target);
    if (as_enemy(*target.unit_ptr))
        return steal_from_enemy(*this, target, *target.unit_ptr);
    return false;
}

bool steal_from_party(steal_t& action, fighter_t& victim) {
    unit::unit_t* vu = victim.unit_ptr;
    if (!vu)
        return false;
    if (vu->has_passive(keeps_belongings)) {
        log_unit(action, text_kept, vu);
        return false;
    }
    data::item_list_t& list = party_section().get_for_change();
    const bool limited = restricted(thief_row_of(action));
    std::vector<std::pair<size_t, double>> candidates;
    for (size_t i = 0; i < list.items.size(); ++i) {
        const data::item_t& item = list.items[i];
        if (!item.info || item.is_locked())
            continue;
        double weight = 0.0;
        if (limited) {
            weight = group_of(item) == guarded_group ? 1.0 : 0.0;
        } else if (item.is_equipped()) {
            weight = 20.0;
        } else if (auto it = group_weights().find(group_of(item)); it != group_weights().end()) {
            weight = it->second;
        }
        if (weight > 0.0)
            candidates.emplace_back(i, weight);
    }
    if (candidates.empty()) {
        log_unit(action, text_kept, vu);
        return false;
    }
    const size_t index = *weighted_theft(candidates, effect_stream(theft_seed));
    // Kept aside so that a thief that cannot hold the item gives it back.
    const std::vector<data::item_t> before = list.items;
    data::item_t& item = list.items[index];
    data::item_t stolen = item;
    if (!item.is_unique() && item.stack() > 1) {
        --item.stack();
        stolen.stack() = 1;
    } else {
        if (item.is_equipped())
            item.unequip();
        stolen = item;
        if (!stolen.is_unique())
            stolen.stack() = 1;
        list.items.erase(list.items.begin() + std::ptrdiff_t(index));
    }
    if (!give_stolen_item(action, victim, stolen, text_stolen_by_enemy)) {
        party_section().get_for_change().items = before;
        log_unit(action, text_kept, vu);
        return false;
    }
    if (vu->ally_flags() & 0x01) {
        act::action_t* record = action.act;
        try_counter_passive(*vu, vu->get_log(), [record, vu](bool on) {
            if (!record)
                return;
            auto aura = std::make_unique<act::change_aura_so>();
            aura->unit = vu->id;
            const auto [scale, size] = vu->passive_119_scale();
            aura->aura = {2, scale, size};
            aura->on = on;
            record->suborders.push_back(std::move(aura));
        });
    }
    return true;
}

bool steal_from_enemy(steal_t& action, fighter_t& victim, unit::unit_t& enemy_unit) {
    unit::enemy_unit_t* enemy = as_enemy(enemy_unit);
    unit::unit_t* thief = action.actor ? action.actor->unit_ptr : nullptr;
    if (!enemy || !thief)
        return false;
    const bool limited = restricted(thief->current_row());
    data::item_t item =
        enemy->take_carried_item_if([&](const data::item_t& carried) { return takes(carried, limited); });
    const bool carried = item.id != 0;
    battle_state_t* state = action.state ? action.state : enemy->state;
    if (item.id == 0 && !limited) {
        Xorshift::xorshift_t<32>& stream = effect_stream(theft_seed);
        if (Xorshift::bernoulli32(stream, btConfig::get_double_or(loot_chance_entry, 0.1))) {
            const int32_t group =
                loot_groups[size_t(Xorshift::uniform_below32(stream, int32_t(loot_groups.size())))];
            std::vector<std::pair<int32_t, double>> rows;
            for (const auto& entry : floor_item_candidates(state, group))
                rows.emplace_back(entry.value, entry.weight);
            if (std::optional<int32_t> row = weighted_theft(rows, stream))
                item = fresh_loot(data::item_row_of(*row), state);
        }
    }
    if (item.id == 0 && state) {
        const int32_t* picked =
            pick_weighted_canonical(state->rng_item, state->drop_candidates, state->drop_total);
        if (picked) {
            if (const uint8_t* row = data::item_row_of(*picked)) {
                const int32_t kind = info::unitinf_t(row).type();
                if (kind >= 6 && kind <= 11)
                    item = fresh_loot(row, state);
            }
        }
    }
    if (item.id == 0)
        return false;
    if (thief->ally_flags() == 0) {
        if (unit::enemy_unit_t* holder = as_enemy(*thief))
            holder->push_carried_item(item);
    } else {
        apply_remembered_identification(item);
        data::item_list_t& list = party_section().get_for_change();
        if (list.can_add(item) != data::item_result::ok) {
            // The party has no room: the enemy keeps what it carried.
            if (carried)
                enemy->push_carried_item(item);
            return false;
        }
        list.add(item);
    }
    if (std::shared_ptr<ai_t> ai = possession_actions_controller_of(*enemy))
        ai->robbed() = true;
    victim.item_stolen = true;
    log_item(action, text_item_taken, item);
    if (thief->ally_flags() == 0)
        raise_escape_counter(thief);
    return true;
}

bool give_stolen_item(action_t& action, fighter_t& victim, const data::item_t& item, int32_t text) {
    unit::unit_t* thief = action.actor ? action.actor->unit_ptr : nullptr;
    if (item.id == 0 || !thief)
        return false;
    if (thief->ally_flags() == 0) {
        unit::enemy_unit_t* holder = as_enemy(*thief);
        if (!holder)
            return false;
        holder->push_carried_item(item);
        victim.item_stolen = true;
        log_item(action, text, item);
        raise_escape_counter(thief);
        return true;
    }
    data::item_list_t& list = party_section().get_for_change();
    if (item.is_equipped() || list.can_add(item) != data::item_result::ok)
        return false;
    data::item_t kept = item;
    apply_remembered_identification(kept);
    list.add(kept);
    victim.item_stolen = true;
    log_item(action, text_item_taken, kept);
    return true;
}

// ---- money theft ----

int32_t money_room(const unit::unit_t& unit) {
    if (unit.ally_flags() != 0)
        return std::max(0, money_ceiling() - party_money());
    if (unit::enemy_unit_t* enemy = as_enemy(unit)) {
        const unit::enemy_state_t& s = enemy->enemy_state();
        if (!s.takeable_set)
            return INT32_MAX;
        return std::max(0, INT32_MAX - std::max(0, s.takeable));
    }
    return 0;
}

bool can_take(const unit::unit_t& thief, const unit::unit_t& victim) {
    if (victim.row_flag_2() || (thief.ally_flags() & 0x01) || (victim.ally_flags() & 0x02))
        return false;
    if (money_room(thief) < 1)
        return false;
    if (thief.ally_flags() == 0)
        if (unit::enemy_unit_t* enemy = as_enemy(thief))
            if (enemy->enemy_state().takeable_set && enemy->enemy_state().takeable > 0)
                return false;
    return true;
}

bool has_money(const unit::unit_t& victim, const uint8_t* effect) {
    if (resolved_amount(effect, victim.level()) <= 0)
        return false;
    if (victim.ally_flags() != 0)
        return party_money() > 0;
    if (unit::enemy_unit_t* enemy = as_enemy(victim))
        return enemy->takeable_amount(effect) > 0;
    return false;
}

bool give_money(action_t& action, fighter_t& victim, int32_t amount) {
    unit::unit_t* thief = action.actor ? action.actor->unit_ptr : nullptr;
    if (amount <= 0 || !thief)
        return false;
    if (thief->ally_flags() == 0) {
        unit::enemy_unit_t* holder = as_enemy(*thief);
        const int32_t gained = holder ? holder->add_takeable_amount(amount) : 0;
        if (gained <= 0)
            return false;
        victim.money_taken = true;
        log_num(action, text_money_taken, gained);
        raise_escape_counter(thief);
        return true;
    }
    const int64_t m = std::max(0, party_money());
    const int64_t n = std::min<int64_t>(money_ceiling(), m + amount);
    if (n - m <= 0)
        return false;
    data::set_ivalue(int32_t(money_variable), int32_t(n));
    victim.money_taken = true;
    log_num(action, text_money_gained, int32_t(n - m));
    return true;
}

int32_t take_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                        int32_t flag) {
    (void)flag;
    return can_take(actor, candidate) && has_money(candidate, effect) ? 0 : 1;
}

bool take_t::is_hit(fighter_t& target) {
    if (!target.unit_ptr || !actor || !actor->unit_ptr || !can_take(*actor->unit_ptr, *target.unit_ptr))
        return false;
    if (auto it = hit_cache.find(target.unit_ptr->id); it != hit_cache.end())
        return it->second == 0;
    const bool found = has_money(*target.unit_ptr, effect);
    hit_cache[target.unit_ptr->id] = found ? 0 : 1;
    return found;
}

bool take_t::apply(act::subject_t& subject, fighter_t& target) {
    if (subject.count_a < 2 || !is_hit(target))
        return false;
    unit::unit_t& victim = *target.unit_ptr;
    if (victim.ally_flags() == 0) {
        unit::enemy_unit_t* enemy = as_enemy(victim);
        if (!enemy)
            return false;
        const int32_t amount = enemy->take_amount(effect, money_room(*actor->unit_ptr));
        if (!give_money(*this, target, amount)) {
            log_unit(*this, text_money_kept, &victim);
            return false;
        }
        return true;
    }
    if (victim.has_passive(keeps_belongings)) {
        log_unit(*this, text_money_kept, &victim);
        return false;
    }
    const int32_t amount = std::min(resolved_amount(effect, victim.level()), party_money());
    if (!give_money(*this, target, amount)) {
        log_unit(*this, text_money_kept, &victim);
        return false;
    }
    data::set_ivalue(int32_t(money_variable), party_money() - amount);
    return true;
}

} // namespace quillon::battle::logic
