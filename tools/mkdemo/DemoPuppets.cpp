#include "tools/mkdemo/DemoPuppets.h"

#include "tools/mkdemo/DemoCanvas.h"

#include <algorithm>

namespace mkdemo {

namespace {

// The beast's hide: moss green with darker stripes across and a pale belly in the middle columns.
bool WriteBody(const std::filesystem::path& folder) {
    Canvas c(64, 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint32_t argb = (y / 6) % 3 == 0 ? 0xFF2E5A24 : 0xFF4C8A38;
            if (x >= 22 && x < 42 && y > 20)
                argb = 0xFFC8D890;
            c.Set(x, y, argb);
        }
    return WritePng(folder / "DEMOBEAST.png", c);
}

// A face on the beast's head: a round snout colour, two eyes (open, shut, crossed or slanted) and a mouth.
enum class Eyes { open, shut, hurt, angry };

bool WriteFace(const std::filesystem::path& path, Eyes eyes) {
    Canvas c(32, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            c.Set(x, y, 0xFF5E9A48);
    for (uint32_t eye = 0; eye < 2; ++eye) {
        const int cx = eye ? 22 : 9, cy = 12;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                bool ink = false;
                switch (eyes) {
                case Eyes::open:
                    ink = dx * dx + dy * dy <= 9;
                    break;
                case Eyes::shut:
                    ink = dy == 0;
                    break;
                case Eyes::hurt:
                    ink = dx == dy || dx == -dy;
                    break;
                case Eyes::angry:
                    ink = dx * dx + dy * dy <= 9 && (eye ? dy >= -dx : dy >= dx);
                    break;
                }
                if (ink)
                    c.Set(uint32_t(cx + dx), uint32_t(cy + dy), 0xFF101010);
            }
    }
    for (uint32_t x = 10; x < 22; ++x)
        c.Set(x, eyes == Eyes::hurt ? 24 + (x % 2) : 24, 0xFF601818);
    return WritePng(path, c);
}

// One figure of the unit sprite in a 32 x 48 cell: legs, a tunic coloured by the direction it faces (0 front
// to 4 back), arms, and a head whose face shows from the front and the sides. `step` moves the legs apart
// (running) and lifts the figure a pixel; `hurt` reddens it.
void DrawUnit(Canvas& c, uint32_t ox, uint32_t oy, int direction, bool step, bool hurt) {
    static const uint32_t tunic[5] = {0xFF3050C0, 0xFF3060B0, 0xFF4070A0, 0xFF5080A0, 0xFF6090A0};
    const uint32_t lift = step ? 1 : 0;
    auto put = [&](int x, int y, uint32_t argb) {
        if (hurt)
            argb = (argb & 0xFF00FFFF) | 0x00E00000;
        c.Set(ox + uint32_t(x), oy + uint32_t(y) - lift, argb);
    };
    for (int y = 34; y < 48; ++y) { // legs
        const int spread = step ? (y - 34) / 3 : 0;
        for (int x = 0; x < 3; ++x) {
            put(12 + x - spread, y, 0xFF403020);
            put(18 + x + spread, y, 0xFF403020);
        }
    }
    for (int y = 18; y < 34; ++y) // tunic and arms
        for (int x = 9; x < 23; ++x)
            put(x, y, (x < 11 || x > 20) ? 0xFFE0B090 : tunic[direction]);
    for (int y = 4; y < 18; ++y) // head
        for (int x = 10; x < 22; ++x) {
            const int dx = x - 16, dy = y - 11;
            if (dx * dx + dy * dy > 36)
                continue;
            const bool hair = y < 8 || direction == 4 || (direction == 3 && x > 14);
            put(x, y, hair ? 0xFF402010 : 0xFFF0C8A0);
        }
    if (direction < 3) { // eyes
        put(direction == 2 ? 15 : 13, 11, 0xFF101010);
        if (direction == 0)
            put(18, 11, 0xFF101010);
    }
}

// sprite/UNIT/CH001.png: 21 cells of 32 x 48 in rows of seven: STAND of directions 0 to 4 (two frames each),
// RUN likewise, then DAMAGE.
bool WriteUnitSprite(const std::filesystem::path& out) {
    Canvas c(224, 144);
    for (int frame = 1; frame <= 21; ++frame) {
        const int i = frame - 1;
        const uint32_t ox = uint32_t(i % 7) * 32, oy = uint32_t(i / 7) * 48;
        if (frame <= 10)
            DrawUnit(c, ox, oy, i / 2, i % 2 == 1, false);
        else if (frame <= 20)
            DrawUnit(c, ox, oy, (i - 10) / 2, true, false);
        else
            DrawUnit(c, ox, oy, 0, false, true);
    }
    return WritePng(out / "sprite" / "UNIT" / "CH001.png", c);
}

// sprite/BATTLE/ITEM.png: two 32 x 32 cells of a thrown flask, a round amber body with a cork, the second
// with its highlight moved (the item's spin).
bool WriteItemSprite(const std::filesystem::path& out) {
    Canvas c(64, 32);
    for (uint32_t frame = 0; frame < 2; ++frame) {
        const int ox = int(frame) * 32;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int dx = x - 16, dy = y - 20;
                uint32_t argb = 0;
                if (dx * dx + dy * dy <= 100)
                    argb = 0xFFF0A020;
                else if (y >= 4 && y < 11 && x >= 13 && x < 19)
                    argb = y < 7 ? 0xFF806040 : 0xFFF0C060;
                const int hx = frame == 0 ? -4 : 4;
                if ((dx - hx) * (dx - hx) + (dy + 4) * (dy + 4) <= 5)
                    argb = 0xFFFFF8E0;
                if (argb)
                    c.Set(uint32_t(ox + x), uint32_t(y), argb);
            }
    }
    return WritePng(out / "sprite" / "BATTLE" / "ITEM.png", c);
}

// bmp/battle/trail.png: the edge of a weapon's trail, white (the trail tints it), its alpha rising from the
// hilt (u = 0) to the tip (u = 1) with a soft rim at both ends; the same along the trail (v).
bool WriteTrailEdge(const std::filesystem::path& out) {
    Canvas c(32, 8);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const double u = (x + 0.5) / 32.0;
            const double rim = std::min(1.0, std::min(u, 1.0 - u) * 8.0);
            const uint32_t alpha = uint32_t(255.0 * (0.25 + 0.75 * u) * rim + 0.5);
            c.Set(x, y, (alpha << 24) | 0xFFFFFF);
        }
    return WritePng(out / "bmp" / "battle" / "trail.png", c);
}

} // namespace

bool WriteDemoPuppets(const std::filesystem::path& out) {
    const std::filesystem::path folder = out / "mesh" / "ENEMY";
    return WriteBody(folder) && WriteFace(folder / "beast_face.png", Eyes::open) &&
           WriteFace(folder / "beast_blink.png", Eyes::shut) &&
           WriteFace(folder / "beast_hurt.png", Eyes::hurt) &&
           WriteFace(folder / "beast_angry.png", Eyes::angry) && WriteUnitSprite(out) &&
           WriteItemSprite(out) && WriteTrailEdge(out);
}

} // namespace mkdemo
