// The HUD commands of the presentation handle: the gauge change a hit shows, the player's and the valets'
// gauges set when a command is driven (never when it is made), the TP threshold, muted log lines, captions,
// the pop-up picture ids and the radar's ping reset.
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/deviltry_sets.h"
#include "battle/interface/gauge_change.h"
#include "battle/interface/hud/caption_drawer.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/hud_commands.h"
#include "battle/interface/hud/player_drawers.h"
#include "battle/interface/hud/radar_t.h"
#include "battle/interface/hud/valet_panels.h"
#include "battle/interface/interface_t.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"
#include "scene/driver.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/ConfigStore.h"
#include "tests/support/battle/HudFixture.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

namespace HudCommands_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

TEST(GaugeChangeTest, AHitThatEmptiesOrAHealThatFillsShowsAtLeastTheWholeSwing) {
    const struct {
        double from, to, max, delta;
        bool full;
        int32_t shown;
    } cases[] = {
        {10, -5, 30, -15, false, -15},    // overkill: the computed damage
        {10, 0, 30, -3, false, -10},      // emptied: the whole remaining value
        {20, 30, 30, 4, false, 10},       // filled: the missing amount
        {20, 30, 30, 50, true, 50},       // a full swing of a larger heal
        {10, 7, 30, -3, false, -3},       // neither: the difference
        {10, 7, 30, 0, true, -3},         // full without a computed change: the difference
        {10, 7, 30, -1, true, -10},       // full: at least the whole value
        {10.9, 7.9, 30, -3.9, false, -3}, // whole numbers first
    };
    for (const auto& c : cases) {
        gauge_change_t g;
        g.from = c.from, g.to = c.to, g.max = c.max, g.delta = c.delta, g.full = c.full;
        EXPECT_EQ(g.shown_delta(), c.shown) << c.from << " " << c.to << " " << c.delta;
    }
}

class HudCommandsTest : public battletest::HudTest {
  protected:
    void SetUp() override {
        HudTest::SetUp();
        SetConfig({{27, "0.28"}});
        files.set(u"btActor", testsupport::fld_from_json(battletest::kActorLayout, R"([
            {"race": 1, "kind": 83, "sprite_no": 1, "scale": 2.0, "popup_scale": 1.5},
            {"race": 2, "kind": 70, "sprite_no": 1, "scale": 1.0}])"));
        info::invalidate_master_table(u"btActor");
        auto set = std::make_unique<info::deviltry_set_t>();
        set->max_cost = 300;
        battle::deviltry_sets().all = std::move(set);
    }
    void TearDown() override {
        battle::deviltry_sets().all.reset();
        info::invalidate_master_table(u"btActor");
        btConfig::reset();
        HudTest::TearDown();
    }
    void SetConfig(const std::map<uint32_t, std::string>& entries) {
        files.set(u"btConfig", testsupport::tagged_from_json(battletest::ConfigStoreJson(entries)));
        btConfig::reset();
    }
    void Run(const driver::node_ptr& command) {
        Presentation().driver()->push(command);
        Step(0.01);
    }
    void MakeDrawers() {
        Cockpit().make_drawers(1, 12, cockpit_stats_t{50, 2, 40}, cockpit_stats_t{100, 5, 100}, 3);
    }

    testsupport::FakeDataFiles files;
};

TEST_F(HudCommandsTest, PlayerGaugesChangeWhenTheCommandIsDrivenNotWhenItIsMade) {
    const interface_t& h = Presentation();
    driver::node_ptr early = h.set_pc_hp(30, 100, true);
    Run(early); // no panels yet: nothing happens and nothing breaks
    MakeDrawers();
    cockpit_t& c = Cockpit();
    driver::node_ptr hp = h.set_pc_hp(30, 80, false);
    EXPECT_EQ(c.pc_drawer->hp.value.target, 50) << "made, not driven";
    Run(hp);
    EXPECT_EQ(c.pc_drawer->hp.value.target, 30);
    EXPECT_EQ(c.pc_drawer->hp.maximum, 80);
    Run(h.set_pc_mp(9, -3));
    EXPECT_EQ(c.mp_drawer->maximum, 0) << "a negative maximum counts as 0";
    EXPECT_EQ(c.mp_drawer->value, 0);
    Run(make_mp_callback(h, 4, 5, true));
    EXPECT_EQ(c.mp_drawer->value, 4);
    EXPECT_EQ(c.mp_drawer->shown_value.displayed, 4.0) << "the factory's jump";
    Run(h.set_pc_level(13));
    EXPECT_EQ(c.pc_drawer->level, 13);
    Run(h.set_pc_face(2));
    EXPECT_EQ(c.pc_drawer->unit, 2);
    Run(h.set_dp(150, true));
    EXPECT_EQ(c.dp_value, 150);
    Run(make_dp_callback(h, 90, false));
    EXPECT_EQ(c.dp_value, 90);
}

TEST_F(HudCommandsTest, TpIsLowAtOrBelowTheConfiguredPercentage) {
    const struct {
        int32_t tp, percentage;
        bool low;
    } cases[] = {{29, 28, true}, {57, 56, false}, {58, 57, false},
                 {28, 28, true}, {30, 30, false}, {0, 0, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(tp_percentage(c.tp), c.percentage) << c.tp;
        EXPECT_EQ(tp_is_low(c.tp), c.low) << c.tp;
    }
    SetConfig({});
    EXPECT_TRUE(tp_is_low(0)) << "a missing threshold is 0";
    EXPECT_FALSE(tp_is_low(1));

    SetConfig({{27, "0.28"}});
    MakeDrawers();
    unit_actor_init_t init;
    init.unit = 7;
    init.race = 1;
    init.cell = {2, 2};
    std::shared_ptr<actor_t> actor = Presentation().implement->create_actor(&init);
    ASSERT_TRUE(actor);
    Run(Presentation().set_tp(129, 100, 7, true));
    EXPECT_EQ(Cockpit().tp_drawer->shown_value.target, 100) << "clamped to the maximum";
    EXPECT_EQ(actor->status_display.kind, 3);
    EXPECT_FALSE(actor->status_display.low);
    EXPECT_TRUE(actor->status_display.flag);
    Run(Presentation().set_tp(29, 100, 7, false));
    EXPECT_TRUE(actor->status_display.low);
    Run(Presentation().set_tp(-5, 100, 8, false)); // a unit without an actor: only the number
    EXPECT_EQ(Cockpit().tp_drawer->shown_value.target, 0);
}

TEST_F(HudCommandsTest, ALogLineMutedAtDriveTimeIsNotWritten) {
    const interface_t& h = Presentation();
    auto mute = std::make_shared<uint8_t>(0);
    driver::node_ptr muted = h.log_ex(mute, 1, wstring_t(u"muted"), {});
    *mute = 1;
    Run(muted);
    EXPECT_TRUE(Cockpit().log_history().empty());
    *mute = 0;
    Run(h.log_ex(mute, 2, wstring_t(u"heard"), {}));
    Run(h.log(3, wstring_t(u"plain")));
    Run(make_log_callback(h, 4, wstring_t(u"made")));
    ASSERT_EQ(Cockpit().log_history().size(), 3u);
    EXPECT_EQ(Cockpit().log_history()[0].serial, 2u);
    EXPECT_EQ(Cockpit().log_history()[2].serial, 4u);
}

TEST_F(HudCommandsTest, CaptionsReachTheirBandWithTheirOwner) {
    MakeDrawers();
    const interface_t& h = Presentation();
    auto owner = std::make_shared<int32_t>(0);
    Run(h.caption(wstring_t(u"narrow"), owner, false));
    ASSERT_FALSE(Cockpit().caption_narrow->queue.empty());
    EXPECT_FALSE(Cockpit().caption_narrow->queue.back().wide);
    Run(h.caption_owned(wstring_t(u"wide"), wstring_t(u"second"), owner));
    ASSERT_FALSE(Cockpit().caption_wide->queue.empty());
    EXPECT_TRUE(Cockpit().caption_wide->queue.back().wide);
}

TEST_F(HudCommandsTest, ValetCommandsFindTheirPanelByKeyOrUnitAndDoNothingWithout) {
    MakeDrawers();
    const interface_t& h = Presentation();
    // No panel: nothing happens.
    Run(h.set_valet_hp(5, 10, 20));
    Run(h.set_valet_level(5, 3));
    Run(h.set_valet_hp_by_unit(21, 10, 20));
    Run(h.set_valet_level_by_unit(21, 3));
    Run(h.add_valet_cockpit(5, 21, 4, 30, 40, 1, false));
    std::shared_ptr<vl_drawer_t> panel = Cockpit().find_valet_panel(21);
    ASSERT_TRUE(panel);
    EXPECT_EQ(Cockpit().find_valet_panel_by_key(5), panel);
    EXPECT_EQ(panel->order_key.key, 1);
    Run(h.set_valet_hp(5, 10, 20));
    EXPECT_EQ(panel->hp_state.value.target, 10);
    EXPECT_EQ(panel->hp_state.maximum, 20);
    Run(make_level_callback(h, 5, 6));
    EXPECT_EQ(panel->level, 6);
    Run(h.set_valet_hp_by_unit(21, 15, 20));
    EXPECT_EQ(panel->hp_state.value.target, 15);
    Run(h.set_valet_level_by_unit(21, 7));
    EXPECT_EQ(panel->level, 7);
    Run(h.set_valet_hp(6, 1, 20)); // another key
    EXPECT_EQ(panel->hp_state.value.target, 15);
    // The relocation runs when the command is driven, not at the next step.
    Run(h.relocate_valets());
    EXPECT_TRUE(Cockpit().valet_slot.expired());
}

TEST_F(HudCommandsTest, PopUpPicturesTakeTheirIdFromBitsTwentyToTwentyThree) {
    EXPECT_EQ(pop_image_id(0), 1015);
    EXPECT_EQ(pop_image_id(0x00300000u), 1018);
    EXPECT_EQ(pop_image_id(0xFFF00000u), 1030);
    EXPECT_EQ(pop_image_id(0x000FFFFFu), 1015);
    const size_t before = core->owned->size();
    Run(Presentation().pop_image(0x00100000u, {1, 1}));
    Run(Presentation().pop_image2({1, 1}));
    Run(Presentation().pop_actor_image(2, {1, 1}));  // kind 'F': nothing
    Run(Presentation().pop_actor_image(99, {1, 1})); // no row: nothing
    EXPECT_EQ(core->owned->size(), before + 2);
}

TEST_F(HudCommandsTest, ResettingRadarPingsNeedsARadarAndAKnownKind) {
    const interface_t& h = Presentation();
    Run(h.reset_radar_pings(1)); // no radar yet
    Cockpit().set_radar_mode(2);
    radar_t& radar = *Cockpit().radar;
    radar.ping_counts.fill(4);
    for (int32_t kind : {-1, 14})
        Run(h.reset_radar_pings(kind));
    for (int32_t n : radar.ping_counts)
        EXPECT_EQ(n, 4);
    Run(h.reset_radar_pings(13));
    EXPECT_EQ(radar.ping_counts[13], 0);
    EXPECT_EQ(radar.ping_counts[12], 4);
}

} // namespace

} // namespace HudCommands_test
