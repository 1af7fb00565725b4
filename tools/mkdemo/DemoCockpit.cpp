#include "tools/mkdemo/DemoCockpit.h"

#include "tools/mkdemo/DemoCanvas.h"

#include <cmath>
#include <cstdint>

namespace mkdemo {

namespace {

// A rectangle of the sheet filled by a colour, with a one-pixel rim of another.
void Panel(Canvas& c, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint32_t body, uint32_t rim) {
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            c.Set(x0 + x, y0 + y, x == 0 || y == 0 || x + 1 == w || y + 1 == h ? rim : body);
}

// A disc of the colour centred in a square cell, with a darker edge.
void Disc(Canvas& c, uint32_t x0, uint32_t y0, uint32_t size, uint32_t colour, uint32_t edge) {
    const float r = size / 2.0f;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            if (d <= r - 1.5f)
                c.Set(x0 + x, y0 + y, colour);
            else if (d <= r)
                c.Set(x0 + x, y0 + y, edge);
        }
}

// A five-pointed star in a square cell.
void Star(Canvas& c, uint32_t x0, uint32_t y0, uint32_t size, uint32_t colour) {
    const float r = size / 2.0f;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = x + 0.5f - r, dy = y + 0.5f - r;
            const float a = std::atan2(dy, dx), d = std::hypot(dx, dy);
            // The outline swings between the inner and outer radius five times around.
            const float reach = r * (0.45f + 0.55f * std::pow(std::fabs(std::cos(a * 2.5f + 0.31f)), 3.0f));
            if (d <= reach - 1.0f)
                c.Set(x0 + x, y0 + y, colour);
            else if (d <= reach)
                c.Set(x0 + x, y0 + y, 0xFF302010);
        }
}

} // namespace

bool WriteCockpitPictures(const std::filesystem::path& out) {
    Canvas c(512, 256);
    Panel(c, 0, 0, 270, 44, 0xB0182030, 0xFFC8B070);    // 1100 the player's panel
    Panel(c, 2, 2, 36, 36, 0xFF283848, 0xFF90A0B0);     //      its face frame
    Panel(c, 0, 48, 180, 40, 0xB0182030, 0xFF7090D0);   // 1101 MP
    Panel(c, 184, 48, 120, 40, 0xB0182030, 0xFFD0A040); // 1103 TP
    Panel(c, 308, 48, 120, 40, 0xB0182030, 0xFF90C090); // 1105 floor
    Panel(c, 0, 92, 160, 28, 0xB0182030, 0xFFD07070);   // 1107 DP: as deep as the column's first row stands below it
    Panel(c, 164, 92, 160, 26, 0xB0182030, 0xFFC8B070); // 1109 a valet
    Panel(c, 328, 92, 16, 10, 0xFFC8B070, 0xFF605030);  // 1000 the level tag
    Disc(c, 348, 92, 10, 0x00000000, 0xFF7090D0);       // 1003 an empty pip
    Disc(c, 360, 92, 10, 0xFF70A0FF, 0xFF203060);       // 1004 a full pip
    Star(c, 0, 136, 48, 0xFFFFE060);                    // 1014
    Star(c, 52, 136, 48, 0xFFFF8040);                   // 1015
    Star(c, 104, 136, 48, 0xFF60D0FF);                  // 1016
    Star(c, 156, 136, 48, 0xFF90FF70);                  // 1017
    // 1202 the DP gauge's frame, two pixels around a row of pieces. The rows of the higher stages fan out
    // right and down from the gauge's base at (65, 16), so a row stays inside the 160 x 28 panel at every
    // stage only while it is at most 84 pixels wide and 5 high.
    Panel(c, 0, 188, 88, 9, 0x00000000, 0xFFE0E0E0);
    // 1203-1211: three rows of three 28 x 5 pieces, green, yellow and red.
    static const uint32_t tints[3] = {0xFF50D050, 0xFFE0D040, 0xFFE05040};
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t y = 0; y < 5; ++y)
                for (uint32_t x = 0; x < 28; ++x)
                    c.Set(104 + k * 28 + x, 188 + r * 8 + y, x == 27 ? 0xFF202020 : tints[r]);
    if (!WritePng(out / "bmp" / "battle" / "cockpit.png", c))
        return false;

    // The demo unit's face: a round head with two eyes.
    Canvas face(36, 36);
    Disc(face, 2, 2, 32, 0xFFE8C8A0, 0xFF604030);
    Disc(face, 10, 12, 5, 0xFF202020, 0xFF202020);
    Disc(face, 21, 12, 5, 0xFF202020, 0xFF202020);
    for (uint32_t x = 12; x < 24; ++x)
        face.Set(x, 25, 0xFF803020);
    return WritePng(out / "bmp" / "battle" / "ch001.png", face);
}

} // namespace mkdemo
