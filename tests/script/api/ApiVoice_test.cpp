// The script functions of voices, background voices, music, sounds and backlog recording, without a sound
// device: their arguments reach the bodies and their answers come back.
#include "script/ScenarioFlags.h"
#include "script/api/ScriptApi.h"
#include "script/scenario/BackVoices.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/VoiceTable.h"
#include "script/scenario/Voices.h"
#include "tests/support/qlib/ProgramHome.h"
#include "tests/support/script/ScriptFixture.h"

namespace scripttest::ApiVoice_test {
namespace {

class ApiVoiceTest : public ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        testsupport::UseProgramHome(home.path(), dir.path());
        scenario::ResetVoiceSettingsForTesting();
        GetScenarioState().Clear();
        InstallScriptApi();
        Start({});
    }
    void TearDown() override {
        scenario::DestroyBackVoices();
        scenario::StopAllVoices();
        scenario::ResetVoiceSettingsForTesting();
        GetScenarioState().Clear();
        ScriptFixture::TearDown();
    }
    testsupport::TempDir home;
};

TEST_F(ApiVoiceTest, VoiceFunctions) {
    struct Case {
        const char* chunk;
        const char* expected;
    } cases[] = {
        {"return _getvoicevolume('La0001')", "100"}, {"return _getvoicevolume('*La0001')", "0"},
        {"return _getvoicevolume()", "0"},           {"return _getvoicetime()", "0"},
        {"return _getvoicetime('*')", "0"},          {"return _playvoice('La0001')", "false"},
        {"return _playvoice('*La0001')", "true"},    {"_stopvoice() return _getvoicetime()", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.expected) << c.chunk;
    EXPECT_EQ(scenario::RememberedSpeakers().at(2), u"La0001") << "asking for a volume remembers the speaker";
    ASSERT_EQ(GetScenarioState().current.voices.size(), 2u) << "each _playvoice is recorded";
    EXPECT_EQ(GetScenarioState().current.voices[1], u"*La0001");
}

TEST_F(ApiVoiceTest, BackVoiceArguments) {
    ASSERT_TRUE(Run("_backvoice(3, false, false, 'La01', 70, '', 10, 'La02', 30.9)"));
    ASSERT_EQ(scenario::backVoiceChannels.count(3), 1u);
    const auto& c = scenario::backVoiceChannels.at(3)->candidates;
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].name, u"La01");
    EXPECT_EQ(c[0].volume, 70);
    EXPECT_EQ(c[1].volume, 30);
    ASSERT_TRUE(Run("_backvoice(0.5, false, false, 'La01', 70)"));
    EXPECT_EQ(scenario::backVoiceChannels.size(), 1u) << "channel 0.5 truncates to 0";
    ASSERT_TRUE(Run("_stopbackvoice()"));
    EXPECT_EQ(scenario::backVoiceChannels.at(3)->enabled, 0);
}

TEST_F(ApiVoiceTest, MusicNumberAndRecording) {
    EXPECT_EQ(Eval("_playmusic(7) return GetVar('MusicNo')"), "7");
    EXPECT_EQ(Eval("_stopmusic() return GetVar('MusicNo')"), "0");
    EXPECT_EQ(Eval("_playsound('none', 'tag') _stopsound('tag') _stopsound() _volume(50, 1) return 1"), "1");

    ASSERT_TRUE(Run("_RecordLog('said {1F}here', 'Tomas', nil, 'smile')"));
    ASSERT_EQ(GetScenarioState().log.size(), 1u);
    const LogEntry& e = GetScenarioState().log.back();
    EXPECT_EQ(e.lines, std::vector<std::u16string>{u"said here"});
    EXPECT_EQ(e.speaker, u"Tomas");
    EXPECT_EQ(e.face, u"smile");
    EXPECT_EQ(e.voices, std::vector<std::u16string>{u""});
}

} // namespace
} // namespace scripttest::ApiVoice_test
