#include "tools/mkdemo/DemoBoltAndSpearAssets.h"

#include "tools/mkdemo/DemoCanvas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace mkdemo {

namespace {

constexpr float kPi = 3.14159265f;

uint32_t Argb(float alpha, float r, float g, float b) {
    auto byte = [](float v) { return (uint32_t)(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(alpha) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// u, v in -1..1 across one cell; the colour of that point.
using CellShape = std::function<uint32_t(float u, float v)>;

// A sheet of columns x rows cells of w x h pixels, cell k drawn by shapeOf(k).
bool Sheet(const std::filesystem::path& out, const char* name, uint32_t w, uint32_t h, uint32_t columns,
           uint32_t rows, const std::function<CellShape(uint32_t)>& shapeOf) {
    Canvas c(w * columns, h * rows);
    for (uint32_t k = 0; k < columns * rows; ++k) {
        const CellShape shape = shapeOf(k);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                c.Set((k % columns) * w + x, (k / columns) * h + y,
                      shape(((float)x + 0.5f) / (float)w * 2 - 1, ((float)y + 0.5f) / (float)h * 2 - 1));
    }
    return WritePng(out / "bmp" / "effect" / (std::string(name) + ".png"), c);
}

// A rough chip of rock or leaf, turned by k: an irregular blob with a lit upper-left edge.
CellShape Chip(uint32_t k, bool leaf) {
    return [=](float u, float v) {
        const float a = std::atan2(v, u) + 0.7f * (float)k;
        const float r = std::hypot(u, v);
        const float edge =
            leaf ? 0.8f * std::fabs(std::cos(a)) + 0.15f : 0.7f + 0.12f * std::sin(3 * a + (float)k);
        if (r > edge)
            return 0u;
        const float light = 0.6f + 0.4f * std::clamp(-(u + v) * 0.7f, -1.0f, 1.0f);
        const float alpha = std::min(1.0f, (edge - r) * 8);
        return leaf ? Argb(alpha, 0.35f * light, 0.7f * light, 0.25f * light)
                    : Argb(alpha, 0.62f * light, 0.55f * light, 0.45f * light);
    };
}

// A weapon seen along its length (the point at the top of the cell), with a glint that slides down it over
// the frames: a spear's shaft and leaf blade, or a sword's blade, guard and grip.
CellShape Weapon(uint32_t frame, bool sword, float r, float g, float b) {
    return [=](float u, float v) {
        const float glint = std::exp(-std::pow((v + 1 - 0.25f * (float)frame) * 4, 2.0f));
        float half = 0, shade = 0.7f;
        if (!sword) {
            if (v < -0.45f) { // the blade, widest a third of the way down
                const float t = (v + 1) / 0.55f;
                half = 0.9f * std::sin(t * kPi) * (1 - 0.3f * t);
                shade = 1.0f;
            } else {
                half = 0.22f; // the shaft
                shade = 0.55f;
            }
        } else if (v < 0.35f) {
            half = v < -0.85f ? 0.75f * (v + 1) / 0.15f : 0.75f; // the blade and its point
            shade = 1.0f;
        } else if (v < 0.45f) {
            half = 1.0f; // the guard
            shade = 0.6f;
        } else {
            half = 0.3f; // the grip
            shade = 0.45f;
        }
        const float d = std::fabs(u);
        if (d > half)
            return 0u;
        const float ridge = 1 - 0.35f * d / std::max(half, 0.01f);
        const float k = std::min(1.0f, shade * ridge + glint * 0.6f);
        return Argb(std::min(1.0f, (half - d) * 10 + 0.2f), r * k + glint * 0.4f, g * k + glint * 0.4f,
                    b * k + glint * 0.4f);
    };
}

uint32_t Heart(float u, float v) {
    // The classic implicit heart, the point at the bottom.
    const float x = u * 1.25f, y = -v * 1.25f + 0.25f;
    const float f = std::pow(x * x + y * y - 1, 3.0f) - x * x * y * y * y;
    if (f > 0)
        return 0;
    const float alpha = std::min(1.0f, -f * 6);
    return Argb(alpha, 1, 0.85f + 0.15f * std::max(0.0f, -u - v), 0.9f);
}

uint32_t Spiral(float u, float v) {
    const float r = std::hypot(u, v);
    if (r >= 1)
        return 0;
    const float a = std::atan2(v, u);
    const float arms = 0.5f + 0.5f * std::cos(2 * a - 7 * r);
    const float glow = std::exp(-r * r * 6);
    const float alpha = std::clamp(glow + arms * (1 - r) * 0.8f, 0.0f, 1.0f);
    return Argb(alpha, 1, 1, 1);
}

} // namespace

bool WriteBoltAndSpearPictures(const std::filesystem::path& out) {
    // The spray's sheet: rocks in the first row, the pieces the sprays throw in the second, leaves below.
    bool ok = Sheet(out, "kyper0", 32, 32, 4, 4, [](uint32_t k) { return Chip(k, k >= 8); });
    const struct {
        const char* name;
        bool sword;
        float r, g, b;
    } weapons[] = {{"spear_p", false, 0.75f, 0.8f, 0.95f},
                   {"spear_f", false, 1.0f, 0.7f, 0.4f},
                   {"spear_n", false, 0.85f, 0.85f, 0.85f},
                   {"sword_n", true, 0.9f, 0.9f, 0.95f}};
    for (const auto& w : weapons)
        ok = ok && Sheet(out, w.name, 16, 128, 8, 1,
                         [&w](uint32_t k) { return Weapon(k, w.sword, w.r, w.g, w.b); });
    ok = ok && Sheet(out, "heart_01", 64, 64, 1, 1, [](uint32_t) { return CellShape(&Heart); });
    ok = ok && Sheet(out, "galaxy01", 128, 128, 1, 1, [](uint32_t) { return CellShape(&Spiral); });
    return ok;
}

} // namespace mkdemo
