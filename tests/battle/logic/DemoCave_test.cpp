// The demo's cave as the game builds it (the game folder's tables, the cave's floors laid out by the demo's
// main script): every floor of the demo stage, each from its own row of the floor table, with its traps and
// items on cells of their own, and the enemies of the races its row names (ids that read back exactly from
// the table's race columns); the last floor holds the cave's boss. The recorded descents to the boss, the
// mouth, the stair and the player's defeat, a save and load mid-floor, and a valet the Call Valet withdraws,
// who leaves the fight without falling.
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

namespace DemoCave_test {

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
    const std::vector<uint32_t> rows = battletest::rows_joined_mid_floor(trace, true);
    return std::any_of(rows.begin(), rows.end(), [&](uint32_t row) { return floor.races.count(int32_t(row)); });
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

// One cave played as a player plays it (a skill she cannot pay for is refused as the skill screen refuses it)
// shows on its way down everything the cave's battle offers: Brannoc's own blows (his actor's attack motion),
// a Magpie Imp's skill that steals from the party's bag, the Deepwarden's Venom Spit that poisons one of the
// party, the last floor reached, a Gloom Rat that joins the last floor after she fells one, and the
// Deepwarden's defeat that wins the battle.
TEST_F(DemoCave, AThirdCaveShowsTheValetsBlowATheftAnEnemysPoisonAReinforcementAndTheBossesFall) {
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
    const size_t last_floor = trace.find("floor 23\n");
    ASSERT_NE(last_floor, std::string::npos);
    EXPECT_TRUE(reinforced_mid_floor(trace.substr(last_floor), floors[2])) << "an enemy joined the last floor";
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
// floor's recorded walk, and its bite fells her. The battle, left without its player, asks whether to leave
// it; she accepts, and the battle ends in the defeat's result with the hound as its cause. The label lets it
// go: the story goes on.
TEST_F(DemoCave, ThePlayersDefeatEndsTheCave) {
    BuildDemoBattle("cave", seed);
    ASSERT_TRUE(player_unit);
    player_unit->set_life(1.0, false);
    data::status().edit().hp = 1.0;
    const std::string trace = ReplayFile("cave_defeat.txt");
    EXPECT_NE(trace.find("  log [80ffff]Mirelle[] falls.\n  counters"), std::string::npos) << trace;
    EXPECT_NE(trace.find("  asked\nturn 31 answer 1\n"), std::string::npos) << "asked once she fell";
    EXPECT_TRUE(trace.ends_with("  left the floor 3 " + std::to_string(hound) + "\n")) << trace;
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
