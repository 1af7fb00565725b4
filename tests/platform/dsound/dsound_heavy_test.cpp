// The mixer on SDL's disk driver in real time: what it renders reaches the file at the buffer's volume.
#include "platform/dsound/dsound.h"

#include "tests/platform/dsound/DsoundTestSupport.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace dsound_heavy_test {

namespace {

using namespace dsoundtest;

// The disk driver writes what the mixer renders to a file: a 1 kHz tone at -1000 comes out 10 dB down.
TEST(DirectSoundDevice, DiskDriverWritesTheAttenuatedTone) {
    testsupport::TempDir dir;
    std::string file = (dir.path() / "out.raw").string();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ASSERT_TRUE(DirectSoundChooseDriverAgain());
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    WAVEFORMATEX f = Pcm(1, 44100, 16);
    std::vector<uint8_t> tone = Bytes16(Sine(1000, 44100, 44100, 20000));
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = (DWORD)tone.size();
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    void *p1, *p2;
    DWORD n1, n2;
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::memcpy(p1, tone.data(), n1);
    b->Unlock(p1, n1, p2, n2);
    b->SetVolume(-1000);
    b->Play(0, 0, DSBPLAY_LOOPING);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    b->Stop();
    b->Release();
    ds->Release();
    ::unsetenv("SDL_DISKAUDIOFILE");

    std::ifstream in(file, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out(raw.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = le_i16(reinterpret_cast<const uint8_t*>(raw.data()) + 2 * i);
    // The output starts before the buffer plays (later on a busy machine): measure whole 1 kHz cycles from
    // 10 ms after the first sound.
    size_t first = 0;
    while (first < out.size() && out[first] == 0)
        ++first;
    first = first / 2 + 441;
    ASSERT_GE(out.size(), 2 * (first + 2205));
    std::vector<int16_t> steady(out.begin() + 2 * first, out.begin() + 2 * (first + 2205));
    double expected = 20000 / std::sqrt(2.0) * std::pow(10.0, -0.5);
    EXPECT_NEAR(20 * std::log10(Rms(steady, 0) / expected), 0.0, 0.2);
    EXPECT_NEAR(20 * std::log10(Rms(steady, 1) / expected), 0.0, 0.2);
}

} // namespace

} // namespace dsound_heavy_test
