// The battle state record a save carries: its keys in their fixed order with the optional ones only when
// their records exist, the values of the turn, general, seed and generator entries, one sub-record per unit
// and floor object, and the game data asking the running battle for it; a valet settling as it goes; the
// script's kotodama and youkon pop-ups.
#include "battle/api/BattleServices.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/logic/amounts.h"
#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/btPlayerSetup.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/system/btOpening.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/BattleTextSource.h"
#include "data/GameDataBlob.h"
#include "data/GameState.h"
#include "qlib/qdlDeserialize.h"
#include "qlib/qdlTaggedWriter.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BattleSave_test {

namespace {

using namespace quillon;
using namespace quillon::battle;

class BattleSave : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        SetTable(u"btUnit", "unit", R"([
            {"id": 10, "type": 1, "placement": 1, "stats": [30, 10, 8, 6]},
            {"id": 50, "type": 12, "placement": 1, "stats": [20, 0, 6, 4]},
            {"id": 16777217, "type": 3, "placement": 1}])");
    }
    void TearDown() override {
        release_battle_process();
        BattleBench::TearDown();
    }
    // The record written and read back.
    struct Record {
        std::vector<uint8_t> bytes;
        data::tagged_document_t document;
        data::tagged_value_t root() const { return document.root(); }
        std::vector<std::string> keys() const {
            std::vector<std::string> out;
            for (auto it = root().begin(); it != root().end(); ++it)
                out.emplace_back((*it).key());
            return out;
        }
    };
    static Record Write(system_t& b) {
        Record r;
        data::tagged_writer_t w = data::tagged_writer_t::begin_root(data::tagged_writer_t::object);
        EXPECT_TRUE(b.write_state(w));
        w.finish(r.bytes);
        const uint8_t* cursor = r.bytes.data();
        r.document = data::deserialize(cursor, r.bytes.data() + r.bytes.size(), false);
        return r;
    }
};

TEST_F(BattleSave, TheOptionalKeysAppearOnlyWithTheirRecordsAndAllKeepTheirOrder) {
    system_t& b = Battle();
    EXPECT_EQ(Write(b).keys(),
              (std::vector<std::string>{"turn", "general", "radar", "result", "seeds", "reloc", "rlocate",
                                        "ritem", "rtrap", "rbomb", "racqs", "marker", "units", "lowers"}));
    b.condition_record.pairs = {{7, 0x10}, {9, 0x20}};
    b.condition_record.alert = std::make_unique<condition_record_t::timed_t>();
    b.condition_record.anacoustic = std::make_unique<condition_record_t::timed_t>();
    b.condition_record.loss = std::make_unique<int32_t>(3);
    b.hi = std::make_unique<std::deque<int32_t>>(std::deque<int32_t>{5, 6});
    b.lyki = {30, 10};
    b.lyriki = {40};
    b.condition_record.dkfh = std::make_unique<float>(0.5f);
    b.condition_record.stw = std::make_unique<condition_record_t::stop_world_t>();
    logic::races(b);
    const Record full = Write(b);
    EXPECT_EQ(full.keys(),
              (std::vector<std::string>{"turn",  "general", "gacnd",  "alert",   "anacoustic", "loss",
                                        "hi",    "radar",   "result", "lyki",    "lyriki",     "dkfh",
                                        "stw",   "seeds",   "reloc",  "rlocate", "ritem",      "rtrap",
                                        "rbomb", "renemy",  "racqs",  "marker",  "units",      "lowers"}));
    const data::tagged_value_t gacnd = full.root().member("gacnd");
    EXPECT_EQ(gacnd.at(0).at(1).as_int_or(0), 9);
    EXPECT_EQ(gacnd.at(1).at(1).as_uint_or(0), 0x20u);
    EXPECT_EQ(full.root().member("lyki").at(0).as_int_or(0), 10) << "ascending";
    EXPECT_DOUBLE_EQ(full.root().member("dkfh").at(0).as_double_or(0.0), 0.5);
    EXPECT_EQ(full.root().member("loss").at(0).as_int_or(0), 3);
}

TEST_F(BattleSave, TurnGeneralSeedsAndGeneratorsReadBackAsWritten) {
    system_t& b = Battle();
    b.turn.element = {2, 5, 0, 1, 7, 0, 0, 9};
    b.general.player_start_cell = -1;
    b.general.win_event = 2;
    b.general.defeat = true;
    *b.saved_value = 0x200;
    b.rng_reloc.set_state(0x12345678u);
    b.rng_item.set_state(0x0123456789ABCDEFull);
    const Record r = Write(b);
    const data::tagged_value_t turn = r.root().member("turn");
    ASSERT_EQ(turn.size(), 8u);
    EXPECT_EQ(turn.at(1).as_uint_or(0), 5u);
    EXPECT_FALSE(turn.at(2).as_bool_or(true));
    EXPECT_TRUE(turn.at(3).as_bool_or(false));
    EXPECT_EQ(turn.at(7).as_uint_or(0), 9u);
    const data::tagged_value_t general = r.root().member("general");
    ASSERT_EQ(general.size(), 12u);
    EXPECT_EQ(int32_t(general.at(0).as_uint_or(0)), -1);
    EXPECT_EQ(general.at(1).as_int_or(0), 2);
    EXPECT_TRUE(general.at(6).as_bool_or(false));
    EXPECT_EQ(general.at(11).as_uint_or(0), 0x200u);
    EXPECT_EQ(r.root().member("reloc").as_uint64(), 0x12345678u);
    EXPECT_EQ(r.root().member("ritem").as_uint64(), 0x0123456789ABCDEFull);
    const data::byte_range_t seeds = r.root().member("seeds").get_binary();
    ASSERT_EQ(seeds.second - seeds.first, 16);
    EXPECT_EQ(uint32_t(seeds.first[0]) | uint32_t(seeds.first[1]) << 8 | uint32_t(seeds.first[2]) << 16 |
                  uint32_t(seeds.first[3]) << 24,
              b.seeds.x)
        << "the first word, little-endian";
    EXPECT_EQ(r.root().member("racqs").size(), 4u);
}

TEST_F(BattleSave, EveryUnitAndFloorObjectWritesItsOwnSubRecord) {
    UsePictureFloor({"######", "#1111#", "#1111#", "######"});
    system_t& b = Battle();
    auto player = AddPlayer(10, 1, 1);
    auto enemy = AddEnemy(50, 2, 1);
    AddTrap(16777217, 3, 2);
    const Record r = Write(b);
    const data::tagged_value_t units = r.root().member("units");
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units.at(0).member("unit").as_int_or(0), std::min(player->id, enemy->id)) << "by id";
    EXPECT_EQ(units.at(1).member("race").as_int_or(0), player->id < enemy->id ? 50 : 10);
    const data::tagged_value_t lowers = r.root().member("lowers");
    ASSERT_EQ(lowers.size(), 1u);
    EXPECT_EQ(lowers.at(0).member("race").as_int_or(0), 16777217);
}

TEST_F(BattleSave, TheGameDataAsksOnlyARunningBattle) {
    std::vector<uint8_t> saved;
    EXPECT_FALSE(data::battle_state_source().battle_running());
    ASSERT_TRUE(create_battle(false, false));
    EXPECT_TRUE(data::battle_state_source().battle_running());
    data::tagged_writer_t w = data::tagged_writer_t::begin_root(data::tagged_writer_t::object);
    EXPECT_TRUE(data::battle_state_source().save_state(w));
    release_battle_process();
    EXPECT_FALSE(data::battle_state_source().battle_running());
}

} // namespace

// ---- unit teardown ----

class UnitTeardown : public BattleSave {};

TEST_F(UnitTeardown, AValetThatGoesSettlesItsRecordAndMovesTheChangeCounter) {
    SetTable(u"btUnit", "unit", R"([
        {"id": 10, "type": 1, "placement": 1, "stats": [30, 10, 8, 6]},
        {"id": 30, "type": 1, "placement": 1, "stats": [20, 5, 5, 5]},
        {"id": 31, "type": 1, "placement": 1, "stats": [20, 5, 5, 5]},
        {"id": 50, "type": 12, "placement": 1, "stats": [20, 0, 6, 4]}])");
    data::sections().avalet.edit() = {30, 31};
    auto down = AddValet(30, 1, 1);
    auto up = AddValet(31, 2, 1);
    down->set_life(0.0);
    std::weak_ptr<unit::unit_t> watch = down;
    uint32_t counter = battle_globals().valet_change_counter;
    Battle().units.erase(down->id);
    down.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(battle_globals().valet_change_counter, counter + 1);
    EXPECT_EQ(data::sections().avalet.get(), (data::int_set_t{31}))
        << "a valet that went down leaves the party";

    counter = battle_globals().valet_change_counter;
    Battle().units.erase(up->id);
    up.reset();
    EXPECT_EQ(battle_globals().valet_change_counter, counter + 1);
    EXPECT_EQ(data::sections().avalet.get(), (data::int_set_t{31})) << "a living valet stays";

    auto nameless = AddValet(0, 3, 1);
    counter = battle_globals().valet_change_counter;
    Battle().units.erase(nameless->id);
    nameless.reset();
    EXPECT_EQ(battle_globals().valet_change_counter, counter + 1);
    EXPECT_EQ(data::sections().avalet.get(), (data::int_set_t{31}));

    auto player = AddPlayer(10, 4, 1);
    auto enemy = AddEnemy(50, 5, 1);
    counter = battle_globals().valet_change_counter;
    Battle().units.clear();
    player.reset();
    enemy.reset();
    EXPECT_EQ(battle_globals().valet_change_counter, counter) << "only valets move it";
}

// ---- pop-ups the scripts ask for ----

class ScriptPopups : public BattleSave {
  protected:
    void SetUp() override {
        BattleSave::SetUp();
        files.set(u"btText",
                  testsupport::tagged_from_json(R"({"2": {"206": "You learn <item>.", "207": "A soul.",
            "208": "<num> souls."}, "1": {"135266424": "Word of the deep"}})"));
        btText::reset();
        btText::install_text_source();
        Script::SetBattleDataBinder(&bind_battle_script);
        Start({});
    }
    void TearDown() override {
        Script::SetBattleDataBinder(nullptr);
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleSave::TearDown();
    }
    void Step() {
        system_t& b = *current_battle();
        inputter::state_t step;
        step.running = true;
        step.accepts_input = true;
        step.dt = step.running_dt = 0.1;
        b.advancers->sort_if_stale();
        b.advancers->for_each(step);
    }
    std::vector<std::u16string> Logged() {
        std::vector<std::u16string> out;
        for (const auto& entry : current_battle()->presentation->implement->cockpit_raw->log_history())
            out.emplace_back(entry.text.c_str());
        return out;
    }
};

TEST_F(ScriptPopups, TheYoukonAndKotodamaPopUpsLogTheirLinesOverThePlayer) {
    EXPECT_EQ(Eval("return _BTL_PopupYoukon(1, true)"), "0") << "no battle";
    UsePictureFloor({"######", "#1111#", "#1111#", "######"});
    ASSERT_TRUE(create_battle(false, false));
    ASSERT_TRUE(Run("_BTL_PopupYoukon(2, true)"));
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_TRUE(Logged().empty()) << "no player";
    logic::create_player(*current_battle(), 10, {2, 1}, 4, 5);
    ASSERT_TRUE(
        Run("_BTL_PopupYoukon(1, true) _BTL_PopupYoukon(12, true) _BTL_PopupYoukon(0, true) "
            "_BTL_PopupYoukon(5, false) _BTL_PopupKotodama(125, 0, true) _BTL_PopupKotodama(125, 1, true)"));
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_EQ(Logged(), (std::vector<std::u16string>{u"A soul.", u"12 souls.",
                                                     u"You learn [ffff40]Word of the deep[]."}));
}

TEST_F(ScriptPopups, TheSummonNewsLogsEverySummonThatBecameAvailableOnce) {
    files.set(u"btText", testsupport::tagged_from_json(R"({"2": {"235": "<skill> answers now."},
        "1": {"11": "Ember", "12": "Frost", "13": "Gale"}})"));
    btText::reset();
    SetTable(u"btSkill", "skill", R"([{"id": 11, "cost": 2}, {"id": 12, "cost": 3}, {"id": 13, "cost": 4}])");
    SetTable(u"btDeviltry", "deviltry", R"([
        {"skill_id": 11, "threshold": 0, "slot_skill": 11},
        {"skill_id": 12, "threshold": 1, "slot_skill": 12},
        {"skill_id": 13, "threshold": 2, "slot_skill": 13}])");
    ASSERT_TRUE(create_battle(false, false));
    EXPECT_EQ(logic::unsettled_count_cache(*current_battle()).entries.size(), 1u) << "no valet yet";
    data::dvalet_for_change()[30] = data::valet_t{};
    ASSERT_TRUE(Run("BTL_AddedSummons() BTL_AddedSummons()"));
    data::dvalet_for_change()[31] = data::valet_t{};
    data::dvalet_for_change()[32].transient = 1; // not settled: not counted
    ASSERT_TRUE(Run("BTL_AddedSummons()"));
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_EQ(Logged(),
              (std::vector<std::u16string>{u"[ff80ff]Frost[] answers now.", u"[ff80ff]Gale[] answers now."}));
}

TEST_F(ScriptPopups, TheCameraGoesBackToThePlayerAndLetsTheLookGo) {
    EXPECT_EQ(Eval("return _BTL_LookPlayer(1)"), "false") << "no battle";
    UsePictureFloor({"######", "#1111#", "#1111#", "######"});
    ASSERT_TRUE(create_battle(false, false));
    system_t& b = *current_battle();
    b.look_light = std::make_shared<int32_t>(0);
    b.look_moved = true;
    std::weak_ptr<int32_t> light = b.look_light;
    EXPECT_EQ(Eval("return _BTL_LookPlayer(0.5)"), "false") << "no player";
    EXPECT_FALSE(b.look_light);
    EXPECT_FALSE(b.look_moved);
    Step();
    EXPECT_TRUE(light.expired()) << "the light ends once its moment ran";
    logic::create_player(b, 10, {2, 1}, 4, 5);
    EXPECT_EQ(Eval("return _BTL_LookPlayer()"), "true");
    Step();
}

} // namespace BattleSave_test
