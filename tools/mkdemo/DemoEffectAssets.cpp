#include "tools/mkdemo/DemoEffectAssets.h"

#include "tools/mkdemo/DemoCanvas.h"
#include "tools/mkdemo/DemoSounds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace mkdemo {

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kRate = 22050;

// A shape: the colour (0xAARRGGBB) at u, v in -1..1 across one cell.
using Shape = std::function<uint32_t(float u, float v)>;

uint32_t White(float alpha) {
    return ((uint32_t)(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f) << 24) | 0xFFFFFF;
}

float Gauss(float x, float width) {
    return std::exp(-(x * x) / (width * width));
}

// Smooth value noise of a lattice hashed from the seed, 0..1.
float Noise(float x, float y, uint32_t seed) {
    auto hash = [seed](int32_t i, int32_t j) {
        uint32_t h = (uint32_t)i * 374761393u + (uint32_t)j * 668265263u + seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return (float)((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    };
    const int32_t i = (int32_t)std::floor(x), j = (int32_t)std::floor(y);
    const float fx = x - (float)i, fy = y - (float)j;
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = hash(i, j), b = hash(i + 1, j), c = hash(i, j + 1), d = hash(i + 1, j + 1);
    return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

float Turbulence(float x, float y, uint32_t seed) {
    return 0.5f * Noise(x, y, seed) + 0.3f * Noise(2 * x, 2 * y, seed + 1) +
           0.2f * Noise(4 * x, 4 * y, seed + 2);
}

// A picture of `columns` x `rows` cells of `cell` pixels, cell k drawn by shape(k).
bool WriteSheet(const std::filesystem::path& path, uint32_t cell, uint32_t columns, uint32_t rows,
                const std::function<Shape(uint32_t)>& shapeOf) {
    Canvas canvas(cell * columns, cell * rows);
    for (uint32_t k = 0; k < columns * rows; ++k) {
        const Shape shape = shapeOf(k);
        const uint32_t ox = (k % columns) * cell, oy = (k / columns) * cell;
        for (uint32_t y = 0; y < cell; ++y)
            for (uint32_t x = 0; x < cell; ++x)
                canvas.Set(
                    ox + x, oy + y,
                    shape(((float)x + 0.5f) / (float)cell * 2 - 1, ((float)y + 0.5f) / (float)cell * 2 - 1));
    }
    return WritePng(path, canvas);
}

// A ring of radius r and soft width w, its edge rippled by `ripple` over `lobes` lobes. The glow fades out
// before the inscribed circle's edge, so a sprite of it never shows its square outline.
Shape Ring(float r, float w, float ripple = 0, int lobes = 0, float inner = 0) {
    return [=](float u, float v) {
        const float d = std::hypot(u, v), a = std::atan2(v, u);
        const float radius = r + ripple * std::sin((float)lobes * a);
        const float edge = std::clamp((1 - d) / 0.12f, 0.0f, 1.0f);
        return White((Gauss(d - radius, w) + inner * std::max(0.0f, 1 - d / radius)) * edge * edge *
                     (3 - 2 * edge));
    };
}

// Bright rays from the centre with a soft core.
Shape Star(int rays, float sharpness, float core) {
    return [=](float u, float v) {
        const float d = std::hypot(u, v), a = std::atan2(v, u);
        const float ray =
            std::pow(std::fabs(std::cos((float)rays * a / 2)), sharpness) * std::max(0.0f, 1 - d);
        return White(ray + core * Gauss(d, 0.25f));
    };
}

// A smoke puff: a round cloud eaten away by turbulence, pale grey.
Shape Smoke(uint32_t seed, float scale) {
    return [=](float u, float v) {
        const float d = std::hypot(u, v);
        const float t = Turbulence((u + 1) * scale, (v + 1) * scale, seed);
        const float a = std::max(0.0f, 1 - d) * (0.35f + 0.9f * t);
        const uint32_t grey = (uint32_t)(200 + 55 * t);
        return ((uint32_t)(std::clamp(a, 0.0f, 1.0f) * 255) << 24) | grey << 16 | grey << 8 | grey;
    };
}

// A spark: a bright head at the top trailing down to nothing; the quarter sets its width and tail.
Shape Spark(uint32_t quarter) {
    const float width = 0.25f + 0.1f * (float)quarter, tail = 1.2f + 0.25f * (float)quarter;
    return [=](float u, float v) {
        const float along = (v + 1) / 2; // 0 at the top
        const float head = Gauss(std::hypot(u, (v + 0.7f) * 1.5f), 0.3f);
        const float body = Gauss(u, width * (1 - along)) * std::max(0.0f, 1 - along * tail / 1.6f);
        return White(head + body);
    };
}

// A blood splash frame: a dark red blot with drops thrown outwards; `stage` 0..3 spreads it, `variant`
// (the sheet's row) changes the drops.
Shape Blood(uint32_t stage, uint32_t variant) {
    const float spread = 0.3f + 0.2f * (float)stage, fade = 1 - 0.2f * (float)stage;
    return [=](float u, float v) {
        const float d = std::hypot(u, v), a = std::atan2(v, u);
        const float edge = 0.25f + 0.1f * (float)stage + 0.08f * Noise(a * 3 + 10, (float)variant, 77);
        float alpha = d < edge ? 1.0f : Gauss(d - edge, 0.06f);
        for (int drop = 0; drop < 7; ++drop) {
            const float da = (float)drop * 0.9f + (float)variant * 1.7f;
            const float dd = spread + 0.25f * Noise((float)drop, (float)variant, 91);
            const float px = dd * std::cos(da), py = dd * std::sin(da);
            alpha = std::max(alpha, Gauss(std::hypot(u - px, v - py), 0.07f + 0.02f * (float)(drop % 3)));
        }
        return ((uint32_t)(std::clamp(alpha * fade, 0.0f, 1.0f) * 255) << 24) | 0x8A0C0C;
    };
}

// The wave band: u runs around the ring, v from its inner to its outer edge.
Shape WaveBand() {
    return [](float u, float v) {
        const float across = (v + 1) / 2, around = (u + 1) / 2;
        const float band = std::pow(std::sin(kPi * across), 2.0f);
        return White(band * (0.65f + 0.35f * std::sin(2 * kPi * 2 * around)));
    };
}

Shape Cross() {
    return [](float u, float v) {
        const float bar =
            std::max(Gauss(u, 0.06f) * (1 - std::fabs(v)), Gauss(v, 0.06f) * (1 - std::fabs(u)));
        return White(bar + 0.6f * Gauss(std::hypot(u, v), 0.2f));
    };
}

Shape Streak() {
    return
        [](float u, float v) { return White(Gauss(u, 0.12f) * std::pow(std::max(0.0f, 1 - v * v), 0.7f)); };
}

Shape Shine() {
    return [](float u, float v) {
        const float d = std::hypot(u, v), a = std::atan2(v, u);
        const float rays = std::pow(std::fabs(std::cos(2 * a)), 24.0f) * std::max(0.0f, 1 - d) * 0.8f;
        return White(rays + Gauss(d, 0.35f));
    };
}

// Bubbles: a ring with a highlight; the frame (0..3) makes it swell and, in the last, burst into droplets.
Shape Bubble(uint32_t frame) {
    const float r = 0.45f + 0.12f * (float)frame;
    return [=](float u, float v) {
        const float d = std::hypot(u, v);
        if (frame == 3) {
            float a = 0;
            for (int k = 0; k < 6; ++k) {
                const float t = (float)k * kPi / 3;
                a = std::max(a, Gauss(std::hypot(u - 0.7f * std::cos(t), v - 0.7f * std::sin(t)), 0.08f));
            }
            return White(a);
        }
        return White(0.8f * Gauss(d - r, 0.07f) + 0.15f * (d < r ? 1.0f : 0.0f) +
                     0.9f * Gauss(std::hypot(u + 0.35f * r, v + 0.35f * r), 0.1f));
    };
}

// Diagonal stripes that scroll along v.
Shape Stripes() {
    return [](float u, float v) {
        const float band = 0.5f + 0.5f * std::sin((u + v) * kPi * 4);
        return White(std::pow(band, 4.0f) * 0.9f);
    };
}

// A fireball: a bright core in a ragged, turbulent rim, warm white.
Shape Fireball() {
    return [](float u, float v) {
        const float d = std::hypot(u, v);
        const float t = Turbulence((u + 1) * 2.5f, (v + 1) * 2.5f, 21);
        const float a = std::clamp((1 - d) * 1.6f * (0.55f + 0.6f * t), 0.0f, 1.0f);
        const uint32_t g = (uint32_t)(200 + 55 * std::max(0.0f, 1 - d * 1.5f));
        return ((uint32_t)(a * 255) << 24) | 0xFF0000u | g << 8 | (g - 60);
    };
}

// A runic ring: two thin circles with notches and a six-pointed star between them.
Shape MagicRing() {
    return [](float u, float v) {
        const float d = std::hypot(u, v), a = std::atan2(v, u);
        float alpha = std::max(Gauss(d - 0.9f, 0.03f), Gauss(d - 0.75f, 0.025f));
        alpha = std::max(alpha, Gauss(d - 0.82f, 0.02f) * (std::sin(a * 24) > 0.6f ? 1.0f : 0.0f));
        // The star: points where the distance to the nearest of six spokes' lines is small.
        for (int k = 0; k < 3; ++k) {
            const float t = a - (float)k * kPi / 3;
            alpha = std::max(alpha,
                             Gauss(d * std::sin(t + kPi / 6) * 2 - 0.75f, 0.03f) * (d < 0.8f ? 1.0f : 0.0f));
        }
        return White(alpha);
    };
}

// The summoned paper figure: a tall cut-out with a round head, arms out, its left sleeve longer.
Shape PaperFigure() {
    return [](float u, float v) {
        const bool head = std::hypot(u, v + 0.55f) < 0.22f;
        const bool body = std::fabs(u) < 0.25f * (1 + (v + 0.3f)) && v > -0.35f && v < 0.9f;
        const bool arms = v > -0.25f && v < -0.05f && u > -0.85f && u < 0.7f;
        return (head || body || arms) ? 0xF0F8F4E8u : 0u;
    };
}

// Wind: `arms` curved bands winding out of the centre, thinning towards the rim, with a streaky texture.
Shape WindSwirl(int arms, float twist, uint32_t seed) {
    return [=](float u, float v) {
        const float d = std::hypot(u, v), a = std::atan2(v, u);
        const float phase = a * (float)arms + twist * d * 6.2831853f;
        const float band = std::pow(0.5f + 0.5f * std::cos(phase), 3.0f);
        const float fade = std::max(0.0f, 1 - d) * std::min(1.0f, d * 4);
        return White(band * fade * (0.6f + 0.4f * Turbulence(d * 6, a * 2, seed)));
    };
}

// An ice shard: a long thin diamond with a bright edge.
Shape Shard() {
    return [](float u, float v) {
        const float edge = std::fabs(u) * 3.2f + std::fabs(v);
        if (edge > 1)
            return White(0);
        return White(0.55f + 0.45f * std::pow(edge, 4.0f));
    };
}

// A beam picture: four bands across u (each a light with a bright core, the two right ones fierier), beaded
// along v so that its scrolling shows; `beads` sets how many per picture.
Shape Beam(int beads) {
    return [=](float u, float v) {
        const float x = (u + 1) * 2;                   // 0..4: the band and where across it
        const float across = x - std::floor(x) - 0.5f; // -0.5..0.5 across one band
        const int band = std::min(3, (int)x);
        const float core = Gauss(across, band >= 2 ? 0.12f : 0.2f);
        const float glow = Gauss(across, 0.35f) * 0.5f;
        const float bead = 0.75f + 0.25f * std::sin((v + 1) * kPi * (float)beads);
        return White((core + glow) * bead);
    };
}

// A dark-edged ring of swirling arms: the mouth of the black hole.
Shape VortexRing() {
    return [](float u, float v) {
        const float d = std::hypot(u, v), a = std::atan2(v, u);
        const float arms = 0.5f + 0.5f * std::sin(5 * a + 9 * d);
        return White(Gauss(d - 0.7f, 0.16f) * (0.45f + 0.55f * arms) + 0.25f * Gauss(d - 0.45f, 0.1f));
    };
}

// Ice: pale blue facets whose edges catch the light.
Shape Ice() {
    return [](float u, float v) {
        const float t = Turbulence((u + 1) * 3, (v + 1) * 3, 41);
        const float facet = std::fabs(std::sin((u * 2.3f + v * 1.1f + t) * 6));
        const float light = 0.55f + 0.45f * std::pow(facet, 6.0f);
        const uint32_t r = (uint32_t)(170 + 60 * light), g = (uint32_t)(205 + 45 * light), b = 255;
        return ((uint32_t)(std::clamp(0.6f + 0.4f * light, 0.0f, 1.0f) * 255) << 24) | r << 16 | g << 8 | b;
    };
}

// One frame of a 16-frame explosion: a fireball that swells, brightens at its heart and breaks into smoke.
Shape ExplosionFrame(uint32_t frame) {
    const float f = (float)frame / 15;
    return [=](float u, float v) {
        const float d = std::hypot(u, v);
        const float radius = 0.25f + 0.6f * std::sqrt(f);
        const float t = Turbulence((u + 1) * 2.5f, (v + 1) * 2.5f, 70 + frame);
        const float body = std::clamp((radius - d) / 0.25f + 0.4f * (t - 0.5f), 0.0f, 1.0f);
        const float heat = std::max(0.0f, 1 - f * 1.3f) * Gauss(d, radius * 0.6f);
        const float alpha = body * (1 - 0.6f * f);
        const uint32_t r = 255, g = (uint32_t)(std::clamp(90 + 165 * heat, 0.0f, 255.0f)),
                       b = (uint32_t)(std::clamp(40 + 200 * heat * heat, 0.0f, 255.0f));
        return ((uint32_t)(std::clamp(alpha, 0.0f, 1.0f) * 255) << 24) | r << 16 | g << 8 | b;
    };
}

// A rough grey-brown stone chip.
Shape StoneChip() {
    return [](float u, float v) {
        const float a = std::atan2(v, u);
        const float edge = 0.7f + 0.2f * std::sin(3 * a + 1) + 0.08f * std::sin(7 * a);
        const float d = std::hypot(u, v);
        const float t = Turbulence((u + 1) * 4, (v + 1) * 4, 63);
        const uint32_t grey = (uint32_t)(110 + 80 * t);
        const float alpha = d < edge ? 1.0f : 0.0f;
        return ((uint32_t)(alpha * 255) << 24) | grey << 16 | (grey * 9 / 10) << 8 | (grey * 3 / 4);
    };
}

// Diagonal light bands that twist around a spike as its texture runs.
Shape TwistBands() {
    return [](float u, float v) {
        const float band = 0.5f + 0.5f * std::sin((u + v) * kPi * 3);
        return White(std::pow(band, 3.0f) * (0.4f + 0.6f * (1 - std::fabs(v))));
    };
}

// The arrow mesh's texture in three bands across u: the wooden shaft with its grain, the grey steel head
// and the red fletching with light barbs.
bool WriteArrowTexture(const std::filesystem::path& out) {
    Canvas c(48, 16);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 48; ++x) {
            uint32_t argb;
            if (x < 16)
                argb = (x + y / 3) % 5 == 0 ? 0xFF6A4424 : 0xFF8C5A30;
            else if (x < 32)
                argb = y < 4 ? 0xFFE0E4EA : 0xFFA0A4AC;
            else
                argb = y % 4 == 0 ? 0xFFF0D0D0 : 0xFFC02828;
            c.Set(x, y, argb);
        }
    return WritePng(out / "mesh" / "obj" / "arrow01.png", c);
}

bool Picture(const std::filesystem::path& out, const char* name, uint32_t size, const Shape& shape) {
    return WriteSheet(out / "bmp" / "effect" / (std::string(name) + ".png"), size, 1, 1,
                      [&](uint32_t) { return shape; });
}

// A musical note of the sheet's cell k: an oval head with its stem, one or two flags for the odd cells, a
// second head beamed to the first in the lower rows.
Shape Note(uint32_t k) {
    const float tilt = 0.1f * (float)(k % 4) - 0.15f;
    const bool flag = k % 2 == 1, pair = k >= 8;
    return [=](float u, float v) {
        auto head = [&](float cx, float cy) {
            const float x = (u - cx) * std::cos(0.5f) + (v - cy) * std::sin(0.5f);
            const float y = -(u - cx) * std::sin(0.5f) + (v - cy) * std::cos(0.5f);
            return std::hypot(x / 0.26f, y / 0.18f) < 1 ? 1.0f : 0.0f;
        };
        const float x0 = pair ? -0.45f : -0.15f, y0 = 0.55f + tilt;
        float a = head(x0, y0);
        a = std::max(a, std::fabs(u - (x0 + 0.22f)) < 0.05f && v > -0.7f && v < y0 ? 1.0f : 0.0f);
        if (pair) {
            a = std::max(a, head(0.35f, y0 - 0.1f));
            a = std::max(a, std::fabs(u - 0.57f) < 0.05f && v > -0.7f && v < y0 - 0.1f ? 1.0f : 0.0f);
            a = std::max(a, u > x0 + 0.17f && u < 0.62f && std::fabs(v + 0.65f) < 0.08f ? 1.0f : 0.0f);
        } else if (flag) {
            const float fx = u - (x0 + 0.22f);
            a = std::max(a, fx > 0 && fx < 0.35f && std::fabs(v + 0.6f - 0.8f * fx) < 0.07f ? 1.0f : 0.0f);
        }
        return White(a * (0.8f + 0.2f * Gauss(std::hypot(u, v), 1.2f)));
    };
}

// The four quadrants of the rune sheet: a rune ring, a four-pointed star, a soft glow and a bright burst.
Shape RuneQuadrant(uint32_t k) {
    switch (k) {
    case 0:
        return MagicRing();
    case 1:
        return Star(4, 30, 0.6f);
    case 2:
        return Ring(0, 0.55f, 0, 0, 0.3f);
    default:
        return Star(8, 12, 0.9f);
    }
}

// The barrier's ring: a double circle with runes between, brighter at its rim.
Shape BarrierRing() {
    const Shape runes = MagicRing();
    return [=](float u, float v) {
        const float d = std::hypot(u, v), a = std::atan2(v, u);
        const float rim =
            Gauss(d - 0.95f, 0.04f) + 0.4f * Gauss(d - 0.6f, 0.05f) * std::fabs(std::sin(a * 8));
        return White(std::max((float)(runes(u, v) >> 24) / 255.0f, std::min(1.0f, rim)));
    };
}

// Stone blocks in four columns of the crush model's picture: grey with cracks, each column a shade apart.
bool WriteCrushTexture(const std::filesystem::path& out) {
    Canvas c(64, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const float t = Turbulence((float)x / 6, (float)y / 6, 77 + x / 16);
            const uint32_t g = (uint32_t)(90 + 40 * (float)(x / 16) / 3 + 70 * t);
            const bool crack = std::fabs(Noise((float)x / 3, (float)y / 9, 91) - 0.5f) < 0.04f;
            const uint32_t v = crack ? g / 2 : g;
            c.Set(x, y, 0xFF000000u | (v + 20) << 16 | (v + 8) << 8 | v);
        }
    return WritePng(out / "mesh" / "obj" / "crush_break.png", c);
}

// The falling strike's iron block: dark plates with rivets on the left half, a brighter cap on the right.
bool WriteStrikeBlockTexture(const std::filesystem::path& out) {
    Canvas c(64, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const float t = Turbulence((float)x / 5, (float)y / 5, 133);
            const bool rivet = x < 32 && (x % 8 == 3 || x % 8 == 4) && (y == 3 || y == 28);
            const uint32_t g = rivet ? 200 : (uint32_t)((x < 32 ? 70 : 110) + 50 * t);
            c.Set(x, y, 0xFF000000u | g << 16 | g << 8 | (g + 15));
        }
    return WritePng(out / "mesh" / "effect" / "obj033.png", c);
}

// A drain head's particle sheet: a soft ring and a bright core in the lower left quarter.
Shape DrainParticle() {
    return [](float u, float v) {
        const float x = (u + 0.5f) * 2, y = (v - 0.5f) * 2; // the lower left quarter's own -1..1
        if (u > 0 || v < 0)
            return White(0.6f * Gauss(std::hypot(u, v) - 0.6f, 0.2f));
        const float d = std::hypot(x, y);
        return White(Gauss(d, 0.35f) + 0.5f * Gauss(d - 0.7f, 0.1f));
    };
}

// The catalog pictures of the crush, the critical hit, the barrier and the musical note.
bool WriteCrushAndNotePictures(const std::filesystem::path& out) {
    return WriteSheet(out / "bmp" / "effect" / "recite_0.png", 64, 2, 2,
                      [](uint32_t k) { return RuneQuadrant(k); }) &&
           WriteSheet(out / "bmp" / "effect" / "musical01.png", 32, 4, 4,
                      [](uint32_t k) { return Note(k); }) &&
           Picture(out, "mag_deff", 128, BarrierRing()) && WriteCrushTexture(out) &&
           WriteStrikeBlockTexture(out) && Picture(out, "par01", 64, DrainParticle());
}

// ---- Sounds ----

// A short effect sound: a tone gliding from f0 to f1 under an exponential decay, mixed with a noise burst.
std::vector<double> Blip(double seconds, double f0, double f1, double decay, double noise, uint32_t seed) {
    std::vector<double> s((size_t)(seconds * kRate));
    double phase = 0, low = 0;
    uint32_t n = seed * 2654435761u + 1;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = (double)i / kRate, f = f0 + (f1 - f0) * t / seconds;
        phase += 2 * 3.14159265358979 * f / kRate;
        n ^= n << 13;
        n ^= n >> 17;
        n ^= n << 5;
        low += 0.3 * (((double)(n & 0xFFFF) / 32768.0 - 1) - low);
        const double env = std::min(1.0, t * 600.0) * std::exp(-t * decay);
        s[i] = env * ((1 - noise) * std::sin(phase) + noise * low * 2);
    }
    return s;
}

struct SoundRecipe {
    const char* name;
    double seconds, f0, f1, decay, noise;
};

// The cut-in pictures: 512 x 1024 figures against a coloured band, leaning and lit from the left so that a
// mirrored one shows it.
bool WriteCutInPictures(const std::filesystem::path& out) {
    const struct {
        const char* name;
        uint32_t band, figure;
    } pictures[] = {{"cut010", 0xC04060C0, 0xFFF0E0D0},
                    {"cut020", 0xC0C04040, 0xFFE0F0D0},
                    {"cutin02a", 0xC040A060, 0xFFF0F0E0}};
    for (const auto& p : pictures) {
        const uint32_t w = 512, h = 1024;
        Canvas c(w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const float u = (float)x / w, v = (float)y / h;
                // A band across the picture that fades out to the right.
                uint32_t argb =
                    (v > 0.35f && v < 0.65f) ? (p.band & 0x00FFFFFF) | (uint32_t)((1 - u) * 0xC0) << 24 : 0;
                // The figure: a head and a body leaning to the left.
                const float lean = 0.12f * (1 - v);
                const bool head = std::hypot(u - 0.4f + lean, v - 0.18f) < 0.09f;
                const bool body =
                    std::fabs(u - 0.45f + lean) < 0.05f + 0.2f * (v - 0.25f) && v > 0.25f && v < 0.98f;
                if (head || body)
                    argb = u < 0.45f - lean ? p.figure : ((p.figure >> 1) & 0x007F7F7Fu) | 0xFF000000u;
                c.Set(x, y, argb);
            }
        if (!WritePng(out / "bmp" / "effect" / (std::string(p.name) + ".png"), c))
            return false;
    }
    return true;
}

} // namespace

bool WriteEffectCatalogPictures(const std::filesystem::path& out) {
    bool ok = Picture(out, "circle_04", 64, Ring(0.65f, 0.22f, 0, 0, 0.15f)) &&
              Picture(out, "circle_11", 128, Ring(0.86f, 0.07f, 0, 0, 0.1f)) &&
              Picture(out, "circle_18", 128, Ring(0.72f, 0.12f, 0.07f, 11, 0.05f)) &&
              Picture(out, "circle_30", 128, Ring(0.6f, 0.2f)) && Picture(out, "cross_01", 64, Cross()) &&
              Picture(out, "effect06", 64, WaveBand()) && Picture(out, "hit1", 64, Star(8, 12, 0.8f)) &&
              Picture(out, "hit2", 64, Streak()) && Picture(out, "shine_00", 64, Shine()) &&
              Picture(out, "smoke", 64, Smoke(5, 1.6f)) && Picture(out, "smoke_00", 64, Smoke(9, 1.2f));
    ok = ok &&
         WriteSheet(out / "bmp" / "effect" / "spark_ball.png", 64, 4, 1, [](uint32_t k) { return Spark(k); });
    ok = ok && WriteSheet(out / "bmp" / "effect" / "blood_00.png", 64, 4, 4,
                          [](uint32_t k) { return Blood(k % 4, k / 4); });
    ok = ok && Picture(out, "ball_05", 64, Ring(0, 0.45f, 0, 0, 0.3f)) &&
         Picture(out, "circle_02", 128, Ring(0.8f, 0.18f, 0, 0, 0.4f)) &&
         Picture(out, "cutin", 128, Stripes()) && Picture(out, "effect09", 64, WaveBand()) &&
         Picture(out, "explo_00", 64, Fireball()) && Picture(out, "s_ring0", 128, MagicRing()) &&
         Picture(out, "shikigami", 64, PaperFigure());
    ok = ok &&
         WriteSheet(out / "bmp" / "effect" / "bubble_00.png", 64, 2, 2, [](uint32_t k) { return Bubble(k); });
    ok = ok && Picture(out, "wind_00", 128, WindSwirl(3, 1.2f, 21)) &&
         Picture(out, "wind_03", 64, WindSwirl(2, 2.0f, 22)) && Picture(out, "ice_01", 64, Shard());
    ok = ok && Picture(out, "beam_00", 64, Beam(2)) && Picture(out, "beam_02", 64, Beam(3)) &&
         Picture(out, "circle_19", 128, VortexRing()) && Picture(out, "cross_00", 64, Star(4, 40, 0.7f)) &&
         Picture(out, "ice_00", 64, Ice());
    ok = ok && Picture(out, "circle_01", 64, Ring(0, 0.5f, 0, 0, 0.2f)) &&
         Picture(out, "circle_10", 128, Ring(0.78f, 0.1f, 0.05f, 9, 0.08f)) &&
         Picture(out, "circle_17", 128, Ring(0.82f, 0.06f, 0, 0, 0.05f)) &&
         Picture(out, "ring00", 128, Ring(0.9f, 0.04f)) && Picture(out, "stone_01", 32, StoneChip());
    ok = ok && WriteSheet(out / "bmp" / "effect" / "explo_16.png", 64, 4, 4,
                          [](uint32_t k) { return ExplosionFrame(k); });
    ok = ok &&
         WriteSheet(out / "bmp" / "effect" / "blood_01.png", 64, 4, 4,
                    [](uint32_t k) { return Blood(k % 4, 4 + k / 4); }) &&
         Picture(out, "effect01", 64, TwistBands());
    ok = ok && WriteCutInPictures(out);
    ok = ok && WriteArrowTexture(out);
    ok = ok && WriteCrushAndNotePictures(out);
    return ok;
}

bool WriteEffectCatalogSounds(const std::filesystem::path& out) {
    const SoundRecipe recipes[] = {
        // Hits: a knock of noise over a falling tone, lighter and shorter for the small ones.
        {"sb000", 0.35, 220, 60, 12, 0.6},
        {"sb002", 0.2, 520, 180, 20, 0.5},
        {"sb005", 0.3, 660, 990, 14, 0.35},
        {"sb006", 0.35, 440, 880, 12, 0.35},
        {"sb020", 0.25, 900, 300, 16, 0.45},
        {"sb021", 0.3, 1200, 400, 14, 0.45},
        {"sb023", 0.4, 300, 150, 9, 0.3},
        {"sb024", 0.25, 760, 250, 18, 0.5},
        // Slashes, sparkles and the thunder of the element hits.
        {"ef014", 0.5, 180, 900, 6, 0.8},
        {"ef044", 0.3, 2400, 3200, 10, 0.2},
        {"ef109b", 0.6, 1500, 1400, 5, 0.1},
        {"ef931", 0.7, 90, 40, 5, 0.85},
        {"ef933", 0.4, 1800, 200, 9, 0.7},
        // Smoke, blasts, auras, cut-ins and the rising blows.
        {"ef026", 0.5, 120, 60, 6, 0.7},
        {"ef060", 0.8, 80, 40, 4, 0.9},
        {"ef061", 0.6, 140, 70, 5, 0.8},
        {"ef064", 0.4, 300, 900, 8, 0.4},
        {"ef072", 0.6, 200, 100, 5, 0.85},
        {"ef073", 0.9, 60, 30, 3, 0.9},
        {"ef082", 0.5, 500, 1500, 6, 0.2},
        {"ef098", 0.5, 700, 350, 6, 0.3},
        {"ef107", 0.7, 400, 800, 4, 0.15},
        {"ef109", 0.6, 1200, 1800, 5, 0.1},
        {"ef70z2", 0.7, 250, 1200, 4, 0.5},
        {"ef720", 0.5, 600, 1400, 6, 0.4},
        {"ef802", 0.8, 440, 660, 3, 0.1},
        {"ef803", 1.0, 50, 30, 2, 0.95},
        {"ef805", 0.9, 330, 440, 2, 0.05},
        {"ef906", 0.4, 900, 600, 8, 0.3},
        {"ef907", 0.5, 1100, 500, 7, 0.3},
        {"sb022", 0.3, 400, 200, 12, 0.4},
        // Wind: long airy sweeps of noise.
        {"ef048", 0.8, 200, 500, 3, 0.9},
        {"ef075b", 0.5, 300, 700, 5, 0.85},
        {"ef077", 1.0, 150, 400, 2, 0.95},
        {"ef077b", 1.0, 180, 350, 2, 0.95},
        {"ef121", 0.9, 250, 120, 3, 0.9},
        {"ef810", 0.6, 600, 200, 5, 0.8},
        {"ef940", 1.2, 100, 300, 2, 0.95},
        // Fire, ice and the slash hits.
        {"ef063", 0.6, 110, 60, 5, 0.9},
        {"ef095", 0.4, 2600, 1800, 9, 0.3},
        {"ef212", 0.9, 70, 140, 3, 0.8},
        {"ef213", 0.9, 90, 50, 3, 0.85},
        {"ef228", 0.7, 160, 90, 4, 0.9},
        {"ef376", 0.5, 3000, 2200, 8, 0.25},
        {"ef703", 0.8, 60, 30, 4, 0.9},
        {"ef704", 0.7, 90, 45, 4, 0.9},
        {"ef806", 0.6, 2000, 2600, 6, 0.2},
        {"ef909", 0.25, 1400, 300, 16, 0.75},
        // Ice and thunder: glassy rings, blizzard howls, cracks of lightning and the beams' hum.
        {"ef051", 0.5, 2200, 3000, 7, 0.15},
        {"ef075", 1.1, 220, 500, 2, 0.9},
        {"ef112", 0.9, 90, 300, 3, 0.6},
        {"ef117c", 1.4, 160, 260, 1.5, 0.95},
        {"ef146b", 0.9, 60, 200, 3, 0.7},
        {"ef153", 0.6, 1600, 120, 7, 0.9},
        {"ef930", 1.2, 55, 35, 2, 0.95},
        {"ef077c", 1.0, 300, 900, 2, 0.5},
        {"ef077d", 1.0, 260, 700, 2, 0.5},
        {"ef925b", 1.2, 110, 220, 1.5, 0.3},
        {"ef925c", 1.2, 140, 280, 1.5, 0.3},
        // Heals and the rain of fire: soft rising chimes, a roaring sky.
        {"ef071", 1.0, 660, 1320, 2, 0.05},
        {"ef108", 0.8, 990, 1480, 3, 0.05},
        {"ef147", 1.6, 70, 45, 1.2, 0.9},
        {"ef148", 1.4, 160, 90, 1.5, 0.8},
        // Thrusts, poison and blood: a whooshing pillar, bubbling and a wet slap.
        {"ef104", 0.7, 400, 900, 4, 0.6},
        {"ef807z", 0.8, 300, 180, 4, 0.5},
        {"se089", 0.35, 240, 90, 12, 0.7},
        {"ef078b", 0.9, 90, 40, 3, 0.85},
        // Arrows: the bowstring's twang and the shaft's whistle.
        {"ef037", 0.45, 330, 220, 7, 0.35},
        // The crush, the barrier, the last curse, light pillars and the falling strike.
        {"ef078", 1.2, 70, 35, 2, 0.9},
        {"ef079", 1.0, 900, 150, 3, 0.6},
        {"ef105", 0.9, 880, 1760, 3, 0.1},
        {"ef70z", 0.9, 1400, 300, 3, 0.5},
        {"ef929", 1.4, 50, 25, 1.5, 0.95},
        // Skill strikes, drains and spark fields.
        {"ef078c", 1.0, 80, 40, 2.5, 0.85},
        {"ef103", 0.8, 500, 250, 4, 0.4},
        {"ef908", 0.6, 1800, 900, 6, 0.3},
        {"ef930b", 1.1, 60, 40, 2, 0.95},
        {"sb001", 0.3, 350, 120, 14, 0.55},
        {"se910", 0.7, 120, 60, 4, 0.8},
        {"se911", 0.6, 700, 1400, 5, 0.3},
    };
    uint32_t seed = 1;
    for (const SoundRecipe& r : recipes) {
        const std::vector<uint8_t> wav =
            MonoWav(Blip(r.seconds, r.f0, r.f1, r.decay, r.noise, seed++), kRate, 20000);
        if (!WriteFile(out / "sound" / (std::string(r.name) + ".wav"), wav))
            return false;
    }
    return true;
}

} // namespace mkdemo
