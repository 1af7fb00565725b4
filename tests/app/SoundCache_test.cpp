// The sound cache and play by name: keys, eviction, retries, factors, voices and the choice among lines.
#include "app/SoundCache.h"

#include "app/Volume.h"
#include "platform/win32/byteorder.h"
#include "qlib/FileName.h"
#include "qlib/File.h"
#include "qlib/log.h"
#include "tests/support/platform/SoundFixtures.h"
#include "tests/support/app/SoundTestSupport.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace SoundCache_test {

using namespace soundtest;
namespace qs = quillon::sound;

namespace {

// A voice catalogue row (80 bytes).
std::string VoiceRow(int id, int sub, int kind, int priority, const std::u16string& main, int percent = 100,
                     const std::u16string& alt1 = u"", const std::u16string& alt2 = u"", int flags = 0) {
    std::string r(80, '\0');
    auto put16 = [&](size_t at, uint32_t v) {
        r[at] = (char)(v & 0xFF);
        r[at + 1] = (char)((v >> 8) & 0xFF);
    };
    uint32_t key = (uint32_t)(id & 0xFFFF) | ((uint32_t)(sub & 0xFF) << 16) | ((uint32_t)(kind & 0xFF) << 24);
    put16(0, key & 0xFFFF);
    put16(2, key >> 16);
    put16(4, (uint16_t)priority);
    r[6] = (char)flags;
    auto text = [&](size_t at, size_t units, const std::u16string& s) {
        for (size_t i = 0; i < s.size() && i + 1 < units; ++i)
            put16(at + 2 * i, s[i]);
    };
    text(8, 11, main);
    put16(30, (uint16_t)percent);
    text(32, 12, alt1);
    text(56, 12, alt2);
    return r;
}

class SoundCacheWorld : public SoundWorld {
  protected:
    void SetUp() override {
        SoundWorld::SetUp();
        setenv("VELMORRA_PROGRAM_DIR", program.path().c_str(), 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        qs::reset_cache();
        qs::g_sound_level = qs::g_voice_level = 10000;
        qs::g_voice_power = false;
        qs::set_character_voice_volume(nullptr);
        qs::g_random = quillon::Xorshift::xorshift_t<32>(12345);
    }
    void TearDown() override {
        qs::reset_cache();
        qs::set_character_voice_volume(nullptr);
        qs::g_voice_power = false;
        unsetenv("VELMORRA_PROGRAM_DIR");
        SoundWorld::TearDown();
    }

    // A short 16-bit mono WAV whose samples are all `value`.
    void Sound(const std::string& relative, int16_t value, int frames = 441) {
        program.write(relative, soundfixtures::Wav(
                                    1, 44100, 16, soundfixtures::Pcm16(std::vector<int16_t>(frames, value))));
    }
    static int16_t FirstSample(const std::shared_ptr<qs::buffer_t>& b) {
        return le_i16(static_cast<const uint8_t*>(b->data));
    }
    static std::u16string Name(const std::shared_ptr<qs::buffer_t>& b) { return b ? b->name.c_str() : u""; }

    testsupport::TempDir program;
};

TEST_F(SoundCacheWorld, PlayStartsASoundThatReleasesItself) {
    Sound("sound/se01.wav", 1000);
    auto b = qs::play(u"se01");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Name(b), u"SE01");
    EXPECT_EQ(b->category, qs::kSoundEffect);
    EXPECT_EQ(b->bytes, 882);
    EXPECT_DOUBLE_EQ(b->duration, 0.01);
    ASSERT_EQ(g_pDirectSound->sounds.size(), 1u);
    EXPECT_EQ(g_pDirectSound->sounds.front()->GetStatus(), (DWORD)DSBSTATUS_PLAYING);
    EXPECT_EQ(Pump(1)[0], 1000);
    Pump(441);
    Advance(1000);
    EXPECT_TRUE(g_pDirectSound->sounds.empty());
}

TEST_F(SoundCacheWorld, NamesAreCaseInsensitive) {
    Sound("sound/se02.wav", 1);
    auto a = qs::get_buffer(qs::kSoundEffect, u"se02", 0);
    auto b = qs::get_buffer(qs::kSoundEffect, u"SE02", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qs::cache_size(), 1u);
}

TEST_F(SoundCacheWorld, VoiceAndSoundEffectOfTheSameNameAreDifferentEntries) {
    Sound("sound/x.wav", 111);
    Sound("voice/x.wav", 222);
    auto effect = qs::play(u"x");
    auto voice = qs::play(u"*x");
    ASSERT_TRUE(effect && voice);
    EXPECT_NE(effect, voice);
    EXPECT_EQ(FirstSample(effect), 111);
    EXPECT_EQ(FirstSample(voice), 222);
    EXPECT_EQ(voice->category, qs::kVoice);
    EXPECT_EQ(qs::cache_size(), 2u);
}

TEST_F(SoundCacheWorld, MissingFileIsTriedAgainAndNotLogged) {
    EXPECT_EQ(qs::play(u"later"), nullptr);
    EXPECT_EQ(qs::cache_size(), 1u);
    EXPECT_EQ(log.find("later"), std::string::npos) << log;
    Sound("sound/later.wav", 5);
    EXPECT_NE(qs::play(u"later"), nullptr);
    EXPECT_EQ(quillon::log_thread_enabled(), 1);
}

// A game whose battles speak no lines ships no voice catalogue: the catalogue is then empty and its absence
// is not logged; once the file is there, its rows are read.
TEST_F(SoundCacheWorld, AMissingVoiceCatalogueIsEmptyAndNotLogged) {
    EXPECT_EQ(qs::voice_table().size(), 0u);
    EXPECT_EQ(log.find("btVoice"), std::string::npos) << log;
    program.write("data/btVoice.dat",
                  testsupport::fld_table(testsupport::FldHeader{}, 80, VoiceRow(7, 1, 1, 0, u"main")));
    qs::reset_cache();
    EXPECT_TRUE(qs::voice_table().find(qs::voice_t{7, 1, 1}.key()).has_value());
}

TEST_F(SoundCacheWorld, LoggingIsSilencedOnlyOnTheLoadingThread) {
    quillon::set_log_thread_enabled(0);
    std::thread other([] { quillon::log_print("from another thread"); });
    other.join();
    quillon::log_print("from this thread");
    quillon::set_log_thread_enabled(1);
    EXPECT_NE(log.find("from another thread"), std::string::npos);
    EXPECT_EQ(log.find("from this thread"), std::string::npos);
}

TEST_F(SoundCacheWorld, TheName129EvictsTheLeastRecentlyUsed) {
    for (int i = 0; i <= 128; ++i)
        Sound("sound/n" + std::to_string(i) + ".wav", (int16_t)i);
    std::vector<std::shared_ptr<qs::buffer_t>> first;
    for (int i = 0; i < 128; ++i) {
        Advance(1);
        first.push_back(qs::get_buffer(qs::kSoundEffect, (u"n" + Utf8ToUtf16(std::to_string(i))).c_str(), 0));
    }
    Advance(1);
    EXPECT_EQ(qs::get_buffer(qs::kSoundEffect, u"n0", 0), first[0]); // n0 is now the most recent
    EXPECT_EQ(qs::cache_size(), 128u);
    Advance(1);
    ASSERT_NE(qs::get_buffer(qs::kSoundEffect, u"n128", 0), nullptr);
    EXPECT_EQ(qs::cache_size(), 128u);
    EXPECT_EQ(qs::get_buffer(qs::kSoundEffect, u"n0", 0), first[0]);
    EXPECT_EQ(qs::get_buffer(qs::kSoundEffect, u"n2", 0), first[2]);
    // n1 was the oldest: it was dropped and comes back as a new load.
    auto n1 = qs::get_buffer(qs::kSoundEffect, u"n1", 0);
    ASSERT_NE(n1, nullptr);
    EXPECT_NE(n1, first[1]);
}

TEST_F(SoundCacheWorld, NothingLoadsWithoutGainNameOrLevel) {
    Sound("sound/se03.wav", 1);
    EXPECT_EQ(qs::play(u"se03", 0.0f), nullptr);
    EXPECT_EQ(qs::play(u""), nullptr);
    EXPECT_EQ(qs::play(nullptr), nullptr);
    qs::g_sound_level = 0;
    EXPECT_EQ(qs::play(u"se03"), nullptr);
    EXPECT_EQ(qs::cache_size(), 0u);
}

TEST_F(SoundCacheWorld, CategoryZeroReadsTheSoundFolderButDoesNotPlay) {
    Sound("sound/zero.wav", 1);
    auto b = qs::get_buffer(0, u"zero", 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->effective_gain(1.0f), 0.0f);
    EXPECT_FALSE(b->play(10000, nullptr, 1.0f, 0.0f));
    EXPECT_TRUE(g_pDirectSound->sounds.empty());
}

TEST_F(SoundCacheWorld, FactorAboveOneStartsTwoSoundsAtHalfTheFactor) {
    Sound("sound/big.wav", 1000);
    qs::g_sound_level = 9001;
    qs::keep_vector_t keep;
    auto b = qs::play(u"big", 1.5f, 0.0f, &keep);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(keep.size(), 2u);
    for (auto& s : keep) {
        EXPECT_EQ(s->volume, qs::scale_volume(-999, 0.75));
        EXPECT_EQ(s->GetStatus(), (DWORD)DSBSTATUS_PLAYING);
        EXPECT_FALSE(s->bufferFlags & DSBCAPS_CTRLPAN);
    }
    EXPECT_EQ(b->factor, 1.5f);
    keep.clear();
    EXPECT_TRUE(g_pDirectSound->sounds.empty());

    // With a pan the buffers can pan, and the pan is set from the position.
    qs::play(u"big", 1.0f, -0.5f, &keep);
    ASSERT_EQ(keep.size(), 1u);
    LONG pan = 0;
    ASSERT_EQ(keep[0]->buffer->GetPan(&pan), DS_OK);
    EXPECT_EQ(pan, -999);
}

TEST_F(SoundCacheWorld, VoicesFollowTheCharacterVolumeAndVoicePower) {
    Sound("voice/ch01.wav", 1000);
    qs::set_character_voice_volume([](const WCHAR* name, int) { return name[0] == u'C' ? 50 : 0; });
    qs::g_voice_power = true;
    auto b = qs::play_as(qs::kVoice, u"ch01", 1, 1.0f, 0.0f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(FirstSample(b), 2000); // decoded with the voice-power gain
    EXPECT_EQ(b->flags, 1);
    EXPECT_FLOAT_EQ(b->factor, 0.5f);
    EXPECT_EQ(g_pDirectSound->sounds.front()->volume, qs::scale_volume(0, 0.5));
    qs::set_character_voice_volume([](const WCHAR*, int) { return 0; });
    EXPECT_EQ(qs::play_as(qs::kVoice, u"ch01", 1, 2.0f, 0.0f), nullptr);
}

TEST_F(SoundCacheWorld, OggSoundsDecodeToo) {
    program.write("sound/tone.ogg",
                  soundfixtures::Ogg(1, 22050, soundfixtures::Tone(440, 22050, 1, 2205, 8000)));
    auto b = qs::play(u"tone");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->format.nSamplesPerSec, 22050u);
    EXPECT_EQ(b->bytes, 4410);
}

class VoiceCatalogue : public SoundCacheWorld {
  protected:
    void SetUp() override {
        SoundCacheWorld::SetUp();
        for (const char* n : {"main", "alt1", "alt2", "hi", "lo", "solo"})
            Sound(std::string("voice/") + n + ".wav", 1);
        Sound("sound/fx.wav", 1);
        std::string rows = VoiceRow(0, 0, 3, 5, u"") + VoiceRow(0, 0, 4, 1, u"") +
                           VoiceRow(7, 1, 1, 0, u"main", 100, u"alt1", u"alt2") +
                           VoiceRow(8, 0, 3, 0, u"hi") + VoiceRow(8, 0, 4, 0, u"lo") +
                           VoiceRow(9, 2, 1, 0, u"solo", 50) + VoiceRow(10, 0, 1, 0, u"*fx") +
                           VoiceRow(11, 0, 1, 0, u"missing");
        files.set(u"btVoice", testsupport::fld_table(testsupport::FldHeader{}, 80, rows));
    }
    testsupport::FakeDataFiles files;
};

TEST_F(VoiceCatalogue, RowsAreFoundByKey) {
    auto row = qs::voice_table().find(qs::voice_t{7, 1, 1}.key());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->main_name(), u"main");
    EXPECT_EQ(row->alternative(1), u"alt1");
    EXPECT_EQ(row->alternative(2), u"alt2");
    EXPECT_EQ(row->volume_percent(), 100);
    EXPECT_FALSE(qs::voice_table().find(qs::voice_t{7, 2, 1}.key()).has_value());
}

TEST_F(VoiceCatalogue, AlternativesAreChosenByTheDraws) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        qs::g_random = quillon::Xorshift::xorshift_t<32>(seed * 7919u);
        auto copy = qs::g_random;
        std::u16string expected = u"MAIN";
        if (quillon::Xorshift::uniform_below32(copy, 3) != 0)
            expected = u"ALT2";
        else if (quillon::Xorshift::uniform_below32(copy, 3) != 0)
            expected = u"ALT1";
        auto b = qs::play_voice(qs::voice_t{7, 1, 1}, 1.0f, 0.0f);
        EXPECT_EQ(Name(b), expected) << seed;
    }
}

TEST_F(VoiceCatalogue, SingleRequestCarriesItsIds) {
    qs::speak_result_t r = qs::speak({qs::voice_t{9, 2, 1}}, 1.0f, 0.0f);
    ASSERT_NE(r.buffer, nullptr);
    EXPECT_EQ(Name(r.buffer), u"SOLO");
    EXPECT_EQ(r.id, 9);
    EXPECT_EQ(r.sub, 2);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(g_pDirectSound->sounds.front()->volume, qs::scale_volume(0, 0.5));
    EXPECT_EQ(qs::speak({}, 1.0f, 0.0f).buffer, nullptr);
    EXPECT_EQ(qs::play_voice(qs::voice_t{0, 2, 1}, 1.0f, 0.0f), nullptr);
    EXPECT_EQ(qs::speak({qs::voice_t{11, 0, 1}}, 1.0f, 0.0f).buffer, nullptr);
}

TEST_F(VoiceCatalogue, LowerPriorityKindIsTriedFirst) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        qs::g_random = quillon::Xorshift::xorshift_t<32>(seed * 104729u);
        qs::speak_result_t r = qs::speak({qs::voice_t{8, 0, 3}, qs::voice_t{8, 0, 4}}, 1.0f, 0.0f);
        EXPECT_EQ(Name(r.buffer), u"LO") << seed;
        EXPECT_EQ(r.kind, 4);
        EXPECT_EQ(r.id, 8);
    }
}

TEST_F(VoiceCatalogue, CandidatesWithoutRowsOrFilesAreSkipped) {
    qs::speak_result_t r =
        qs::speak({qs::voice_t{99, 0, 1}, qs::voice_t{11, 0, 1}, qs::voice_t{9, 2, 1}}, 1.0f, 0.0f);
    EXPECT_EQ(Name(r.buffer), u"SOLO");
    qs::g_voice_level = 0;
    EXPECT_EQ(qs::speak({qs::voice_t{8, 0, 3}, qs::voice_t{8, 0, 4}}, 1.0f, 0.0f).buffer, nullptr);
}

TEST_F(VoiceCatalogue, StarredMainNameIsASoundEffect) {
    auto row = qs::voice_table().find(qs::voice_t{10, 0, 1}.key());
    ASSERT_TRUE(row.has_value());
    EXPECT_TRUE(row->playable(1.0f));
    auto b = row->play(1.0f, 0.0f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->category, qs::kSoundEffect);
    EXPECT_EQ(Name(b), u"FX");
}

} // namespace

} // namespace SoundCache_test
