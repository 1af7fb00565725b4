// Fixtures of the scene-core tests: a fake clock, scripted input state, recorded pointer shapes and sounds,
// and a core type whose fast-forward factor the test chooses.
#pragma once

#include "app/DIApplication.h"
#include "app/Settings.h"
#include "app/ShellServices.h"
#include "scene/core.h"
#include "scene/pointer_keeper.h"
#include "scene/system_hooks.h"
#include "tests/support/scene/SceneFixtures.h"

#include <string>
#include <vector>

namespace scenetest {

struct Recorded {
    double now = 100.0;
    bool active = true;
    POINT cursor{640, 360};
    bool cursor_readable = true;
    std::vector<int> cursor_types;
    std::vector<std::u16string> sounds;
};
inline Recorded& recorded() {
    static Recorded r;
    return r;
}

struct test_core : quillon::core::core_t {
    test_core(const std::shared_ptr<test_core>& self, double factor = 5.0)
        : quillon::core::core_t(self, nullptr, nullptr), factor(factor) {}
    double boost_factor() override { return factor; }
    void on_boost_changed(bool b) override { boost_reports.push_back(b); }
    double factor;
    std::vector<bool> boost_reports;
};

// A scene core over the fake device, with the input layer, hooks and shared globals in a known state.
class CoreTest : public FakeDeviceTest {
  public:
    void SetUp() override {
        FakeDeviceTest::SetUp();
        recorded() = Recorded{};
        auto& h = quillon::scene_system::hooks();
        h.clock = [] { return recorded().now; };
        h.main_window_active = [] { return recorded().active; };
        h.cursor_position = [](POINT* p) {
            *p = recorded().cursor;
            return recorded().cursor_readable;
        };
        h.set_cursor_type = [](int t) { recorded().cursor_types.push_back(t); };
        h.play_sound = [](const WCHAR* name) { recorded().sounds.push_back(name); };
        ASSERT_EQ(DIApplication::Initialize(), S_OK);
        in = DIApplication::Get();
        settings = g_settings;
        g_settings.pauseInactive = 0;
        g_presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
        auto& keeper = quillon::core::pointer_keeper;
        keeper.owners.clear();
        keeper.requests.reset();
        keeper.applied = 4;
        keeper.in_use = false;
        quillon::core::reset_layout_matrix();
    }
    void TearDown() override {
        DIApplication::Release();
        g_settings = settings;
        SetSystemMenuServices({});
        quillon::scene_system::reset_hooks();
        quillon::core::reset_layout_matrix();
        quillon::core::pointer_keeper.owners.clear();
        quillon::core::pointer_keeper.requests.reset();
        FakeDeviceTest::TearDown();
    }
    void Key(UINT vk, bool down) { in->keys_[vk] = down ? 0x80 : 0; }
    std::shared_ptr<test_core> MakeCore(double factor = 5.0) {
        return quillon::pre_shared::make_pre_shared<test_core>(factor);
    }

    DIApplication* in = nullptr;
    GameSettings settings;
};

} // namespace scenetest
