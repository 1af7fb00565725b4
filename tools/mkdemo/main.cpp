// Makes the generated pictures and data of the demo game folder: the cursor sheet and its "mainCursor.dat",
// the six frame-window pictures and "mainFrame.dat", the effect pictures (soft discs and thunder streaks) of
// bmp/effect, the demo sprite's sheet, the battle's blob shadow, the demo field's textures (mesh/map), the
// demo cave's field-set textures (mesh/map/cave) and the battle's cell frame (bmp/battle/waku02b), the
// message window's back picture and its sprite sheet, the demo figure's texture (mesh/figure.png) and its
// footstep sound (sound/se001.wav), the widgets' digits, icons and gauge bar, the scenario's pictures
// (bmp/visual) and wipe mask (bmp/trans), the music, interface sounds, chime and voice lines of the opening,
// the name display table (DemoSounds.h), the battle puppets' pictures (DemoPuppets.h), the effect test
// character's sheet (DemoEffTest.h) and the effect catalog's pictures and sounds (DemoEffectAssets.h).
//   mkdemo OUT_DIR
#include "app/Cursor.h"
#include "tools/mkdemo/DemoBoltAndSpearAssets.h"
#include "tools/mkdemo/DemoCamp.h"
#include "tools/mkdemo/DemoCockpit.h"
#include "tools/mkdemo/DemoCanvas.h"
#include "tools/mkdemo/DemoDecorations.h"
#include "tools/mkdemo/DemoOverlays.h"
#include "tools/mkdemo/DemoEffectAssets.h"
#include "tools/mkdemo/DemoGroundMarkAssets.h"
#include "tools/mkdemo/DemoEffTest.h"
#include "tools/mkdemo/DemoRuneAssets.h"
#include "tools/mkdemo/DemoPuppets.h"
#include "tools/mkdemo/DemoSounds.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/win32/byteorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using mkdemo::Canvas;
using mkdemo::WriteFile;
using mkdemo::WritePng;

// An arrow pointer, white with a black edge, in a 32 x 32 cell; `tint` colours it for the other types.
void DrawArrow(Canvas& c, uint32_t ox, uint32_t oy, uint32_t tint) {
    for (uint32_t y = 0; y < 22; ++y) {
        uint32_t width = y < 16 ? y / 1 + 1 : 22 - y;
        for (uint32_t x = 0; x < width && x < 14; ++x) {
            bool edge = x == 0 || x + 1 == width || y == 21 || (y < 16 && x == y);
            c.Set(ox + 1 + x, oy + 1 + y, edge ? 0xFF000000 : tint);
        }
    }
}

// Effect pictures: soft white discs fading out from the centre (alpha carries the shape), and thunder streaks
// (a bright line across the picture with a glow that narrows towards both ends). The firefly is tinted at
// half brightness: the scenario draws its particles with the colour doubled, which makes it a yellow-green
// glow.
bool WriteEffectTextures(const std::filesystem::path& out) {
    struct Disc {
        const char* name;
        uint32_t size;
        float power;   // higher: harder edge
        uint32_t tint; // RGB
    };
    const Disc discs[] = {
        {"ball_02", 64, 1.5f, 0xFFFFFF}, {"ball_03", 64, 3.0f, 0xFFF0C0}, {"firefly", 32, 2.0f, 0x70A040}};
    for (const Disc& d : discs) {
        Canvas c(d.size, d.size);
        const float r = d.size / 2.0f;
        for (uint32_t y = 0; y < d.size; ++y)
            for (uint32_t x = 0; x < d.size; ++x) {
                const float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
                const float k = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
                const uint32_t a = (uint32_t)(255.0f * std::pow(k, 1.0f / d.power) * k);
                c.Set(x, y, (a << 24) | d.tint);
            }
        if (!WritePng(out / "bmp" / "effect" / (std::string(d.name) + ".png"), c))
            return false;
    }
    // Streaks: 128 x 32, the line's height wobbling by a fixed pattern per variant.
    const struct {
        const char* name;
        int wobble;
    } streaks[] = {{"thunder_00", 0}, {"thunder_04", 4}, {"thunder_10", 10}};
    for (const auto& s : streaks) {
        Canvas c(128, 32);
        for (uint32_t x = 0; x < 128; ++x) {
            const float along = std::sin(3.14159265f * (x + 0.5f) / 128.0f); // 0 at the ends, 1 in the middle
            const float centre = 16.0f + (float)s.wobble * 0.5f * std::sin(x * 0.35f + s.wobble);
            for (uint32_t y = 0; y < 32; ++y) {
                const float d = std::fabs(y + 0.5f - centre);
                const float core = std::max(0.0f, 1.0f - d / 1.5f);
                const float glow = std::max(0.0f, 1.0f - d / (2.0f + 8.0f * along));
                const float a = std::min(1.0f, (core + 0.6f * glow * glow) * along);
                const uint32_t blue = 0xFF, green = (uint32_t)(200 + 55 * core),
                               red = (uint32_t)(160 + 95 * core);
                c.Set(x, y, ((uint32_t)(a * 255.0f) << 24) | (red << 16) | (green << 8) | blue);
            }
        }
        if (!WritePng(out / "bmp" / "effect" / (std::string(s.name) + ".png"), c))
            return false;
    }
    return true;
}

// The demo sprite's sheet: 4 x 2 cells of 32 x 32, a round green creature standing on the cell's bottom
// edge. Row 1 bobs (idle), row 2 squashes, stretches and lands (hop).
bool WriteDemoSpriteSheet(const std::filesystem::path& out) {
    Canvas sheet(128, 64);
    const float bob[4] = {0, 1, 2, 1};
    const float squash[4] = {1.3f, 0.8f, 0.9f, 1.2f}; // width over height per hop frame
    for (int frame = 0; frame < 8; ++frame) {
        const int ox = (frame % 4) * 32, oy = (frame / 4) * 32;
        const float k = frame < 4 ? 1.0f : squash[frame - 4];
        const float rx = 11.0f * std::sqrt(k), ry = 11.0f / std::sqrt(k);
        const float cx = 16.0f, cy = 31.0f - ry - (frame < 4 ? bob[frame] : (frame == 5 ? 6.0f : 0.0f));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
                const float d = dx * dx + dy * dy;
                if (d > 1.0f)
                    continue;
                uint32_t argb = d > 0.8f ? 0xFF1E5A28 : (dy < -0.3f && dx < 0.0f ? 0xFF8CE08C : 0xFF3CB44B);
                const bool eye = std::fabs(dy + 0.15f) < 0.18f && std::fabs(std::fabs(dx) - 0.35f) < 0.12f;
                if (eye)
                    argb = 0xFF101010;
                sheet.Set((uint32_t)(ox + x), (uint32_t)(oy + y), argb);
            }
    }
    return WritePng(out / "sprite" / "demo_sheet.png", sheet);
}

// A 3 x 5 pixel font for the frame buttons' labels (upper-case letters only), one row of three bits per line.
uint8_t LabelGlyphRow(char ch, int row) {
    static const struct {
        char ch;
        uint8_t rows[5];
    } kGlyphs[] = {
        {'A', {2, 5, 7, 5, 5}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'G', {3, 4, 5, 5, 3}},
        {'I', {7, 2, 2, 2, 7}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}},
        {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}},
        {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    };
    for (const auto& g : kGlyphs)
        if (g.ch == ch)
            return g.rows[row];
    return 0;
}

// The message window's sprite sheet: the frame's top line, the eight frame buttons in their four states
// (ENABLE, OVER, DOWN, DISABLE) with their labels, and the enter cursor's triangle in three colours
// (standard, automatic mode, skipping). demo/sprite/message.json and pelo.json cut their cells from it.
bool WriteMessageSheet(const std::filesystem::path& out) {
    Canvas sheet(1280, 136);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 1280; ++x)
            sheet.Set(x, y, y == 0 ? 0xFFE0E8FF : 0xC08090C0);
    const char* labels[8] = {"SKIP", "AUTO", "LOG", "MENU", "SAVE", "QSAVE", "LOAD", "QLOAD"};
    const uint32_t fills[4] = {0xC0283048, 0xE0405880, 0xFF6080C0, 0x80202020};
    const uint32_t edges[4] = {0xFF8090B0, 0xFFD0E0FF, 0xFFFFFFFF, 0xFF404040};
    const uint32_t inks[4] = {0xFFD0D8E8, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF606060};
    for (int b = 0; b < 8; ++b)
        for (int s = 0; s < 4; ++s) {
            const uint32_t ox = (uint32_t)b * 60, oy = 8 + (uint32_t)s * 28;
            for (uint32_t y = 0; y < 24; ++y)
                for (uint32_t x = 0; x < 56; ++x) {
                    const bool edge = x == 0 || y == 0 || x == 55 || y == 23;
                    const bool corner = (x == 0 || x == 55) && (y == 0 || y == 23);
                    if (!corner)
                        sheet.Set(ox + x, oy + y, edge ? edges[s] : fills[s]);
                }
            const std::string label = labels[b];
            const uint32_t width = (uint32_t)label.size() * 8 - 2;
            const uint32_t lx = ox + (56 - width) / 2, ly = oy + 7;
            for (size_t i = 0; i < label.size(); ++i)
                for (int row = 0; row < 5; ++row)
                    for (int col = 0; col < 3; ++col)
                        if (LabelGlyphRow(label[i], row) & (4 >> col))
                            for (uint32_t d = 0; d < 4; ++d)
                                sheet.Set(lx + (uint32_t)i * 8 + (uint32_t)col * 2 + d % 2,
                                          ly + (uint32_t)row * 2 + d / 2, inks[s]);
        }
    const uint32_t cursors[3] = {0xFFFFFFFF, 0xFF80F090, 0xFFFFB040};
    for (int k = 0; k < 3; ++k)
        for (uint32_t y = 0; y < 12; ++y)
            for (uint32_t x = 0; x < 16; ++x) {
                const float half = 8.0f * (1.0f - (y + 0.5f) / 12.0f);
                const float dx = std::fabs(x + 0.5f - 8.0f);
                if (dx <= half)
                    sheet.Set((uint32_t)k * 20 + x, 122 + y, dx > half - 1.2f ? 0xFF202020 : cursors[k]);
            }
    return WritePng(out / "sprite" / "message_sheet.png", sheet);
}

// The blob under battle bodies: white, its alpha a soft round falloff from the centre (the shadow pass
// subtracts colour times alpha from the ground).
bool WriteShadow(const std::filesystem::path& out) {
    const uint32_t size = 64;
    Canvas c(size, size);
    const float r = size / 2.0f;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
            const float k = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            const uint32_t a = (uint32_t)std::lround(255.0f * k * k * (3.0f - 2.0f * k));
            c.Set(x, y, (a << 24) | 0xFFFFFF);
        }
    return WritePng(out / "bmp" / "battle" / "shadow.png", c);
}

// The demo field's textures: a checkered ground with a fine detail layer, four frames of rippled water, a
// brick wall, a striped pocket and a sky gradient, all 64 x 64.
bool WriteFieldTextures(const std::filesystem::path& out) {
    const uint32_t size = 64;
    const std::filesystem::path folder = out / "mesh" / "map";
    const auto write = [&](const std::string& name, auto colour) {
        Canvas c(size, size);
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x)
                c.Set(x, y, colour(x, y));
        return WritePng(folder / name, c);
    };
    bool ok = write("ground.png", [](uint32_t x, uint32_t y) {
        return ((x / 16 + y / 16) & 1) ? 0xFF6A8A4Au : 0xFF587A3Cu;
    });
    ok = ok && write("detail.png", [](uint32_t x, uint32_t y) {
             const uint32_t v = 0xB0 + ((x * 7 + y * 13) % 5) * 0x10;
             return 0xFF000000u | v << 16 | v << 8 | v;
         });
    for (int frame = 0; frame < 4 && ok; ++frame)
        ok = write("sea" + std::to_string(frame + 1) + ".png", [frame](uint32_t x, uint32_t y) {
            const float w = std::sin((x + frame * 4) * 0.39f) * std::cos((y + frame * 2) * 0.29f);
            const uint32_t b = (uint32_t)(0xC0 + 0x30 * w), g = (uint32_t)(0x70 + 0x20 * w);
            return 0xB0000000u | 0x20u << 16 | g << 8 | b;
        });
    ok = ok && write("wall.png", [](uint32_t x, uint32_t y) {
             const bool mortar = y % 16 == 0 || (x + (y / 16 % 2) * 16) % 32 == 0;
             return mortar ? 0xFFD0D0C8u : 0xFF9A4A3Au;
         });
    ok = ok &&
         write("pocket.png", [](uint32_t x, uint32_t) { return (x / 8 & 1) ? 0xFFE0C040u : 0xFF303030u; });
    ok = ok && write("sky.png", [](uint32_t, uint32_t y) {
             const uint32_t k = y * 3;
             return 0xFF000000u | (0x60 + k / 2) << 16 | (0x90 + k / 3) << 8 | 0xF0u;
         });
    return ok;
}

// The demo cave's field set (mesh/map/cave): rock for the wall pieces, flagstones for room floors, trodden
// earth for corridors and dark water under the floor, 64 x 64; and the battle's cell frame
// (bmp/battle/waku02b): a light ring fading toward its inner edge around a see-through middle.
bool WriteCaveTextures(const std::filesystem::path& out) {
    const uint32_t size = 64;
    const auto write = [&](const std::filesystem::path& path, auto colour) {
        Canvas c(size, size);
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x)
                c.Set(x, y, colour(x, y));
        return WritePng(path, c);
    };
    const std::filesystem::path cave = out / "mesh" / "map" / "cave";
    bool ok = write(cave / "cave_rock.png", [](uint32_t x, uint32_t y) {
        const uint32_t v = 0x50 + ((x * 5 + y * 11 + (x * y) % 7) % 6) * 0x08;
        return 0xFF000000u | v << 16 | (v - 0x08) << 8 | (v - 0x10);
    });
    ok = ok && write(cave / "cave_floor.png", [](uint32_t x, uint32_t y) {
             const bool joint = x % 32 == 0 || (y + (x / 32) * 16) % 32 == 0;
             return joint ? 0xFF404038u : 0xFF8C8878u;
         });
    ok = ok && write(cave / "cave_path.png", [](uint32_t x, uint32_t y) {
             const uint32_t v = 0x70 + ((x * 13 + y * 7) % 5) * 0x06;
             return 0xFF000000u | v << 16 | (v - 0x14) << 8 | (v - 0x28);
         });
    ok =
        ok && write(cave / "cave_water.png", [](uint32_t x, uint32_t y) {
            const float w = std::sin(x * 0.3f) * std::cos(y * 0.2f);
            return 0xC0000000u | 0x10u << 16 | (uint32_t)(0x30 + 0x10 * w) << 8 | (uint32_t)(0x70 + 0x20 * w);
        });
    ok = ok && write(out / "bmp" / "battle" / "waku02b.png", [](uint32_t x, uint32_t y) {
             const uint32_t edge = std::min(std::min(x, y), std::min(63 - x, 63 - y));
             if (edge >= 10)
                 return 0x00FFFFFFu;
             return ((255 - edge * 20) << 24) | 0x00FFF0D0u;
         });
    return ok;
}

// The demo figure's texture: a warm cloth colour in the lower half, a lighter tunic above, a seam between.
bool WriteFigureTexture(const std::filesystem::path& out) {
    Canvas c(32, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            uint32_t argb = y < 15 ? 0xFFE0C070 : y > 16 ? 0xFF7050A0 : 0xFF302010;
            if ((x / 4 + y / 4) % 2 == 0 && (y < 15 || y > 16))
                argb -= 0x00101010;
            c.Set(x, y, argb);
        }
    return WritePng(out / "mesh" / "figure.png", c);
}

// A short footstep: a falling thump of noise and a low tone, 16-bit mono PCM at 22,050 Hz.
bool WriteFootstep(const std::filesystem::path& out) {
    const uint32_t rate = 22050, samples = rate / 8;
    std::vector<double> wave(samples);
    uint32_t noise = 12345;
    for (uint32_t i = 0; i < samples; ++i) {
        noise = noise * 1103515245u + 12345u;
        const double t = double(i) / rate, fade = std::exp(-t * 40.0);
        wave[i] =
            fade * (0.5 * std::sin(2 * 3.14159265358979 * 90 * t) + 0.3 * ((noise >> 16) / 32768.0 - 1.0));
    }
    return WriteFile(out / "sound" / "se001.wav", mkdemo::MonoWav(wave, rate, 20000));
}

// An arrow in a square cell (inset by one pixel) pointing towards `kind`: 0 up, 1 left, 2 down, 3 right.
void DrawFrameArrow(Canvas& c, uint32_t ox, uint32_t oy, uint32_t side, int kind) {
    const float h = (side - 2) / 2.0f;
    for (uint32_t y = 1; y + 1 < side; ++y)
        for (uint32_t x = 1; x + 1 < side; ++x) {
            // u runs along the arrow (0 at the tip), v across it.
            float fx = x + 0.5f - side / 2.0f, fy = y + 0.5f - side / 2.0f, u = 0, v = 0;
            switch (kind) {
            case 0:
                u = fy + h, v = fx;
                break;
            case 2:
                u = h - fy, v = fx;
                break;
            case 1:
                u = fx + h, v = fy;
                break;
            default:
                u = h - fx, v = fy;
                break;
            }
            const float reach = u * 0.6f; // half width at this distance from the tip
            if (u < 0 || u > 1.6f * h || std::fabs(v) > reach)
                continue;
            const bool edge = std::fabs(v) > reach - 1.2f || u > 1.6f * h - 1.2f;
            c.Set(ox + x, oy + y, edge ? 0xFF604020 : 0xFFE8C878);
        }
}

// frame4: upper half the scroll-bar thumb (left half: start cap in the first quarter of the height, end cap
// in the second; right half: the body); lower half the arrows of kind 2 (left) and 0 (right). frame5: the
// arrows of kind 1 (left half) and 3 (right half).
bool WriteFramePieces(const std::filesystem::path& out) {
    Canvas four(64, 64);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t lx = x % 32;
            bool inside = lx >= 8 && lx < 24;
            if (x < 32 && y < 16) // start cap: rounded at its top
                inside =
                    inside && (lx - 16.0f + 0.5f) * (lx - 16.0f + 0.5f) + (y - 16.0f) * (y - 16.0f) <= 64.0f;
            else if (x < 32) // end cap: rounded at its bottom
                inside =
                    inside && (lx - 16.0f + 0.5f) * (lx - 16.0f + 0.5f) + (y - 16.0f) * (y - 16.0f) <= 64.0f;
            if (inside)
                four.Set(x, y, (lx == 8 || lx == 23) ? 0xFF604020 : 0xFFC8A060);
        }
    DrawFrameArrow(four, 0, 32, 32, 2);
    DrawFrameArrow(four, 32, 32, 32, 0);
    if (!WritePng(out / "bmp" / "frame4.png", four))
        return false;
    Canvas five(64, 32);
    DrawFrameArrow(five, 0, 0, 32, 1);
    DrawFrameArrow(five, 32, 0, 32, 3);
    return WritePng(out / "bmp" / "frame5.png", five);
}

// "mainFrame.dat": sixteen little-endian int32 in frame pixels: corner width and height, the background's
// insets (left, top, right, bottom), the scroll bar's offsets across and along, then the x, y offsets of
// the arrow buttons of kinds 0, 2, 1 and 3.
bool WriteFrameData(const std::filesystem::path& out) {
    static const int32_t values[16] = {16, 16, 4, 4, 4, 4, -14, 6, 0, -10, 0, 10, -10, 0, 10, 0};
    std::vector<uint8_t> bytes;
    for (int32_t v : values)
        for (int k = 0; k < 4; ++k)
            bytes.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    return WriteFile(out / "data" / "mainFrame.dat", bytes);
}

// "balloon": a 4 x 4 sheet of 16-pixel cells; columns 0-2 of rows 0-2 the nine frame pieces (a white body
// with a dark rounded edge), column 3 of rows 0-1 the tail pointing down.
bool WriteBalloon(const std::filesystem::path& out) {
    const int cell = 16;
    Canvas c(4 * cell, 4 * cell);
    const uint32_t body = 0xF8FFFFFF, edge = 0xFF303848;
    for (int y = 0; y < 3 * cell; ++y)
        for (int x = 0; x < 3 * cell; ++x) {
            // Distance outside the rounded inner box of the 48 x 48 frame block.
            const float r = 6.0f, lo = 1.0f + r, hi = 3 * cell - 1.0f - r;
            const float dx = std::max({lo - (x + 0.5f), 0.0f, (x + 0.5f) - hi});
            const float dy = std::max({lo - (y + 0.5f), 0.0f, (y + 0.5f) - hi});
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d <= r - 1.5f)
                c.Set(uint32_t(x), uint32_t(y), body);
            else if (d <= r)
                c.Set(uint32_t(x), uint32_t(y), edge);
        }
    for (int y = 0; y < 2 * cell; ++y) // the tail: a wedge narrowing downwards, its top over the frame's edge
        for (int x = 0; x < cell; ++x) {
            const float half = (2 * cell - y) * 0.22f, d = std::fabs(x + 0.5f - cell / 2.0f);
            if (d <= half)
                c.Set(uint32_t(3 * cell + x), uint32_t(y),
                      d <= half - 1.5f && y < 2 * cell - 2 ? body : edge);
        }
    return WritePng(out / "bmp" / "balloon.png", c);
}

// The widgets' demo pictures: "ui\digits" (glyphs 0-9, a slash and a percent sign in 12 x 20 cells,
// seven-segment figures, white with a dark edge), "ui\icons" (a 4 x 4 sheet of 16-pixel icons: disc, diamond,
// square, cross and their tints) and "ui\gauge" (a 128 x 12 bar, green to yellow with a light top line).
bool WriteWidgetPictures(const std::filesystem::path& out) {
    // Segments a..g as rectangles in the cell: x0, y0, x1, y1 (exclusive ends).
    // The outermost columns stay clear, so a scaled glyph never picks up its neighbour's edge.
    static const int seg[7][4] = {{4, 1, 8, 3},   {8, 2, 10, 10}, {8, 10, 10, 18}, {4, 17, 8, 19},
                                  {2, 10, 4, 18}, {2, 2, 4, 10},  {4, 9, 8, 11}};
    static const uint8_t lit[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                    0x6D, 0x7D, 0x07, 0x7F, 0x6F}; // bit n = a+n
    const uint32_t cw = 12, ch = 20;
    Canvas digits(cw * 12, ch);
    std::vector<uint8_t> on((size_t)digits.pic.width * ch, 0);
    auto fill = [&](uint32_t cell, int x, int y) {
        if (x >= 0 && x < (int)cw && y >= 0 && y < (int)ch)
            on[(size_t)y * digits.pic.width + cell * cw + x] = 1;
    };
    for (uint32_t d = 0; d < 10; ++d)
        for (int s = 0; s < 7; ++s)
            if (lit[d] & (1u << s))
                for (int y = seg[s][1]; y < seg[s][3]; ++y)
                    for (int x = seg[s][0]; x < seg[s][2]; ++x)
                        fill(d, x, y);
    for (int y = 1; y < 19; ++y) // the slash
        for (int w = 0; w < 2; ++w)
            fill(10, 8 - (y - 1) / 2 + w, y);
    for (int y = 1; y < 19; ++y) // the percent sign: the slash between two small rings
        for (int w = 0; w < 2; ++w)
            fill(11, 9 - (y - 1) / 2 + w, y);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if (y == 0 || y == 3 || x == 0 || x == 3) {
                fill(11, 1 + x, 2 + y);
                fill(11, 7 + x, 14 + y);
            }
    for (uint32_t y = 0; y < ch; ++y)
        for (uint32_t x = 0; x < digits.pic.width; ++x) {
            if (on[(size_t)y * digits.pic.width + x]) {
                digits.Set(x, y, 0xFFFFFFFF);
                continue;
            }
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = (int)x + dx, ny = (int)y + dy;
                    if (nx >= 0 && ny >= 0 && nx < (int)digits.pic.width && ny < (int)ch &&
                        (nx / (int)cw) == (int)(x / cw) && on[(size_t)ny * digits.pic.width + nx])
                        edge = true;
                }
            digits.Set(x, y, edge ? 0xFF101820 : 0x00000000);
        }
    if (!WritePng(out / "bmp" / "ui" / "digits.png", digits))
        return false;

    Canvas icons(64, 64);
    static const uint32_t tints[4] = {0xFFE04040, 0xFF40A0E0, 0xFF60C060, 0xFFE0C040};
    for (uint32_t cell = 0; cell < 16; ++cell) {
        const uint32_t ox = (cell % 4) * 16, oy = (cell / 4) * 16, tint = tints[(cell / 4 + cell) % 4];
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const float dx = x + 0.5f - 8.0f, dy = y + 0.5f - 8.0f;
                bool inside = false;
                switch (cell % 4) {
                case 0:
                    inside = dx * dx + dy * dy <= 42.0f;
                    break;
                case 1:
                    inside = std::fabs(dx) + std::fabs(dy) <= 7.0f;
                    break;
                case 2:
                    inside = std::fabs(dx) <= 5.5f && std::fabs(dy) <= 5.5f;
                    break;
                default:
                    inside = std::fabs(dx) <= 1.5f || std::fabs(dy) <= 1.5f;
                    break;
                }
                if (inside)
                    icons.Set(ox + x, oy + y, tint);
            }
    }
    if (!WritePng(out / "bmp" / "ui" / "icons.png", icons))
        return false;

    Canvas gauge(128, 12);
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            const float t = x / 127.0f;
            uint32_t r = (uint32_t)(60 + 180 * t), g = 200, b = 60;
            if (y == 2)
                r = std::min(255u, r + 50), g = 250, b = 140;
            const bool border = y == 0 || y == 11 || x == 0 || x == 127;
            gauge.Set(x, y, border ? 0xFF202020 : (0xFF000000u | (r << 16) | (g << 8) | b));
        }
    return WritePng(out / "bmp" / "ui" / "gauge.png", gauge);
}

// The demo characters: Mirelle's model picture (the canvas of the character layer), a placeholder moc, her
// face and stand pictures, and Ilsa's stand picture. A simple figure: round head, hair band, a dress widening
// to the hem.
bool WriteMirelle(const std::filesystem::path& out) {
    auto figure = [](Canvas& c, uint32_t w, uint32_t h, uint32_t hair, uint32_t dress) {
        const float cx = w * 0.5f, headY = h * 0.2f, headR = w * 0.18f;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const float dx = x + 0.5f - cx, dy = y + 0.5f - headY;
                uint32_t colour = 0;
                if (dx * dx + dy * dy <= headR * headR)
                    colour = dy < -headR * 0.45f ? hair : 0xFFF2D2BE; // hair over the face
                const float top = headY + headR * 0.9f;
                if (y >= top && y < h * 0.97f) {
                    const float t = (y - top) / (h * 0.97f - top);
                    if (std::fabs(dx) <= w * (0.1f + 0.3f * t))
                        colour = t < 0.08f ? 0xFFF2D2BE : dress;
                }
                c.Set(x, y, colour);
            }
    };
    Canvas model(256, 512);
    figure(model, 256, 512, 0xFF6A3C8C, 0xFF8E5CC2);
    if (!WritePng(out / "model" / "mirelle" / "mirelle.png", model))
        return false;
    Canvas stand(256, 512);
    figure(stand, 256, 512, 0xFF6A3C8C, 0xFF8E5CC2);
    if (!WritePng(out / "bmp" / "stand" / "mirelle.png", stand))
        return false;
    Canvas ilsa(256, 512);
    figure(ilsa, 256, 512, 0xFFC8783C, 0xFF3C8E5C);
    if (!WritePng(out / "bmp" / "stand" / "ilsa.png", ilsa))
        return false;
    Canvas face(128, 128);
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            const float dx = x + 0.5f - 64.0f, dy = y + 0.5f - 70.0f;
            const bool head = dx * dx + dy * dy <= 52.0f * 52.0f;
            const bool eye =
                (std::fabs(dx - 18.0f) < 5.0f || std::fabs(dx + 18.0f) < 5.0f) && std::fabs(dy) < 7.0f;
            face.Set(x, y, !head ? 0u : dy < -24.0f ? 0xFF6A3C8C : eye ? 0xFF3A2A5A : 0xFFF2D2BE);
        }
    if (!WritePng(out / "bmp" / "face" / "mirelle.png", face))
        return false;
    const std::string moc = "placeholder moc of the demo character";
    return WriteFile(out / "model" / "mirelle" / "mirelle.moc3",
                     std::vector<uint8_t>(moc.begin(), moc.end()));
}

// The scenario's pictures (bmp/visual): the title (a gold disc on deep violet), the room (wall over floor)
// and the garden (sky over grass), all 1280 x 720; and the wipe mask (bmp/trans/wipe.png), whose alpha (and
// grey) ramps up from left to right.
bool WriteVisuals(const std::filesystem::path& out) {
    const uint32_t w = 1280, h = 720;
    Canvas title(w, h), room(w, h), garden(w, h), wipe(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const int dx = (int)x - 640, dy = (int)y - 260;
            title.Set(x, y, dx * dx + dy * dy <= 120 * 120 ? 0xFFD8B040 : 0xFF1E1440);
            room.Set(x, y, y < 480 ? 0xFF6E5034 : 0xFF3C2A1C);
            garden.Set(x, y, y < 400 ? 0xFF78A8E0 : 0xFF3C8C3C);
            const uint32_t g = x * 255 / (w - 1);
            wipe.Set(x, y, g << 24 | g << 16 | g << 8 | g);
        }
    return WritePng(out / "bmp" / "visual" / "title.png", title) &&
           WritePng(out / "bmp" / "visual" / "room.png", room) &&
           WritePng(out / "bmp" / "visual" / "garden.png", garden) &&
           WritePng(out / "bmp" / "trans" / "wipe.png", wipe);
}

// The documents the dialogs show are UTF-16 text with a byte-order mark; their sources are UTF-8.
int WriteUtf16Text(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkdemo: cannot read %s\n", source.string().c_str());
        return 1;
    }
    std::string utf8((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = (unsigned char)utf8[i];
        const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > utf8.size()) {
            std::fprintf(stderr, "mkdemo: %s is not UTF-8\n", source.string().c_str());
            return 1;
        }
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k)
            cp = cp << 6 | ((unsigned char)utf8[i + k] & 0x3F);
        i += n;
        // Line ends become CR LF, as the documents carry them.
        if (cp == '\n' && !(bytes.size() >= 4 && bytes[bytes.size() - 2] == '\r' && bytes.back() == 0)) {
            bytes.push_back('\r');
            bytes.push_back(0);
        }
        auto unit = [&](uint32_t u) {
            bytes.push_back((uint8_t)(u & 0xFF));
            bytes.push_back((uint8_t)(u >> 8));
        };
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    std::filesystem::create_directories(target.parent_path());
    return WriteFile(target, bytes) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "text")
        return WriteUtf16Text(argv[2], argv[3]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkdemo OUT_DIR | mkdemo text UTF8_SOURCE UTF16_TARGET\n");
        return 1;
    }
    std::filesystem::path out = argv[1];

    // Cursor sheet: one column per cursor type, two animation frames.
    const uint32_t cell = 32, frames = 2;
    Canvas sheet(cell * 16, cell * frames);
    static const uint32_t tints[16] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFE080, 0xFF80E0FF, 0x00000000, 0xFFFF9090,
                                       0xFF90FF90, 0xFFC0C0FF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                       0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    for (uint32_t t = 0; t < 16; ++t)
        for (uint32_t f = 0; f < frames; ++f)
            if (tints[t])
                DrawArrow(sheet, t * cell, f * cell + (t == 2 ? f * 2 : 0), tints[t]);
    if (!WritePng(out / "bmp" / "cursor.png", sheet))
        return 1;

    std::vector<CursorRecord> records(3);
    records[0].name = u"*";
    for (size_t i = 1; i < records.size(); ++i) {
        CursorRecord& r = records[i];
        r.name = u"cursor";
        r.cellWidth = (int32_t)cell;
        r.cellHeight = (int32_t)cell;
        for (int t = 0; t < 16; ++t) {
            r.hotSpots[t] = {1, 1};
            r.animation[t] = {t == 2 ? frames : 1u, 250};
        }
    }
    if (!WriteFile(out / "data" / "mainCursor.dat", SerializeCursorTable(records)))
        return 1;

    // Frame-window pictures: frame0-3 background, edges and corners of a simple bevelled frame; frame4 and
    // frame5 the scroll-bar and arrow pieces. The background and the edges tile, so each carries only the
    // lines that continue across its repeats: none on the background, the outer sides on the edge strips, all
    // four on the corners.
    for (int i = 0; i < 4; ++i) {
        Canvas frame(64, 64);
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                const bool across = x < 3 || x > 60, down = y < 3 || y > 60;
                const bool border = i == 1 ? across : i == 2 ? down : i == 3 ? across || down : false;
                frame.Set(x, y, border ? 0xE0C8A060 : 0xC0202838);
            }
        if (!WritePng(out / "bmp" / ("frame" + std::to_string(i) + ".png"), frame))
            return 1;
    }
    if (!WriteFramePieces(out) || !WriteFrameData(out) || !WriteBalloon(out))
        return 1;
    if (!WriteEffectTextures(out) || !WriteDemoSpriteSheet(out))
        return 1;
    if (!WriteShadow(out) || !WriteFieldTextures(out) || !WriteCaveTextures(out) || !WriteMessageSheet(out) ||
        !WriteWidgetPictures(out))
        return 1;

    // The back picture of the message window: a dark blue band across the bottom of the screen.
    Canvas back(1280, 220);
    for (uint32_t y = 0; y < 220; ++y)
        for (uint32_t x = 0; x < 1280; ++x)
            back.Set(x, y, 0xC0101830);
    if (!WritePng(out / "sprite" / "MsgBack.png", back))
        return 1;
    if (!WriteFigureTexture(out) || !WriteFootstep(out) || !WriteMirelle(out))
        return 1;
    if (!WriteVisuals(out) || !mkdemo::WriteCampPictures(out) || !mkdemo::WriteDemoSounds(out) ||
        !mkdemo::WriteNameTable(out))
        return 1;
    if (!mkdemo::WriteDemoPuppets(out) || !mkdemo::WriteEffTestSheet(out))
        return 1;
    if (!mkdemo::WriteEffectCatalogPictures(out) || !mkdemo::WriteEffectCatalogSounds(out))
        return 1;
    if (!mkdemo::WriteGroundMarkPictures(out) || !mkdemo::WriteGroundMarkSounds(out))
        return 1;
    if (!mkdemo::WriteDecorationPictures(out) || !mkdemo::WriteCockpitPictures(out))
        return 1;
    if (!mkdemo::WriteOverlayPictures(out))
        return 1;
    if (!mkdemo::WriteBoltAndSpearPictures(out))
        return 1;
    if (!mkdemo::WriteRuneAndIcePictures(out))
        return 1;
    return 0;
}
