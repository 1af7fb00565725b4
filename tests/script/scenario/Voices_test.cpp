// Voices: the voice table and its settings, playing at the group's volume, the voice list and its queries.
#include "qlib/RegistrySettings.h"
#include "script/scenario/BacklogWindow.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/ScenarioInput.h"
#include "tests/script/scenario/VoiceWorld.h"

#include <cmath>
#include <limits>

namespace voicetest::Voices_test {
namespace {

namespace qs = quillon::sound;
using namespace scenario;

using VoiceTest = VoiceWorld;

DWORD StoredDword(const char16_t* name) {
    DWORD v = 0xFFFFFFFF;
    RegReadValue(u"voice", name, &v, sizeof v);
    return v;
}

TEST_F(VoiceTest, RowsMatchPrefixesWithoutRegardToCase) {
    struct Case {
        const char16_t* name;
        int row;
    } cases[] = {{u"Me0001", 0}, {u"mE0001", 0}, {u"SY12", 1}, {u"la0001", 2}, {u"La", 2},
                 {u"L", 3},      {u"Xa0001", 3}, {u"", 3},     {nullptr, 3}};
    EXPECT_EQ(VoiceRowCount(), 3);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(FindVoiceRow(cases[i].name), cases[i].row) << "case " << i;
}

TEST_F(VoiceTest, VolumeFollowsNamesSwitchesAndRows) {
    struct Case {
        const char* what;
        DWORD male, female;
        int rowControl, rowVolume;
        bool rowEnabled;
        const char16_t* name;
        int volume;
    } cases[] = {
        {"empty name", 1, 1, 0, 0, true, u"", 0},
        {"underscore plays whatever the switches", 0, 0, 0, 0, true, u"_anything", 100},
        {"star is silent", 1, 1, 0, 0, true, u"*La0001", 0},
        {"a row plays at 100 by default", 1, 1, 0, 0, true, u"La0001", 100},
        {"female off silences the 0x100 rows", 1, 0, 0, 0, true, u"Sy0001", 0},
        {"female off keeps the first row", 1, 0, 0, 0, true, u"Me0001", 100},
        {"no row follows male", 0, 1, 0, 0, true, u"Zz0001", 0},
        {"no row plays while male is on", 1, 0, 0, 0, true, u"Zz0001", 100},
        {"row volume 40", 1, 1, 1192, 40, true, u"La0001", 40},
        {"row volume above 100 is kept at 100", 1, 1, 1192, 150, true, u"La0001", 100},
        {"row switched off", 1, 1, 1192, 80, false, u"La0001", 0},
        {"another row keeps its volume", 1, 1, 1192, 40, true, u"Me0001", 100},
    };
    for (const Case& c : cases) {
        ResetVoiceSettingsForTesting();
        RegWriteDword(c.male, u"voice", u"male");
        RegWriteDword(c.female, u"voice", u"female");
        for (const char16_t* n : {u"MENS", u"SAYANE", u"LADIES"})
            RegEraseValue(u"voice", n);
        if (c.rowControl) {
            EXPECT_EQ(SetVoiceRowSettings(c.rowControl, c.rowVolume, c.rowEnabled), 3);
        }
        EXPECT_EQ(GetCharacterVoiceVolume(c.name, false), c.volume) << c.what;
    }
    ResetVoiceSettingsForTesting();
    RegWriteDword(1, u"voice", u"female");
    qs::g_voice_level = 0;
    EXPECT_EQ(GetCharacterVoiceVolume(u"La0001", false), 0) << "voice channel at 0";
}

TEST_F(VoiceTest, FirstUseStoresTheRowValueAndStartupReadsIt) {
    RegEraseValue(u"voice", u"LADIES");
    RegWriteDword(0, u"voice", u"female");
    EXPECT_EQ(GetCharacterVoiceVolume(u"La0001", false), 0);
    EXPECT_EQ(StoredDword(u"LADIES"), DWORD(100 | kVoiceGroupOff));

    RegWriteDword(30, u"voice", u"LADIES");
    RegWriteDword(1, u"voice", u"female");
    ResetVoiceSettingsForTesting();
    EXPECT_EQ(GetCharacterVoiceVolume(u"La0001", false), 30);
    EXPECT_EQ(VoiceSettingAt(2).pending, 0);
}

TEST_F(VoiceTest, RememberedSpeakersAreWrittenBack) {
    GetCharacterVoiceVolume(u"La0007", true);
    GetCharacterVoiceVolume(u"Zz0001", true); // no row: remembered but never written
    GetCharacterVoiceVolume(u"Me0002", false);
    EXPECT_EQ(RememberedSpeakers().at(2), u"La0007");
    WriteRememberedSpeakers();
    char16_t text[64] = {};
    ASSERT_EQ(RegReadValue(u"voice", u"S_LADIES", text, sizeof text), 1);
    EXPECT_EQ(std::u16string(text), u"La0007");
    EXPECT_EQ(RegValueExists(u"voice", u"S_MENS"), 0);

    ResetVoiceSettingsForTesting();
    EXPECT_EQ(RememberedSpeakers().at(2), u"La0007") << "read back on first use";
}

TEST_F(VoiceTest, PlayVoiceSetsTheGroupVolume) {
    Voice("La0001");
    Voice("Me0001");
    qs::g_voice_level = 8000;
    SetVoiceRowSettings(1192, 40, true);
    ASSERT_EQ(PlayVoice(u"La0001", true), 1);
    ASSERT_EQ(PlayVoice(u"Me0001", true), 1);
    ASSERT_EQ(voiceList.size(), 2u);
    EXPECT_EQ(voiceList[0]->volume, qs::scale_volume(-2000, 0.4));
    EXPECT_EQ(voiceList[0]->levelPercent, 40);
    EXPECT_EQ(voiceList[0]->kind, 2);
    EXPECT_EQ(voiceList[1]->volume, -2000);
    EXPECT_EQ(lastVoiceLevel, 8000);
    EXPECT_TRUE(voiceList[1]->GetStatus() & DSBSTATUS_PLAYING);
    EXPECT_EQ(voiceRequested, 1);
    EXPECT_TRUE(AnyVoicePlaying());
    StopAllVoices();
    EXPECT_TRUE(voiceList.empty());
    EXPECT_EQ(voiceRequested, 0);
    EXPECT_EQ(LiveSounds(), 0u);
}

TEST_F(VoiceTest, SilentOrMissingVoices) {
    EXPECT_EQ(PlayVoice(u"La9999", true), 0) << "missing file";
    EXPECT_NE(log.find("La9999"), std::string::npos) << "the failure names the file";
    Voice("La0001");
    SetVoiceRowSettings(1192, 100, false);
    EXPECT_EQ(PlayVoice(u"La0001", true), 1) << "a silent row plays nothing and succeeds";
    EXPECT_TRUE(voiceList.empty());
    EXPECT_EQ(voiceRequested, 1);
}

TEST_F(VoiceTest, SkippingLoadsNoExistingVoice) {
    Voice("La0001");
    skipActive = 1;
    DSSound* sound = nullptr;
    EXPECT_EQ(LoadVoice(u"La0001", false, &sound, nullptr), S_OK);
    EXPECT_EQ(sound, nullptr);
    EXPECT_TRUE(FAILED(LoadVoice(u"La0404", false, &sound, nullptr))) << "a missing file is still reported";
    skipActive = 0;
}

TEST_F(VoiceTest, ReplayedVoicesAreMarkedAndStoppedByTheNextVoice) {
    for (const char* n : {"Me0001", "La0001", "Me0002", "La0002"})
        Voice(n);
    for (const char16_t* n : {u"Me0001", u"La0001"})
        PlayVoice(n, true);
    replayMarker = 1;
    PlayVoice(u"Me0002", true);
    replayMarker = 0;
    PlayVoice(u"La0002", true);
    EXPECT_EQ(VoiceNames(), (std::vector<std::u16string>{u"Me0001", u"La0001", u"@@Me0002", u"La0002"}));

    StopSpeakerVoices(u"me");
    EXPECT_EQ(VoiceNames(), (std::vector<std::u16string>{u"La0001", u"@@Me0002", u"La0002"}))
        << "the order of the rest is kept and the replayed voice never matches";
    StopSpeakerVoices(u"Zz");
    EXPECT_EQ(voiceList.size(), 3u) << "a name of no row stops nothing";

    backlogReplaying = 1;
    PlayVoice(u"Me0001", true);
    EXPECT_EQ(VoiceNames(), (std::vector<std::u16string>{u"Me0001"}));
    EXPECT_EQ(backlogReplaying, 0);
}

TEST_F(VoiceTest, VoiceTimes) {
    Voice("La0001", 0.75);
    EXPECT_DOUBLE_EQ(GetVoiceTime(u"La0001"), 0.75);
    EXPECT_EQ(GetVoiceTime(u"La0404"), 0.0);
    EXPECT_EQ(GetVoiceTime(nullptr), 0.0) << "nothing plays";
    EXPECT_EQ(LiveSounds(), 0u) << "the measured sounds are released";

    ASSERT_EQ(PlayVoice(u"La0001", true), 1);
    Pump(4410);
    const double first = GetVoiceTime(nullptr);
    Pump(4410);
    const double second = GetVoiceTime(nullptr);
    EXPECT_GT(first, 0.0);
    EXPECT_GT(second, first) << "the position rises as the mixer plays";

    // A looping sound in the list reports no finite position and is ignored.
    Voice("La0002", 2.0);
    DSSound* loop = nullptr;
    ASSERT_EQ(
        DirectSound::CreateWaveBuffer(CreateFileName(10, u"La0002"), &loop, DSBCAPS_CTRLVOLUME, 0, 1.0f),
        S_OK);
    loop->buffer->Play(0, 0, DSBPLAY_LOOPING);
    voiceList.push_back(loop);
    EXPECT_DOUBLE_EQ(GetVoiceTime(nullptr), second);
}

TEST_F(VoiceTest, PlayCommandRecordsTheVoiceAndForcesThroughSkipping) {
    Voice("La0001");
    EXPECT_TRUE(PlayVoiceCommand(u"La0001", false));
    ASSERT_EQ(GetScenarioState().current.voices.size(), 1u);
    EXPECT_EQ(GetScenarioState().current.voices[0], u"La0001");

    skipActive = 1;
    EXPECT_TRUE(PlayVoiceCommand(u"La0001", true));
    EXPECT_EQ(skipActive, 1);
    EXPECT_EQ(voiceList.size(), 2u) << "forced: skipping was off for the call";
    EXPECT_TRUE(PlayVoiceCommand(u"La0001", false));
    EXPECT_EQ(voiceList.size(), 2u) << "skipped";
    skipActive = 0;

    recordDisabled = 1;
    scenarioLoading = 1;
    EXPECT_TRUE(PlayVoiceCommand(u"La0404", false)) << "nothing plays while a scene is restored";
    EXPECT_EQ(GetScenarioState().current.voices.size(), 3u);
    recordDisabled = scenarioLoading = 0;
    EXPECT_FALSE(PlayVoiceCommand(u"La0404", false));
}

TEST_F(VoiceTest, ABacklogRowWithTwoVoicesReplaysBothUntilTheNextVoice) {
    for (const char* n : {"Me0001", "La0001", "La0002"})
        Voice(n);
    ScenarioState& s = GetScenarioState();
    s.log.emplace_back();
    s.log.back().lines = {u"Two speak at once."};
    s.log.back().voices = {u"Me0001", u"", u"La0001"};
    s.OpenBacklog(false);
    ASSERT_TRUE(IsBacklogOpen());
    EXPECT_TRUE(BacklogSlotHasVoice(3));
    Input() = ScenarioInput{};
    Input().keys[VK_RETURN] = 0x80;
    double dt = 0.016;
    bool handled = false;
    s.BacklogInput(POINT{-1, -1}, dt, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(VoiceNames(), (std::vector<std::u16string>{u"@@Me0001", u"@@La0001"}));
    EXPECT_EQ(backlogReplaying, 1);
    s.logWindow.reset();
    PlayVoice(u"La0002", true);
    EXPECT_EQ(VoiceNames(), std::vector<std::u16string>{u"La0002"})
        << "the next voice stops the replayed ones";
    Input() = ScenarioInput{};
}

} // namespace
} // namespace voicetest::Voices_test
