#include "tools/mkdemo/DemoPuppets.h"

#include "tools/mkdemo/DemoCanvas.h"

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

} // namespace

bool WriteDemoPuppets(const std::filesystem::path& out) {
    const std::filesystem::path folder = out / "mesh" / "ENEMY";
    return WriteBody(folder) && WriteFace(folder / "beast_face.png", Eyes::open) &&
           WriteFace(folder / "beast_blink.png", Eyes::shut) &&
           WriteFace(folder / "beast_hurt.png", Eyes::hurt) &&
           WriteFace(folder / "beast_angry.png", Eyes::angry);
}

} // namespace mkdemo
