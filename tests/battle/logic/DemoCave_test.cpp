// The demo's cave as the game builds it (the game folder's tables, the cave's floors laid out by the demo's
// main script): every floor of the demo stage, each from its own row of the floor table, with its traps and
// items on cells of their own, and the enemies of the races its row names (ids that read back exactly from
// the table's race columns); the last floor holds the cave's boss. The skills used in the cave play their
// effects at the cells their range reaches, and those that move or call units bring their actors to the cells
// the units end on; a valet the Call Valet withdraws leaves the fight without falling.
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

namespace DemoCave_test {

namespace {

using namespace quillon;

constexpr int32_t mirelle = 10, brannoc = 0x20000001, ilsa = 0x20000002, hound = 0x20001000, gloom_rat = 0x20001040, bog_lurker = 0x20001080,
                  magpie_imp = 0x200010C0, hollow_crier = 0x20001100, deepwarden = 0x20001140;

struct floor_case_t {
    int32_t serial;
    std::set<int32_t> races; // the races its enemies may be of
    bool boss;               // whether the cave's boss stands on it
};

const floor_case_t floors[] = {
    {21, {hound}, false},
    {22, {gloom_rat, bog_lurker, magpie_imp}, false},
    {23, {gloom_rat, bog_lurker, hollow_crier, deepwarden}, true},
};

struct descent_t;

class DemoCave : public battletest::BattleSimulation {
  protected:
    // The descent's cave on its recorded input, floor after floor to the Deepwarden's defeat, against the
    // descent's golden; the trace of the whole run.
    std::string Descend(const descent_t& descent);
    // The second floor of a descent's cave played through, then again saved and loaded after turns 1, 4
    // and 8, each compared with the unsaved run.
    void PlaySavedAndLoaded(const descent_t& cave, const std::vector<battletest::recorded_input_t>& inputs);
    // The cave as its label opens it (from the dungeon's seed words `words` when given, else the new game's),
    // then (for a deeper floor) the battle let go, `between` run, and that floor laid out as the label lays
    // out each floor.
    void BuildFloor(int32_t serial, const std::array<uint32_t, 4>& seed,
                    const std::optional<std::array<int32_t, 4>>& words = std::nullopt,
                    const std::function<void()>& between = nullptr) {
        if (words)
            for (int32_t k = 0; k < 4; ++k)
                data::set_ivalue(8 + k, (*words)[size_t(k)]);
        BuildDemoBattle("cave", seed);
        if (words) {
            ASSERT_EQ(SeedWords(), *words) << "the cave is laid out from the given words";
        }
        if (serial == 21)
            return;
        Eval("_BTL_Release()");
        if (between)
            between();
        Eval("cave_floor(" + std::to_string(serial) + ")");
        ASSERT_NE(quillon::battle::current_battle(), nullptr);
        // An alias without ownership: the process holds the new floor's battle.
        battle = std::shared_ptr<quillon::battle::system_t>(std::shared_ptr<quillon::battle::system_t>(),
                                                            quillon::battle::current_battle());
        player_unit = Battle().player();
    }
    // The floor's traps (type 3 but the exits) or items (types 6 to 11): their rows by cell.
    std::multimap<std::pair<int32_t, int32_t>, int32_t> ObjectCells(bool traps) {
        std::multimap<std::pair<int32_t, int32_t>, int32_t> cells;
        for (const auto& [cell, object] : Battle().lowers.entries) {
            if (!object)
                continue;
            const std::optional<info::unitinf_t> row = info::unit_row(object->row_id());
            if (!row)
                continue;
            const int32_t type = row->type();
            if (traps ? type == 3 && row->i32(20) < 2 : (type >= 6 && type <= 11))
                cells.insert({{object->occupied().low.x, object->occupied().low.y}, object->row_id()});
        }
        return cells;
    }
    // The dungeon's seed words (game variables 8 to 11), from which the cave's floors are laid out.
    static std::array<int32_t, 4> SeedWords() {
        return {data::ivalue_at(8), data::ivalue_at(9), data::ivalue_at(10), data::ivalue_at(11)};
    }
    // A recorded input of the cave fed through the controller.
    std::string ReplayFile(const std::string& name, int first_turn = 1) {
        through_controller = true;
        return Replay(
            battletest::parse_recorded_input(floortest::source_file("tests/battle/replays/" + name)),
            first_turn);
    }
    static std::string Describe(const std::multimap<std::pair<int32_t, int32_t>, int32_t>& cells) {
        std::ostringstream out;
        for (const auto& [cell, row] : cells)
            out << std::hex << row << std::dec << '@' << cell.first << ',' << cell.second << ' ';
        return out.str();
    }
};

constexpr std::array<uint32_t, 4> seed{0x7E57CA5Eu, 0x00C0FFEEu, 0x12345678u, 0x0BADF00Du};
// The program's random state of the second descent.
constexpr std::array<uint32_t, 4> second_seed{0x5EED0002u, 0xA11CE5EDu, 0x0DDBA11u, 0x600DCAFEu};

// A descent through the cave from a seed: the recorded input of each of its three floors, played as a player
// plays them (a skill she cannot pay for is refused as the skill screen refuses it), and the golden trace of
// the whole run.
struct descent_t {
    std::array<uint32_t, 4> seed;
    // The dungeon's seed words the cave's floors are laid out from; none: the new game's.
    std::optional<std::array<int32_t, 4>> words;
    std::array<const char*, 3> floors;
    const char* golden;
    // Whether the cave reinforces its last floor on the way to the Deepwarden: a new enemy joins mid-floor.
    bool reinforced = false;
};

const descent_t descents[] = {
    {seed,
     std::nullopt,
     {"cave_descent_21.txt", "cave_descent_22.txt", "cave_descent_23.txt"},
     "replay_cave_descent.txt",
     true},
    {second_seed,
     std::array<int32_t, 4>{0x13579BDF, 0x2468ACE0, 0x0F1E2D3C, 0x4B5A6978},
     {"cave_b_21.txt", "cave_b_22.txt", "cave_b_23.txt"},
     "replay_cave_descent_b.txt",
     true},
};

// A third cave: a Magpie Imp on its second floor, the Deepwarden and Gloom Rats on its last.
const descent_t third_descent{{0x8A16EE95u, 0xAF48CB97u, 0x717461CAu, 0x54E6B2ECu},
                              std::array<int32_t, 4>{0x55D50591, 0x5984FB62, 0x1BFB9AD6, 0x7C84FE46},
                              {"cave_c_21.txt", "cave_c_22.txt", "cave_c_23.txt"},
                              "replay_cave_descent_c.txt"};

// What the effect catalogue was asked to make while it is installed: each request's effect id and position,
// the position read back in the cells of the floor it was made on, and whether the game's catalogue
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

// Traps and floor items each take a cell of their own: rows without a size once all fell on one cell.
TEST_F(DemoCave, EveryFloorLaysItsTrapsAndItemsOnCellsOfTheirOwn) {
    for (const floor_case_t& floor : floors) {
        SCOPED_TRACE("floor " + std::to_string(floor.serial));
        TearDown();
        SetUp();
        BuildFloor(floor.serial, seed);
        for (const bool traps : {true, false}) {
            const auto cells = ObjectCells(traps);
            EXPECT_GE(cells.size(), 2u) << (traps ? "traps " : "items ") << Describe(cells);
            for (auto it = cells.begin(); it != cells.end(); it = cells.upper_bound(it->first))
                EXPECT_EQ(cells.count(it->first), 1u) << (traps ? "traps " : "items ") << Describe(cells);
        }
        if (floor.serial == 21) {
            std::set<int32_t> kinds;
            for (const auto& [cell, row] : ObjectCells(true))
                kinds.insert(row);
            EXPECT_GE(kinds.size(), 2u) << "traps of several kinds: " << Describe(ObjectCells(true));
        }
    }
}

// The enemies of each floor are of the races its row weighs: the deeper floors' races read back as
// themselves, not as the hound of the first race column; the last floor holds the Deepwarden as its boss.
TEST_F(DemoCave, EveryFloorHoldsTheRacesItsRowNamesAndTheLastOneTheBoss) {
    for (const floor_case_t& floor : floors) {
        SCOPED_TRACE("floor " + std::to_string(floor.serial));
        TearDown();
        SetUp();
        BuildFloor(floor.serial, seed);
        EXPECT_EQ(data::ivalue_at(7), floor.serial) << "the floor's serial";
        ASSERT_TRUE(player_unit) << "the party stands on the floor";
        std::ostringstream seen;
        int enemies = 0;
        bool boss = false;
        for (const auto& [id, unit] : Battle().units) {
            if (!unit || !unit->enemy_flags())
                continue;
            ++enemies;
            seen << std::hex << unit->row_id() << std::dec << ' ';
            EXPECT_TRUE(floor.races.count(unit->row_id())) << std::hex << unit->row_id();
            boss = boss || unit->row_id() == deepwarden;
        }
        EXPECT_GE(enemies, floor.serial == 21 ? 1 : 2) << seen.str();
        EXPECT_EQ(boss, floor.boss) << seen.str();
    }
}

// The last floor fed through the controller, as the game runs an input: Mirelle and Brannoc hold their ground
// while the floor's races and the Deepwarden roam its far rooms, until the floor's turn limit brings its
// first warning; the trace of every turn (the battle log's lines, the units' life and cells) against its
// golden file.
TEST_F(DemoCave, TheBossFloorThroughTheControllerTellsEveryTurn) {
    BuildFloor(23, seed);
    through_controller = true;
    const std::string trace = Replay(
        battletest::parse_recorded_input(floortest::source_file("tests/battle/replays/cave_deep.txt")));
    EXPECT_NE(trace.find("row 20001140"), std::string::npos) << "the Deepwarden stood on the floor";
    EXPECT_NE(trace.find("row 20000001"), std::string::npos) << "Brannoc came down with the party";
    EXPECT_NE(trace.find("The air grows heavy."), std::string::npos) << "the turn limit's first warning";
    floortest::ExpectGoldenText("replay_cave_deep.txt", trace);
}

// The cave as the game plays it, floor after floor, through the controller and the cave's label (its
// requests run in the demo's script), on recorded input from each floor's first turn on: on the first floor
// Mirelle strikes down the Cave Hound, which clears the floor and opens the way down; the label takes the
// battle's result, steps the floor table on and lays the next floor out with the party. On the second floor
// she fights her way to the stair and accepts its question; on the last floor, where the cave's
// reinforcements join the fight on the way, she strikes down the Deepwarden, whose defeat reaches the label
// as a win: the label lets the battle go and the story goes on. The trace (each floor's turns and state)
// against its golden file; the same in a second cave.
TEST_F(DemoCave, TheCaveDescendsFloorAfterFloorToTheBoss) {
    for (const descent_t& descent : descents) {
        SCOPED_TRACE(descent.golden);
        TearDown();
        SetUp();
        Descend(descent);
    }
}

// The log lines of a trace's turn blocks, a block to a turn.
std::vector<std::vector<std::string>> logged_turns(const std::string& trace) {
    std::vector<std::vector<std::string>> turns;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("turn ") || turns.empty())
            turns.emplace_back();
        if (line.starts_with("  log "))
            turns.back().push_back(line.substr(6));
    }
    return turns;
}

// Whether the cave reinforces a floor in its trace: a turn whose orders bring a unit's actor in leaves an
// enemy of one of the floor's races on the floor that did not stand there when it opened.
bool reinforced_mid_floor(const std::string& trace, const floor_case_t& floor) {
    std::set<int64_t> opened;
    bool turns = false, arrival = false;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("turn ")) {
            turns = true;
            arrival = false;
        } else if (line.starts_with("  orders")) {
            arrival = line.find(" add_unit_actor_t") != std::string::npos;
        }
        int64_t id = 0;
        uint32_t row = 0;
        if (std::sscanf(line.c_str(), "  unit %" SCNd64 " row %" SCNx32, &id, &row) != 2)
            continue;
        if (!turns)
            opened.insert(id);
        else if (arrival && !opened.count(id) && floor.races.count(int32_t(row)))
            return true;
    }
    return false;
}

// Whether a turn logs `first` and then, later in the same turn, `then`.
bool logged_in_turn(const std::vector<std::vector<std::string>>& turns, const std::string& first,
                    const std::string& then) {
    for (const std::vector<std::string>& lines : turns) {
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.find(first) != std::string::npos; });
        if (at != lines.end() && std::any_of(at + 1, lines.end(), [&](const std::string& l) {
                return l.find(then) != std::string::npos;
            }))
            return true;
    }
    return false;
}

// A cave played as a player plays it (a skill she cannot pay for is refused as the skill screen refuses it)
// shows on its way down what the cave's battle offers: Brannoc's own blows (his actor's attack motion), a
// Magpie Imp's skill that steals from the party's bag, the Deepwarden's Venom Spit that poisons one of the
// party, the last floor reached, and the Deepwarden's defeat that wins the battle.
TEST_F(DemoCave, AThirdCaveShowsTheValetsBlowATheftAndAnEnemysPoisonOnTheWayToTheBoss) {
    battletest::TraceRecorder acts;
    const std::string trace = Descend(third_descent);
    const std::vector<std::vector<std::string>> turns = logged_turns(trace);
    std::set<std::string> valet_ids;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        int64_t id = 0;
        char row[16] = {};
        if (std::sscanf(line.c_str(), "  unit %" SCNd64 " row %15s", &id, row) == 2 && std::string(row) == "20000001")
            valet_ids.insert(std::to_string(id));
    }
    ASSERT_FALSE(valet_ids.empty()) << "Brannoc came down with the party";
    size_t valet_blows = 0;
    for (const battletest::TraceRecorder::entry_t* entry : acts.Named("play_motion"))
        for (const std::string& id : valet_ids)
            if (entry->arguments.starts_with(id + ", \"ATTACK"))
                ++valet_blows;
    EXPECT_GT(valet_blows, 0u) << "Brannoc struck on his own";
    EXPECT_TRUE(logged_in_turn(turns, "Magpie Imp[] uses a skill.", " was stolen!")) << trace;
    EXPECT_TRUE(logged_in_turn(turns, "Deepwarden[] uses a skill.", "[] is poisoned!")) << trace;
    EXPECT_NE(trace.find("floor 23\n"), std::string::npos);
    EXPECT_TRUE(logged_in_turn(turns, "Deepwarden[] takes", "Deepwarden[] is defeated.")) << trace;
}

std::string DemoCave::Descend(const descent_t& descent) {
    BuildFloor(21, descent.seed, descent.words);
    refuse_unaffordable_skills = true;
    std::string trace;
    for (int32_t serial = 21; serial <= 23; ++serial) {
        SCOPED_TRACE("floor " + std::to_string(serial));
        if (serial > 21) {
            EXPECT_EQ(ContinueDemoLabel("cave"), "nil,nil,nil")
                << "the label waits under the next floor's battle";
            if (!quillon::battle::current_battle()) {
                ADD_FAILURE() << "no battle on floor " << serial;
                return trace;
            }
            EXPECT_EQ(data::last_result().code, -1) << "a new floor's battle starts undecided";
        }
        EXPECT_EQ(data::ivalue_at(7), serial);
        bool valet = false;
        for (const auto& [id, unit] : Battle().units)
            valet = valet || (unit && unit->row_id() == brannoc);
        EXPECT_TRUE(valet) << "Brannoc came down with the party";
        const std::string floor_trace = ReplayFile(descent.floors[size_t(serial - 21)]);
        trace += "floor " + std::to_string(serial) + '\n' + floor_trace;
        if (serial == 23 && descent.reinforced) {
            EXPECT_TRUE(reinforced_mid_floor(floor_trace, floors[2])) << "an enemy joined the last floor";
        }
        if (serial < 23) {
            EXPECT_EQ(data::last_result().code, 4);
            EXPECT_EQ(data::last_result().value, int32_t(0x80000001u)) << "the way down";
        }
    }
    EXPECT_NE(trace.find("row 20001140"), std::string::npos) << "the Deepwarden stood on the last floor";
    for (const auto& [id, unit] : Battle().units)
        EXPECT_FALSE(unit && unit->row_id() == deepwarden) << "the Deepwarden fell";
    EXPECT_EQ(data::last_result().code, 2) << "the Deepwarden's defeat won the battle";
    EXPECT_EQ(ContinueDemoLabel("cave"), "j,,after_choice") << "the story goes on";
    EXPECT_EQ(quillon::battle::current_battle(), nullptr);
    EXPECT_EQ(data::ivalue_at(7), 23) << "no further floor";
    floortest::ExpectGoldenText(descent.golden, trace);
    return trace;
}

// Through the controller a replay refuses a skill she cannot pay for, as the skill screen and the shortcut keys
// refuse it, and uses it once the gauge holds its cost: Mirelle's Mending Light (4 points) on the cave's first
// floor with the gauge's maximum (game variable 14) below, at and above its cost.
TEST_F(DemoCave, AReplayRefusesASkillTheGaugeCannotPayFor) {
    constexpr int32_t mending_light = 0x10000104;
    const struct {
        int32_t gauge;
        bool used;
    } cases[] = {{1, false}, {3, false}, {4, true}, {10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("gauge " + std::to_string(c.gauge));
        TearDown();
        SetUp();
        BuildDemoBattle("cave", seed);
        data::set_ivalue(14, c.gauge);
        refuse_unaffordable_skills = true;
        through_controller = true;
        const std::string trace = Replay({{0.5, "skill", {mending_light, 4}}});
        EXPECT_EQ(trace.find("(refused)") == std::string::npos, c.used) << trace;
        EXPECT_EQ(trace.find("engine execute_action") != std::string::npos, c.used) << trace;
    }
}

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

// Mirelle's Call Valet, on the game's own wiring, withdraws Brannoc, the valet at her side, to bring Ilsa: he
// leaves the fight, he does not fall. The log says that he withdraws and never that he falls, his actor plays
// no death motion and is gone with his unit, and he stays hers to call again.
TEST_F(DemoCave, TheCallValetWithdrawsTheValetAtHerSideWithoutAFall) {
    constexpr int32_t call_valet = 0x1000002C, death_motion = 7;
    const std::vector<battletest::recorded_input_t> walk =
        battletest::parse_recorded_input(floortest::source_file("tests/battle/replays/cave.txt"));
    constexpr size_t walked = 6;
    ASSERT_LE(walked, walk.size());
    battletest::TraceRecorder trace;
    BuildFloor(21, seed);
    through_controller = true;
    Replay({walk.begin(), walk.begin() + ptrdiff_t(walked)});
    int32_t withdrawn = 0;
    for (const auto& [id, unit] : Battle().units)
        if (unit && unit->row_id() == brannoc)
            withdrawn = unit->id;
    ASSERT_NE(withdrawn, 0) << "Brannoc stands on the floor";
    const size_t first_entry = trace.entries.size();

    const std::string log =
        Replay({{0.5 * double(walked + 1), "skill", {call_valet, 6, ilsa}}}, int(walked) + 1);
    EXPECT_NE(log.find("log [80ffff]Brannoc[] withdraws from the fight.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("log [80ffff]Ilsa[] joins the fight!\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("falls"), std::string::npos) << log;
    for (size_t k = first_entry; k < trace.entries.size(); ++k) {
        if (trace.entries[k].name != "motion")
            continue;
        std::istringstream in(trace.entries[k].arguments);
        int32_t unit = 0, motion = 0;
        char comma = 0;
        ASSERT_TRUE(in >> unit >> comma >> motion) << trace.entries[k].arguments;
        EXPECT_FALSE(unit == withdrawn && motion == death_motion) << "no death motion for him";
    }
    EXPECT_EQ(Battle().units.count(withdrawn), 0u) << "off the floor";
    EXPECT_FALSE(Battle().presentation->implement->find_actor(withdrawn)) << "his actor is gone with him";
    EXPECT_TRUE(battle::logic::can_call_valet(Battle(), brannoc)) << "still hers to call";
}

// The cave left by its mouth, on recorded input: Mirelle walks to the mouth in its room and its question
// asks whether to leave; she declines once and stays, then steps off and back on and accepts. The label lets
// the battle go and the story goes on; the cave's seed words are drawn afresh, so the next visit does not
// repeat this one's floors.
TEST_F(DemoCave, TheMouthLeavesTheCaveWhenItsQuestionIsAnsweredYes) {
    BuildDemoBattle("cave", seed);
    const std::array<int32_t, 4> words = SeedWords();
    const std::string trace = ReplayFile("cave_mouth.txt");
    EXPECT_NE(trace.find("  asked\n"), std::string::npos) << "the mouth asked";
    EXPECT_EQ(data::last_result().code, 4);
    EXPECT_EQ(data::last_result().value, int32_t(0x80000003u)) << "the mouth's code";
    EXPECT_EQ(ContinueDemoLabel("cave"), "j,,after_choice") << "the story goes on";
    EXPECT_EQ(quillon::battle::current_battle(), nullptr);
    EXPECT_NE(SeedWords(), words) << "fresh seed words for the next visit";
    floortest::ExpectGoldenText("replay_cave_mouth.txt", trace);
}

// The stair down, on recorded input: Mirelle walks to the first floor's stair and accepts its question; the
// label lays out the second floor with the party, and the cave's seed words stay (the cave is not left).
TEST_F(DemoCave, TheStairLeadsToTheNextFloorWhenItsQuestionIsAnsweredYes) {
    BuildDemoBattle("cave", seed);
    const std::array<int32_t, 4> words = SeedWords();
    std::string trace = "floor 21\n" + ReplayFile("cave_stair.txt");
    EXPECT_EQ(data::last_result().code, 4);
    EXPECT_EQ(data::last_result().value, int32_t(0x80000001u)) << "the stair's code";
    EXPECT_EQ(ContinueDemoLabel("cave"), "nil,nil,nil") << "the label waits under the next floor's battle";
    ASSERT_NE(quillon::battle::current_battle(), nullptr);
    EXPECT_EQ(data::ivalue_at(7), 22);
    EXPECT_EQ(SeedWords(), words);
    ASSERT_TRUE(player_unit) << "the party came down";
    trace += "floor 22\n" + DescribeState();
    floortest::ExpectGoldenText("replay_cave_stair.txt", trace);
}

// The player's defeat: Mirelle, down to her last point of life, walks up to the Cave Hound as on the first
// floor's recorded walk, and its bite fells her. The battle ends in the defeat's result and the label lets it
// go: the story goes on.
TEST_F(DemoCave, ThePlayersDefeatEndsTheCave) {
    BuildDemoBattle("cave", seed);
    ASSERT_TRUE(player_unit);
    player_unit->set_life(1.0, false);
    data::status().edit().hp = 1.0;
    const std::string trace = ReplayFile("cave.txt");
    EXPECT_NE(trace.find("no player"), std::string::npos) << "Mirelle fell";
    EXPECT_EQ(data::last_result().code, 3) << "the defeat's result";
    EXPECT_EQ(ContinueDemoLabel("cave"), "j,,after_choice") << "the story goes on";
    EXPECT_EQ(quillon::battle::current_battle(), nullptr);
    floortest::ExpectGoldenText("replay_cave_defeat.txt", trace);
}

// The second floor saved at a turn's end and loaded as a load rebuilds it plays on as the unsaved run: the
// same units with the same life, cells and streams, the same orders, turn after turn. One order differs, and
// only in the first turn after the load: the player's marker mode belongs to the player's controller, which
// no save holds, so the rebuilt controller starts without one and its first view update sets it again with a
// `marker_blind_t`. That order is the one that brings the rebuilt battle's presentation to the player's sight
// (the marker-blind switch is the program's, not the saved battle's), where the unsaved floor sent it as the
// player first stood on it; the comparison takes it out of that one turn. The same in the cave of each
// descent.
TEST_F(DemoCave, TheSecondFloorSavedAtATurnsEndAndLoadedPlaysOnAsTheUnsavedRun) {
    const std::vector<battletest::recorded_input_t> inputs = battletest::parse_recorded_input(
        floortest::source_file("tests/battle/replays/cave_second_floor.txt"));
    for (const descent_t& cave : descents) {
        SCOPED_TRACE(cave.golden);
        PlaySavedAndLoaded(cave, inputs);
    }
}

void DemoCave::PlaySavedAndLoaded(const descent_t& cave,
                                  const std::vector<battletest::recorded_input_t>& inputs) {
    auto fresh = [&] {
        TearDown();
        SetUp();
        // The units come back under new ids.
        names_by_row = true;
        through_controller = true;
        BuildFloor(22, cave.seed, cave.words);
    };
    fresh();
    const std::string whole = Replay(inputs);
    ASSERT_NE(whole.find("engine take_step"), std::string::npos) << "Mirelle walked";
    for (const size_t at : {size_t(1), size_t(4), size_t(8)}) {
        SCOPED_TRACE("saved after turn " + std::to_string(at));
        fresh();
        const std::string before = Replay({inputs.begin(), inputs.begin() + ptrdiff_t(at)});
        const saved_game_t saved = SaveGame();
        ASSERT_TRUE(ReloadGame(saved));
        std::string after = Replay({inputs.begin() + ptrdiff_t(at), inputs.end()}, int(at) + 1);
        // The loaded battle starts where the saved one stood.
        const size_t first_turn = after.find("\nturn ");
        ASSERT_NE(first_turn, std::string::npos);
        const size_t header = std::string("start\n").size();
        const std::string loaded_state = after.substr(header, first_turn + 1 - header);
        EXPECT_TRUE(before.ends_with(loaded_state)) << "before:\n" << before << "loaded:\n" << loaded_state;
        // The marker mode set again, in the first turn's orders only.
        const size_t orders = after.find("\n  orders", first_turn + 1);
        const size_t second_turn = after.find("\nturn ", first_turn + 1);
        const size_t blind = after.find(" marker_blind_t", orders);
        ASSERT_NE(orders, std::string::npos);
        ASSERT_LT(blind, after.find('\n', orders + 1)) << after;
        after.erase(blind, std::string(" marker_blind_t").size());
        if (second_turn != std::string::npos) {
            EXPECT_EQ(after.find("marker_blind_t", second_turn), std::string::npos) << after;
        }
        EXPECT_EQ(before + after.substr(first_turn + 1), whole);
    }
}

// A floor reached by the stair opens with the camera on the party, wherever the previous floor's camera stood
// and though the floor has no boss for the label's look to turn to: once Mirelle may act on the second floor
// (a turn in place, which moves no camera), the camera's target and the point it looks at are her actor's.
TEST_F(DemoCave, TheFloorBelowTheStairOpensWithTheCameraOnTheParty) {
    BuildDemoBattle("cave", seed);
    ReplayFile("cave_stair.txt");
    ASSERT_EQ(ContinueDemoLabel("cave"), "nil,nil,nil") << "the label waits under the next floor's battle";
    ASSERT_EQ(data::ivalue_at(7), 22);
    ASSERT_TRUE(player_unit);
    Replay({{0.0, "turn", {player_unit->dir}}});
    quillon::battle::system_t& b = Battle();
    const std::shared_ptr<Interface::actor_t> actor = b.presentation->implement->find_actor(player_unit->id);
    ASSERT_TRUE(actor);
    const D3DXVECTOR3 at = actor->display_position();
    const D3DXVECTOR3 cell = stratum::rect_to_world(player_unit->area);
    EXPECT_FLOAT_EQ(at.x, cell.x) << "the actor stands on the player's cell";
    EXPECT_FLOAT_EQ(at.z, cell.z);
    const std::pair<const char*, const graphic::raw_camera_t*> cameras[] = {
        {"target", b.impl->view->camera.get()}, {"looked at", &b.impl->view->working->camera()}};
    for (const auto& [what, camera] : cameras) {
        SCOPED_TRACE(what);
        EXPECT_FLOAT_EQ(camera->x, at.x);
        EXPECT_FLOAT_EQ(camera->y, at.y);
        EXPECT_FLOAT_EQ(camera->z, at.z);
    }
}

// A poisoned unit wears the poison's mark: on the second floor of seed words that send a Bog Lurker at the
// party, the party waits until its Venom Spit poisons Brannoc; his actor then holds the poison's condition
// mark, which stays while the poison ticks on and goes with it.
TEST_F(DemoCave, APoisonedValetsActorWearsThePoisonsMark) {
    constexpr int32_t poison = 0x24000001;
    constexpr std::array<int32_t, 4> lurker_words{int32_t(0x9E9AB61Bu), int32_t(0xC36FF4D7u),
                                                  int32_t(0x83544F8Du), int32_t(0x5E18B13Fu)};
    BuildFloor(22, seed, lurker_words);
    ASSERT_TRUE(player_unit);
    std::shared_ptr<battle::unit::unit_t> valet;
    for (const auto& [id, unit] : Battle().units)
        if (unit && unit->row_id() == brannoc)
            valet = unit;
    ASSERT_TRUE(valet) << "Brannoc stands on the floor";
    through_controller = true;
    // The marks his actor shows: none while it has no condition mark.
    const auto marks = [&]() -> std::vector<int32_t> {
        const std::shared_ptr<Interface::actor_t> actor =
            Battle().presentation->implement->find_actor(valet->id);
        return actor && actor->conditions ? actor->conditions->images : std::vector<int32_t>{};
    };
    const auto wait = [&](int turn) { return Replay({{0.5 * turn, "wait", {}}}, turn); };
    int turn = 1;
    std::string log;
    for (; turn <= 12 && !valet->has_condition(poison); ++turn)
        log += wait(turn);
    ASSERT_TRUE(valet->has_condition(poison)) << "the spit poisoned him\n" << log;
    EXPECT_NE(log.find("log [80ffff]Brannoc[] is poisoned!"), std::string::npos) << log;
    EXPECT_EQ(marks(), std::vector<int32_t>{poison}) << "the mark comes with the poison";
    // Each turn start's tick presents his conditions again: the mark stays while the poison holds and goes
    // when it runs out.
    for (int k = 0; k < 3 && Battle().units.count(valet->id); ++k, ++turn) {
        log = wait(turn);
        EXPECT_EQ(marks(),
                  valet->has_condition(poison) ? std::vector<int32_t>{poison} : std::vector<int32_t>{})
            << log;
    }
}

// The turns spent on a floor bring the cave's warning: the party waits on the first floor one turn at a time,
// and the check after the turn that makes the elapsed turns reach the configured threshold logs the first
// warning's text once and lays the miasma over the view at that level's opacity. A save and its load bring
// the miasma back at the same level, and neither the load nor the turns after it log the warning again.
TEST_F(DemoCave, TheTurnsSpentOnAFloorBringTheMiasmaBackAfterALoadWithoutANewLogLine) {
    const std::u16string warning = u"The air grows heavy. Something stirs in the dark.";
    BuildDemoBattle("cave", seed);
    ASSERT_TRUE(player_unit);
    through_controller = true;
    const auto elapsed = [&] { return Battle().turn.element[4] - Battle().turn.element[7]; };
    // How often the battle log holds the first warning.
    const auto warned = [&] {
        const auto& history = Battle().presentation->implement->cockpit_raw->log_history();
        return std::count_if(history.begin(), history.end(), [&](const auto& entry) {
            return std::u16string(entry.text.c_str(), size_t(entry.text.length())) == warning;
        });
    };
    // The miasma overlay's opacity: its target, the value it shows, and its picture's alpha in 255ths
    // ({-1, -1, -1}: none shown).
    const auto miasma = [&]() -> std::array<double, 3> {
        const std::shared_ptr<Interface::miasma_t> overlay =
            Battle().presentation->implement->cockpit_raw->miasma_overlay.lock();
        if (!overlay)
            return {-1.0, -1.0, -1.0};
        return {double(overlay->opacity.target), overlay->opacity.displayed,
                std::round(overlay->image->alpha() * 255.0)};
    };
    const auto wait = [&](int turn) { return Replay({{0.5 * turn, "wait", {}}}, turn); };
    // The first level's opacity, at full strength.
    const double level0 = std::trunc(0.35 * 255.0);
    const std::array<double, 3> shown{level0, level0, level0};

    int turn = 1;
    std::string log;
    for (; turn <= 60 && Battle().warning_state.current_level < 0 && Battle().player(); ++turn) {
        EXPECT_EQ(miasma()[0], -1.0) << "no miasma before the warning";
        log = wait(turn);
    }
    ASSERT_EQ(Battle().warning_state.current_level, 0) << log;
    EXPECT_EQ(elapsed(), 40u) << "the warning comes with the fortieth turn spent";
    EXPECT_EQ(warned(), 1) << log;
    EXPECT_EQ(miasma()[0], level0) << "the first level's opacity";
    EXPECT_EQ(miasma()[1], level0) << "the first miasma needs no easing in";
    log = wait(turn++);
    EXPECT_EQ(miasma(), shown) << log;

    const saved_game_t saved = SaveGame();
    ASSERT_TRUE(ReloadGame(saved));
    EXPECT_EQ(Battle().warning_state.current_level, 0) << "the restore finds the level reached";
    for (int k = 0; k < 3; ++k, ++turn) {
        log = wait(turn);
        EXPECT_EQ(miasma(), shown) << "the miasma is back\n" << log;
    }
    EXPECT_EQ(warned(), 0) << "the warning is not logged again\n" << log;
}

// A capture on the cave's last floor, as the game plays it: Brannoc, grown to level 3, where his master
// teaches him the Binding Call, holds his ground beside Mirelle while a Gloom Rat comes over to the party,
// and calls the binding at it on his own. The rat's row in the capture table allows three tries, the last of
// which cannot fail: the first two fail while the rat is at full strength, the third takes it. The caught
// kind joins the party's valets, its count of tries is dropped, and the rat is gone from the floor. The trace
// (each turn's log lines, the units, the counts of tries and the owned valets) against its golden file.
TEST_F(DemoCave, BrannocGrownToTheBindingCallCapturesAGloomRatOnItsLastTry) {
    constexpr int32_t bram = 0x20000003;
    // Seed words whose last floor sends a Gloom Rat to the party while the Deepwarden roams far off.
    constexpr std::array<int32_t, 4> rat_words{int32_t(0x9CE29757u), 0x0F0A1A33, int32_t(0xC5C7DEB5u),
                                               int32_t(0xFC3D561Du)};
    BuildFloor(23, seed, rat_words, [] {
        data::valet_t* valet = data::find_valet(brannoc);
        ASSERT_TRUE(valet) << "Brannoc is on the roster";
        valet->set_level(3, 1);
    });
    ASSERT_TRUE(player_unit);
    // The Gloom Rats on the floor (reinforcements may bring more).
    const auto rats = [&] {
        std::set<int32_t> ids;
        for (const auto& [id, unit] : Battle().units)
            if (unit && unit->row_id() == gloom_rat)
                ids.insert(id);
        return ids;
    };
    const std::set<int32_t> rats_before = rats();
    refuse_unaffordable_skills = true;
    describe_more = [] { return ' ' + battletest::describe_captures() + '\n'; };
    const std::string trace = ReplayFile("cave_capture.txt");
    const std::vector<std::vector<std::string>> turns = logged_turns(trace);
    EXPECT_TRUE(
        logged_in_turn(turns, "Brannoc[] uses a skill.", "The capture of [ff8000]Gloom Rat[] failed."))
        << trace;
    EXPECT_NE(trace.find("log [ff8000]Gloom Rat[] is still too strong to capture."), std::string::npos);
    EXPECT_NE(trace.find("log [ff8000]Gloom Rat[] was captured!\n"), std::string::npos) << trace;
    EXPECT_EQ(data::dvalet().count(bram), 1u) << "the caught kind is the party's";
    EXPECT_EQ(data::sections().cvalet.get().count(bram), 0u) << "its count of tries is dropped";
    const std::set<int32_t> rats_after = rats();
    EXPECT_EQ(std::count_if(rats_before.begin(), rats_before.end(),
                            [&](int32_t id) { return !rats_after.count(id); }),
              1)
        << "the caught rat left the floor";
    EXPECT_EQ(trace.find("Gloom Rat[] is defeated."), std::string::npos) << "none fell";
    floortest::ExpectGoldenText("replay_cave_capture.txt", trace);
}

} // namespace DemoCave_test
