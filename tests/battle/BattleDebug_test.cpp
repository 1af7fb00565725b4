// The battle's developer tools: the state line's floor text, the dump's stat and word rules and its flushes,
// the console's words (the floor jump, the end words, the victory word's massacre, the dump and the save
// switch) behind the Application key, and the script event hooks that hand youkon, kotodama and captures to
// the scenario scripts.
#include "app/WndProc.h"
#include "battle/control/btEventHooks.h"
#include "battle/debug/btDebug.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/logic/condition_advance.h"
#include "battle/logic/move_follow_up.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameRecords.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "qlib/log.h"
#include "script/LuaScript.h"
#include "tests/support/battle/ControllerBench.h"
#include "tests/support/battle/TraceRecorder.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace BattleDebug_test {

namespace {

using namespace quillon;
using namespace quillon::battle;

std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

TEST(BattleDebugText, TheFloorTextNamesTheTypeAndTheFlagsInTheirOrder) {
    struct case_t {
        uint32_t word;
        const char* text;
    } cases[] = {
        {3u | (0u << 16), "serial:5 floor:3 level:9 type:normal"},
        {2u | (7u << 16), "serial:5 floor:2 level:9 type:(7)"},
        {1u | ((0x0400u | 0x0100u | 3u) << 16), "serial:5 floor:1 level:9 type:boss:no_rest:last"},
        {1u | ((0x1000u | 0x0800u | 0x0200u | 2u) << 16),
         "serial:5 floor:1 level:9 type:rest:pre_rest:pre_boss:all_last"},
    };
    for (const case_t& c : cases) {
        std::u16string out;
        debug_floor_text(out, 5, 9, c.word);
        EXPECT_EQ(Narrow(out), c.text);
    }
}

TEST(BattleDebugText, AStatIsTruncatedAfterOneStepAwayFromZero) {
    const double below3 = std::nextafter(3.0, 0.0), above_minus3 = std::nextafter(-3.0, 0.0);
    struct case_t {
        double a, b;
        const char* text;
    } cases[] = {
        {below3, above_minus3, " L:+3-3"}, {2.5, 0.0, " L:+2+0"}, {0.0, 0.0, ""}, {-0.5, 7.0, " L:+0+7"}};
    for (const case_t& c : cases) {
        debug_dump_t dump;
        dump.add_stat(u'L', c.a, c.b);
        EXPECT_EQ(Narrow(dump.text()), c.text) << c.a << " " << c.b;
        dump.add(u"x");
    }
}

TEST(BattleDebugText, ListLinesWrapAndALongTextGoesToTheLogInPieces) {
    debug_dump_t::flushed_for_test().clear();
    {
        debug_dump_t dump;
        dump.add_word(u"");
        EXPECT_TRUE(dump.text().empty());
        for (int i = 0; i < 20; ++i)
            dump.add_word(u"abcdefghij");
        EXPECT_NE(dump.text().find(u"\r\n"), std::u16string::npos) << "wrapped after 150 characters";
        for (int i = 0; i < 2000; ++i) {
            dump.add(u"0123456789");
            dump.end_line();
        }
        EXPECT_FALSE(debug_dump_t::flushed_for_test().empty()) << "flushed above 16,383 characters";
        EXPECT_LE(dump.text().size(), 16384u + 12u);
    }
    size_t total = 0;
    for (const std::u16string& piece : debug_dump_t::flushed_for_test())
        total += piece.size();
    EXPECT_GT(total, 20000u) << "the rest went with the dump's end";

    debug_dump_t::flushed_for_test().clear();
    const int32_t saved = log_enabled.load();
    log_enabled = 0;
    {
        debug_dump_t dump;
        dump.add(u"quiet");
        dump.end_line();
    }
    log_enabled = saved;
    EXPECT_TRUE(debug_dump_t::flushed_for_test().empty()) << "nothing while logging is off";
}

class BattleConsole : public battletest::ControllerBench {
  protected:
    void SetUp() override {
        ControllerBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        SetTable(u"btFloorVelmorra", "floor", R"([
            {"id": 3, "floor_level": 4, "stage_id": 620756994, "floor_number": 3},
            {"id": 12, "floor_level": 9, "stage_id": 620756994, "floor_number": 4},
            {"id": 1500, "floor_level": 20, "stage_id": 620756994, "floor_number": 5}])");
        std::memset(g_wnd.typed, 0, sizeof g_wnd.typed);
        data::reset_last_result();
        battle_globals().console_save_enabled = true;
    }
    void TearDown() override {
        std::memset(g_wnd.typed, 0, sizeof g_wnd.typed);
        battle_globals().console_save_enabled = true;
        data::reset_last_result();
        ControllerBench::TearDown();
    }
    main_t& Ready() {
        AddPlayer(battletest::hero_row, 3, 3);
        main_t& c = Make();
        OpenPhase(c);
        return c;
    }
    static void Type(const char* text) { std::strncpy(g_wnd.typed, text, sizeof g_wnd.typed - 1); }
    // The gauge commands a word pushed have played and the input phase is open again.
    void Settle(main_t& c) {
        for (int i = 0; i < 5; ++i) {
            inputter::state_t step;
            step.running = true;
            step.accepts_input = true;
            step.dt = step.running_dt = 0.1;
            Battle().advancers->sort_if_stale();
            Battle().advancers->for_each(step);
        }
        OpenPhase(c);
    }
    // A normal floor (floor word type 0) laid out from row `serial`.
    void OnFloor(int32_t serial, uint32_t word) {
        Battle().stage_record = std::make_unique<std::array<int32_t, 7>>();
        (*Battle().stage_record)[0] = int32_t(word);
        (*Battle().stage_record)[1] = serial;
        Battle().stage_floor_row = info::floor_row(serial)->data();
    }
};

TEST_F(BattleConsole, TheFloorJumpTakesTheFirstRowOfItsBlockAndEndsTheBattle) {
    main_t& c = Ready();
    OnFloor(3, 3);
    const inputter::state_t s = State();
    Type("12f");
    EXPECT_FALSE(c.debug_console(s)) << "without the Application key nothing is read";
    EXPECT_STREQ(g_wnd.typed, "12f");

    Key(0x5D, true);
    Type("0f");
    EXPECT_FALSE(c.debug_console(s)) << "floor 0 does nothing";
    EXPECT_EQ(data::last_result().code, -1);

    testsupport::LogCapture log;
    Type("xx5F");
    EXPECT_TRUE(c.debug_console(s));
    EXPECT_EQ(g_wnd.typed[0], 0);
    EXPECT_EQ(data::last_result().code, 4);
    EXPECT_EQ(uint32_t(data::last_result().value), 0x80000001u);
    EXPECT_EQ(data::ivalue_at(33), 12) << "the first row above 4";
    EXPECT_TRUE(log.contains("@5F")) << log.text();
    EXPECT_TRUE(log.contains("before\tserial:3")) << log.text();
    EXPECT_TRUE(log.contains(" item:3 trap:3 ")) << "the floor's own entries" << log.text();
    EXPECT_TRUE(log.contains("after \tserial:12 floor:4 level:9 type:normal")) << log.text();
}

TEST_F(BattleConsole, AFloorJumpIsRefusedFromARestFloorAndOutsideItsBlock) {
    main_t& c = Ready();
    Key(0x5D, true);
    const inputter::state_t s = State();
    struct case_t {
        uint32_t word;
        const char* typed;
    } cases[] = {{3u | (2u << 16), "5f"}, {3u | (0x8000u << 16), "5f"}, {3u, "999f"}};
    for (const case_t& c2 : cases) {
        SCOPED_TRACE(c2.typed);
        OnFloor(3, c2.word);
        Type(c2.typed);
        EXPECT_FALSE(c.debug_console(s));
        EXPECT_EQ(data::last_result().code, -1);
        EXPECT_EQ(data::ivalue_at(33), 0);
    }
}

TEST_F(BattleConsole, EachEndWordEndsTheBattleWithItsResult) {
    struct case_t {
        console_word role;
        int32_t kind;
        uint32_t value;
        bool boss_standing;
        uint32_t flags;
    } cases[] = {{console_word::escape, 1, 0, false, 0},
                 {console_word::exit, 2, 0, false, 0},
                 {console_word::advance, 4, 0x80000001u, false, 0},
                 {console_word::defeat, 3, 0x80000001u, false, 0},
                 {console_word::defeat, 3, 0x80000001u, true, 1}};
    for (const case_t& e : cases) {
        SCOPED_TRACE(console_word_text(e.role));
        Battle().units.clear();
        data::reset_last_result();
        main_t& c = Ready();
        OnFloor(3, 3);
        if (e.boss_standing)
            AddUnit(battletest::rat_row, 6, 6, 0x300);
        Key(0x5D, true);
        Type(("ab" + console_word_text(e.role)).c_str());
        testsupport::LogCapture log;
        EXPECT_TRUE(c.debug_console(State()));
        EXPECT_EQ(data::last_result().code, e.kind);
        EXPECT_EQ(uint32_t(data::last_result().value), e.value);
        EXPECT_EQ(data::last_result().flags, e.flags);
        EXPECT_TRUE(log.contains("@" +
                                 [&] {
                                     std::string w = console_word_text(e.role);
                                     for (char& ch : w)
                                         ch = char(std::toupper(static_cast<unsigned char>(ch)));
                                     return w;
                                 }()))
            << log.text();
    }
}

TEST_F(BattleConsole, TheSaveWordSwitchesSavingAndTheDumpWordWritesTheState) {
    main_t& c = Ready();
    OnFloor(3, 3);
    Key(0x5D, true);
    testsupport::LogCapture log;
    Type(console_word_text(console_word::save).c_str());
    EXPECT_FALSE(c.debug_console(State()));
    EXPECT_FALSE(battle_globals().console_save_enabled);
    Type(console_word_text(console_word::save).c_str());
    EXPECT_FALSE(c.debug_console(State()));
    EXPECT_TRUE(battle_globals().console_save_enabled);
    EXPECT_TRUE(log.contains(" off\tserial:3")) << log.text();
    EXPECT_TRUE(log.contains(" on \tserial:3")) << log.text();

    debug_dump_t::flushed_for_test().clear();
    Type(console_word_text(console_word::dump).c_str());
    EXPECT_FALSE(c.debug_console(State()));
    EXPECT_TRUE(log.contains("turn:pc")) << log.text();
    ASSERT_FALSE(debug_dump_t::flushed_for_test().empty());
    const std::u16string& dumped = debug_dump_t::flushed_for_test().back();
    EXPECT_NE(dumped.find(u"Pos:(3,3),South Lv:"), std::u16string::npos) << Narrow(dumped);
    EXPECT_NE(dumped.find(u" L:+20+0"), std::u16string::npos) << Narrow(dumped);
    EXPECT_NE(dumped.find(u" MP:"), std::u16string::npos) << Narrow(dumped);
    EXPECT_NE(dumped.find(u" Money:0"), std::u16string::npos) << Narrow(dumped);
    EXPECT_EQ(data::last_result().code, -1) << "the battle goes on";
}

TEST_F(BattleConsole, TheVictoryWordWithoutExitOrOrdersGoesOn) {
    main_t& c = Ready();
    OnFloor(3, 3);
    Key(0x5D, true);
    Type(console_word_text(console_word::victory).c_str());
    EXPECT_FALSE(c.debug_console(State()));
    EXPECT_EQ(data::last_result().code, -1);
}

TEST_F(BattleConsole, TheVictoryWordWithoutAnExitDefeatsEveryEnemyAndTheBattleGoesOn) {
    main_t& c = Ready();
    OnFloor(3, 3);
    auto rat = AddEnemy(battletest::rat_row, 6, 6);
    auto second = AddEnemy(battletest::rat_row, 7, 6);
    Key(0x5D, true);
    testsupport::LogCapture log;
    Type(console_word_text(console_word::victory).c_str());
    EXPECT_FALSE(c.debug_console(State())) << "the battle ends through its usual checks";
    EXPECT_EQ(data::last_result().code, -1);
    EXPECT_TRUE(log.contains(" massacre")) << log.text();
    EXPECT_EQ(Battle().units.count(rat->id), 0u);
    EXPECT_EQ(Battle().units.count(second->id), 0u);
    ASSERT_TRUE(Battle().player());
    EXPECT_EQ(Battle().units.count(Battle().player()->id), 1u) << "the player stays";
}

TEST_F(BattleConsole, TheRadarWordsSwitchTheirLayersWithTheirLabels) {
    main_t& c = Ready();
    OnFloor(3, 3);
    Key(0x5D, true);
    struct case_t {
        console_word role;
        uint32_t flags;
        const char* label;
    } cases[] = {{console_word::radar_all, 0xFFFFFFFFu, "@qzm on \t"},
                 {console_word::radar_all, 0u, "@qzm off\t"},
                 {console_word::radar_map, 0x01u, "@qzmp on \t"},
                 {console_word::radar_item, 0x21u, "@qzmit on \t"},
                 {console_word::radar_map, 0x20u, "@qzmp off\t"},
                 {console_word::radar_all, 0u, "@qzm off\t"}};
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.label);
        testsupport::LogCapture log;
        Type(("x" + console_word_text(k.role)).c_str());
        const inputter::state_t s = State();
        EXPECT_FALSE(c.debug_console(s));
        EXPECT_EQ(Battle().radar_settings.flags, k.flags);
        EXPECT_TRUE(log.contains(k.label)) << log.text();
    }
}

TEST_F(BattleConsole, TheSaveWordIsRefusedWhileTheScriptsLockSaving) {
    main_t& c = Ready();
    OnFloor(3, 3);
    Key(0x5D, true);
    Battle().save_disabled = true;
    testsupport::LogCapture log;
    Type(console_word_text(console_word::save).c_str());
    EXPECT_FALSE(c.debug_console(State()));
    EXPECT_TRUE(battle_globals().console_save_enabled);
    EXPECT_FALSE(log.contains("@QZSV")) << log.text();
}

TEST_F(BattleConsole, GaugeWordsEmptyOrMoveThePlayersGaugesAndTheHealFillsThem) {
    main_t& c = Ready();
    OnFloor(3, 3);
    Key(0x5D, true);
    const std::shared_ptr<unit::player_unit_t> player = Battle().player();
    ASSERT_TRUE(player);
    data::set_ivalue(14, 10);
    auto& status = data::status().edit();
    status.mp = 9;
    status.tp = 50;
    status.carried = 7.0f;
    status.hp = 15.0;
    struct case_t {
        console_word role;
        int32_t mp, mp_max, tp;
        float dp;
        double hp;
    } cases[] = {
        {console_word::mp_max_down, 9, 8, 50, 7.0f, 15.0}, // the MP stored within the old maximum
        {console_word::mp_max_up, 8, 10, 50, 7.0f, 15.0},  {console_word::mp_empty, 0, 10, 50, 7.0f, 15.0},
        {console_word::tp_empty, 0, 10, 0, 7.0f, 15.0},    {console_word::dp_empty, 0, 10, 0, 0.0f, 15.0},
        {console_word::near_death, 0, 10, 0, 0.0f, 1.0},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(console_word_text(k.role));
        Settle(c);
        Type(console_word_text(k.role).c_str());
        EXPECT_FALSE(c.debug_console(State()));
        EXPECT_EQ(data::status().get().mp, k.mp);
        EXPECT_EQ(data::ivalue_at(14), k.mp_max);
        EXPECT_EQ(data::status().get().tp, k.tp);
        EXPECT_EQ(data::status().get().carried, k.dp);
        EXPECT_EQ(data::status().get().hp, k.hp);
    }
    data::set_ivalue(14, 3);
    Settle(c);
    Type(console_word_text(console_word::mp_max_down).c_str());
    c.debug_console(State());
    EXPECT_EQ(data::ivalue_at(14), 2) << "never below 2";

    Settle(c);
    Type(console_word_text(console_word::heal).c_str());
    EXPECT_FALSE(c.debug_console(State()));
    EXPECT_GE(player->life(), player->max_life());
    EXPECT_EQ(player->mp(), 2);
    EXPECT_EQ(data::status().get().carried, 32767.0f);
}

TEST_F(BattleConsole, RepeatWordsWorkWithoutTheApplicationKeyOnlyAfterALevelWord) {
    main_t& c = Ready();
    OnFloor(3, 3);
    data::sections().pc.edit().set_level(5, 99, 0);
    Type("zu");
    EXPECT_FALSE(c.debug_console(State()));
    EXPECT_EQ(data::pc().level, 5) << "no level word yet";

    Key(0x5D, true);
    Type(console_word_text(console_word::level_up).c_str());
    EXPECT_FALSE(c.debug_console(State()));
    EXPECT_EQ(data::pc().level, 6);
    EXPECT_TRUE(Battle().radar_settings.level_step);
    Settle(c);
    Type(console_word_text(console_word::level_down).c_str());
    c.debug_console(State());
    EXPECT_EQ(data::pc().level, 5);

    Key(0x5D, false);
    for (const char* typed : {"zu", "zu", "zj"}) {
        Settle(c);
        Type(typed);
        EXPECT_FALSE(c.debug_console(State()));
    }
    EXPECT_EQ(data::pc().level, 6);

    // Under a difficulty that locks levels the level word does nothing and the level-cap word only heals.
    std::array<uint8_t, 196> locked{};
    locked[192] = 0x40;
    Battle().difficulty = info::difficultyinf_t(locked.data());
    const struct {
        console_word role;
        bool healed;
    } cases[] = {{console_word::level_up, false}, {console_word::level_cap, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(console_word_text(k.role));
        data::status().edit().hp = 3.0;
        Settle(c);
        Key(0x5D, true);
        Type(console_word_text(k.role).c_str());
        c.debug_console(State());
        EXPECT_EQ(data::pc().level, 6);
        EXPECT_EQ(data::status().get().hp > 3.0, k.healed);
    }
}

TEST_F(BattleConsole, TheCancelEscapeTailEndsTheBattleOnlyWhenTheSetUpAllowsIt) {
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        data::reset_last_result();
        main_t& c = Ready();
        OnFloor(3, 3);
        Battle().cancel_escape = allowed;
        NextFrame();
        Key(0x1B, true);
        EXPECT_EQ(c.debug_console(State()), allowed);
        EXPECT_EQ(data::last_result().code, allowed ? 1 : -1);
        Key(0x1B, false);
    }
}

TEST_F(BattleConsole, TheFruitWordWithoutItsRowPlacesNothing) {
    main_t& c = Ready();
    OnFloor(3, 3);
    Key(0x5D, true);
    const size_t before = Battle().lowers.entries.size();
    testsupport::LogCapture log;
    Type(console_word_text(console_word::fruit_drop).c_str());
    EXPECT_FALSE(c.debug_console(State()));
    EXPECT_EQ(Battle().lowers.entries.size(), before);
    EXPECT_TRUE(log.contains("@QZFRUITDRP")) << log.text();
}

TEST_F(BattleConsole, TheDumpListsValetsByTheirOrderAndWhatEnemiesCarry) {
    main_t& c = Ready();
    OnFloor(3, 3);
    // Two valets out of their id order, an enemy carrying money and marked a mutant by form, and a boss.
    auto late = AddValet(battletest::rat_row, 5, 5);
    late->order_key = 2;
    late->valet_id = 0x21000001;
    auto early = AddValet(battletest::rat_row, 6, 5);
    early->order_key = 1;
    early->valet_id = 0x21000002;
    data::status().edit().valet_state(0x21000002).hp() = 5.0;
    auto enemy = AddEnemy(battletest::rat_row, 7, 7, 1, 0x100 | 0x04);
    enemy->enemy_state().takeable = 40;
    enemy->enemy_state().takeable_set = true;
    AddEnemy(battletest::rat_row, 8, 7, 1, 0x100 | 0x0200);
    // The enemy walked from (6,7) to (7,7): its controller keeps both cells, the last one first.
    logic::record_move_history(enemy->get_log(), stratum::cell_index_of(6, 7), stratum::cell_index_of(7, 7),
                               1);
    Key(0x5D, true);
    debug_dump_t::flushed_for_test().clear();
    Type(console_word_text(console_word::dump).c_str());
    EXPECT_FALSE(c.debug_console(State()));
    ASSERT_FALSE(debug_dump_t::flushed_for_test().empty());
    const std::string dumped = Narrow(debug_dump_t::flushed_for_test().back());
    const size_t first = dumped.find(" order:1"), second = dumped.find(" order:2");
    ASSERT_NE(first, std::string::npos) << dumped;
    ASSERT_NE(second, std::string::npos) << dumped;
    EXPECT_LT(first, second) << "by formation order, not by id";
    EXPECT_LT(dumped.find("Pos:(3,3)"), first) << "the player first";
    EXPECT_NE(dumped.find(" order:1 active"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find(" order:2 ungained"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find(" history:(7,7),(6,7) Money:40 mutant(f)"), std::string::npos) << dumped;
    EXPECT_EQ(dumped.find(" history:"), dumped.rfind(" history:")) << "units that never moved have none";
    EXPECT_NE(dumped.find(" boss"), std::string::npos) << dumped;
}

TEST_F(BattleConsole, TheDumpPutsDevilsLastMarksHiddenTrapsAndListsTheDropTables) {
    SetTable(u"btUnit", "unit", R"([
        {"id": 16777217, "type": 3},
        {"id": 536870913, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
        {"id": 536875009, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]}])");
    main_t& c = Ready();
    OnFloor(3, 3);
    // The devil has the smaller formation order, yet its mark puts it after the plain valet.
    auto devil = AddValet(battletest::rat_row, 5, 5);
    devil->order_key = 0;
    devil->panel_flag = true;
    devil->valet_id = 0x21000003;
    auto plain = AddValet(battletest::rat_row, 6, 5);
    plain->order_key = 1;
    plain->valet_id = 0x21000004;
    auto shown = AddTrap(16777217, 2, 2);
    shown->no = int32_t(0x80000001u);
    auto hidden = AddTrap(16777217, 4, 2);
    hidden->no = int32_t(0x80000001u);
    hidden->ext = true;
    Key(0x5D, true);
    debug_dump_t::flushed_for_test().clear();
    Type(console_word_text(console_word::dump).c_str());
    EXPECT_FALSE(c.debug_console(State()));
    ASSERT_FALSE(debug_dump_t::flushed_for_test().empty());
    std::string dumped;
    for (const std::u16string& piece : debug_dump_t::flushed_for_test())
        dumped += Narrow(piece);
    const size_t plain_at = dumped.find(" order:1 "), devil_at = dumped.find(" order:0.devil ");
    ASSERT_NE(plain_at, std::string::npos) << dumped;
    ASSERT_NE(devil_at, std::string::npos) << dumped;
    EXPECT_LT(plain_at, devil_at) << "a devil after every valet without the mark";
    EXPECT_NE(dumped.find("Pos:(2,2) next\r\n"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("Pos:(4,2) next hide\r\n"), std::string::npos) << dumped;
    // The drop tables follow the floor's own text, each under its heading, in their order.
    size_t at = 0;
    for (const char* heading : {"\r\nitem\r\n", "\r\nextra\r\n", "\r\ntrap\r\n", "\r\nstopper\r\n"}) {
        const size_t found = dumped.find(heading, at);
        ASSERT_NE(found, std::string::npos) << heading << " in " << dumped;
        at = found + 1;
    }
}

TEST_F(BattleConsole, TheValetWordsBringEveryValetNearDeathOrToTheLevelCap) {
    main_t& c = Ready();
    OnFloor(3, 3);
    auto& roster = data::dvalet_for_change();
    roster[0x21000001] = data::valet_t{battletest::rat_row, {0, 0, 0, 0}, 0, data::level_t(3, 3, 0)};
    roster[0x21000002] = data::valet_t{battletest::rat_row, {0, 0, 0, 0}, 0, data::level_t(2, 2, 0)};
    auto valet = AddValet(battletest::rat_row, 5, 5);
    valet->valet_id = 0x21000001;
    Key(0x5D, true);

    Type(console_word_text(console_word::valets_near_death).c_str());
    EXPECT_FALSE(c.debug_console(State()));
    EXPECT_EQ(valet->life(), 1.0);

    Settle(c);
    Type(console_word_text(console_word::level_cap).c_str());
    EXPECT_FALSE(c.debug_console(State()));
    const int32_t cap = std::min(99, data::max_level());
    EXPECT_EQ(valet->level(), cap) << "the valet on the field";
    EXPECT_EQ(data::dvalet().at(0x21000002).level.level, cap) << "the valet of the roster";
    EXPECT_GT(valet->life(), 1.0) << "and the party healed";
    // The roster is the game's own: later battles start without these two.
    roster.erase(0x21000001);
    roster.erase(0x21000002);
}

TEST_F(BattleConsole, TheRefreshWordShowsThePassivesOfEveryUnitThatHasSome) {
    // The rat's row brings a passive; the hero's row, fought here as an enemy, brings none.
    SetTable(u"btPassive", "passive",
             R"([{"source_id": )" + std::to_string(battletest::rat_row) +
                 R"(, "passive_id": 1, "kind": 7}])");
    main_t& c = Ready();
    OnFloor(3, 3);
    auto rat = AddEnemy(battletest::rat_row, 6, 6, 1, 0x100);
    auto plain = AddEnemy(battletest::hero_row, 8, 6, 1, 0x100);
    Battle().register_object(rat);
    Battle().register_object(plain);
    battletest::TraceRecorder trace;
    Key(0x5D, true);
    Type(console_word_text(console_word::refresh).c_str());
    EXPECT_FALSE(c.debug_console(State()));
    // The actors' condition marks: the unit's id is the command's first argument.
    std::vector<std::string> shown;
    for (const battletest::TraceRecorder::entry_t* entry : trace.Named("actor_condition"))
        shown.push_back(entry->arguments.substr(0, entry->arguments.find(',')));
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::to_string(rat->id)), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), std::to_string(plain->id)), shown.end())
        << "a unit without passives";
}

class EventHooks : public battletest::ControllerBench {
  protected:
    void SetUp() override {
        ControllerBench::SetUp();
        files.set(u"btText", testsupport::tagged_from_json(
                                 R"({"2": {"206": "You learn ", "207": "A soul.", "208": "<num> souls."}})"));
        btText::reset();
        Start({});
        data::dung2() = data::dung2_t{};
    }
    void TearDown() override {
        data::dung2() = data::dung2_t{};
        btText::reset();
        ControllerBench::TearDown();
    }
};

TEST_F(EventHooks, EmptyListsQueueNothing) {
    main_t& c = Make();
    Battle().player_controller = controller;
    EXPECT_FALSE(request_capture_events(Battle()));
    EXPECT_FALSE(request_youkon_events(Battle()));
    EXPECT_FALSE(request_kotodama_events(Battle()));
    EXPECT_TRUE(c.awaited.empty());
}

TEST_F(EventHooks, EqualEventsMergeInTheOrderTheyFirstAppearedAndTheControllerWaits) {
    main_t& c = Make();
    Battle().player_controller = controller;
    data::dung2().queue = {12, 12, 40, 12};
    data::dung2().pairs = {{0x00200105, 7}, {0x00200105, 7}, {0x00200105, 9}};
    const uint64_t serial = logic::action_serial();
    EXPECT_TRUE(request_youkon_events(Battle()));
    EXPECT_TRUE(request_kotodama_events(Battle()));
    EXPECT_TRUE(data::dung2().queue.empty());
    EXPECT_TRUE(data::dung2().pairs.empty());
    EXPECT_EQ(logic::action_serial(), serial + 4) << "two youkon, two kotodama requests";
    ASSERT_EQ(c.awaited.size(), 2u);
    EXPECT_FALSE(c.awaited[0].expired()) << "busy while the requests wait";
}

TEST_F(EventHooks, ARequestLogsItsTextAfterAQuarterSecondAndSetsTheScriptWords) {
    system_t& b = Battle();
    show_youkon_event(b, 12, 3);
    EXPECT_EQ(Script::GetWord("BtlArg1"), 3);
    show_youkon_event(b, 40, 1);
    EXPECT_EQ(Script::GetWord("BtlArg1"), 1);
    show_kotodama_event(b, 0x00200105, 7);
    EXPECT_EQ(Script::GetWord("BtlArg0"), 261);
    EXPECT_EQ(Script::GetWord("BtlArg1"), 2);
    show_capture_event(b, 77, 5);
    EXPECT_EQ(Script::GetWord("BtlArg0"), 77);
    for (int i = 0; i < 10; ++i) {
        inputter::state_t step;
        step.running = true;
        step.dt = step.running_dt = 0.1;
        b.advancers->sort_if_stale();
        b.advancers->for_each(step);
    }
    std::vector<std::string> lines;
    for (const auto& entry : b.presentation->implement->cockpit_raw->log_history())
        lines.push_back(Narrow(std::u16string(entry.text.c_str())));
    ASSERT_GE(lines.size(), 3u) << "no line for the capture";
    EXPECT_EQ(lines[0], "3 souls.");
    EXPECT_EQ(lines[1], "A soul.");
    EXPECT_EQ(lines[2].rfind("You learn", 0), 0u) << lines[2];
    EXPECT_EQ(lines.size(), 3u);
}

TEST(EventCells, ACellBeyondTheFloorIsUnset) {
    stratum::set_grid_size(10, 8);
    EXPECT_EQ(event_cell(23), (stratum::grid_point{3, 2}));
    EXPECT_EQ(event_cell(80), stratum::unset_point);
    EXPECT_EQ(event_cell(-1), stratum::unset_point);
    stratum::clear_grid_size();
}

} // namespace

} // namespace BattleDebug_test
