// The battle core: its random state from the game variables, the generators derived from it, construction
// and tear-down, and the fast-forward factor.
#include "app/Settings.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btServices.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "data/GameState.h"
#include "scene/driver.h"
#include "scene/graphic_records.h"
#include "scene/has_adv.h"
#include "tests/support/battle/BattleFixture.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace btSystem_test {

namespace {

using namespace quillon;
using battle::system_t;
using Xorshift::xorshift_t;

class BattleSeeding : public battletest::BattleFixture {};

std::vector<int32_t> Record() {
    std::vector<int32_t> v(12, 0);
    v[6] = 0x00030005;
    v[7] = 1234;
    v[8] = 0x12345678;
    v[9] = int32_t(0x9ABCDEF0u);
    v[10] = 0x0F0F0F0F;
    v[11] = 0x76543210;
    return v;
}

TEST_F(BattleSeeding, ARecordGivesItsGoldenStateAndGenerators) {
    SetVariables(Record());
    const xorshift_t<128> s = system_t::seed_state();
    EXPECT_EQ(s, (xorshift_t<128>{0x13189a34u, 0xfd5df0dbu, 0xf75119c7u, 0x21015f79u}));

    auto battle = MakeBattle();
    EXPECT_EQ(battle->seeds, s);
    struct Case {
        const char* name;
        const xorshift_t<64>& engine;
        uint64_t state;
    };
    const Case cases[] = {
        {"locate", battle->rng_locate, 0xf1b41ae5986352d0ull},
        {"trap", battle->rng_trap, 0x27a5cbcb4d33d7b5ull},
        {"reloc", battle->rng_reloc, 0x175f1e61e7f0b27aull},
        {"item", battle->rng_item, 0x4bde55c6af551260ull},
        {"acquire 1", battle->rng_acquire[0], 0x1571031254c54a91ull},
        {"acquire 2", battle->rng_acquire[1], 0x175f1e61e7f0b27aull},
        {"acquire 3", battle->rng_acquire[2], 0xc5c8d3bf8d50eb05ull},
        {"acquire 4", battle->rng_acquire[3], 0x98a01471a2fb8e7dull},
        {"bomb", battle->rng_bomb, 0x97697a759b24c636ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.engine.state(), c.state) << c.name;
    // The relocation generator and the second acquisition generator start alike.
    EXPECT_EQ(battle->rng_reloc.state(), battle->rng_acquire[1].state());
}

TEST_F(BattleSeeding, ZeroSeedWordsGiveTheFallbackStateWhateverTheFloorWords) {
    for (int32_t v6 : {0, 0x7FFF0000, -1}) {
        for (int32_t v7 : {0, 5, -9}) {
            std::vector<int32_t> v(12, 0);
            v[6] = v6;
            v[7] = v7;
            v[11] = 1; // keeps the list 12 long; set back to zero below
            SetVariables(v);
            data::ivalues()[11] = 0;
            EXPECT_EQ(system_t::seed_state(), (xorshift_t<128>{123456789u, 362436069u, 521288629u, 0u}))
                << v6 << " " << v7;
        }
    }
}

TEST_F(BattleSeeding, TheSeventhVariableSwapsTwoWordsBetweenTheTwoRuns) {
    // Values of variable 7 that share their low five bits (so the step count stays 10 + 3) and differ
    // modulo 7; the remainder takes the sign of the dividend, so negative values swap nothing.
    struct Case {
        int32_t v7;
        int first, second; // the swapped words (x 0 .. w 3), -1 for none
    };
    const Case cases[] = {
        {106, 0, 1}, {170, 0, 2},  {10, 0, 3},    {74, 1, 2},    {138, 1, 3},
        {202, 2, 3}, {42, -1, -1}, {-22, -1, -1}, {-54, -1, -1},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> v = Record();
        v[6] = 0;
        v[7] = c.v7;
        SetVariables(v);
        xorshift_t<128> expected{uint32_t(v[8]), uint32_t(v[9]), uint32_t(v[10]), uint32_t(v[11])};
        const uint64_t steps = (uint32_t(c.v7) & 31) + 3;
        expected.discard(steps);
        uint32_t* words[4] = {&expected.x, &expected.y, &expected.z, &expected.w};
        if (c.first >= 0)
            std::swap(*words[c.first], *words[c.second]);
        expected.discard(steps);
        EXPECT_EQ(system_t::seed_state(), expected) << c.v7;
    }
}

TEST_F(BattleSeeding, SevenVariablesLeaveOutTheSeventhAndTheSeedWords) {
    SetVariables({0, 0, 0, 0, 0, 0, 0x001F0000}); // only variable 6: 31 + 3 steps, no swap
    xorshift_t<128> zero{0, 0, 0, 0};
    zero.discard(68);
    ASSERT_EQ(zero, (xorshift_t<128>{0, 0, 0, 0}));
    EXPECT_EQ(system_t::seed_state(), (xorshift_t<128>{123456789u, 362436069u, 521288629u, 0u}));

    // With eight variables the seventh joins the step count; the seed words still read 0.
    SetVariables({0, 0, 0, 0, 0, 0, 0x001F0000, 3});
    EXPECT_EQ(system_t::seed_state(), (xorshift_t<128>{123456789u, 362436069u, 521288629u, 0u}));
}

TEST_F(BattleSeeding, DerivationRotatesTheChosenWordIntoTheHighHalf) {
    const xorshift_t<128> s{0x80000001u, 2u, 3u, 4u};
    struct Case {
        uint32_t p;
        uint64_t high;
    };
    const Case cases[] = {{0, 0x80000001u}, {1, 4u}, {4, 0x18u}, {33, 4u}, {32, 0x80000001u}, {31, 2u}};
    for (const Case& c : cases)
        EXPECT_EQ(system_t::derive(s, c.p, 0).state(), (c.high << 32) | 0xCBBF7A44u) << c.p;
    xorshift_t<64> stepped = system_t::derive(s, 0, 0);
    stepped.discard(5);
    EXPECT_EQ(system_t::derive(s, 0, 5).state(), stepped.state());
}

class BattleCore : public battletest::BattleFixture {};

TEST_F(BattleCore, ConstructionResetsTheActionSerialTheResultAndTheRestoreBlob) {
    battle::battle_globals().action_serial = 77;
    data::battle_bytes() = {1, 2, 3};
    data::last_result() = data::last_result_t{3, 4, 5, true};
    auto battle = MakeBattle(true, true);
    EXPECT_EQ(battle::logic::action_serial(), 1u);
    EXPECT_TRUE(data::battle_bytes().empty());
    EXPECT_EQ(data::last_result(), data::last_result_t{});
    EXPECT_EQ(data::ivalue_at(19), INT32_MIN);
    EXPECT_EQ(data::ivalue_at(20), INT32_MIN);
    EXPECT_EQ(data::ivalue_at(21), 4);
    EXPECT_FALSE(battle->first_placement);
    EXPECT_TRUE(battle->second);
    EXPECT_EQ(*battle->shared_counter, 1);
    EXPECT_TRUE(std::isnan(battle->stop_1014_factor));
    EXPECT_TRUE(std::isnan(battle->watch_motion_length));
    EXPECT_EQ(battle->general.player_start_cell, -1);
    EXPECT_EQ(battle->presentation_link, presentation);
    // Both set-up tokens keep the core busy until they are let go.
    EXPECT_EQ(battle->setup_token.use_count(), 1);
    EXPECT_EQ(battle->keep_alive_b.use_count(), 1);
}

TEST_F(BattleCore, TheBattleMakesItsOwnUnitsAndAStateWithoutABattleSaysItHasNoMakers) {
    auto battle = MakeBattle(true, true);
    EXPECT_EQ(&battle->makers(), static_cast<battle::unit_makers_t*>(battle.get()));
    battle::battle_state_t alone(true, true);
    EXPECT_THROW(alone.makers(), std::logic_error);
}

TEST_F(BattleCore, TheStageRecordReadsTheFloorVariables) {
    struct Case {
        std::vector<int32_t> v;
        std::array<int32_t, 7> record;
    };
    std::vector<int32_t> boss(13, 0);
    boss[6] = 0x10002;
    boss[7] = 9;
    boss[12] = 0x25100009;
    std::vector<int32_t> deep = boss;
    deep[12] = 0x2510000A;
    deep.resize(19);
    deep[18] = 44;
    std::vector<int32_t> other = boss;
    other[12] = 0x2510000B;
    std::vector<int32_t> short_list(12, 0); // variable 12 is not read
    short_list[11] = 1;
    const Case cases[] = {
        {boss, {0x10002, 9, 0, 1, 0, 0, 0}},
        {deep, {0x10002, 9, 44, 3, 0, 0, 0}},
        {other, {0x10002, 9, 0, 0, 0, 0, 0}},
        {short_list, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SetVariables(c.v);
        auto battle = MakeBattle();
        EXPECT_EQ(*battle->stage_record, c.record);
    }
}

TEST_F(BattleCore, TheDifficultyFlagSetsTheFirstConditionByteAndTheMaskFollowsThePairs) {
    uint8_t row[196] = {};
    info::difficultyinf_t plain(row);
    battle::condition_record_t none(plain);
    EXPECT_EQ(none.combined, 0u);
    row[192] = 1;
    battle::condition_record_t flagged{info::difficultyinf_t(row)};
    EXPECT_EQ(flagged.base[0], 0x7F);
    flagged.base[2] = 0x80;
    flagged.pairs = {{5, 0x100}, {6, 0x10000}};
    flagged.recompute();
    EXPECT_EQ(flagged.combined, 0x101FFu);
    flagged.pairs.clear();
    flagged.recompute();
    EXPECT_EQ(flagged.combined, 0xFFu);
}

// A controller whose answers the test sets.
struct FakeController : battle::controller_link_t {
    bool ready = false;
    bool open = false;
    bool ready_for_input() const override { return ready; }
    bool is_input_open() const override { return open; }
};

TEST_F(BattleCore, FastForwardIsOffExactlyWhileTheInputPhaseIsOpenUnlessSkippingIsOn) {
    auto battle = MakeBattle();
    const DWORD saved = g_settings.btlSkipEnable;
    g_settings.btlSkipEnable = 0;
    EXPECT_EQ(battle->boost_factor(), 5.0); // no controller
    auto controller = std::make_shared<FakeController>();
    battle->player_controller = controller;
    controller->ready = true;
    EXPECT_EQ(battle->boost_factor(), 5.0) << "ready to act, but the input phase is closed";
    EXPECT_NE(battle->keep_alive_b, nullptr);
    g_settings.btlSkipEnable = 1;
    controller->open = true;
    EXPECT_EQ(battle->boost_factor(), 5.0);
    EXPECT_NE(battle->keep_alive_b, nullptr) << "held while skipping is on";
    g_settings.btlSkipEnable = 0;
    EXPECT_EQ(battle->boost_factor(), 1.0);
    EXPECT_EQ(battle->keep_alive_b, nullptr) << "the held set-up token is let go";
    EXPECT_EQ(battle->boost_factor(), 1.0);
    controller.reset();
    EXPECT_EQ(battle->boost_factor(), 5.0) << "the controller is gone";
    g_settings.btlSkipEnable = saved;
}

TEST_F(BattleCore, ThePresentationHandleStandsOnTheBattlesLayerAndDrivesInItsCore) {
    auto battle = MakeBattle();
    ASSERT_TRUE(battle->presentation);
    const Interface::interface_t& handle = *battle->presentation;
    ASSERT_TRUE(handle.owner);
    EXPECT_EQ(handle.implement, handle.owner.get());
    EXPECT_EQ(handle.core, static_cast<core::core_t*>(battle.get()));
    EXPECT_EQ(handle.stage, static_cast<core::has_3d_t*>(battle.get()));
    EXPECT_EQ(handle.implement->adv, static_cast<core::has_adv_t*>(battle.get()));
    EXPECT_EQ(handle.scene_record, &battle->field_view->scene);
    ASSERT_TRUE(handle.main_driver && handle.side_driver);
    EXPECT_EQ(handle.main_driver, handle.driver().get());
    EXPECT_EQ(handle.side_driver, handle.driver2().get());
    EXPECT_EQ(handle.implement->handle, battle->presentation.get());

    // The 3D layer joined the core's advance list once; the presentation and both containers are in it.
    auto count = [&](const void* node) {
        size_t n = 0;
        for (const auto& entry : battle->advancers->entries)
            n += entry.lock().get() == node;
        return n;
    };
    EXPECT_EQ(count(static_cast<advancer::node_t*>(battle->impl)), 1u);
    EXPECT_EQ(count(static_cast<advancer::node_t*>(handle.implement)), 1u);
    EXPECT_EQ(count(static_cast<advancer::node_t*>(handle.driver()->detail.get())), 1u);
    EXPECT_EQ(count(static_cast<advancer::node_t*>(handle.driver2()->detail.get())), 1u);

    // A command behind a wait in the first container runs once the battle's core has stepped past the wait.
    bool ran = false;
    handle.driver()->push(handle.wait_time(0.25))->push(handle.callback([&ran] { ran = true; }));
    inputter::state_t step;
    step.running = step.accepts_input = true;
    step.dt = step.running_dt = 0.2;
    battle->advancers->for_each(step);
    EXPECT_FALSE(ran);
    battle->advancers->for_each(step);
    EXPECT_TRUE(ran);

    // The implementation goes with the battle.
    std::weak_ptr<Interface::implement_t> implement = handle.owner;
    battle.reset();
    EXPECT_TRUE(implement.expired());
}

TEST_F(BattleCore, TheSettleCommandStepsTheAnimationsThirtyTimes) {
    auto battle = MakeBattle();
    // A command pushed into an idle container starts at once.
    battle->push_settle_command();
    ASSERT_EQ(presentation->animation_steps.size(), 30u);
    for (double dt : presentation->animation_steps)
        EXPECT_DOUBLE_EQ(dt, 1.0 / 30.0);
}

TEST_F(BattleCore, RemovalsReachTheScriptsAsKillOrSeize) {
    auto battle = MakeBattle();
    struct Case {
        int32_t outcome;
        bool flag;
        const char* label;
        int32_t result;
    };
    const Case cases[] = {{0, true, "kill", 1},   {-2, false, "kill", 0}, {1, false, "seize", 1},
                          {4, false, "seize", 1}, {2, true, "seize", 0},  {3, true, "seize", 0}};
    for (const Case& c : cases) {
        battle->request_queue().clear();
        battle->hand_over_removal(0x100123, c.outcome, c.flag);
        ASSERT_EQ(battle->request_queue().size(), 1u);
        const core::adv_request_t& request = battle->request_queue().front();
        EXPECT_EQ(request.label, std::optional<std::string>(c.label)) << c.outcome;
        EXPECT_FALSE(request.script) << "the battle's scenario script";
        EXPECT_FALSE(request.onFinish);
        Script::SetWord("BtlParam", 0);
        Script::SetWord("BtlResult", -1);
        request.onStart();
        EXPECT_EQ(Script::GetWord("BtlParam"), 0x100123);
        EXPECT_EQ(Script::GetWord("BtlResult"), c.result) << c.outcome;
    }
    battle->request_queue().clear();
}

TEST_F(BattleCore, TearDownForgetsActiveValetsThatKeepDarkness) {
    data::sections().avalet.edit() = {0x100050, 0x100051};
    auto battle = MakeBattle();
    auto keeper = battletest::MakeUnit(0x20000001, 0x100050, 1);
    keeper->passives = {131};
    auto other = battletest::MakeUnit(0x20000002, 0x100051, 2);
    battle->register_object(keeper);
    battle->register_object(other);
    battle.reset();
    EXPECT_EQ(data::sections().avalet.get(), (data::int_set_t{0x100051}));
    data::sections().avalet.edit().clear();
}

} // namespace

namespace {

using namespace quillon;

class BattleObjects : public battletest::BattleFixture {
  protected:
    void TearDown() override {
        btText::reset();
        BattleFixture::TearDown();
    }
};

TEST_F(BattleObjects, AnObjectIsNamedByTheTextOfItsRowId) {
    testsupport::FakeDataFiles files;
    files.set(u"btText", testsupport::tagged_from_json(R"({"1": {"536875009": "Cave Rat"}})"));
    btText::reset();
    auto rat = battletest::MakeUnit(0x20000010, 0x20001001);
    EXPECT_EQ(std::u16string(rat->name().c_str()), u"Cave Rat");
    EXPECT_EQ(std::u16string(rat->display_name().c_str()), u"Cave Rat");
    auto nameless = battletest::MakeUnit(0x20000011, 0x20001002);
    EXPECT_EQ(nameless->name().length(), 0);
    battletest::FakeUnit rowless;
    EXPECT_EQ(rowless.row_id(), 0);
    EXPECT_EQ(rat->shared_object(), rat);
}

TEST_F(BattleObjects, TheCameraRecordsTheBattleSets) {
    EXPECT_EQ(battle::static_camera().get(), battle::static_camera().get());
    auto battle = MakeBattle();
    ASSERT_TRUE(battle->impl && battle->impl->view);
    const graphic::raw_camera_t& c = *battle->impl->view->camera_ones;
    for (float v : {c.x, c.y, c.z, c.yaw, c.pitch, c.distance})
        EXPECT_EQ(v, 11.0f);
    const graphic::_FLDPERS& p = *battle->impl->view->perspective_factors;
    for (float v : {p.fov, p.aspect, p.zn, p.zf})
        EXPECT_EQ(v, 11.0f);
    std::shared_ptr<graphic::raw_camera_t> slot = battle::static_camera();
    battle::set_camera_values(slot, 1, 2, 3, 4, 5, 6);
    EXPECT_NE(slot, battle::static_camera());
    EXPECT_EQ(slot->distance, 6.0f);
}

TEST_F(BattleObjects, TheStreakChanceIsTheGameDatasDraw) {
    data::streak_rng_t a, b;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(battle::streak_chance(a, 0.4), b.roll(0.4)) << i;
    EXPECT_EQ(a.state.state(), b.state.state());
    EXPECT_EQ(a.streak, b.streak);
}

} // namespace

} // namespace btSystem_test
