// The demo's synthesised sounds (music, interface sounds, a chime and two voice lines) and its name display
// table "mainName.dat".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mkdemo {

// A 16-bit mono PCM WAV file of the samples (-1..1, scaled to `peak`) at `rate`.
std::vector<uint8_t> MonoWav(const std::vector<double>& samples, uint32_t rate, double peak = 30000);
// music/bgm01a.wav and bgm01b.wav (intro and loop), sound/se002-se006.wav (se006: a beaten unit shatters) and
// chime.wav, voice/La0001.wav and La0002.wav.
bool WriteDemoSounds(const std::filesystem::path& out);

// One 136-byte name record: name and format (at most 32 UTF-16 units each), shift, colour.
std::vector<uint8_t> NameRecord(const std::u16string& name, const std::u16string& format, int32_t shift,
                                uint32_t colour);
// data/mainName.dat: the default record and "Mirelle".
bool WriteNameTable(const std::filesystem::path& out);

} // namespace mkdemo
