// The world of the music tests: a pumped sound device with the music window, files of marked frames, and the
// expected sound of an intro followed by loops.
#pragma once

#include "app/Music.h"
#include "platform/win32/wstring.h"
#include "tests/support/app/SoundTestSupport.h"
#include "tests/support/platform/SoundFixtures.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace musictest {

using soundtest::SoundWorld;

// Stereo frames whose samples tell where they come from: left = base + index, right = -(left).
inline std::vector<int16_t> Marked(int base, int frames) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) {
        auto v = (int16_t)((base + i) % 30000 + 1);
        s.push_back(v);
        s.push_back((int16_t)-v);
    }
    return s;
}

class MusicWorld : public SoundWorld {
  protected:
    void TearDown() override {
        DestroyMusicWindow();
        g_Music.paused = 0;
        g_Music.cap = 10000;
        g_Music.mode = 1;
        g_Music.startTime = 0;
        g_Music.currentPath.clear();
        SoundWorld::TearDown();
    }

    std::u16string Write(const std::string& name, const std::vector<int16_t>& frames) {
        return Utf8ToUtf16(
            dir.write(name, soundfixtures::Wav(2, 44100, 16, soundfixtures::Pcm16(frames))).string());
    }

    // Plays `seconds` of music in 100 ms steps with a refill after each, as the thread does; `stallAt` adds
    // 1/15 s of playing without a refill before that step.
    std::vector<int16_t> Stream(MusicStreamer& m, double seconds, int stallAt = -1) {
        std::vector<int16_t> out;
        int steps = (int)(seconds * 10);
        for (int i = 0; i < steps; ++i) {
            unsigned frames = 4410 + (i == stallAt ? 2940 : 0);
            std::vector<int16_t> part = Pump(frames);
            out.insert(out.end(), part.begin(), part.end());
            EXPECT_TRUE(m.Refill());
        }
        return out;
    }

    testsupport::TempDir dir;
};

inline void ExpectSameStart(const std::vector<int16_t>& got, const std::vector<int16_t>& expected) {
    ASSERT_GE(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i]) {
            FAIL() << "first difference at sample " << i << " (frame " << i / 2 << "): " << got[i]
                   << " instead of " << expected[i];
        }
}

inline std::vector<int16_t> IntroThenLoops(const std::vector<int16_t>& intro,
                                           const std::vector<int16_t>& loop, size_t samples) {
    std::vector<int16_t> e = intro;
    while (e.size() < samples)
        e.insert(e.end(), loop.begin(), loop.end());
    return e;
}

} // namespace musictest
