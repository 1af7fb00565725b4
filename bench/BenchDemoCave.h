// The demo's cave as its main script builds it when the player enters (the program's services and the
// battle's wiring as the game installs them, the floor dressed with the cave's models, the game folder's
// pictures and sprites), on the headless GL device at 1280 x 720, and its frame as the main loop runs it. The
// including program defines VELMORRA_GAME_DIR and VELMORRA_DEMO_DIR.
#pragma once

#include "app/GdiPlus.h"
#include "app/Process.h"
#include "battle/control/btMain.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "bench/BenchDevice.h"
#include "bench/BenchEffectDevice.h"
#include "data/StatusRecords.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/win32/time.h"
#include "qlib/StaticInit.h"
#include "qlib/log.h"
#include "tests/support/battle/BattleProgram.h"
#include "tests/support/battle/BattleSimulation.h"

#include <benchmark/benchmark.h>
// Under `valgrind --tool=callgrind --collect-atstart=no` only the timed frames are counted; with
// `--instr-atstart=no` as well, the cave's build runs uninstrumented (minutes instead of most of an hour):
// instrumenting starts with a cave's first timed frame and stops when the cave goes.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

namespace benchdemo {

using namespace quillon;

inline constexpr double kStep = 1.0 / 60;
inline constexpr int64_t kStepNs = 1'000'000'000 / 60;
// Enough frames for the cave's opening, or for a step with the others' answer.
inline constexpr int kFrameBound = 3000;

// The program's clock moves a frame on with each frame (it never runs back across the runs of a program).
inline int64_t g_clockNs = 0;
inline int64_t FrameClock() {
    return g_clockNs;
}

class DemoCave : public battletest::BattleSimulation {
  public:
    DemoCave() {
        // The program's static state first, as main() sets it up, then the device and the text drawing
        // that the HUD's fonts draw their glyphs with.
        static const bool started = [] {
            benchdevice::UseGameFolder(VELMORRA_GAME_DIR);
            StaticInitialise();
            benchdevice::MakeAppDevice();
            return GDIPLUS::Initialize();
        }();
        (void)started;
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetUp();
        // The program's folder shows the game folder's pictures, models and sprites.
        for (const auto& entry : std::filesystem::directory_iterator(VELMORRA_GAME_DIR))
            std::filesystem::create_directory_symlink(entry.path(), dir.path() / entry.path().filename());
        platform::SetMonotonicClockSource(&FrameClock);
        // The program's services a demo run uses, as its start-up installs them.
        battlerun::InstallDemoRunServices();
    }
    ~DemoCave() override {
        if (instrumented_)
            CALLGRIND_STOP_INSTRUMENTATION;
        d3d9test::Finish(D3DApplication::Get()->device);
        TearDown();
        SetStartupServices(nullptr);
    }
    void TestBody() override {}

    // The cave as the player enters it, its opening played until the player may act; empty, or why not.
    std::string Build() {
        // The demo's scripts and texts are read from the source tree.
        setenv("VELMORRA_TEST_SOURCE", std::filesystem::path(VELMORRA_DEMO_DIR).parent_path().c_str(), 0);
        dressed_floor = true;
        try {
            BuildDemoBattle("cave", {0x7E57CA5Eu, 0x00C0FFEEu, 0x12345678u, 0x0BADF00Du});
        } catch (const std::exception& e) {
            return e.what();
        }
        body_ = battle::battle_body();
        if (!body_)
            return "the cave's battle has no process";
        // The first frame also compiles the shaders of the states it meets and makes the floor's buffers.
        for (int frame = 0; frame < kFrameBound && !PlayerReady(); ++frame)
            Frame();
        controller = std::dynamic_pointer_cast<battle::main_t>(Battle().player_controller.lock());
        if (!controller || !PlayerReady())
            return "the player cannot act in the cave";
        life_ = data::status().get().hp;
        return {};
    }

    // One frame as the main loop runs it with the battle on top.
    void Frame() {
        g_clockNs += kStepNs;
        IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
        device->BeginScene();
        if (body_->updateEnabled_)
            body_->Update(kStep);
        if (body_->drawEnabled_)
            body_->Draw();
        device->EndScene();
        device->PresentEx(nullptr, nullptr, nullptr, nullptr, 0);
    }

    // The battle process's update of one frame without its draw (what a frame's load follows from).
    void Update() {
        g_clockNs += kStepNs;
        if (body_->updateEnabled_)
            body_->Update(kStep);
    }

    // Frame() by the main thread's processor time, with the driver idle before and after; `wall` (when
    // given) gets the frame's wall time until the driver is done with it.
    // Kept out of line, so that a profiler can collect it alone.
    [[gnu::noinline]] double TimedFrame(double* wall = nullptr) {
        IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
        WaitForDriver(device);
        const uint64_t draws = d3d9test::DrawCount(device), glDraws = d3d9test::GLDrawCount(device);
        if (!instrumented_) {
            CALLGRIND_START_INSTRUMENTATION;
            instrumented_ = true;
        }
        const auto wallStart = std::chrono::steady_clock::now();
        const double start = benchfx::ThreadCpuSeconds();
        CALLGRIND_TOGGLE_COLLECT;
        Frame();
        CALLGRIND_TOGGLE_COLLECT;
        const double spent = benchfx::ThreadCpuSeconds() - start;
        draws_ += d3d9test::DrawCount(device) - draws;
        glDraws_ += d3d9test::GLDrawCount(device) - glDraws;
        WaitForDriver(device);
        if (wall)
            *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        return spent;
    }

    // The frame's draws and the GL draws they became (per timed frame) and the battle's units, as counters
    // of the run.
    void Count(benchmark::State& state) const {
        state.counters["draws"] = benchmark::Counter(double(draws_), benchmark::Counter::kAvgIterations);
        state.counters["gl_draws"] = benchmark::Counter(double(glDraws_), benchmark::Counter::kAvgIterations);
        state.counters["units"] = double(battle ? battle->units.size() : 0);
    }

    bool PlayerReady() { return Battle().player() && Battle().player_ready(); }

    // The player steps the other way from its last step (the first way open, the first time); its life is
    // whole again first, so that the others' answers never end the run.
    bool Step() {
        data::status().edit().hp = life_;
        inputter::state_t s;
        s.dt = s.running_dt = kStep;
        s.window_active = s.on_top = s.running = s.accepts_input = s.fresh_input = true;
        s.inputters = Battle().inputters.get();
        const int32_t back = (direction_ + 4) % 8;
        if (direction_ >= 0 && controller->on_action_input(s, {1, back, 0})) {
            direction_ = back;
            return true;
        }
        for (int32_t d = 0; d < 8; ++d)
            if (controller->on_action_input(s, {1, d, 0})) {
                direction_ = d;
                return true;
            }
        return false;
    }

    // The waits for the driver around a timed frame leave the device comparing each frame with the last one,
    // as between two frames of the game (which frames it finds unchanged or changed only in places, and the
    // boxes and recordings that takes). Off, each wait counts as GL work from outside the device and every
    // timed frame is drawn whole.
    bool waitsAsInTheGame = false;

  private:
    void WaitForDriver(IDirect3DDevice9Ex* device) const {
        if (waitsAsInTheGame)
            d3d9test::WaitForGL(device);
        else
            d3d9test::Finish(device);
    }

    CProcess* body_ = nullptr;
    uint64_t draws_ = 0, glDraws_ = 0;
    double life_ = 0;
    int32_t direction_ = -1;
    bool instrumented_ = false;
};

} // namespace benchdemo
