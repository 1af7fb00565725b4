#include "tools/mkdemo/DemoDecorations.h"

#include "tools/mkdemo/DemoCanvas.h"

#include <cmath>

namespace mkdemo {

namespace {

// The angry mark in a 32 x 32 cell: four red bars bent round a centre, thicker in the second page.
void AngryMark(Canvas& c, uint32_t ox, float width) {
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = std::fabs(x + 0.5f - 16.0f), dy = std::fabs(y + 0.5f - 16.0f);
            // Each quarter holds a corner bracket: an arm along each axis, away from the centre.
            const bool arm_x = dy >= 3.0f && dy <= 3.0f + width && dx >= 3.0f && dx <= 13.0f;
            const bool arm_y = dx >= 3.0f && dx <= 3.0f + width && dy >= 3.0f && dy <= 13.0f;
            if (arm_x || arm_y)
                c.Set(ox + uint32_t(x), uint32_t(y), 0xFFE02020);
        }
}

// A footer frame (64 x 10, dark with a light rim) and its gauge (the inner 60 x 6 bar) by tint.
void FooterPair(Canvas& c, uint32_t row, uint32_t tint) {
    const uint32_t top = 32 + row * 10;
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const bool rim = x == 0 || y == 0 || x == 63 || y == 9;
            c.Set(x, top + y, rim ? 0xFFE8E8E8 : 0xC0101010);
        }
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 60; ++x)
            c.Set(64 + x, top + y, y == 0 ? 0xFFFFFFFF : tint);
}

} // namespace

bool WriteDecorationPictures(const std::filesystem::path& out) {
    Canvas c(256, 200);
    AngryMark(c, 0, 2.0f);
    AngryMark(c, 32, 3.0f);
    // Condition icons below the footers: a green drop, a purple ring and a yellow bolt, 64 x 64 each.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = (x + 0.5f - 32.0f) / 2.5f, dy = (y + 0.5f - 32.0f) / 2.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const uint32_t top = 136 + uint32_t(y);
            if (r <= 9.0f && (dy > -2.0f || std::fabs(dx) < 9.0f + dy * 0.9f))
                c.Set(uint32_t(x), top, 0xFF30C040);
            if (r >= 6.0f && r <= 10.0f)
                c.Set(64 + uint32_t(x), top, 0xFFA040E0);
            if (std::fabs(dx + dy * 0.4f) < 3.0f && std::fabs(dy) < 10.0f)
                c.Set(128 + uint32_t(x), top, 0xFFF0D020);
        }
    // Footer pairs, one row each: the player, the player's side, the others, the enemies and the bosses, in
    // a plain and a second style.
    const uint32_t tints[10] = {0xFF40A0F0, 0xFF40C060, 0xFFC0C0C0, 0xFFE04040, 0xFFE07020,
                                0xFF2070D0, 0xFF209040, 0xFF909090, 0xFFB02020, 0xFFB05010};
    for (uint32_t row = 0; row < 10; ++row)
        FooterPair(c, row, tints[row]);
    return WritePng(out / "bmp" / "battle" / "decor.png", c);
}

} // namespace mkdemo
