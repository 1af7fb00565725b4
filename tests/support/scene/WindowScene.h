// Window tests of scene content: a scene of one core whose nodes and per-step script the test supplies, and
// the start-up services that run it as the "Camp" process of the real program at 1280 x 720 (with
// testsupport::RunProgramUntil).
#pragma once

#include "app/MainWindow.h"
#include "app/ProcessBody.h"
#include "app/Startup.h"
#include "scene/core.h"

#include <memory>

namespace scenetest {

// Derived scenes push their nodes into `core` and script the frames in act(), which runs after every step
// with `steps` counting them.
struct window_scene_t {
    struct scene_core_t : quillon::core::core_t {
        explicit scene_core_t(const std::shared_ptr<scene_core_t>& self)
            : quillon::core::core_t(self, nullptr, nullptr) {}
    };

    virtual ~window_scene_t() = default;
    virtual void act() {}

    void step(CProcess* body, bool hold, double dt) {
        core->step(body, hold, dt);
        ++steps;
        act();
    }
    bool draw(CProcess* body) {
        core->draw(body);
        return true;
    }
    bool window_message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        return core->window_message(hwnd, msg, wParam, lParam);
    }

    std::shared_ptr<scene_core_t> core = quillon::pre_shared::make_pre_shared<scene_core_t>();
    int steps = 0;
};

// Starts the program at 1280 x 720 with a "Camp" process over a new Scene, kept in `scene` until the game
// shuts down.
template <class Scene> struct window_scene_startup_t : IStartupServices {
    int ShowLauncher() override {
        g_screen.width = 1280;
        g_screen.height = 720;
        return IDOK;
    }
    bool StartScripts() override {
        holder = std::make_unique<quillon::process::immediate::process_t<Scene>>("Camp");
        holder->start({[this] { return scene = std::make_shared<Scene>(); }});
        return true;
    }
    void ShutdownGame() override {
        holder.reset();
        scene.reset();
    }

    std::unique_ptr<quillon::process::immediate::process_t<Scene>> holder;
    std::shared_ptr<Scene> scene;
};

} // namespace scenetest
