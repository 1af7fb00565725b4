// The frame menus' drawing pass: four framed menus of five rows (one active with its highlight) over the
// demo-like frame pictures, drawn once per frame on the headless GL device (llvmpipe), as the frame function
// calls CMenu::DrawAll after the sprites.
//
// Recorded (llvmpipe, the default build, the shared machine at load 30): 11.6 ms wall, 6.5 ms CPU per frame;
// most of it is llvmpipe's cost of a draw after a texture or state change (each frame part is one quad).
#include "bench/BenchDevice.h"
#include "bench/BenchFigure.h"
#include "qlib/FileName.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "ui/framemenu/FrameMenu.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench_frame_menus {

namespace {

void DrawFourMenus(benchmark::State& bench) {
    benchdevice::MakeAppDevice();
    testsupport::ProgramFolder folder;
    const uint32_t colours[5] = {0xFF203050, 0xFF8090B0, 0xFF8090B0, 0xFFA0B0D0, 0xFFE0E0E0};
    for (int i = 0; i < 5; ++i)
        folder.Picture("bmp/frame" + std::to_string(i) + ".png", 32, 32, colours[i]);
    WCHAR path[MAX_PATH * 2];
    CreateFileName(path, std::size(path), 17, u"frame.png");
    LoadWindowFrame(path);
    std::vector<CMenu*> menus;
    for (int m = 0; m < 4; ++m) {
        CMenu* menu = (new CMenu)->Setup(60 + m * 160, 0, 0, 30, nullptr, nullptr, kMenuNoLockout);
        for (int i = 0; i < 5; ++i) {
            SMenuItem item;
            item.text = u"Row " + std::u16string(1, char16_t(u'1' + i));
            menu->AddItem(item);
        }
        menu->x = 100 + m * 280;
        menu->height = 4 * 30; // one row out of view: the scroll marks show
        menu->Layout();
        menus.push_back(menu);
    }
    menus[0]->SetActive();
    IDirect3DDevice9* d = D3DApplication::Get()->device;
    auto frame = [&] {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        d->BeginScene();
        for (CMenu* m : CMenu::List())
            m->flags &= ~kMenuDrawn;
        CMenu::DrawAll();
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
    };
    frame(); // loads the fonts' glyphs
    for (auto _ : bench)
        frame();
    for (CMenu* m : menus)
        delete m;
    CMenu::ReleaseSharedFrames();
}
BENCHMARK(DrawFourMenus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCH_FIGURE("ui: draw of four frame menus (llvmpipe)", "DrawFourMenus", "16ms", 1.0);

} // namespace

} // namespace bench_frame_menus
