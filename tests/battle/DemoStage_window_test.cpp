// The battle stage in the real program window under Xvfb: a scene core with a 3D layer showing the demo
// field and the presentation handle on it. Actors of the three demo races enter on grid cells (the beast a
// model with faces, the unit a sprite, the flame an effect figure), a second unit rides in the beast's hug,
// then the beast and the unit turn round. Then the unit runs two cells while the beast steps out and back
// with a hop, and the beast warps to another cell and back. Then the demo's effect rows flash the screen
// white and throw an item from the beast to the unit; last the beast attacks (its blade shows and leaves a
// trail) and an arrow arcs from it to the unit. The screenshots show each body where it stands on its
// shadow, the hugged unit beside the beast, the turned bodies, the run's end, the warp's shrinking copy, the
// white frame, the item in the air, the attack and the arrow. Last the beast gets an aura, two condition
// marks and an HP footer, the unit a name footer: the gauge and the marks show beside the beast's feet. Last
// the cockpit comes up over the stage: the player's panels, two valets with the DP panel, a caption, and a
// picture and a unit figure popping over cells.
// A second run stops field time over a field with a block of rock (the rock and the actors draw inverted,
// the actors freeze), aims the camera at a cell and shakes it, and plays an act order that puts a unit on
// another cell at once.
// A third run plays the demo's normal attack of the beast on two units: the first recoils and the footer
// gauges under both drop to a third.
#include "battle/act/action_t.h"
#include "battle/act/context_t.h"
#include "battle/act/motion_t.h"
#include "battle/act/moves.h"
#include "battle/act/timeline_t.h"
#include "battle/act/unit_presentation.h"
#include "battle/interface/gauge_change.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/actor_table.h"
#include "battle/interface/actor/effect_table.h"
#include "battle/interface/actor/footer.h"
#include "battle/interface/actor/marks.h"
#include "battle/interface/actor/shape_t.h"
#include "battle/interface/actor/flying.h"
#include "battle/interface/actor/singly.h"
#include "battle/interface/actor/hug_t.h"
#include "battle/interface/actor/warp.h"
#include "battle/interface/hud/arrow_t.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/dp_drawer.h"
#include "battle/interface/hud/pop_any.h"
#include "battle/interface/puppet/attachments.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/puppet/puppet_loader.h"
#include "battle/stratum/grid.h"

#include "app/D3DTexture.h"
#include "app/MainWindow.h"
#include "app/ProcessBody.h"
#include "app/Startup.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/field/FieldServices.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "graphics/sprite/ISprite.h"
#include "graphics/text/XFileExtend.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/d3dx9/d3dx9fieldfx.h"
#include "qlib/FileName.h"
#include "qlib/StaticInit.h"
#include "scene/core.h"
#include "scene/has_3d.h"
#include "tests/battle/DemoStageScene.h"
#include "tests/support/app/WindowProgram.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

namespace DemoStage_window_test {

namespace {

using namespace quillon;

using namespace demostage;

// The stage: the demo field, the presentation and its actors, and the scripted steps of the test.
struct stage_scene_t : stage_base_t {
    std::shared_ptr<Interface::actor_t> beast, unit, flame, hugged;

    ~stage_scene_t() {
        beast.reset();
        unit.reset();
        flame.reset();
        hugged.reset();
        jump.reset();
        arrow.reset();
    }
    std::shared_ptr<Interface::actor_t> enter(int32_t id, int32_t race, stratum::grid_point cell,
                                              int32_t direction) {
        Interface::unit_actor_init_t init;
        init.unit = id;
        init.race = race;
        init.cell = cell;
        init.direction = direction;
        init.shadow_darkness = 60.0;
        return handle.implement->create_actor(&init);
    }
    void enter_all() {
        beast = enter(1, 1, {1, 4}, 2);
        unit = enter(2, 2, {9, 4}, 6);
        flame = enter(3, 3, {5, 3}, 4);
        hugged = enter(4, 2, {5, 6}, 0);
        loaded = beast && unit && flame && hugged;
        if (loaded) {
            hugged->attach_hug(beast.get());
            // The beast holds its blade in slot 0; its attack shows it and leaves a trail.
            beast->puppet->impl->attach_accessory(0, puppet::wide_t(u"ENEMY\\DEMOSWORD"));
        }
    }
    void turn_round() {
        for (auto* a : {beast.get(), unit.get()})
            a->puppet->impl->holder->target_facing += 3.1415927f;
    }
    void direct() {
        handle.driver()->push(handle.run(2, {7, 4}, 0.2));
        handle.driver()->push(
            handle.step(1, {1, 4}, 2, nullptr, 4.0f, NAN, 0.3, 0.3, 1.0f, nullptr, nullptr, 0.4));
    }
    std::shared_ptr<Interface::warp_t> warp;
    std::shared_ptr<Interface::warp_t::executor_t> jump;
    void warp_away() {
        warp = std::make_shared<Interface::warp_t>();
        warp->unit = 1;
        warp->place =
            std::make_shared<Interface::warp_place_t>(Interface::warp_place_t{{1, 4}, 2, {4, 6}, 4});
        jump = warp->executor_for(*beast);
    }
    // The demo's effect row from the beast to the unit.
    void throw_effect(int32_t row) {
        Interface::effect_origin_t origin;
        origin.rect = {{1, 4}, {2, 5}};
        origin.race = 1;
        Interface::effect_targets_t targets;
        targets.points = {{7.0f, 4.0f}};
        handle.driver()->push(handle.play_effect(row, origin, 2, targets));
    }
    // The decorations: a smoke aura, two condition marks and a gauge footer on the beast, a name on the unit.
    void decorate() {
        beast->set_aura(core.get(), {1, 1.0f, 1.0f}, true);
        beast->set_conditions({1121, 1122}, {});
        beast->marker_state.kind = 8; // a kind whose gauge always shows
        beast->set_footer_hp(0, 30.0, 40.0);
        unit->set_footer_text(u"Unit");
    }
    // The unit hides at once (a hide request while the token lives), the flame fades out dead.
    std::shared_ptr<int> hiding = std::make_shared<int>(0);
    void hide_and_die() {
        handle.driver()->push(handle.hide(2, hiding, false, false, 0, 0.0));
        handle.driver2()->push(handle.dead(3, false));
        flame.reset();
    }
    template <class T> T* kept() {
        for (const auto& node : *core->owned)
            if (auto* t = dynamic_cast<T*>(node.get()))
                return t;
        return nullptr;
    }
    void attack() {
        beast->puppet->impl->play_once(puppet::narrow_t("ATTACK0"), -1, false,
                                       std::numeric_limits<double>::quiet_NaN());
    }
    // The cockpit of the demo player (the unit's race, whose face is "battle\ch001") with two valets and a
    // caption, and a picture and the unit's figure popping over cells.
    std::shared_ptr<int> caption_owner = std::make_shared<int>(0);
    void show_cockpit() {
        Interface::cockpit_t& cockpit = *handle.implement->cockpit;
        cockpit.make_drawers(2, 12, {70, 3, 40}, {100, 5, 100}, 3);
        cockpit.add_valet_panel(1, 8, true, 30, 40);
        cockpit.add_valet_panel(3, 5, true, 12, 20);
        cockpit.set_dp(250, true);
        cockpit.caption(u"Demo cave", wstring_t(), caption_owner, false);
        cockpit.pop_image({4, 6}, 1014);
        cockpit.pop_puppet({6, 3}, *Interface::actor_row(2));
    }
    std::shared_ptr<Interface::arrow_t> arrow;
    void aim() {
        arrow = handle.implement->make_arrow(beast->puppet->impl->world_position,
                                             unit->puppet->impl->world_position, 8.0f);
    }
};

using StageStartup = stage_startup_t<stage_scene_t>;
std::shared_ptr<stage_scene_t>& g_scene = StageStartup::scene;
std::filesystem::path g_folder;
int g_shots = 0;
// What a run saw, read by the test once the program has ended; each run starts from a new record.
struct stage_seen_t {
    POINT beast{}, unit{};
    // The empty field at frame 4, the actors standing at frame 12 (they enter at frame 6), turned round at
    // frame 24 (from frame 14).
    POINT hugged{}, flame{};
    float hug_distance = 0.0f;
    POINT ran{}, beast_home{}, beast_away{};
    bool ran_to_cell = false, stepped_home = false, warped = false, back = false;
    POINT item{};
    int flash_frame = 0, item_frame = 0, attack_frame = 0, cockpit_frame = 0, dp_stage = -1;
    POINT pop{}, figure{};
    bool figure_animated = false;
    int shadow_alpha = 0, trail_samples = 0, arrow_frame = -100;
    bool blade_shown = false;
    POINT unit_shadow{}, arrow_middle{}, foot{}, unit_now{};
    bool flame_erased = false;
};
stage_seen_t g_seen;

void AfterDraw(void*) {
    if (!g_scene || !g_scene->loaded)
        return;
    const int f = g_scene->frames;
    if (f == 4 || f == 12 || f == 24 || f == 90 || f == 102 || f == 130) {
        if (testsupport::SaveBackBuffer(g_folder / ("shot" + std::to_string(g_shots) + ".png")))
            ++g_shots;
    }
    if (f == 12) {
        g_seen.beast = Project(g_scene->beast->puppet->impl->world_position + D3DXVECTOR3(0, 6, 0));
        g_seen.unit = Project(g_scene->unit->puppet->impl->world_position + D3DXVECTOR3(0, 10, 0));
        g_seen.hugged = Project(g_scene->hugged->puppet->impl->world_position + D3DXVECTOR3(0, 10, 0));
        g_seen.flame = Project(g_scene->flame->puppet->impl->world_position);
        const D3DXVECTOR3 d = g_scene->hugged->puppet->impl->position - g_scene->beast->display_position();
        g_seen.hug_distance = std::hypot(d.x, d.z);
    }
    if (f == 6)
        g_scene->enter_all();
    if (f == 14)
        g_scene->turn_round();
    if (f == 30)
        g_scene->direct();
    if (f == 90) {
        // The run (0.4 s) and the step (about 1 s) have ended.
        g_seen.ran_to_cell = g_scene->unit->position() == stratum::grid_to_world({7.0f, 4.0f});
        g_seen.stepped_home = g_scene->beast->position() == stratum::grid_to_world({1.0f, 4.0f});
        g_seen.ran = Project(g_scene->unit->puppet->impl->world_position + D3DXVECTOR3(0, 10, 0));
        g_seen.beast_home = Project(g_scene->beast->puppet->impl->world_position + D3DXVECTOR3(0, 6, 0));
    }
    if (f == 100)
        g_scene->warp_away();
    if (f == 102) {
        g_seen.warped = g_scene->beast->position() == stratum::grid_to_world({4.0f, 6.0f});
        g_seen.beast_away = Project(stratum::grid_to_world({4.0f, 6.0f}) + D3DXVECTOR3(0, 6, 0));
    }
    if (f == 120) {
        g_scene->jump.reset();
        g_seen.back = g_scene->beast->position() == stratum::grid_to_world({1.0f, 4.0f});
    }
    // The flash is shot while it holds full white, the item half way along its flight.
    if (f == 140)
        g_scene->throw_effect(1);
    if (f > 140 && g_seen.flash_frame == 0)
        if (Interface::white_t* white = g_scene->kept<Interface::white_t>(); white && white->state == 2) {
            g_seen.flash_frame = f;
            if (testsupport::SaveBackBuffer(g_folder / ("shot" + std::to_string(g_shots) + ".png")))
                ++g_shots;
        }
    if (f == 150)
        g_scene->throw_effect(2);
    if (f > 150 && g_seen.item_frame == 0)
        if (Interface::fly_appearance_t* item = g_scene->kept<Interface::fly_appearance_t>();
            item && item->elapsed >= item->duration * 0.4) {
            g_seen.item_frame = f;
            g_seen.item = Project(item->puppet->impl->position + D3DXVECTOR3(0, 2, 0));
        }
    if (g_seen.item_frame != 0 && f == g_seen.item_frame + 1)
        if (testsupport::SaveBackBuffer(g_folder / ("shot" + std::to_string(g_shots) + ".png")))
            ++g_shots;
    if (f == 12) {
        const puppet::implement_t& body = *g_scene->beast->puppet->impl;
        g_seen.shadow_alpha = body.shadow ? int(body.shadow->colour >> 24) : 0;
        g_seen.unit_shadow =
            Project(g_scene->unit->puppet->impl->world_position + D3DXVECTOR3(0, 0.2f, -1.8f));
    }
    // The attack starts once the item is shot.
    if (g_shots == 8 && g_seen.attack_frame == 0) {
        g_seen.attack_frame = f;
        g_scene->attack();
    }
    if (g_seen.attack_frame != 0 && f > g_seen.attack_frame && g_shots == 8) {
        // The blade is out and its trail has taken a few samples.
        puppet::implement_t& body = *g_scene->beast->puppet->impl;
        const auto* blade =
            body.accessories && !body.accessories->empty() ? (*body.accessories)[0].get() : nullptr;
        const size_t samples =
            body.locus && !body.locus->trails.empty() ? body.locus->trails.back()->samples.size() : 0;
        if (blade && blade->shown && samples >= 6) {
            g_seen.blade_shown = true;
            g_seen.trail_samples = int(samples);
            if (testsupport::SaveBackBuffer(g_folder / "shot8.png"))
                ++g_shots;
            g_scene->aim();
            g_seen.arrow_middle = Project(
                (g_scene->beast->puppet->impl->world_position + g_scene->unit->puppet->impl->world_position) *
                    0.5f +
                D3DXVECTOR3(0, 8.0f, 0));
            g_seen.arrow_frame = f;
        }
    }
    if (g_shots == 9 && f == g_seen.arrow_frame + 4 && testsupport::SaveBackBuffer(g_folder / "shot9.png"))
        ++g_shots;
    // Before and after the decorations.
    if (g_shots == 10 && f == g_seen.arrow_frame + 30 && testsupport::SaveBackBuffer(g_folder / "shot10.png"))
        ++g_shots;
    if (g_shots == 11 && f == g_seen.arrow_frame + 32) {
        g_scene->decorate();
        const D3DXVECTOR3 at = g_scene->beast->puppet->impl->position;
        g_seen.foot = Project(D3DXVECTOR3(at.x, 0.05f, at.z));
    }
    if (g_shots == 11 && f == g_seen.arrow_frame + 36 && testsupport::SaveBackBuffer(g_folder / "shot11.png"))
        ++g_shots;
    // Then the unit hides through its visibility fader and the flame dies: both fade out within half a
    // second.
    if (g_shots == 12 && f == g_seen.arrow_frame + 40) {
        g_seen.unit_now = Project(g_scene->unit->puppet->impl->world_position + D3DXVECTOR3(0, 10, 0));
        g_scene->hide_and_die();
    }
    if (g_shots == 12 && f == g_seen.arrow_frame + 80) {
        g_seen.flame_erased = g_scene->handle.implement->find_actor(3) == nullptr;
        if (testsupport::SaveBackBuffer(g_folder / "shot12.png"))
            ++g_shots;
    }
    if (g_shots == 13 && g_seen.cockpit_frame == 0) {
        g_scene->arrow.reset();
        g_scene->show_cockpit();
        g_seen.cockpit_frame = f;
    }
    // The pop-ups are up and opaque (the panels have slid and faded in by then).
    if (g_shots == 13 && f > g_seen.cockpit_frame)
        for (const auto& node : *g_scene->core->owned)
            if (auto* pop = dynamic_cast<Interface::POP_ANY::pop_any_t*>(node.get()))
                if (auto* image = dynamic_cast<Interface::POP_ANY::image_shape_t*>(pop->shape.get());
                    image && pop->elapsed >= 0.7) {
                    g_seen.pop = POINT{LONG(image->image->position().x), LONG(image->image->position().y)};
                    for (const auto& other : *g_scene->core->owned)
                        if (auto* figure_pop = dynamic_cast<Interface::POP_ANY::pop_any_t*>(other.get()))
                            if (auto* ex =
                                    dynamic_cast<Interface::POP_ANY::shape_ex*>(figure_pop->shape.get()))
                                if (auto* figure = dynamic_cast<Interface::sprite_shape_t*>(ex->inner.get());
                                    figure && figure->sprite) {
                                    g_seen.figure_animated =
                                        figure->sprite->GetAnimation("STAND_1") != nullptr;
                                    // The figure's feet stand at its position; its body rises above.
                                    g_seen.figure =
                                        POINT{LONG(figure->sprite->x), LONG(figure->sprite->y - 12)};
                                }
                    Interface::cockpit_t& cockpit = *g_scene->handle.implement->cockpit;
                    g_seen.dp_stage = cockpit.dp_drawer.lock() ? cockpit.dp_drawer.lock()->stage_of(250) : -1;
                    if (testsupport::SaveBackBuffer(g_folder / "shot13.png"))
                        ++g_shots;
                    break;
                }
}

TEST(DemoStage, ActorsStandOnTheirCellsHugAndTurnOnTheDemoField) {
    testsupport::TempDir home;
    testsupport::UseProgramHome(home.path(), VELMORRA_GAME_DIR);
    quillon::StaticInitialise();
    g_folder = home.path();
    g_shots = 0;
    g_seen = {};
    StageStartup startup;
    static bool failed;
    failed = false;
    const bool closed = testsupport::RunProgramUntil(
        startup,
        [] {
            failed = g_scene && !g_scene->loaded;
            return failed || g_shots == 14;
        },
        AfterDraw);
    const std::string log = testsupport::ReadLogInFolder(home.path());
    ASSERT_FALSE(failed) << "the demo field or the actor rows did not load\n" << log;
    ASSERT_TRUE(closed) << log;
    // The effect rows loaded their textures by name; the run's end let them go with the effects, so no name
    // leads a later run to a texture the device's release freed.
    EXPECT_EQ(EffectResourcesHeld(), 0u);
    const std::vector<uint32_t> empty = Read(home.path() / "shot0.png"),
                                standing = Read(home.path() / "shot1.png"),
                                turned = Read(home.path() / "shot2.png"),
                                moved = Read(home.path() / "shot3.png"),
                                warping = Read(home.path() / "shot4.png"),
                                back = Read(home.path() / "shot5.png"),
                                flash = Read(home.path() / "shot6.png"),
                                thrown = Read(home.path() / "shot7.png"),
                                attacking = Read(home.path() / "shot8.png"),
                                aimed = Read(home.path() / "shot9.png"),
                                plain = Read(home.path() / "shot10.png"),
                                decorated = Read(home.path() / "shot11.png"),
                                faded = Read(home.path() / "shot12.png"),
                                cockpit = Read(home.path() / "shot13.png");
    ASSERT_FALSE(empty.empty() || standing.empty() || turned.empty() || moved.empty() || warping.empty() ||
                 back.empty() || flash.empty() || thrown.empty() || attacking.empty() || aimed.empty() ||
                 plain.empty() || decorated.empty() || faded.empty() || cockpit.empty());
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        for (int i = 0; i < 14; ++i)
            std::filesystem::copy_file(home.path() / ("shot" + std::to_string(i) + ".png"),
                                       std::string(keep) + std::to_string(i) + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
    EXPECT_GT(Changed(empty, standing, g_seen.beast, 60), 400)
        << "the beast stands at " << g_seen.beast.x << "," << g_seen.beast.y;
    EXPECT_GT(Changed(empty, standing, g_seen.unit, 40), 100)
        << "the unit stands at " << g_seen.unit.x << "," << g_seen.unit.y;
    EXPECT_GT(Changed(empty, standing, g_seen.hugged, 40), 100)
        << "the hugged unit shows at " << g_seen.hugged.x << "," << g_seen.hugged.y;
    EXPECT_NEAR(g_seen.hug_distance, 1.2f * 5.0f, 0.01f) << "the hugged unit stands at the beast's hug spot";
    EXPECT_LT(std::abs(g_seen.hugged.x - g_seen.beast.x), std::abs(g_seen.unit.x - g_seen.beast.x))
        << "beside the beast";
    EXPECT_GT(Changed(standing, turned, g_seen.beast, 60), 50) << "the beast turned round";
    EXPECT_GT(Changed(standing, turned, g_seen.unit, 40), 50) << "the unit turned round";
    EXPECT_TRUE(g_seen.ran_to_cell) << "the unit ran two cells";
    EXPECT_TRUE(g_seen.stepped_home) << "the beast stepped out and back";
    EXPECT_GT(Changed(turned, moved, g_seen.ran, 40), 100)
        << "the unit stands at its new cell " << g_seen.ran.x;
    EXPECT_TRUE(g_seen.warped) << "the beast warped";
    EXPECT_GT(Changed(empty, warping, g_seen.beast_home, 60), 100)
        << "the shrinking copy where the beast stood";
    EXPECT_LT(Changed(empty, warping, g_seen.beast_home, 60), Changed(empty, moved, g_seen.beast_home, 60))
        << "smaller than the beast";
    EXPECT_TRUE(g_seen.back) << "the last holder of the jump brought the beast back";
    EXPECT_GT(Changed(empty, back, g_seen.beast_home, 60), 400) << "the beast home again";
    int white = 0;
    for (int y = 0; y < kHeight; y += 40)
        for (int x = 0; x < kWidth; x += 40)
            white += (flash[size_t(y) * kWidth + x] & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_EQ(white, (kWidth / 40) * (kHeight / 40)) << "the flash holds the whole screen white";
    EXPECT_GT(Changed(back, thrown, g_seen.item, 24), 100)
        << "the item in the air at " << g_seen.item.x << "," << g_seen.item.y;
    // Every body stands on its blob shadow: darker ground just in front of the unit's feet.
    EXPECT_GT(g_seen.shadow_alpha, 8) << "the beast's shadow is drawn";
    const auto luma = [](uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
    const size_t under = size_t(g_seen.unit_shadow.y) * kWidth + size_t(g_seen.unit_shadow.x);
    EXPECT_LT(luma(standing[under]) + 12, luma(empty[under]))
        << "the unit's shadow at " << g_seen.unit_shadow.x << "," << g_seen.unit_shadow.y;
    // The attack shows the blade and leaves a trail; then an arrow arcs from the beast to the unit.
    EXPECT_TRUE(g_seen.blade_shown);
    EXPECT_GE(g_seen.trail_samples, 6);
    EXPECT_GT(Changed(back, attacking, g_seen.beast_home, 80), 100) << "the blade and its trail";
    EXPECT_GT(Changed(attacking, aimed, g_seen.arrow_middle, 30), 200)
        << "the arrow over " << g_seen.arrow_middle.x << "," << g_seen.arrow_middle.y;
    // The red gauge of the beast's footer under its feet, the green and purple condition marks up and right.
    EXPECT_GT(Coloured(decorated,
                       {g_seen.foot.x - 60, g_seen.foot.y - 10, g_seen.foot.x + 60, g_seen.foot.y + 40},
                       0xE04040),
              40)
        << "the gauge under the beast's feet at " << g_seen.foot.x << "," << g_seen.foot.y;
    EXPECT_EQ(Coloured(plain,
                       {g_seen.foot.x - 60, g_seen.foot.y - 10, g_seen.foot.x + 60, g_seen.foot.y + 40},
                       0xE04040),
              0);
    const RECT marks{g_seen.foot.x - 20, g_seen.foot.y - 400, g_seen.foot.x + 300, g_seen.foot.y + 20};
    EXPECT_GT(Coloured(decorated, marks, 0x30C040) + Coloured(decorated, marks, 0xA040E0), 30)
        << "a condition mark beside the beast";
    EXPECT_GT(Changed(decorated, faded, g_seen.unit_now, 40), 100)
        << "the hidden unit is gone from " << g_seen.unit_now.x;
    EXPECT_TRUE(g_seen.flame_erased) << "the dead flame's actor was erased after its fade";
    // The cockpit: the player's panel at the top left with the face, the DP panel and the valet rows under
    // it, the TP and floor numbers at the top right, the caption band at the top centre, the pop-up picture.
    EXPECT_GT(Changed(faded, cockpit, POINT{135, 32}, 20), 400) << "the player's panel";
    EXPECT_GT(Changed(faded, cockpit, POINT{20, 30}, 14), 200) << "the face";
    EXPECT_GT(Changed(faded, cockpit, POINT{80, 64}, 10), 150) << "the DP panel";
    EXPECT_GT(Changed(faded, cockpit, POINT{80, 90}, 10), 100) << "the first valet's row";
    EXPECT_GT(Changed(faded, cockpit, POINT{80, 116}, 10), 100) << "the second valet's row";
    EXPECT_GT(Changed(faded, cockpit, POINT{1220, 30}, 14), 150) << "the TP number";
    EXPECT_GT(Changed(faded, cockpit, POINT{1220, 70}, 14), 150) << "the floor number";
    EXPECT_GT(Changed(faded, cockpit, POINT{760, 60}, 14), 150) << "the caption band";
    EXPECT_EQ(g_seen.dp_stage, 2);
    EXPECT_GT(Changed(faded, cockpit, g_seen.pop, 16), 300)
        << "the picture over its cell at " << g_seen.pop.x << "," << g_seen.pop.y;
    EXPECT_TRUE(g_seen.figure_animated) << "the unit's figure stands in its first motion";
    EXPECT_GT(Changed(faded, cockpit, g_seen.figure, 12), 60)
        << "the unit's figure over its cell at " << g_seen.figure.x << "," << g_seen.figure.y;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
}

// ---- the time stop, the camera and an act order on the stage ----

namespace acts {

// A field-time actor of a race on a cell.
std::shared_ptr<Interface::actor_t> EnterField(int32_t id, int32_t race, stratum::grid_point cell,
                                               int32_t direction) {
    Interface::unit_actor_init_t init;
    init.unit = id;
    init.race = race;
    init.cell = cell;
    init.direction = direction;
    init.shadow_darkness = 60.0;
    init.field_unit = true;
    return g_scene->handle.implement->create_actor(&init);
}

// A block of rock from the demo cave set joins the layer's field models on a cell.
bool AddRock(stratum::grid_point cell) {
    FieldLoadRecord record;
    CModel* model = FieldModels().LoadModel(CreateFileName(21, u"cave\\cave_00a"), record, 0, 0, 0x110);
    if (!model)
        return false;
    ApplyFieldFirstLoad(record);
    const D3DXVECTOR3 at = stratum::grid_to_world(stratum::to_float_point(cell));
    D3DXMATRIX translation;
    D3DXMatrixTranslation(&translation, at.x, 0.0f, at.z);
    model->SetMatrix(translation);
    g_scene->layer.impl->models.push_back(model);
    return true;
}

constexpr stratum::grid_point kRock{9, 8}, kAim{8, 1}, kMoved{7, 2};

// The run's actors and what it saw; each run starts from a new record.
struct seen_t {
    std::shared_ptr<Interface::actor_t> beast, unit;
    std::shared_ptr<const void> stop;
    POINT rock{}, aim_before{}, aim_after{}, moved{}, unit_before{};
    bool frozen = false, rock_added = false, thawed = false, placed = false;
    float shake_amplitude = 0.0f;
    int aim_frame = 0, shake_frame = 0, calm_frame = 0, move_frame = 0;
};
seen_t g_seen;

void Shoot(int index) {
    if (testsupport::SaveBackBuffer(g_folder / ("acts" + std::to_string(index) + ".png")))
        ++g_shots;
}

// Frames: the field with its rock and two actors (12), the time stop (from 14, shot at 20), its end (22, shot
// at 28); the camera aimed at a cell (30, shot at 36), a shake (40, shot at 42) and the calm after it; then
// an act order puts the unit on another cell at once.
void AfterDraw(void*) {
    if (!g_scene || !g_scene->loaded)
        return;
    const int f = g_scene->frames;
    if (f == 2)
        g_seen.rock_added = AddRock(kRock);
    if (f == 6) {
        g_seen.beast = EnterField(1, 1, {1, 4}, 2);
        g_seen.unit = EnterField(2, 2, {9, 4}, 6);
        g_scene->loaded = g_seen.beast && g_seen.unit && g_seen.rock_added;
    }
    if (f == 12) {
        g_seen.rock =
            Project(stratum::grid_to_world(stratum::to_float_point(kRock)) + D3DXVECTOR3(0, 2.5f, 0));
        Shoot(0);
    }
    if (f == 14)
        g_scene->handle.driver()->push(g_scene->handle.the_world(
            [](std::shared_ptr<const void> holder) { g_seen.stop = std::move(holder); }));
    if (f == 20) {
        g_seen.frozen = g_seen.beast->is_passive_stopped() && g_seen.unit->is_passive_stopped();
        Shoot(1);
    }
    if (f == 22)
        g_seen.stop.reset();
    if (f == 28) {
        g_seen.thawed = !g_seen.beast->is_passive_stopped() && g_scene->layer.impl->invert_holder.expired();
        Shoot(2);
    }
    if (f == 30) {
        g_seen.aim_before = Project(stratum::grid_to_world(stratum::to_float_point(kAim)));
        g_scene->handle.driver()->push(g_scene->handle.set_camera_at_cell(0, kAim, NAN, 0.0f));
        g_seen.aim_frame = f;
    }
    if (f == 36) {
        g_seen.aim_after = Project(stratum::grid_to_world(stratum::to_float_point(kAim)));
        Shoot(3);
    }
    if (f == 40) {
        g_scene->handle.driver()->push(g_scene->handle.shake(4.0f, 0.4));
        g_seen.shake_frame = f;
    }
    if (f == 42) {
        g_seen.shake_amplitude = g_scene->layer.impl->view->working->shake();
        Shoot(4);
    }
    if (f > 42 && g_seen.calm_frame == 0 && g_scene->layer.impl->view->shakes.empty()) {
        g_seen.calm_frame = f;
        g_seen.unit_before = Project(g_seen.unit->puppet->impl->world_position + D3DXVECTOR3(0, 8, 0));
        Shoot(5);
        battle::act::play_orders(g_scene->handle, {std::make_shared<battle::act::imm_move_t>(2, kMoved, 6)});
        g_seen.move_frame = f;
    }
    if (g_seen.move_frame != 0 && f == g_seen.move_frame + 6) {
        g_seen.placed = g_seen.unit->position() == stratum::grid_to_world(stratum::to_float_point(kMoved));
        g_seen.moved = Project(g_seen.unit->puppet->impl->world_position + D3DXVECTOR3(0, 8, 0));
        Shoot(6);
    }
}

} // namespace acts

TEST(DemoStage, TheTimeStopInvertsTheFieldTheCameraAimsAndShakesAndAnActOrderPlacesAUnit) {
    testsupport::TempDir home;
    testsupport::UseProgramHome(home.path(), VELMORRA_GAME_DIR);
    quillon::StaticInitialise();
    g_folder = home.path();
    g_shots = 0;
    acts::g_seen = {};
    StageStartup startup;
    // A shaken camera looks off its target by the largest offset on each axis.
    SetFieldRandomReal([](float, float hi) { return hi; });
    static bool failed;
    failed = false;
    const bool closed = testsupport::RunProgramUntil(
        startup,
        [] {
            failed = g_scene && !g_scene->loaded;
            if (g_shots == 7 || failed) {
                acts::g_seen.beast.reset();
                acts::g_seen.unit.reset();
                acts::g_seen.stop.reset();
                return true;
            }
            return false;
        },
        acts::AfterDraw);
    SetFieldRandomReal(nullptr);
    const std::string log = testsupport::ReadLogInFolder(home.path());
    ASSERT_FALSE(failed) << "the demo field, its rock or the actor rows did not load\n" << log;
    ASSERT_TRUE(closed) << log;
    std::vector<std::vector<uint32_t>> shots;
    for (int i = 0; i < 7; ++i) {
        shots.push_back(Read(home.path() / ("acts" + std::to_string(i) + ".png")));
        ASSERT_FALSE(shots.back().empty()) << i;
        if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
            std::filesystem::copy_file(home.path() / ("acts" + std::to_string(i) + ".png"),
                                       std::string(keep) + "acts" + std::to_string(i) + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    const std::vector<uint32_t>&plain = shots[0], &stopped = shots[1], &thawed = shots[2], &aimed = shots[3],
          &shaken = shots[4], &calm = shots[5], &moved = shots[6];
    EXPECT_TRUE(acts::g_seen.frozen) << "the field actors stand still while the stop lasts";
    EXPECT_TRUE(acts::g_seen.thawed) << "and move again when its holder goes";
    EXPECT_GT(Changed(plain, stopped, acts::g_seen.rock, 20), 300)
        << "the rock draws inverted at " << acts::g_seen.rock.x << "," << acts::g_seen.rock.y;
    EXPECT_LT(Changed(plain, thawed, acts::g_seen.rock, 20), 40) << "and plainly again after the stop";
    // The aimed cell comes to the middle of the screen at once (no lag).
    const POINT centre{kWidth / 2, kHeight / 2};
    EXPECT_GT(std::abs(acts::g_seen.aim_before.x - centre.x) + std::abs(acts::g_seen.aim_before.y - centre.y),
              50);
    EXPECT_LE(std::abs(acts::g_seen.aim_after.x - centre.x), 3) << acts::g_seen.aim_after.x;
    EXPECT_LE(std::abs(acts::g_seen.aim_after.y - centre.y), 3) << acts::g_seen.aim_after.y;
    // The shake moves the whole view, the open ground at the lower right too, and it comes to rest again.
    EXPECT_GT(acts::g_seen.shake_amplitude, 0.0f);
    const POINT ground{1120, 620};
    EXPECT_GT(Changed(aimed, shaken, ground, 60), 500) << "the shaken ground";
    EXPECT_LT(Changed(aimed, calm, ground, 60), 20) << "the ground at rest";
    // The act order's immediate move: the unit is gone from its old cell and stands on the new one.
    EXPECT_TRUE(acts::g_seen.placed);
    EXPECT_GT(Changed(calm, moved, acts::g_seen.unit_before, 30), 100)
        << "the unit left " << acts::g_seen.unit_before.x << "," << acts::g_seen.unit_before.y;
    EXPECT_GT(Changed(calm, moved, acts::g_seen.moved, 30), 100)
        << "the unit stands at " << acts::g_seen.moved.x << "," << acts::g_seen.moved.y;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
}

// ---- an attack on two units: the recoil and the footer drop ----

namespace hits {

constexpr stratum::grid_point kBeast{3, 7}, kFirst{4, 7}, kSecond{6, 5};

// The run's actors and action and what it saw; each run starts from a new record.
struct seen_t {
    std::shared_ptr<Interface::actor_t> beast, first, second;
    std::unique_ptr<battle::act::action_t> action;
    POINT first_at{}, foot{};
    int attack_frame = 0, recoil_frame = 0, drop_frame = 0;
    bool recoiled = false;
    double full = 0.0, dropped = 0.0;
};
seen_t g_seen;

std::shared_ptr<Interface::gauge_change_t> Loss(double from, double to, double max) {
    auto change = std::make_shared<Interface::gauge_change_t>();
    change->from = from;
    change->to = to;
    change->max = max;
    change->delta = to - from;
    return change;
}

battle::act::subject_t Target(int32_t id, stratum::grid_point cell) {
    battle::act::subject_t s;
    s.id = id;
    s.row_id = 2;
    s.area = s.area_now = stratum::cell_rect(cell);
    s.facing = 6;
    s.count_a = 2;
    s.hp_change = Loss(30, 10, 30);
    return s;
}

// The demo's normal attack of unit type 2 (a step, the damage, a sound and the hit mark, no flash), played by
// the beast on two units, with the hit presentation of each target.
void Attack() {
    g_seen.action = std::make_unique<battle::act::action_t>();
    battle::act::action_t& action = *g_seen.action;
    action.user.id = 1;
    action.user.row_id = 2;
    action.user.group = 0x100;
    action.user.area = action.user.area_now = stratum::cell_rect(kBeast);
    action.user.direction = 2;
    action.subjects = {Target(2, kFirst), Target(3, kSecond)};
    for (battle::act::subject_t& s : action.subjects)
        action.struck_subjects.push_back(&s);
    const battle::act::motion_t* motion = battle::act::find_motion(587202561, 2);
    if (!motion) {
        g_scene->loaded = false;
        return;
    }
    Interface::interface_t& handle = g_scene->handle;
    battle::act::context_t context(&handle);
    const driver::node_ptr start = context.action_start(1, action.subjects, 0, false);
    battle::act::lane_pair_t lanes{battle::act::timeline_t(&handle, start),
                                   battle::act::timeline_t(&handle, handle.side_mark(start))};
    battle::act::timing_t timing;
    battle::act::prepare_motion(*motion, context, action, timing);
    battle::act::run_motion(*motion, lanes, context, action, timing, false);
    for (battle::act::subject_t* s : action.struck_subjects)
        battle::act::apply_timed(handle, lanes, timing, action, *s);
}

double FooterPercent(const std::shared_ptr<Interface::actor_t>& a) {
    return a->footer && a->footer->hp ? a->footer->hp->percent.displayed : -1.0;
}

void AfterDraw(void*) {
    if (!g_scene || !g_scene->loaded)
        return;
    const int f = g_scene->frames;
    if (f == 6) {
        g_seen.beast = acts::EnterField(1, 1, kBeast, 2);
        g_seen.first = acts::EnterField(2, 2, kFirst, 6);
        g_seen.second = acts::EnterField(3, 2, kSecond, 6);
        g_scene->loaded = g_seen.beast && g_seen.first && g_seen.second;
        if (g_scene->loaded)
            for (auto* a : {g_seen.first.get(), g_seen.second.get()}) {
                a->marker_state.kind = 8; // a kind whose gauge always shows
                a->set_footer_hp(0, 30.0, 30.0);
            }
    }
    if (f == 20) {
        g_seen.first_at = Project(g_seen.first->puppet->impl->world_position + D3DXVECTOR3(0, 8, 0));
        const D3DXVECTOR3 at = g_seen.first->puppet->impl->position;
        g_seen.foot = Project(D3DXVECTOR3(at.x, 0.05f, at.z));
        g_seen.full = FooterPercent(g_seen.first);
        acts::Shoot(0);
        Attack();
        g_seen.attack_frame = f;
    }
    // The first target recoils in its damage motion.
    if (g_seen.attack_frame != 0 && g_seen.recoil_frame == 0) {
        const auto current = g_seen.first->puppet->impl->current_passive.lock();
        if (current && std::string(current->name.c_str()) == "DAMAGE") {
            g_seen.recoiled = true;
            g_seen.recoil_frame = f;
        }
    }
    if (g_seen.recoil_frame != 0 && f == g_seen.recoil_frame + 2)
        acts::Shoot(1);
    // The footer has rolled down to a third.
    if (g_seen.recoil_frame != 0 && g_seen.drop_frame == 0 && g_seen.first->footer &&
        g_seen.first->footer->hp && !g_seen.first->footer->hp->percent.animating &&
        FooterPercent(g_seen.first) < g_seen.full) {
        g_seen.dropped = FooterPercent(g_seen.first);
        g_seen.drop_frame = f;
        acts::Shoot(2);
    }
    if (g_seen.attack_frame != 0 && f > g_seen.attack_frame + 600)
        g_scene->loaded = false; // never recoiled or dropped
}

} // namespace hits

TEST(DemoStage, AnAttackMakesItsTargetsRecoilAndTheirFootersDrop) {
    testsupport::TempDir home;
    testsupport::UseProgramHome(home.path(), VELMORRA_GAME_DIR);
    quillon::StaticInitialise();
    g_folder = home.path();
    g_shots = 0;
    hits::g_seen = {};
    StageStartup startup;
    static bool failed;
    failed = false;
    const bool closed = testsupport::RunProgramUntil(
        startup,
        [] {
            failed = g_scene && !g_scene->loaded;
            if (g_shots == 3 || failed) {
                hits::g_seen.beast.reset();
                hits::g_seen.first.reset();
                hits::g_seen.second.reset();
                hits::g_seen.action.reset();
                return true;
            }
            return false;
        },
        hits::AfterDraw);
    const std::string log = testsupport::ReadLogInFolder(home.path());
    ASSERT_FALSE(failed) << "the demo field, the attack or the actor rows did not load, or nothing happened\n"
                         << log;
    ASSERT_TRUE(closed) << log;
    std::vector<std::vector<uint32_t>> shots;
    for (int i = 0; i < 3; ++i) {
        shots.push_back(Read(home.path() / ("acts" + std::to_string(i) + ".png")));
        ASSERT_FALSE(shots.back().empty()) << i;
        if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
            std::filesystem::copy_file(home.path() / ("acts" + std::to_string(i) + ".png"),
                                       std::string(keep) + "hits" + std::to_string(i) + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    const std::vector<uint32_t>&before = shots[0], &recoiling = shots[1], &dropped = shots[2];
    EXPECT_TRUE(hits::g_seen.recoiled);
    EXPECT_GT(Changed(before, recoiling, hits::g_seen.first_at, 30), 100)
        << "the first target recoils at " << hits::g_seen.first_at.x << "," << hits::g_seen.first_at.y;
    EXPECT_NEAR(hits::g_seen.full, 100.0, 0.5);
    EXPECT_NEAR(hits::g_seen.dropped, 100.0 / 3.0, 1.0) << "30 of 30 down to 10";
    const RECT gauge{hits::g_seen.foot.x - 60, hits::g_seen.foot.y - 10, hits::g_seen.foot.x + 60,
                     hits::g_seen.foot.y + 40};
    EXPECT_LT(Coloured(dropped, gauge, 0xE04040) * 2, Coloured(before, gauge, 0xE04040))
        << "the red of the gauge under the first target at " << hits::g_seen.foot.x << ","
        << hits::g_seen.foot.y;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
}

} // namespace

} // namespace DemoStage_window_test
