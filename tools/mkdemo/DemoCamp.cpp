#include "tools/mkdemo/DemoCamp.h"

#include "tools/mkdemo/DemoCanvas.h"

#include <cstdlib>

namespace mkdemo {

bool WriteCampPictures(const std::filesystem::path& out) {
    const uint32_t w = 1280, h = 720;
    Canvas camp(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const int dx = (int)x - 640, dy = (int)y - 540;
            uint32_t colour = y < 480 ? 0xFF1C2A4A : 0xFF4A3A22;
            if (dx * dx + dy * dy <= 60 * 60)
                colour = 0xFFE08030;
            camp.Set(x, y, colour);
        }
    // The camp lists' inline icons: 20 x 20 cells of 16 pixels; cell 1 marks equipment the player wears.
    const uint32_t cell = 16;
    Canvas icons(cell * 20, cell * 20);
    for (uint32_t y = 0; y < cell; ++y)
        for (uint32_t x = 0; x < cell; ++x) {
            const int dx = std::abs((int)x * 2 - 15), dy = std::abs((int)y * 2 - 15);
            if (dx + dy <= 14)
                icons.Set(cell + x, y, 0xFFFF40C0);
        }
    return WritePng(out / "bmp" / "camp" / "bg_camp.png", camp) &&
           WritePng(out / "bmp" / "battle" / "bt_icons16.png", icons);
}

} // namespace mkdemo
