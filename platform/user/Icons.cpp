#include "platform/user/UserInternal.h"

#include <algorithm>
#include <cmath>

namespace platform::user {

namespace {

uint32_t IconsArgb(double a, double r, double g, double b) {
    auto c = [](double v) { return (uint32_t)std::lround(std::clamp(v, 0.0, 1.0) * 255.0); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// Coverage of a pixel by a disc, smoothed over one pixel at the rim.
double DiscCover(double x, double y, double cx, double cy, double radius) {
    return std::clamp(radius - std::hypot(x - cx, y - cy) + 0.5, 0.0, 1.0);
}

// Distance from a point to a segment.
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

} // namespace

// The program carries no icon files: its three icons are drawn here. 100 is the program's round mark, 101 a
// sheet of writing paper (the notepad), 102 a plain dark screen (the disguise and the notification area).
bool DrawIconPixels(int id, int size, uint32_t* argb) {
    if (size <= 0 || !argb || id < 100 || id > 102)
        return false;
    const double s = size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            uint32_t out = 0;
            if (id == 100) {
                const double cover = DiscCover(px, py, s / 2, s / 2, s / 2 - 1);
                const double t = (px + py) / (2 * s);
                double r = 0.35 + (0.12 - 0.35) * t, g = 0.22 + (0.45 - 0.22) * t,
                       b = 0.62 + (0.70 - 0.62) * t;
                const double line = std::max(2.0, s / 10) / 2;
                const double d = std::min(SegmentDistance(px, py, s * 0.28, s * 0.28, s * 0.5, s * 0.74),
                                          SegmentDistance(px, py, s * 0.5, s * 0.74, s * 0.72, s * 0.28));
                const double mark = std::clamp(line - d + 0.5, 0.0, 1.0);
                r += (1 - r) * mark, g += (1 - g) * mark, b += (1 - b) * mark;
                out = cover > 0 ? IconsArgb(cover, r, g, b) : 0;
            } else if (id == 101) {
                const bool inside = px >= s * 0.16 && px <= s * 0.84 && py >= s * 0.06 && py <= s * 0.94;
                if (inside) {
                    const bool edge =
                        px < s * 0.16 + 1 || px > s * 0.84 - 1 || py < s * 0.06 + 1 || py > s * 0.94 - 1;
                    const bool band = py < s * 0.22;
                    const int row = (int)((py - s * 0.3) / std::max(2.0, s * 0.12));
                    const bool rule = py >= s * 0.3 && px > s * 0.26 && px < s * 0.74 &&
                                      py - (s * 0.3 + row * std::max(2.0, s * 0.12)) < std::max(1.0, s / 32);
                    out = edge   ? IconsArgb(1, 0.35, 0.38, 0.45)
                          : band ? IconsArgb(1, 0.29, 0.52, 0.85)
                          : rule ? IconsArgb(1, 0.55, 0.62, 0.75)
                                 : IconsArgb(1, 1, 1, 1);
                }
            } else {
                const bool frame = px >= s * 0.06 && px <= s * 0.94 && py >= s * 0.12 && py <= s * 0.76;
                const bool screen = px >= s * 0.12 && px <= s * 0.88 && py >= s * 0.18 && py <= s * 0.70;
                const bool foot = px >= s * 0.36 && px <= s * 0.64 && py >= s * 0.76 && py <= s * 0.88;
                out = screen          ? IconsArgb(1, 0.05, 0.05, 0.07)
                      : frame || foot ? IconsArgb(1, 0.55, 0.57, 0.62)
                                      : 0;
            }
            argb[(size_t)y * size + x] = out;
        }
    return true;
}

} // namespace platform::user
