// Battle puppets' attachments in one frame: 30 model puppets, each standing on its blob shadow and leaving a
// trail sampled 120 times a second, advanced by 1/60 s and prepared, then the trails drawn in pass 4 and the
// round shadow's batch drawn once: without a device (the bookkeeping alone) and on llvmpipe.
#include "battle/interface/puppet/attachments.h"
#include "bench/BenchDevice.h"
#include "bench/BenchFigure.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "qlib/log.h"
#include "scene/core.h"
#include "scene/has_3d.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <benchmark/benchmark.h>

namespace bench_puppet_attachments {

namespace {

using namespace quillon;

// A figure with two bones to run a trail between; STAND loops for a second and starts a trail each time.
const char kFigure[] = R"(xof 0303txt 0032
Frame Root {
 Frame Hip { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; }
  Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } } }
  Frame Hand { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,1,0,1;; } }
  Frame Tip { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 2,2,0,1;; } }
 }
}
AnimTicksPerSecond { 100; }
AnimationSet STAND { Animation { {Hip} AnimationKey { 2; 3; 0; 3; 0,1,0;;, 50; 3; 1,1,0;;, 100; 3; 0,1,0;;; } } }
)";

struct core_with_layer_t : core::core_t {
    core_with_layer_t(const std::shared_ptr<core_with_layer_t>& self, core::has_3d_t* layer)
        : core::core_t(self, layer, nullptr) {}
};

struct AttachmentWorld {
    testsupport::ProgramFolder folder;
    testsupport::FakeDataFiles files;
    core::has_3d_t layer;
    std::shared_ptr<core_with_layer_t> core = pre_shared::make_pre_shared<core_with_layer_t>(&layer);
    std::vector<std::shared_ptr<puppet::implement_t>> puppets;

    AttachmentWorld() {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        layer.attach(*core);
        folder.Write("mesh/ENEMY/FIGURE.x", kFigure);
        files.set(u"btPuppet", testsupport::tagged_from_json(R"({"m": {"ENEMY\\FIGURE": {
            ".l": ["Hand", "Tip"], ".r": [0, 1],
            "STAND": {"aA": [[10, 1, "STAND"]], "bE": [[6, 0, 4294967295, 1e300, 4294951040, 1.0, 0, 0.3, 0,
                                                        0.5, 0.2, 120]]}}}})"));
        InstallFieldModels();
        for (int i = 0; i < 30; ++i) {
            auto p = pre_shared::make_pre_shared<puppet::implement_t>(
                static_cast<puppet::puppet_t*>(nullptr), core.get(), 'M', puppet::wide_t(u"ENEMY\\FIGURE"),
                1.0f, false);
            p->position = D3DXVECTOR3(float(i % 6) * 5.0f, 0.0f, float(i / 6) * 5.0f);
            p->set_shadow(D3DXVECTOR3(0, 0, 0), 4.0f, 60.0f);
            puppets.push_back(std::move(p));
        }
        // A second of frames: every puppet's trail is running and its oldest samples are fading.
        for (int f = 0; f < 60; ++f)
            Frame(false);
    }
    ~AttachmentWorld() {
        puppets.clear();
        WaitSkinning();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
    }
    void Frame(bool draw) {
        inputter::state_t step;
        step.running = true;
        step.dt = step.running_dt = 1.0 / 60;
        for (const auto& p : puppets)
            p->advance(step);
        for (const auto& p : puppets)
            p->prepare(step);
        if (!draw)
            return;
        const render::param_t pass4{nullptr, 4, 0, 0, 0};
        for (const auto& p : puppets)
            if (p->locus)
                for (const auto& trail : p->locus->trails)
                    trail->render(pass4);
        if (!puppets.empty() && puppets[0]->shadow)
            puppets[0]->shadow->round->draw(render::param_t{nullptr, 0, frame++, 0, 0});
    }
    int32_t frame = 0;
    size_t Samples() const {
        size_t n = 0;
        for (const auto& p : puppets)
            if (p->locus)
                for (const auto& trail : p->locus->trails)
                    n += trail->samples.size();
        return n;
    }
};

void AttachmentsWithoutDevice(benchmark::State& state) {
    AttachmentWorld world;
    for (auto _ : state)
        world.Frame(true);
    state.counters["samples"] = double(world.Samples());
}
BENCHMARK(AttachmentsWithoutDevice)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("puppets: 30 shadows and trails at 120 samples/s, one frame, no device",
             "AttachmentsWithoutDevice", "1ms", 1.0);

void AttachmentsOnLlvmpipe(benchmark::State& state) {
    benchdevice::MakeAppDevice();
    AttachmentWorld world;
    IDirect3DDevice9* d = D3DApplication::Get()->device;
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(12, 30, -20), at(12, 0, 10), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.785398f, 16.0f / 9.0f, 1.0f, 200.0f);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    for (auto _ : state) {
        d->BeginScene();
        world.Frame(true);
        d->EndScene();
    }
    IDirect3DSurface9* back = nullptr;
    d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    if (back) {
        D3DLOCKED_RECT locked{};
        back->LockRect(&locked, nullptr, D3DLOCK_READONLY); // waits for the drawing
        back->UnlockRect();
        back->Release();
    }
    state.counters["samples"] = double(world.Samples());
}
BENCHMARK(AttachmentsOnLlvmpipe)->Unit(benchmark::kMicrosecond);
// A share of the battle frame's 2 ms (the drawing itself is the software rasteriser's).
BENCH_FIGURE("puppets: 30 shadows and trails at 120 samples/s, one frame, llvmpipe", "AttachmentsOnLlvmpipe",
             "2ms", 1.0);

} // namespace

} // namespace bench_puppet_attachments
