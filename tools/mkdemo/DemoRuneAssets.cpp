// The rune, ice and strike pictures, each drawn from a function of the picture's coordinates.
#include "tools/mkdemo/DemoRuneAssets.h"

#include "tools/mkdemo/DemoCanvas.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace mkdemo {

namespace {

constexpr float kPi = 3.14159265f;

// An ARGB pixel from an alpha in 0..1 and an RGB.
uint32_t Pixel(float alpha, uint32_t rgb) {
    const auto a = (uint32_t)(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    return a << 24 | (rgb & 0xFFFFFF);
}

// A size x size picture of the shape (u, v over 0..1 from the top left) into the folder.
bool Draw(const std::filesystem::path& path, uint32_t size,
          const std::function<uint32_t(float, float)>& shape) {
    Canvas c(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            c.Set(x, y, shape(((float)x + 0.5f) / size, ((float)y + 0.5f) / size));
    return WritePng(path, c);
}

// A soft line of the given half width around the distance d from its centre line.
float Line(float d, float halfWidth) {
    return std::max(0.0f, 1 - std::fabs(d) / halfWidth);
}

// A rune circle: an outer and an inner ring, `spokes` rune ticks between them and, inside, a polygon of
// `corners` corners (a star when `step` is above 1).
std::function<uint32_t(float, float)> RuneCircle(int spokes, int corners, int step) {
    return [=](float u, float v) {
        const float x = 2 * u - 1, y = 2 * v - 1;
        const float r = std::hypot(x, y), a = std::atan2(y, x);
        float alpha = std::max(Line(r - 0.92f, 0.035f), Line(r - 0.74f, 0.025f));
        // The ticks: short strokes across the band, every other one doubled.
        const float cell = 2 * kPi / spokes;
        const float k = std::fmod(a + 2 * kPi, cell) / cell;
        if (r > 0.76f && r < 0.9f)
            alpha = std::max(alpha, Line(k - 0.5f, 0.06f) *
                                        (std::fmod(std::floor((a + 2 * kPi) / cell), 2) ? 1 : 0.6f));
        // The inner figure: the chords between corners `step` apart.
        for (int i = 0; i < corners; ++i) {
            const float a0 = -kPi / 2 + 2 * kPi * i / corners, a1 = -kPi / 2 + 2 * kPi * (i + step) / corners;
            const float x0 = 0.72f * std::cos(a0), y0 = 0.72f * std::sin(a0);
            const float x1 = 0.72f * std::cos(a1), y1 = 0.72f * std::sin(a1);
            const float dx = x1 - x0, dy = y1 - y0;
            const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
            alpha = std::max(alpha, Line(std::hypot(x - x0 - t * dx, y - y0 - t * dy), 0.025f));
        }
        alpha = std::max(alpha, 0.25f * Line(r, 0.2f));
        return Pixel(alpha, 0xFFFFFF);
    };
}

// One shard of ice in a cell: a long splinter turned by the cell's own angle, brighter along its edge.
float Shard(float x, float y, float angle, float length) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float along = x * c + y * s, across = -x * s + y * c;
    if (std::fabs(along) > length)
        return 0;
    const float width = 0.28f * (1 - std::fabs(along) / length);
    if (std::fabs(across) > width)
        return 0;
    return 0.55f + 0.45f * std::fabs(across) / std::max(width, 1e-3f);
}

// A 2 x 2 sheet of shards; `tall` shards are longer and thinner.
std::function<uint32_t(float, float)> ShardSheet(bool tall) {
    return [=](float u, float v) {
        const int cell = (u >= 0.5f ? 1 : 0) + (v >= 0.5f ? 2 : 0);
        const float x = std::fmod(u, 0.5f) * 4 - 1, y = std::fmod(v, 0.5f) * 4 - 1;
        const float angle = 0.4f + 1.3f * cell;
        const float a = Shard(x, y, angle, tall ? 0.95f : 0.7f);
        return Pixel(a, 0xE8F4FF);
    };
}

uint32_t FryingPan(float u, float v) {
    const float x = 2 * u - 1, y = 2 * v - 1;
    // The pan's round body low in the picture and its handle up to the right.
    const float r = std::hypot(x + 0.15f, y - 0.15f);
    if (r < 0.62f)
        return r > 0.54f ? 0xFF8A8A92 : (r < 0.4f ? 0xFF3A3A42 : 0xFF4A4A52);
    const float along = (x - y) * 0.7071f, across = (x + y) * 0.7071f;
    if (along > 0.45f && along < 1.3f && std::fabs(across - 0.0f) < 0.08f)
        return 0xFF6B4A2A;
    return 0;
}

// Ice: pale blue with darker cracks running across.
uint32_t IceTexture(float u, float v) {
    const float crack = std::min({Line(std::sin(9 * u + 3 * v), 0.08f), 1.0f});
    const float shade = 0.75f + 0.25f * std::sin(5 * v + 2 * u);
    const auto g = (uint32_t)(200 * shade), b = (uint32_t)(255 * std::min(1.0f, shade + 0.1f));
    const uint32_t rgb = ((uint32_t)(170 * shade) << 16) | (g << 8) | b;
    return crack > 0.5f ? 0xFF6C8CB0 : 0xFF000000 | rgb;
}

// Wind: grey streaks slanting round the funnel, fading between them.
uint32_t WindTexture(float u, float v) {
    const float streak = 0.5f + 0.5f * std::sin(2 * kPi * (4 * u + 1.5f * v));
    return Pixel(0.35f + 0.55f * streak, 0xB8C0C8);
}

// Rock: mottled grey-brown.
uint32_t RockTexture(float u, float v) {
    const float m = 0.6f + 0.2f * std::sin(23 * u) * std::cos(17 * v) + 0.2f * std::sin(7 * (u + v));
    const auto c = (uint32_t)(std::clamp(m, 0.0f, 1.0f) * 140);
    return 0xFF000000 | (c + 20) << 16 | (c + 10) << 8 | c;
}

} // namespace

bool WriteRuneAndIcePictures(const std::filesystem::path& out) {
    const std::filesystem::path effect = out / "bmp" / "effect", mesh = out / "mesh" / "effect";
    return Draw(effect / "magic_00.png", 128, RuneCircle(40, 5, 2)) &&
           Draw(effect / "magic_01.png", 128, RuneCircle(24, 6, 1)) &&
           Draw(effect / "magic_02.png", 128, RuneCircle(32, 3, 1)) &&
           Draw(effect / "ice_04.png", 128, ShardSheet(false)) &&
           Draw(effect / "ice_05.png", 128, ShardSheet(true)) && Draw(effect / "frypan.png", 64, FryingPan) &&
           Draw(mesh / "ice04.png", 64, IceTexture) && Draw(mesh / "eftest_tornad.png", 64, WindTexture) &&
           Draw(mesh / "space_stone.png", 32, RockTexture);
}

} // namespace mkdemo
