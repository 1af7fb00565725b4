// Whole battles replayed from recorded inputs on the headless simulation: each replay's trace of every turn
// against its golden file, from two seeds; the same replay twice in one process, in a second process of this
// program, and saved part-way, reloaded and played on; the recorded input's errors. (`make asan` runs these
// replays against the same goldens.)
#include "battle/system/btSystem.h"
#include "battle/logic/exec_commands.h"
#include "battle/logic/exec_engine.h"
#include "battle/logic/npc_decision.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/player_commands.h"
#include "battle/logic/range_table.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleSimulation.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace BattleReplay_test {

namespace {

using namespace quillon;
using battletest::battle_definition_t;
using battletest::recorded_input_t;

constexpr int32_t hero = 0x20000001, rat = 0x20001001, valet_row = 0x20000002, frail_hero = 0x20000004,
                  biter = 0x20001002;

battle_definition_t ShortFight(std::array<uint32_t, 4> seed) {
    battle_definition_t d;
    d.floor = {"#######", "#11111#", "#11111#", "#######"};
    d.units = {{'p', hero, 1, 1, 2}, {'e', rat, 3, 1, 6}};
    d.seed = seed;
    return d;
}

battle_definition_t PartyWalk(std::array<uint32_t, 4> seed) {
    battle_definition_t d;
    d.floor = {"##########", "#11111111#", "#11111111#", "#11111111#", "##########"};
    d.units = {{'p', hero, 3, 2, 2}, {'v', valet_row, 2, 2, 2}, {'v', valet_row, 2, 3, 2},
               {'e', rat, 7, 1, 6},  {'e', rat, 8, 3, 6},       {'e', rat, 5, 1, 4}};
    d.seed = seed;
    return d;
}

class BattleReplay : public battletest::BattleSimulation {
  protected:
    void SetUp() override {
        BattleSimulation::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870913, "type": 1, "placement": 1, "stats": [40, 6, 3, 1]},
            {"id": 536870914, "type": 1, "placement": 1, "stats": [30, 4, 2, 1]},
            {"id": 536875009, "type": 1, "placement": 1, "stats": [20, 3, 1, 1]},
            {"id": 536870916, "type": 1, "placement": 1, "stats": [30, 2, 1, 1]},
            {"id": 536875010, "type": 1, "placement": 1, "stats": [20, 9, 3, 1]}])");
        SetTable(u"btSkill", "skill", R"([
            {"id": 570425345, "skill_word": 570425611, "kind": 2, "parameters": [1, 0, 0], "flag_bytes": [0, 0, 0, 160],
             "unread44": "00000000000000000000803f0000e0400000803f00000000ffffffff000000000000"},
            {"id": 570425346, "skill_word": 570425601, "kind": 2, "attack_flags": [1, 0, 0, 0],
             "rates": [1.0, 2.0, 1.0], "attribute": -1, "flag_bytes": [0, 0, 0, 160]}])");
        SetTable(u"btMaster", "master",
                 R"([{"unit_id": 536870913, "skill0": 570425345, "from0": 1, "to0": 100},
                     {"unit_id": 536870916, "skill0": 570425345, "from0": 1, "to0": 100},
                     {"unit_id": 536875010, "skill0": 570425346, "from0": 1, "to0": 100}])");
        // The normal attack reaches the cells around its striker.
        UseDemoRanges();
    }
    void TearDown() override {
        battle::logic::set_command_maker_for_testing(nullptr);
        battle::logic::rangeinf_t::reset_table();
        BattleSimulation::TearDown();
    }
    std::vector<recorded_input_t> Inputs(const std::string& name) {
        return battletest::parse_recorded_input(floortest::source_file("tests/battle/replays/" + name));
    }
    // The demo's own battle rules: its tables and ranges, the units deciding for themselves and the player's
    // skills and items run through the execution engine.
    void UseDemoBattle(std::initializer_list<std::pair<const char16_t*, const char*>> more = {}) {
        UseDemoTables();
        for (const auto& [table, kind] : more) {
            const std::u16string name(table);
            SetTable(name, kind, battletest::DemoTableFile(std::string(name.begin(), name.end()) + ".json"));
        }
        UseDemoRanges();
    }
    // The party's bag as a trace line.
    static std::string BagLine() {
        std::ostringstream out;
        out << "  items";
        for (const data::item_t& item : data::item_section(data::item_list_id_t::items).get().items)
            out << ' ' << std::hex << uint32_t(item.id) << std::dec << 'x' << item.stack();
        return out.str();
    }
    // The demo's cave as the game builds it, fed through the controller from its recorded input.
    std::string PlayTheCave() {
        BuildDemoBattle("cave", {0x7E57CA5Eu, 0x00C0FFEEu, 0x12345678u, 0x0BADF00Du});
        through_controller = true;
        return Replay(Inputs("cave.txt"));
    }
};

TEST_F(BattleReplay, AShortFightAgainstOneEnemy) {
    ForEachSeed({{{1, 2, 3, 4}, "replay_short_fight_a.txt"},
                 {{0x9E3779B9u, 7, 0xDEADBEEFu, 11}, "replay_short_fight_b.txt"}},
                [&](const battletest::seed_t& seed, const std::string& golden) {
                    KeepOthersStill();
                    Build(ShortFight(seed));
                    floortest::ExpectGoldenText(golden, Replay(Inputs("short_fight.txt")));
                });
}

TEST_F(BattleReplay, APartyWalkWithValetsAndEnemies) {
    ForEachSeed({{{5, 6, 7, 8}, "replay_party_walk_a.txt"},
                 {{0x12345678u, 0x9ABCDEFu, 3, 0x55AA55AAu}, "replay_party_walk_b.txt"}},
                [&](const battletest::seed_t& seed, const std::string& golden) {
                    KeepOthersStill();
                    Build(PartyWalk(seed));
                    floortest::ExpectGoldenText(golden, Replay(Inputs("party_walk.txt")));
                });
}

TEST_F(BattleReplay, EnemiesThatDecideForThemselvesCloseInOnAPlayerWhoWaits) {
    ForEachSeed({{{2, 4, 6, 8}, "replay_close_in_a.txt"},
                 {{0xCAFEF00Du, 13, 0x0BADBEEFu, 17}, "replay_close_in_b.txt"}},
                [&](const battletest::seed_t& seed, const std::string& golden) {
                    battle_definition_t d;
                    d.floor = {"#########", "#1111111#", "#1111111#", "#1111111#", "#########"};
                    d.units = {{'p', hero, 4, 2, 2},
                               {'e', rat, 1, 1, 4},
                               {'e', rat, 7, 1, 4},
                               {'e', rat, 1, 3, 0},
                               {'e', rat, 7, 3, 0}};
                    d.seed = seed;
                    LeaveOutTurnBoundaries();
                    Build(d);
                    const std::string trace = Replay(Inputs("close_in.txt"));
                    EXPECT_NE(trace.find("move_t"), std::string::npos) << "the enemies came closer";
                    floortest::ExpectGoldenText(golden, trace);
                });
}

TEST_F(BattleReplay, BitingEnemiesDefeatAFrailHeroWhoWaits) {
    ForEachSeed({{{3, 1, 4, 1}, "replay_defeat_a.txt"},
                 {{0x5EEDu, 0xFACEu, 0xBEEFu, 0xF00Du}, "replay_defeat_b.txt"}},
                [&](const battletest::seed_t& seed, const std::string& golden) {
                    battle_definition_t d;
                    d.floor = {"#######", "#11111#", "#11111#", "#######"};
                    d.units = {{'p', frail_hero, 3, 1, 4}, {'e', biter, 1, 1, 2}, {'e', biter, 5, 2, 6}};
                    d.seed = seed;
                    // The biters' bite reaches the next cell through the demo's ranges.
                    UseDemoRanges();
                    LeaveOutTurnBoundaries();
                    Build(d);
                    const std::string trace = Replay(Inputs("defeat.txt"));
                    EXPECT_NE(trace.find("no player"), std::string::npos) << "the hero fell";
                    floortest::ExpectGoldenText(golden, trace);
                });
    battle::logic::rangeinf_t::reset_table();
}

TEST_F(BattleReplay, APartyWithValetsMeetsAThiefThatRobsThemThenCapturesAndCallsIt) {
    constexpr int32_t mirelle = 10, first_valet = 0x20000001, second_valet = 0x20000002, imp = 0x20001005,
                      tonic = 0x02000001;
    ForEachSeed({{{11, 22, 33, 44}, "replay_valet_heavy_a.txt"},
                 {{0xA5A5A5A5u, 0x0F0F0F0Fu, 0x3C3C3C3Cu, 0x77777777u}, "replay_valet_heavy_b.txt"}},
                [&](const battletest::seed_t& seed, const std::string& golden) {
                    UseDemoBattle({{u"btCapture", "capture"}});
                    LeaveOutTurnBoundaries();
                    battle_definition_t d;
                    // Walls beside Mirelle keep her valets behind her: a thief leaves the party's coins
                    // alone while a valet stands within its reach.
                    d.floor = {"#########", "#1#11111#", "#1111111#", "#1#11111#", "#########"};
                    d.units = {{'p', mirelle, 2, 2, 2},
                               {'v', first_valet, 1, 1, 2},
                               {'v', second_valet, 1, 3, 2},
                               {'e', imp, 6, 2, 6}};
                    d.seed = seed;
                    Build(d);
                    data::item_t tonics = data::item_ref_t(data::item_row_of(tonic), 0);
                    tonics.stack() = 3;
                    tonics.set_identified(true);
                    data::item_section(data::item_list_id_t::items).get_for_change().items = {tonics};
                    data::set_ivalue(3, 50);
                    data::status().edit().mp = 30; // the binding costs magic
                    // What the thief and the capture change: the party's items and money, what the imp
                    // carries, the capture counts and the owned valets.
                    describe_more = [] {
                        return BagLine() + " money " + std::to_string(data::ivalue_at(3)) +
                               battletest::describe_captures() + '\n';
                    };
                    const std::string trace = Replay(Inputs("valet_heavy.txt"));
                    EXPECT_NE(trace.find("money 20"), std::string::npos) << "the imp snatched coins";
                    EXPECT_EQ(trace.find("items 2000001x2"), std::string::npos)
                        << "a thief makes off with its first loot rather than stealing again";
                    EXPECT_NE(trace.find("dvalet 20000003"), std::string::npos) << "the imp was caught";
                    EXPECT_NE(trace.find("row 20000003 at"), std::string::npos)
                        << "the caught valet was called";
                    floortest::ExpectGoldenText(golden, trace);
                });
    data::set_ivalue(3, 0);
}

TEST_F(BattleReplay, APlayerWhoReadsABlinkScrollLandsElsewhereWithHerValets) {
    constexpr int32_t mirelle = 10, first_valet = 0x20000001, second_valet = 0x20000002,
                      blink_scroll = 0x02000008;
    ForEachSeed({{{21, 34, 55, 89}, "replay_warp_a.txt"},
                 {{0xC0FFEEu, 0xBADC0DEu, 0x5EED5u, 0xD15EA5Eu}, "replay_warp_b.txt"}},
                [&](const battletest::seed_t& seed, const std::string& golden) {
                    UseDemoBattle();
                    LeaveOutTurnBoundaries();
                    battle_definition_t d;
                    d.floor = {"###########", "#111111111#", "#111111111#",
                               "#111111111#", "#111111111#", "###########"};
                    d.units = {{'p', mirelle, 2, 2, 2},
                               {'v', first_valet, 1, 1, 2},
                               {'v', second_valet, 1, 3, 2},
                               {'e', rat, 9, 4, 6}};
                    d.seed = seed;
                    Build(d);
                    data::item_t scroll = data::item_ref_t(data::item_row_of(blink_scroll), 0);
                    scroll.set_identified(true);
                    data::item_section(data::item_list_id_t::items).get_for_change().items = {scroll};
                    describe_more = [] { return BagLine() + '\n'; };
                    const std::vector<recorded_input_t> inputs = Inputs("warp.txt");
                    const std::string walked = Replay({inputs.begin(), inputs.begin() + 2});
                    const auto before = player_unit->area.low;
                    const std::string read = Replay({inputs.begin() + 2, inputs.end()}, 3);
                    const std::string trace = walked + read.substr(read.find("turn "));
                    EXPECT_TRUE(data::item_section(data::item_list_id_t::items).get().items.empty())
                        << "the scroll was read";
                    EXPECT_NE(player_unit->area.low, before) << "she landed elsewhere";
                    floortest::ExpectGoldenText(golden, trace);
                });
}

TEST_F(BattleReplay, ADuskScrollDarkensTheFloorWhileARatComes) {
    constexpr int32_t mirelle = 10, first_valet = 0x20000001, dusk_scroll = 0x02000006;
    ForEachSeed({{{13, 17, 19, 23}, "replay_dusk_a.txt"},
                 {{0xABCDEF01u, 0x10FEDCBAu, 0x55555555u, 0x2468ACE0u}, "replay_dusk_b.txt"}},
                [&](const battletest::seed_t& seed, const std::string& golden) {
                    UseDemoBattle();
                    LeaveOutTurnBoundaries();
                    battle_definition_t d;
                    d.floor = {"##########", "#11111111#", "#11111111#", "#11111111#", "##########"};
                    d.units = {{'p', mirelle, 2, 2, 2}, {'v', first_valet, 1, 1, 2}, {'e', rat, 8, 3, 6}};
                    d.seed = seed;
                    Build(d);
                    data::item_t scroll = data::item_ref_t(data::item_row_of(dusk_scroll), 0);
                    scroll.set_identified(true);
                    data::item_section(data::item_list_id_t::items).get_for_change().items = {scroll};
                    // The floor's darkness beside the bag.
                    describe_more = [this] {
                        std::ostringstream out;
                        out << BagLine() << " dark ";
                        if (const std::unique_ptr<float>& dark = Battle().condition_record.dkfh)
                            out << *dark;
                        else
                            out << "none";
                        out << '\n';
                        return out.str();
                    };
                    const std::string trace = Replay(Inputs("dusk.txt"));
                    EXPECT_NE(trace.find("dark 0.6"), std::string::npos) << "the floor went dark";
                    floortest::ExpectGoldenText(golden, trace);
                });
}

TEST_F(BattleReplay, APalmStrikeKnocksAnEnemyBackAcrossTheRoom) {
    constexpr int32_t mirelle = 10, first_valet = 0x20000001;
    ForEachSeed({{{8, 6, 7, 5}, "replay_knockback_a.txt"},
                 {{0x31415926u, 0x27182818u, 0x16180339u, 0x14142135u}, "replay_knockback_b.txt"}},
                [&](const battletest::seed_t& seed, const std::string& golden) {
                    UseDemoBattle();
                    LeaveOutTurnBoundaries();
                    battle_definition_t d;
                    d.floor = {"###########", "#111111111#", "#111111111#", "#111111111#", "###########"};
                    d.units = {{'p', mirelle, 2, 2, 2}, {'v', first_valet, 1, 1, 2}, {'e', rat, 3, 2, 6}};
                    d.seed = seed;
                    Build(d);
                    data::status().edit().mp = 30; // the palm costs magic
                    const std::string trace = Replay(Inputs("knockback.txt"));
                    floortest::ExpectGoldenText(golden, trace);
                });
}

TEST_F(BattleReplay, ALongFloorWithSixRats) {
    constexpr int32_t mirelle = 10, first_valet = 0x20000001, second_valet = 0x20000002;
    ForEachSeed(
        {{{101, 202, 303, 404}, "replay_long_floor_a.txt"},
         {{0x600DF00Du, 0x12121212u, 0xFEEDFACEu, 0x0DDBA11u}, "replay_long_floor_b.txt"}},
        [&](const battletest::seed_t& seed, const std::string& golden) {
            UseDemoBattle();
            LeaveOutTurnBoundaries();
            battle_definition_t d;
            d.floor = {"##############################", "#1111111111111111111111111111#",
                       "#1111111111111111111111111111#", "#1111111111111111111111111111#",
                       "#1111111111111111111111111111#", "#1111111111111111111111111111#",
                       "#1111111111111111111111111111#", "##############################"};
            d.units = {{'p', mirelle, 2, 3, 2}, {'v', first_valet, 1, 2, 2}, {'v', second_valet, 1, 4, 2}};
            for (int32_t i = 0; i < 6; ++i)
                d.units.push_back({'e', rat, 10 + 3 * i, 1 + (i * 5) % 6, 6});
            d.seed = seed;
            Build(d);
            const std::string trace = Replay(Inputs("long_floor.txt"));
            EXPECT_NE(trace.find("action_t"), std::string::npos) << "somebody struck";
            floortest::ExpectGoldenText(golden, trace);
        });
}

TEST_F(BattleReplay, TheSameReplayTwiceGivesTheSameTrace) {
    Build(PartyWalk({5, 6, 7, 8}));
    const std::string first = Replay(Inputs("party_walk.txt"));
    TearDown();
    SetUp();
    Build(PartyWalk({5, 6, 7, 8}));
    EXPECT_EQ(Replay(Inputs("party_walk.txt")), first);
}

// Through the controller frames run and the clock moves on between the runs: the second run of the demo's
// cave in this process, on a later clock, tells the same fight.
TEST_F(BattleReplay, TheCaveFedThroughTheControllerTwiceGivesTheSameTrace) {
    std::string traces[2];
    for (std::string& trace : traces) {
        TearDown();
        SetUp();
        trace = PlayTheCave();
    }
    EXPECT_NE(traces[0].find("gained 1 experience"), std::string::npos) << "the hound fell";
    EXPECT_EQ(traces[1], traces[0]);
}

TEST_F(BattleReplay, ABattleSavedAfterSomeTurnsAndReloadedPlaysOnAsTheUninterruptedRun) {
    // The battle process's own battle, on a floor its record lays out again, saved into the game data and
    // read back as a load does; the units come back under new ids, so the trace names them by their rows. The
    // enemies and valets decide for themselves, so whatever their decisions read has to come back too.
    battle_definition_t d;
    d.sized_floor = std::array<int32_t, 2>{9, 7};
    d.units = {{'p', hero, 2, 2, 2}, {'v', valet_row, 2, 3, 2}, {'e', rat, 6, 2, 6}, {'e', rat, 6, 4, 6}};
    d.seed = {0x1234u, 0x5678u, 0x9ABCu, 0xDEF0u};
    const std::vector<recorded_input_t> inputs = Inputs("party_walk.txt");
    auto fresh = [&] {
        TearDown();
        SetUp();
        LeaveOutTurnBoundaries();
        names_by_row = true;
        Build(d);
    };
    fresh();
    const std::string whole = Replay(inputs);
    ASSERT_NE(whole.find("move_t"), std::string::npos) << "something happened";
    for (const size_t at : {size_t(0), size_t(1), size_t(4), size_t(8)}) {
        SCOPED_TRACE("saved after turn " + std::to_string(at));
        fresh();
        const std::string before = Replay({inputs.begin(), inputs.begin() + ptrdiff_t(at)});
        const saved_game_t saved = SaveGame();
        ASSERT_TRUE(ReloadGame(saved));
        const std::string after = Replay({inputs.begin() + ptrdiff_t(at), inputs.end()}, int(at) + 1);
        // The reloaded battle starts where the first part ended.
        const size_t first_turn = after.find("\nturn ");
        ASSERT_NE(first_turn, std::string::npos);
        const std::string reloaded_state =
            after.substr(std::string("start\n").size(), first_turn + 1 - std::string("start\n").size());
        EXPECT_TRUE(before.ends_with(reloaded_state)) << "before:\n"
                                                      << before << "reloaded:\n"
                                                      << reloaded_state;
        EXPECT_EQ(before + after.substr(first_turn + 1), whole);
    }
}

// Run as a child (the variable names the file), the replay writes its trace and the test ends there.
// Both paths: a replay through the command entries and the demo's cave through the controller.
TEST_F(BattleReplay, ASecondProcessGivesTheSameTrace) {
    Build(PartyWalk({5, 6, 7, 8}));
    std::string trace = Replay(Inputs("party_walk.txt"));
    TearDown();
    SetUp();
    trace += PlayTheCave();
    if (const char* out = std::getenv("VELMORRA_REPLAY_TRACE_OUT")) {
        std::ofstream(out, std::ios::binary) << trace;
        return;
    }
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("replay_trace_" + std::to_string(::getpid()) + ".txt");
    const std::string command =
        "VELMORRA_REPLAY_TRACE_OUT='" + file.string() + "' '" +
        std::filesystem::read_symlink("/proc/self/exe").string() +
        "' --gtest_filter=BattleReplay.ASecondProcessGivesTheSameTrace >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ostringstream child;
    child << std::ifstream(file, std::ios::binary).rdbuf();
    std::filesystem::remove(file);
    EXPECT_EQ(child.str(), trace);
}

TEST_F(BattleReplay, ABrokenRecordedInputNamesItsLine) {
    struct case_t {
        const char* text;
        const char* says;
    };
    for (const case_t& c : {case_t{"0.5 move 2\n1.0 jump\n", "line 2: unknown command 'jump'"},
                            case_t{"# note\n\n0.5 move\n", "line 3: 1 number(s) expected after 'move'"},
                            case_t{"0.5 skill 7\n", "line 1: 2 number(s) expected after 'skill'"},
                            case_t{"0.5 skill 7 2 3 4\n", "line 1: 2 number(s) expected after 'skill'"},
                            case_t{"wait\n", "line 1: no time and command"},
                            case_t{"0.5 attack x\n", "line 1: 0 number(s) expected after 'attack'"},
                            case_t{"0.5 turn\n", "line 1: 1 number(s) expected after 'turn'"},
                            case_t{"0.5 answer 1 0\n", "line 1: 1 number(s) expected after 'answer'"}}) {
        SCOPED_TRACE(c.text);
        try {
            battletest::parse_recorded_input(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    const std::vector<recorded_input_t> ok = battletest::parse_recorded_input(
        "0.25 skill 570425345 3\n0.5 skill 268435500 2 536870915\n0.75 turn 5\n1.0 answer 0\n");
    ASSERT_EQ(ok.size(), 4u);
    EXPECT_EQ(ok[0].time, 0.25);
    EXPECT_EQ(ok[0].args, (std::vector<int32_t>{570425345, 3}));
    EXPECT_EQ(ok[1].args, (std::vector<int32_t>{268435500, 2, 536870915})) << "a call names its valet";
    EXPECT_EQ(ok[2].args, (std::vector<int32_t>{5})) << "a turn names its facing";
    EXPECT_EQ(ok[3].args, (std::vector<int32_t>{0})) << "an answer says yes or no";
}

// Fed through the battle's input controller, as the game runs an input: Mirelle steps onto the demo's Alarm
// Plate. Her arrival leaves a floor object to handle, so only the valets' short round runs; the plate rings
// in the after-action step (the floor is on alert) and the turn's other units answer after it. Later a
// shover's blow throws her back onto a second plate: its push stops the turn, the plate rings, the turn goes
// on.
TEST_F(BattleReplay, ThroughTheControllerAnAlarmPlateRingsUnderAPlayerWhoStepsOrIsThrownOntoIt) {
    constexpr int32_t mirelle = 10, first_valet = 0x20000001, shover = 0x20001010, alarm_plate = 0x01000002;
    // Rows of this test beside the demo's: an enemy whose blow (the demo's normal-attack form) throws its
    // victim three cells back.
    auto with = [](const char* file, const std::string& rows) {
        std::string table = battletest::DemoTableFile(file);
        table.insert(table.rfind(']'), ", " + rows);
        return table;
    };
    ForEachSeed(
        {{{7, 11, 13, 17}, "replay_trap_a.txt"},
         {{0xFEEDBEEFu, 0x0C0FFEE0u, 0x1234ABCDu, 0x42424242u}, "replay_trap_b.txt"}},
        [&](const battletest::seed_t& seed, const std::string& golden) {
            UseDemoBattle();
            UseDemoTexts();
            SetTable(u"btUnit", "unit",
                     with("btUnit.json", R"({"id": 536875024, "group": 570425343, "type": 1,
                                  "placement": 1, "grow_id": 1, "stats": [20, 8, 4, 3]})"));
            SetTable(u"btMaster", "master",
                     with("btMaster.json",
                          R"({"unit_id": 536875024, "skill0": 570425584, "from0": 1, "to0": 100})"));
            SetTable(u"btSkill", "skill",
                     with("btSkill.json", R"({"id": 570425584, "skill_word": 570425601, "kind": 2,
                                  "attack_flags": [1, 0, 0, 0], "rates": [0.8, 0.0, 1.0], "attribute": -1,
                                  "flag_bytes": [0, 0, 0, 160]},
                                  {"id": 578814192, "skill_word": 570425601, "kind": 21,
                                  "effect_words": [0, 3, 0], "flag_bytes": [0, 0, 0, 32]})"));
            battle_definition_t d;
            d.floor = {"############", "#1111111111#", "#1111111111#", "#1111111111#", "############"};
            d.units = {{'p', mirelle, 2, 2, 2}, {'v', first_valet, 1, 3, 2}, {'e', shover, 10, 2, 6}};
            d.seed = seed;
            Build(d);
            AddTrap(alarm_plate, 3, 2);
            AddTrap(alarm_plate, 1, 2);
            // The floor's alert: the turns it has left.
            describe_more = [this] {
                const auto& alert = Battle().condition_record.alert;
                return "  alert " + (alert ? std::to_string(alert->a) : std::string("none")) + '\n';
            };
            through_controller = true;
            const std::string trace = Replay(Inputs("trap.txt"));
            EXPECT_NE(trace.find("turnend_t trap=1 action_t on_enemy_t"), std::string::npos)
                << "the plate rang between the valets' short round and the others' answer";
            EXPECT_NE(trace.find("is thrown back"), std::string::npos) << "the shover's blow threw her";
            EXPECT_NE(trace.find("action_t turnend_t trap=1 action_t turnend_t"), std::string::npos)
                << "the push stopped the turn, the second plate rang, the turn went on";
            EXPECT_EQ(player_unit->area.low, (stratum::grid_point{1, 2}));
            floortest::ExpectGoldenText(golden, trace);
        });
}

// The demo's cave as the game builds it (the game folder's tables, the label of the demo's main script),
// fed through the controller: Mirelle enters with Brannoc, the valet the cave's label takes along, steps up
// to the Cave Hound, turns to it (a turn that costs nothing) and strikes it down while it bites back with its
// normal attack; both share the hound's experience.
TEST_F(BattleReplay, ThroughTheControllerMirelleWalksUpToTheCavesHoundAndStrikesItDown) {
    const std::string trace = PlayTheCave();
    EXPECT_NE(trace.find("unit 536870913 row a at"), std::string::npos) << "Mirelle stood in the cave";
    EXPECT_NE(trace.find("row 20000001 at"), std::string::npos) << "Brannoc stood beside her";
    EXPECT_NE(trace.find("Brannoc[] gained 1 experience"), std::string::npos) << "the valet shared the win";
    EXPECT_EQ(trace.find("could not act"), std::string::npos) << "every input found the player ready";
    EXPECT_NE(trace.find("Cave Hound[] takes 13 damage"), std::string::npos) << "the strikes hurt the hound";
    EXPECT_NE(trace.find("Mirelle[] takes 6 damage"), std::string::npos) << "the hound bites back";
    ASSERT_TRUE(player_unit);
    EXPECT_GT(player_unit->life(), 0.0) << "Mirelle outlasts the hound";
    bool hound_left = false;
    for (const auto& [id, unit] : Battle().units)
        hound_left = hound_left || (unit && unit->enemy_flags() != 0);
    EXPECT_FALSE(hound_left) << "the hound fell";
    // The game's wiring runs Mirelle's commands through the execution engine: every walk through its step,
    // every strike through its command run.
    std::istringstream lines(trace);
    std::string line;
    std::vector<std::pair<std::string, std::string>> turns; // (command, the engine's entries it ran)
    while (std::getline(lines, line)) {
        if (line.rfind("turn ", 0) == 0) {
            const std::string command = line.substr(line.find(' ', 5) + 1);
            turns.emplace_back(command.substr(0, command.find(' ')), std::string());
        } else if (line.rfind("  engine ", 0) == 0 && !turns.empty()) {
            turns.back().second += line.substr(9);
        }
    }
    ASSERT_EQ(turns.size(), 34u);
    for (size_t k = 0; k < turns.size(); ++k) {
        const auto& [command, calls] = turns[k];
        EXPECT_EQ(calls, command == "move"   ? "take_step"
                         : command == "turn" ? ""
                                             : "execute_action")
            << "turn " << k + 1 << ' ' << command;
    }
    floortest::ExpectGoldenText("replay_cave.txt", trace);
}

} // namespace

} // namespace BattleReplay_test
