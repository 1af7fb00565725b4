// The battle's overlays over a dressed floor in the real program window under Xvfb: a floor generated from
// the demo rooms and dressed with the demo cave's field set, its radar map revealed, and actors of the demo
// races standing in its first room. The corner radar comes up over the floor with the actors' markers and a
// ping, then the stage darkens, then the alert pulses over it. The screenshots show the dressed floor and the
// radar against reference pictures, the darker stage and the alert's red edges.
#include "battle/interface/hud/alert_overlays.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/radar_t.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/puppet_loader.h"
#include "battle/stratum/floor_t.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/radar.h"

#include "app/D3DTexture.h"
#include "app/MainWindow.h"
#include "app/ProcessBody.h"
#include "app/Startup.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldServices.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "platform/d3dx9/d3dx9fieldfx.h"
#include "qlib/StaticInit.h"
#include "scene/core.h"
#include "scene/has_3d.h"
#include "tests/battle/DemoStageScene.h"
#include "tests/support/app/WindowProgram.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramHome.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace DemoOverlays_window_test {

namespace {

using namespace quillon;

using demostage::kHeight;
using demostage::kWidth;

stratum::floor_seed_t Seed(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    stratum::floor_seed_t seed{};
    const uint32_t words[4] = {a, b, c, d};
    for (size_t i = 0; i < 4; ++i)
        for (size_t k = 0; k < 4; ++k)
            seed[i * 4 + k] = uint8_t(words[i] >> (8 * k));
    return seed;
}

// The stage: a generated floor dressed with the demo cave, the presentation and three actors in a room.
struct overlay_scene_t {
    core::has_3d_t layer;
    std::shared_ptr<demostage::stage_core_t> core = pre_shared::make_pre_shared<demostage::stage_core_t>(&layer);
    std::shared_ptr<puppet::load_accelerator_storage_t> loader =
        puppet::load_accelerator_storage_t::get_or_make();
    Interface::scene_record_t record;
    Interface::interface_t handle;
    std::vector<std::shared_ptr<Interface::actor_t>> actors;
    std::vector<stratum::grid_point> cells;
    bool loaded = false;
    int frames = 0;

    overlay_scene_t() {
        core->activate();
        if (!stratum::make_floor(Seed(7, 7, 7, 7), nullptr, nullptr, 0, 2))
            return;
        stratum::floor_t* floor = stratum::held_floor();
        battle::radar_create(8, true);
        battle::radar_reveal_all();
        loaded =
            layer.impl->load_field([floor](core::view_t& view, CFieldMap* map, std::vector<CModel*>& models) {
                return floor->load_field(view, map, models, Seed(1, 2, 3, 4), 1, "cave\\cave");
            });
        // The first open cells of the first room.
        for (int32_t y = 0; y < floor->height && cells.size() < 3; ++y)
            for (int32_t x = 0; x < floor->width && cells.size() < 3; ++x) {
                const auto& c = floor->map.cells[size_t(x) + size_t(y) * size_t(floor->width)];
                if (c.open && c.room == 1 && (cells.empty() || x > cells.back().x + 1))
                    cells.push_back({x, y});
            }
        loaded = loaded && cells.size() == 3;
        Interface::interface_t::make(handle, layer, nullptr, &record);
    }
    ~overlay_scene_t() {
        actors.clear();
        handle = Interface::interface_t();
        core.reset();
        stratum::release_floor();
    }
    // The player's unit (radar kind 1), an enemy (kind 8) and the beast as a boss (kind 13).
    void enter() {
        const int32_t races[3] = {2, 2, 1}, kinds[3] = {1, 8, 13};
        for (int i = 0; i < 3; ++i) {
            Interface::unit_actor_init_t init;
            init.unit = i + 1;
            init.race = races[i];
            init.cell = cells[size_t(i)];
            init.direction = 0;
            std::shared_ptr<Interface::actor_t> a = handle.implement->create_actor(&init);
            if (!a) {
                loaded = false;
                return;
            }
            a->marker_state.kind = kinds[i];
            a->marker_state.visible = true;
            actors.push_back(a);
        }
        const D3DXVECTOR3 at = stratum::grid_to_world(stratum::to_float_point(cells[1]));
        handle.driver()->push(handle.set_camera(at.x, 0.0f, at.z, 1.0f));
    }
    Interface::cockpit_t& cockpit() { return *handle.implement->cockpit; }
    void step(CProcess* body, bool hold, double dt) { core->step(body, hold, dt); }
    bool draw(CProcess* body) {
        core->draw(body);
        ++frames;
        return true;
    }
    bool window_message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        return core->window_message(hwnd, msg, wParam, lParam);
    }
};

using OverlayStartup = demostage::stage_startup_t<overlay_scene_t>;
std::shared_ptr<overlay_scene_t>& g_scene = OverlayStartup::scene;
std::filesystem::path g_folder;
int g_shots = 0;
std::array<float, 4> g_radar{};
POINT g_marker{};
size_t g_pings = 0;

void Shoot() {
    if (testsupport::SaveBackBuffer(g_folder / ("shot" + std::to_string(g_shots) + ".png")))
        ++g_shots;
}

// The dressed floor alone at frame 30 (the camera has settled on the room), the corner radar with its
// markers from frame 32 (its pings counted at frame 39, shot at frame 40), the darkness from frame 42 (shot
// at frame 100), the alert from frame 102 (shot once it holds).
void AfterDraw(void*) {
    if (!g_scene || !g_scene->loaded)
        return;
    const int f = g_scene->frames;
    if (f == 4)
        g_scene->enter();
    if (f == 30)
        Shoot();
    if (f == 32)
        g_scene->cockpit().set_radar_mode(2);
    if (f == 39) {
        // The pings counted, then taken away with the pulse set back, so that the shot does not depend on
        // the frames' times.
        Interface::radar_t& radar = *g_scene->cockpit().radar;
        g_pings = radar.pings.size();
        radar.pings.clear();
        radar.pulse_time = 0.0;
        radar.cycle_time = 0.0;
    }
    if (f == 40) {
        Interface::radar_t& radar = *g_scene->cockpit().radar;
        const stratum::floor_t& floor = *stratum::held_floor();
        g_radar = stratum::radar_destination(floor.map, radar.zoom, false);
        // The enemy's red marker: its cell's centre on the map.
        const float cell = (g_radar[2] - g_radar[0]) / float(floor.width);
        const stratum::grid_point p = g_scene->cells[1];
        g_marker = POINT{LONG(g_radar[0] + (p.x + 0.5f) * cell), LONG(g_radar[1] + (p.y + 0.5f) * cell)};
        Shoot();
    }
    if (f == 42)
        g_scene->cockpit().set_darkness(1, 0.6f);
    if (f == 100)
        Shoot();
    if (f == 102)
        g_scene->cockpit().show_alert(true);
    // The alert pulses in real time: it is shot once its picture holds, whatever the frames' pace.
    if (f > 102 && g_shots == 3)
        if (auto alert = g_scene->cockpit().alert_overlay.lock(); alert && alert->state == 1)
            Shoot();
}

// The summed channels of the pixels in a box.
double Brightness(const std::vector<uint32_t>& shot, RECT box) {
    double sum = 0.0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            const uint32_t p = shot[size_t(y) * kWidth + x];
            sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        }
    return sum;
}

TEST(DemoOverlays, TheRadarDarknessAndAlertShowOverADressedFloor) {
    testsupport::TempDir home;
    testsupport::UseProgramHome(home.path(), VELMORRA_GAME_DIR);
    quillon::StaticInitialise();
    g_folder = home.path();
    g_shots = 0;
    OverlayStartup startup;
    static bool failed;
    failed = false;
    const bool closed = testsupport::RunProgramUntil(
        startup,
        [] {
            failed = g_scene && !g_scene->loaded;
            return failed || g_shots == 4;
        },
        AfterDraw);
    const std::string log = testsupport::ReadLogInFolder(home.path());
    ASSERT_FALSE(failed) << "the floor, its dressing or the actors did not load\n" << log;
    ASSERT_TRUE(closed) << log;
    const std::vector<uint32_t> floor = demostage::Read(home.path() / "shot0.png"),
                                radar = demostage::Read(home.path() / "shot1.png"),
                                dark = demostage::Read(home.path() / "shot2.png"),
                                alert = demostage::Read(home.path() / "shot3.png");
    ASSERT_FALSE(floor.empty() || radar.empty() || dark.empty() || alert.empty());
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        for (int i = 0; i < 4; ++i)
            std::filesystem::copy_file(home.path() / ("shot" + std::to_string(i) + ".png"),
                                       std::string(keep) + std::to_string(i) + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
    // The dressed floor: the room's flagstones and the rock of the walls around it.
    testsupport::ExpectGoldenScreenshotArea((home.path() / "shot0.png").string(), kWidth, kHeight, "battle",
                                            "dressed_floor.png", 300, 380, 560, 260);
    // The corner radar: the map against the lower right corner, the enemy's red marker on its cell, the
    // player's and the boss's pings started with the first frame.
    EXPECT_NEAR(g_radar[2], float(kWidth), 0.5f);
    EXPECT_NEAR(g_radar[3], float(kHeight), 0.5f);
    EXPECT_EQ(g_pings, 3u) << "the player, the enemy and the boss ping once a second";
    const uint32_t marker = radar[size_t(g_marker.y) * kWidth + size_t(g_marker.x)];
    EXPECT_GT(int((marker >> 16) & 0xFF), int((marker >> 8) & 0xFF) + 80)
        << std::hex << marker << " at " << std::dec << g_marker.x << "," << g_marker.y;
    const uint32_t x0 = uint32_t(g_radar[0]), y0 = uint32_t(g_radar[1]);
    testsupport::ExpectGoldenScreenshotArea((home.path() / "shot1.png").string(), kWidth, kHeight, "battle",
                                            "dressed_floor_radar.png", x0, y0, uint32_t(kWidth) - x0,
                                            uint32_t(kHeight) - y0);
    // The darkness: the stage away from the radar is clearly darker.
    const RECT stage{200, 150, 900, 550};
    EXPECT_LT(Brightness(dark, stage), Brightness(radar, stage) * 0.8) << "the darkened stage";
    // The alert: its red edges over the dark stage, the middle nearly as it was.
    const RECT edge{0, 0, 160, 120};
    double red_gain = 0.0;
    for (int y = edge.top; y < edge.bottom; ++y)
        for (int x = edge.left; x < edge.right; ++x)
            red_gain += double((alert[size_t(y) * kWidth + x] >> 16) & 0xFF) -
                        double((dark[size_t(y) * kWidth + x] >> 16) & 0xFF);
    EXPECT_GT(red_gain / (160.0 * 120.0), 40.0) << "red edges";
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
}

} // namespace

} // namespace DemoOverlays_window_test
