#include "tools/mkdemo/DemoGroundMarkAssets.h"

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

uint32_t Argb(float alpha, uint32_t rgb) {
    return ((uint32_t)(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f) << 24) | (rgb & 0xFFFFFF);
}

float Soft(float distance, float width) {
    return std::exp(-(distance * distance) / (width * width));
}

// A whole picture from a shape over u, v in -1..1.
bool Draw(const std::filesystem::path& out, const char* name, uint32_t w, uint32_t h,
          const std::function<uint32_t(float, float)>& shape) {
    Canvas c(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            c.Set(x, y, shape(((float)x + 0.5f) / (float)w * 2 - 1, ((float)y + 0.5f) / (float)h * 2 - 1));
    return WritePng(out / "bmp" / "effect" / (std::string(name) + ".png"), c);
}

// ---- Seven-segment digits and block letters ----

// Segments a to g of the digits 0 to 9 as bits 0 to 6.
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Whether the point (x, y in 0..1 across a digit cell) lies on a lit segment, with a soft edge.
float SegmentCover(uint8_t bits, float x, float y) {
    const float t = 0.09f; // half the stroke
    auto horizontal = [&](float cy) { return (x > 0.2f && x < 0.8f) ? Soft(y - cy, t) : 0.0f; };
    auto vertical = [&](float cx, float y0, float y1) { return (y > y0 && y < y1) ? Soft(x - cx, t) : 0.0f; };
    float a = 0;
    if (bits & 1)
        a = std::max(a, horizontal(0.1f));
    if (bits & 2)
        a = std::max(a, vertical(0.8f, 0.12f, 0.48f));
    if (bits & 4)
        a = std::max(a, vertical(0.8f, 0.52f, 0.88f));
    if (bits & 8)
        a = std::max(a, horizontal(0.9f));
    if (bits & 16)
        a = std::max(a, vertical(0.2f, 0.52f, 0.88f));
    if (bits & 32)
        a = std::max(a, vertical(0.2f, 0.12f, 0.48f));
    if (bits & 64)
        a = std::max(a, horizontal(0.5f));
    return a;
}

// 5 x 7 block letters, one row of five bits per line, the leftmost bit the highest.
struct Glyph {
    char letter;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
};

bool LetterPixel(char letter, int column, int row) {
    for (const Glyph& g : kGlyphs)
        if (g.letter == letter)
            return column >= 0 && column < 5 && row >= 0 && row < 7 && (g.rows[row] >> (4 - column) & 1);
    return false;
}

// A word of block letters filling a picture of w x h, in the colour with a dark outline.
bool Word(const std::filesystem::path& out, const char* name, const std::string& text, uint32_t w, uint32_t h,
          uint32_t colour) {
    const float cells = (float)text.size() * 6 - 1; // a blank column between letters
    Canvas c(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const float gx = ((float)x + 0.5f) / (float)w * (cells + 2) - 1;
            const float gy = ((float)y + 0.5f) / (float)h * 9 - 1;
            auto lit = [&](float px, float py) {
                if (px < 0 || py < 0)
                    return false;
                const int cell = (int)px / 6, column = (int)px % 6;
                return cell < (int)text.size() && LetterPixel(text[cell], column, (int)py);
            };
            if (lit(gx, gy))
                c.Set(x, y, 0xFF000000u | colour);
            else if (lit(gx - 0.3f, gy) || lit(gx + 0.3f, gy) || lit(gx, gy - 0.3f) || lit(gx, gy + 0.3f))
                c.Set(x, y, 0xE0201010u);
        }
    return WritePng(out / "bmp" / "effect" / (std::string(name) + ".png"), c);
}

bool DigitSheet(const std::filesystem::path& out) {
    // Row colours: white, red, green, gold, blue.
    const uint32_t rows[5] = {0xFFFFFF, 0xFF5040, 0x60F060, 0xFFD040, 0x60A0FF};
    Canvas c(320, 192);
    for (uint32_t y = 0; y < 192; ++y)
        for (uint32_t x = 0; x < 320; ++x) {
            const uint32_t row = y / 40, digit = x / 32;
            if (row >= 5)
                continue;
            const float cx = ((float)(x % 32) + 0.5f - 1) / 30, cy = ((float)(y % 40) + 0.5f - 1) / 38;
            if (cx < 0 || cx > 1 || cy < 0 || cy > 1)
                continue;
            const float a = SegmentCover(kSegments[digit], cx, cy);
            const float edge = SegmentCover(kSegments[digit], cx, cy) > 0.02f ? 1.0f : 0.0f;
            if (a > 0.02f)
                c.Set(x, y, Argb(0.35f + 0.65f * a * edge, a > 0.5f ? rows[row] : 0x201010));
        }
    return WritePng(out / "bmp" / "effect" / "bt_number.png", c);
}

// ---- Floor marks ----

float Ring(float d, float r, float w) {
    return Soft(d - r, w);
}

uint32_t WebShape(float u, float v) {
    const float d = std::hypot(u, v), a = std::atan2(v, u);
    float web = 0;
    for (float r : {0.25f, 0.5f, 0.75f, 0.95f}) // threads sagging between the spokes
        web = std::max(web, Ring(d * (1 + 0.08f * std::fabs(std::sin(4 * a))), r, 0.025f));
    web = std::max(web, Soft(d * std::sin(4 * a) * 0.5f, 0.02f) * (d < 1 ? 1.0f : 0.0f));
    return Argb(web, 0xFFFFFF);
}

// A square rune: nested square frames turned by `turn`, with a cross inside for `crossed`.
std::function<uint32_t(float, float)> SquareRune(float size, float turn, bool crossed, float fill) {
    return [=](float u, float v) {
        const float c = std::cos(turn), s = std::sin(turn);
        const float x = c * u - s * v, y = s * u + c * v;
        const float box = std::max(std::fabs(x), std::fabs(y));
        float a = std::max(Soft(box - size, 0.04f), Soft(box - size * 0.8f, 0.025f));
        if (crossed)
            a = std::max(a, (box < size * 0.8f ? 1.0f : 0.0f) *
                                std::max(Soft(x - y, 0.03f), Soft(x + y, 0.03f)));
        a = std::max(a, fill * (box < size ? 1.0f : 0.0f));
        return Argb(a, 0xFFFFFF);
    };
}

uint32_t YinyangShape(float u, float v) {
    const float d = std::hypot(u, v);
    if (d > 0.95f)
        return Argb(Soft(d - 0.95f, 0.02f), 0xFFFFFF);
    // The light half: right of the centre line, with the upper bulge added and the lower one taken away.
    bool light = u > 0;
    if (std::hypot(u, v + 0.475f) < 0.475f)
        light = true;
    if (std::hypot(u, v - 0.475f) < 0.475f)
        light = false;
    if (std::hypot(u, v + 0.475f) < 0.14f)
        light = false;
    if (std::hypot(u, v - 0.475f) < 0.14f)
        light = true;
    return light ? 0xFFFFFFFFu : 0xFF303030u;
}

// ---- Paper and leaves ----

uint32_t TalismanShape(float u, float v) {
    if (std::fabs(u) > 0.46f || std::fabs(v) > 0.95f)
        return 0;
    // Cream paper with a red seal and brush strokes down its middle.
    if (std::hypot(u, v + 0.6f) < 0.22f)
        return 0xFFC02020u;
    const float stroke = Soft(u - 0.05f * std::sin(v * 9), 0.05f) * (v > -0.3f && v < 0.85f ? 1.0f : 0.0f);
    if (stroke > 0.5f)
        return 0xFF302018u;
    return 0xFFF4E8C8u;
}

// A leaf outline of `lobes` lobes (0: a plain oval) at u, v, its colour darker along the midrib.
std::function<uint32_t(float, float)> Leaf(int lobes, float width, uint32_t colour, float notch) {
    return [=](float u, float v) {
        const float a = std::atan2(u, -v), d = std::hypot(u / width, v);
        float edge = lobes == 0 ? 0.9f : 0.55f + 0.35f * std::fabs(std::cos((float)lobes * a / 2));
        if (notch > 0 && v < -0.5f && std::fabs(u) < notch * (v + 1.2f))
            edge = 0; // the cleft at the tip
        if (d > edge)
            return 0u;
        const float rib = Soft(u, 0.04f) * 0.4f;
        const uint32_t r = (uint32_t)((float)(colour >> 16 & 0xFF) * (1 - rib));
        const uint32_t g = (uint32_t)((float)(colour >> 8 & 0xFF) * (1 - rib));
        const uint32_t b = (uint32_t)((float)(colour & 0xFF) * (1 - rib));
        return 0xFF000000u | r << 16 | g << 8 | b;
    };
}

uint32_t PlumeShape(float u, float v) {
    const float along = (v + 1) / 2; // 0 at the tip
    const float half = 0.45f * std::sin(kPi * std::min(1.0f, along * 1.1f));
    if (std::fabs(u) < 0.03f && v > -0.9f)
        return 0xFFE0E0E0u;
    if (std::fabs(u) > half)
        return 0;
    const float barbs = 0.7f + 0.3f * std::sin((v * 30 + std::fabs(u) * 20));
    return Argb(barbs, 0xFFFFFF);
}

} // namespace

bool WriteGroundMarkPictures(const std::filesystem::path& out) {
    return DigitSheet(out) && Word(out, "bt_miss", "MISS", 256, 128, 0xE0E0FF) &&
           Word(out, "B_lvup", "LEVEL UP", 512, 128, 0xFFE060) &&
           Draw(out, "s_spiderweb", 128, 128, WebShape) &&
           Draw(out, "square01", 128, 128, SquareRune(0.85f, 0, false, 0.6f)) &&
           Draw(out, "square02", 128, 128, SquareRune(0.9f, kPi / 4, true, 0)) &&
           Draw(out, "square03", 128, 128, SquareRune(0.7f, 0, true, 0)) &&
           Draw(out, "yinyang", 128, 128, YinyangShape) && Draw(out, "fuda", 64, 128, TalismanShape) &&
           Draw(out, "sakura", 64, 64, Leaf(0, 0.6f, 0xFFB8D0, 0.35f)) &&
           Draw(out, "maple", 64, 64, Leaf(5, 1.0f, 0xE04020, 0)) &&
           Draw(out, "ginkgo", 64, 64, Leaf(2, 1.1f, 0xF0D040, 0.2f)) &&
           Draw(out, "plume", 32, 64, PlumeShape) && Draw(out, "leaf00", 64, 64, Leaf(0, 0.5f, 0x50B040, 0));
}

bool WriteGroundMarkSounds(const std::filesystem::path& out) {
    // The talisman's throw, its falling flutter and the level-up chime.
    const struct {
        const char* name;
        double seconds, f0, f1, decay;
    } tones[] = {{"ef037", 0.4, 900, 1600, 8}, {"se023", 0.5, 500, 250, 6}, {"se076", 0.9, 660, 1320, 3}};
    for (const auto& t : tones) {
        const uint32_t rate = 22050;
        std::vector<double> s((size_t)(t.seconds * rate));
        double phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const double time = (double)i / rate;
            phase += 2 * 3.14159265358979 * (t.f0 + (t.f1 - t.f0) * time / t.seconds) / rate;
            s[i] = std::min(1.0, time * 400.0) * std::exp(-time * t.decay) * std::sin(phase);
        }
        if (!WriteFile(out / "sound" / (std::string(t.name) + ".wav"), MonoWav(s, rate, 20000)))
            return false;
    }
    return true;
}

} // namespace mkdemo
