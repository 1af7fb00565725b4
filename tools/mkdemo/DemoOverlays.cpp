#include "tools/mkdemo/DemoOverlays.h"

#include "tools/mkdemo/DemoCanvas.h"

#include <algorithm>
#include <cmath>

namespace mkdemo {

namespace {

uint32_t Argb(double alpha, uint32_t rgb) {
    return uint32_t(std::clamp(alpha, 0.0, 1.0) * 255.0 + 0.5) << 24 | (rgb & 0xFFFFFF);
}

// A full-screen picture whose colour gathers toward the edges (`power` sharpens the rim), `peak` its
// largest opacity.
bool WriteVignette(const std::filesystem::path& path, uint32_t rgb, double peak, double power) {
    Canvas c(1280, 720);
    for (uint32_t y = 0; y < 720; ++y)
        for (uint32_t x = 0; x < 1280; ++x) {
            const double dx = (x + 0.5 - 640.0) / 640.0, dy = (y + 0.5 - 360.0) / 360.0;
            const double r = std::min(1.0, std::sqrt(dx * dx + dy * dy) / std::sqrt(2.0));
            c.Set(x, y, Argb(peak * std::pow(r, power), rgb));
        }
    return WritePng(path, c);
}

} // namespace

bool WriteOverlayPictures(const std::filesystem::path& out) {
    const std::filesystem::path battle = out / "bmp" / "battle";
    // The radar sheet: white shapes, tinted by the marker colours.
    Canvas radar(64, 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const double u = (x % 32) + 0.5 - 16.0, v = (y % 32) + 0.5 - 16.0;
            const double d = std::sqrt(u * u + v * v);
            double a = 0.0;
            if (x < 32 && y < 32)
                a = std::clamp(2.0 - std::fabs(d - 13.0), 0.0, 1.0); // the ring
            else if (y < 32)
                a = std::clamp(13.0 - d, 0.0, 1.0); // marker 1: a disc
            else if (x < 32)
                a = std::fabs(u) + std::fabs(v) <= 14.0 ? 1.0 : 0.0; // marker 2: a diamond
            else
                a = std::fabs(u) <= 11.0 && std::fabs(v) <= 11.0 ? 1.0 : 0.0; // marker 3: a square
            radar.Set(x, y, Argb(a, 0xFFFFFF));
        }
    bool ok = WritePng(battle / "radar.png", radar);
    // The hole: clear inside, opaque outside, with a soft edge; its edge texels reach the screen's edges.
    Canvas hole(128, 128);
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            const double u = x + 0.5 - 64.0, v = y + 0.5 - 64.0;
            hole.Set(x, y, Argb((std::sqrt(u * u + v * v) - 48.0) / 12.0, 0xFFFFFF));
        }
    ok = ok && WritePng(battle / "hole.png", hole);
    ok = ok && WriteVignette(battle / "alert.png", 0xE02020, 0.8, 2.5);
    ok = ok && WriteVignette(battle / "miasma.png", 0x6A3A8A, 1.0, 0.8);
    ok = ok && WriteVignette(battle / "silence.png", 0x203050, 0.7, 1.6);
    return ok;
}

} // namespace mkdemo
