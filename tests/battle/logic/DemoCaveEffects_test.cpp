// The demo's skills in its cave on the game's own wiring: each plays its effects at the cells its range
// reaches, and those that move or call units bring their actors to the cells the units end on.
#include "tests/battle/logic/DemoCave.h"

#include "battle/control/btRuns.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/marks.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/screen_overlays.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/members.h"
#include "battle/stratum/grid.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/EffectCatalog.h"
#include "scene/graphic_records.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleSimulation.h"
#include "tests/support/battle/TraceRecorder.h"
#include "ui/widget/image_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace DemoCaveEffects_test {

using namespace DemoCave_test;

namespace {

// supplies the operation the request came to (an operation it lacks makes nothing).
class RequestedEffects : public IEffectCatalog {
  public:
    RequestedEffects() : before_(&EffectCatalog()) { SetEffectCatalog(this); }
    ~RequestedEffects() override { SetEffectCatalog(before_); }
    RequestedEffects(const RequestedEffects&) = delete;
    RequestedEffects& operator=(const RequestedEffects&) = delete;
    CEffect* Call(CatalogOp op, const SEffectRequest& request, std::span<const CatalogArg>) override {
        const float w = float(quillon::stratum::grid_width), h = float(quillon::stratum::grid_height);
        made.push_back({request.id, request.position.x / 5.0f + w * 0.5f,
                        h - 1.0f - h * 0.5f - request.position.z / 5.0f, TheEffectCatalog().Has(op)});
        return nullptr;
    }
    struct made_t {
        int32_t id;
        float x, y;
        bool supplied;
    };
    std::vector<made_t> made;

  private:
    IEffectCatalog* before_;
};

// An effect command as the act sequencer's trace writes it: the effect row, the acting unit's area and type,
// and the points its effect is spawned at.
struct effect_command_t {
    std::string arguments;
    int32_t row = 0;
    std::array<int32_t, 4> area{};
    int32_t unit_type = 0;
    std::vector<std::pair<float, float>> sources;
};

// Reads "row, (x0 y0 x1 y1), type, group, direction, (x y)..., [targets], [extras], locater".
std::optional<effect_command_t> read_effect_command(const std::string& arguments) {
    effect_command_t c;
    c.arguments = arguments;
    std::istringstream in(arguments);
    char open = 0, comma = 0;
    int32_t group = 0, direction = 0;
    if (!(in >> c.row >> comma >> open >> c.area[0] >> c.area[1] >> c.area[2] >> c.area[3]))
        return std::nullopt;
    in.ignore(2, ')');
    if (!(in >> comma >> c.unit_type >> comma >> group >> comma >> direction))
        return std::nullopt;
    while (in >> comma >> std::ws && in.peek() == '(') {
        float x = 0, y = 0;
        if (!(in >> open >> x >> y >> open))
            return std::nullopt;
        c.sources.push_back({x, y});
    }
    return c;
}

// The effect commands of one effect row in the act sequencer's trace, in order; a command that does not read
// fails the test.
std::vector<effect_command_t> row_commands(const battletest::TraceRecorder& trace, int32_t row) {
    std::vector<effect_command_t> out;
    for (const battletest::TraceRecorder::entry_t* entry : trace.Named("effect_command")) {
        const std::optional<effect_command_t> command = read_effect_command(entry->arguments);
        EXPECT_TRUE(command) << entry->arguments;
        if (command && command->row == row)
            out.push_back(*command);
    }
    return out;
}

// A skill of the demo with its effect row: the skill used in the cave, either in the third descent's recorded
// run or by one input of the player's on the first floor, the row its motion names and the catalogue effect
// that row makes.
struct skill_effect_case_t {
    const char* skill;
    int32_t input_skill; // the player's skill of the one input; 0: the skill is used in the descent
    int32_t direction;   // the player's facing for it
    int32_t user_type;   // the acting unit's master row
    int32_t effect_row;
    int32_t catalogue_id;
    bool covers_user; // the skill's range holds the user's own cell
    // The master row of another unit of the run whose skill names the same effect row; 0: none.
    int32_t other_user_type = 0;
};

// Where a row's effect points lie: the cells of the skill's range, the acting unit's own cell, or the cells
// the valets stood on before the use.
enum class points_at_t { range, user, valets };

// A unit a skill moves or brings, by its master row, and the cell the skill's presentation brings its actor
// to.
struct mover_t {
    int32_t row;
    stratum::grid_point landing;
};

// A skill of the demo that moves units or calls them, used by one input of the player's on the first floor
// (after the first inputs of the floor's recorded walk): the effect row its motion names, the catalogue
// effect of that row, where that row's points lie, and the units it moves.
struct moving_skill_case_t {
    const char* skill;
    int32_t skill_id;
    int32_t direction;
    int32_t selection; // the valet a call brings; 0: none
    size_t walked;     // inputs of the floor's recorded walk played first
    int32_t effect_row;
    int32_t catalogue_id;
    points_at_t points;
    std::vector<stratum::grid_point> offsets; // of the range's cells from the user's cell
    std::vector<mover_t> movers;
};

// An actor command that puts a unit's actor on a cell: its name, then "unit, (x y)".
std::optional<std::pair<int32_t, stratum::grid_point>> read_actor_cell(const std::string& name,
                                                                      const std::string& arguments) {
    if (name != "place_actor" && name != "move2" && name != "run")
        return std::nullopt;
    std::istringstream in(arguments);
    int32_t unit = 0;
    char comma = 0, open = 0;
    stratum::grid_point cell{};
    if (!(in >> unit >> comma >> open >> cell.x >> cell.y) || open != '(')
        return std::nullopt;
    return std::make_pair(unit, cell);
}

// The catalogue effect spawned once at each point per command that named it (its position pulled half a unit
// toward the eye at most), and nowhere else; the game's catalogue supplies it.
void ExpectSpawnedAt(const RequestedEffects& effects, int32_t catalogue_id,
                     const std::map<std::pair<float, float>, int>& points) {
    for (const auto& [point, count] : points) {
        const auto near = [&](const RequestedEffects::made_t& m) {
            return m.id == catalogue_id && std::fabs(m.x - point.first) < 0.25f &&
                   std::fabs(m.y - point.second) < 0.25f;
        };
        EXPECT_EQ(std::count_if(effects.made.begin(), effects.made.end(), near), count)
            << "at " << point.first << ',' << point.second;
    }
    size_t spawned = 0;
    for (const auto& [point, count] : points)
        spawned += size_t(count);
    size_t made = 0;
    for (const RequestedEffects::made_t& m : effects.made)
        if (m.id == catalogue_id) {
            ++made;
            EXPECT_TRUE(m.supplied) << "the catalogue makes effect " << m.id;
        }
    EXPECT_EQ(made, spawned);
}

} // namespace


// The demo's skills play their effects where their range reaches: each skill's motion names an effect row
// whose points are the cells of the skill's range around the acting unit, not the unit's own cell only. Used
// in the cave on the game's own wiring (through the controller), every effect command of the skill's row
// spawns the row's catalogue effect once at each of its points, and those points are the cells next to the
// acting unit (with its own cell for a range that covers it): the Deepwarden's Venom Spit (the Gloom Rats
// spit it too) in the third descent to the boss, and Mirelle's Mending Light, Gale Palm and Keen Edge on the
// first floor.
TEST_F(DemoCave, TheDemosSkillsPlayTheirEffectsAtTheirRangeCells) {
    const skill_effect_case_t cases[] = {
        {"Venom Spit", 0, 0, deepwarden, 5, 32, false, gloom_rat},
        {"Mending Light", 0x10000104, 4, mirelle, 6, 23, true},
        {"Gale Palm", 0x10000107, 6, mirelle, 8, 57, false},
        {"Keen Edge", 0x10000102, 0, mirelle, 7, 199, false},
    };
    for (const skill_effect_case_t& c : cases) {
        SCOPED_TRACE(c.skill);
        TearDown();
        SetUp();
        battletest::TraceRecorder trace;
        RequestedEffects effects;
        if (c.input_skill) {
            BuildFloor(21, seed);
            through_controller = true;
            Replay({{0.5, "skill", {c.input_skill, c.direction}}});
        } else {
            Descend(third_descent);
        }
        // Every point of the row's commands, and how many commands named it.
        std::map<std::pair<float, float>, int> points;
        const std::vector<effect_command_t> commands = row_commands(trace, c.effect_row);
        size_t used = 0;
        for (const effect_command_t& command : commands) {
            SCOPED_TRACE(command.arguments);
            EXPECT_TRUE(command.unit_type == c.user_type ||
                        (c.other_user_type && command.unit_type == c.other_user_type))
                << command.unit_type;
            used += command.unit_type == c.user_type ? 1 : 0;
            const float x = float(command.area[0]), y = float(command.area[1]);
            std::set<std::pair<float, float>> seen;
            for (const auto& [px, py] : command.sources) {
                EXPECT_TRUE(seen.insert({px, py}).second) << "a cell once: " << px << ',' << py;
                EXPECT_LE(std::max(std::fabs(px - x), std::fabs(py - y)), 1.0f) << px << ',' << py;
                ++points[{px, py}];
            }
            EXPECT_GE(command.sources.size(), 4u) << "the range's cells, not one point";
            EXPECT_EQ(seen.count({x, y}), c.covers_user ? 1u : 0u) << "the user's own cell";
        }
        ExpectSpawnedAt(effects, c.catalogue_id, points);
        EXPECT_GE(used, 1u) << "the skill was used";
    }
}

// The demo's skills that move units or call them play their moves and their effects: on the game's own wiring
// (through the controller), Mirelle's Lunge and Rushing Strike carry her down their line, and her actor runs
// to the cell she ends on, with dust on the line's cells; her Shadow Swap changes places with the Cave Hound
// beside her, each actor landing on the other's cell, with shadow on the cells around her; her Call Valet
// brings Ilsa for Brannoc with a burst on her own cell; her Rally calls Brannoc to his place in the formation
// with a sparkle where he stood (a range of 13 x 13 cells holds too many for one effect each). Each effect
// command is Mirelle's, from her cell before the use, with the points its row names; the row's catalogue
// effect is spawned once at each; each moved unit's actor is sent to the cell the skill gave it and stands on
// its unit's cell once the turn is over.
TEST_F(DemoCave, TheDemosMovingAndCallingSkillsPlayTheirMovesAndEffects) {
    const std::vector<stratum::grid_point> line{{-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}};
    const std::vector<stratum::grid_point> around{{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                  {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    const moving_skill_case_t cases[] = {
        {"Lunge", 0x10000106, 6, 0, 0, 10, 3, points_at_t::range, line, {{mirelle, {22, 27}}}},
        {"Rushing Strike", 0x10000108, 6, 0, 0, 10, 3, points_at_t::range, line, {{mirelle, {21, 27}}}},
        {"Shadow Swap", 0x10000105, 0, 0, 30, 11, 690, points_at_t::range, around,
         {{mirelle, {15, 7}}, {hound, {15, 8}}}},
        {"Call Valet", 0x1000002C, 6, ilsa, 0, 12, 407, points_at_t::user, {}, {{ilsa, {25, 27}}}},
        {"Rally", 0x10000109, 6, 0, 0, 13, 128, points_at_t::valets, {}, {{brannoc, {25, 28}}}},
    };
    const std::vector<battletest::recorded_input_t> walk =
        battletest::parse_recorded_input(floortest::source_file("tests/battle/replays/cave.txt"));
    for (const moving_skill_case_t& c : cases) {
        SCOPED_TRACE(c.skill);
        TearDown();
        SetUp();
        battletest::TraceRecorder trace;
        RequestedEffects effects;
        BuildFloor(21, seed);
        through_controller = true;
        ASSERT_LE(c.walked, walk.size());
        if (c.walked)
            Replay({walk.begin(), walk.begin() + ptrdiff_t(c.walked)});
        ASSERT_TRUE(player_unit);
        // Where the row's points lie, from the cells before the use.
        const stratum::grid_point user = player_unit->area.low;
        std::set<std::pair<float, float>> expected;
        if (c.points == points_at_t::user)
            expected.insert({float(user.x), float(user.y)});
        for (const stratum::grid_point& o : c.offsets)
            expected.insert({float(user.x + o.x), float(user.y + o.y)});
        std::map<int32_t, stratum::grid_point> before;
        for (const auto& [id, unit] : Battle().units)
            if (unit) {
                before[unit->row_id()] = unit->area.low;
                if (c.points == points_at_t::valets && (unit->ally_flags() & 0x02))
                    expected.insert({float(unit->area.low.x), float(unit->area.low.y)});
            }
        ASSERT_FALSE(expected.empty());
        const size_t first_entry = trace.entries.size();
        std::vector<int32_t> input{c.skill_id, c.direction};
        if (c.selection)
            input.push_back(c.selection);
        Replay({{0.5 * double(c.walked + 1), "skill", input}}, int(c.walked) + 1);

        std::map<std::pair<float, float>, int> points;
        const std::vector<effect_command_t> commands = row_commands(trace, c.effect_row);
        for (const effect_command_t& command : commands) {
            SCOPED_TRACE(command.arguments);
            EXPECT_EQ(command.unit_type, mirelle) << "the acting unit";
            EXPECT_EQ(command.area[0], user.x);
            EXPECT_EQ(command.area[1], user.y);
            std::set<std::pair<float, float>> seen;
            for (const auto& [px, py] : command.sources) {
                seen.insert({px, py});
                ++points[{px, py}];
            }
            EXPECT_EQ(seen, expected);
            EXPECT_EQ(seen.size(), command.sources.size()) << "each cell once";
        }
        EXPECT_EQ(commands.size(), 1u) << "the skill was used once";
        ExpectSpawnedAt(effects, c.catalogue_id, points);

        for (const mover_t& m : c.movers) {
            SCOPED_TRACE("row " + std::to_string(m.row));
            std::shared_ptr<quillon::battle::unit::unit_t> unit;
            for (const auto& [id, u] : Battle().units)
                if (u && u->row_id() == m.row)
                    unit = u;
            ASSERT_TRUE(unit);
            EXPECT_TRUE(!before.count(m.row) || before.at(m.row) != m.landing) << "the skill moved it";
            bool sent = false;
            for (size_t k = first_entry; k < trace.entries.size(); ++k) {
                const auto cell = read_actor_cell(trace.entries[k].name, trace.entries[k].arguments);
                sent = sent || (cell && cell->first == unit->id && cell->second == m.landing);
            }
            EXPECT_TRUE(sent) << "its actor is sent to " << m.landing.x << ',' << m.landing.y;
            const std::shared_ptr<Interface::actor_t> actor =
                Battle().presentation->implement->find_actor(unit->id);
            ASSERT_TRUE(actor);
            const D3DXVECTOR3 at = actor->display_position();
            const D3DXVECTOR3 cell = stratum::rect_to_world(unit->area);
            EXPECT_FLOAT_EQ(at.x, cell.x) << "the actor stands on its unit's cell";
            EXPECT_FLOAT_EQ(at.z, cell.z);
        }
    }
}

} // namespace DemoCaveEffects_test
