// The application's device on the headless GL driver at 1280 x 720 (the layout rectangle the whole screen),
// made once per benchmark program; without a device the program ends, since no figure would mean anything.
#pragma once

#include "app/D3DApplication.h"
#include "app/GdiPlus.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "platform/d3d9/d3d9test.h"
#include "qlib/FileName.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/scene/SceneFixtures.h"

#include <cstdio>
#include <cstdlib>

namespace benchdevice {

inline void CreateAppDevice() {
    g_screen.width = 1280;
    g_screen.height = 720;
    g_picture = ComputePicturePlacement(1280, 720);
    if (!D3DApplication::Create(false)) {
        std::fprintf(stderr, "no Direct3D object\n");
        std::abort();
    }
    InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, false);
    DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
    if (FAILED(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL))) {
        std::fprintf(stderr, "no headless OpenGL device\n");
        std::abort();
    }
    // The figures are the cost of drawing a frame, which is often the one drawn before.
    d3d9test::SetFrameSkipping(D3DApplication::Get()->device, false);
    // The program's text rasterizer starts with its device; without it no glyph is drawn and every one costs
    // a draw of its own.
    GDIPLUS::Initialize();
}

// Frames a per-frame figure draws untimed before its timed ones: a screen's first frames (and the driver's
// first use of their states) are a hitch of their own, timed apart where a player meets them.
constexpr int kWarmUpFrames = 3;

inline void MakeAppDevice() {
    static bool made = false;
    if (made)
        return;
    made = true;
    CreateAppDevice();
}

// The program's folders for a benchmark that reads the game folder `gameDir` (models, pictures): its settings
// in a home of its own, its files from the game folder, as the program's file tables name them.
inline void UseGameFolder(const char* gameDir) {
    static testsupport::TempDir home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    setenv("VELMORRA_PROGRAM_DIR", gameDir, 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
}

// The application's device on the headless GL driver for the life of the object, for programs whose other
// benchmarks must run without one (in whatever order the runs are interleaved).
struct ScopedAppDevice {
    ScopedAppDevice() { CreateAppDevice(); }
    ~ScopedAppDevice() { D3DApplication::Release(); }
    ScopedAppDevice(const ScopedAppDevice&) = delete;
    ScopedAppDevice& operator=(const ScopedAppDevice&) = delete;
};

// The application's device over the recording fake at 1280 x 720, for the life of the object (no GL work).
struct RecordingDevice {
    RecordingDevice() {
        scenetest::fake_d3d() = new testsupport::FakeDirect3D();
        SetDirect3DFactory(&scenetest::FakeFactory);
        g_screen.width = 1280;
        g_screen.height = 720;
        g_picture = ComputePicturePlacement(1280, 720);
        InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, true);
        DefaultDisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        D3DApplication::Create(false);
        D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL);
    }
    ~RecordingDevice() {
        D3DApplication::Release();
        SetDirect3DFactory(nullptr);
        scenetest::fake_d3d()->Release();
        scenetest::fake_d3d() = nullptr;
    }
    RecordingDevice(const RecordingDevice&) = delete;
    RecordingDevice& operator=(const RecordingDevice&) = delete;
};

} // namespace benchdevice
