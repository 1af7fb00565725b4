// Pictures: PNG, JPEG and BMP decoding of a 1280x720 picture (the BMP with an alpha channel, as the image
// cache keeps pictures), a texture upload of that size, and the frame's plane passes (update and overlay)
// over a few hundred planes, on a headless device.
#include "app/D3DPlane.h"
#include "bench/BenchFigure.h"
#include "app/GraphicsDevice.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/d3dx9/picturetest.h"
#include "tests/support/platform/HeadlessDevice.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace bench_pictures {

BENCH_FIGURE("pictures: JPEG 1280x720 decode vs libjpeg-turbo", "BM_DecodeJpeg1280x720",
             "BM_LibjpegTurboDecode1280x720", 0.95);

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 720;

// A picture with smooth areas and detail, as game pictures have.
std::vector<uint8_t> ScenePicture(d3dxpic::FileKind kind,
                                  d3dxpic::PixelFormat format = d3dxpic::PixelFormat::X8R8G8B8) {
    d3dxpic::Picture picture;
    picture.Allocate(format, kWidth, kHeight);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t noise = (seed >> 24) & 0x0F;
            const uint32_t argb = 0xFF000000u | (((x * 255 / kWidth) ^ noise) << 16) |
                                  (((y * 255 / kHeight) + noise) & 0xFF) << 8 | ((x + y) & 0xFF);
            std::memcpy(picture.pixels.data() + ((size_t)y * kWidth + x) * 4, &argb, 4);
        }
    std::vector<uint8_t> file;
    std::string error;
    d3dxpic::EncodePicture(kind, picture, &file, &error);
    return file;
}

void Decode(benchmark::State& state, d3dxpic::FileKind kind,
            d3dxpic::PixelFormat format = d3dxpic::PixelFormat::X8R8G8B8) {
    const auto file = ScenePicture(kind, format);
    for (auto _ : state) {
        d3dxpic::Picture picture;
        std::string error;
        if (!d3dxpic::DecodePicture(file.data(), file.size(), &picture, &error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kWidth * kHeight * 4);
}
void BM_DecodePng1280x720(benchmark::State& state) {
    Decode(state, d3dxpic::FileKind::Png);
}
void BM_DecodeJpeg1280x720(benchmark::State& state) {
    Decode(state, d3dxpic::FileKind::Jpg);
}
void BM_DecodeBmp1280x720(benchmark::State& state) {
    Decode(state, d3dxpic::FileKind::Bmp, d3dxpic::PixelFormat::A8R8G8B8);
}
BENCHMARK(BM_DecodePng1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp1280x720)->Unit(benchmark::kMillisecond);

// The same JPEG file decoded by libjpeg-turbo alone into a new BGRA buffer: what our decoder adds is the
// difference. The buffer comes from the allocator a decoded picture's pixels come from, so both sides write
// into a fresh block of the same kind in every iteration. A buffer from plain `new` was fresh pages or warm
// ones depending on what ran before: in a heap grown by the device benchmarks it was carved from the free top
// (no page faulted in), in a small heap it was a mapping of its own faulted in page by page, and the figure
// moved between 0.72 and 3.56 from one run to the next.
void BM_LibjpegTurboDecode1280x720(benchmark::State& state) {
    const auto file = ScenePicture(d3dxpic::FileKind::Jpg);
    for (auto _ : state) {
        d3dxpic::PixelBytes pixels;
        uint32_t width = 0, height = 0;
        if (!d3dxpic::picturetest::DecodeJpegPlain(file.data(), file.size(), &pixels, &width, &height))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(BM_LibjpegTurboDecode1280x720)->Unit(benchmark::kMillisecond);

// A headless device with a 1280x720 back buffer for the device benchmarks, installed as the graphics device.
struct BenchDevice {
    testsupport::HeadlessDevice headless{Options()};
    IDirect3DDevice9Ex* device = headless.device();
    BenchDevice() { SetGraphicsDevice(device); }
    ~BenchDevice() { SetGraphicsDevice(nullptr); }
    static testsupport::HeadlessDeviceOptions Options() {
        testsupport::HeadlessDeviceOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.depthStencil = D3DFMT_D16;
        return options;
    }
};

struct TexVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

void BM_TextureUpload1280x720(benchmark::State& state) {
    BenchDevice headless;
    if (headless.device == nullptr) {
        state.SkipWithError("no headless device");
        return;
    }
    IDirect3DDevice9Ex* device = headless.device;
    IDirect3DTexture9* texture = nullptr;
    device->CreateTexture(kWidth, kHeight, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr);
    std::vector<uint8_t> pixels((size_t)kWidth * kHeight * 4, 0x80);
    const TexVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 0, 0},
                               {15.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 1, 0},
                               {-0.5f, 15.5f, 0, 1, 0xFFFFFFFFu, 0, 1},
                               {15.5f, 15.5f, 0, 1, 0xFFFFFFFFu, 1, 1}};
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    for (auto _ : state) {
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD);
        for (uint32_t y = 0; y < kHeight; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + (size_t)y * locked.Pitch,
                        pixels.data() + (size_t)y * kWidth * 4, kWidth * 4);
        texture->UnlockRect(0);
        pixels[0]++;
        // Drawing with the texture sends the changed level to GL.
        device->SetTexture(0, texture);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexVertex));
        device->SetTexture(0, nullptr);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kWidth * kHeight * 4);
    texture->Release();
}
BENCHMARK(BM_TextureUpload1280x720)->Unit(benchmark::kMillisecond);

void BM_PlanePass(benchmark::State& state) {
    BenchDevice headless;
    if (headless.device == nullptr) {
        state.SkipWithError("no headless device");
        return;
    }
    D3DTexture* texture = nullptr;
    D3DTexture::CreateNew(64, 64, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture);
    const int count = (int)state.range(0);
    for (int i = 0; i < count; ++i) {
        D3DPlane* plane = nullptr;
        D3DPlane::CreateFromTexture(texture, &plane, nullptr);
        plane->flags |= D3DPlane::kOverlay;
        plane->callback = [](D3DPlane* p, double dt, void*) -> int {
            p->x += (float)(60 * dt);
            if (p->x > (float)kWidth)
                p->x = 0;
            p->rotation += (float)dt;
            p->flags |= D3DPlane::kPlacementChanged;
            return 1;
        };
        plane->x = (float)(i * 37 % kWidth);
        plane->y = (float)(i * 53 % kHeight);
    }
    headless.device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    headless.device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    for (auto _ : state) {
        D3DPlane::UpdatePass(1.0 / 60);
        D3DPlane::OverlayPass();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * count);
    D3DPlane::ReleaseAll();
    texture->Release();
}
BENCHMARK(BM_PlanePass)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_pictures
