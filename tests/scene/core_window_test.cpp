// A scene core in the real program under Xvfb: an immediate process body runs a core that fills its layout
// area in a 1280 x 960 window; black bars stay above and below, Pause freezes the core's running time and
// Ctrl multiplies it by the core's factor.
#include "app/D3DApplication.h"
#include "app/DIApplication.h"
#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/ProcessBody.h"
#include "app/Startup.h"
#include "app/WndProc.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/win32/paths.h"
#include "platform/win32/registry.h"
#include "qlib/StaticInit.h"
#include "scene/core.h"
#include "tests/support/app/WindowProgram.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/ProgramHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace core_window_test {

namespace {

using namespace quillon;

struct window_core : core::core_t {
    explicit window_core(const std::shared_ptr<window_core>& self) : core::core_t(self, nullptr, nullptr) {}
};

// Counts the core's running time and remembers the last step's scaled time.
struct counter_node : advancer::node_t {
    void advance(const inputter::state_t& state) override {
        total += state.running_dt;
        last_dt = state.dt;
        last_boosted = state.boosted;
    }
    double total = 0.0, last_dt = 0.0;
    bool last_boosted = false;
};

// Fills the whole back buffer: the bars outside the layout area are the letterbox's doing.
struct fill_node : draw::node_t {
    fill_node() : draw::node_t(draw::priority_id(10), 0.0f) {}
    void draw(const graphic::draw_context_t&) override { D3D_ColorFill(nullptr, 0xFF3060C0); }
};

// The process body's core: the scene core plus what the test reads of each step.
struct test_scene {
    std::shared_ptr<window_core> core = pre_shared::make_pre_shared<window_core>();
    std::shared_ptr<counter_node> counter =
        core->advancers->weak_list_push_pruned(std::make_shared<counter_node>());
    std::shared_ptr<fill_node> fill = core->drawers->weak_list_push_pruned(std::make_shared<fill_node>());
    struct step_t {
        double raw, scaled;
        bool boosted;
    };
    std::vector<step_t> steps;

    void step(CProcess* body, bool hold, double dt) {
        core->step(body, hold, dt);
        steps.push_back({dt, counter->last_dt, counter->last_boosted});
    }
    bool draw(CProcess* body) {
        core->draw(body);
        return true; // the test ends the scene itself
    }
    bool window_message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        return core->window_message(hwnd, msg, wParam, lParam);
    }
};

using holder_t = process::immediate::process_t<test_scene>;
std::unique_ptr<holder_t> g_holder;
std::shared_ptr<test_scene> g_scene;

struct SceneStartup : IStartupServices {
    int ShowLauncher() override {
        g_screen.width = 1280;
        g_screen.height = 960;
        return IDOK;
    }
    bool StartScripts() override {
        g_holder = std::make_unique<holder_t>("Camp");
        g_holder->start({[] { return g_scene = std::make_shared<test_scene>(); }});
        return true;
    }
    void ShutdownGame() override {
        g_holder.reset();
        g_scene.reset();
    }
};

struct Observed {
    double before_pause = -1, paused_a = -1, paused_b = -1;
    int fast_steps = 0, slow_steps = 0, other_steps = 0; // under Ctrl: boosted by 5, not boosted, neither
    std::filesystem::path picture;
    bool saved = false;
};
Observed g_seen;

class SceneWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::UseProgramHome(home.path());
        quillon::StaticInitialise();
        g_seen = Observed{};
        g_seen.picture = home.path() / "frame.png";
    }
    testsupport::TempDir home;
};

// Saves the whole back buffer of the frame being drawn (bars included) once asked.
void SaveFrame(void*) {
    if (g_seen.saved || g_seen.picture.empty() || !g_scene || g_scene->steps.size() < 5)
        return;
    g_seen.saved = testsupport::SaveBackBuffer(g_seen.picture);
}

TEST_F(SceneWindow, TheFrameLoopRunsACoreWithBarsPauseAndFastForward) {
    SceneStartup startup;
    static int step;
    static uint32_t mark;
    static int ticks;
    step = 0;
    mark = 0;
    ticks = 0;
    // Each step waits for drawn frames (or, while paused, for timer ticks), never for the clock alone.
    testsupport::RunProgramUntil(startup, [] {
        ++ticks;
        const uint32_t drawn = g_frame.drawCount;
        auto frames_since = [&](uint32_t n) { return drawn >= mark + n; };
        HWND main = GetMainWindow();
        switch (step) {
        case 0: // frames run; the picture is saved
            if (!frames_since(10) || !g_seen.saved)
                return false;
            g_seen.before_pause = g_scene->counter->total;
            PostMessageA(main, WM_KEYDOWN, VK_PAUSE, 0);
            break;
        case 1: // paused: the running time stands still over several ticks
            if (!g_pause.paused)
                return false;
            g_seen.paused_a = g_scene->counter->total;
            ticks = 0;
            break;
        case 2:
            if (ticks < 6)
                return false;
            g_seen.paused_b = g_scene->counter->total;
            PostMessageA(main, WM_KEYDOWN, VK_PAUSE, 0);
            break;
        case 3: // running again; then Ctrl is held
            if (g_pause.paused)
                return false;
            mark = drawn;
            DIApplication::Get()->keyboard_->keys[VK_LCONTROL] = 0x80;
            g_scene->steps.clear();
            break;
        case 4:
            if (!frames_since(8))
                return false;
            DIApplication::Get()->keyboard_->keys[VK_LCONTROL] = 0;
            // The first step may run before the next poll saw the key.
            for (size_t i = 1; i < g_scene->steps.size(); ++i) {
                const auto& s = g_scene->steps[i];
                if (s.raw <= 0.0)
                    continue;
                if (s.boosted && std::abs(s.scaled - 5.0 * s.raw) < 1e-12)
                    ++g_seen.fast_steps;
                else if (!s.boosted)
                    ++g_seen.slow_steps;
                else
                    ++g_seen.other_steps;
            }
            ++step;
            return true;
        }
        mark = drawn;
        ++step;
        return false;
    }, SaveFrame);
    ASSERT_EQ(step, 5) << "the program ended before the steps were done";

    EXPECT_GT(g_seen.before_pause, 0.0);
    EXPECT_EQ(g_seen.paused_a, g_seen.paused_b) << "Pause freezes the core's time";

    // Under Ctrl the core's steps run five times the frame's time.
    EXPECT_GE(g_seen.fast_steps, 4);
    EXPECT_EQ(g_seen.slow_steps, 0);
    EXPECT_EQ(g_seen.other_steps, 0);
    ASSERT_TRUE(g_seen.saved);

    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        std::filesystem::copy_file(g_seen.picture, keep, std::filesystem::copy_options::overwrite_existing);
    std::ifstream file(g_seen.picture, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    d3dxpic::Picture pic;
    std::string error;
    ASSERT_TRUE(d3dxpic::DecodePicture(bytes.data(), bytes.size(), &pic, &error)) << error;
    ASSERT_EQ(pic.width, 1280u);
    ASSERT_EQ(pic.height, 960u);
    std::vector<uint32_t> argb((size_t)pic.width * pic.height);
    ASSERT_TRUE(d3dxpic::ReadArgb(pic.format, pic.Level(0, 0),
                                  d3dxpic::RowPitch(*d3dxpic::FindPixelFormat(pic.format), pic.width),
                                  pic.width, pic.height, argb.data()));
    auto at = [&](int x, int y) { return argb[(size_t)y * pic.width + x] & 0xFFFFFF; };
    for (int x : {5, 640, 1270}) {
        EXPECT_EQ(at(x, 10), 0u) << "bar above, x " << x;
        EXPECT_EQ(at(x, 119), 0u);
        EXPECT_EQ(at(x, 120), 0x3060C0u) << "the layout area, x " << x;
        EXPECT_EQ(at(x, 839), 0x3060C0u);
        EXPECT_EQ(at(x, 840), 0u) << "bar below, x " << x;
        EXPECT_EQ(at(x, 950), 0u);
    }
}

} // namespace

} // namespace core_window_test
