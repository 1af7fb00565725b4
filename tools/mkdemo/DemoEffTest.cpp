#include "tools/mkdemo/DemoEffTest.h"

#include "tools/mkdemo/DemoCanvas.h"

#include <cmath>

namespace mkdemo {

namespace {

// Drawn on a 32 x 48 grid, each grid pixel 2 x 2 pixels of the sheet.
constexpr uint32_t kCellW = 32, kCellH = 48, kZoom = 2;
constexpr uint32_t kRobe = 0xFF3050A0, kRobeEdge = 0xFF1A2A5A, kSkin = 0xFFF0C8A0, kHair = 0xFF5A3418,
                   kBoot = 0xFF2A2020, kEye = 0xFF101010, kBlade = 0xFFD8E0F0, kGlow = 0xFFFFE070;

struct Cell {
    Canvas& c;
    uint32_t ox, oy;
    void Set(int x, int y, uint32_t argb) {
        if (x < 0 || y < 0 || x >= int(kCellW) || y >= int(kCellH))
            return;
        for (uint32_t dy = 0; dy < kZoom; ++dy)
            for (uint32_t dx = 0; dx < kZoom; ++dx)
                c.Set(ox + uint32_t(x) * kZoom + dx, oy + uint32_t(y) * kZoom + dy, argb);
    }
    void Ellipse(float cx, float cy, float rx, float ry, uint32_t argb) {
        for (int y = 0; y < int(kCellH); ++y)
            for (int x = 0; x < int(kCellW); ++x) {
                const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
                if (dx * dx + dy * dy <= 1.0f)
                    Set(x, y, argb);
            }
    }
    void Box(int x0, int y0, int x1, int y1, uint32_t argb) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, argb);
    }
    void Line(float x0, float y0, float x1, float y1, uint32_t argb) {
        const int steps = int(std::fmax(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            Set(int(x0 + (x1 - x0) * t), int(y0 + (y1 - y0) * t), argb);
        }
    }
};

// One frame: motion 0 stand, 1 run, 2 attack, 3 cast; back = seen from behind.
void DrawFrame(Cell cell, int motion, bool back, int frame) {
    const float bob = motion == 0   ? (frame % 2 ? 1.0f : 0.0f)
                      : motion == 1 ? (frame % 2 ? 2.0f : 0.0f)
                                    : 0.0f;
    // Legs (a stride while running).
    const int stride = motion == 1 ? (frame < 2 ? 3 : -3) : 0;
    cell.Box(11 + stride, 38, 15 + stride, 47, kBoot);
    cell.Box(17 - stride, 38, 21 - stride, 47, kBoot);
    // Robe and head.
    const float top = 18.0f + bob;
    for (int y = int(top); y < 40; ++y) {
        const float half = 5.0f + (float(y) - top) * 0.3f;
        for (int x = int(16 - half); x <= int(16 + half); ++x)
            cell.Set(x, y, (x == int(16 - half) || x == int(16 + half)) ? kRobeEdge : kRobe);
    }
    const float headY = 11.0f + bob;
    cell.Ellipse(16, headY, 6.5f, 7, back ? kHair : kSkin);
    if (!back) {
        cell.Ellipse(16, headY - 5, 6.5f, 3, kHair); // fringe
        cell.Box(17, int(headY), 19, int(headY) + 2, kEye);
        cell.Box(22, int(headY), 23, int(headY) + 2, kEye); // turned a little to the right
    }
    // The weapon arm swings across the body; the casting hand rises with a growing light.
    if (motion == 2) {
        const float a = -1.2f + 0.8f * float(frame);
        cell.Line(22, 24, 22 + 12 * std::cos(a), 24 + 12 * std::sin(a), kBlade);
    } else if (motion == 3) {
        const float r = 2.0f + float(frame);
        cell.Line(21, 26, 24, 18 - float(frame), kSkin);
        cell.Ellipse(25, 14 - float(frame), r, r, kGlow);
    }
}

} // namespace

bool WriteEffTestSheet(const std::filesystem::path& out) {
    Canvas sheet(kCellW * kZoom * 4, kCellH * kZoom * 8);
    for (int motion = 0; motion < 4; ++motion)
        for (int side = 0; side < 2; ++side)
            for (int frame = 0; frame < 4; ++frame) {
                const uint32_t row = uint32_t(motion * 2 + side);
                DrawFrame(Cell{sheet, uint32_t(frame) * kCellW * kZoom, row * kCellH * kZoom}, motion,
                          side == 1, frame);
            }
    return WritePng(out / "sprite" / "efftest_sheet.png", sheet);
}

} // namespace mkdemo
