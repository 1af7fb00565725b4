// Enemy spawning: one enemy of a row at a cell (its replacement row, level, flag word, spawn seed, unit map
// entry and actor), the race distributer of the floor, the spawn near a position or on candidate cells, and
// the enemies standing on a floor at its start.
#include "battle/logic/btEnemySpawn.h"

#include "battle/act/state_commands.h"
#include "battle/act/trace_args.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/disguise.h"
#include "battle/logic/placement.h"
#include "battle/logic/spiral.h"
#include "battle/state/battle_state.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/floor_t.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/MasterQueries.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "qlib/IntegerConversion.h"
#include "qlib/btConfig.h"
#include "qlib/qdlDiagnostics.h"
#include "scene/driver.h"

#include <bit>
#include <cmath>
#include <set>

namespace quillon::battle::logic {

namespace {

constexpr const char* kEnemySpawnSource = "battle/btEnemySpawn";

// The row a strong spawn of `row` turns into: the value of its first passive of kind 49, when that names a
// row; else none.
std::optional<info::unitinf_t> replacement_of(const info::unitinf_t& row) {
    if (!(row.unit_flags() & 0x02))
        return std::nullopt;
    auto [first, last] = info::passive_table().equal_range(row.id());
    for (auto it = first; it != last; ++it) {
        const info::passiveinf_t passive = *it;
        if (passive.kind() == 49)
            return info::unit_row(passive.target());
    }
    return std::nullopt;
}

} // namespace

std::array<uint32_t, 4> spawn_seed_words(const Xorshift::xorshift_t<128>& seeds, stratum::grid_point cell) {
    const uint32_t x = uint32_t(cell.x), y = uint32_t(cell.y);
    return {std::rotl(seeds.x, int((x ^ y) % 32)), std::rotl(seeds.y, int(x % 32)),
            std::rotl(seeds.z, int(y % 32)), std::rotl(seeds.w, int((x + y) % 32))};
}

made_unit_t add_enemy(battle_state_t& state, const info::unitinf_t& first_row, stratum::grid_point cell,
                      int32_t direction, const enemy_request_t& request) {
    // A strong spawn follows the replacement chain while it reaches rows not visited yet; a cycle stops at
    // the row it came back from.
    info::unitinf_t row = first_row;
    if (request.variant_b) {
        std::set<int32_t> visited{row.id()};
        while (std::optional<info::unitinf_t> next = replacement_of(row)) {
            if (!visited.insert(next->id()).second) {
                data::report_error(
                    kEnemySpawnSource, __LINE__,
                    u"the replacement rows of an enemy run in a cycle; the last reached is used");
                break;
            }
            row = *next;
        }
    }

    int32_t level = request.level == INT32_MIN ? (*state.stage_record)[2] : request.level;
    if (request.level_rule == 1 && state.difficulty.data())
        level += info::step_value_for((*state.stage_record)[2],
                                      state.difficulty.step_table(request.variant_a ? 1 : 0), 0);
    uint32_t type = 0;
    if (!request.variant_a && !request.variant_b)
        type |= 0x100;
    if (request.variant_a)
        type |= 0x200;
    if (request.variant_b) {
        type |= 0xC00;
        level += btConfig::get_int_or(119, 0);
    }

    unit::unit_init_t init = unit::make_unit_init(&state, *state.shared_counter, row.data(), cell, direction,
                                                  spawn_seed_words(state.seeds, cell), type);
    unit::enemy_init_t enemy;
    enemy.level = level == INT32_MIN ? INT32_MIN + 1 : level;
    std::shared_ptr<unit::enemy_unit_t> made = std::make_shared<unit::enemy_unit_t>(init, enemy);
    if (request.binding_id != 0)
        if (std::optional<info::unitinf_t> bound = info::unit_row(request.binding_id))
            made->bind_data(bound->data(), made->inactive);
    state.insert_unit(made);
    made->watch_presence();
    if (row.flags70() & 0x02)
        state.blocking_cells[0].reset();
    // The races the enemy may turn into or call up are loaded ahead.
    made->any_passive_if(41, [&state](const uint8_t* passive_row) {
        const info::passiveinf_t passive(passive_row);
        for (const size_t at : {size_t(16), size_t(20)})
            if (const int32_t race = passive.i32(at); race != INT32_MIN)
                state.presentation->implement->preload_puppet(race);
        return false;
    });

    driver::node_ptr command;
    if (!request.no_actor) {
        command = state.makers().show_enemy_actor(*made, request.hold != nullptr);
        if (request.hold)
            command->push(
                act::cmd::hide(*state.presentation, made->id, request.hold, request.show, false, -1, 0.0));
    }
    if (type & 0x200) {
        note_watch_motion(state, *made);
        state.watch_list.push_back(made);
    }
    return {made, command};
}

void note_watch_motion(battle_state_t& state, unit::unit_t& u) {
    const double d = state.presentation->motion_length(u.id, 7);
    if (!std::isfinite(d))
        return;
    double& longest = state.watch_motion_length;
    longest = std::isfinite(longest) ? std::max(longest, d) : d;
}

race_distributer_t& races(battle_state_t& state) {
    std::unique_ptr<race_distributer_t>& distributer = state.race_distributer;
    if (!distributer)
        distributer = std::make_unique<race_distributer_t>(state.seeds);
    if (distributer->entries.empty())
        if (std::optional<info::floorinf_t> row = state.floor_row()) {
            // The header row of the floor table names the race of each weight column; a name out of the
            // integer range reads as the indefinite integer.
            if (std::optional<info::floorinf_t> header = info::floor_row(INT32_MIN))
                for (int k = 0; k < info::floorinf_t::weight_count; ++k)
                    if (const float weight = row->weight(k); weight > 0.0f)
                        distributer->entries.push_back(
                            {double(weight), truncate_to_int32(header->weight(k))});
            distributer->prepare();
        }
    return *distributer;
}

namespace {

// The races of a floor that draws them are loaded ahead once, at its first draw.
race_distributer_t& enemy_spawn_races(battle_state_t& state) {
    race_distributer_t& distributer = races(state);
    if (state.distributer_pending) {
        state.distributer_pending = false;
        for (const distributer_entry_t& entry : distributer.entries)
            if (entry.weight > 0.0)
                state.presentation->implement->preload_puppet(entry.value);
    }
    return distributer;
}

// An enemy of a row on the enterable cell nearest a requested position (spiral from `start`), else on a free
// cell of the candidates (filled when empty), whose cell then leaves them.
made_unit_t place_enemy(battle_state_t& state, const info::unitinf_t& row, stratum::grid_point position,
                        int32_t start, const enemy_request_t& request,
                        std::unique_ptr<std::vector<stratum::grid_no>>& holder, double balance_chance) {
    if (position.x != stratum::unset_coord && position.y != stratum::unset_coord) {
        entry_test_t test;
        test.row_id = row.id();
        test.mode = row.type();
        test.size = row.i32(16);
        const free_cell_t found = best_spiral_cell(state, position, 0, test, start, nullptr);
        if (found.found) {
            const stratum::float_point v{float(position.x - found.x), float(position.y - found.y)};
            return add_enemy(state, row, {found.x, found.y}, quillon::dir8_from_vector(v), request);
        }
        if (!holder || holder->empty())
            holder = std::make_unique<std::vector<stratum::grid_no>>(
                placement_area(state, 0, false, false, false, nullptr));
    }
    if (!holder || holder->empty())
        holder = std::make_unique<std::vector<stratum::grid_no>>(
            placement_area(state, 6, false, false, true, nullptr));

    stratum::grid_point cell = stratum::unset_point;
    int32_t facing = 4;
    if (!find_free_cell(state, row, cell, facing, *holder, balance_chance))
        return {};
    made_unit_t made = add_enemy(state, row, cell, facing, request);
    if (made.unit) {
        const stratum::grid_no index = stratum::cell_index(cell);
        for (auto it = holder->rbegin(); it != holder->rend(); ++it)
            if (*it == index) {
                holder->erase(std::next(it).base());
                break;
            }
    }
    return made;
}

// One enemy of a drawn race near a requested position (unset: anywhere on the candidate cells).
made_unit_t spawn_area_enemy(battle_state_t& state, stratum::grid_point position, int32_t& countdown,
                             bool& mutant_pending, std::unique_ptr<std::vector<stratum::grid_no>>& holder,
                             double balance_chance, int32_t binding_id) {
    race_distributer_t& distributer = enemy_spawn_races(state);
    const std::optional<info::unitinf_t> row = info::unit_row(distributer.pick(0));
    if (!row)
        return {};

    // The special pick: a countdown of strong spawns, then one reserved mutant of a defeated race.
    bool strong = false;
    if (countdown > 0) {
        --countdown;
        strong = true;
    } else if (mutant_pending && data::sections().kill.get().count(row->id())) {
        mutant_pending = false;
        strong = true;
    }
    enemy_request_t request;
    request.variant_b = strong;
    request.binding_id = binding_id;
    return place_enemy(state, *row, position, 4, request, holder, balance_chance);
}

// The floor's enemy limit: the floor row's most starting enemies, else its room count (the floor keeps none
// of its own).
int32_t enemy_limit(const battle_state_t& state) {
    if (std::optional<info::floorinf_t> row = state.floor_row(); row && row->i8(87) > 0)
        return row->i8(87);
    const stratum::floor_t* floor =
        state.field_view && state.field_view->floor ? state.field_view->floor.get() : stratum::held_floor();
    return floor ? floor->room_count : 0;
}

// The race draw of a group under the enemy cap: the living capped enemies are counted once per group (a
// refused group draws no race).
struct enemy_cap_t {
    int32_t decision = 0; // 0 undecided, 1 allowed, -1 refused
    bool force = false;
    const battle_state_t* battle = nullptr;

    int32_t operator()(race_distributer_t& distributer) {
        if (decision == 0) {
            if (force) {
                decision = 1;
            } else {
                int32_t count = 0;
                for (const auto& [id, u] : battle->units)
                    if (u && (u->type & 0x500) && !(u->row && (u->row[70] & 0x02)) && u->life() >= 1.0)
                        ++count;
                const double limit =
                    std::nearbyint(double(enemy_limit(*battle)) * btConfig::get_double_or(95, 1.0));
                decision = double(count) < limit ? 1 : -1;
            }
        }
        return decision > 0 ? distributer.pick(0) : 0;
    }
};

// The strong-spawn chance on the dungeon's chance stream.
bool strong_spawn(float chance) {
    if (chance <= 0.0f)
        return false;
    if (chance >= 1.0f)
        return true;
    return dungeon_chance(double(chance));
}

// One enemy of a race drawn under the cap (without an actor: the caller shows it).
made_unit_t spawn_random_enemy(battle_state_t& state, stratum::grid_point position, int32_t start,
                               enemy_cap_t& cap, float strong_chance,
                               std::unique_ptr<std::vector<stratum::grid_no>>& holder,
                               double balance_chance) {
    race_distributer_t& distributer = enemy_spawn_races(state);
    const std::optional<info::unitinf_t> row = info::unit_row(cap(distributer));
    if (!row)
        return {};
    enemy_request_t request;
    request.variant_b = strong_spawn(strong_chance);
    request.no_actor = true;
    return place_enemy(state, *row, position, start, request, holder, balance_chance);
}

} // namespace

bool add_initial_enemies(battle_state_t& state, int32_t kind, int32_t count) {
    if (count == INT32_MIN) {
        if (std::optional<info::floorinf_t> row = state.floor_row()) {
            const int32_t low = row->i8(86), high = row->i8(87);
            count = low < high ? low + int32_t(state.rng_trap.next() % uint32_t(high - low + 1)) : low;
        } else {
            count = 1;
        }
    }
    if (count < 1)
        return false;
    bool mutant_pending = kind != 1 && state.general.mutant_reserved != 0;
    int32_t countdown = 0;
    if (kind == 1)
        countdown = 1;
    else if (kind == 2)
        countdown = dungeon_chance(btConfig::get_double_or(86, 0.1)) ? 2147483647 : 0;

    std::unique_ptr<std::vector<stratum::grid_no>> holder;
    if (kind == 2)
        holder = std::make_unique<std::vector<stratum::grid_no>>(
            placement_area(state, data::ivalue_at(22) != 0 ? 3 : 1, false, false, false, nullptr));

    int32_t made = 0;
    const int32_t attempts = 5 + int32_t(std::floor(1.5 * count));
    for (int32_t i = 0; i < attempts && made < count; ++i) {
        const double chance = std::sqrt(double(made) / double(count));
        made_unit_t spawned =
            spawn_area_enemy(state, stratum::unset_point, countdown, mutant_pending, holder, chance, 0);
        if (!spawned.unit)
            continue;
        disguise_initial_enemy(state, spawned);
        ++made;
    }
    return made > 0;
}

void disguise_initial_enemy(battle_state_t& state, const made_unit_t& made) {
    unit::unit_t& u = *made.unit;
    if ((u.type & 0x600) || (u.type & 0x0C) || !made.command || !u.has_passive(84))
        return;
    const std::optional<info::conditioninf_t> dozing = info::condition_row(0x24000019);
    if (!dozing)
        return;
    double chance = 0.0;
    u.any_passive_if(84, [&chance](const uint8_t* row) {
        chance = std::max(chance, double(fld_detail::le_f32(row + 32)));
        return false;
    });
    ai_pair_t* entry = disguise_entry(u);
    if (!entry || !disguise_chance(*entry, chance))
        return;
    u.add_condition_passives(dozing->data(), 2147483647);
    // The dozing enemy shows as the unit it appears as, named so in its footer.
    const std::optional<disguise_t> disguise = disguise_identity(u);
    if (!disguise)
        return;
    u.bind_data(disguise->row, false, false, 0);
    made.command->push(state.makers().appearance_command(u, disguise->marker));
    made.command->push(act::traced("footer", act::trace_args_t()(u.id)(disguise->text.c_str()),
                                   state.presentation->footer(u.id, disguise->text)));
}

std::vector<std::shared_ptr<unit::unit_t>> spawn_enemies(battle_state_t& state, stratum::grid_point position,
                                                         int32_t start, int32_t count, bool force,
                                                         float chance) {
    std::vector<std::shared_ptr<unit::unit_t>> made;
    if (count < 1)
        return made;
    enemy_cap_t cap{0, force, &state};
    std::unique_ptr<std::vector<stratum::grid_no>> holder;
    for (int32_t i = 0; i < count; ++i)
        if (made_unit_t one = spawn_random_enemy(state, position, start, cap, chance, holder, 0.75); one.unit)
            made.push_back(std::move(one.unit));
    return made;
}

} // namespace quillon::battle::logic
