#include "tools/mkdemo/DemoCamp.h"

#include "tools/mkdemo/DemoCanvas.h"
#include "tools/mkdemo/DemoSounds.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace mkdemo {

namespace {

constexpr uint32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// Notes one after the other, each a sine with its own fall: {frequency, start, length}.
struct note_t {
    double frequency, start, length;
};
std::vector<double> Notes(const std::vector<note_t>& notes, double decay, double gain) {
    double end = 0;
    for (const note_t& n : notes)
        end = std::max(end, n.start + n.length);
    std::vector<double> s(size_t(end * kRate), 0.0);
    for (const note_t& n : notes)
        for (size_t i = 0; i < size_t(n.length * kRate); ++i) {
            const double t = double(i) / kRate;
            const size_t at = size_t(n.start * kRate) + i;
            if (at < s.size())
                s[at] += gain * std::min(1.0, t * 300.0) * std::exp(-t * decay) *
                         std::sin(2 * kPi * n.frequency * t);
        }
    return s;
}

// A hiss that falls off: the hammer's spark.
std::vector<double> Spark(double seconds, double decay, double gain, uint32_t seed) {
    std::vector<double> s(size_t(seconds * kRate));
    uint32_t x = seed;
    for (size_t i = 0; i < s.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const double t = double(i) / kRate;
        s[i] = gain * std::exp(-t * decay) * (double(x % 2001) / 1000.0 - 1.0);
    }
    return s;
}

} // namespace

bool WriteCampSounds(const std::filesystem::path& out) {
    // Coins for a purchase or sale; a hammer's ring with a rising shimmer for a refine (its first sound, the
    // slash, is the effect catalog's).
    const std::vector<double> coins = Notes({{1760, 0.0, 0.25}, {2349, 0.08, 0.35}}, 14, 0.4);
    const std::vector<double> ring = Notes({{523, 0.0, 0.6}, {1046, 0.0, 0.6}, {1568, 0.0, 0.4}}, 8, 0.25);
    std::vector<double> shimmer = Spark(0.3, 20, 0.3, 2463534242u);
    shimmer.resize(ring.size(), 0.0);
    for (size_t i = 0; i < ring.size(); ++i)
        shimmer[i] += ring[i];
    const std::vector<double> rise = Notes({{880, 0.0, 0.3}, {1108, 0.1, 0.3}, {1318, 0.2, 0.4}}, 6, 0.3);
    for (size_t i = 0; i < rise.size() && i < shimmer.size(); ++i)
        shimmer[i] += rise[i];
    return WriteFile(out / "sound" / "se087.wav", MonoWav(coins, kRate)) &&
           WriteFile(out / "sound" / "ef228.wav", MonoWav(shimmer, kRate));
}

bool WriteCampPictures(const std::filesystem::path& out) {
    const uint32_t w = 1280, h = 720;
    Canvas camp(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const int dx = (int)x - 640, dy = (int)y - 540;
            uint32_t colour = y < 480 ? 0xFF1C2A4A : 0xFF4A3A22;
            if (dx * dx + dy * dy <= 60 * 60)
                colour = 0xFFE08030;
            camp.Set(x, y, colour);
        }
    // The camp lists' inline icons: 20 x 20 cells of 16 pixels; cell 1 marks equipment the player wears.
    const uint32_t cell = 16;
    Canvas icons(cell * 20, cell * 20);
    for (uint32_t y = 0; y < cell; ++y)
        for (uint32_t x = 0; x < cell; ++x) {
            const int dx = std::abs((int)x * 2 - 15), dy = std::abs((int)y * 2 - 15);
            if (dx + dy <= 14)
                icons.Set(cell + x, y, 0xFFFF40C0);
        }
    return WritePng(out / "bmp" / "camp" / "bg_camp.png", camp) &&
           WritePng(out / "bmp" / "battle" / "bt_icons16.png", icons) && WriteCampSounds(out);
}

} // namespace mkdemo
