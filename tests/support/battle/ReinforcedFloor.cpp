#include "tests/support/battle/ReinforcedFloor.h"

#include "battle/logic/exec_commands.h"
#include "battle/logic/exec_engine.h"
#include "battle/logic/npc_decision.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/phase_end.h"
#include "battle/logic/player_commands.h"
#include "battle/logic/range_table.h"
#include "battle/logic/turn_boundaries.h"
#include "battle/system/btSystem.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"

#include <sstream>
#include <stdexcept>
#include <vector>

namespace battletest {

namespace {

constexpr int32_t mirelle = 10, first_valet = 0x20000001, second_valet = 0x20000002;
// The demo's cave kinds, hound and gloom rat, in the order the header row names them (ids a 32-bit real
// holds exactly, as the header's race columns are reals).
constexpr std::array<int32_t, 2> cave_kinds{0x20001000, 0x20001040};
constexpr int32_t floor_id = 1;
// The room's first cell: a one-room floor keeps two wall cells to its west and north.
constexpr int32_t room_x = 2, room_y = 2;

} // namespace

void ReinforcedFloorSimulation::TearDown() {
    quillon::battle::logic::set_command_maker_for_testing(nullptr);
    quillon::battle::logic::rangeinf_t::reset_table();
    BattleSimulation::TearDown();
}

void ReinforcedFloorSimulation::UseDemoTableWith(const char16_t* table, const char* kind,
                                                 const std::string& rows) {
    const std::u16string name(table);
    std::string text = DemoTableFile(std::string(name.begin(), name.end()) + ".json");
    text.insert(text.rfind(']'), ", " + rows);
    SetTable(name, kind, text);
}

void ReinforcedFloorSimulation::UseDemoBattle() {
    UseDemoTables();
    // The floor watches when enemies join over forty turns, not who wins: the cave's kinds keep no skill
    // here (they wander), so that a pack of them does not end the party's watch before the last check.
    std::string masters = DemoTableFile("btMaster.json");
    for (const int32_t kind : cave_kinds) {
        const size_t row = masters.find("{\"unit_id\": " + std::to_string(kind) + ",");
        const size_t before = masters.rfind(',', row);
        const size_t end = masters.find('}', row);
        if (row == std::string::npos || before == std::string::npos || end == std::string::npos)
            throw std::runtime_error("the demo's master table has no row of the cave's kind " +
                                     std::to_string(kind));
        masters.erase(before, end + 1 - before);
    }
    SetTable(u"btMaster", "master", masters);
    UseDemoRanges();
}

void ReinforcedFloorSimulation::UseReinforcedFloorTable(const reinforced_floor_t& floor) {
    std::ostringstream rows;
    rows << "[{\"id\": -2147483648, \"weights\": [";
    for (size_t k = 0; k < cave_kinds.size(); ++k)
        rows << (k ? ", " : "") << cave_kinds[k];
    rows << "]}, {\"id\": " << floor_id
         << ", \"floor_level\": 3, \"floor_kind\": 0, \"layout_x\": " << floor.size[0]
         << ", \"layout_z\": " << floor.size[1] << ", \"field_set\": \"CAVE\", \"enemy_counts\": [1, "
         << int(floor.enemy_limit) << "], \"reinforce_interval\": " << floor.interval
         << ", \"reinforce_min\": " << int(floor.cap_low) << ", \"reinforce_max\": " << int(floor.cap_high)
         << ", \"weights\": [" << floor.weights[0] << ", " << floor.weights[1]
         << "], \"flags\": " << int(floor.flags) << "}]";
    SetTable(u"btFloorVelmorra", "floor", rows.str());
}

void ReinforcedFloorSimulation::BuildReinforcedFloor(const reinforced_floor_t& floor,
                                                     std::array<uint32_t, 4> seed) {
    battle_definition_t d;
    d.sized_floor = floor.size;
    d.units = {{'p', mirelle, room_x + 1, room_y + 2, 2},
               {'v', first_valet, room_x, room_y + 1, 2},
               {'v', second_valet, room_x, room_y + 3, 2}};
    // The enemies spread over the room east of its first ten columns, one a cell, their kinds in turn.
    const int32_t width = floor.size[0] - 10, height = floor.size[1];
    if (width < 1 || height < 1 || floor.enemies > width * height)
        throw std::invalid_argument("the room cannot hold the enemies");
    std::vector<int32_t> kinds;
    for (size_t k = 0; k < cave_kinds.size(); ++k)
        if (floor.weights[k] > 0.0f)
            kinds.push_back(cave_kinds[k]);
    if (kinds.empty())
        throw std::invalid_argument("the floor weighs no kind");
    std::vector<bool> taken(size_t(width * height), false);
    for (int32_t i = 0; i < floor.enemies; ++i) {
        int32_t at = (i * 13) % (width * height);
        while (taken[size_t(at)])
            at = (at + 1) % (width * height);
        taken[size_t(at)] = true;
        d.units.push_back(
            {'e', kinds[size_t(i) % kinds.size()], room_x + 10 + at % width, room_y + at / width, 6});
    }
    d.seed = seed;
    Build(d);
    const std::optional<quillon::info::floorinf_t> row = quillon::info::floor_row(floor_id);
    if (!row)
        throw std::runtime_error("the floor row is not served");
    Battle().stage_floor_row = row->data();
}

std::string ReinforcedFloorSimulation::ReinforcementLine() {
    int32_t hostile = 0;
    for (const auto& [id, unit] : Battle().units)
        if (unit && unit->enemy_flags() != 0 && !(unit->row && (unit->row[70] & 0x02)) && unit->life() >= 1.0)
            ++hostile;
    std::ostringstream out;
    out << "  reinforcement stream " << std::hex
        << quillon::data::dungeon().get().seed[quillon::battle::logic::spawn_seed].x << std::dec
        << " hostile " << hostile << '\n';
    return out.str();
}

} // namespace battletest
