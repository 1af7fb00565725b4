// The DirectSound stand-in: buffer semantics, cursors, volume and pan laws, mixing and the SDL drivers.
#include "platform/dsound/dsound.h"

#include "tests/platform/dsound/DsoundTestSupport.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/platform/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace dsound_test {

namespace {

using namespace dsoundtest;

class PumpedSound : public ::testing::Test {
  protected:
    void SetUp() override {
        DirectSoundSetPumpMode(true);
        ASSERT_EQ(DirectSoundCreate8(nullptr, &ds_, nullptr), DS_OK);
        ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override {
        if (ds_)
            ds_->Release();
        DirectSoundSetPumpMode(false);
    }

    IDirectSoundBuffer8* Make(const WAVEFORMATEX& format, const std::vector<uint8_t>& data,
                              DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN) {
        WAVEFORMATEX f = format;
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = flags;
        desc.dwBufferBytes = (DWORD)data.size();
        desc.lpwfxFormat = &f;
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
        if (!b)
            return nullptr;
        IDirectSoundBuffer8* b8 = nullptr;
        EXPECT_EQ(b->QueryInterface(IID_IDirectSoundBuffer8, (void**)&b8), S_OK);
        b->Release();
        Write(b8, 0, data);
        return b8;
    }

    static void Write(IDirectSoundBuffer* b, DWORD offset, const std::vector<uint8_t>& data) {
        void *p1 = nullptr, *p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        ASSERT_EQ(b->Lock(offset, (DWORD)data.size(), &p1, &n1, &p2, &n2, 0), DS_OK);
        std::memcpy(p1, data.data(), n1);
        if (p2)
            std::memcpy(p2, data.data() + n1, n2);
        ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    }

    std::vector<int16_t> Pump(DWORD frames) {
        std::vector<int16_t> out(frames * 2);
        EXPECT_EQ(DirectSoundPump(ds_, frames, out.data()), DS_OK);
        return out;
    }

    static DWORD Status(IDirectSoundBuffer* b) {
        DWORD s = 0xFFFF;
        EXPECT_EQ(b->GetStatus(&s), DS_OK);
        return s;
    }
    static DWORD PlayCursor(IDirectSoundBuffer* b) {
        DWORD p = 0xFFFFFFFF, w = 0;
        EXPECT_EQ(b->GetCurrentPosition(&p, &w), DS_OK);
        return p;
    }

    IDirectSound8* ds_ = nullptr;
};

TEST_F(PumpedSound, StereoBufferAtMixRateComesOutSampleForSample) {
    std::vector<int16_t> samples = {100, -100, 32767, -32768, 5, 6, -7, 8};
    IDirectSoundBuffer8* b = Make(Pcm(2, 44100, 16), Bytes16(samples));
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out = Pump(6);
    std::vector<int16_t> expected = samples;
    expected.resize(12, 0);
    EXPECT_EQ(out, expected);
    b->Release();
}

TEST_F(PumpedSound, VolumeIsAnAmplitudeOfTenToTheVolumeOver2000) {
    // A 1 kHz tone at -1000 (ten decibels down) against the same tone at full volume.
    std::vector<uint8_t> tone = Bytes16(Sine(1000, 44100, 44100, 16000));
    IDirectSoundBuffer8* full = Make(Pcm(1, 44100, 16), tone);
    full->Play(0, 0, DSBPLAY_LOOPING);
    double fullRms = Rms(Pump(8820), 0);
    full->Stop();
    IDirectSoundBuffer8* quiet = Make(Pcm(1, 44100, 16), tone);
    ASSERT_EQ(quiet->SetVolume(-1000), DS_OK);
    quiet->Play(0, 0, DSBPLAY_LOOPING);
    double quietRms = Rms(Pump(8820), 0);
    EXPECT_NEAR(20.0 * std::log10(quietRms / fullRms), -10.0, 0.05);
    ASSERT_EQ(quiet->SetVolume(DSBVOLUME_MIN), DS_OK);
    EXPECT_EQ(Rms(Pump(1000), 0), 0.0);
    LONG v = 0;
    EXPECT_EQ(quiet->GetVolume(&v), DS_OK);
    EXPECT_EQ(v, DSBVOLUME_MIN);
    full->Release();
    quiet->Release();
}

TEST_F(PumpedSound, PanAttenuatesTheFarChannelOnly) {
    std::vector<uint8_t> tone = Bytes16(Sine(1000, 44100, 4410, 10000));
    struct Case {
        LONG pan;
        double leftDb, rightDb;
    } cases[] = {{0, 0, 0}, {-2000, 0, -20}, {2000, -20, 0}, {-600, 0, -6}};
    IDirectSoundBuffer8* b = Make(Pcm(1, 44100, 16), tone);
    b->Play(0, 0, DSBPLAY_LOOPING);
    double ref = Rms(Pump(4410), 0);
    for (const Case& c : cases) {
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        std::vector<int16_t> out = Pump(4410);
        EXPECT_NEAR(20 * std::log10(Rms(out, 0) / ref), c.leftDb, 0.05) << c.pan;
        EXPECT_NEAR(20 * std::log10(Rms(out, 1) / ref), c.rightDb, 0.05) << c.pan;
    }
    ASSERT_EQ(b->SetPan(DSBPAN_LEFT), DS_OK);
    EXPECT_EQ(Rms(Pump(1000), 1), 0.0);
    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
    b->Release();
}

TEST_F(PumpedSound, ControlsThatWereNotAskedForAreUnavailable) {
    IDirectSoundBuffer8* b = Make(Pcm(1, 44100, 16), std::vector<uint8_t>(64), 0);
    EXPECT_EQ(b->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(b->SetPan(100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(b->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
    b->Release();
    b = Make(Pcm(1, 44100, 16), std::vector<uint8_t>(64), DSBCAPS_CTRLVOLUME);
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
    b->Release();
}

TEST_F(PumpedSound, OneShotStopsAtItsEndAndRewinds) {
    IDirectSoundBuffer8* b = Make(Pcm(1, 44100, 16), Bytes16(std::vector<int16_t>(1000, 1000)));
    b->Play(0, 0, 0);
    EXPECT_EQ(Status(b), (DWORD)DSBSTATUS_PLAYING);
    Pump(600);
    EXPECT_EQ(PlayCursor(b), 1200u);
    std::vector<int16_t> out = Pump(600);
    EXPECT_EQ(out[2 * 399], 1000);
    EXPECT_EQ(out[2 * 400], 0);
    EXPECT_EQ(Status(b), 0u);
    EXPECT_EQ(PlayCursor(b), 0u);
    // Played again, it starts over from the beginning.
    b->Play(0, 0, 0);
    Pump(10);
    EXPECT_EQ(PlayCursor(b), 20u);
    b->Release();
}

TEST_F(PumpedSound, LoopingBufferWrapsAndReportsLooping) {
    std::vector<int16_t> ramp(1000);
    for (int i = 0; i < 1000; ++i)
        ramp[i] = (int16_t)i;
    IDirectSoundBuffer8* b = Make(Pcm(1, 44100, 16), Bytes16(ramp));
    b->Play(0, 0, DSBPLAY_LOOPING);
    std::vector<int16_t> out = Pump(2500);
    EXPECT_EQ(Status(b), (DWORD)(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    EXPECT_EQ(PlayCursor(b), 1000u);
    EXPECT_EQ(out[2 * 999], 999);
    EXPECT_EQ(out[2 * 1000], 0);
    EXPECT_EQ(out[2 * 2499], 499);
    b->Release();
}

TEST_F(PumpedSound, StopKeepsThePositionAndPlayResumes) {
    IDirectSoundBuffer8* b = Make(Pcm(2, 44100, 16), std::vector<uint8_t>(4000));
    b->Play(0, 0, 0);
    Pump(100);
    ASSERT_EQ(b->Stop(), DS_OK);
    EXPECT_EQ(Status(b), 0u);
    Pump(100);
    EXPECT_EQ(PlayCursor(b), 400u);
    b->Play(0, 0, 0);
    Pump(100);
    EXPECT_EQ(PlayCursor(b), 800u);
    ASSERT_EQ(b->SetCurrentPosition(2), DS_OK); // aligned down to the frame
    EXPECT_EQ(PlayCursor(b), 0u);
    EXPECT_EQ(b->SetCurrentPosition(4000), DSERR_INVALIDPARAM);
    b->Release();
}

TEST_F(PumpedSound, WriteCursorRunsAheadWhilePlaying) {
    IDirectSoundBuffer8* b = Make(Pcm(2, 44100, 16), std::vector<uint8_t>(44100 * 4));
    DWORD p = 1, w = 1;
    b->GetCurrentPosition(&p, &w);
    EXPECT_EQ(p, 0u);
    EXPECT_EQ(w, 0u);
    b->Play(0, 0, DSBPLAY_LOOPING);
    Pump(1000);
    b->GetCurrentPosition(&p, &w);
    EXPECT_EQ(p, 4000u);
    EXPECT_EQ(w, 4000u + 441 * 4);
    b->Release();
}

TEST_F(PumpedSound, LockReturnsTwoPartsAcrossTheEnd) {
    IDirectSoundBuffer8* b = Make(Pcm(1, 44100, 16), std::vector<uint8_t>(100));
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    ASSERT_EQ(b->Lock(80, 40, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 20u);
    EXPECT_EQ(n2, 20u);
    ASSERT_NE(p2, nullptr);
    // A second lock before the unlock is refused.
    void* q = nullptr;
    DWORD m = 0;
    EXPECT_EQ(b->Lock(0, 4, &q, &m, nullptr, nullptr, 0), DSERR_INVALIDCALL);
    std::memset(p1, 0x11, n1);
    std::memset(p2, 0x22, n2);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DSERR_INVALIDCALL);

    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    ASSERT_EQ(n1, 100u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(p2, nullptr);
    const uint8_t* bytes = static_cast<const uint8_t*>(p1);
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[19], 0x22);
    EXPECT_EQ(bytes[20], 0);
    EXPECT_EQ(bytes[79], 0);
    EXPECT_EQ(bytes[80], 0x11);
    EXPECT_EQ(bytes[99], 0x11);
    // Only the bytes reported back are written.
    std::memset(p1, 0x33, n1);
    ASSERT_EQ(b->Unlock(p1, 2, nullptr, 0), DS_OK);
    ASSERT_EQ(b->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    bytes = static_cast<const uint8_t*>(p1);
    EXPECT_EQ(bytes[1], 0x33);
    EXPECT_EQ(bytes[2], 0x22);
    ASSERT_EQ(b->Unlock(p1, 0, nullptr, 0), DS_OK);

    struct Bad {
        DWORD offset, bytes;
    } bad[] = {{100, 4}, {0, 0}, {0, 101}};
    for (const Bad& c : bad)
        EXPECT_EQ(b->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM) << c.offset;
    b->Release();
}

TEST_F(PumpedSound, LowerRatesAreResampledToTheMixRate) {
    IDirectSoundBuffer8* b = Make(Pcm(1, 22050, 16), Bytes16(std::vector<int16_t>(22050, 3000)));
    b->Play(0, 0, 0);
    std::vector<int16_t> out = Pump(44100);
    EXPECT_EQ(PlayCursor(b), 0u);
    EXPECT_EQ(Status(b), 0u);
    EXPECT_EQ(out[2 * 44000], 3000);
    b->Release();

    // A 440 Hz tone at 22.05 kHz keeps its pitch: count rising zero crossings over one second.
    b = Make(Pcm(1, 22050, 16), Bytes16(Sine(440, 22050, 22050, 8000)));
    b->Play(0, 0, 0);
    out = Pump(44100);
    int crossings = 0;
    for (size_t i = 1; i < 44100; ++i)
        if (out[2 * (i - 1)] < 0 && out[2 * i] >= 0)
            ++crossings;
    EXPECT_NEAR(crossings, 440, 1);
    b->Release();
}

TEST_F(PumpedSound, FrequencyChangesThePlaybackRate) {
    IDirectSoundBuffer8* b = Make(Pcm(1, 44100, 16), std::vector<uint8_t>(44100 * 2), DSBCAPS_CTRLFREQUENCY);
    ASSERT_EQ(b->SetFrequency(88200), DS_OK);
    b->Play(0, 0, DSBPLAY_LOOPING);
    Pump(1000);
    EXPECT_EQ(PlayCursor(b), 4000u);
    DWORD f = 0;
    EXPECT_EQ(b->GetFrequency(&f), DS_OK);
    EXPECT_EQ(f, 88200u);
    ASSERT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    EXPECT_EQ(b->GetFrequency(&f), DS_OK);
    EXPECT_EQ(f, 44100u);
    b->Release();
}

TEST_F(PumpedSound, EightBitSamplesAreUnsignedAroundTheMiddle) {
    IDirectSoundBuffer8* b = Make(Pcm(1, 44100, 8), {128, 255, 0, 192});
    b->Play(0, 0, 0);
    std::vector<int16_t> out = Pump(4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 127 << 8);
    EXPECT_EQ(out[4], -32768);
    EXPECT_EQ(out[6], 64 << 8);
    EXPECT_EQ(out[7], 64 << 8);
    b->Release();
}

TEST_F(PumpedSound, VoicesAddUpAndClip) {
    std::vector<uint8_t> loud = Bytes16(std::vector<int16_t>(100, 30000));
    IDirectSoundBuffer8* a = Make(Pcm(1, 44100, 16), loud);
    IDirectSoundBuffer8* b = Make(Pcm(1, 44100, 16), Bytes16(std::vector<int16_t>(100, -10000)));
    a->Play(0, 0, 0);
    b->Play(0, 0, 0);
    EXPECT_EQ(Pump(1)[0], 20000);
    IDirectSoundBuffer8* c = Make(Pcm(1, 44100, 16), loud);
    c->Play(0, 0, 0);
    b->Stop();
    EXPECT_EQ(Pump(1)[0], 32767);
    a->Release();
    b->Release();
    c->Release();
}

TEST_F(PumpedSound, OutputLevelFollowsTheSamplesAtThePlayCursor) {
    std::vector<int16_t> s(2000, 0);
    for (int i = 1000; i < 2000; ++i)
        s[i] = (i % 2) ? 20000 : -12000;
    IDirectSoundBuffer8* b = Make(Pcm(1, 44100, 16), Bytes16(s));
    DWORD level = 1;
    EXPECT_EQ(b->GetOutputLevel(&level), DS_OK);
    EXPECT_EQ(level, 0u);
    b->Play(0, 0, 0);
    Pump(500);
    b->GetOutputLevel(&level);
    EXPECT_EQ(level, 0u);
    Pump(1000);
    b->GetOutputLevel(&level);
    EXPECT_EQ(level, 20000u);
    // The volume does not change the level: lip sync follows the voice, not the listener's setting.
    b->SetVolume(-3000);
    Pump(100);
    b->GetOutputLevel(&level);
    EXPECT_EQ(level, 20000u);
    Pump(1000);
    b->GetOutputLevel(&level);
    EXPECT_EQ(level, 0u);
    b->Release();
}

TEST_F(PumpedSound, FormatAndCapsDescribeTheBuffer) {
    IDirectSoundBuffer8* b = Make(Pcm(2, 22050, 16), std::vector<uint8_t>(400), DSBCAPS_CTRLVOLUME);
    WAVEFORMATEX f{};
    DWORD written = 0;
    ASSERT_EQ(b->GetFormat(nullptr, 0, &written), DS_OK);
    EXPECT_EQ(written, sizeof(WAVEFORMATEX));
    ASSERT_EQ(b->GetFormat(&f, sizeof(f), &written), DS_OK);
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(f.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.wBitsPerSample, 16);
    DSBCAPS caps{};
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(b->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwBufferBytes, 400u);
    EXPECT_EQ(caps.dwFlags, (DWORD)(DSBCAPS_CTRLVOLUME | DSBCAPS_LOCSOFTWARE));
    caps.dwSize = 4;
    EXPECT_EQ(b->GetCaps(&caps), DSERR_INVALIDPARAM);
    b->Release();

    DSCAPS dc{};
    dc.dwSize = sizeof(dc);
    ASSERT_EQ(ds_->GetCaps(&dc), DS_OK);
    EXPECT_TRUE(dc.dwFlags & DSCAPS_SECONDARY16BIT);
    EXPECT_EQ(dc.dwMaxSecondarySampleRate, 200000u);
}

TEST_F(PumpedSound, BadDescriptionsAreRefused) {
    WAVEFORMATEX good = Pcm(2, 44100, 16);
    struct Case {
        const char* what;
        DWORD size, flags, bytes;
        WAVEFORMATEX format;
        bool withFormat;
        HRESULT expected;
    } cases[] = {
        {"zero size field", 0, 0, 64, good, true, DSERR_INVALIDPARAM},
        {"no format", sizeof(DSBUFFERDESC), 0, 64, good, false, DSERR_INVALIDPARAM},
        {"too small", sizeof(DSBUFFERDESC), 0, 3, good, true, DSERR_INVALIDPARAM},
        {"not PCM", sizeof(DSBUFFERDESC), 0, 64,
         [] {
             auto f = Pcm(2, 44100, 16);
             f.wFormatTag = 0x55;
             return f;
         }(),
         true, DSERR_BADFORMAT},
        {"24-bit", sizeof(DSBUFFERDESC), 0, 64, Pcm(2, 44100, 24), true, DSERR_BADFORMAT},
        {"six channels", sizeof(DSBUFFERDESC), 0, 64, Pcm(6, 44100, 16), true, DSERR_BADFORMAT},
        {"wrong block align", sizeof(DSBUFFERDESC), 0, 64,
         [] {
             auto f = Pcm(2, 44100, 16);
             f.nBlockAlign = 3;
             return f;
         }(),
         true, DSERR_BADFORMAT},
        {"rate 50", sizeof(DSBUFFERDESC), 0, 64, Pcm(1, 50, 16), true, DSERR_BADFORMAT},
        {"32-bit caller size", DSBUFFERDESC_SIZE32, 0, 64, good, true, DS_OK},
    };
    for (Case& c : cases) {
        DSBUFFERDESC desc{};
        desc.dwSize = c.size;
        desc.dwFlags = c.flags;
        desc.dwBufferBytes = c.bytes;
        desc.lpwfxFormat = c.withFormat ? &c.format : nullptr;
        IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
        EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), c.expected) << c.what;
        if (c.expected == DS_OK)
            b->Release();
        else
            EXPECT_EQ(b, nullptr) << c.what;
    }
}

TEST_F(PumpedSound, PrimaryBufferTakesTheOutputFormat) {
    DSBUFFERDESC desc{};
    desc.dwSize = DSBUFFERDESC_SIZE32;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    WAVEFORMATEX f = Pcm(2, 44100, 16);
    ASSERT_EQ(primary->SetFormat(&f), DS_OK);
    WAVEFORMATEX back{};
    ASSERT_EQ(primary->GetFormat(&back, sizeof(back), nullptr), DS_OK);
    EXPECT_EQ(back.nSamplesPerSec, 44100u);
    EXPECT_EQ(back.nAvgBytesPerSec, 176400u);
    IDirectSoundBuffer8* b8 = nullptr;
    EXPECT_EQ(primary->QueryInterface(IID_IDirectSoundBuffer8, (void**)&b8), E_NOINTERFACE);
    ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    EXPECT_EQ(primary->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
    primary->Release();
}

TEST_F(PumpedSound, BuffersOutliveTheirDevice) {
    IDirectSoundBuffer8* b = Make(Pcm(1, 44100, 16), std::vector<uint8_t>(64));
    b->Play(0, 0, DSBPLAY_LOOPING);
    ds_->Release();
    ds_ = nullptr;
    EXPECT_EQ(Status(b), (DWORD)(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    EXPECT_EQ(b->Stop(), DS_OK);
    EXPECT_EQ(b->Release(), 0u);
}

TEST_F(PumpedSound, WritersAndTheMixerRunConcurrently) {
    // The streaming pattern: one thread locks behind the play cursor while another mixes. What the writer
    // writes (samples of 0x0101) must come out of the mix.
    const DWORD size = 44100 * 4 / 4;
    IDirectSoundBuffer8* b = Make(Pcm(2, 44100, 16), std::vector<uint8_t>(size));
    b->Play(0, 0, DSBPLAY_LOOPING);
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        DWORD written = 0;
        while (!stop) {
            DWORD play = 0, write = 0, status = 0;
            b->GetCurrentPosition(&play, &write);
            b->GetStatus(&status);
            DWORD free = (play + size - written) % size;
            if (free > 4096) {
                void *p1, *p2;
                DWORD n1, n2;
                if (b->Lock(written, free, &p1, &n1, &p2, &n2, 0) == DS_OK) {
                    std::memset(p1, 1, n1);
                    if (p2)
                        std::memset(p2, 1, n2);
                    b->Unlock(p1, n1, p2, n2);
                    written = play;
                    ++writes;
                }
            }
            std::this_thread::yield();
        }
    });
    // At least 400 rounds together; then on until the written samples were heard (a busy machine may start
    // the writer late), for at most half a minute.
    bool heard = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; (i < 400 || !heard) && std::chrono::steady_clock::now() < deadline; ++i)
        for (int16_t sample : Pump(256))
            heard = heard || sample == 0x0101;
    stop = true;
    writer.join();
    EXPECT_GT(writes.load(), 0);
    EXPECT_TRUE(heard) << "the written bytes never reached the mix";
    b->Release();
}

TEST(DirectSoundDevice, EnumerationStartsWithThePrimaryDriverWithoutAnId) {
    DirectSoundSetPumpMode(true);
    struct Seen {
        int calls = 0;
        bool firstHadNoId = false;
    } seen;
    auto cb = [](LPGUID guid, LPCSTR desc, LPCSTR, LPVOID ctx) -> BOOL {
        auto* s = static_cast<Seen*>(ctx);
        if (s->calls++ == 0)
            s->firstHadNoId = guid == nullptr && std::string(desc) == "Primary Sound Driver";
        return TRUE;
    };
    EXPECT_EQ(DirectSoundEnumerateA(cb, &seen), DS_OK);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(seen.firstHadNoId);
    DirectSoundSetPumpMode(false);
    EXPECT_EQ(DirectSoundEnumerateA(nullptr, nullptr), DSERR_INVALIDPARAM);
}

TEST(DirectSoundDevice, UnknownDeviceIdHasNoDriver) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(DirectSoundChooseDriverAgain());
    GUID id = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    IDirectSound8* ds = reinterpret_cast<IDirectSound8*>(1);
    EXPECT_EQ(DirectSoundCreate8(&id, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
}

// A device that consumes sound in real time ends a one-shot sound on its own.
void ExpectOneShotEndsOnItsOwn(IDirectSound8* ds) {
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    EXPECT_EQ(DirectSoundPump(ds, 10, nullptr), DSERR_INVALIDCALL);
    WAVEFORMATEX f = Pcm(1, 44100, 16);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwBufferBytes = 4410 * 2; // 100 ms
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    b->Play(0, 0, 0);
    DWORD status = DSBSTATUS_PLAYING;
    testsupport::WaitFor([&] {
        b->GetStatus(&status);
        return !(status & DSBSTATUS_PLAYING);
    });
    EXPECT_EQ(status, 0u);
    b->Release();
}

// Without a driver (or an output it can open) the device still plays, into silence, at the real pace.
TEST(DirectSoundDevice, MissingDriverFallsBackToSilentOutput) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_TRUE(DirectSoundChooseDriverAgain());
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    ExpectOneShotEndsOnItsOwn(ds);
    ds->Release();
    // The driver is chosen once: listing devices and making more of them tries no other.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto count = [](LPGUID, LPCSTR, LPCSTR, LPVOID ctx) -> BOOL {
        ++*static_cast<int*>(ctx);
        return TRUE;
    };
    int devices = 0;
    EXPECT_EQ(DirectSoundEnumerateA(count, &devices), DS_OK);
    EXPECT_EQ(devices, 1); // the primary driver only
    ::unsetenv("SDL_AUDIODRIVER");
}

TEST(DirectSoundDevice, DummyDriverPlaysOneShotsToTheirEnd) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(DirectSoundChooseDriverAgain());
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    EXPECT_FALSE(DirectSoundChooseDriverAgain()); // not while an output is open
    ExpectOneShotEndsOnItsOwn(ds);
    ds->Release();
}

} // namespace

} // namespace dsound_test
