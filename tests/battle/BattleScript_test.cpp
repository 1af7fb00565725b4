// The battle's script functions on a real Lua state: each one's answer without a battle, the lifecycle of
// the "Battle" process (creation, running, switching, release), the switches and the queries.
#include "battle/api/BattleServices.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/puppet/puppet_loader.h"
#include "battle/logic/exec_engine.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/player_commands.h"
#include "battle/logic/unit_division.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "qlib/HookRegistry.h"
#include "script/scenario/SavePointCommands.h"
#include "script/scenario/SceneDraw.h"
#include "tests/battle/interface/puppet/PuppetFixture.h"
#include "tests/battle/interface/puppet/RecordingHolder.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/battle/BattleFixture.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace BattleScript_test {

namespace {

using namespace quillon;
using namespace quillon::battle;

class BattleScript : public battletest::BattleFixture {
  protected:
    void SetUp() override {
        BattleFixture::SetUp();
        Script::SetBattleDataBinder(&bind_battle_script);
        Start({});
    }
    void TearDown() override {
        Script::SetBattleDataBinder(nullptr);
        BattleFixture::TearDown();
    }
    system_t& Battle() {
        EXPECT_EQ(Eval("return _BTL_Initialize(false)"), "true");
        return *current_battle();
    }
};

TEST_F(BattleScript, WithoutABattleNothingHappensAndTestersAnswerNo) {
    const char* const calls[][2] = {
        {"_BTL_Run()", "false"},
        {"BTL_IsActive()", "false"},
        {"BTL_IsVisible()", "false"},
        {"BTL_ReserveMutant()", "false"},
        {"BTL_ReserveZako()", "false"},
        {"_BTL_ZakoKotodamaCanceller()", "false"},
        {"_BTL_ZakoYoukonCanceller()", "false"},
        {"_BTL_ZakoYourikiCanceller()", "false"},
        {"_BTL_BossGrabCanceller()", "false"},
        {"BTL_FinishAsSoonAsPossible()", "false"},
        {"BTL_DisableSave()", "false"},
        {"BTL_IsFinishAsSoonAsPossible()", "false"},
        {"_BTL_ReserveWinEvent()", "false"},
        {"BTL_IsRainFloor()", "false"},
        {"BTL_IsSnowFloor()", "false"},
        {"BTL_IsAccelHungry()", "false"},
        {"BTL_GetRoomSizeX()", "0"},
        {"BTL_GetRoomSizeZ()", "0"},
        {"BTL_IsStopTheWorld()", "false"},
        {"BTL_GetDeadTime()", "0"},
        {"BTL_IsBossAlive()", "false"},
        {"BTL_IsStayEnemy()", "false"},
        {"BTL_GetEnemyCount()", "0"},
    };
    data::last_result() = data::last_result_t{};
    for (const auto& call : calls)
        EXPECT_EQ(Eval(std::string("return ") + call[0]), call[1]) << call[0];
    EXPECT_TRUE(Run("_BTL_SetActive(true, false) BTL_SetVisible(true) _BTL_Release()"));
    EXPECT_EQ(current_battle(), nullptr);
    EXPECT_TRUE(scenario::battleVisible);
    EXPECT_TRUE(Run("BTL_SetVisible(false)"));
    EXPECT_FALSE(scenario::battleVisible);
    // Argument errors are the script API's.
    EXPECT_NE(Eval("return _BTL_Initialize(3)").find("argument #1"), std::string::npos);
}

TEST_F(BattleScript, ReservationsAndSwitchesSetTheirFlags) {
    system_t& b = Battle();
    EXPECT_EQ(Eval("return BTL_ReserveMutant(), BTL_ReserveMutant()"), "true,true");
    EXPECT_EQ(b.general.mutant_reserved, 1);
    EXPECT_EQ(Eval("return BTL_ReserveZako(), _BTL_ReserveWinEvent()"), "true,true");
    EXPECT_TRUE(b.general.zako_reserved);
    EXPECT_EQ(b.general.win_event, 2);
    EXPECT_EQ(Eval("return _BTL_ZakoKotodamaCanceller(), _BTL_ZakoYoukonCanceller(), "
                   "_BTL_ZakoYourikiCanceller()"),
              "true,true,true");
    EXPECT_FALSE(b.kotodama_zako || b.youkon_zako || b.youriki_zako);
    EXPECT_TRUE(b.kotodama_boss && b.youkon_boss && b.youriki_boss);
    EXPECT_EQ(Eval("return _BTL_BossGrabCanceller()"), "true");
    EXPECT_FALSE(b.kotodama_boss || b.youkon_boss || b.youriki_boss);
    EXPECT_EQ(Eval("return BTL_IsFinishAsSoonAsPossible(), BTL_FinishAsSoonAsPossible(), "
                   "BTL_IsFinishAsSoonAsPossible()"),
              "false,true,true");
    EXPECT_FALSE(b.save_disabled);
    EXPECT_EQ(Eval("return BTL_DisableSave()"), "true");
    EXPECT_TRUE(b.save_disabled);
}

TEST_F(BattleScript, QueriesReadTheFloorWordsAndTheUnits) {
    system_t& b = Battle();
    struct Case {
        int32_t flags;
        const char* answers; // rain, snow, accel
    };
    const Case cases[] = {{0, "false,false,false"},
                          {1, "true,false,false"},
                          {2, "false,true,false"},
                          {0x401, "true,false,true"},
                          {0x203, "false,false,false"}};
    for (const Case& c : cases) {
        *b.saved_value = c.flags;
        EXPECT_EQ(Eval("return BTL_IsRainFloor(), BTL_IsSnowFloor(), BTL_IsAccelHungry()"), c.answers)
            << c.flags;
    }
    (*b.stage_record)[5] = 12;
    (*b.stage_record)[6] = 9;
    EXPECT_EQ(Eval("return BTL_GetRoomSizeX(), BTL_GetRoomSizeZ()"), "12,9");
    EXPECT_EQ(Eval("return BTL_IsStopTheWorld()"), "false");
    b.condition_record.stw = std::make_unique<condition_record_t::stop_world_t>();
    EXPECT_EQ(Eval("return BTL_IsStopTheWorld()"), "true");
    for (double t :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 2.5}) {
        b.watch_motion_length = t;
        EXPECT_EQ(Eval("return BTL_GetDeadTime()"), std::isfinite(t) ? "2.5" : "0");
    }

    // Units: the player, a plain enemy, a living variant-A boss and a fallen enemy.
    auto player = battletest::MakeUnit(0x20000001, 10);
    player->type = 1;
    auto plain = battletest::MakeUnit(0x20000002, 0x20001001);
    plain->type = 0x01000100;
    auto boss = battletest::MakeUnit(0x20000003, 0x20001003);
    boss->type = 0x02000200;
    auto fallen = battletest::MakeUnit(0x20000004, 0x20001002, 0, false, 0.5);
    fallen->type = 0x01000100;
    for (const auto& u : {player, plain, boss, fallen})
        b.insert_unit(u);
    EXPECT_EQ(b.units_change, 4);
    EXPECT_EQ(Eval("return BTL_GetEnemyCount()"), "3");

    data::last_result() = data::last_result_t{};
    EXPECT_EQ(Eval("return BTL_IsBossAlive()"), "true");
    boss->life_value = 0.9;
    EXPECT_EQ(Eval("return BTL_IsBossAlive()"), "false");
    // With a result the kept byte answers.
    data::last_result() = data::last_result_t{1, 0, 0, true};
    EXPECT_EQ(Eval("return BTL_IsBossAlive()"), "true");
    data::last_result() = data::last_result_t{};

    // Before the second turn enemies always stay; afterwards a living one must.
    b.turn.element[1] = 1;
    plain->life_value = 0;
    EXPECT_EQ(Eval("return BTL_IsStayEnemy()"), "true");
    b.turn.element[1] = 2;
    EXPECT_EQ(Eval("return BTL_IsStayEnemy()"), "false");
    plain->life_value = 1.0;
    EXPECT_EQ(Eval("return BTL_IsStayEnemy()"), "true");
}

TEST_F(BattleScript, SwitchingStepsAndDrawing) {
    Battle();
    battle_body_t* body = battle_body();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->updateEnabled_, 0);
    EXPECT_EQ(body->drawEnabled_, 0);
    struct Case {
        const char* call;
        int32_t run_mode, hold;
        int update;
        const char* active;
    };
    const Case cases[] = {
        {"_BTL_SetActive(false, true)", -1, 1, 1, "false"}, {"_BTL_SetActive(true, false)", 1, 0, 1, "true"},
        {"_BTL_SetActive(false, false)", 0, 0, 0, "false"}, {"_BTL_SetActive(true)", 1, 0, 1, "true"},
        {"_BTL_SetActive(false)", 0, 0, 0, "false"}, // nil reads false
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Run(c.call)) << c.call;
        EXPECT_EQ(body->active_, c.run_mode) << c.call;
        EXPECT_EQ(body->hold_, c.hold) << c.call;
        EXPECT_EQ(body->updateEnabled_, c.update) << c.call;
        EXPECT_EQ(Eval("return BTL_IsActive()"), c.active) << c.call;
    }
    EXPECT_EQ(Eval("BTL_SetVisible(true) return BTL_IsVisible()"), "true");
    EXPECT_EQ(body->drawEnabled_, 1);
    EXPECT_TRUE(scenario::battleVisible);
    EXPECT_EQ(Eval("BTL_SetVisible(false) return BTL_IsVisible()"), "false");
    EXPECT_FALSE(scenario::battleVisible);
}

TEST_F(BattleScript, EveryBattleOfARunStepsOnceRunAndAgainAfterASuspend) {
    int openings = 0;
    set_battle_opening([&](system_t&) { ++openings; });
    for (int round = 0; round < 2; ++round) {
        Battle();
        battle_body_t* body = battle_body();
        EXPECT_EQ(body->updateEnabled_, 0) << round;
        EXPECT_EQ(Eval("return _BTL_Run()"), "true");
        EXPECT_EQ(GetTopProcess(), body);
        EXPECT_EQ(body->updateEnabled_, 1) << round;
        EXPECT_EQ(Eval("return BTL_IsActive()"), "true") << round;
        EXPECT_FALSE(current_battle()->stepping_token) << round;
        // A second run only moves the body to the top and replays the opening.
        EXPECT_TRUE(Run("_BTL_SetActive(false, true)"));
        EXPECT_EQ(Eval("return _BTL_Run()"), "true");
        EXPECT_EQ(body->active_, -1) << round;
    }
    EXPECT_EQ(openings, 4);

    // After a suspend the same body runs again.
    battle_process().suspend();
    battle_body_t* body = battle_body();
    EXPECT_EQ(body->updateEnabled_, 0);
    EXPECT_EQ(Eval("return _BTL_Run()"), "true");
    EXPECT_EQ(body->updateEnabled_, 1);
    EXPECT_EQ(body->active_, 1);
}

// Puppet bodies that hand the battle's back-up the resource set when they were made.
std::shared_ptr<void>& NextBodyResource() {
    static std::shared_ptr<void> resource;
    return resource;
}

class ResourceBody : public puppettest::RecordingHolder {
  public:
    ResourceBody() : resource(NextBodyResource()) {}
    void collect(std::vector<std::shared_ptr<const void>>& out) override { out.push_back(resource); }
    std::shared_ptr<void> resource;
};

std::unique_ptr<puppet::holder_t> MakeResourceBody(int32_t, const puppet::wide_t&, bool, int32_t, int32_t,
                                                   puppet::implement_t*) {
    return std::make_unique<ResourceBody>();
}

TEST_F(BattleScript, TheLastBattlesPuppetResourcesStayWithTheScriptsUntilRelease) {
    testsupport::FakeDataFiles files;
    files.set(u"btActor", testsupport::fld_from_json(battletest::kActorLayout,
                                                     R"([{"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0,
                                                          "width": 1, "height": 2}])"));
    files.set(u"btPuppet", testsupport::tagged_from_json("{}"));
    info::invalidate_master_table(u"btActor");
    puppet::set_holder_maker_for_testing(&MakeResourceBody);

    // One resource behind an actor's puppet, one behind a race's preloaded puppet.
    std::vector<std::weak_ptr<void>> watch;
    Interface::implement_t& presentation = *Battle().presentation->implement;
    for (int i = 0; i < 2; ++i) {
        NextBodyResource() = std::make_shared<std::vector<int>>(1000, i);
        watch.push_back(NextBodyResource());
        Interface::unit_actor_init_t init;
        init.unit = 0x20000001;
        init.race = 1;
        init.cell = {2, 2};
        ASSERT_TRUE(i == 0 ? bool(presentation.create_actor(&init)) : bool(presentation.preload_puppet(1)));
    }
    NextBodyResource().reset();
    // The next battle lets the first go: its resources are kept for the scripts.
    Battle();
    EXPECT_EQ(Eval("return type(btl_backuped_resource)"), "userdata");
    for (const std::weak_ptr<void>& w : watch)
        EXPECT_FALSE(w.expired());
    const char* count = "collectgarbage() return collectgarbage('count')";
    const double before = std::stod(Eval(count));
    EXPECT_TRUE(Run("_BTL_Release()"));
    EXPECT_EQ(current_battle(), nullptr);
    EXPECT_EQ(Eval("return btl_backuped_resource"), "nil");
    for (const std::weak_ptr<void>& w : watch)
        EXPECT_TRUE(w.expired());
    EXPECT_LT(std::stod(Eval(count)), before);

    puppet::set_holder_maker_for_testing(nullptr);
    info::invalidate_master_table(u"btActor");
}

TEST_F(BattleScript, ABattleLoadsModelsThroughOneLoaderAndBacksUpItsAccessoryModels) {
    spritetest::ProgramFolder folder;
    spritetest::FakeDeviceWorld world;
    folder.Write("mesh/PROP.x", puppettest::kProp);
    InstallFieldModels();
    testsupport::FakeDataFiles files;
    files.set(u"btActor", testsupport::fld_from_json(battletest::kActorLayout,
                                                     R"([{"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0,
                                                          "width": 1, "height": 2}])"));
    files.set(u"btPuppet", testsupport::tagged_from_json("{}"));
    info::invalidate_master_table(u"btActor");
    puppet::set_holder_maker_for_testing(&MakeResourceBody);

    system_t& battle = Battle();
    std::shared_ptr<puppet::load_accelerator_storage_t> storage = puppet::load_accelerator_storage_t::lock();
    ASSERT_TRUE(storage) << "the battle keeps the loader's storage";
    EXPECT_NE(std::find(battle.keep_alive.begin(), battle.keep_alive.end(), storage),
              battle.keep_alive.end());
    Interface::unit_actor_init_t init;
    init.unit = 0x20000001;
    init.race = 1;
    init.cell = {2, 2};
    std::shared_ptr<Interface::actor_t> actor = battle.presentation->implement->create_actor(&init);
    ASSERT_TRUE(actor && actor->puppet);
    puppet::implement_t& body = *actor->puppet->impl;
    body.accessories = std::make_unique<std::vector<std::shared_ptr<puppet::implement_t::accessory_t>>>();
    body.accessories->push_back(
        std::make_shared<puppet::implement_t::accessory_t>(0, puppet::wide_t(u"PROP"), nullptr));
    CModel* model = body.accessories->back()->model;
    ASSERT_TRUE(model);
    EXPECT_TRUE(storage->loader) << "the model came through the battle's loader";
    EXPECT_FALSE(storage->in_use);
    model->AddRef(); // the test's own look at it
    actor.reset();
    storage.reset();

    // The next battle lets the first go: its accessory model stays with the scripts until the release.
    Battle();
    const int backed_up = model->refCount;
    EXPECT_GE(backed_up, 2);
    EXPECT_TRUE(Run("_BTL_Release()"));
    Eval("collectgarbage()");
    EXPECT_LT(model->refCount, backed_up) << "the back-up held it";
    model->Release();

    puppet::set_holder_maker_for_testing(nullptr);
    info::invalidate_master_table(u"btActor");
    SetFieldModels(nullptr);
}

TEST_F(BattleScript, ReleaseResetsTheBattleModeValues) {
    Battle();
    battle_globals().battle_mode = true;
    battle_globals().valet_panel = 1;
    info::set_dungeon_style(3, 2, 5, true);
    EXPECT_TRUE(Run("_BTL_Release()"));
    EXPECT_FALSE(battle_globals().battle_mode);
    EXPECT_EQ(battle_globals().valet_panel, 0);
    EXPECT_EQ(info::dungeon_style().style, 0);
    EXPECT_EQ(info::dungeon_style().maze_like, 0);
}

// The latest battle's result reads back as the battle or the script left it: a script tells the floor's stair
// from the cave's mouth by the exit code, and the undecided result (also the one a 0 records) reads -1.
TEST_F(BattleScript, TheLatestResultReadsBackWithItsValue) {
    struct Case {
        data::last_result_t stored;
        const char* script; // run after the result was stored
        const char* answer;
    };
    const Case cases[] = {
        {data::last_result_t{}, "", "-1,0"},
        {data::last_result_t{4, int32_t(0x80000001u), 0, false}, "", "4,-2147483647"},
        {data::last_result_t{4, int32_t(0x80000003u), 0, false}, "", "4,-2147483645"},
        {data::last_result_t{}, "BTL_SetLatestResult(2)", "2,0"},
        {data::last_result_t{1, 7, 0, false}, "BTL_SetLatestResult(0)", "-1,7"},
        {data::last_result_t{}, "BTL_SetLatestResult(4) BTL_SetLatestValue(-2147483647)", "4,-2147483647"},
    };
    for (const Case& c : cases) {
        data::last_result() = c.stored;
        EXPECT_TRUE(Run(c.script)) << c.script;
        EXPECT_EQ(Eval("return BTL_GetLatestResult()"), c.answer) << c.script;
    }
    EXPECT_TRUE(Run("BTL_SetLatestFlags(6)"));
    EXPECT_EQ(data::last_result().flags, 6u);
    data::last_result() = data::last_result_t{};
}

// A valet of the roster is taken into the next battle and left behind again; an id that is not on the roster
// is refused with a log line and the set stays as it was.
TEST_F(BattleScript, OnlyARosterValetIsTakenAlong) {
    constexpr int32_t wisp = 0x20000001, stranger = 0x20000009;
    data::sections().dvalet.edit()[wisp].unit = wisp;
    data::sections().avalet.edit().clear();
    const char* const calls[][2] = {
        {"BTL_IsValetActive(0x20000001)", "false"},         {"BTL_SetValetActive(0x20000001)", "true"},
        {"BTL_SetValetActive(0x20000001, true)", "false"}, // already along
        {"BTL_IsValetActive(0x20000001)", "true"},          {"BTL_SetValetActive(0x20000001, false)", "true"},
        {"BTL_SetValetActive(0x20000001, false)", "false"}, {"BTL_IsValetActive(0x20000001)", "false"},
    };
    for (const auto& call : calls)
        EXPECT_EQ(Eval(std::string("return ") + call[0]), call[1]) << call[0];
    testsupport::LogCapture log;
    EXPECT_EQ(Eval("return BTL_SetValetActive(0x20000009)"), "false");
    EXPECT_TRUE(log.contains("BTL_SetValetActive: no valet " + std::to_string(stranger))) << log.text();
    EXPECT_TRUE(data::sections().avalet.get().empty());
    data::sections().dvalet.edit().clear();
}

} // namespace

namespace {

using namespace quillon;

// The program's battle services stay installed for the life of the program; the tests after this one run on
// the bench's own, so everything installed here is taken back.
class BattleServices : public battletest::BattleFixture {
  protected:
    void TearDown() override {
        btText::reset();
        data::set_battle_texts(nullptr);
        // What the battle's wiring installed goes with the test.
        Script::SetBattleDataBinder(nullptr);
        quillon::hooks::reset_all_hooks_for_testing();
        scenario::drawManualOverlays = nullptr;
        battletest::BattleFixture::TearDown(); // forgets the opening
    }
};

TEST_F(BattleServices, TheResetHooksReleaseTheBattleDropTheCachesAndForgetTheTexts) {
    battle::install();
    EXPECT_EQ(Script::BattleDataBinder(), &battle::bind_battle_script);
    ASSERT_TRUE(battle::initialize_battle(false));
    battle::battle_globals().config70 = 2.0f;
    battle::battle_globals().save_pending = true;
    data::run_reset_hook(data::reset_hook_t::release_battle_process);
    EXPECT_EQ(battle::current_battle(), nullptr);
    data::run_reset_hook(data::reset_hook_t::clear_battle_count_cache);
    EXPECT_FALSE(battle::battle_globals().config70);
    EXPECT_TRUE(battle::battle_globals().save_pending); // not a cache
    testsupport::FakeDataFiles files;
    files.set(u"btText", testsupport::tagged_from_json(R"({"1": {"1": "old"}})"));
    data::run_reset_hook(data::reset_hook_t::reset_battle_texts);
    EXPECT_EQ(data::battle_texts().text(1, 1), u"old");
    files.set(u"btText", testsupport::tagged_from_json(R"({"1": {"1": "new"}})"));
    data::run_reset_hook(data::reset_hook_t::reset_battle_texts);
    EXPECT_EQ(data::battle_texts().text(1, 1), u"new");
}

} // namespace

} // namespace BattleScript_test
