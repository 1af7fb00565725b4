#include "tools/mkdemo/DemoCamp.h"

#include "tools/mkdemo/DemoCanvas.h"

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
    return WritePng(out / "bmp" / "camp" / "bg_camp.png", camp);
}

} // namespace mkdemo
