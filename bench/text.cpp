// Graphemes drawn per second with D3DFont on a headless device, Latin and CJK, with a cold glyph cache (a new
// font each pass, so every grapheme is rasterised and uploaded) and a warm one (every grapheme already in a
// cell).
#include "app/D3DFont.h"
#include "app/D3DTexture.h"
#include "app/GdiPlus.h"
#include "app/GraphicsDevice.h"
#include "bench/BenchFigure.h"
#include "platform/d3d9/d3d9.h"
#include "qlib/Grapheme.h"
#include "tests/support/platform/HeadlessDevice.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench_text {

namespace {

struct Device {
    testsupport::HeadlessDevice headless{Options()};
    IDirect3DDevice9Ex* device = headless.device();
    Device() {
        SetGraphicsDevice(device);
        GDIPLUS::Initialize();
    }
    ~Device() {
        D3DFont::ReleaseAll();
        D3DTexture::ReleaseAll();
        GDIPLUS::Uninitialize();
        SetGraphicsDevice(nullptr);
    }
    static testsupport::HeadlessDeviceOptions Options() {
        testsupport::HeadlessDeviceOptions options;
        options.width = 1280;
        options.height = 720;
        options.behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        return options;
    }
};

Device& TheDevice() {
    static Device device;
    return device;
}

LOGFONTW Face(const char16_t* face, BYTE charset) {
    LOGFONTW lf{};
    lf.lfHeight = -20;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = charset;
    std::u16string f(face);
    std::copy(f.begin(), f.end(), lf.lfFaceName);
    return lf;
}

// About 64 graphemes on one line, so that a warm cache holds all of them.
std::u16string Sample(bool cjk) {
    if (!cjk)
        return u"The [ff4040]quick[] brown fox jumps over the lazy dog, 0123456789!?";
    std::u16string s;
    for (int i = 0; i < 64; ++i)
        s += char16_t(0x4E00 + i * 7);
    return s;
}

void DrawText(benchmark::State& state) {
    const bool cjk = state.range(0) != 0, warm = state.range(1) != 0;
    if (!TheDevice().device) {
        state.SkipWithError("no headless device");
        return;
    }
    const LOGFONTW lf = cjk ? Face(u"MS Gothic", 128) : Face(u"DejaVu Sans", 0);
    const uint32_t flags = cjk ? 0 : D3DFont::FLAG_NO_ASCII | D3DFont::FLAG_PROPORTIONAL;
    const std::u16string text = Sample(cjk);
    const std::u16string warmUp = cjk ? u"\u4E01" : u"#";
    int64_t graphemes = 0;
    std::u16string plain(text.size() + 1, u'\0');
    D3DFont::CopySegments(plain.data(), plain.size(), text.data(), text.data() + text.size(), 0);
    GRAPHEME::segment(plain.c_str(), -1, [&](const GRAPHEME::SSEGMENT&) { return ++graphemes, true; });
    D3DFont* font = nullptr;
    if (warm) {
        D3DFont::CreateInstance(lf, 0, flags, &font);
        font->Draw(0, 0, text.data(), text.data() + text.size());
    }
    for (auto _ : state) {
        if (!warm) {
            // A fresh font per cold pass (the last one's cells die with it), with the glyph texture the game
            // derives for the face.
            state.PauseTiming();
            if (font)
                font->Release();
            D3DFont::CreateInstance(lf, 0, flags, &font);
            // One grapheme outside the sample makes the device give the new texture its storage, a cost per
            // font rather than per glyph.
            font->Draw(0, 200, warmUp.data(), warmUp.data() + warmUp.size());
            state.ResumeTiming();
        }
        font->Draw(0, 100, text.data(), text.data() + text.size());
    }
    TheDevice().device->Present(nullptr, nullptr, nullptr, nullptr);
    if (font)
        font->Release();
    state.SetItemsProcessed(state.iterations() * graphemes);
}
BENCHMARK(DrawText)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"cjk", "warm"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Yardsticks: the glyph path that rasterised into a copy of the whole glyph texture, uploaded it and drew
// each glyph by itself drew about 3,300 Latin and 2,400 CJK new graphemes a second and spent about 7 us on
// a cached one on this machine; per line of the samples above (57 Latin and 64 CJK graphemes) that is
// 17.3 ms and 26.7 ms cold, 399 us and 448 us warm.
BENCH_FIGURE("glyphs: cold Latin line vs the earlier glyph path", "DrawText/cjk:0/warm:0", "17.3ms", 5.0);
BENCH_FIGURE("glyphs: cold CJK line vs the earlier glyph path", "DrawText/cjk:1/warm:0", "26.7ms", 5.0);
BENCH_FIGURE("glyphs: warm Latin line vs the earlier glyph path", "DrawText/cjk:0/warm:1", "399us", 3.0);
BENCH_FIGURE("glyphs: warm CJK line vs the earlier glyph path", "DrawText/cjk:1/warm:1", "448us", 3.0);

} // namespace

} // namespace bench_text
