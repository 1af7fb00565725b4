// The application's device for the effect benchmarks, made and dropped per benchmark: the fake device (the
// effect code's own CPU time: it counts the calls instead of recording their text, and makes textures from
// pictures as the game's device does) or the headless GL device, 1280 x 720, a camera at the origin looking
// down +z with a 45-degree view. The catalog's fake-device benchmarks run in the game folder, as the game
// does, so their pieces find their pictures and models whatever ran before them. Under
// `valgrind --tool=callgrind --collect-atstart=no` only the timed frames are counted.
#pragma once

#include "app/D3DApplication.h"
#include "app/ImageCache.h"
#include "bench/BenchDevice.h"
#include "effects/Billboard.h"
#include "effects/Effect.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectResources.h"
#include "effects/VertexMgr.h"
#include "effects/catalog/CatalogEffects.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/Model.h"
#include "platform/d3dx9/d3dx9fieldfx.h"
#include "program/EffectGraphicsServices.h"
#include "tests/support/platform/FakeDevice.h"

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <cstdlib>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace benchfx {

// The game's files and effect graphics for the length of a benchmark, as in a battle: the game folder's
// pictures and meshes (the program folder and the file tables), the effect graphics services, the field
// models and effects and the image cache in use. At its end the environment, the services, the field models
// and the cache switch are put back, the image cache is emptied and the effects' resolved paths forgotten, so
// the next benchmark starts from the same state whichever it is.
class GameEffectFiles {
  public:
    explicit GameEffectFiles(const char* gameDir) {
        for (auto& [name, value] : saved_)
            if (const char* now = std::getenv(name))
                value = now;
        CEffectResources::Get().ReleaseAll();
        benchdevice::UseGameFolder(gameDir);
        D3DXRegisterFieldEffects();
        InstallFieldModels();
        program::InstallEffectGraphicsServices();
        EnableImageCache = 1;
    }
    ~GameEffectFiles() {
        CEffectResources::Get().ReleaseAll();
        EnableImageCache = imageCache_;
        ImageCache::Instance().Clear();
        SetEffectGraphics(nullptr);
        SetModelFieldHooks({});
        SetFieldModels(nullptr);
        for (const auto& [name, value] : saved_)
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
    }
    GameEffectFiles(const GameEffectFiles&) = delete;
    GameEffectFiles& operator=(const GameEffectFiles&) = delete;

  private:
    std::pair<const char*, std::optional<std::string>> saved_[2] = {{"VELMORRA_PROGRAM_DIR", std::nullopt},
                                                                    {"XDG_CONFIG_HOME", std::nullopt}};
    int32_t imageCache_ = EnableImageCache;
};

inline testsupport::FakeDirect3D*& Fake() {
    static testsupport::FakeDirect3D* fake = nullptr;
    return fake;
}

inline HRESULT FakeFactory(UINT, IDirect3D9Ex** out) {
    Fake()->AddRef();
    *out = Fake();
    return S_OK;
}

inline bool MakeDevice(bool fake) {
    if (fake) {
        Fake() = new testsupport::FakeDirect3D();
        Fake()->UseForBenchmarks();
        SetDirect3DFactory(&FakeFactory);
    }
    if (!D3DApplication::Create(false))
        return false;
    InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, false);
    DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
    if (FAILED(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL)))
        return false;
    D3DApplication* app = D3DApplication::Get();
    D3DVIEWPORT9 vp{0, 0, 1280, 720, 0, 1};
    app->SetViewport(&vp);
    const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
    app->SetView(&eye, &at, &up);
    app->SetPerspective(D3DX_PI / 4, 16.0f / 9.0f, 1.0f, 1000.0f);
    return true;
}

inline void DropDevice(bool fake) {
    CEffect::ClearAll();
    D3DApplication::Release();
    if (fake) {
        SetDirect3DFactory(nullptr);
        Fake()->Release();
        Fake() = nullptr;
    }
}

// The steady effect frame the per-quad figures are set against: 200 live effects of 8 billboards each
// (1,600 quads on layers 2 and 5, turning and fading), their update and the draw of both layers. Each program
// whose figures are set against it times it itself (`TimeSteadyFrame`), so the figure's two sides run in
// the same program, interleaved, on the same kind of device, and a change of the machine's load meets both.
constexpr int kSteadyQuads = 1600;

// A controller on the logic layer that hands its billboards to the managers and lives on.
class SteadyEmitter : public CEffect {
  public:
    explicit SteadyEmitter(int index) : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1) {
        const int layer = index % 2 ? 5 : 2;
        for (int i = 0; i < 8; ++i) {
            SBillboardParam p(0.1f * i,
                              D3DXVECTOR3((index % 20) - 10.0f, (index / 20) - 5.0f + 0.1f * i, 20.0f),
                              D3DXVECTOR2(0.5f, 0.5f), 0xFFFFFFFF, D3DXVECTOR4(0, 0, 1, 1));
            CBillboard* b = new CBillboard(1e9, &p, layer);
            b->rotationTrack.func = &TrackRateFloat;
            b->rotationTrack.a = 1.0f;
            b->alphaTrack.func = &TrackFadeEnvelope;
            b->alphaTrack.a = 0.0f;
            b->alphaTrack.b = 1.0f;
            CVertexMgr::AddPrimitive(b);
        }
    }
    bool Update(double) override { return true; }
};

inline void AddSteadyEmitters() {
    for (int i = 0; i < kSteadyQuads / 8; ++i)
        new SteadyEmitter(i);
}

// One steady frame on the device made: every effect's update and the draw of layers 2 and 5.
inline void SteadyFrame(IDirect3DDevice9Ex* device) {
    CEffect::UpdateAll(1.0 / 60);
    device->BeginScene();
    CEffect::DrawLayer(2, -1);
    CEffect::DrawLayer(5, -1);
    device->EndScene();
}

// Times the steady frame on the fake device, or on the headless GL device; `extra` adds more live work
// after the emitters.
inline void TimeSteadyFrame(benchmark::State& state, bool fake, const std::function<void()>& extra = {}) {
    if (!MakeDevice(fake)) {
        state.SkipWithError("no device");
        return;
    }
    AddSteadyEmitters();
    if (extra)
        extra();
    CEffect::UpdateAll(1.0 / 60);
    IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
    for (auto _ : state) {
        CALLGRIND_TOGGLE_COLLECT;
        SteadyFrame(device);
        CALLGRIND_TOGGLE_COLLECT;
        if (fake)
            Fake()->device->ClearCalls();
    }
    state.counters["quads"] = kSteadyQuads;
    DropDevice(fake);
}

// The fake device (the effect code's own CPU time) or the headless GL device (as the game draws effects on
// llvmpipe) with the effect catalog installed, for the length of a benchmark; `ready()` is false (and the
// benchmark skipped with an error) when the device cannot be made. The fake's catalog runs in the game folder
// (`GameEffectFiles`), made before the device and put back after it.
class CatalogOnDevice {
  public:
    CatalogOnDevice(benchmark::State& state, bool fake) : fake_(fake), ready_(MakeDevice(fake)) {
        if (!ready_) {
            state.SkipWithError(fake ? "no fake device" : "no headless GL device");
            return;
        }
        SetEffectCatalog(&TheEffectCatalog());
    }
    ~CatalogOnDevice() {
        if (!ready_)
            return;
        SetEffectCatalog(nullptr);
        DropDevice(fake_);
    }
    CatalogOnDevice(const CatalogOnDevice&) = delete;
    CatalogOnDevice& operator=(const CatalogOnDevice&) = delete;
    bool ready() const { return ready_; }

  private:
    bool fake_;
    bool ready_;
};

// For the programs given the game folder (bench/CMakeLists.txt: every effect_catalog program).
#ifdef VELMORRA_GAME_DIR
struct CatalogOnFakeDevice : GameEffectFiles, CatalogOnDevice {
    explicit CatalogOnFakeDevice(benchmark::State& state)
        : GameEffectFiles(VELMORRA_GAME_DIR), CatalogOnDevice(state, true) {}
};

// The fake device alone in the game folder (no catalog installed), for the length of a benchmark.
struct FakeDeviceInGameFolder : GameEffectFiles {
    explicit FakeDeviceInGameFolder(benchmark::State& state) : GameEffectFiles(VELMORRA_GAME_DIR) {
        ready_ = MakeDevice(true);
        if (!ready_)
            state.SkipWithError("no fake device");
    }
    ~FakeDeviceInGameFolder() {
        if (ready_)
            DropDevice(true);
    }
    bool ready() const { return ready_; }

  private:
    bool ready_ = false;
};
#endif

// The processor time the calling thread has used, in seconds.
inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Between two timed rounds: every effect goes and the fake device's call count restarts, off the clock.
inline void ClearUntimed(benchmark::State& state) {
    state.PauseTiming();
    CEffect::ClearAll();
    Fake()->device->ClearCalls();
    state.ResumeTiming();
}

// The live effects and billboard pieces of every layer: how busy a frame is.
inline size_t LiveWork() {
    size_t n = CEffectTable::Get().LiveCount();
    for (int layer = 0; layer < kBillboardLayerCount; ++layer)
        if (CVertexMgr* manager = CVertexMgr::ForLayer(layer))
            for (CBillboard* b : manager->primitives)
                n += b != nullptr;
    return n;
}

// One 60th of a second: every effect's update, then the draw of `layers`.
inline void Frame(std::initializer_list<int> layers) {
    CEffect::UpdateAll(1.0 / 60);
    IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
    device->BeginScene();
    for (int layer : layers)
        CEffect::DrawLayer(layer, -1);
    device->EndScene();
}

// The busiest of `frames` frames, each run by `step`: its number (from 1) and its live work.
inline std::pair<int, size_t> FindBusiestFrame(int frames, const std::function<void()>& step) {
    int busiest = 1;
    size_t most = 0;
    for (int i = 1; i <= frames; ++i) {
        step();
        if (const size_t work = LiveWork(); work > most) {
            most = work;
            busiest = i;
        }
    }
    return {busiest, most};
}

// Times the busiest of `frames` frames on the fake device: `replay(n)` requests the effect afresh with the
// same draws and runs n frames; the busiest frame is found once, then each iteration replays up to the
// frame before it off the clock and times that one frame. Counters: the frame and its live work. `run`
// names the effect among the program's runs: as the replays make the same draws every time, the later
// repetitions of a run take the frame its first one found.
inline void TimeBusiestFrame(benchmark::State& state, int run, int frames,
                             const std::function<void(int)>& replay, std::initializer_list<int> layers) {
    static std::map<std::pair<int, int>, std::pair<int, size_t>> found;
    auto known = found.find({run, frames});
    if (known == found.end()) {
        replay(0);
        const auto step = [&] {
            Frame(layers);
            Fake()->device->ClearCalls();
        };
        known = found.emplace(std::make_pair(run, frames), FindBusiestFrame(frames, step)).first;
    }
    const auto [busiest, most] = known->second;
    // One untimed run of the frame first: the first draw of a kind of piece makes its buffers and reads
    // its textures, which no later frame pays again.
    replay(busiest - 1);
    Frame(layers);
    Fake()->device->ClearCalls();
    for (auto _ : state) {
        state.PauseTiming();
        replay(busiest - 1);
        Fake()->device->ClearCalls();
        state.ResumeTiming();
        CALLGRIND_TOGGLE_COLLECT;
        Frame(layers);
        CALLGRIND_TOGGLE_COLLECT;
    }
    state.counters["frame"] = busiest;
    state.counters["live"] = (double)most;
    CEffect::ClearAll();
}

} // namespace benchfx
