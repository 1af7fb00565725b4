// Sound files made in code for the sound tests: WAV headers, Ogg Vorbis (libvorbisenc) and MP3 (LAME).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundfixtures {

// Interleaved 16-bit samples of a sine tone.
std::vector<int16_t> Tone(double hz, int rate, int channels, int frames, double amplitude);
// Samples as little-endian bytes.
std::string Pcm16(const std::vector<int16_t>& samples);

// A canonical 44-byte-header WAV file; `dataSizeField` overrides the stated data size (-1: the real one).
std::string Wav(int channels, int rate, int bits, const std::string& pcm, int64_t dataSizeField = -1);

// Ogg Vorbis of the samples (quality 0.4).
std::string Ogg(int channels, int rate, const std::vector<int16_t>& samples);

// MP3 (128 kbit/s) of the samples, with the encoder's gapless tag frame.
std::string Mp3(int channels, int rate, const std::vector<int16_t>& samples);

} // namespace soundfixtures
