// Sprites: UpdateAll over 1,000 looping sprites (the frame's stepping), and screen quads drawn per second on
// the headless GL device (llvmpipe).
#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "bench/BenchFigure.h"
#include "graphics/sprite/ISprite.h"
#include "tests/support/graphics/SpriteFixtures.h"

#include <benchmark/benchmark.h>

namespace bench_sprites {

namespace {

void WriteSprite(spritetest::ProgramFolder& folder, const std::string& texture) {
    sprctool::SpriteSource s =
        spritetest::Source("SPA5", {}, {{"walk", "s30 p1-4 a 5-8 m8,0 p9-16 b"}}, texture);
    for (uint16_t f = 1; f <= 16; ++f)
        s.cells.push_back({0, f, (int16_t)(f % 4 * 16), (int16_t)(f / 4 * 16), 16, 16, -8, -16});
    folder.Write("sprite/walker.spr", spritetest::SpriteBytes(s));
}

void BM_UpdateAllThousandSprites(benchmark::State& state) {
    spritetest::ProgramFolder folder;
    WriteSprite(folder, "");
    std::vector<ISprite*> sprites;
    for (int i = 0; i < 1000; ++i) {
        ISprite* s = ISprite::Create(u"walker", 1);
        if (s == nullptr) {
            state.SkipWithError("sprite not loaded");
            return;
        }
        s->SetAnimation("walk", SPRITE_PLAYING | SPRITE_LOOP, i * 0.001);
        sprites.push_back(s);
    }
    for (auto _ : state)
        ISprite::UpdateAll(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * 1000);
    for (ISprite* s : sprites)
        delete s;
}
BENCHMARK(BM_UpdateAllThousandSprites)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("sprites: UpdateAll of 1,000 sprites", "BM_UpdateAllThousandSprites", "1ms", 1.0);

void BM_DrawSpriteQuadsOnLlvmpipe(benchmark::State& state) {
    spritetest::ProgramFolder folder;
    folder.Picture("sprite/walker.png", 64, 64, 0xFFC08040);
    WriteSprite(folder, "walker.png");
    if (!D3DApplication::Create(false)) {
        state.SkipWithError("no Direct3D");
        return;
    }
    InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, false);
    DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
    if (FAILED(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL))) {
        state.SkipWithError("no headless device");
        return;
    }
    IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
    ISprite* s = ISprite::Create(u"walker", 1);
    if (s == nullptr) {
        state.SkipWithError("sprite not loaded");
        return;
    }
    s->SetAnimation("walk", SPRITE_PLAYING | SPRITE_LOOP);
    // One frame of 100 sprite quads per iteration, presented, so the rasteriser works as in the game.
    for (auto _ : state) {
        device->BeginScene();
        for (int i = 0; i < 100; ++i) {
            s->x = (float)(100 + (i % 40) * 25);
            s->y = (float)(100 + (i / 40) * 25);
            s->Draw(true);
        }
        device->EndScene();
        device->PresentEx(nullptr, nullptr, nullptr, nullptr, 0);
    }
    state.SetItemsProcessed(state.iterations() * 100);
    delete s;
    D3DTexture::ReleaseAll();
    D3DApplication::Release();
}
BENCHMARK(BM_DrawSpriteQuadsOnLlvmpipe)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_sprites
