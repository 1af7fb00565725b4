// Decoding of sound files into PCM: WAV checks, Ogg Vorbis and MP3 made at test time, limits and gain.
#include "app/SoundDecoder.h"

#include "tests/support/platform/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace SoundDecoder_test {

using namespace soundfixtures;

namespace {

const SoundBlockAllocator kCalloc{[](size_t n) { return std::calloc(n, 1); }, [](void* p) { std::free(p); }};

struct Decoded {
    unsigned bytes = 0;
    WAVEFORMATEX format{};
    std::string pcm;
    SoundDecodeError error;
};

Decoded Decode(const std::string& file, unsigned limit = 0, float gain = 1.0f, bool wantData = true,
               size_t readBytes = std::string::npos) {
    Decoded d;
    void* block = nullptr;
    size_t size = std::min(readBytes, file.size());
    d.bytes = DecodeSoundBytes(reinterpret_cast<const uint8_t*>(file.data()), size, file.size(), &d.format,
                               wantData ? &block : nullptr, limit, gain, kCalloc, &d.error);
    if (block) {
        d.pcm.assign(static_cast<const char*>(block), d.bytes);
        std::free(block);
    }
    return d;
}

int16_t SampleAt(const std::string& pcm, size_t index) {
    return (int16_t)(uint16_t)((uint8_t)pcm[2 * index] | ((uint8_t)pcm[2 * index + 1] << 8));
}

double Rms16(const std::string& pcm) {
    double sum = 0;
    size_t n = pcm.size() / 2;
    for (size_t i = 0; i < n; ++i)
        sum += (double)SampleAt(pcm, i) * SampleAt(pcm, i);
    return n ? std::sqrt(sum / n) : 0;
}

TEST(SoundDecoderWav, CanonicalFileDecodesUnchanged) {
    std::string pcm = Pcm16({1, -2, 300, -400, 32767, -32768});
    Decoded d = Decode(Wav(2, 22050, 16, pcm));
    ASSERT_EQ(d.bytes, pcm.size());
    EXPECT_EQ(d.pcm, pcm);
    EXPECT_EQ(d.format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(d.format.nChannels, 2);
    EXPECT_EQ(d.format.nSamplesPerSec, 22050u);
    EXPECT_EQ(d.format.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(d.format.nBlockAlign, 4);
    EXPECT_EQ(d.format.wBitsPerSample, 16);
}

TEST(SoundDecoderWav, FormatTagOfTheFileIsIgnored) {
    std::string file = Wav(1, 8000, 8, "\x80\x81");
    file[20] = 3;
    Decoded d = Decode(file);
    EXPECT_EQ(d.bytes, 2u);
    EXPECT_EQ(d.format.wFormatTag, WAVE_FORMAT_PCM);
}

TEST(SoundDecoderWav, SizeOnlyReadsTheHeader) {
    std::string file = Wav(1, 44100, 16, std::string(1000, '\0'));
    Decoded d = Decode(file, 0, 1.0f, false, SOUND_WAV_HEADER_BYTES);
    EXPECT_EQ(d.bytes, 1000u);
    EXPECT_EQ(d.format.nSamplesPerSec, 44100u);
}

TEST(SoundDecoderWav, LimitsCutOrPadWithSilence) {
    std::string pcm = Pcm16({10, 20, 30, 40});
    Decoded longer = Decode(Wav(1, 44100, 16, pcm), 12);
    ASSERT_EQ(longer.bytes, 12u);
    EXPECT_EQ(longer.pcm, pcm + std::string(4, '\0'));
    Decoded shorter = Decode(Wav(1, 44100, 16, pcm), 4);
    ASSERT_EQ(shorter.bytes, 4u);
    EXPECT_EQ(shorter.pcm, pcm.substr(0, 4));
    // A limit only reads the header and the limit: the data behind it was not read and stays silent.
    Decoded partial = Decode(Wav(1, 44100, 16, pcm), 8, 1.0f, true, SOUND_WAV_HEADER_BYTES + 4);
    ASSERT_EQ(partial.bytes, 8u);
    EXPECT_EQ(partial.pcm, pcm.substr(0, 4) + std::string(4, '\0'));
}

TEST(SoundDecoderWav, StatedDataSizeIsClampedToTheFile) {
    std::string pcm = Pcm16({1, 2, 3});
    Decoded lying = Decode(Wav(1, 44100, 16, pcm, 0x7FFFFFF0));
    EXPECT_EQ(lying.bytes, pcm.size());
    EXPECT_EQ(lying.pcm, pcm);
    Decoded lyingHeaderOnly =
        Decode(Wav(1, 44100, 16, pcm, 0x7FFFFFF0), 0, 1.0f, false, SOUND_WAV_HEADER_BYTES);
    EXPECT_EQ(lyingHeaderOnly.bytes, pcm.size());
    Decoded shortClaim = Decode(Wav(1, 44100, 16, pcm, 2));
    EXPECT_EQ(shortClaim.bytes, 2u);
}

TEST(SoundDecoderWav, BadFilesAreLoggedFailures) {
    std::string good = Wav(2, 44100, 16, Pcm16({1, 2, 3, 4}));
    auto patched = [&](size_t at, const std::string& bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"shorter than the header", good.substr(0, 43)},
        {"no RIFF", patched(0, "RIFX")},
        {"no WAVE", patched(8, "AVI ")},
        {"no fmt", patched(12, "fmt_")},
        {"data chunk elsewhere", patched(36, "LIST")},
        {"24 bits", patched(34, std::string("\x18\x00", 2))},
        {"no channels", patched(22, std::string("\x00\x00", 2))},
        {"three channels", patched(22, std::string("\x03\x00", 2))},
        {"block align wrong", patched(32, std::string("\x03\x00", 2))},
        {"rate 0", patched(24, std::string(4, '\0'))},
        {"no data", Wav(2, 44100, 16, "")},
        {"ID3 tag longer than the file", "ID3\x03\x00\x00\x00\x00\x7F\x7F" + good},
    };
    for (const Case& c : cases) {
        Decoded d = Decode(c.file);
        EXPECT_EQ(d.bytes, 0u) << c.what;
        EXPECT_TRUE(d.pcm.empty()) << c.what;
        EXPECT_STREQ(d.error.kind, "WAV") << c.what;
        EXPECT_NE(d.error.text, nullptr) << c.what;
    }
}

TEST(SoundDecoderWav, EmptyInputFailsQuietly) {
    Decoded d = Decode("");
    EXPECT_EQ(d.bytes, 0u);
    EXPECT_EQ(d.error.kind, nullptr);
}

TEST(SoundDecoderWav, CallerBlockNeedsALimit) {
    std::string file = Wav(1, 44100, 16, Pcm16({7, 8}));
    char block[8];
    std::memset(block, 0x55, sizeof(block));
    void* p = block;
    WAVEFORMATEX f{};
    EXPECT_EQ(DecodeSoundBytes((const uint8_t*)file.data(), file.size(), file.size(), &f, &p, 0, 1.0f,
                               kCalloc, nullptr),
              0u);
    EXPECT_EQ(DecodeSoundBytes((const uint8_t*)file.data(), file.size(), file.size(), &f, &p, 8, 1.0f,
                               kCalloc, nullptr),
              8u);
    EXPECT_EQ(p, block);
    EXPECT_EQ(std::string(block, 8), Pcm16({7, 8}) + std::string(4, '\0'));
}

TEST(SoundGain, SixteenBitSamplesAreScaledTruncatedAndClamped) {
    struct Case {
        int16_t in;
        float gain;
        int16_t out;
    } cases[] = {{32767, 2.0f, 32767}, {-32768, 2.0f, -32768}, {1000, 2.0f, 2000}, {-3, 0.5f, -1},
                 {3, 0.5f, 1},         {-32768, 1.0f, -32768}, {12345, 0.0f, 0},   {100, -1.0f, -100}};
    for (const Case& c : cases) {
        std::string pcm = Pcm16({c.in});
        ApplySoundGain((uint8_t*)pcm.data(), pcm.size(), 16, c.gain);
        EXPECT_EQ(SampleAt(pcm, 0), c.out) << c.in << " x " << c.gain;
    }
}

TEST(SoundGain, EightBitSamplesAreScaledAroundTheMiddle) {
    std::string pcm = {(char)128, (char)255, (char)0, (char)138};
    ApplySoundGain((uint8_t*)pcm.data(), pcm.size(), 8, 2.0f);
    EXPECT_EQ((uint8_t)pcm[0], 128);
    EXPECT_EQ((uint8_t)pcm[1], 255);
    EXPECT_EQ((uint8_t)pcm[2], 0);
    EXPECT_EQ((uint8_t)pcm[3], 148);
}

TEST(SoundGain, DecoderAppliesTheGainOnlyWhenItIsNotOne) {
    std::string pcm = Pcm16({100, -100, 32767});
    EXPECT_EQ(Decode(Wav(1, 44100, 16, pcm), 0, 1.0f).pcm, pcm);
    EXPECT_EQ(Decode(Wav(1, 44100, 16, pcm), 0, 2.0f).pcm, Pcm16({200, -200, 32767}));
}

TEST(SoundDecoderOgg, DecodesTheWholeStreamAtItsLength) {
    std::vector<int16_t> tone = Tone(440, 44100, 2, 22050, 10000);
    std::string ogg = Ogg(2, 44100, tone);
    Decoded d = Decode(ogg);
    ASSERT_EQ(d.bytes, tone.size() * 2);
    EXPECT_EQ(d.format.nChannels, 2);
    EXPECT_EQ(d.format.nSamplesPerSec, 44100u);
    EXPECT_EQ(d.format.wBitsPerSample, 16);
    EXPECT_EQ(d.format.nBlockAlign, 4);
    EXPECT_EQ(d.format.nAvgBytesPerSec, 176400u);
    EXPECT_NEAR(Rms16(d.pcm), 10000 / std::sqrt(2.0), 300);

    Decoded sizeOnly = Decode(ogg, 0, 1.0f, false);
    EXPECT_EQ(sizeOnly.bytes, tone.size() * 2);
}

TEST(SoundDecoderOgg, LimitDecodesAtMostThatMuch) {
    std::string ogg = Ogg(1, 22050, Tone(440, 22050, 1, 22050, 8000));
    Decoded d = Decode(ogg, 1000);
    EXPECT_EQ(d.bytes, 1000u);
    EXPECT_EQ(d.pcm.size(), 1000u);
}

TEST(SoundDecoderOgg, GainScalesTheDecodedSamples) {
    std::string ogg = Ogg(1, 22050, Tone(440, 22050, 1, 11025, 8000));
    double plain = Rms16(Decode(ogg).pcm);
    double halved = Rms16(Decode(ogg, 0, 0.5f).pcm);
    EXPECT_NEAR(halved / plain, 0.5, 0.01);
}

TEST(SoundDecoderOgg, DamagedStreamsAreLoggedFailures) {
    std::string ogg = Ogg(1, 22050, Tone(440, 22050, 1, 4410, 8000));
    std::string noVorbis = ogg;
    noVorbis[29] ^= 0x55; // inside the identification header's "vorbis" signature
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"only the capture pattern", "OggS"},
        {"garbage behind the pattern", "OggS" + std::string(200, 'x')},
        {"broken identification header", noVorbis},
        {"cut inside the headers", ogg.substr(0, 60)},
    };
    for (const Case& c : cases) {
        Decoded d = Decode(c.file);
        EXPECT_EQ(d.bytes, 0u) << c.what;
        EXPECT_STREQ(d.error.kind, "Ogg/Vorbis") << c.what;
        EXPECT_NE(d.error.text, nullptr) << c.what;
    }
}

// The converter's estimate: whole blocks of 1152 samples per channel for the stream behind the first header.
// It covers the tone, the encoder's delay and padding, and the first frame (the gapless tag), which the
// converter does not read.
void ExpectConverterLength(const Decoded& d, size_t toneSamples, int channels) {
    const size_t block = 1152 * 2 * channels;
    EXPECT_EQ(d.bytes % block, 0u);
    EXPECT_GE(d.bytes, toneSamples * 2);
    EXPECT_LE(d.bytes, toneSamples * 2 + 4 * block);
}

// RMS of the samples from..to (per channel sample index).
double RmsOf(const Decoded& d, size_t from, size_t to) {
    return Rms16(d.pcm.substr(from * 2, (to - from) * 2));
}

TEST(SoundDecoderMp3, ResultIsTheConvertersEstimateWithTheToneInIt) {
    std::vector<int16_t> tone = Tone(1000, 44100, 1, 44100, 12000);
    Decoded d = Decode(Mp3(1, 44100, tone));
    ExpectConverterLength(d, tone.size(), 1);
    EXPECT_EQ(d.pcm.size(), d.bytes);
    EXPECT_EQ(d.format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(d.format.nChannels, 1);
    EXPECT_EQ(d.format.nSamplesPerSec, 44100u);
    EXPECT_EQ(d.format.wBitsPerSample, 16);
    EXPECT_EQ(d.format.nBlockAlign, 2);
    EXPECT_EQ(d.format.nAvgBytesPerSec, 88200u);
    EXPECT_NEAR(RmsOf(d, 4000, 40000), 12000 / std::sqrt(2.0), 600);
    // What the conversion does not fill at the end stays silent.
    EXPECT_EQ(RmsOf(d, d.bytes / 2 - 200, d.bytes / 2), 0.0);
}

TEST(SoundDecoderMp3, StereoAtAnotherRate) {
    std::vector<int16_t> tone = Tone(500, 22050, 2, 11025, 9000);
    Decoded d = Decode(Mp3(2, 22050, tone));
    ExpectConverterLength(d, tone.size(), 2);
    EXPECT_EQ(d.format.nChannels, 2);
    EXPECT_EQ(d.format.nSamplesPerSec, 22050u);
    EXPECT_EQ(d.format.nBlockAlign, 4);
    EXPECT_NEAR(RmsOf(d, 4000, 18000), 9000 / std::sqrt(2.0), 600);
}

TEST(SoundDecoderMp3, TagsAroundTheAudioAreSkipped) {
    std::vector<int16_t> tone = Tone(1000, 44100, 1, 22050, 12000);
    std::string mp3 = Mp3(1, 44100, tone);
    std::string id3v2 = std::string("ID3\x03\x00\x00\x00\x00\x00\x14", 10) + std::string(20, '\0');
    std::string id3v1 = "TAG" + std::string(125, ' ');
    Decoded plain = Decode(mp3);
    Decoded tagged = Decode(id3v2 + mp3 + id3v1);
    EXPECT_EQ(tagged.bytes, plain.bytes);
    EXPECT_EQ(tagged.pcm, plain.pcm);
}

TEST(SoundDecoderMp3, LimitAndSizeOnly) {
    std::vector<int16_t> tone = Tone(1000, 44100, 1, 22050, 12000);
    std::string mp3 = Mp3(1, 44100, tone);
    const unsigned whole = Decode(mp3).bytes;
    EXPECT_EQ(Decode(mp3, 0, 1.0f, false).bytes, whole);
    Decoded limited = Decode(mp3, 5000);
    EXPECT_EQ(limited.bytes, 5000u);
    EXPECT_EQ(limited.pcm, Decode(mp3).pcm.substr(0, 5000));
}

TEST(SoundDecoderMp3, HeadersTheConverterCannotReadAreLoggedFailures) {
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"free bitrate", "\xFF\xFB" + std::string(300, '\0')},
        {"reserved layer", std::string("\xFF\xF9\x90\x00", 4) + std::string(300, '\0')},
        {"cut inside the header", "\xFF\xFB\x90"},
        {"nothing behind the header", "\xFF\xFB\x90\x44"},
    };
    for (const auto& c : cases) {
        Decoded d = Decode(c.file);
        EXPECT_EQ(d.bytes, 0u) << c.what;
        EXPECT_STREQ(d.error.kind, "ACM") << c.what;
        EXPECT_STREQ(d.error.text, "The requested operation cannot be performed.") << c.what;
    }
}

} // namespace

} // namespace SoundDecoder_test
