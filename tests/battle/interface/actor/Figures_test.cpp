// Standalone unit figures: sprite figures (registered only with a sprite, skipped at alpha 0), model figures
// (their lean by the screen height, the first placement, the opacity), figure puppets that bob, the model
// puppet's radar switch, and load_puppet by the race's row.
#include "battle/interface/actor/actor_table.h"
#include "battle/interface/actor/figure_puppet.h"
#include "battle/interface/actor/shape_t.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/interface_t.h"

#include "app/Startup.h"
#include "data/MasterTables.h"
#include "graphics/mesh/Model.h"
#include "graphics/sprite/ISprite.h"
#include "scene/screen_geometry.h"
#include "tests/battle/interface/puppet/AttachmentFixture.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/ui/UiFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Figures_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

constexpr float kDegree = 0.017453292f;

class FiguresTest : public puppettest::AttachmentWorld {
  protected:
    void SetUp() override {
        AttachmentWorld::SetUp();
        files.set(u"btActor", testsupport::fld_from_json(battletest::kActorLayout, R"([
            {"race": 1, "kind": 83, "sprite_no": 7, "scale": 2.0, "portrait_offset": [10, -20],
             "portrait_scale": 0.5},
            {"race": 2, "kind": 83, "sprite_no": 8, "scale": 1.0, "flags": 4},
            {"race": 3, "kind": 77, "model_name": "BEAST", "folder_sign": 1, "scale": 1.0},
            {"race": 4, "kind": 69, "scale": 1.0}
        ])"));
        info::invalidate_master_table(u"btActor");
        std::vector<sprctool::Cell> cells = {{0, 1, 0, 0, 16, 32, -8, -32}};
        folder.Write("sprite/UNIT/CH007.spr",
                     spritetest::SpriteBytes(spritetest::Source("SPA5", cells, {{"RUN_1", "s100 p1"}}, "")));
        saved_picture = g_picture;
    }
    void TearDown() override {
        g_picture = saved_picture;
        handle = interface_t();
        info::invalidate_master_table(u"btActor");
        AttachmentWorld::TearDown();
    }
    static actorinf_t Row(int32_t race) { return *actor_row(race); }
    void Present() { interface_t::make(handle, *layer, nullptr, &record); }
    void StepCore(double dt, bool live = true) {
        inputter::state_t step;
        step.running = live;
        step.dt = dt;
        step.running_dt = live ? dt : 0.0;
        core->advancers->sort_if_stale();
        core->advancers->for_each(step);
    }

    PicturePlacement saved_picture;
    scene_record_t record;
    interface_t handle;
};

TEST_F(FiguresTest, OpacitiesBecomeClampedBytes) {
    const struct {
        double a;
        int32_t byte;
    } cases[] = {{0.5, 128}, {-0.1, 0}, {1.2, 255}, {0.0, 0}, {1.0, 255}, {std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(opacity_byte(c.a), c.byte) << c.a;
}

TEST_F(FiguresTest, ASpriteFigureDrawsOnlyWithItsSpriteAndAnOpacity) {
    const size_t drawn_before = core->drawers->size();
    std::shared_ptr<sprite_shape_t> figure =
        make_sprite_shape(core.get(), Row(1), draw::priority_id(0x7FFF8011));
    ASSERT_TRUE(figure->sprite);
    EXPECT_EQ(figure->sprite->animationName, "RUN_1") << "the first of STAND_1, RUN_1, BASIC_1 it has";
    EXPECT_EQ(figure->sprite->filter, 2);
    EXPECT_EQ(figure->priority, draw::priority_id(0x7FFF8011));
    EXPECT_EQ(core->drawers->size(), drawn_before + 1);
    figure->set_position(100, 200);
    figure->set_scale(2.0f);
    EXPECT_EQ(figure->sprite->x, 100.0f);
    EXPECT_EQ(figure->sprite->scaleX, 2.0f * 2.0f * 0.575f);
    figure->sprite->color = 0x00123456;
    figure->set_alpha(0.5);
    EXPECT_EQ(figure->sprite->color, 0x80123456u) << "only the alpha byte changes";
    figure->set_alpha(0.0);
    const uint32_t flags = figure->sprite->flags;
    world.device().ClearCalls();
    figure->draw(uitest::context());
    EXPECT_EQ(figure->sprite->flags, flags);
    EXPECT_TRUE(world.device().calls.empty()) << "nothing at alpha 0";
    // No sprite: nothing registered, every operation harmless.
    auto actor_rows = Row(2);
    std::shared_ptr<sprite_shape_t> missing = make_sprite_shape(core.get(), actor_rows, draw::priority_id(1));
    EXPECT_FALSE(missing->sprite);
    missing->set_position(1, 2);
    missing->set_alpha(1.0);
    EXPECT_EQ(core->drawers->size(), drawn_before + 1);
}

TEST_F(FiguresTest, AModelFigureLeansByItsHeightAndHandsOverItsFirstPlacement) {
    g_picture.rect = RECT{0, 100, 1280, 620};
    std::shared_ptr<model_shape_t> figure = make_model_shape(Row(3), layer.get());
    ASSERT_TRUE(figure->model);
    EXPECT_EQ(figure->base_scale, 0.75f);
    EXPECT_EQ(figure->model->flags & CModel::kDrawn, 0);
    EXPECT_EQ(layer->impl->renders.size(), 1u);
    const struct { float y, degrees; } leans[] = {{100, -35}, {620, -5}, {360, -20}};
    for (const auto& l : leans) {
        figure->set_position(640, l.y);
        EXPECT_NEAR(figure->tilt, l.degrees * kDegree, 1e-6) << l.y;
    }
    g_picture.rect = RECT{0, 300, 1280, 300};
    figure->set_position(640, 300);
    EXPECT_NEAR(figure->tilt, -5 * kDegree, 1e-6) << "a layout of height 0";
    // The first placement always hands over a matrix; an unchanged one is not handed over again.
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, 10, -20), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.785398f, 16.0f / 9.0f, 1.0f, 100.0f);
    world.device().SetTransform(D3DTS_VIEW, &view);
    world.device().SetTransform(D3DTS_PROJECTION, &projection);
    figure->prepare(inputter::state_t());
    EXPECT_TRUE(figure->placed);
    EXPECT_NE(figure->model->flags & CModel::kDrawn, 0);
    const D3DXMATRIX first = figure->matrix;
    figure->model->flags &= uint8_t(~CModel::kDrawn);
    figure->prepare(inputter::state_t());
    EXPECT_EQ(figure->model->flags & CModel::kDrawn, 0) << "nothing changed";
    figure->set_scale(2.0f);
    figure->prepare(inputter::state_t());
    EXPECT_NE(figure->matrix, first);
    EXPECT_NEAR(figure->matrix._11 * figure->matrix._11 + figure->matrix._12 * figure->matrix._12 +
                    figure->matrix._13 * figure->matrix._13,
                4.0f * (first._11 * first._11 + first._12 * first._12 + first._13 * first._13), 1e-3)
        << "twice the size";
    figure->set_alpha(0.5);
    EXPECT_EQ(figure->alpha, 128);
    figure->prepare(inputter::state_t());
    EXPECT_EQ(figure->applied_alpha, 128);
}

TEST_F(FiguresTest, AModelFigureKeepsItsSizeOnScreenAtAnyCameraDistance) {
    std::shared_ptr<model_shape_t> figure = make_model_shape(Row(3), layer.get());
    ASSERT_TRUE(figure->model);
    figure->set_position(400, 500);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.785398f, 16.0f / 9.0f, 1.0f, 1000.0f);
    world.device().SetTransform(D3DTS_PROJECTION, &projection);
    // The screen length of the figure's unit x axis, seen from `distance` away.
    auto screen_size = [&](float distance) {
        D3DXMATRIX view;
        const D3DXVECTOR3 eye(0, distance, -distance), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        world.device().SetTransform(D3DTS_VIEW, &view);
        figure->prepare(inputter::state_t());
        D3DVIEWPORT9 viewport{0, 0, 1280, 720, 0, 1};
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        D3DXVECTOR3 a(0, 0, 0), b(1, 0, 0), sa, sb;
        D3DXVec3TransformCoord(&a, &a, &figure->matrix);
        D3DXVec3TransformCoord(&b, &b, &figure->matrix);
        D3DXVec3Project(&sa, &a, &viewport, &projection, &view, &identity);
        D3DXVec3Project(&sb, &b, &viewport, &projection, &view, &identity);
        EXPECT_NEAR(sa.x, 400.0f, 0.5f) << "placed at the screen point";
        EXPECT_NEAR(sa.y, 500.0f, 0.5f);
        return std::hypot(sb.x - sa.x, sb.y - sa.y);
    };
    const float near_size = screen_size(10.0f), far_size = screen_size(40.0f);
    EXPECT_GT(near_size, 1.0f);
    EXPECT_NEAR(far_size, near_size, near_size * 0.02f);
}

TEST_F(FiguresTest, AFigureWithTheBobFlagSwingsAroundItsRestPoint) {
    std::shared_ptr<puppet_t> still = interface_t::load_puppet(
        *core, nullptr, nullptr, 1, D3DXVECTOR2(100, 100), 1.0f, draw::priority_id(1), 1.0);
    ASSERT_TRUE(still);
    auto* still_ex = dynamic_cast<puppet_ex*>(still.get());
    ASSERT_TRUE(still_ex);
    // Scale 1 x row scale 2 x portrait scale 0.5 = 1; offset (10, -20) in figure units.
    EXPECT_EQ(still_ex->x, 110.0f);
    EXPECT_EQ(still_ex->y, 80.0f);
    std::shared_ptr<puppet_t> bobbing = interface_t::load_puppet(
        *core, nullptr, nullptr, 2, D3DXVECTOR2(300, 300), 1.0f, draw::priority_id(1), 1.0);
    ASSERT_TRUE(bobbing);
    auto* bob = dynamic_cast<puppet_ex*>(bobbing.get());
    ASSERT_TRUE(bob);
    StepCore(0.1, false);
    EXPECT_EQ(bob->phase, 0.0) << "not while the scene is held";
    StepCore(0.1);
    EXPECT_DOUBLE_EQ(bob->phase, 0.2);
    EXPECT_EQ(still_ex->phase, 0.0) << "the row without the flag never advances";
    // The sprite of race 2 does not exist: the puppet still is, with a shape that does nothing.
    EXPECT_TRUE(bob->shape);
    // Race 1's sprite follows the swing: rest y + 5 u cos(phase).
    auto* shape = dynamic_cast<sprite_shape_t*>(still_ex->shape.get());
    ASSERT_TRUE(shape && shape->sprite);
    EXPECT_EQ(shape->sprite->y, 80.0f);
    still_ex->phase = 0.0;
    still_ex->advance([] {
        inputter::state_t s;
        s.running = true;
        s.dt = s.running_dt = 0.25;
        return s;
    }());
    EXPECT_FLOAT_EQ(shape->sprite->y, 80.0f + float(std::cos(0.5) * 5.0));
    // No row, another kind, or a model without a 3D layer: nothing.
    EXPECT_FALSE(
        interface_t::load_puppet(*core, nullptr, nullptr, 99, D3DXVECTOR2(0, 0), 1, draw::priority_id(1), 1));
    EXPECT_FALSE(
        interface_t::load_puppet(*core, nullptr, nullptr, 4, D3DXVECTOR2(0, 0), 1, draw::priority_id(1), 1));
    EXPECT_FALSE(
        interface_t::load_puppet(*core, nullptr, nullptr, 3, D3DXVECTOR2(0, 0), 1, draw::priority_id(1), 1));
    EXPECT_TRUE(interface_t::load_puppet(*core, layer.get(), nullptr, 3, D3DXVECTOR2(0, 0), 1,
                                         draw::priority_id(1), 1));
}

TEST_F(FiguresTest, AModelPuppetKeepsTheRadarOutOfModeTwoWhileItLives) {
    Present();
    cockpit_t& cockpit = *handle.implement->cockpit;
    const struct { int32_t before, during, after; } cases[] = {{2, 1, 2}, {3, 3, 3}, {0, 1, 1}};
    for (const auto& c : cases) {
        cockpit.radar.reset();
        if (c.before)
            cockpit.set_radar_mode(c.before);
        std::shared_ptr<puppet_t> figure = interface_t::load_puppet(
            *core, layer.get(), &handle, 3, D3DXVECTOR2(0, 0), 1, draw::priority_id(1), 1);
        ASSERT_TRUE(figure);
        EXPECT_EQ(cockpit.radar_mode(), c.during) << c.before;
        figure.reset();
        EXPECT_EQ(cockpit.radar_mode(), c.after) << c.before;
    }
    // Without a handle the radar is not touched; a figure that outlives the presentation touches nothing.
    cockpit.set_radar_mode(2);
    std::shared_ptr<puppet_t> loose = interface_t::load_puppet(*core, layer.get(), nullptr, 3,
                                                               D3DXVECTOR2(0, 0), 1, draw::priority_id(1), 1);
    EXPECT_EQ(cockpit.radar_mode(), 2);
    std::shared_ptr<puppet_t> outliving = interface_t::load_puppet(
        *core, layer.get(), &handle, 3, D3DXVECTOR2(0, 0), 1, draw::priority_id(1), 1);
    EXPECT_EQ(cockpit.radar_mode(), 1);
    handle = interface_t();
    outliving.reset();
}

} // namespace

} // namespace Figures_test
