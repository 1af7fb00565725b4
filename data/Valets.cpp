#include "data/Valets.h"

#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/Passives.h"
#include "data/StatusRecords.h"
#include "data/UnitStats.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace quillon::data {

namespace {

std::optional<int32_t> cached_max_level;
std::vector<int32_t> cost_table;

// An entry that holds a value (missing entries and empty ones read as absent, without a log line).
const btConfig::entry_t* present(uint32_t number) {
    const btConfig::entry_t* entry = btConfig::at(number);
    return entry && entry->index() > 0 ? entry : nullptr;
}

int32_t valets_saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A value of a map section, 0 when absent.
int32_t map_value(section_map_t& section, int32_t key) {
    const int_map_t& map = section.get();
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}
// Stores a value (0 erases the key) and marks the section changed.
void store_or_erase(section_map_t& section, int32_t key, int32_t value) {
    int_map_t& map = section.edit();
    if (value == 0)
        map.erase(key);
    else
        map[key] = value;
}

int32_t pool() {
    return ivalue_at(3);
}

void raise_best_exp(int32_t unit, int32_t exp) {
    int_map_t& bexp = sections().bexp.edit();
    int32_t& slot = bexp[unit];
    slot = std::max(slot, exp);
}

// Moves a stored build of the unit's race number into a new record.
void restore_build(valet_t& record) {
    int32_t race = info::raceno_lookup(uint32_t(record.unit));
    if (race == 0)
        return;
    std::map<int32_t, valet_build_t>& builds = sections().build.get();
    auto it = builds.find(race);
    if (it == builds.end())
        return;
    valet_build_t taken = it->second;
    sections().build.edit().erase(race);
    const int32_t b = btConfig::held_int_or(187, 50);
    for (int i = 1; i <= 3; ++i) {
        int64_t limit = int64_t(b) + record.youkon_points[i] - record.youkon_points[1] -
                        record.youkon_points[2] - record.youkon_points[3];
        record.youkon_points[i] = valets_saturate(std::min<int64_t>(limit, std::max(taken.youkon[i - 1], 0)));
    }
    store_or_erase(sections().vyriki, record.unit, taken.youriki);
    store_or_erase(sections().ryriki, record.unit, taken.youriki_rank);
    store_or_erase(sections().bexp, record.unit, taken.best_exp);
}

} // namespace

int32_t max_level() {
    if (!cached_max_level)
        cached_max_level = btConfig::held_int_or(7, btConfig::held_int_or(8, 99));
    return *cached_max_level;
}

void reset_max_level_for_testing() {
    cached_max_level.reset();
}

// ---- valet_t ----

info::level_result_t valet_t::set_level(int32_t new_level, int32_t mode) {
    return level.set_level(new_level, max_level(), mode);
}

info::level_result_t valet_t::add_exp(int32_t delta) {
    return level.set_exp(int64_t(level.experience) + delta, max_level());
}

void valet_t::normalise(int32_t mode) {
    level.normalize(mode);
}

info::level_result_t valet_t::assign_growth(int32_t new_level, int32_t new_best, int32_t experience) {
    const level_t old = level;
    level = level_t(new_level, new_best, experience);
    if (old.best < new_best)
        return {info::level_result::new_best, old.best, new_best};
    if (old.level < new_level)
        return {info::level_result::up, old.best, new_best};
    if (old.level == new_level)
        return {};
    return {info::level_result::down, old.best, new_best};
}

int32_t valet_t::best_level() const {
    level_t fresh;
    fresh.set_exp(best_exp_of(unit), btConfig::held_int_or(6, 100));
    return std::max(fresh.level, level.level);
}

int32_t valet_t::youkon_limit(int32_t index) const {
    const int32_t b = btConfig::held_int_or(187, 50);
    if (index == 4)
        return b;
    if (index < 0 || index > 3)
        return 0;
    return valets_saturate(int64_t(b) + youkon_points[index] - youkon_points[1] - youkon_points[2] -
                           youkon_points[3]);
}

int32_t valet_t::youkon_cost(int32_t index, int32_t target) const {
    if (index < 0 || index > 3)
        return 0;
    const int32_t c = youkon_points[index];
    const int32_t d = std::min(youkon_limit(index), std::max(target, 0));
    const btConfig::entry_t* entry = present(188);
    if (int64_t(d) - c <= 0 || !entry)
        return 0;
    return valets_saturate(std::max<int64_t>(int64_t(entry->as_int(0)) * (int64_t(d) - c), 0));
}

// ---- lookup and creation ----

valet_t* peek_valet(int32_t id) {
    if (id == 0)
        return nullptr;
    std::map<int32_t, valet_t>& map = dvalet();
    auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

valet_t* find_valet(int32_t id) {
    std::map<int32_t, valet_t>& map = dvalet_for_change();
    if (id == 0)
        return nullptr;
    auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

bool valet_exists(int32_t id) {
    return peek_valet(id) != nullptr;
}

valet_lookup_t find_or_create_valet(int32_t id, int32_t level) {
    if (id == 0)
        return {};
    if (valet_t* found = find_valet(id))
        return {found, false};
    std::optional<info::unitinf_t> row = info::unit_row(id);
    if (!row)
        return {};
    valet_t record;
    record.unit = row->id();
    record.transient = row->transient() ? 1 : 0;
    record.level = level_t(1, 1, 0);
    restore_build(record);
    valet_t& stored = dvalet_for_change()[id] = record;
    const int32_t base = row->base_level();
    stored.set_level(base, 0);
    const int32_t requested = std::max(level, 1);
    if (requested < base) {
        const int32_t e = stored.level.experience;
        stored.set_level(requested, 1);
        if (e > best_exp_of(stored.unit))
            raise_best_exp(stored.unit, e);
    }
    return {&stored, true};
}

valet_lookup_t add_valet(int32_t id, int32_t level) {
    valet_lookup_t result = find_or_create_valet(id, level);
    if (result.record)
        sections().cvalet.edit().erase(id);
    return result;
}

int32_t avalet_lookup(int32_t id, bool active) {
    if (id == 0)
        return 0;
    int_set_t& set = sections().avalet.edit();
    if (active)
        return set.insert(id).second ? 1 : 0;
    return int32_t(set.erase(id));
}

// ---- levels and experience ----

int32_t valet_level(int32_t id) {
    const valet_t* v = peek_valet(id);
    return v ? v->level.level : 0;
}

int32_t remaining_exp(int32_t id) {
    const valet_t* v = peek_valet(id);
    if (!v || v->level.level >= max_level())
        return 0;
    if (size_t(v->level.level) + 1 >= info::level_table().size())
        return 0;
    int64_t need = int64_t(info::exp_for_level(v->level.level + 1)) - v->level.experience;
    return valets_saturate(std::max<int64_t>(need, 0));
}

// ---- best experience ----

int32_t best_exp_of(int32_t unit) {
    return map_value(sections().bexp, unit);
}

void record_unit_best(const valet_t& record) {
    if (record.level.experience != 0)
        raise_best_exp(record.unit, record.level.experience);
}

void record_valet_best(int32_t id) {
    if (const valet_t* v = peek_valet(id))
        record_unit_best(*v);
}

int32_t valet_best_level(int32_t id) {
    const valet_t* v = peek_valet(id);
    return v ? v->best_level() : 0;
}

valet_best_guard_t raise_valet_to_best(int32_t id, bool record) {
    valet_t* v = find_valet(id);
    if (!v)
        return {id, 0, record};
    valet_best_guard_t guard{id, v->level.experience, record};
    v->level.set_exp(best_exp_of(v->unit), 32767);
    return guard;
}

void valet_best_guard_t::restore() const {
    if (id == 0)
        return;
    valet_t* v = find_valet(id);
    if (!v)
        return;
    if (record)
        raise_best_exp(id, v->level.experience);
    v->level.set_exp(saved_exp, 32767);
}

// ---- build-up ----

const std::vector<int32_t>& buildup_cost_table() {
    if (!cost_table.empty())
        return cost_table;
    const int32_t n = btConfig::held_int_or(10, 99);
    const double f = btConfig::held_double_or(12, 1.0);
    const int32_t a = btConfig::held_int_or(13, 100);
    const int32_t c = btConfig::held_int_or(11, 999999);
    std::vector<int32_t> table;
    table.reserve(size_t(std::clamp(n, 1, 100000)) + 1);
    table.push_back(c);
    for (int32_t k = 1; k < n && k < 100000; ++k) {
        double next = std::trunc((double(table.back()) * f + a) / 10.0) * 10.0;
        // Configuration values are data: a series that runs away saturates instead of overflowing.
        if (!(next == next))
            next = 0;
        table.push_back(int32_t(std::clamp(next, double(INT32_MIN), double(INT32_MAX))));
    }
    table.push_back(0);
    std::reverse(table.begin(), table.end());
    cost_table = std::move(table);
    return cost_table;
}

void clear_buildup_cost_table() {
    cost_table.clear();
    cost_table.shrink_to_fit();
}

std::vector<int32_t> cumulative_buildup_costs(int32_t from, int32_t to, bool within_pool) {
    const std::vector<int32_t>& table = buildup_cost_table();
    std::vector<int32_t> out;
    if (table.empty())
        return out;
    from = std::max(from, 0);
    const int64_t last = int64_t(table.size()) - 1;
    const int64_t top = std::min<int64_t>(to, last);
    if (from >= top || from >= last)
        return out;
    const int32_t limit = pool();
    out.push_back(0);
    for (int64_t l = int64_t(from) + 1; l <= top; ++l) {
        int32_t next = valets_saturate(int64_t(out.back()) + table[size_t(l)]);
        if (within_pool && next > limit)
            break;
        out.push_back(next);
    }
    return out;
}

std::vector<int32_t> valet_buildup_costs(int32_t id, bool within_pool) {
    const valet_t* v = peek_valet(id);
    if (!v)
        return {};
    return cumulative_buildup_costs(v->best_level(), max_level(), within_pool);
}

std::optional<info::level_result_t> buildup_valet(int32_t id, int32_t n) {
    if (id == 0 || n < 1 || !peek_valet(id))
        return std::nullopt;
    std::vector<int32_t> costs = valet_buildup_costs(id, false);
    if (size_t(n) >= costs.size())
        return std::nullopt;
    const int32_t cost = costs[size_t(n)];
    const int32_t available = pool();
    if (cost > available)
        return std::nullopt;
    valet_best_guard_t guard = raise_valet_to_best(id, true);
    valet_t& v = *find_valet(id);
    const int32_t l0 = v.level.level;
    const int32_t h = v.level.best;
    const int64_t carried = std::max<int64_t>(int64_t(v.level.experience) - info::exp_for_level(l0), 0);
    const int32_t target = valets_saturate(int64_t(l0) + n);
    v.level.set_level(target, max_level(), 0);
    if (carried > 0) {
        v.add_exp(int32_t(carried));
        if (v.level.level > target)
            v.level.set_level(target, max_level(), 0);
    }
    const int32_t l1 = v.level.level;
    if (l0 < max_level() && max_level() <= l1)
        v.level.normalize(1);
    set_ivalue(3, valets_saturate(int64_t(available) - cost));
    info::level_result_t result;
    if (l0 < l1)
        result.kind = h < l1 ? info::level_result::new_best : info::level_result::up;
    else if (l1 == l0)
        result.kind = info::level_result::unchanged;
    else
        result.kind = info::level_result::down;
    result.previous_best = h;
    result.best = v.level.best;
    guard.restore();
    return result;
}

// ---- youkon ----

int32_t set_youkon(int32_t value) {
    const int32_t old = ivalue_at(4);
    const int32_t next = std::clamp(value, 0, std::max(btConfig::held_int_or(186, 999), 0));
    set_ivalue(4, next);
    return valets_saturate(int64_t(next) - old);
}

int32_t valet_youkon_points(int32_t id, int32_t index) {
    const valet_t* v = peek_valet(id);
    if (!v)
        return 0;
    if (index == 4)
        return valets_saturate(int64_t(v->youkon_points[1]) + v->youkon_points[2] + v->youkon_points[3]);
    return index >= 0 && index < 4 ? v->youkon_points[index] : 0;
}

const int32_t* valet_youkon_record(int32_t id) {
    static const int32_t none[4] = {0, 0, 0, 0};
    const valet_t* v = peek_valet(id);
    return v ? v->youkon_points : none;
}

int32_t valet_youkon_limit(int32_t id, int32_t index) {
    const valet_t* v = peek_valet(id);
    return v ? v->youkon_limit(index) : 0;
}

int32_t valet_youkon_add_cost(int32_t id, int32_t index, int32_t n) {
    const valet_t* v = peek_valet(id);
    if (n == 0 || !v || index < 0 || index > 3)
        return 0;
    return v->youkon_cost(index, valets_saturate(int64_t(v->youkon_points[index]) + n));
}

// ---- youriki and youriki ranks ----

int32_t valet_youriki(int32_t id) {
    return id == 0 ? 0 : map_value(sections().vyriki, id);
}

int32_t youriki_requirement(int32_t rank) {
    const btConfig::entry_t* count = present(197);
    if (rank <= 0 || !count || rank > count->as_int(0))
        return 0;
    return btConfig::held_int_or(uint32_t(196 + 2 * int64_t(rank)), 0);
}

int32_t youriki_cap() {
    const int32_t ranks = btConfig::held_int_or(197, 0);
    if (ranks < 1)
        return 0;
    int32_t cap = 0;
    for (int64_t k = 1; k <= ranks && 196 + 2 * k <= UINT32_MAX; ++k) {
        if (!btConfig::at(uint32_t(196 + 2 * k)))
            break; // past the last entry every further one reads 0
        cap = std::max(cap, btConfig::held_int_or(uint32_t(196 + 2 * k), 0));
    }
    return cap;
}

int32_t set_valet_youriki(int32_t id, int32_t old, int32_t value) {
    const int32_t d = std::clamp(value, 0, youriki_cap());
    if (d == old)
        return 0;
    store_or_erase(sections().vyriki, id, d);
    return valets_saturate(int64_t(d) - old);
}

int32_t highest_skill_rank(int32_t id) {
    int32_t best = 0;
    if (std::optional<info::masterinf_t> row = info::master_row(id))
        for (int k = 0; k < info::masterinf_t::slot_count; ++k) {
            info::skill_slot_t slot = row->slot(k);
            if (slot.skill_id() == 0)
                continue;
            int32_t contribution = slot.from_level() == info::skill_slot_t::by_rank ? slot.to_level() : 32767;
            best = std::max(best, contribution);
        }
    const btConfig::entry_t* ranks = present(197);
    return std::min(best, ranks ? ranks->as_int(0) : 0);
}

int32_t valet_youriki_rank(int32_t id) {
    return id == 0 ? 0 : map_value(sections().ryriki, id);
}

int32_t store_valet_youriki_rank(int32_t id, int32_t old, int32_t value) {
    const int32_t d = std::min(highest_skill_rank(id), std::max(value, 0));
    if (d == old)
        return 0;
    store_or_erase(sections().ryriki, id, d);
    return valets_saturate(int64_t(d) - old);
}

int32_t set_valet_youriki_rank(int32_t id, int32_t value) {
    return store_valet_youriki_rank(id, valet_youriki_rank(id), value);
}

youriki_rank_plan_t plan_youriki_rank(int32_t id, int32_t from, int32_t to) {
    youriki_rank_plan_t plan;
    const int32_t n = std::min(highest_skill_rank(id), std::max(to, 0));
    plan.new_rank = n;
    plan.required_youriki = btConfig::held_int_or(uint32_t(196 + 2 * int64_t(n)), 0);
    plan.code = from == n ? 0 : (to == n ? 1 : -1);
    int64_t cost = 0;
    for (int64_t k = std::max<int64_t>(int64_t(from) + 1, 0); k <= n; ++k)
        cost += btConfig::held_int_or(uint32_t(197 + 2 * k), 0);
    plan.cost = valets_saturate(cost);
    if (plan.code != 0 && (pool() < plan.cost || valet_youriki(id) < plan.required_youriki))
        plan.code = 0;
    return plan;
}

youriki_rank_plan_t try_set_valet_youriki_rank(int32_t id, int32_t rank) {
    return plan_youriki_rank(id, valet_youriki_rank(id), rank);
}

youriki_rank_plan_t valet_youriki_rank_range(int32_t id, int32_t n) {
    const int32_t rank = valet_youriki_rank(id);
    return plan_youriki_rank(id, rank, valets_saturate(int64_t(rank) + n));
}

youriki_raise_t raise_valet_youriki_rank(int32_t id, int32_t n) {
    if (id == 0 || n <= 0)
        return {};
    const int32_t rank = valet_youriki_rank(id);
    const int32_t youriki = valet_youriki(id);
    const int32_t available = pool();
    youriki_rank_plan_t plan = valet_youriki_rank_range(id, n);
    if (rank < plan.new_rank && plan.required_youriki <= youriki && plan.cost <= available) {
        set_valet_youriki_rank(id, plan.new_rank);
        set_ivalue(3, valets_saturate(int64_t(available) - plan.cost));
        return {1, true};
    }
    return {};
}

// ---- battle HP ----

double valet_hp_of(int32_t id) {
    if (id == 0)
        return 0.0;
    status_section_t* holder = status_if_present();
    if (!holder)
        return DBL_MAX;
    std::map<int32_t, valet_state_t>& states = holder->get().valet_states;
    auto it = states.find(id);
    return it == states.end() ? DBL_MAX : it->second.hp();
}

bool set_valet_hp(int32_t id, double hp) {
    if (id == 0)
        return false;
    valet_state_t& state = status().edit().valet_state(id);
    state.edit().hp = hp;
    return true;
}

double max_hp_at_level(const info::unitinf_t& row, int32_t level) {
    stats_t stats = stats_at_level(level, false, false, false, row);
    return std::max(stats[0], 1.0);
}

double valet_max_hp(int32_t id) {
    std::optional<info::unitinf_t> row = info::unit_row(id);
    if (!row)
        return 1.0;
    const valet_t* v = peek_valet(id);
    return max_hp_at_level(*row, v ? v->level.level : row->base_level());
}

double valet_max_hp_with_passives(int32_t id, double hp) {
    const valet_t* v = peek_valet(id);
    return valet_max_hp_with_passives(hp, id, v ? v->level.level : 0, valet_youriki_rank(id));
}

} // namespace quillon::data
