// Background voices: the shuffled draw, picking and fading clips, clashes with foreground voices, commands.
#include "script/scenario/MessageVisibility.h"
#include "tests/script/scenario/VoiceWorld.h"

#include <map>

namespace voicetest::BackVoices_test {
namespace {

namespace qs = quillon::sound;
using namespace scenario;

class BackVoiceTest : public VoiceWorld {
  protected:
    BackVoice& Channel(int32_t n, std::vector<BackVoice::Candidate> pairs) {
        BackVoiceCommand(n, pairs);
        return *backVoiceChannels.at(n);
    }
};

TEST_F(BackVoiceTest, DrawsRepeatOneCandidateAndUseEachOfThreeTwicePerSix) {
    BackVoice one;
    one.candidates = {{u"La01", 100}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(one.Choose()->name, u"La01");

    BackVoice three;
    three.random =
        quillon::Xorshift::xorshift_t<128>{}; // a fixed generator: the orders below are always the same
    three.candidates = {{u"La01", 100}, {u"La02", 100}, {u"La03", 100}};
    std::vector<std::u16string> order;
    for (int round = 0; round < 4; ++round) {
        std::map<std::u16string, int> counts;
        for (int i = 0; i < 6; ++i) {
            const std::u16string name = three.Choose()->name;
            ++counts[name];
            order.push_back(name);
        }
        EXPECT_EQ(counts.size(), 3u);
        for (const auto& [name, n] : counts)
            EXPECT_EQ(n, 2) << "round " << round;
        EXPECT_TRUE(three.bag.empty());
    }
    // The shuffle moves the candidates (with this generator the first two rounds differ).
    EXPECT_NE(std::vector<std::u16string>(order.begin(), order.begin() + 6),
              std::vector<std::u16string>(order.begin() + 6, order.begin() + 12));
}

TEST_F(BackVoiceTest, PicksAtTheCandidateTimesRowVolumeAndRepeatsAfterTheClip) {
    Voice("La01", 0.25);
    SetVoiceRowSettings(1192, 80, true);
    qs::g_back_voice_level = 9000;
    BackVoice& c = Channel(5, {{u"La01", 50}});
    EXPECT_EQ(c.enabled, 1);
    c.Update(0.016);
    ASSERT_TRUE(c.current);
    EXPECT_EQ(c.currentName, u"La01");
    EXPECT_EQ(c.current->levelPercent, 40);
    EXPECT_EQ(c.current->volume, qs::scale_volume(-1000, 0.4));
    EXPECT_EQ(c.current->kind, 2);
    EXPECT_DOUBLE_EQ(c.timer, 0.5);

    DSSound* first = c.current.get();
    first->buffer->Stop();
    c.Update(0.25);
    EXPECT_EQ(c.current.get(), first) << "no check before the timer runs out";
    c.Update(0.25);
    ASSERT_TRUE(c.current);
    EXPECT_EQ(c.currentName, u"La01");
    EXPECT_TRUE(c.current->GetStatus() & DSBSTATUS_PLAYING) << "the finished clip is followed by the next";
}

TEST_F(BackVoiceTest, FailedRoundsWaitFiveSeconds) {
    SetVoiceRowSettings(1192, 100, false);
    Voice("La01");
    BackVoice& c = Channel(1, {{u"La01", 100}, {u"La404", 100}});
    c.Update(0.0);
    EXPECT_FALSE(c.current);
    EXPECT_DOUBLE_EQ(c.timer, 5.0);
}

TEST_F(BackVoiceTest, ForegroundVoicesOfTheSameSpeakerFadeTheClip) {
    for (const char* n : {"Me01", "Me02", "La01", "Zz01"})
        Voice(n, 2.0);
    struct Case {
        const char* what;
        const char16_t* foreground; // null: a voice without a name
        bool clash;
    } cases[] = {
        {"same row", u"Me02", true},
        {"another row", u"La01", false},
        {"no row", u"Zz01", false},
        {"no name", nullptr, true},
    };
    for (const Case& k : cases) {
        DestroyBackVoices();
        StopAllVoices();
        BackVoice& c = Channel(3, {{u"Me01", 100}});
        c.Update(0.0);
        ASSERT_TRUE(c.current) << k.what;
        if (k.foreground) {
            ASSERT_EQ(PlayVoiceCommand(k.foreground, false), true) << k.what;
        } else {
            DSSound* s = nullptr;
            ASSERT_EQ(
                DirectSound::CreateWaveBuffer(CreateFileName(10, u"La01"), &s, DSBCAPS_CTRLVOLUME, 0, 1.0f),
                S_OK);
            s->buffer->Play(0, 0, 0);
            voiceList.push_back(s);
            ForceBackVoiceChecks();
        }
        c.Update(0.0);
        EXPECT_EQ(!c.current, k.clash) << k.what;
        EXPECT_EQ(c.fading.size(), k.clash ? 1u : 0u) << k.what;
    }
}

TEST_F(BackVoiceTest, FadeStopsInTheFourthEighthOfASecond) {
    Voice("La01", 2.0);
    BackVoice& c = Channel(2, {{u"La01", 100}});
    c.Update(0.0);
    ASSERT_TRUE(c.current);
    DSSound* clip = c.current.get();
    StopBackVoiceCommand(0);
    EXPECT_FALSE(c.current);
    EXPECT_EQ(c.enabled, 0);
    ASSERT_EQ(c.fading.size(), 1u);
    c.Update(0.125);
    ASSERT_EQ(c.fading.size(), 1u);
    EXPECT_DOUBLE_EQ(c.fading.front().level, 0.75);
    EXPECT_EQ(clip->volume, qs::scale_volume(0, 0.75));
    c.Update(0.125);
    c.Update(0.125);
    ASSERT_EQ(c.fading.size(), 1u);
    c.Update(0.125);
    EXPECT_TRUE(c.fading.empty()) << "level 0 in the fourth frame stops the clip";
}

TEST_F(BackVoiceTest, MuteFadesTheClipAndPicksNothing) {
    Voice("La01", 2.0);
    BackVoice& c = Channel(2, {{u"La01", 100}});
    c.Update(0.0);
    ASSERT_TRUE(c.current);
    g_settings.backMute = 1;
    c.Update(0.5);
    EXPECT_FALSE(c.current);
    EXPECT_EQ(c.fading.size(), 1u);
    c.Update(0.5);
    EXPECT_FALSE(c.current);
}

TEST_F(BackVoiceTest, Commands) {
    BackVoiceCommand(0, {{u"La01", 100}});
    EXPECT_TRUE(backVoiceChannels.empty()) << "channel 0 is ignored";

    BackVoice& c = Channel(-7, {{u"", 100}, {u"La01", 70}, {u"La02", 30}});
    ASSERT_EQ(c.candidates.size(), 2u) << "empty names are skipped";
    EXPECT_EQ(c.candidates[1].volume, 30);
    BackVoice& d = Channel(9, {{u"Me01", 100}});
    StopBackVoiceCommand(9);
    EXPECT_EQ(d.enabled, 0);
    EXPECT_EQ(c.enabled, 1) << "another channel goes on";
    StopBackVoiceCommand(0);
    EXPECT_EQ(c.enabled, 0);
    EXPECT_TRUE(c.candidates.empty());

    scenarioLoading = 1;
    BackVoice& e = Channel(4, {{u"La01", 100}});
    EXPECT_EQ(e.enabled, 0) << "a restored scene enables its channels at the end";
    scenarioLoading = 0;

    ForceBackVoiceChecks();
    EXPECT_LT(e.timer, 0.0);
    DestroyBackVoices();
    EXPECT_TRUE(backVoiceChannels.empty());
}

} // namespace
} // namespace voicetest::BackVoices_test
