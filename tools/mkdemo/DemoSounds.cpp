#include "tools/mkdemo/DemoSounds.h"

#include "platform/win32/byteorder.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace mkdemo {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kRate = 22050;

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return (bool)out;
}

double Note(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// A plucked note: a soft square-ish tone with a quick attack and an exponential decay.
void AddPluck(std::vector<double>& s, double start, double seconds, double freq, double gain) {
    const size_t from = (size_t)(start * kRate), n = (size_t)(seconds * kRate);
    for (size_t i = 0; i < n && from + i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double env = std::min(1.0, t * 200.0) * std::exp(-t * 3.0);
        const double ph = 2 * kPi * freq * t;
        s[from + i] += gain * env * (std::sin(ph) + 0.3 * std::sin(3 * ph) + 0.15 * std::sin(5 * ph));
    }
}

// Arpeggios over a chord sequence; `bars` of two seconds each.
std::vector<double> Music(const std::vector<std::vector<int>>& chords, double gain) {
    std::vector<double> s(chords.size() * 2 * kRate, 0.0);
    for (size_t b = 0; b < chords.size(); ++b) {
        const std::vector<int>& c = chords[b];
        AddPluck(s, b * 2.0, 2.0, Note(c[0] - 24), gain * 0.8);
        for (int k = 0; k < 8; ++k)
            AddPluck(s, b * 2.0 + k * 0.25, 0.6, Note(c[k % c.size()] + (k >= 4 ? 12 : 0)), gain * 0.5);
    }
    return s;
}

std::vector<double> Tone(double seconds, double f0, double f1, double decay, double gain) {
    std::vector<double> s((size_t)(seconds * kRate));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate, f = f0 + (f1 - f0) * t / seconds;
        phase += 2 * kPi * f / kRate;
        s[i] = gain * std::min(1.0, t * 400.0) * std::exp(-t * decay) * std::sin(phase);
    }
    return s;
}

// A bell: inharmonic partials with long decays.
std::vector<double> Chime() {
    std::vector<double> s((size_t)(1.6 * kRate));
    const double partials[][3] = {{880, 1.0, 2.5}, {2417, 0.5, 4.0}, {3960, 0.25, 6.0}, {5500, 0.12, 9.0}};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (const auto& p : partials)
            v += p[1] * std::exp(-t * p[2]) * std::sin(2 * kPi * p[0] * t);
        s[i] = 0.35 * std::min(1.0, t * 1000.0) * v;
    }
    return s;
}

// A voiced murmur: a buzzing source whose pitch glides, shaped by syllable envelopes and two moving
// resonances, so that it sounds like speech without words.
std::vector<double> Speech(double seconds, double pitch, unsigned seed) {
    std::vector<double> s((size_t)(seconds * kRate));
    double phase = 0, r1a = 0, r1b = 0, r2a = 0, r2b = 0;
    uint32_t noise = seed;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double f = pitch * (1.0 + 0.12 * std::sin(2 * kPi * 0.7 * t + seed) - 0.1 * t / seconds);
        phase += f / kRate;
        phase -= std::floor(phase);
        noise = noise * 1103515245u + 12345u;
        const double src = (phase - 0.5) + 0.05 * ((noise >> 16) / 32768.0 - 1.0);
        // Resonances move with the syllables.
        const double syl = 0.5 + 0.5 * std::sin(2 * kPi * 4.1 * t + seed * 0.3);
        const double f1 = 500 + 300 * syl, f2 = 1400 + 700 * (1 - syl);
        auto resonate = [](double in, double freq, double& a, double& b) {
            const double w = 2 * kPi * freq / kRate, r = 0.97;
            const double out = in + 2 * r * std::cos(w) * a - r * r * b;
            b = a;
            a = out;
            return out;
        };
        const double v = 0.02 * resonate(src, f1, r1a, r1b) + 0.012 * resonate(src, f2, r2a, r2b);
        const double env = std::pow(std::sin(kPi * std::fmod(t * 3.3, 1.0)), 0.6) * std::min(1.0, t * 20.0) *
                           std::min(1.0, (seconds - t) * 10.0);
        s[i] = v * env;
    }
    return s;
}

} // namespace

std::vector<uint8_t> MonoWav(const std::vector<double>& samples, uint32_t rate, double peak) {
    const uint32_t n = (uint32_t)samples.size();
    std::vector<uint8_t> file;
    file.reserve(44 + size_t(n) * 2);
    auto tag = [&](const char* t) { file.insert(file.end(), t, t + 4); };
    tag("RIFF");
    append_le_u32(file, 36 + n * 2);
    tag("WAVE");
    tag("fmt ");
    append_le_u32(file, 16);
    append_le_u16(file, 1);
    append_le_u16(file, 1);
    append_le_u32(file, rate);
    append_le_u32(file, rate * 2);
    append_le_u16(file, 2);
    append_le_u16(file, 16);
    tag("data");
    append_le_u32(file, n * 2);
    for (double v : samples)
        append_le_u16(file, uint16_t(int16_t(std::clamp(v, -1.0, 1.0) * peak)));
    return file;
}

bool WriteDemoSounds(const std::filesystem::path& out) {
    // Semitones from A4 of each chord's notes: the intro rises, the loop turns around on itself.
    const std::vector<std::vector<int>> intro = {{-9, -5, -2}, {-7, -4, 0}},
                                        loop = {{-9, -5, -2}, {-4, 0, 3}, {-7, -4, 0}, {-5, -1, 2}};
    bool ok = Write(out / "music" / "bgm01a.wav", MonoWav(Music(intro, 0.22), kRate)) &&
              Write(out / "music" / "bgm01b.wav", MonoWav(Music(loop, 0.22), kRate));
    ok = ok && Write(out / "sound" / "se002.wav", MonoWav(Tone(0.18, 660, 330, 18, 0.5), kRate)) &&
         Write(out / "sound" / "se003.wav", MonoWav(Tone(0.25, 180, 160, 10, 0.5), kRate)) &&
         Write(out / "sound" / "se004.wav", MonoWav(Tone(0.06, 1500, 1500, 60, 0.3), kRate)) &&
         Write(out / "sound" / "se005.wav", MonoWav(Tone(0.04, 2400, 1200, 90, 0.4), kRate)) &&
         Write(out / "sound" / "se006.wav", MonoWav(Tone(0.35, 900, 90, 24, 0.6), kRate)) &&
         Write(out / "sound" / "ef026.wav", MonoWav(Tone(0.3, 440, 880, 6, 0.5), kRate)) &&
         Write(out / "sound" / "sc700.wav", MonoWav(Tone(0.9, 990, 740, 2, 0.4), kRate)) &&
         Write(out / "sound" / "chime.wav", MonoWav(Chime(), kRate)) &&
         // The samples of the sound settings page's sliders.
         Write(out / "sound" / "se076.wav", MonoWav(Tone(0.5, 880, 880, 6, 0.4), kRate));
    ok = ok && Write(out / "voice" / "La0001.wav", MonoWav(Speech(1.6, 210, 1), kRate)) &&
         Write(out / "voice" / "La0002.wav", MonoWav(Speech(1.1, 230, 7), kRate)) &&
         Write(out / "voice" / "Sy20040.wav", MonoWav(Speech(1.2, 250, 11), kRate));
    return ok;
}

std::vector<uint8_t> NameRecord(const std::u16string& name, const std::u16string& format, int32_t shift,
                                uint32_t colour) {
    std::vector<uint8_t> r(136, 0);
    for (size_t i = 0; i < name.size() && i < 32; ++i)
        put_le_u16(r.data() + 2 * i, name[i]);
    for (size_t i = 0; i < format.size() && i < 32; ++i)
        put_le_u16(r.data() + 64 + 2 * i, format[i]);
    put_le_u32(r.data() + 128, (uint32_t)shift);
    put_le_u32(r.data() + 132, colour);
    return r;
}

bool WriteNameTable(const std::filesystem::path& out) {
    std::vector<uint8_t> file = NameRecord(u"*", u"%s", 0, 0xFFFFFFFF);
    const std::vector<uint8_t> mirelle = NameRecord(u"Mirelle", u"%s", 0, 0xFFFFC0C0);
    file.insert(file.end(), mirelle.begin(), mirelle.end());
    return Write(out / "data" / "mainName.dat", file);
}

} // namespace mkdemo
