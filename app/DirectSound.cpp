// The program's DirectSound layer: device object, sounds, their timers and the volume scale.
#include "app/DirectSound.h"

#include "app/SoundDecoder.h"
#include "platform/user/winuser_timer.h"
#include "platform/win32/memory.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

std::vector<SoundDeviceInfo> g_SoundDevices;
DirectSound* g_pDirectSound = nullptr;

namespace {

DirectSound::DeviceFactory g_direct_sound_factory = nullptr;

int Clamp(long long v, int lo, int hi) {
    return (int)std::min<long long>(std::max<long long>(v, lo), hi);
}

// Truncates toward zero; NaN behaves as the processor's "integer indefinite", the most negative value.
long long Trunc(double v) {
    if (std::isnan(v) || v < -9.2e18)
        return std::numeric_limits<long long>::min();
    if (v > 9.2e18)
        return std::numeric_limits<long long>::max();
    return (long long)v;
}

constexpr double kVolumeCurve = 3320.0000000000005;

DSSound* FindSound(DirectSound* ds, int id) {
    if (!ds)
        return nullptr;
    for (DSSound* s : ds->sounds)
        if (s->id == id)
            return s;
    return nullptr;
}

} // namespace

CriticalSection& SoundLock() {
    // Never destroyed: sounds may still be released by destructors of static objects at exit.
    static CriticalSection* lock = new CriticalSection();
    return *lock;
}

// --- Volume scale
// -------------------------------------------------------------------------------------------
namespace quillon::sound {

int gain_to_volume(double gain) {
    if (gain <= 0.0 || std::isnan(gain))
        return DSBVOLUME_MIN;
    if (gain >= 1.0)
        return 0;
    return Clamp(Trunc(std::log10(gain) * kVolumeCurve), DSBVOLUME_MIN, 0);
}

double volume_to_gain(int volume) {
    if (volume < -9999)
        return 0.0;
    if (volume >= 0)
        return 1.0;
    return std::clamp(std::pow(10.0, volume / 100.0 / 33.2), 0.0, 1.0);
}

int scale_volume(int volume, double factor) {
    if (volume <= DSBVOLUME_MIN)
        return DSBVOLUME_MIN;
    if (volume >= 0)
        return gain_to_volume(factor);
    return gain_to_volume(volume_to_gain(volume) * factor);
}

int pan_from_position(double p) {
    if (p == 0.0)
        return 0;
    if (p <= -1.0)
        return DSBPAN_LEFT;
    if (p < 0.0)
        return Clamp(Trunc(std::log10(p + 1.0) * kVolumeCurve), DSBPAN_LEFT, 0);
    if (p >= 1.0)
        return DSBPAN_RIGHT;
    if (p > 0.0)
        return Clamp(Trunc(std::log10(1.0 - p) * -kVolumeCurve), 0, DSBPAN_RIGHT);
    return 0;
}

} // namespace quillon::sound

// --- DirectSound
// ----------------------------------------------------------------------------------------------
void DirectSound::SetDeviceFactoryForTesting(DeviceFactory factory) {
    g_direct_sound_factory = factory;
}

void DeleteDirectSound(DirectSound* ds) {
    if (!ds)
        return;
    // Release is idempotent: a caller that skipped it still closes the device and destroys the sounds.
    ds->Release();
    delete ds;
}

BOOL CALLBACK DirectSound::EnumDeviceCallback(LPGUID guid, LPCSTR description, LPCSTR module,
                                              LPVOID context) {
    auto* ds = static_cast<DirectSound*>(context);
    if (!guid)
        return TRUE;
    LPDIRECTSOUND8 test = nullptr;
    DeviceFactory create = g_direct_sound_factory ? g_direct_sound_factory : DirectSoundCreate8;
    if (FAILED(create(guid, &test, nullptr)) || !test)
        return TRUE;
    test->Release();

    // There are no endpoint properties or driver version blocks here: the device name and the audio driver
    // stand in for them.
    SoundDeviceInfo info;
    info.name = description ? description : "";
    info.file = module ? module : "";
    ds->hasDeviceId = true;
    ds->deviceId = *guid;
    g_SoundDevices.push_back(info);
    quillon::log_print("Sound Driver Name: %s", info.name.c_str());
    if (!info.file.empty())
        quillon::log_print("Driver File Name: %s", info.file.c_str());
    quillon::log_print("Driver Version: %d.%02d.%02d.%04d", (info.versionHigh >> 16) & 0xFFFF,
                       info.versionHigh & 0xFFFF, (info.versionLow >> 16) & 0xFFFF, info.versionLow & 0xFFFF);
    return FALSE;
}

HRESULT DirectSound::Initialize(HWND window) {
    if (g_pDirectSound) {
        g_pDirectSound->Release();
        delete g_pDirectSound;
        g_pDirectSound = nullptr;
    }
    auto* ds = new DirectSound();
    g_pDirectSound = ds;
    g_SoundDevices.clear();

    DirectSoundEnumerateA(EnumDeviceCallback, ds);
    ds->window = window;
    DeviceFactory create = g_direct_sound_factory ? g_direct_sound_factory : DirectSoundCreate8;
    HRESULT hr = create(ds->hasDeviceId ? &ds->deviceId : nullptr, &ds->device, nullptr);
    if (SUCCEEDED(hr))
        hr = ds->device->SetCooperativeLevel(window, DSSCL_PRIORITY);
    if (SUCCEEDED(hr)) {
        DSBUFFERDESC desc{};
        desc.dwSize = DSBUFFERDESC_SIZE32;
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
        hr = ds->device->CreateSoundBuffer(&desc, &ds->primary, nullptr);
    }
    if (SUCCEEDED(hr)) {
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = 2;
        f.nSamplesPerSec = 44100;
        f.wBitsPerSample = 16;
        f.nBlockAlign = 4;
        f.nAvgBytesPerSec = 176400;
        hr = ds->primary->SetFormat(&f);
    }
    if (FAILED(hr)) {
        quillon::log_print("%s: %s", "DirectSound::Initialize", HResultName(hr));
        ds->Release();
        delete ds;
        g_pDirectSound = nullptr;
    }
    return hr;
}

void DirectSound::Release() {
    CriticalSectionLock lock(SoundLock());
    while (!sounds.empty())
        sounds.front()->Destroy();
    if (primary) {
        primary->Release();
        primary = nullptr;
    }
    if (device) {
        device->Release();
        device = nullptr;
    }
}

HRESULT DirectSound::CreateBuffer(DSSound** out, int flags, const WAVEFORMATEX* format, const void* data,
                                  unsigned bytes) {
    if (out)
        *out = nullptr;
    CriticalSectionLock lock(SoundLock());
    DirectSound* ds = g_pDirectSound;
    if (!ds || !ds->device || !out || !format)
        return E_FAIL;
    auto* sound = new (std::nothrow) DSSound();
    if (!sound)
        return E_OUTOFMEMORY;

    WAVEFORMATEX f = *format;
    DSBUFFERDESC desc{};
    desc.dwSize = DSBUFFERDESC_SIZE32;
    desc.dwFlags = (DWORD)flags | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* buffer = nullptr;
    HRESULT hr = ds->device->CreateSoundBuffer(&desc, &buffer, nullptr);
    if (FAILED(hr)) {
        desc.dwFlags &= ~(DWORD)DSBCAPS_GLOBALFOCUS;
        hr = ds->device->CreateSoundBuffer(&desc, &buffer, nullptr);
        if (FAILED(hr))
            quillon::log_print("%s: %s", "DirectSound::CreateBuffer", HResultName(hr));
    }
    if (SUCCEEDED(hr) && data) {
        void *p1 = nullptr, *p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        if (SUCCEEDED(buffer->Lock(0, bytes, &p1, &n1, &p2, &n2, 0))) {
            const auto* src = static_cast<const uint8_t*>(data);
            std::copy(src, src + n1, static_cast<uint8_t*>(p1));
            if (p2)
                std::copy(src + n1, src + n1 + n2, static_cast<uint8_t*>(p2));
            buffer->Unlock(p1, n1, p2, n2);
        }
    }
    if (SUCCEEDED(hr)) {
        hr = buffer->QueryInterface(IID_IDirectSoundBuffer8, (void**)&sound->buffer);
        if (FAILED(hr))
            quillon::log_print("%s: %s", "DirectSound::CreateBuffer", HResultName(hr));
    }
    if (SUCCEEDED(hr)) {
        ds->sounds.push_back(sound);
        sound->id = ds->nextId++;
        sound->owner = ds;
        sound->bufferFlags = flags;
        sound->buffer->SetVolume(std::max(ds->deviceLimit, DSBVOLUME_MIN));
        *out = sound;
    }
    if (buffer)
        buffer->Release();
    if (!*out)
        sound->Destroy();
    return hr;
}

HRESULT DirectSound::CreateWaveBuffer(const WCHAR* path, DSSound** out, int flags, unsigned bytes,
                                      float gain) {
    if (out)
        *out = nullptr;
    // The whole path is used: paths here may be longer than MAX_PATH.
    const WCHAR* name = path ? path : u"";
    WAVEFORMATEX format{};
    void* data = nullptr;
    unsigned decoded = DecodeSoundFile(name, &format, &data, bytes, gain);
    HRESULT hr = E_FAIL;
    if (decoded > 0)
        hr = CreateBuffer(out, flags, &format, data, std::max(bytes, decoded));
    if (FAILED(hr))
        quillon::log_print_w(u"%S: %S \"%s\"", "DirectSound::CreateWaveBuffer", HResultName(hr), name);
    if (data)
        LocalFree(data);
    return hr;
}

HRESULT DirectSound::PlayWave(int volume, const WCHAR* path, int flags, float gain) {
    if (!g_pDirectSound)
        return E_FAIL;
    DSSound* sound = nullptr;
    HRESULT hr = CreateWaveBuffer(path, &sound, flags, 0, gain);
    if (FAILED(hr))
        return hr;
    if (volume != 0)
        sound->SetVolume(volume);
    return sound->PlayAndDelete();
}

// --- DSSound
// --------------------------------------------------------------------------------------------------
DSSound::~DSSound() = default;

int DSSound::Release() {
    int left = --references;
    if (left == 0)
        Destroy();
    return left;
}

HRESULT DSSound::SetVolume(int v) {
    if (v == volume)
        return 0;
    volume = v;
    if (!buffer)
        return DSERR_INVALIDCALL;
    int limit = owner ? owner->deviceLimit : 0;
    return buffer->SetVolume(std::max(std::min({v, soundLimit, limit}), DSBVOLUME_MIN));
}

HRESULT DSSound::SetName(const WCHAR* text) {
    delete[] name;
    name = nullptr;
    if (!text)
        return E_OUTOFMEMORY;
    size_t n = 0;
    while (text[n])
        ++n;
    name = new (std::nothrow) WCHAR[n + 1];
    if (!name)
        return E_OUTOFMEMORY;
    std::copy(text, text + n + 1, name);
    return S_OK;
}

HRESULT DSSound::GetLength(double* seconds) {
    *seconds = 0.0;
    if (!buffer)
        return DSERR_INVALIDCALL;
    WAVEFORMATEX f{};
    HRESULT hr = buffer->GetFormat(&f, sizeof(f), nullptr);
    if (FAILED(hr))
        return hr;
    if (f.wFormatTag != WAVE_FORMAT_PCM || f.nAvgBytesPerSec == 0)
        return DSERR_BADFORMAT;
    DSBCAPS caps{};
    caps.dwSize = sizeof(caps);
    hr = buffer->GetCaps(&caps);
    if (FAILED(hr))
        return hr;
    *seconds = (double)caps.dwBufferBytes / f.nAvgBytesPerSec;
    return S_OK;
}

HRESULT DSSound::GetRemainingTime(double* seconds) {
    DWORD status = GetStatus();
    if (!(status & DSBSTATUS_PLAYING))
        return GetLength(seconds);
    if (status & DSBSTATUS_LOOPING) {
        *seconds = std::numeric_limits<double>::infinity();
        return S_OK;
    }
    HRESULT hr = GetLength(seconds);
    if (FAILED(hr))
        return hr;
    WAVEFORMATEX f{};
    buffer->GetFormat(&f, sizeof(f), nullptr);
    DWORD play = 0;
    hr = buffer->GetCurrentPosition(&play, nullptr);
    if (FAILED(hr))
        return hr;
    *seconds = std::max(0.0, *seconds - (double)play / f.nAvgBytesPerSec);
    return S_OK;
}

HRESULT DSSound::GetCurrentPosition(unsigned* playCursor) {
    if (!buffer)
        return 0;
    DWORD play = 0;
    HRESULT hr = buffer->GetCurrentPosition(&play, nullptr);
    if (FAILED(hr))
        quillon::log_print("%s: %s", "DSSound::GetCurrentPosition", HResultName(hr));
    else
        *playCursor = play;
    return 0;
}

DWORD DSSound::GetStatus() {
    DWORD status = 0;
    if (!buffer || FAILED(buffer->GetStatus(&status)))
        return 0;
    return status;
}

// One timer (id + 9000) serves both the end check and the fade: it runs at the fade's period while a fade
// is on and at the end-check period otherwise, and each tick does whatever of the two is pending.
void DSSound::RestartTimer() {
    if (!owner)
        return;
    const UINT_PTR timerId = (UINT_PTR)(id + kTimerBase);
    if (fadeStepsLeft > 0)
        SetTimer(owner->window, timerId, fadePeriod, TimerProc);
    else if (endAction != EndAction::None)
        SetTimer(owner->window, timerId, kEndCheckMs, TimerProc);
    else
        KillTimer(owner->window, timerId);
}

HRESULT DSSound::PlayAndDelete() {
    CriticalSectionLock lock(SoundLock());
    HRESULT hr = buffer ? buffer->Play(0, 0, 0) : DSERR_INVALIDCALL;
    if (FAILED(hr)) {
        Destroy();
        quillon::log_print("%s: %s", "DSSound::PlayAndDelete", HResultName(hr));
        return hr;
    }
    endAction = EndAction::Delete;
    if (fadeStepsLeft == 0)
        RestartTimer();
    return hr;
}

HRESULT DSSound::PlayAndRelease() {
    CriticalSectionLock lock(SoundLock());
    HRESULT hr = buffer ? buffer->Play(0, 0, 0) : DSERR_INVALIDCALL;
    if (FAILED(hr)) {
        Release();
        quillon::log_print("%s: %s", "DSSound::PlayAndRelease", HResultName(hr));
        return hr;
    }
    endAction = EndAction::Release;
    if (fadeStepsLeft == 0)
        RestartTimer();
    return hr;
}

void DSSound::FadeVolume(int target, unsigned milliseconds) {
    CriticalSectionLock lock(SoundLock());
    fadeStepsLeft = 100;
    fadeTarget = target;
    fadeStep = (target - volume) / 100;
    fadePeriod = milliseconds / 100;
    RestartTimer();
}

void CALLBACK DSSound::TimerProc(HWND, UINT, UINT_PTR idEvent, DWORD) {
    CriticalSectionLock lock(SoundLock());
    DSSound* s = FindSound(g_pDirectSound, (int)idEvent - kTimerBase);
    if (!s)
        return;
    bool restart = false;
    if (s->fadeStepsLeft > 0) {
        if (--s->fadeStepsLeft == 0) {
            if (s->volume != s->fadeTarget)
                s->SetVolume(s->fadeTarget);
            restart = true; // back to the end check, or no timer
        } else if (s->fadeStep != 0) {
            s->SetVolume(s->volume + s->fadeStep);
        }
    }
    if (s->endAction != EndAction::None && !(s->GetStatus() & DSBSTATUS_PLAYING)) {
        if (s->endAction == EndAction::Delete) {
            s->Destroy();
            return;
        }
        s->endAction = EndAction::None;
        s->RestartTimer();
        s->Release();
        return;
    }
    if (restart)
        s->RestartTimer();
}

void DSSound::Destroy() {
    CriticalSectionLock lock(SoundLock());
    if (buffer) {
        buffer->Stop();
        buffer->Release();
        buffer = nullptr;
    }
    delete[] name;
    name = nullptr;
    if (owner) {
        KillTimer(owner->window, (UINT_PTR)(id + kTimerBase));
        owner->sounds.remove(this);
    }
    delete this;
}
