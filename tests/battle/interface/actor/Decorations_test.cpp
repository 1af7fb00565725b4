// Decorations of actors with the recording effect catalog on a 10 x 10 grid, the camera at the origin looking
// down +z: auras and their rings, the kept twinkle and the warm-up; condition and emotion marks; the footer's
// gauge, number and visibility; the floating bob and the ignition fades.
#include "app/DIApplication.h"
#include "app/Settings.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/auras.h"
#include "battle/interface/actor/fades.h"
#include "battle/interface/actor/footer.h"
#include "battle/interface/actor/marks.h"
#include "battle/interface/puppet/implement_t.h"
#include "data/MasterTables.h"
#include "scene/graphic_scopes.h"
#include "scene/has_3d.h"
#include "scene/pull_toward_camera.h"
#include "tests/battle/interface/puppet/RecordingHolder.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/effects/RecordingCatalog.h"
#include "ui/widget/font_text.h"
#include "ui/widget/image_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace Decorations_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;
using effecttest::RecordingCatalog;
using puppettest::RecordingHolders;

// Race 1: a body one cell wide; race 2 floats.
const char kRows[] = R"([
    {"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 4},
    {"race": 2, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 4, "flags": 4},
    {"race": 3, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 4, "flags": 16}
])";

// The numbers of a recorded call "Name(P, a, b, ...)".
std::vector<double> Numbers(const std::string& call) {
    std::vector<double> out;
    size_t at = call.find('(') + 1;
    while (at < call.size()) {
        const size_t end = call.find_first_of(",)", at);
        const std::string part = call.substr(at, end - at);
        if (part.find_first_of("0123456789") != std::string::npos && part.find('P') == std::string::npos)
            out.push_back(std::strtod(part.c_str(), nullptr));
        at = end + 1;
    }
    return out;
}

std::string Name(const std::string& call) {
    return call.substr(0, call.find('('));
}

class DecorationsTest : public effecttest::EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        SetEffectCatalog(&catalog);
        stage = std::make_unique<battletest::ActorStage>(kRows);
        stratum::set_grid_size(10, 10);
        core::update_view_snapshot();
        aura_registry().clear();
    }
    void TearDown() override {
        reset_footer_tokens();
        stage.reset();
        stratum::clear_grid_size();
        info::invalidate_master_table(u"btSingly");
        SetEffectCatalog(nullptr);
        EffectTest::TearDown();
    }
    void Singly(const std::string& rows) {
        stage->files.set(u"btSingly", battletest::BenchTable("singly", rows));
        info::invalidate_master_table(u"btSingly");
    }
    std::shared_ptr<actor_t> Make(int32_t unit, int32_t race, stratum::grid_point cell = {3, 2},
                                  int32_t marker = 0, bool field = false) {
        unit_actor_init_t init;
        init.unit = unit;
        init.race = race;
        init.cell = cell;
        init.marker_kind = marker;
        init.field_unit = field;
        init.hideable = true;
        return stage->handle.implement->create_actor(&init);
    }
    void Draw(draw::node_t& node) { node.draw(graphic::draw_context_t(graphic::identity_matrix())); }

    RecordingCatalog catalog;
    RecordingHolders holders;
    std::unique_ptr<battletest::ActorStage> stage;
};

// ---- auras ----

TEST_F(DecorationsTest, EachKindSpawnsItsRingsWithItsSizes) {
    struct kind_case_t {
        int32_t kind;
        const char* spawner;
        int32_t element; // -1: none passed
        float size_factor;
    };
    const kind_case_t cases[] = {
        {1, "SpawnSparkleRing", -1, 0.7f},        {2, "SpawnWateryAuraSparks", -1, 1.2f},
        {3, "SpawnSparkleRing", -1, 0.7f},        {5, "SpawnRedAuraSparks", -1, 1.2f},
        {6, "SpawnPulseAuraSparks", 4, 1.2f},     {7, "SpawnPulseAuraSparks", 1, 1.2f},
        {12, "SpawnPulseAuraSparks", 7, 1.2f},    {13, "SpawnSparkleCircle", -1, 1.2f},
        {14, "SpawnElementAuraSparks", 0, 1.2f},  {20, "SpawnElementAuraSparks", 6, 1.2f},
        {21, "SpawnElementAuraSparks", 12, 1.2f},
    };
    std::shared_ptr<actor_t> a = Make(1, 1);
    for (const kind_case_t& c : cases) {
        SCOPED_TRACE(c.kind);
        catalog.Clear();
        a->set_aura(stage->core.get(), {c.kind, 2.0f, 0.5f}, true);
        stage->Step(0.01);
        ASSERT_EQ(catalog.calls.size(), 1u) << catalog.Outline();
        EXPECT_EQ(Name(catalog.calls[0]), c.spawner);
        const std::vector<double> n = Numbers(catalog.calls[0]);
        ASSERT_EQ(n.size(), c.element < 0 ? 2u : 3u) << catalog.calls[0];
        if (c.element >= 0) {
            EXPECT_EQ(n[0], c.element);
        }
        EXPECT_NEAR(n.back(), 0.5 * c.size_factor, 1e-5) << "the sparkle size";
        EXPECT_GT(n[n.size() - 2], 0.0) << "the ring's radius";
        EXPECT_EQ(catalog.interfaceFlags[0], 1) << "an actor outside field time rings in interface time";
        a->set_aura(stage->core.get(), {c.kind, 1.0f, 1.0f}, false);
    }
    EXPECT_EQ(a->aura_param, D3DXVECTOR2(2.0f, 0.5f)) << "switching off leaves the pair";
}

TEST_F(DecorationsTest, TheRingRadiusGrowsWithTheScaleAndTheRowsSize) {
    Singly(R"([{"id": 33, "effect": 0, "height": 0, "size": 3.5, "height_factor": "NaN", "size_factor": "NaN",
                "camera_offset": 0, "flags": 0}])");
    std::shared_ptr<actor_t> a = Make(1, 1);
    a->set_aura(stage->core.get(), {1, 1.0f, 1.0f}, true);
    stage->Step(0.01);
    a->set_aura(stage->core.get(), {1, 2.0f, 1.0f}, true);
    stage->Step(0.01);
    ASSERT_EQ(catalog.calls.size(), 2u);
    const double r1 = Numbers(catalog.calls[0])[0], r2 = Numbers(catalog.calls[1])[0];
    EXPECT_NEAR(r2, 2.0 * r1, 1e-4);
    // The row's size 3.5 over 1.75, pulled toward the eye by the puppet's forward offset.
    const D3DXVECTOR3 at = a->puppet->impl->position;
    float size = 3.5f / 1.75f * a->puppet->impl->horizontal_scale;
    D3DXVECTOR3 pulled = at;
    graphic::pull_toward_camera(pulled, size, a->puppet->impl->forward_offset);
    EXPECT_NEAR(r1, size, 1e-4);
}

TEST_F(DecorationsTest, BadKindsChangeNothing) {
    std::shared_ptr<actor_t> a = Make(1, 1);
    for (int32_t kind : {22, -1, 1000}) {
        a->set_aura(stage->core.get(), {kind, 3.0f, 3.0f}, true);
        EXPECT_EQ(a->aura_param, D3DXVECTOR2(1.0f, 1.0f)) << kind;
    }
    for (const auto& slot : a->auras)
        EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(log.contains("Aura kind 22"));
}

TEST_F(DecorationsTest, ConditionsTakeTheLargestPairPerKindAndRemakeTheirAuras) {
    std::shared_ptr<actor_t> a = Make(1, 1);
    a->set_conditions({}, {{5, 1.0f, 0.2f}, {5, 0.5f, 0.8f}, {2, 1.0f, 1.0f}});
    ASSERT_NE(a->auras[5], nullptr);
    EXPECT_EQ(a->auras[5]->param, D3DXVECTOR2(1.0f, 0.8f));
    EXPECT_NE(dynamic_cast<red_aura_t*>(a->auras[5].get()), nullptr);
    ASSERT_NE(a->auras[2], nullptr);
    const aura_t* before = a->auras[5].get();
    std::weak_ptr<aura_t> gone = a->auras[2];
    a->set_conditions({}, {{5, 1.0f, 1.0f}});
    EXPECT_TRUE(gone.expired()) << "a kind no condition asks for any more is cleared";
    ASSERT_NE(a->auras[5], nullptr);
    EXPECT_NE(a->auras[5].get(), before) << "a kind asked for again is made again";
    EXPECT_EQ(a->condition_auras.size(), 1u);
}

TEST_F(DecorationsTest, APulseFiresOncePerUpdateAndOnlyOverAQuarterFade) {
    std::shared_ptr<actor_t> a = Make(1, 1);
    a->set_aura(stage->core.get(), {1, 1.0f, 1.0f}, true);
    stage->Step(0.0);
    EXPECT_EQ(catalog.calls.size(), 1u) << "the first advancing step fires at once";
    stage->Step(0.5);
    EXPECT_EQ(catalog.calls.size(), 2u) << "one ring however long the step";
    stage->Step(0.05, false);
    EXPECT_EQ(catalog.calls.size(), 2u) << "a step that does not run keeps the rhythm";

    struct fade_case_t {
        float fade;
        size_t rings;
    };
    for (const fade_case_t c : {fade_case_t{0.2f, 0}, fade_case_t{0.25f, 0}, fade_case_t{0.3f, 1}}) {
        catalog.Clear();
        a->puppet->impl->fade = c.fade;
        stage->Step(0.1);
        EXPECT_EQ(catalog.calls.size(), c.rings) << c.fade;
    }
    catalog.Clear();
    std::weak_ptr<aura_t> ring = a->auras[1];
    stage->handle.implement->remove_actor(1);
    a.reset();
    stage->Step(0.1);
    EXPECT_TRUE(catalog.calls.empty()) << "an aura whose actor has gone falls silent";
}

TEST_F(DecorationsTest, ATimeStopHoldsFieldRingsAndTheTwinklesTime) {
    Singly(R"([{"id": 38, "effect": 712, "height": 0, "size": 1, "height_factor": "NaN", "size_factor": "NaN",
                "camera_offset": 0, "flags": 0}])");
    catalog.registerMode = 0; // the kept effect stays outside the table
    std::shared_ptr<actor_t> a = Make(1, 1, {3, 2}, 0, true);
    ASSERT_TRUE(a->in_field);
    a->set_aura(stage->core.get(), {1, 1.0f, 1.0f}, true);
    a->set_aura(stage->core.get(), {4, 1.0f, 1.0f}, true);
    auto* twinkle = dynamic_cast<resident_aura_t*>(a->auras[4].get());
    ASSERT_NE(twinkle, nullptr);
    ASSERT_NE(twinkle->effect.get(), nullptr) << catalog.Outline();
    EXPECT_FALSE(twinkle->effect_in_table);
    auto* kept = static_cast<effecttest::Probe*>(twinkle->effect.get());
    auto token = std::make_shared<int>(0);
    a->take_along(token, true);
    catalog.Clear();
    stage->Step(0.1);
    EXPECT_TRUE(catalog.calls.empty()) << "no rings while the actor stands still";
    EXPECT_EQ(kept->lastDt, 0.0) << "the kept effect's time stands";
    token.reset();
    stage->Step(0.1);
    EXPECT_EQ(catalog.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(kept->lastDt, 0.1);
    std::weak_ptr<aura_t> held = a->auras[4];
    a->set_aura(stage->core.get(), {4, 1.0f, 1.0f}, false);
    EXPECT_TRUE(held.expired());
}

TEST_F(DecorationsTest, AKeptEffectTheTableDeletedIsOnlyForgotten) {
    Singly(R"([{"id": 38, "effect": 712, "height": 0, "size": 1, "height_factor": "NaN", "size_factor": "NaN",
                "camera_offset": 0, "flags": 0}])");
    std::shared_ptr<actor_t> a = Make(1, 1);
    a->set_aura(stage->core.get(), {4, 1.0f, 1.0f}, true);
    auto* twinkle = dynamic_cast<resident_aura_t*>(a->auras[4].get());
    ASSERT_NE(twinkle, nullptr);
    ASSERT_TRUE(twinkle->effect_in_table);
    CEffect::ClearAll(); // the scene ends under the aura
    stage->Step(0.1);
    EXPECT_EQ(twinkle->effect.get(), nullptr);
    a->auras[4].reset(); // and nothing is deleted twice
}

TEST_F(DecorationsTest, WarmUpRunsASecondOfFieldTime) {
    std::shared_ptr<actor_t> field = Make(1, 1, {3, 2}, 0, true);
    std::shared_ptr<actor_t> hud = Make(2, 1, {4, 2});
    field->set_aura(stage->core.get(), {1, 1.0f, 1.0f}, true);
    hud->set_aura(stage->core.get(), {1, 1.0f, 1.0f}, true);
    auto* in_field = new effecttest::Probe(nullptr, "field", 16, 1, 1, 0, 1);
    auto* in_hud = new effecttest::Probe(nullptr, "hud", 16, 2, 1, 0, 1);
    effectUpdateMask = 5;
    warm_up_auras();
    EXPECT_EQ(effectUpdateMask, 5) << "the mask is put back";
    EXPECT_GT(in_field->time, 0.9) << "field effects run about a second";
    EXPECT_EQ(in_hud->time, 0.0) << "the interface group stands";
    // The field ring fires in the first pass and then each time a tenth of a second has run down (four
    // passes of 1/30 s, the third leaving a hair of the period); the other actor's ring is not in field time.
    EXPECT_EQ(catalog.calls.size(), 8u);
    EXPECT_EQ(catalog.interfaceFlags[0], 0) << "field rings are made in field time";
}

TEST(PullTowardCamera, KeepsFiveUnitsAndTheApparentSize) {
    struct pull_case_t {
        float distance, d, expected, size;
    };
    for (const pull_case_t c : {pull_case_t{3.0f, 2.0f, 3.0f, 1.0f}, pull_case_t{20.0f, 2.0f, 18.0f, 0.9f},
                                pull_case_t{6.0f, 2.0f, 5.0f, 5.0f / 6.0f}}) {
        D3DXVECTOR3 p(0.0f, 0.0f, c.distance);
        float size = 1.0f;
        graphic::pull_toward_camera(p, size, c.d, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(p.z, c.expected);
        EXPECT_FLOAT_EQ(size, c.size);
    }
}

// ---- marks ----

TEST_F(DecorationsTest, ConditionMarksTurnTheirPagesInOrder) {
    std::shared_ptr<actor_t> a = Make(1, 1);
    a->set_conditions({7, 3, 7, 5}, {});
    ASSERT_NE(a->conditions, nullptr);
    std::vector<int32_t> pages{a->conditions->current};
    for (int i = 0; i < 4; ++i) {
        stage->Step(0.25);
        stage->Step(0.25);
        pages.push_back(a->conditions->current);
    }
    EXPECT_EQ(pages, (std::vector<int32_t>{3, 5, 7, 3, 5}));

    a->set_conditions({3}, {});
    EXPECT_EQ(a->conditions->current, 3);
    stage->Step(5.0);
    EXPECT_EQ(a->conditions->current, 3) << "one page holds";
    a->set_conditions({3, 9}, {});
    EXPECT_EQ(a->conditions->current, 9) << "a held page turns at once";
    EXPECT_DOUBLE_EQ(a->conditions->timer, 0.5);

    a->set_conditions({3, 5, 7}, {});
    a->set_conditions({3, 5, 7}, {}); // 9 gone: 3
    stage->Step(0.5);
    ASSERT_EQ(a->conditions->current, 5);
    stage->Step(0.2);
    a->set_conditions({5, 9}, {});
    EXPECT_EQ(a->conditions->current, 5) << "the page on show stays";
    EXPECT_NEAR(a->conditions->timer, 0.3, 1e-9) << "and so does its rhythm";
    a->set_conditions({2, 9}, {});
    EXPECT_EQ(a->conditions->current, 9) << "the first id above the lost page";
    std::weak_ptr<conditions_t> mark = a->conditions;
    a->set_conditions({}, {});
    EXPECT_TRUE(mark.expired());
}

TEST_F(DecorationsTest, MarksScaleWithTheCellOnScreen) {
    std::shared_ptr<actor_t> a = Make(1, 1);
    a->set_conditions({3}, {});
    EXPECT_FLOAT_EQ(a->conditions->mark_scale(160.0f), 1.0f);
    EXPECT_EQ(a->conditions->mark_offset(1.0f, 2.0f), (std::pair<float, float>(50.0f, -45.0f)));
    manpu_t emotion(nullptr, stage->core.get(), a, {1019}, 1.0f);
    EXPECT_FLOAT_EQ(emotion.mark_scale(100.0f), 1.0f);
    EXPECT_FLOAT_EQ(emotion.mark_unit, 0.0125f);
    const auto [ox, oy] = emotion.mark_offset(1.0f, 2.0f);
    EXPECT_FLOAT_EQ(ox, -35.0f / 1.2f);
    EXPECT_FLOAT_EQ(oy, -45.0f / 1.2f);
}

TEST_F(DecorationsTest, MarksFollowTheActorOnScreenAndHideBehindTheCamera) {
    std::shared_ptr<actor_t> front = Make(1, 1, {3, 2});
    front->set_conditions({3}, {});
    conditions_t& mark = *front->conditions;
    Draw(mark);
    EXPECT_EQ(mark.bone_builds, 1);
    EXPECT_GT(mark.alpha, 0.0);
    EXPECT_EQ(static_cast<draw::node_t&>(mark).priority, draw::priority_id(0x7FFF8000));
    Draw(mark);
    EXPECT_EQ(mark.bone_builds, 1) << "the bone is rebuilt only on a change";
    front->puppet->impl->position.x += 1.0f;
    Draw(mark);
    EXPECT_EQ(mark.bone_builds, 2);

    std::shared_ptr<actor_t> behind = Make(2, 1, {3, 8});
    behind->set_conditions({3}, {});
    Draw(*behind->conditions);
    EXPECT_EQ(behind->conditions->alpha, 0.0);

    std::shared_ptr<actor_t> angry = Make(3, 1, {5, 2});
    angry->set_aura(stage->core.get(), {8, 2.0f, 1.0f}, true);
    auto* aura = dynamic_cast<angry_aura_t*>(angry->auras[8].get());
    ASSERT_NE(aura, nullptr);
    ASSERT_NE(aura->mark, nullptr);
    EXPECT_EQ(aura->mark->images, (std::vector<int32_t>{1019, 1020}));
    EXPECT_EQ(aura->mark->mark_size, 2.0f);
    aura->set_param({3.0f, 1.0f});
    EXPECT_EQ(aura->mark->mark_size, 3.0f);
}

// ---- the footer ----

TEST_F(DecorationsTest, TheFooterGaugeRollsTowardItsPercent) {
    std::shared_ptr<actor_t> a = Make(1, 1, {3, 2}, 7);
    a->set_footer_hp(0, 37.6, 50.0);
    ASSERT_NE(a->footer, nullptr);
    footer_t& f = *a->footer;
    ASSERT_NE(f.hp, nullptr);
    EXPECT_EQ(f.hp->percent.target, 75);
    EXPECT_EQ(f.hp->percent.displayed, 75.0);
    ASSERT_NE(f.text, nullptr);
    EXPECT_EQ(f.text->text, basic_string_t<char16_t>(u"37"));
    EXPECT_TRUE(f.text->small);

    a->set_footer_hp(1, 100.0, 100.0);
    EXPECT_EQ(f.text->colour, 0xFFFF952Bu) << "the second style writes its number in orange";
    stage->Step(10.0);
    a->set_footer_hp(1, 20.0, 100.0);
    stage->Step(0.01);
    EXPECT_NEAR(100.0 - f.hp->percent.displayed, 15.0 * std::pow(80.0, 0.75) * 0.01, 1e-9) << "about 401 %/s";
    for (int i = 0; i < 200; ++i)
        stage->Step(0.01);
    EXPECT_EQ(f.hp->percent.displayed, 20.0) << "it snaps within one";

    struct value_case_t {
        double hp, max;
        int32_t percent;
        const char16_t* number;
    };
    for (const value_case_t c : {value_case_t{0.5, 50.0, 0, u"0"}, value_case_t{80.0, 50.0, 100, u"50"},
                                 value_case_t{3.0, 0.2, 100, u"1"}}) {
        a->set_footer_hp(0, c.hp, c.max);
        EXPECT_EQ(f.hp->percent.target, c.percent) << c.hp;
        EXPECT_EQ(f.text->text, basic_string_t<char16_t>(c.number)) << c.hp;
    }
}

TEST_F(DecorationsTest, FooterPicturesFollowKindAndStyle) {
    struct picture_case_t {
        int32_t kind;
        bool style;
        int32_t frame, gauge;
    };
    for (const picture_case_t c :
         {picture_case_t{8, false, 1215, 1225}, picture_case_t{8, true, 1220, 1230},
          picture_case_t{10, false, 1216, 1226}, picture_case_t{12, true, 1218, 1228},
          picture_case_t{13, false, 1212, 1222}, picture_case_t{3, true, 1219, 1229}}) {
        EXPECT_EQ(footer_frame_image(c.kind, c.style), c.frame) << c.kind;
        EXPECT_EQ(footer_gauge_image(c.kind, c.style), c.gauge) << c.kind;
    }
}

TEST_F(DecorationsTest, FootersShowByKindSettingFastForwardAndTokens) {
    ASSERT_EQ(DIApplication::Initialize(), S_OK);
    const DWORD saved = g_settings.btlTextVisible;
    struct show_case_t {
        int32_t kind;
        bool setting, boost, token, bit5;
        bool gauge, text;
    };
    const show_case_t cases[] = {
        {7, false, false, false, false, true, false},  {7, true, false, false, false, true, true},
        {3, false, false, false, false, false, false}, {3, true, false, false, false, true, true},
        {3, false, true, false, false, true, true},    {3, false, false, true, false, true, true},
        {2, true, false, false, false, false, false},  {2, true, false, false, true, true, true},
    };
    int32_t unit = 1;
    for (const show_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " setting " << c.setting << " boost "
                                        << c.boost << " token " << c.token << " bit5 " << c.bit5);
        g_settings.btlTextVisible = c.setting ? 1 : 0;
        DIApplication::Get()->keys_[VK_LCONTROL] = c.boost ? 0x80 : 0;
        stage->handle.implement->marker_mode = c.bit5 ? 0x20 : 0;
        auto token = std::make_shared<int>(0);
        if (c.token)
            push_footer_show_token(token);
        std::shared_ptr<actor_t> a = Make(unit++, 1, {3, 2}, c.kind);
        a->set_footer_text(u"Name");
        a->set_footer_hp(0, 25.0, 50.0);
        footer_t& f = *a->footer;
        f.input->input(inputter::state_t());
        Draw(f);
        EXPECT_EQ(f.hp && f.hp->has_widget(), c.gauge);
        EXPECT_EQ(f.text && f.text->has_widget(), c.text);
        token.reset();
        stage->handle.implement->remove_actor(a->unit);
    }
    g_settings.btlTextVisible = saved;
    DIApplication::Release();
}

TEST_F(DecorationsTest, SuppressionHoldsTheGaugesUntilEveryTokenHasGone) {
    g_settings.btlTextVisible = 1;
    std::shared_ptr<actor_t> player = Make(1, 1, {3, 2}, 13);
    std::shared_ptr<actor_t> other = Make(2, 1, {4, 2}, 8);
    player->set_footer_hp(0, 10.0, 10.0);
    other->set_footer_hp(0, 10.0, 10.0);
    Draw(*player->footer);
    Draw(*other->footer);
    auto first = std::make_shared<int>(1), second = std::make_shared<int>(2);
    suppress_footer_hp(*stage->handle.implement, first);
    suppress_footer_hp(*stage->handle.implement, second);
    suppress_footer_hp(*stage->handle.implement, std::weak_ptr<void>());
    EXPECT_TRUE(player->footer->hp_suppressed);
    EXPECT_FALSE(player->footer->hp->has_widget());
    EXPECT_FALSE(other->footer->hp_suppressed) << "only kinds 12 and 13";
    first.reset();
    Draw(*player->footer);
    EXPECT_FALSE(player->footer->hp->has_widget());
    second.reset();
    Draw(*player->footer);
    EXPECT_TRUE(player->footer->hp->has_widget());
    EXPECT_FALSE(player->footer->hp_suppressed);

    std::shared_ptr<actor_t> plain = Make(3, 3, {5, 2}, 13);
    plain->set_footer(u"Rock", 0, 10.0, 10.0);
    EXPECT_EQ(plain->footer->hp, nullptr) << "a race without HP shows its name";
    plain->set_footer_hp(0, 5.0, 10.0);
    EXPECT_EQ(plain->footer->hp, nullptr);
    plain->marker_state.kind = 4;
    plain->set_footer_text(u"Rock");
    EXPECT_EQ(plain->footer->kind, 4) << "a new marker kind makes a new footer";
}

// A trap's footer is named when the trap is placed and renamed with its count every turn, while the player's
// view may change its marker kind in between. Through every such sequence the trap shows one text, the
// newest (none while it has no marker kind), and a footer it no longer uses does not live on to draw its own.
TEST_F(DecorationsTest, ATrapKeepsOneFooterTextThroughItsRenamesAndMarkerKinds) {
    const DWORD saved = g_settings.btlTextVisible;
    g_settings.btlTextVisible = 1;
    struct rename_t {
        int32_t kind;
        const char16_t* text;
    };
    const std::vector<std::vector<rename_t>> cases = {
        {{4, u"Snare"}, {4, u"Snare(3)"}, {4, u"Snare(2)"}},
        {{0, u"Snare"}, {4, u"Snare(3)"}, {4, u"Snare(2)"}},
        {{4, u"Snare"}, {5, u"Snare(3)"}, {4, u"Snare(2)"}},
    };
    int32_t unit = 1;
    for (const std::vector<rename_t>& turns : cases) {
        SCOPED_TRACE(testing::Message() << "first kind " << turns[0].kind << ", then " << turns[1].kind);
        std::shared_ptr<actor_t> trap = Make(unit++, 1, {3, 2}, turns[0].kind);
        std::vector<std::weak_ptr<footer_t>> earlier;
        for (const rename_t& turn : turns) {
            trap->marker_state.kind = turn.kind;
            trap->set_footer_text(turn.text);
            footer_t& f = *trap->footer;
            f.input->input(inputter::state_t());
            Draw(f);
            ASSERT_NE(f.text, nullptr);
            EXPECT_EQ(f.text->has_widget(), turn.kind != 0) << "kind 0 draws no footer";
            EXPECT_EQ(f.text->text, basic_string_t<char16_t>(turn.text));
            for (const std::weak_ptr<footer_t>& old : earlier)
                if (const std::shared_ptr<footer_t> live = old.lock(); live && live.get() != &f)
                    ADD_FAILURE() << "a replaced footer lives on"
                                  << (live->text && live->text->has_widget() ? " with its text" : "");
            earlier.push_back(trap->footer);
        }
        stage->handle.implement->remove_actor(trap->unit);
    }
    g_settings.btlTextVisible = saved;
}

// ---- floating and ignition ----

TEST_F(DecorationsTest, FloatingActorsBob) {
    std::shared_ptr<actor_t> a = Make(1, 2);
    ASSERT_NE(a->floating, nullptr);
    stage->Step(0.0);
    EXPECT_NEAR(a->offset.y, 0.1f, 1e-6f);
    stage->Step(3.14159265);
    EXPECT_NEAR(a->offset.y, 2.1f, 1e-6f);
    EXPECT_NEAR(a->puppet->impl->position.y, a->position().y + 2.1f, 1e-5f);
    a->set_floating(stage->core.get(), false);
    EXPECT_EQ(a->offset.y, 0.0f) << "the actor comes back down";
    EXPECT_NEAR(a->puppet->impl->position.y, a->position().y, 1e-6f);
}

TEST_F(DecorationsTest, IgnitionFadesOutAndBackIn) {
    std::shared_ptr<actor_t> a = Make(1, 1, {3, 2}, 3);
    a->ignite(false, false);
    ASSERT_NE(a->fade, nullptr);
    EXPECT_EQ(a->marker_state.hide_tokens.size(), 1u) << "a hidden actor hides its marker";
    stage->Step(0.25);
    EXPECT_DOUBLE_EQ(*a->fade, 0.5);
    a->ignite(true, false);
    EXPECT_EQ(a->fade, nullptr);
    std::shared_ptr<void> animator = a->fade_animator.lock();
    ASSERT_NE(animator, nullptr);
    const std::shared_ptr<double> factor = static_cast<ignition_fade_t*>(animator.get())->source;
    EXPECT_DOUBLE_EQ(*factor, 0.5) << "the fade-in starts where the fade-out stood";
    animator.reset();
    stage->Step(0.125);
    EXPECT_DOUBLE_EQ(*factor, 0.75);
    stage->Step(5.0);
    EXPECT_DOUBLE_EQ(*factor, 1.0) << "a large step clamps";
    EXPECT_TRUE(a->fade_animator.expired());

    a->ignite(false, true);
    ASSERT_NE(a->fade, nullptr);
    EXPECT_EQ(*a->fade, 0.0) << "the marker switch hides at once";
    a->ignite(true, true);
    EXPECT_EQ(a->fade, nullptr);

    unit_actor_init_t init;
    init.unit = 9;
    init.race = 1;
    init.cell = {6, 2};
    std::shared_ptr<actor_t> fixed = stage->handle.implement->create_actor(&init);
    fixed->ignite(false, false);
    EXPECT_EQ(fixed->fade, nullptr) << "an actor that cannot hide ignores it";
}

} // namespace

} // namespace Decorations_test
