// The DirectSound layer: device set-up, sounds and their lists, volumes, timers for release and fades.
#include "app/DirectSound.h"

#include "platform/user/TimerQueue.h"
#include "platform/win32/debug.h"
#include "platform/win32/time.h"
#include "platform/win32/wstring.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "tests/support/platform/SoundFixtures.h"
#include "tests/support/app/SoundTestSupport.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace DirectSound_test {

using namespace soundtest;

namespace {

WAVEFORMATEX Pcm16(WORD channels, DWORD rate) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = (WORD)(channels * 2);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

DSSound* MakeSound(unsigned bytes, int flags = 0, const void* data = nullptr,
                   WAVEFORMATEX f = Pcm16(1, 44100)) {
    DSSound* s = nullptr;
    EXPECT_EQ(DirectSound::CreateBuffer(&s, flags, &f, data, bytes), S_OK);
    return s;
}

LONG BufferVolume(DSSound* s) {
    LONG v = 1;
    EXPECT_EQ(s->buffer->GetVolume(&v), DS_OK);
    return v;
}

bool Listed(DSSound* s) {
    for (DSSound* x : g_pDirectSound->sounds)
        if (x == s)
            return true;
    return false;
}

bool TimerOf(DSSound* s) {
    return platform::user::GetTimerQueue().Exists(g_pDirectSound->window,
                                                  (UINT_PTR)(s->id + DSSound::kTimerBase));
}

using DirectSoundLayer = SoundWorld;

TEST_F(DirectSoundLayer, InitializeMakesTheDeviceWithItsPrimaryBuffer) {
    ASSERT_NE(g_pDirectSound, nullptr);
    EXPECT_NE(g_pDirectSound->device, nullptr);
    EXPECT_NE(g_pDirectSound->primary, nullptr);
    EXPECT_EQ(g_pDirectSound->window, window);
    // Pumped devices have no device id: only the primary driver was listed, and it is skipped.
    EXPECT_FALSE(g_pDirectSound->hasDeviceId);
    EXPECT_TRUE(g_SoundDevices.empty());
    WAVEFORMATEX f{};
    ASSERT_EQ(g_pDirectSound->primary->GetFormat(&f, sizeof(f), nullptr), DS_OK);
    EXPECT_EQ(f.nSamplesPerSec, 44100u);
    EXPECT_EQ(f.nBlockAlign, 4);
}

HRESULT FailingFactory(LPCGUID, LPDIRECTSOUND8* ds, LPUNKNOWN) {
    *ds = nullptr;
    return DSERR_NODRIVER;
}

TEST_F(DirectSoundLayer, FailedInitializeLeavesNoDeviceAndLogs) {
    DSSound* s = MakeSound(64);
    ASSERT_NE(s, nullptr);
    DirectSound::SetDeviceFactoryForTesting(FailingFactory);
    HRESULT hr = DirectSound::Initialize(window);
    DirectSound::SetDeviceFactoryForTesting(nullptr);
    EXPECT_EQ(hr, DSERR_NODRIVER);
    EXPECT_EQ(g_pDirectSound, nullptr);
    EXPECT_NE(log.find("DirectSound::Initialize: DSERR_NODRIVER"), std::string::npos) << log;
    DSSound* none = reinterpret_cast<DSSound*>(1);
    WAVEFORMATEX f = Pcm16(1, 44100);
    EXPECT_EQ(DirectSound::CreateBuffer(&none, 0, &f, nullptr, 64), E_FAIL);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(DirectSound::PlayWave(0, u"x.wav", 0, 1.0f), E_FAIL);
}

TEST_F(DirectSoundLayer, EnumerationStopsAtTheFirstDeviceWithAnIdAndRecordsIt) {
    GUID id = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(DirectSound::EnumDeviceCallback(nullptr, "Primary Sound Driver", "", g_pDirectSound), TRUE);
    EXPECT_TRUE(g_SoundDevices.empty());
    EXPECT_EQ(DirectSound::EnumDeviceCallback(&id, "Speakers", "pulseaudio", g_pDirectSound), FALSE);
    ASSERT_EQ(g_SoundDevices.size(), 1u);
    EXPECT_EQ(g_SoundDevices[0].name, "Speakers");
    EXPECT_EQ(g_SoundDevices[0].file, "pulseaudio");
    EXPECT_TRUE(g_pDirectSound->hasDeviceId);
    EXPECT_EQ(g_pDirectSound->deviceId, id);
    EXPECT_NE(log.find("Sound Driver Name: Speakers"), std::string::npos);
    EXPECT_NE(log.find("Driver File Name: pulseaudio"), std::string::npos);
    EXPECT_NE(log.find("Driver Version: 0.00.00.0000"), std::string::npos);
}

TEST_F(DirectSoundLayer, CreatedSoundsAreListedInOrderWithGrowingIds) {
    std::vector<int16_t> samples = {100, 200, 300, 400};
    DSSound* a = MakeSound(8, DSBCAPS_CTRLPAN, samples.data());
    DSSound* b = MakeSound(8);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->references, 1);
    EXPECT_EQ(b->id, a->id + 1);
    EXPECT_EQ(a->owner, g_pDirectSound);
    EXPECT_EQ(a->bufferFlags, DSBCAPS_CTRLPAN);
    EXPECT_EQ(g_pDirectSound->sounds.front(), a);
    EXPECT_EQ(g_pDirectSound->sounds.back(), b);
    DSBCAPS caps{};
    caps.dwSize = sizeof(caps);
    a->buffer->GetCaps(&caps);
    EXPECT_TRUE(caps.dwFlags & DSBCAPS_CTRLVOLUME);
    EXPECT_TRUE(caps.dwFlags & DSBCAPS_GLOBALFOCUS);
    a->buffer->Play(0, 0, 0);
    std::vector<int16_t> out = Pump(4);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[6], 400);
    a->Release();
    EXPECT_FALSE(Listed(a));
    EXPECT_EQ(g_pDirectSound->sounds.size(), 1u);
    b->Release();
}

// A device that refuses buffers with global focus, as some systems do.
class NoGlobalFocusDevice : public IDirectSound8 {
  public:
    explicit NoGlobalFocusDevice(IDirectSound8* inner) : inner_(inner) {}
    HRESULT QueryInterface(REFIID iid, void** out) override { return inner_->QueryInterface(iid, out); }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        if (--refs_ == 0) {
            inner_->Release();
            delete this;
            return 0;
        }
        return refs_;
    }
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* b, LPUNKNOWN o) override {
        if (desc->dwFlags & DSBCAPS_GLOBALFOCUS) {
            ++refused;
            return DSERR_INVALIDCALL;
        }
        return inner_->CreateSoundBuffer(desc, b, o);
    }
    HRESULT GetCaps(LPDSCAPS c) override { return inner_->GetCaps(c); }
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER a, LPDIRECTSOUNDBUFFER* b) override {
        return inner_->DuplicateSoundBuffer(a, b);
    }
    HRESULT SetCooperativeLevel(HWND w, DWORD l) override { return inner_->SetCooperativeLevel(w, l); }
    HRESULT Compact() override { return DS_OK; }
    HRESULT GetSpeakerConfig(LPDWORD c) override { return inner_->GetSpeakerConfig(c); }
    HRESULT SetSpeakerConfig(DWORD c) override { return inner_->SetSpeakerConfig(c); }
    HRESULT Initialize(LPCGUID g) override { return inner_->Initialize(g); }
    HRESULT VerifyCertification(LPDWORD c) override { return inner_->VerifyCertification(c); }
    static inline int refused = 0;

  private:
    ~NoGlobalFocusDevice() override = default;
    IDirectSound8* inner_;
    ULONG refs_ = 1;
};

HRESULT NoGlobalFocusFactory(LPCGUID g, LPDIRECTSOUND8* ds, LPUNKNOWN o) {
    IDirectSound8* inner = nullptr;
    HRESULT hr = DirectSoundCreate8(g, &inner, o);
    *ds = SUCCEEDED(hr) ? new NoGlobalFocusDevice(inner) : nullptr;
    return hr;
}

TEST_F(DirectSoundLayer, CreateBufferRetriesWithoutGlobalFocus) {
    DirectSound::SetDeviceFactoryForTesting(NoGlobalFocusFactory);
    ASSERT_EQ(DirectSound::Initialize(window), S_OK);
    DirectSound::SetDeviceFactoryForTesting(nullptr);
    NoGlobalFocusDevice::refused = 0;
    DSSound* s = MakeSound(64);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(NoGlobalFocusDevice::refused, 1);
    EXPECT_EQ(log.find("DirectSound::CreateBuffer"), std::string::npos);
    s->Release();
}

TEST_F(DirectSoundLayer, BadFormatIsALoggedFailureThatLeavesNothingBehind) {
    WAVEFORMATEX f = Pcm16(1, 44100);
    f.wBitsPerSample = 24;
    DSSound* s = reinterpret_cast<DSSound*>(1);
    EXPECT_EQ(DirectSound::CreateBuffer(&s, 0, &f, nullptr, 64), DSERR_BADFORMAT);
    EXPECT_EQ(s, nullptr);
    EXPECT_TRUE(g_pDirectSound->sounds.empty());
    EXPECT_NE(log.find("DirectSound::CreateBuffer: DSERR_BADFORMAT"), std::string::npos);
}

TEST_F(DirectSoundLayer, VolumeIsLimitedBySoundAndDevice) {
    DSSound* s = MakeSound(64);
    EXPECT_EQ(BufferVolume(s), 0);
    EXPECT_EQ(s->SetVolume(0), 0); // unchanged: nothing happens
    ASSERT_EQ(s->SetVolume(-2000), DS_OK);
    EXPECT_EQ(BufferVolume(s), -2000);
    ASSERT_EQ(s->SetVolume(500), DS_OK);
    EXPECT_EQ(BufferVolume(s), 0);
    EXPECT_EQ(s->volume, 500);
    s->soundLimit = -700;
    s->SetVolume(-100);
    EXPECT_EQ(BufferVolume(s), -700);
    g_pDirectSound->deviceLimit = -900;
    s->SetVolume(-200);
    EXPECT_EQ(BufferVolume(s), -900);
    s->SetVolume(-20000);
    EXPECT_EQ(BufferVolume(s), DSBVOLUME_MIN);
    DSSound* later = MakeSound(64);
    EXPECT_EQ(BufferVolume(later), -900);
    later->Release();
    s->Release();
}

TEST_F(DirectSoundLayer, LengthAndRemainingTime) {
    DSSound* s = MakeSound(44100); // half a second of 16-bit mono
    double t = -1;
    ASSERT_EQ(s->GetLength(&t), S_OK);
    EXPECT_DOUBLE_EQ(t, 0.5);
    ASSERT_EQ(s->GetRemainingTime(&t), S_OK);
    EXPECT_DOUBLE_EQ(t, 0.5);
    s->buffer->Play(0, 0, 0);
    Pump(11025);
    ASSERT_EQ(s->GetRemainingTime(&t), S_OK);
    EXPECT_DOUBLE_EQ(t, 0.25);
    unsigned cursor = 0;
    EXPECT_EQ(s->GetCurrentPosition(&cursor), 0);
    EXPECT_EQ(cursor, 22050u);
    EXPECT_EQ(s->GetStatus(), (DWORD)DSBSTATUS_PLAYING);
    s->buffer->Play(0, 0, DSBPLAY_LOOPING);
    ASSERT_EQ(s->GetRemainingTime(&t), S_OK);
    EXPECT_EQ(t, std::numeric_limits<double>::infinity());
    EXPECT_EQ(s->GetStatus(), (DWORD)(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    s->Release();
}

// A buffer that reports a compressed format.
class MpegFormatBuffer : public DelegatingBuffer {
  public:
    using DelegatingBuffer::DelegatingBuffer;
    HRESULT GetFormat(LPWAVEFORMATEX f, DWORD size, LPDWORD written) override {
        HRESULT hr = inner->GetFormat(f, size, written);
        f->wFormatTag = WAVE_FORMAT_MPEGLAYER3;
        return hr;
    }
};

TEST_F(DirectSoundLayer, LengthOfACompressedBufferIsABadFormat) {
    DSSound* s = MakeSound(64);
    s->buffer = new MpegFormatBuffer(s->buffer);
    double t = 5;
    EXPECT_EQ(s->GetLength(&t), DSERR_BADFORMAT);
    EXPECT_EQ(t, 0.0);
    s->Release();
}

TEST_F(DirectSoundLayer, NamesAreCopies) {
    DSSound* s = MakeSound(64);
    std::u16string text = u"voice01";
    ASSERT_EQ(s->SetName(text.c_str()), S_OK);
    text[0] = u'X';
    EXPECT_EQ(std::u16string(s->name), u"voice01");
    EXPECT_EQ(s->SetName(nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(s->name, nullptr);
    s->Release();
}

TEST_F(DirectSoundLayer, PlayAndDeleteRemovesTheSoundAfterItEnds) {
    DSSound* s = MakeSound(4410 * 2); // 100 ms
    ASSERT_EQ(s->PlayAndDelete(), DS_OK);
    EXPECT_TRUE(TimerOf(s));
    Advance(1000);
    EXPECT_TRUE(Listed(s)); // still playing: nothing was mixed yet
    Pump(4410);
    Advance(999);
    EXPECT_TRUE(Listed(s));
    Advance(1);
    EXPECT_TRUE(g_pDirectSound->sounds.empty());
    EXPECT_EQ(platform::user::GetTimerQueue().Count(), 0u);
}

TEST_F(DirectSoundLayer, PlayAndReleaseGivesUpOneReference) {
    DSSound* s = MakeSound(400);
    s->AddRef();
    ASSERT_EQ(s->PlayAndRelease(), DS_OK);
    Pump(400);
    Advance(1000);
    EXPECT_TRUE(Listed(s));
    EXPECT_EQ(s->references, 1);
    EXPECT_FALSE(TimerOf(s));
    s->Release();
    EXPECT_TRUE(g_pDirectSound->sounds.empty());

    DSSound* only = MakeSound(400);
    only->PlayAndRelease();
    Pump(400);
    Advance(1000);
    EXPECT_TRUE(g_pDirectSound->sounds.empty());
}

TEST_F(DirectSoundLayer, FadeReachesItsTargetInOneHundredSteps) {
    DSSound* s = MakeSound(64);
    s->SetVolume(-100);
    s->FadeVolume(-1155, 2000); // steps of (-1155 + 100) / 100 = -10, every 20 ms
    for (int i = 0; i < 99; ++i)
        Advance(20);
    EXPECT_EQ(s->volume, -100 - 99 * 10);
    EXPECT_EQ(BufferVolume(s), -1090);
    EXPECT_TRUE(TimerOf(s));
    Advance(20);
    EXPECT_EQ(s->volume, -1155);
    EXPECT_EQ(BufferVolume(s), -1155);
    EXPECT_FALSE(TimerOf(s));

    // A fade to the current volume still takes its hundred ticks.
    s->FadeVolume(-1155, 1000);
    for (int i = 0; i < 99; ++i)
        Advance(10);
    EXPECT_TRUE(TimerOf(s));
    Advance(10);
    EXPECT_FALSE(TimerOf(s));
    EXPECT_EQ(s->volume, -1155);
    s->Release();
}

TEST_F(DirectSoundLayer, FadeDoesNotCancelTheReleaseOfAOneShot) {
    DSSound* s = MakeSound(4410 * 2);
    s->PlayAndDelete();
    s->FadeVolume(-3000, 100000); // a fade far longer than the sound
    Pump(4410);
    Advance(1000);
    EXPECT_TRUE(g_pDirectSound->sounds.empty());

    // The other order: the fade ends first and the end check goes on.
    DSSound* t = MakeSound(44100 * 2);
    t->FadeVolume(-500, 1000);
    t->PlayAndDelete();
    for (int i = 0; i < 100; ++i)
        Advance(10);
    EXPECT_EQ(t->volume, -500);
    EXPECT_TRUE(TimerOf(t));
    Pump(44100);
    Advance(1000);
    EXPECT_TRUE(g_pDirectSound->sounds.empty());
}

TEST_F(DirectSoundLayer, ReleasingTheDeviceDestroysEverySoundAndTimer) {
    DSSound* a = MakeSound(4410);
    DSSound* b = MakeSound(4410);
    a->PlayAndDelete();
    b->FadeVolume(-1000, 1000);
    EXPECT_EQ(platform::user::GetTimerQueue().Count(), 2u);
    g_pDirectSound->Release();
    EXPECT_TRUE(g_pDirectSound->sounds.empty());
    EXPECT_EQ(platform::user::GetTimerQueue().Count(), 0u);
    EXPECT_EQ(g_pDirectSound->device, nullptr);
}

TEST_F(DirectSoundLayer, DeletingTheDeviceObjectReleasesItFirst) {
    DSSound* s = MakeSound(4410);
    s->PlayAndDelete();
    DeleteDirectSound(g_pDirectSound);
    g_pDirectSound = nullptr;
    EXPECT_EQ(platform::user::GetTimerQueue().Count(), 0u);
}

TEST_F(DirectSoundLayer, WaveBuffersAndPlayWaveDecodeFiles) {
    testsupport::TempDir dir;
    std::string pcm = soundfixtures::Pcm16(std::vector<int16_t>(441, 1000));
    std::u16string path = Utf8ToUtf16(dir.write("a.wav", soundfixtures::Wav(1, 44100, 16, pcm)).string());
    DSSound* s = nullptr;
    ASSERT_EQ(DirectSound::CreateWaveBuffer(path.c_str(), &s, 0, 2000, 1.0f), S_OK);
    DSBCAPS caps{};
    caps.dwSize = sizeof(caps);
    s->buffer->GetCaps(&caps);
    EXPECT_EQ(caps.dwBufferBytes, 2000u);
    s->Release();

    ASSERT_EQ(DirectSound::PlayWave(-500, path.c_str(), 0, 1.0f), S_OK);
    ASSERT_EQ(g_pDirectSound->sounds.size(), 1u);
    DSSound* played = g_pDirectSound->sounds.front();
    EXPECT_EQ(played->volume, -500);
    EXPECT_EQ(played->GetStatus(), (DWORD)DSBSTATUS_PLAYING);
    Pump(441);
    Advance(1000);
    EXPECT_TRUE(g_pDirectSound->sounds.empty());

    std::u16string missing = Utf8ToUtf16((dir.path() / "missing.wav").string());
    EXPECT_EQ(DirectSound::PlayWave(0, missing.c_str(), 0, 1.0f), E_FAIL);
    EXPECT_NE(log.find("DirectSound::CreateWaveBuffer: E_FAIL \"" + Utf16ToUtf8(missing) + "\""),
              std::string::npos)
        << log;

    std::u16string bad = Utf8ToUtf16(dir.write("bad.wav", "RIFF0000WAVEjunk").string());
    EXPECT_EQ(DirectSound::PlayWave(0, bad.c_str(), 0, 1.0f), E_FAIL);
    EXPECT_NE(log.find("dslib:WAV Error(" + Utf16ToUtf8(bad) + ")"), std::string::npos) << log;
}

TEST_F(DirectSoundLayer, WaveBuffersTakePathsLongerThanMaxPath) {
    testsupport::TempDir dir;
    std::string deep(40, 'd');
    std::string relative = deep + "/" + deep + "/" + deep + "/" + deep + "/" + deep + "/" + deep + "/x.wav";
    std::u16string path = Utf8ToUtf16(
        dir.write(relative, soundfixtures::Wav(1, 44100, 16, soundfixtures::Pcm16({1, 2}))).string());
    ASSERT_GT(path.size(), (size_t)MAX_PATH);
    DSSound* s = nullptr;
    ASSERT_EQ(DirectSound::CreateWaveBuffer(path.c_str(), &s, 0, 0, 1.0f), S_OK);
    s->Release();
}

TEST(SoundVolumeScale, GainAndVolumeConversions) {
    using namespace quillon::sound;
    struct G {
        double gain;
        int volume;
    } gains[] = {{0.5, -999},    {0.25, -1998}, {0.95, -73}, {0.0001, -10000},      {0.0, -10000},
                 {-1.0, -10000}, {1.0, 0},      {2.0, 0},    {std::nan(""), -10000}};
    for (const G& g : gains)
        EXPECT_EQ(gain_to_volume(g.gain), g.volume) << g.gain;
    EXPECT_EQ(volume_to_gain(-10000), 0.0);
    EXPECT_EQ(volume_to_gain(0), 1.0);
    EXPECT_EQ(volume_to_gain(50), 1.0);
    EXPECT_NEAR(volume_to_gain(-999), 0.5, 0.001);
    EXPECT_EQ(scale_volume(-10000, 0.5), -10000);
    EXPECT_EQ(scale_volume(0, 0.5), -999);
    EXPECT_EQ(scale_volume(100, 0.25), -1998);
    EXPECT_NEAR(scale_volume(-999, 0.5), -1998, 1);
}

TEST(SoundVolumeScale, PanPositions) {
    using namespace quillon::sound;
    struct P {
        double position;
        int pan;
    } pans[] = {{0.0, 0},     {-1.0, -10000}, {-2.0, -10000}, {-0.5, -999},
                {1.0, 10000}, {0.5, 999},     {0.75, 1998}};
    for (const P& p : pans)
        EXPECT_EQ(pan_from_position(p.position), p.pan) << p.position;
}

} // namespace

} // namespace DirectSound_test
