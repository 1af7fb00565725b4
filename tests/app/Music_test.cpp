// Background music: ring refills of intro and loop files, the "MUSIC" window's messages, fades and time.
#include "app/Music.h"

#include "app/SoundDecoder.h"
#include "platform/user/TimerQueue.h"
#include "platform/win32/wstring.h"
#include "tests/app/MusicTestSupport.h"
#include "tests/support/platform/SoundFixtures.h"
#include "tests/support/platform/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Music_test {

using namespace soundtest;
using namespace musictest;

namespace {

TEST_F(MusicWorld, IntroThenLoopFileStreamsWithoutAGap) {
    std::vector<int16_t> intro = Marked(0, 22050), loop = Marked(10000, 35280);
    std::u16string path = Write("bgm01a.wav", intro);
    Write("bgm01b.wav", loop);
    MusicStreamer m;
    ASSERT_TRUE(m.Setup(path, 2, 10000, false));
    EXPECT_TRUE(m.looping());
    EXPECT_EQ(m.currentPath(), Utf8ToUtf16((dir.path() / "bgm01b.wav").string()));
    std::vector<int16_t> out = Stream(m, 4.0, 17);
    ExpectSameStart(out, IntroThenLoops(intro, loop, out.size()));
}

TEST_F(MusicWorld, LongIntroLargerThanTheRing) {
    std::vector<int16_t> intro = Marked(0, 100000), loop = Marked(5000, 30000);
    std::u16string path = Write("bgm02a.wav", intro);
    Write("bgm02b.wav", loop);
    MusicStreamer m;
    ASSERT_TRUE(m.Setup(path, 2, 10000, false));
    std::vector<int16_t> out = Stream(m, 4.0, 5);
    ExpectSameStart(out, IntroThenLoops(intro, loop, out.size()));
}

TEST_F(MusicWorld, LongFileLoopsOnItselfInModeOne) {
    std::vector<int16_t> music = Marked(0, 70000); // more than the ring holds
    MusicStreamer m;
    ASSERT_TRUE(m.Setup(Write("long.wav", music), 1, 10000, false));
    std::vector<int16_t> out = Stream(m, 4.0);
    ExpectSameStart(out, IntroThenLoops(music, music, out.size()));
}

TEST_F(MusicWorld, ShortFileLoopsInTheBufferItself) {
    std::vector<int16_t> music = Marked(0, 4000);
    MusicStreamer m;
    ASSERT_TRUE(m.Setup(Write("short.wav", music), 1, 10000, false));
    DSBCAPS caps{};
    caps.dwSize = sizeof(caps);
    m.sound()->buffer->GetCaps(&caps);
    EXPECT_EQ(caps.dwBufferBytes, 16000u);
    std::vector<int16_t> out = Stream(m, 1.0);
    ExpectSameStart(out, IntroThenLoops(music, music, out.size()));
}

TEST_F(MusicWorld, OnceModePlaysTheFileThenSilence) {
    std::vector<int16_t> music = Marked(0, 70000);
    MusicStreamer m;
    ASSERT_TRUE(m.Setup(Write("once.wav", music), 0, 10000, false));
    std::vector<int16_t> out = Stream(m, 3.0);
    std::vector<int16_t> expected = music;
    expected.resize(out.size(), 0);
    ExpectSameStart(out, expected);
    EXPECT_TRUE(m.ended());

    // A short file in mode 0 plays once and stops.
    MusicStreamer s;
    ASSERT_TRUE(s.Setup(Write("once_short.wav", Marked(0, 1000)), 0, 10000, false));
    EXPECT_FALSE(s.looping());
    Pump(2000);
    EXPECT_EQ(s.sound()->GetStatus(), 0u);
}

TEST_F(MusicWorld, IntroWithoutLoopFileStartsOverFromItsData) {
    std::vector<int16_t> intro = Marked(0, 30000);
    std::u16string path = Write("solo_a.wav", intro);
    MusicStreamer m;
    ASSERT_TRUE(m.Setup(path, 2, 10000, false));
    std::vector<int16_t> out = Stream(m, 2.5);
    ExpectSameStart(out, IntroThenLoops(intro, intro, out.size()));
}

TEST_F(MusicWorld, FileCutShortAfterItsHeaderPlaysSilenceForTheMissingPart) {
    std::vector<int16_t> music = Marked(0, 80000);
    std::u16string path = Write("cut.wav", music);
    MusicStreamer m;
    ASSERT_TRUE(m.Setup(path, 0, 10000, false));
    // The file loses its tail while it plays: what is missing comes out as silence.
    std::filesystem::resize_file(dir.path() / "cut.wav", SOUND_WAV_HEADER_BYTES + 300000);
    std::vector<int16_t> out = Stream(m, 2.5);
    std::vector<int16_t> expected(music.begin(), music.begin() + 150000);
    expected.resize(out.size(), 0);
    ExpectSameStart(out, expected);
}

TEST_F(MusicWorld, BadFilesDoNotPlay) {
    MusicStreamer m;
    EXPECT_FALSE(m.Setup(Utf8ToUtf16(dir.write("bad.wav", "RIFF....WAVEfmt ").string()), 1, 10000, false));
    EXPECT_NE(log.find("dslib:WAV Error("), std::string::npos);
    EXPECT_FALSE(m.Setup(Utf8ToUtf16((dir.path() / "missing.wav").string()), 1, 10000, false));
    EXPECT_TRUE(g_pDirectSound->sounds.empty());
}

TEST_F(MusicWorld, StreamerEndsWhenItsSoundIsDestroyed) {
    MusicStreamer m;
    ASSERT_TRUE(m.Setup(Write("gone.wav", Marked(0, 70000)), 1, 10000, false));
    m.sound()->Destroy();
    EXPECT_FALSE(m.Refill());
    m.Finish();
}

TEST(MusicLoopName, OnlyAStemEndingInAGetsALoopFile) {
    struct Case {
        std::u16string path, loop;
    } cases[] = {
        {u"music\\bgm01a.wav", u"music\\bgm01b.wav"},
        {u"music\\BGM01A.WAV", u"music\\BGM01B.WAV"},
        {u"music\\bgm01.wav", u""},
        {u"a.wav", u"b.wav"},
        {u"music.a\\bgm01", u""},
        {u"music\\.wav", u""},
        {u"noext", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MusicLoopFileName(c.path), c.loop) << Utf16ToUtf8(c.path);
}

// --- The window and its thread
// -------------------------------------------------------------------------------

bool MusicSoundListed() {
    std::lock_guard<std::mutex> lock(g_Music.mutex);
    for (DSSound* s : g_pDirectSound->sounds)
        if (s == g_Music.sound)
            return true;
    return false;
}

TEST_F(MusicWorld, WindowNeedsADevice) {
    g_pDirectSound->Release();
    DeleteDirectSound(g_pDirectSound);
    g_pDirectSound = nullptr;
    EXPECT_EQ(CreateMusicWindow(window), nullptr);
    EXPECT_EQ(StopMusic(), 0);
}

TEST_F(MusicWorld, PlayStopAndPlayingTheSamePathAgain) {
    ASSERT_NE(CreateMusicWindow(window), nullptr);
    std::u16string a = Write("one.wav", Marked(0, 70000));
    std::u16string b = Write("two.wav", Marked(0, 70000));
    SendMessageA(g_Music.hwnd, WM_MUSIC_PLAY, 1, (LPARAM)a.c_str());
    ASSERT_EQ(g_Music.run, 1);
    DSSound* first = g_Music.sound;
    EXPECT_TRUE(MusicSoundListed());
    EXPECT_EQ(first->GetStatus(), (DWORD)(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));

    std::u16string upper = a;
    for (auto& c : upper)
        if (c >= u'a' && c <= u'z')
            c = (char16_t)(c - 32);
    SendMessageA(g_Music.hwnd, WM_MUSIC_PLAY, 1, (LPARAM)upper.c_str());
    EXPECT_EQ(g_Music.sound, first);

    SendMessageA(g_Music.hwnd, WM_MUSIC_PLAY, 1, (LPARAM)b.c_str());
    EXPECT_EQ(g_Music.run, 1);
    EXPECT_EQ(g_Music.currentPath, b);
    EXPECT_EQ(g_pDirectSound->sounds.size(), 1u);

    StopMusic();
    EXPECT_EQ(g_Music.run, 0);
    EXPECT_EQ(g_Music.sound, nullptr);
    EXPECT_TRUE(g_pDirectSound->sounds.empty());

    // After a stop the same path plays again.
    SendMessageA(g_Music.hwnd, WM_MUSIC_PLAY, 1, (LPARAM)b.c_str());
    EXPECT_EQ(g_Music.run, 1);
}

TEST_F(MusicWorld, IntroPieceAskedForAgainRestartsBecauseTheLoopNamePlays) {
    ASSERT_NE(CreateMusicWindow(window), nullptr);
    std::u16string a = Write("bgm05a.wav", Marked(0, 20000));
    Write("bgm05b.wav", Marked(0, 20000));
    SendMessageA(g_Music.hwnd, WM_MUSIC_PLAY, 2, (LPARAM)a.c_str());
    DSSound* first = g_Music.sound;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g_Music.currentPath, Utf8ToUtf16((dir.path() / "bgm05b.wav").string()));
    SendMessageA(g_Music.hwnd, WM_MUSIC_PLAY, 2, (LPARAM)a.c_str());
    EXPECT_EQ(g_Music.run, 1);
    EXPECT_EQ(g_pDirectSound->sounds.size(), 1u);
}

TEST_F(MusicWorld, ElapsedTimeCountsFromTheResumeAndIncludesPauses) {
    ASSERT_NE(CreateMusicWindow(window), nullptr);
    std::u16string a = Write("time.wav", Marked(0, 70000));
    // The scenario's way: paused before the play request, then volume and resume.
    StopMusic();
    g_Music.paused = 1;
    SendMessageA(g_Music.hwnd, WM_MUSIC_PLAY, 1, (LPARAM)a.c_str());
    EXPECT_EQ(g_Music.sound->GetStatus(), 0u);
    SendMessageA(g_Music.hwnd, WM_MUSIC_VOLUME, 8000, 0);
    EXPECT_EQ(SendMessageA(g_Music.hwnd, WM_MUSIC_ELAPSED, 0, 0), 0);
    Advance(300);
    PauseMusic(0);
    EXPECT_TRUE(g_Music.sound->GetStatus() & DSBSTATUS_PLAYING);
    Advance(500);
    EXPECT_EQ(SendMessageA(g_Music.hwnd, WM_MUSIC_ELAPSED, 0, 0), 500);
    PauseMusic(1);
    EXPECT_EQ(g_Music.sound->GetStatus(), 0u);
    EXPECT_EQ(SendMessageA(g_Music.hwnd, WM_MUSIC_ELAPSED, 0, 0), 0);
    Advance(200);
    PauseMusic(0);
    EXPECT_EQ(SendMessageA(g_Music.hwnd, WM_MUSIC_ELAPSED, 0, 0), 700);
    StopMusic();
    EXPECT_EQ(SendMessageA(g_Music.hwnd, WM_MUSIC_ELAPSED, 0, 0), 0);
}

LONG MusicBufferVolume() {
    LONG v = 1;
    std::lock_guard<std::mutex> lock(g_Music.mutex);
    g_Music.sound->buffer->GetVolume(&v);
    return v;
}

TEST_F(MusicWorld, FadeMovesTheLevelInFiftyMillisecondTicks) {
    ASSERT_NE(CreateMusicWindow(window), nullptr);
    std::u16string a = Write("fade.wav", Marked(0, 70000));
    SendMessageA(g_Music.hwnd, WM_MUSIC_PLAY, 1, (LPARAM)a.c_str());
    FadeMusic(200, 0); // four ticks of -2500
    Advance(50);
    EXPECT_EQ(g_Music.current, 7500);
    EXPECT_EQ(MusicBufferVolume(), quillon::sound::gain_to_volume(0.75));
    Advance(50);
    Advance(50);
    EXPECT_EQ(g_Music.current, 2500);
    EXPECT_TRUE(platform::user::GetTimerQueue().Exists(g_Music.hwnd, MUSIC_FADE_TIMER));
    Advance(50);
    EXPECT_EQ(g_Music.current, 0);
    EXPECT_EQ(MusicBufferVolume(), DSBVOLUME_MIN);
    EXPECT_FALSE(platform::user::GetTimerQueue().Exists(g_Music.hwnd, MUSIC_FADE_TIMER));

    // A fade of 0 ms ends in one tick; so does a fade to the current level.
    FadeMusic(0, 6000);
    Advance(50);
    EXPECT_EQ(g_Music.current, 6000);
    EXPECT_FALSE(platform::user::GetTimerQueue().Exists(g_Music.hwnd, MUSIC_FADE_TIMER));
    FadeMusic(1000, 6000);
    Advance(50);
    EXPECT_FALSE(platform::user::GetTimerQueue().Exists(g_Music.hwnd, MUSIC_FADE_TIMER));
}

TEST_F(MusicWorld, VolumeAboveTheCapStoresTheLevelButPlaysAtTheCap) {
    ASSERT_NE(CreateMusicWindow(window), nullptr);
    std::u16string a = Write("cap.wav", Marked(0, 70000));
    SendMessageA(g_Music.hwnd, WM_MUSIC_PLAY, 1, (LPARAM)a.c_str());
    g_Music.cap = 5000;
    SendMessageA(g_Music.hwnd, WM_MUSIC_VOLUME, 8000, 0);
    EXPECT_EQ(g_Music.current, 8000);
    EXPECT_EQ(MusicBufferVolume(), quillon::sound::gain_to_volume(0.5));
}

TEST_F(MusicWorld, ReleasingTheDeviceEndsTheThreadQuietly) {
    ASSERT_NE(CreateMusicWindow(window), nullptr);
    std::u16string a = Write("dev.wav", Marked(0, 70000));
    SendMessageA(g_Music.hwnd, WM_MUSIC_PLAY, 1, (LPARAM)a.c_str());
    g_pDirectSound->Release();
    EXPECT_TRUE(testsupport::WaitFor([] { return g_Music.run == 0; }));
}

} // namespace

} // namespace Music_test
