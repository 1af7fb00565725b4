// Music and sound commands: the music requests sent to the music window, tagged and looping sound effects,
// what a scene being restored records, and the volume limit of every sound.
#include "app/Music.h"
#include "script/LuaScript.h"
#include "tests/script/scenario/VoiceWorld.h"

#include <limits>

namespace voicetest::SoundCommands_test {
namespace {

namespace qs = quillon::sound;
using namespace scenario;

struct MusicMessage {
    UINT msg;
    WPARAM wParam;
    std::u16string path;
};
std::vector<MusicMessage> g_musicMessages;

LRESULT CALLBACK RecordingMusicProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= WM_USER && msg <= WM_USER + 4) {
        g_musicMessages.push_back(
            {msg, wParam, msg == WM_MUSIC_PLAY && lParam ? reinterpret_cast<const char16_t*>(lParam) : u""});
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The music window is a recorder: the tests see the requests the commands send.
class SoundCommandTest : public VoiceWorld {
  protected:
    void SetUp() override {
        VoiceWorld::SetUp();
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = RecordingMusicProc;
            wc.lpszClassName = "VoiceTestMusic";
            ASSERT_NE(RegisterClassExA(&wc), 0);
            registered = true;
        }
        music =
            CreateWindowExA(0, "VoiceTestMusic", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        g_Music.hwnd = music;
        g_Music.ready = 1;
        g_musicMessages.clear();
        Script::SetWord("MusicNo", 0);
        musicRestart = false;
        pendingMusic = {};
    }
    void TearDown() override {
        g_Music.hwnd = nullptr;
        g_Music.ready = 0;
        DestroyWindow(music);
        SetSoundVolumeLimit(0);
        VoiceWorld::TearDown();
    }
    static std::vector<UINT> Messages() {
        std::vector<UINT> m;
        for (const auto& x : g_musicMessages)
            m.push_back(x.msg);
        return m;
    }
    static int OneShots() {
        int n = 0;
        for (DSSound* s : g_pDirectSound->sounds)
            n += s->endAction == DSSound::EndAction::Delete;
        return n;
    }

    HWND music = nullptr;
};

TEST_F(SoundCommandTest, PlayMusicSendsPathVolumeAndResume) {
    qs::g_music_level = 8000;
    PlayMusicCommand(3, 2, 50);
    EXPECT_EQ(Script::GetWord("MusicNo"), 3);
    // Stop (with its volume), then play, volume and resume.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_MUSIC_STOP, WM_MUSIC_VOLUME, WM_MUSIC_PLAY, WM_MUSIC_VOLUME,
                                             WM_MUSIC_PAUSE}));
    const MusicMessage& play = g_musicMessages[2];
    EXPECT_EQ(play.wParam, 2u);
    EXPECT_NE(play.path.find(u"bgm03a.wav"), std::u16string::npos);
    EXPECT_EQ(g_musicMessages[3].wParam, 4000u);
    EXPECT_EQ(g_musicMessages[4].wParam, 0u);

    g_musicMessages.clear();
    PlayMusicCommand(3, 2, 50);
    EXPECT_TRUE(g_musicMessages.empty()) << "the music already plays";
    musicRestart = true;
    PlayMusicCommand(3, 2, 50);
    EXPECT_FALSE(g_musicMessages.empty()) << "after a load it starts again";
    EXPECT_FALSE(musicRestart);
    g_musicMessages.clear();
    PlayMusicCommand(3, 2, 50);
    EXPECT_TRUE(g_musicMessages.empty()) << "only once";

    PlayMusicCommand(0, 2, 100);
    EXPECT_EQ(Script::GetWord("MusicNo"), 0);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_MUSIC_STOP, WM_MUSIC_VOLUME}));

    g_musicMessages.clear();
    PlayMusicCommand(2, 1, 100);
    StopMusicCommand();
    EXPECT_EQ(Script::GetWord("MusicNo"), 0);
    EXPECT_EQ(g_musicMessages.back().msg, WM_MUSIC_VOLUME);
    EXPECT_EQ(g_musicMessages[g_musicMessages.size() - 2].msg, WM_MUSIC_STOP);
}

TEST_F(SoundCommandTest, RestoredScenesRecordTheMusic) {
    scenarioLoading = 1;
    musicRestart = true;
    PlayMusicCommand(4, 1, 70);
    VolumeCommand(30, 2.0);
    EXPECT_TRUE(g_musicMessages.empty());
    EXPECT_EQ(Script::GetWord("MusicNo"), 4);
    EXPECT_EQ(pendingMusic.number, 4);
    EXPECT_EQ(pendingMusic.flags, 1);
    EXPECT_EQ(pendingMusic.volume, 30);
    EXPECT_TRUE(musicRestart) << "kept while the scene is restored";
    StopMusicCommand();
    EXPECT_EQ(pendingMusic.number, 0);
    EXPECT_EQ(Script::GetWord("MusicNo"), 0);
    EXPECT_TRUE(g_musicMessages.empty());
    scenarioLoading = 0;
}

TEST_F(SoundCommandTest, TaggedSoundsLoopAndReplaceEachOther) {
    Write("sound/rain.wav", 1.0);
    Write("sound/chime.wav", 1.0);
    PlaySoundCommand(u"rain", u"weather", 100, -1);
    DSSound* first = FindSoundByTag(u"weather");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->GetStatus() & DSBSTATUS_LOOPING);
    ASSERT_EQ(loopingSounds.size(), 1u);
    EXPECT_EQ(loopingSounds[0].file, u"rain");
    EXPECT_EQ(loopingSounds[0].sound, first);
    EXPECT_EQ(FindSoundByTag(u"Weather"), nullptr) << "tags compare exactly";

    PlaySoundCommand(u"rain", u"weather", 50, -1);
    ASSERT_EQ(loopingSounds.size(), 1u) << "the same tag replaces the sound and its record";
    EXPECT_EQ(FindSoundByTag(u"weather"), loopingSounds[0].sound);
    EXPECT_EQ(loopingSounds[0].sound->volume, -5000) << "50 % of the full effect level";

    PlaySoundCommand(u"chime", u"", 100, -1);
    EXPECT_EQ(OneShots(), 1) << "no tag: once";
    StopSoundCommand(u"");
    EXPECT_TRUE(loopingSounds.empty());
    EXPECT_EQ(FindSoundByTag(u"weather"), nullptr);
    EXPECT_EQ(OneShots(), 1) << "one-shot sounds are left";

    PlaySoundCommand(u"rain", u"weather", 100, 1);
    StopSoundCommand(u"weather");
    EXPECT_TRUE(loopingSounds.empty()) << "no record keeps the destroyed sound";
    EXPECT_EQ(FindSoundByTag(u"weather"), nullptr);
}

TEST_F(SoundCommandTest, MutedEffectsAndRestoredScenes) {
    Write("sound/rain.wav", 1.0);
    Write("sound/chime.wav", 1.0);
    PlaySoundCommand(u"rain", u"weather", 100, -1);
    const size_t before = LiveSounds();
    qs::g_sound_level = 0;
    PlaySoundCommand(u"rain", u"weather", 100, -1);
    EXPECT_EQ(LiveSounds(), before) << "level 0: nothing, not even the stop";
    EXPECT_NE(FindSoundByTag(u"weather"), nullptr);
    qs::g_sound_level = 10000;
    StopLoopingSounds();

    scenarioLoading = 1;
    PlaySoundCommand(u"chime", u"", 100, -1);
    EXPECT_EQ(LiveSounds(), 0u) << "a one-shot of a restored scene makes no sound";
    PlaySoundCommand(u"rain", u"weather", 100, -1);
    EXPECT_EQ(loopingSounds.size(), 1u) << "a looping one is recorded";
    scenarioLoading = 0;

    PlaySoundCommand(u"missing", u"x", 100, -1);
    EXPECT_EQ(loopingSounds.size(), 1u);
}

TEST_F(SoundCommandTest, VolumeLimitHoldsEverySound) {
    Write("sound/rain.wav", 1.0);
    PlaySoundCommand(u"rain", u"weather", 100, 1);
    DSSound* s = FindSoundByTag(u"weather");
    ASSERT_NE(s, nullptr);
    SetSoundVolumeLimit(-10000);
    EXPECT_EQ(SoundVolumeLimit(), -10000);
    EXPECT_EQ(s->soundLimit, -10000);
    LONG v = 0;
    s->buffer->GetVolume(&v);
    EXPECT_EQ(v, -10000);
    SetSoundVolumeLimit(0);
    s->buffer->GetVolume(&v);
    EXPECT_EQ(v, s->volume);
}

} // namespace
} // namespace voicetest::SoundCommands_test
