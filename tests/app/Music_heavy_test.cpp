// Background music in real time: the music thread keeps the ring filled on its own while the mixer plays.
#include "app/Music.h"

#include "app/DirectSound.h"
#include "tests/app/MusicTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Music_heavy_test {

using namespace musictest;

namespace {

TEST_F(MusicWorld, ThreadKeepsTheRingFilledWhileTheMixerPlays) {
    ASSERT_NE(CreateMusicWindow(window), nullptr);
    std::vector<int16_t> intro = Marked(0, 22050), loop = Marked(7000, 30000);
    std::u16string a = Write("live_a.wav", intro);
    Write("live_b.wav", loop);
    SendMessageA(g_Music.hwnd, WM_MUSIC_PLAY, 2, (LPARAM)a.c_str());
    ASSERT_EQ(g_Music.run, 1);
    // Roughly real time: 50 ms of sound every 50 ms for three seconds, the thread refilling on its own.
    std::vector<int16_t> out;
    for (int i = 0; i < 60; ++i) {
        std::vector<int16_t> part = Pump(2205);
        out.insert(out.end(), part.begin(), part.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ExpectSameStart(out, IntroThenLoops(intro, loop, out.size()));
    DestroyMusicWindow();
    EXPECT_EQ(g_Music.run, 0);
    EXPECT_TRUE(g_pDirectSound->sounds.empty());
}

} // namespace

} // namespace Music_heavy_test
