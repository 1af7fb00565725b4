// Sound data for the mixer tests: PCM formats, tones and their level.
#pragma once

#include "platform/dsound/dsound.h"
#include "platform/win32/byteorder.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace dsoundtest {

inline WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = (WORD)(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// 16-bit samples as little-endian bytes.
inline std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples)
        append_le_i16(out, s);
    return out;
}

inline std::vector<int16_t> Sine(double hz, DWORD rate, size_t frames, double amplitude) {
    std::vector<int16_t> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = (int16_t)std::lround(amplitude * std::sin(2.0 * M_PI * hz * (double)i / rate));
    return s;
}

inline double Rms(const std::vector<int16_t>& interleaved, int channel, size_t from = 0) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from * 2 + channel; i < interleaved.size(); i += 2, ++n)
        sum += (double)interleaved[i] * interleaved[i];
    return n ? std::sqrt(sum / n) : 0.0;
}

} // namespace dsoundtest
