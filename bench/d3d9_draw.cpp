// Draw-call throughput of the Direct3D layer on the software renderer. The hot path of planes, fonts,
// billboards and widgets is one DrawPrimitiveUP per quad; it is measured against the same quads drawn by
// plain OpenGL in one draw on the same context, back buffer and texture (both must light the same pixels).
// Also the cost of state changes between draws and of a state setter alone.
#include "bench/BenchFigure.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/support/platform/HeadlessDevice.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace bench_d3d9_draw {

namespace {

constexpr UINT kWidth = 1280, kHeight = 720;

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(Vertex) == 28);

struct Device {
    testsupport::HeadlessDevice headless{Options()};
    IDirect3DDevice9Ex* device = headless.device();
    IDirect3DTexture9* texture = nullptr;
    static testsupport::HeadlessDeviceOptions Options() {
        testsupport::HeadlessDeviceOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.depthStencil = D3DFMT_D24S8;
        options.behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
        return options;
    }
    Device() {
        if (!device) {
            std::fprintf(stderr, "no headless OpenGL device\n");
            std::abort();
        }
        d3d9test::SetFrameSkipping(device, false); // every frame drawn is timed
        device->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
                    0x80000000u | (DWORD)(x * 8) << 16 | (DWORD)(y * 8);
        texture->UnlockRect(0);
    }
    ~Device() { texture->Release(); }
};

Device& Shared() {
    static Device device;
    return device;
}

// A square of `size` pixels showing texels one to one (sampled at texel centres, as 2D drawing does).
void Quad(Vertex* v, float x, float y, float size, D3DCOLOR color) {
    float t = size / 32.0f;
    v[0] = {x - 0.5f, y - 0.5f, 0, 1, color, 0, 0};
    v[1] = {x + size - 0.5f, y - 0.5f, 0, 1, color, t, 0};
    v[2] = {x - 0.5f, y + size - 0.5f, 0, 1, color, 0, t};
    v[3] = {x + size - 0.5f, y + size - 0.5f, 0, 1, color, t, t};
}

// One frame's quads: `count` squares of `size` pixels spread over the back buffer.
std::vector<Vertex> Frame(int count, int size) {
    std::vector<Vertex> vertices((size_t)count * 4);
    for (int i = 0; i < count; ++i)
        Quad(&vertices[(size_t)i * 4], (float)((i * 37) % (kWidth - size)),
             (float)((i * 53) % (kHeight - size)), (float)size, 0xFFFFFFFF);
    return vertices;
}

void SetQuadStates(IDirect3DDevice9Ex* device) {
    device->SetTexture(0, Shared().texture);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

void DrawThroughLayer(IDirect3DDevice9Ex* device, const std::vector<Vertex>& vertices) {
    for (size_t i = 0; i < vertices.size(); i += 4)
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, &vertices[i], sizeof(Vertex));
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

std::vector<uint32_t> BackBufferPixels(IDirect3DDevice9Ex* device) {
    std::vector<uint32_t> pixels((size_t)kWidth * kHeight);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked{};
    if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        for (UINT y = 0; y < kHeight; ++y)
            std::memcpy(&pixels[(size_t)y * kWidth], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        kWidth * 4);
        back->UnlockRect();
    }
    back->Release();
    return pixels;
}

// Both ways must light exactly the same pixels in the same colours, or the comparison means nothing.
bool SamePixels(IDirect3DDevice9Ex* device, d3d9test::RawQuads& raw, const std::vector<Vertex>& vertices) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    SetQuadStates(device);
    DrawThroughLayer(device, vertices);
    std::vector<uint32_t> layer = BackBufferPixels(device);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    raw.Draw(vertices.data(), (uint32_t)(vertices.size() / 4));
    std::vector<uint32_t> plain = BackBufferPixels(device);
    size_t lit = 0;
    for (uint32_t p : layer)
        lit += (p & 0xFFFFFF) != 0;
    return layer == plain && lit > 0;
}

void UpQuads(benchmark::State& state) {
    IDirect3DDevice9Ex* device = Shared().device;
    std::vector<Vertex> vertices = Frame((int)state.range(0), (int)state.range(1));
    auto raw = d3d9test::RawQuads::Create(device, Shared().texture);
    if (!raw || !SamePixels(device, *raw, vertices)) {
        state.SkipWithError("the layer and plain OpenGL light different pixels");
        return;
    }
    SetQuadStates(device);
    for (auto _ : state) {
        DrawThroughLayer(device, vertices);
        d3d9test::Finish(device);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    device->SetTexture(0, nullptr);
}

void RawGLQuads(benchmark::State& state) {
    IDirect3DDevice9Ex* device = Shared().device;
    std::vector<Vertex> vertices = Frame((int)state.range(0), (int)state.range(1));
    auto raw = d3d9test::RawQuads::Create(device, Shared().texture);
    if (!raw) {
        state.SkipWithError("no plain OpenGL drawer");
        return;
    }
    for (auto _ : state) {
        raw->Draw(vertices.data(), (uint32_t)state.range(0));
        d3d9test::Finish(device);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void QuadArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"quads", "px"})
        ->ArgsProduct({{1000, 10000}, {8, 32}})
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}
BENCHMARK(UpQuads)->Apply(QuadArgs);
BENCHMARK(RawGLQuads)->Apply(QuadArgs);
BENCH_FIGURE("d3d9: 1,000 UP quads of 8 px vs raw GL", "UpQuads/quads:1000/px:8",
             "RawGLQuads/quads:1000/px:8", 0.8);
BENCH_FIGURE("d3d9: 1,000 UP quads of 32 px vs raw GL", "UpQuads/quads:1000/px:32",
             "RawGLQuads/quads:1000/px:32", 0.8);
BENCH_FIGURE("d3d9: 10,000 UP quads of 8 px vs raw GL", "UpQuads/quads:10000/px:8",
             "RawGLQuads/quads:10000/px:8", 0.8);
BENCH_FIGURE("d3d9: 10,000 UP quads of 32 px vs raw GL", "UpQuads/quads:10000/px:32",
             "RawGLQuads/quads:10000/px:32", 0.9);

void StateChangeBetweenDraws(benchmark::State& state) {
    IDirect3DDevice9Ex* device = Shared().device;
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Vertex v[4];
    int i = 0;
    for (auto _ : state) {
        bool odd = (i & 1) != 0;
        device->SetRenderState(D3DRS_DESTBLEND, odd ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_COLOROP, odd ? D3DTOP_MODULATE : D3DTOP_MODULATE2X);
        device->SetTexture(0, odd ? Shared().texture : nullptr);
        Quad(v, (float)((i * 37) % 1240), (float)((i * 53) % 680), 8.0f, 0xFF808080);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex));
        if (++i % 1000 == 0)
            device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
    d3d9test::Finish(device);
    state.SetItemsProcessed(state.iterations());
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}
BENCHMARK(StateChangeBetweenDraws)->UseRealTime();

void SetRenderStateOnly(benchmark::State& state) {
    IDirect3DDevice9Ex* device = Shared().device;
    int i = 0;
    for (auto _ : state)
        device->SetRenderState(D3DRS_ALPHAREF, (DWORD)(i++ & 0xFF));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SetRenderStateOnly);

} // namespace

} // namespace bench_d3d9_draw
