// The cockpit's panels on the recording device: the slide of movable panels and the animated numbers, the
// player's HP, MP and TP panels, the floor number and the caption bands, the valet column with its single
// relocation per step and the DP panel, and the pop-ups over cells.
#include "app/D3DApplication.h"
#include "battle/interface/actor/actor_table.h"
#include "battle/interface/deviltry_sets.h"
#include "battle/interface/hud/caption_drawer.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/dp_drawer.h"
#include "battle/interface/hud/player_drawers.h"
#include "battle/interface/hud/pop_any.h"
#include "battle/interface/hud/valet_panels.h"
#include "battle/interface/interface_t.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"
#include "scene/core.h"
#include "scene/graphic_records.h"
#include "scene/has_3d.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/ConfigStore.h"
#include "tests/support/battle/HudFixture.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/ui/UiFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace CockpitPanels_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class CockpitPanelsTest : public battletest::HudTest {
  protected:
    void SetUp() override {
        HudTest::SetUp();
        SetConfig({});
        files.set(u"btUnit",
                  battletest::BenchTable("unit", R"([{"id": 7, "group": 1234}, {"id": 8, "group": 0}])"));
        info::invalidate_master_table(u"btUnit");
        files.set(u"btActor", testsupport::fld_from_json(battletest::kActorLayout, R"([
            {"race": 1, "kind": 83, "sprite_no": 1, "scale": 2.0, "popup_scale": 1.5}])"));
        info::invalidate_master_table(u"btActor");
        SetDpMaximum(300);
    }
    void TearDown() override {
        battle::deviltry_sets().all.reset();
        info::invalidate_master_table(u"btUnit");
        info::invalidate_master_table(u"btActor");
        btConfig::reset();
        HudTest::TearDown();
    }
    void SetConfig(const std::map<uint32_t, std::string>& entries) {
        files.set(u"btConfig", testsupport::tagged_from_json(battletest::ConfigStoreJson(entries)));
        btConfig::reset();
    }
    static void SetDpMaximum(int32_t maximum) {
        auto set = std::make_unique<info::deviltry_set_t>();
        set->max_cost = maximum;
        battle::deviltry_sets().all = std::move(set);
    }
    // The translation a drawer's bone holds.
    static D3DXVECTOR2 At(const draw::has_bone_t& drawer) {
        return drawer.bone ? D3DXVECTOR2(drawer.bone->_41, drawer.bone->_42) : D3DXVECTOR2(0, 0);
    }
    // The glyph codes a number text shows.
    static std::vector<int32_t> Codes(widget::image_text_t& text) {
        text.prepare(uitest::context());
        return text.codes();
    }
    template <class T> T* Owned() {
        for (const auto& node : *core->owned)
            if (auto* t = dynamic_cast<T*>(node.get()))
                return t;
        return nullptr;
    }
    void StepFor(double seconds, double dt) {
        const int n = int(std::lround(seconds / dt));
        for (int i = 0; i < n; ++i)
            Step(dt);
    }
    void MakeDrawers(double hp = 50, double maximum_hp = 100) {
        Cockpit().make_drawers(1, 12, cockpit_stats_t{hp, 2, 40}, cockpit_stats_t{maximum_hp, 5, 100}, 3);
    }

    testsupport::FakeDataFiles files;
};

// ---- the framework ----

TEST_F(CockpitPanelsTest, SlidesMoveBySquareRootSpeedAndEndWithinOneUnit) {
    auto panel = pre_shared::make_pre_shared<movable_widgets_drawer_t>(core.get(), D3DXVECTOR2(0, 0));
    EXPECT_EQ(panel->owner, core->owned.get()) << "the core's self-removal list owns it";
    panel->move_to(D3DXVECTOR2(100, 0), false, false);
    EXPECT_EQ(panel->position.x, 100.0f) << "the position is the destination at once";
    Step(1.0 / 60.0);
    ASSERT_TRUE(panel->slide);
    EXPECT_NEAR(panel->slide->from_x, 50.0 * 10.0 / 60.0, 1e-9);
    EXPECT_FLOAT_EQ(At(*panel).x, float(50.0 * 10.0 / 60.0)) << "the translation of the new point";
    // A step too small to move a whole unit keeps the translation object.
    const graphic::matrix_ptr before = panel->bone;
    Step(1e-5);
    EXPECT_EQ(panel->bone, before);
    // Exactly one unit away: the slide ends in that step.
    panel->slide->from_x = 99.0;
    Step(1.0 / 60.0);
    EXPECT_FALSE(panel->slide);
    EXPECT_EQ(At(*panel).x, 100.0f);
    // To the current position: nothing, unless the panel is to leave, which it does at the next live step.
    panel->move_to(D3DXVECTOR2(100, 0), false, false);
    EXPECT_FALSE(panel->slide);
    std::weak_ptr<movable_widgets_drawer_t> weak = panel;
    panel->move_to(D3DXVECTOR2(100, 0), false, true);
    panel.reset();
    Step(0.1, false);
    EXPECT_FALSE(weak.expired()) << "held steps do nothing";
    Step(0.1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(CockpitPanelsTest, AnimatedNumbersShowAtOnceJumpOrEaseIn) {
    gauge_value_t value;
    EXPECT_TRUE(value.set(0, false)) << "a fresh record shows its first value as a change, even 0";
    EXPECT_EQ(value.displayed, 0.0);
    EXPECT_FALSE(value.animating);
    EXPECT_FALSE(value.set(100, false));
    EXPECT_TRUE(value.animating);
    ASSERT_TRUE(value.step(0.1));
    EXPECT_NEAR(value.displayed, std::pow(100.0, 0.75) * 0.1 * 15.0, 1e-9);
    value.displayed = 99.5;
    EXPECT_TRUE(value.step(0.1)) << "less than one away snaps";
    EXPECT_EQ(value.displayed, 100.0);
    EXPECT_FALSE(value.animating);
    EXPECT_TRUE(value.set(40, true));
    EXPECT_EQ(value.displayed, 40.0);
    EXPECT_TRUE(value.step(0.0)) << "a jump reports a change on the next step";
    EXPECT_FALSE(value.step(0.1));
    gauge_value_t fresh;
    EXPECT_EQ(shown_of(fresh), 0) << "NaN never reaches an int conversion";
    EXPECT_EQ(truncated_int(1e12), INT32_MAX);
}

// ---- the player's panels ----

TEST_F(CockpitPanelsTest, TheCharacterPanelClampsHpAndTurnsToThePinchColour) {
    MakeDrawers(0, 0);
    pc_drawer_t& pc = *Cockpit().pc_drawer;
    EXPECT_EQ(Codes(*pc.current_text), std::vector<int32_t>{0});
    EXPECT_EQ(Codes(*pc.maximum_text), (std::vector<int32_t>{10, 1})) << "the separator and maximum 1";
    EXPECT_EQ(pc.gauge->value(), 0.0);
    EXPECT_EQ(pc.gauge->maximum(), 1.0);
    EXPECT_EQ(At(pc), D3DXVECTOR2(0, 10));

    // Without btConfig 26 the gauge keeps its colour at any ratio.
    EXPECT_FALSE(pc.set_hp(0, 1, true));
    EXPECT_TRUE(pc.set_hp(20, 100, true));
    pc.update_loss();
    Step(0.1);
    EXPECT_EQ(Codes(*pc.current_text), (std::vector<int32_t>{2, 0})) << "a jump redraws without animation";
    EXPECT_EQ(pc.gauge->color(), 0xff36c100u);
    SetConfig({{26, "0.25"}});
    pc.update_loss();
    EXPECT_EQ(pc.gauge->color(), 0xfff2be17u);
    pc.set_hp(30, 100, true);
    Step(0.1);
    EXPECT_EQ(pc.gauge->color(), 0xff36c100u);

    // NaN shows 0; a maximum beyond the int range shows the largest int.
    pc.set_hp(kNaN, 1e12, true);
    EXPECT_EQ(pc.hp.value.target, 0);
    EXPECT_EQ(pc.hp.maximum, INT32_MAX);
}

TEST_F(CockpitPanelsTest, TheGaugeFrameIsOneScreenPixelLargerAtAnyScale) {
    const widget::frect_t gauge{136, 23, 252, 27};
    const widget::frect_t one = frame_rect(gauge);
    EXPECT_EQ(one.left, 136.0f - std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(one.bottom, 27.0f + std::nextafter(1.0f, 2.0f));
    D3DPRESENT_PARAMETERS& pp = D3DApplication::Get()->presentParameters;
    const D3DPRESENT_PARAMETERS saved = pp;
    pp.BackBufferWidth = 1920;
    pp.BackBufferHeight = 1080;
    const widget::frect_t wide = frame_rect(gauge);
    pp = saved;
    EXPECT_NEAR((wide.right - gauge.right) * 1.5f, 1.0f, 1e-4f);
    EXPECT_GE((wide.right - gauge.right) * 1.5f, 1.0f);
}

TEST_F(CockpitPanelsTest, MpPipsZigZagAndFlash) {
    MakeDrawers();
    mp_drawer_t& mp = *Cockpit().mp_drawer;
    ASSERT_EQ(mp.pips.size(), 5u);
    EXPECT_EQ(mp.pips[0]->position(), D3DXVECTOR2(109, 9));
    EXPECT_EQ(mp.pips[1]->position(), D3DXVECTOR2(120, 21));
    EXPECT_EQ(mp.pips[2]->position(), D3DXVECTOR2(131, 9));
    EXPECT_EQ(At(mp), D3DXVECTOR2(280, 10));
    mp.set_mp(9, 3, false);
    EXPECT_EQ(mp.pips.size(), 3u) << "a value above the maximum fills every pip";
    EXPECT_EQ(mp.value, 3);
    mp.set_mp(0, 0, false);
    EXPECT_TRUE(mp.pips.empty());

    const size_t children = mp.held.size();
    mp.mp_flash(3, *core);
    ASSERT_EQ(mp.held.size(), children + 1);
    auto image = std::static_pointer_cast<widget::image_box_t>(mp.held.back());
    EXPECT_EQ(image->position(), D3DXVECTOR2(109 + 22 + 11, 21));
    Step(0.1875); // t = sqrt(0.25) = 0.5
    EXPECT_FLOAT_EQ(image->scale().x, 2.5f);
    EXPECT_DOUBLE_EQ(image->alpha(), 0.5);
    StepFor(0.5625, 0.1875);
    EXPECT_EQ(mp.held.size(), children) << "gone at 0.75 s";
}

TEST_F(CockpitPanelsTest, TpAndFloorNumbers) {
    Cockpit().make_drawers(1, 1, cockpit_stats_t{1, 0, 250}, cockpit_stats_t{1, 0, 100}, -4);
    EXPECT_EQ(Codes(*Cockpit().tp_drawer->number), (std::vector<int32_t>{1, 0, 0})) << "above the maximum";
    EXPECT_EQ(At(*Cockpit().tp_drawer), D3DXVECTOR2(1280, 10));
    Cockpit().tp_drawer->set_tp(40);
    StepFor(2.0, 0.1);
    EXPECT_EQ(Codes(*Cockpit().tp_drawer->number), (std::vector<int32_t>{4, 0}));
    EXPECT_EQ(Cockpit().floor_drawer->floor, 1);
    EXPECT_EQ(Codes(*Cockpit().floor_drawer->number), std::vector<int32_t>{1});
    EXPECT_EQ(At(*Cockpit().floor_drawer), D3DXVECTOR2(1280, 50));
}

// ---- captions ----

TEST_F(CockpitPanelsTest, TheNewestLivingCaptionShowsAndFadesTakeHalfASecond) {
    MakeDrawers();
    caption_drawer_t& band = *Cockpit().caption_narrow;
    auto older = std::make_shared<int>(1), newer = std::make_shared<int>(2);
    Cockpit().caption(u"older", u"", older, false);
    EXPECT_EQ(band.state, caption_drawer_t::fading_in);
    Step(0.25);
    EXPECT_DOUBLE_EQ(band.group->alpha, 0.5);
    Cockpit().caption(u"newer", u"", newer, false);
    Step(0.25);
    EXPECT_EQ(band.state, caption_drawer_t::showing);
    EXPECT_EQ(std::u16string(band.line0->text().c_str()), u"newer");
    EXPECT_FALSE(band.line1) << "the narrow band has one line";
    newer.reset();
    Step(0.1);
    EXPECT_EQ(std::u16string(band.line0->text().c_str()), u"older") << "back without a fade";
    EXPECT_DOUBLE_EQ(band.group->alpha, 1.0);
    older.reset();
    Step(0.1);
    EXPECT_EQ(band.state, caption_drawer_t::fading_out);
    EXPECT_NEAR(band.group->alpha, 0.8, 1e-12);
    // Queued while fading out: it fades back in from where it is.
    auto again = std::make_shared<int>(3);
    Cockpit().caption(u"again", u"", again, false);
    Step(0.1);
    EXPECT_NEAR(band.group->alpha, 1.0, 1e-12);
    again.reset();
    StepFor(0.6, 0.1);
    EXPECT_EQ(band.state, caption_drawer_t::idle);
    EXPECT_FALSE(band.line0);
    EXPECT_FALSE(band.left_band);
    Cockpit().caption(wstring_t(), wstring_t(), again, false);
    EXPECT_TRUE(band.queue.empty()) << "no texts, nothing queued";
}

TEST_F(CockpitPanelsTest, AWideCaptionShowsAtOnceAndTakesTheMatchingNarrowOwner) {
    MakeDrawers();
    auto owner = std::make_shared<int>(1), wide_owner = std::make_shared<int>(2);
    Cockpit().caption(u"Level up", u"", owner, false);
    Step(0.5);
    Cockpit().caption(u"Level up", u"<icon> 2", wide_owner, true);
    caption_drawer_t& wide = *Cockpit().caption_wide;
    EXPECT_DOUBLE_EQ(wide.group->alpha, 1.0);
    ASSERT_TRUE(wide.line1);
    EXPECT_EQ(std::u16string(wide.line1->text().c_str()), u"<icon> 2");
    EXPECT_EQ(wide.line1->nominal_size(), 18);
    EXPECT_TRUE(wide.line1->draw_flags & 0x800);
    EXPECT_EQ(wide.left_band->rect(), (widget::frect_t{-640, 0, 0, 37}));
    Step(0.1);
    EXPECT_EQ(Cockpit().caption_narrow->state, caption_drawer_t::fading_out)
        << "the narrow one lost its owner";
    wide_owner.reset();
    Step(0.01);
    EXPECT_EQ(wide.state, caption_drawer_t::idle) << "the wide band vanishes at once";
    EXPECT_EQ(wide.group->alpha, 0.0);
}

// ---- the valet column and the DP panel ----

TEST_F(CockpitPanelsTest, ValetsAddedInOneStepRelocateOnceIntoSortedRows) {
    MakeDrawers();
    cockpit_t& c = Cockpit();
    c.add_valet_panel(501, 3, false, 10, 20);
    c.add_valet_panel(502, 4, true, 15, 20);
    const std::shared_ptr<valet_relocater_t> relocater = c.valet_slot.lock();
    ASSERT_TRUE(relocater);
    EXPECT_TRUE(relocater->jump) << "a jump in either request";
    Step(0.01);
    EXPECT_FALSE(relocater->owner) << "gone at the next step";
    auto first = c.find_valet_panel(501), second = c.find_valet_panel(502);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(At(*first), D3DXVECTOR2(0, 78));
    EXPECT_EQ(At(*second), D3DXVECTOR2(0, 104));
    std::shared_ptr<dp_drawer_t> dp = c.dp_drawer.lock();
    ASSERT_TRUE(dp);
    EXPECT_EQ(At(*dp), D3DXVECTOR2(0, 50));

    // Keyed panels first (unsigned key order), flagged ones last.
    int32_t unit = 502;
    c.set_valet_order(9, valet_order_t{1, false}, unit, true);
    unit = 501;
    c.set_valet_order(8, valet_order_t{0, true}, unit, true);
    Step(0.01);
    EXPECT_EQ(At(*second).y, 78.0f);
    EXPECT_EQ(At(*first).y, 104.0f);
    c.add_valet_panel(503, 1, true, 1, 1);
    Step(0.01);
    EXPECT_EQ(At(*c.find_valet_panel(503)).y, 104.0f) << "key -1 before the flagged panel";
    EXPECT_EQ(At(*first).y, 130.0f);

    // A new panel without a jump slides in from the left.
    c.add_valet_panel(504, 1, false, 1, 1);
    Step(0.01);
    auto fourth = c.find_valet_panel(504);
    EXPECT_EQ(fourth->position, D3DXVECTOR2(0, 130)) << "after the other panel without a key";
    EXPECT_EQ(first->position.y, 156.0f);
    ASSERT_TRUE(fourth->slide);
    EXPECT_LT(fourth->slide->from_x, -250.0);
}

TEST_F(CockpitPanelsTest, RemovingTheLastValetHidesTheDpPanelATenthLater) {
    MakeDrawers();
    cockpit_t& c = Cockpit();
    c.add_valet_panel(501, 3, true, 10, 20);
    int32_t unit = 501;
    c.set_valet_order(5, valet_order_t{}, unit, true);
    Step(0.01);
    std::weak_ptr<vl_drawer_t> panel = c.find_valet_panel(501);
    std::weak_ptr<dp_drawer_t> dp = c.dp_drawer;
    c.remove_valet_panel(5, false);
    EXPECT_FALSE(c.find_valet_panel(501));
    Step(0.01);
    ASSERT_FALSE(dp.expired());
    EXPECT_NEAR(dp.lock()->hide_timer, 0.1, 0.0101);
    Step(0.05);
    EXPECT_EQ(dp.lock()->position.x, 0.0f);
    Step(0.06);
    EXPECT_EQ(dp.lock()->position, D3DXVECTOR2(-300, 50)) << "hidden after 0.1 s";
    // A valet arriving while it slides out turns it around.
    c.add_valet_panel(502, 1, false, 1, 1);
    Step(0.01);
    EXPECT_EQ(c.dp_drawer.lock(), dp.lock()) << "the same panel";
    EXPECT_EQ(dp.lock()->position, D3DXVECTOR2(0, 50));
    EXPECT_LT(dp.lock()->hide_timer, 0.0);
    StepFor(3.0, 0.05);
    EXPECT_TRUE(panel.expired()) << "the removed panel slid out and removed itself";
}

TEST_F(CockpitPanelsTest, DpStagesFanOutAndTheNumberFollowsTheDivisor) {
    auto dp = pre_shared::make_pre_shared<dp_drawer_t>(core.get(), 1.0);
    EXPECT_EQ(dp->per_stage, 100);
    for (auto [value, stage] : {std::pair{0, 0}, {100, 0}, {101, 1}, {201, 2}, {300, 2}})
        EXPECT_EQ(dp->stage_of(value), stage) << value;
    dp->set_dp(250, false);
    EXPECT_EQ(Codes(*dp->number), (std::vector<int32_t>{2, 5, 0, 10})) << "the number and its suffix";
    EXPECT_EQ(dp->rows[0].frame->position(), D3DXVECTOR2(91, 22));
    EXPECT_EQ(dp->rows[0].frame->scale(), D3DXVECTOR2(0.8f, 0.8f));
    EXPECT_EQ(dp->rows[1].gauges[2]->position(), D3DXVECTOR2(77, 17));
    EXPECT_EQ(dp->rows[2].gauges[0]->position(), D3DXVECTOR2(63, 11));
    EXPECT_EQ(dp->rows[2].frame->alpha(), 1.0);
    EXPECT_EQ(dp->rows[2].gauges[1]->minimum(), 233.0);
    EXPECT_EQ(dp->rows[2].gauges[1]->maximum(), 266.0);
    EXPECT_EQ(dp->rows[1].gauges[0]->value(), 250.0);
    dp->set_dp(50, true);
    Step(0.01);
    EXPECT_EQ(dp->rows[1].frame->alpha(), 0.0) << "rows above the stage hide";
    dp->set_dp(1000, true);
    Step(0.01);
    EXPECT_EQ(shown_of(dp->dp), 300) << "clamped to the maximum";

    SetConfig({{42, "10"}});
    auto tenth = pre_shared::make_pre_shared<dp_drawer_t>(core.get(), 1.0);
    tenth->set_dp(30, false);
    EXPECT_EQ(Codes(*tenth->number), (std::vector<int32_t>{3, 0, 0, 10}));
    SetConfig({{42, "0"}});
    auto zero = pre_shared::make_pre_shared<dp_drawer_t>(core.get(), 1.0);
    EXPECT_EQ(zero->divisor, 100) << "0 counts as the default";

    // A DP set of maximum 2: one DP per stage, and nothing divides by zero.
    SetDpMaximum(2);
    auto small = pre_shared::make_pre_shared<dp_drawer_t>(core.get(), 1.0);
    EXPECT_EQ(small->per_stage, 1);
    EXPECT_EQ(small->stage_of(0), 0);
    EXPECT_EQ(small->stage_of(1), 0);
    EXPECT_EQ(small->stage_of(2), 1);
}

// ---- pop-ups ----

class PopUpTest : public CockpitPanelsTest {
  protected:
    void SetUp() override {
        CockpitPanelsTest::SetUp();
        stratum::set_grid_size(10, 10);
        Presentation();
        Look(0.0f);
    }
    // A fixed camera looking at (x, 0, 0) from above and behind, as the last 3D frame saw it (set again
    // before every step: the stage's own camera takes the device's transforms over).
    void Look(float x) {
        const D3DXVECTOR3 eye(x, 50, -50), at(x, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        Apply();
    }
    void Apply() {
        D3DXMATRIX projection;
        D3DXMatrixPerspectiveFovLH(&projection, 0.785398f, 16.0f / 9.0f, 1.0f, 1000.0f);
        graphic::device()->SetTransform(D3DTS_VIEW, &view);
        graphic::device()->SetTransform(D3DTS_PROJECTION, &projection);
        D3DVIEWPORT9 viewport{0, 0, 1280, 720, 0, 1};
        graphic::device()->SetViewport(&viewport);
        core::update_view_snapshot();
    }
    void Tick(double dt) {
        Apply();
        Step(dt);
    }
    void Run(double seconds, double dt) {
        const int n = int(std::lround(seconds / dt));
        for (int i = 0; i < n; ++i)
            Tick(dt);
    }
    D3DXMATRIX view;
    void TearDown() override {
        core::view_snapshot = core::view_snapshot_t{};
        stratum::clear_grid_size();
        CockpitPanelsTest::TearDown();
    }
    POP_ANY::pop_any_t* Pop() { return Owned<POP_ANY::pop_any_t>(); }
};

TEST_F(PopUpTest, PresetZeroGrowsFadesInRisesHoldsAndFadesOut) {
    Cockpit().pop_any(7, {4, 4}, 0, 0);
    POP_ANY::pop_any_t* pop = Pop();
    ASSERT_TRUE(pop);
    auto* shape = dynamic_cast<POP_ANY::image_shape_t*>(pop->shape.get());
    ASSERT_TRUE(shape);
    EXPECT_NEAR(shape->image->scale().x, std::pow(0.25, 0.2), 1e-6);
    EXPECT_EQ(shape->image->alpha(), 0.0);
    EXPECT_FALSE(shape->image->round());
    EXPECT_EQ(shape->image->priority, draw::priority_id(0x7FFF8006));
    const float start_y = shape->image->position().y;
    Run(0.5, 0.05);
    EXPECT_NEAR(shape->image->alpha(), 1.0, 1e-9) << "opaque at 0.5 s";
    Run(0.1, 0.05);
    EXPECT_NEAR(shape->image->scale().x, 1.0, 1e-6) << "full size at 0.6 s";
    Run(0.8, 0.05);
    EXPECT_NEAR(shape->image->position().y, start_y - 75.0f, 1e-3) << "the top of the rise at 1.4 s";
    Run(0.75, 0.05);
    EXPECT_NEAR(shape->image->alpha(), 1.0, 1e-9) << "held until 2.17 s";
    Run(0.1, 0.05);
    EXPECT_LT(shape->image->alpha(), 1.0) << "fading from 2.17 s";
    Run(0.3, 0.05);
    EXPECT_FALSE(Pop()) << "gone at 2.5 s";
}

TEST_F(PopUpTest, TheEffectFiresNearTheEndAndPresetsFallBackToOne) {
    Cockpit().pop_any(7, {4, 4}, 0, 501);
    POP_ANY::pop_any_t* pop = Pop();
    ASSERT_TRUE(pop && pop->request);
    EXPECT_EQ(pop->request->kind, 82);
    EXPECT_EQ(pop->request->area, (stratum::grid_rect{{4, 4}, {5, 5}}));
    Run(2.0, 0.25);
    EXPECT_TRUE(pop->request);
    Tick(0.25);
    EXPECT_FALSE(pop->request) << "fired in the first update from 2.2 s";
    Run(0.5, 0.05);

    Cockpit().pop_any(7, {4, 4}, 2, 501);
    pop = Pop();
    EXPECT_EQ(pop->motion, &POP_ANY::motion_preset(2));
    auto* shape = dynamic_cast<POP_ANY::image_shape_t*>(pop->shape.get());
    EXPECT_FLOAT_EQ(shape->image->scale().x, 0.66f) << "preset 2 keeps one scale";
    EXPECT_EQ(shape->image->alpha(), 1.0) << "opaque at once";
    Run(0.375, 0.125);
    EXPECT_TRUE(pop->request);
    Tick(0.125);
    EXPECT_FALSE(pop->request) << "fired in the first update from 0.4 s";
    Run(0.5, 0.05);

    for (int32_t preset : {7, -1, 1})
        EXPECT_EQ(&POP_ANY::motion_preset(preset), &POP_ANY::motion_preset(1));
    Cockpit().pop_any(99, {4, 4}, 0, 0);
    EXPECT_FALSE(Pop()) << "a row missing from btUnit";
    Cockpit().pop_any(8, {4, 4}, 0, 0);
    ASSERT_TRUE(Pop());
    EXPECT_FALSE(dynamic_cast<POP_ANY::image_shape_t*>(Pop()->shape.get())->image->texture())
        << "picture field 0: image id 0";
}

TEST_F(PopUpTest, APopUpFollowsTheCameraAndHidesOverAnUnsetCell) {
    Cockpit().pop_image({4, 4}, 1014);
    POP_ANY::pop_any_t* pop = Pop();
    auto* shape = dynamic_cast<POP_ANY::image_shape_t*>(pop->shape.get());
    Tick(0.05);
    const D3DXVECTOR2 before = shape->image->position();
    Look(10.0f);
    Tick(0.05);
    EXPECT_LT(shape->image->position().x, before.x - 10.0f) << "the camera moved right";
    Run(2.5, 0.05);

    Cockpit().pop_any(7, stratum::unset_point, 0, 501);
    pop = Pop();
    shape = dynamic_cast<POP_ANY::image_shape_t*>(pop->shape.get());
    Run(1.0, 0.05);
    EXPECT_EQ(shape->image->alpha(), 0.0) << "hidden but alive";
    EXPECT_TRUE(std::isnan(pop->world.x));
    Run(1.25, 0.05);
    EXPECT_FALSE(pop->request) << "it still fires its effect";
    Run(0.5, 0.05);
    EXPECT_FALSE(Pop()) << "and times out";
}

TEST_F(PopUpTest, APuppetPopScalesItsFigureIntoScreenPixels) {
    const actorinf_t row = *actor_row(1);
    Cockpit().pop_puppet({4, 4}, row);
    POP_ANY::pop_any_t* pop = Pop();
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->motion, &POP_ANY::motion_preset(3));
    auto* shape = dynamic_cast<POP_ANY::shape_ex*>(pop->shape.get());
    ASSERT_TRUE(shape);
    EXPECT_FLOAT_EQ(shape->scale, 0.0f) << "btConfig 82 of 0";
    Run(2.6, 0.1);
    SetConfig({{82, "null"}});
    Cockpit().pop_puppet({4, 4}, row);
    EXPECT_FLOAT_EQ(dynamic_cast<POP_ANY::shape_ex*>(Pop()->shape.get())->scale, 2.0f * 1.5f * 0.5f);
    Run(2.6, 0.1);
    SetConfig({{82, "0.25"}});
    Cockpit().pop_puppet({4, 4}, row);
    EXPECT_FLOAT_EQ(dynamic_cast<POP_ANY::shape_ex*>(Pop()->shape.get())->scale, 2.0f * 1.5f * 0.25f);
}

} // namespace

} // namespace CockpitPanels_test
