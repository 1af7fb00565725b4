// Draw-call throughput of the Direct3D layer on the software renderer: small pre-transformed textured quads
// through DrawPrimitiveUP (the effects' hot path) and the cost of state changes between draws.
//
// Recorded for comparison (llvmpipe, 8 threads, RelWithDebInfo, 1280x720): 8-pixel quads about 2.0 us wall /
// 0.9 us CPU per draw; 32-pixel quads 8 us wall / 1.1 us CPU; a blend, stage and texture change before every
// draw 16-24 us (llvmpipe flushes its binned scene when the bound texture changes); SetRenderState 7 ns.
#include "platform/d3d9/d3d9.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

struct Device {
    IDirect3D9Ex* d3d = nullptr;
    IDirect3DDevice9Ex* device = nullptr;
    IDirect3DTexture9* texture = nullptr;
    Device() {
        if (FAILED(Direct3DCreate9Ex(D3D_SDK_VERSION, &d3d)))
            std::abort();
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 1280;
        pp.BackBufferHeight = 720;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (FAILED(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                       nullptr, &device))) {
            std::fprintf(stderr, "no headless OpenGL device\n");
            std::abort();
        }
        device->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
                    0x80000000u | (DWORD)(x * 8) << 16 | (DWORD)(y * 8);
        texture->UnlockRect(0);
    }
    ~Device() {
        texture->Release();
        device->Release();
        d3d->Release();
    }
};

Device& Shared() {
    static Device device;
    return device;
}

void Quad(Vertex* v, float x, float y, float size, D3DCOLOR color) {
    v[0] = {x - 0.5f, y - 0.5f, 0, 1, color, 0, 0};
    v[1] = {x + size - 0.5f, y - 0.5f, 0, 1, color, 1, 0};
    v[2] = {x - 0.5f, y + size - 0.5f, 0, 1, color, 0, 1};
    v[3] = {x + size - 0.5f, y + size - 0.5f, 0, 1, color, 1, 1};
}

void BM_DrawPrimitiveUPQuads(benchmark::State& state) {
    IDirect3DDevice9Ex* device = Shared().device;
    device->SetTexture(0, Shared().texture);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const int size = (int)state.range(0);
    Vertex v[4];
    int i = 0;
    for (auto _ : state) {
        Quad(v, (float)((i * 37) % 1240), (float)((i * 53) % 680), (float)size, 0xFFFFFFFF);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex));
        if (++i % 1000 == 0)
            device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
    state.SetItemsProcessed(state.iterations());
    device->SetTexture(0, nullptr);
}
BENCHMARK(BM_DrawPrimitiveUPQuads)->Arg(8)->Arg(32);

void BM_StateChangeBetweenDraws(benchmark::State& state) {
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
    state.SetItemsProcessed(state.iterations());
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}
BENCHMARK(BM_StateChangeBetweenDraws);

void BM_SetRenderStateOnly(benchmark::State& state) {
    IDirect3DDevice9Ex* device = Shared().device;
    int i = 0;
    for (auto _ : state)
        device->SetRenderState(D3DRS_ALPHAREF, (DWORD)(i++ & 0xFF));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetRenderStateOnly);

} // namespace
