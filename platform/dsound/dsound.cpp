// DirectSound device and buffers over our own mixer, driven by SDL2 audio or pumped by tests.
#include "platform/dsound/dsound.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/comobject.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// Device ids handed out by the enumeration: this fixed prefix, the SDL device index in the last two bytes.
constexpr GUID kDeviceIdBase = {0x736E6473, 0x5344, 0x4C32, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

constexpr int kMixChannels = 2;
// How far the write cursor runs ahead of the play cursor (10 ms at the buffer's own rate).
constexpr DWORD kWriteAheadMs = 10;

std::atomic<bool> g_pumpMode{false};

// Amplitude of a DirectSound attenuation: 10^(v/2000); the bottom of the range is silence.
float AttenuationToAmplitude(LONG hundredthsDb) {
    if (hundredthsDb <= DSBVOLUME_MIN)
        return 0.0f;
    if (hundredthsDb >= 0)
        return 1.0f;
    return (float)std::pow(10.0, hundredthsDb / 2000.0);
}

bool IsValidPcm(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM)
        return false;
    if (f.nChannels != 1 && f.nChannels != 2)
        return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16)
        return false;
    if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX)
        return false;
    if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8)
        return false;
    return f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

class SoundBuffer;

// Renders every playing buffer of one device. All buffer state the mixer reads is guarded by `mutex`.
class Mixer {
  public:
    std::mutex mutex;
    std::vector<SoundBuffer*> playing;

    void Mix(int16_t* out, DWORD frames);
    void Remove(SoundBuffer* b) {
        playing.erase(std::remove(playing.begin(), playing.end(), b), playing.end());
    }
    void Add(SoundBuffer* b) {
        if (std::find(playing.begin(), playing.end(), b) == playing.end())
            playing.push_back(b);
    }

  private:
    std::vector<float> accum_;
};

// SDL audio is initialised once, by the first enumeration or device, and stays until the process ends: the
// driver SDL finds first is kept, and quitting a driver (its sound server connection) can block for a long
// time. Without a driver, or when it opens no output, devices play into a silent output.
std::mutex g_sdlMutex;
enum class SdlAudio { Untried, Ready, Unavailable };
SdlAudio g_sdlAudio = SdlAudio::Untried;
int g_openOutputs = 0; // SDL outputs open now (the driver may be changed only while none is)

bool SdlAudioReady() {
    std::lock_guard<std::mutex> lock(g_sdlMutex);
    if (g_sdlAudio == SdlAudio::Untried)
        g_sdlAudio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 ? SdlAudio::Ready : SdlAudio::Unavailable;
    return g_sdlAudio == SdlAudio::Ready;
}

void SDLCALL AudioCallback(void* userdata, Uint8* stream, int len) {
    static_cast<Mixer*>(userdata)->Mix(reinterpret_cast<int16_t*>(stream), (DWORD)len / (kMixChannels * 2));
}

// Opens the SDL output for a mixer: the named device, else the default one; 0 when neither opens.
SDL_AudioDeviceID OpenOutput(const std::string& deviceName, Mixer* mixer) {
    SDL_AudioSpec want{};
    want.freq = DIRECTSOUND_MIX_RATE;
    want.format = AUDIO_S16LSB;
    want.channels = kMixChannels;
    want.samples = 1024;
    want.callback = AudioCallback;
    want.userdata = mixer;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = 0;
    if (!deviceName.empty())
        id = SDL_OpenAudioDevice(deviceName.c_str(), 0, &want, &have, 0);
    if (id == 0)
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id != 0) {
        std::lock_guard<std::mutex> lock(g_sdlMutex);
        ++g_openOutputs;
        SDL_PauseAudioDevice(id, 0);
    }
    return id;
}

void CloseOutput(SDL_AudioDeviceID id) {
    SDL_CloseAudioDevice(id); // waits for a running callback
    std::lock_guard<std::mutex> lock(g_sdlMutex);
    --g_openOutputs;
}

// The output of a machine without sound: mixes in real time into nothing, so that play cursors move and
// one-shot sounds end as they would with a device.
class SilentOutput {
  public:
    explicit SilentOutput(std::shared_ptr<Mixer> mixer)
        : mixer_(std::move(mixer)), thread_([this] { Run(); }) {}
    ~SilentOutput() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    SilentOutput(const SilentOutput&) = delete;
    SilentOutput& operator=(const SilentOutput&) = delete;

  private:
    static constexpr DWORD kFrames = 1024;

    void Run() {
        const auto period = std::chrono::microseconds((int64_t)kFrames * 1000000 / DIRECTSOUND_MIX_RATE);
        auto next = std::chrono::steady_clock::now() + period;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_until(lock, next, [this] { return stop_; })) {
            lock.unlock();
            mixer_->Mix(nullptr, kFrames);
            lock.lock();
            next += period;
        }
    }

    std::shared_ptr<Mixer> mixer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_; // last: starts once the rest is ready
};

// ---------------------------------------------------------------------------------------------------------
class SoundBuffer final
    : public ComObject<IDirectSoundBuffer8, IID_IDirectSoundBuffer8, IID_IDirectSoundBuffer> {
  public:
    SoundBuffer(std::shared_ptr<Mixer> mixer, DWORD flags, const WAVEFORMATEX& format, DWORD bytes)
        : mixer_(std::move(mixer)), flags_(flags), format_(format), data_(bytes, 0) {
        format_.cbSize = 0;
        frequency_ = format_.nSamplesPerSec;
        frames_ = bytes / format_.nBlockAlign;
    }

    HRESULT GetCaps(LPDSBCAPS caps) override {
        if (!caps || caps->dwSize < sizeof(DSBCAPS))
            return DSERR_INVALIDPARAM;
        caps->dwFlags = (flags_ & ~(DWORD)(DSBCAPS_LOCHARDWARE | DSBCAPS_LOCDEFER)) | DSBCAPS_LOCSOFTWARE;
        caps->dwBufferBytes = (DWORD)data_.size();
        caps->dwUnlockTransferRate = 0;
        caps->dwPlayCpuOverhead = 0;
        return DS_OK;
    }

    HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) override {
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        DWORD play = (DWORD)(pos_ * format_.nBlockAlign);
        if (playCursor)
            *playCursor = play;
        if (writeCursor) {
            DWORD write = play;
            if (playing_ && frames_ > 0) {
                uint64_t ahead = (uint64_t)frequency_ * kWriteAheadMs / 1000;
                write = (DWORD)(((pos_ + ahead) % frames_) * format_.nBlockAlign);
            }
            *writeCursor = write;
        }
        return DS_OK;
    }

    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override {
        if (!format) {
            if (!sizeWritten)
                return DSERR_INVALIDPARAM;
            *sizeWritten = sizeof(WAVEFORMATEX);
            return DS_OK;
        }
        if (sizeAllocated < 16)
            return DSERR_INVALIDPARAM;
        format->wFormatTag = format_.wFormatTag;
        format->nChannels = format_.nChannels;
        format->nSamplesPerSec = format_.nSamplesPerSec;
        format->nAvgBytesPerSec = format_.nAvgBytesPerSec;
        format->nBlockAlign = format_.nBlockAlign;
        format->wBitsPerSample = format_.wBitsPerSample;
        DWORD written = 16;
        if (sizeAllocated >= sizeof(WAVEFORMATEX)) {
            format->cbSize = 0;
            written = sizeof(WAVEFORMATEX);
        }
        if (sizeWritten)
            *sizeWritten = written;
        return DS_OK;
    }

    HRESULT GetVolume(LPLONG volume) override {
        if (!volume)
            return DSERR_INVALIDPARAM;
        if (!(flags_ & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        *volume = volume_;
        return DS_OK;
    }
    HRESULT GetPan(LPLONG pan) override {
        if (!pan)
            return DSERR_INVALIDPARAM;
        if (!(flags_ & DSBCAPS_CTRLPAN))
            return DSERR_CONTROLUNAVAIL;
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        *pan = pan_;
        return DS_OK;
    }
    HRESULT GetFrequency(LPDWORD frequency) override {
        if (!frequency)
            return DSERR_INVALIDPARAM;
        if (!(flags_ & DSBCAPS_CTRLFREQUENCY))
            return DSERR_CONTROLUNAVAIL;
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        *frequency = frequency_;
        return DS_OK;
    }
    HRESULT GetStatus(LPDWORD status) override {
        if (!status)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        DWORD s = 0;
        if (playing_)
            s |= DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0);
        *status = s;
        return DS_OK;
    }

    // The locked parts are a staging copy that Unlock writes back under the mixer lock, so the mixer never
    // reads a half-written region and a writer thread never races the audio thread.
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audioPtr1, LPDWORD audioBytes1, LPVOID* audioPtr2,
                 LPDWORD audioBytes2, DWORD flags) override {
        if (!audioPtr1 || !audioBytes1)
            return DSERR_INVALIDPARAM;
        const DWORD size = (DWORD)data_.size();
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        if (locked_)
            return DSERR_INVALIDCALL;
        if (flags & DSBLOCK_FROMWRITECURSOR) {
            DWORD write = (DWORD)(pos_ * format_.nBlockAlign);
            if (playing_ && frames_ > 0) {
                uint64_t ahead = (uint64_t)frequency_ * kWriteAheadMs / 1000;
                write = (DWORD)(((pos_ + ahead) % frames_) * format_.nBlockAlign);
            }
            offset = write;
        }
        if (flags & DSBLOCK_ENTIREBUFFER)
            bytes = size;
        if (offset >= size || bytes == 0 || bytes > size)
            return DSERR_INVALIDPARAM;
        DWORD first = std::min(bytes, size - offset);
        DWORD second = bytes - first;
        if (!audioPtr2)
            second = 0;
        try {
            staging_.assign(data_.begin() + offset, data_.begin() + offset + first);
            staging_.insert(staging_.end(), data_.begin(), data_.begin() + second);
        } catch (const std::bad_alloc&) {
            return DSERR_OUTOFMEMORY;
        }
        locked_ = true;
        lockOffset_ = offset;
        lockFirst_ = first;
        lockSecond_ = second;
        *audioPtr1 = staging_.data();
        *audioBytes1 = first;
        if (audioPtr2)
            *audioPtr2 = second ? staging_.data() + first : nullptr;
        if (audioBytes2)
            *audioBytes2 = second;
        return DS_OK;
    }

    HRESULT Unlock(LPVOID audioPtr1, DWORD audioBytes1, LPVOID audioPtr2, DWORD audioBytes2) override {
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        if (!locked_)
            return DSERR_INVALIDCALL;
        if (audioPtr1 != staging_.data() || audioBytes1 > lockFirst_)
            return DSERR_INVALIDPARAM;
        if (audioPtr2 &&
            (lockSecond_ == 0 || audioPtr2 != staging_.data() + lockFirst_ || audioBytes2 > lockSecond_))
            return DSERR_INVALIDPARAM;
        std::copy(staging_.begin(), staging_.begin() + audioBytes1, data_.begin() + lockOffset_);
        if (audioPtr2)
            std::copy(staging_.begin() + lockFirst_, staging_.begin() + lockFirst_ + audioBytes2,
                      data_.begin());
        locked_ = false;
        staging_.clear();
        staging_.shrink_to_fit();
        return DS_OK;
    }

    HRESULT Play(DWORD, DWORD, DWORD flags) override {
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        if (frames_ == 0)
            return DSERR_INVALIDCALL;
        looping_ = (flags & DSBPLAY_LOOPING) != 0;
        playing_ = true;
        mixer_->Add(this);
        return DS_OK;
    }

    HRESULT SetCurrentPosition(DWORD newPosition) override {
        if (newPosition >= data_.size())
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        pos_ = newPosition / format_.nBlockAlign;
        frac_ = 0;
        return DS_OK;
    }

    HRESULT SetFormat(LPCWAVEFORMATEX) override { return DSERR_INVALIDCALL; }

    HRESULT SetVolume(LONG volume) override {
        if (!(flags_ & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        volume_ = volume;
        return DS_OK;
    }
    HRESULT SetPan(LONG pan) override {
        if (!(flags_ & DSBCAPS_CTRLPAN))
            return DSERR_CONTROLUNAVAIL;
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        pan_ = pan;
        return DS_OK;
    }
    HRESULT SetFrequency(DWORD frequency) override {
        if (!(flags_ & DSBCAPS_CTRLFREQUENCY))
            return DSERR_CONTROLUNAVAIL;
        if (frequency == DSBFREQUENCY_ORIGINAL)
            frequency = format_.nSamplesPerSec;
        if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        frequency_ = frequency;
        return DS_OK;
    }
    HRESULT Stop() override {
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        playing_ = false;
        level_ = 0;
        mixer_->Remove(this);
        return DS_OK;
    }
    HRESULT Restore() override { return DS_OK; }

    HRESULT GetOutputLevel(LPDWORD level) override {
        if (!level)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        *level = playing_ ? level_ : 0;
        return DS_OK;
    }

    // Adds this buffer's next `frames` output frames to `accum` (interleaved stereo); returns false when
    // the buffer reached its end and stopped. Called by the mixer with its lock held.
    bool MixInto(float* accum, DWORD frames);

  private:
    // The mixer forgets the buffer before it goes.
    ~SoundBuffer() override {
        std::lock_guard<std::mutex> lock(mixer_->mutex);
        mixer_->Remove(this);
    }

    int Sample(size_t frame, int channel) const {
        size_t at = frame * format_.nBlockAlign + (size_t)channel * (format_.wBitsPerSample / 8);
        if (format_.wBitsPerSample == 8)
            return ((int)data_[at] - 128) << 8;
        return le_i16(data_.data() + at);
    }

    std::shared_ptr<Mixer> mixer_;
    const DWORD flags_;
    WAVEFORMATEX format_;
    std::vector<uint8_t> data_;
    size_t frames_ = 0;

    // Guarded by the mixer's lock.
    bool playing_ = false;
    bool looping_ = false;
    size_t pos_ = 0;    // frame index of the next frame the mixer reads
    uint32_t frac_ = 0; // fraction of a source frame, 1/2^32 units
    LONG volume_ = 0;
    LONG pan_ = 0;
    DWORD frequency_ = 0;
    DWORD level_ = 0;
    bool locked_ = false;
    DWORD lockOffset_ = 0, lockFirst_ = 0, lockSecond_ = 0;
    std::vector<uint8_t> staging_;
};

bool SoundBuffer::MixInto(float* accum, DWORD frames) {
    if (frames_ == 0) {
        playing_ = false;
        return false;
    }
    const float amp = AttenuationToAmplitude(volume_);
    float gainL = amp, gainR = amp;
    if (pan_ < 0)
        gainR *= AttenuationToAmplitude(pan_);
    else if (pan_ > 0)
        gainL *= AttenuationToAmplitude(-pan_);
    const uint64_t step = ((uint64_t)frequency_ << 32) / DIRECTSOUND_MIX_RATE;
    const bool stereo = format_.nChannels == 2;
    int peak = 0;
    for (DWORD i = 0; i < frames; ++i) {
        size_t next = pos_ + 1;
        if (next >= frames_)
            next = looping_ ? 0 : pos_;
        int l0 = Sample(pos_, 0);
        int r0 = stereo ? Sample(pos_, 1) : l0;
        float l = (float)l0, r = (float)r0;
        if (frac_ != 0) {
            const float t = (float)frac_ * (1.0f / 4294967296.0f);
            int l1 = Sample(next, 0);
            int r1 = stereo ? Sample(next, 1) : l1;
            l += ((float)l1 - l) * t;
            r += ((float)r1 - r) * t;
        }
        peak = std::max(peak, std::max(std::abs(l0), std::abs(r0)));
        accum[2 * i] += l * gainL;
        accum[2 * i + 1] += r * gainR;
        uint64_t advanced = (uint64_t)frac_ + step;
        frac_ = (uint32_t)advanced;
        pos_ += (size_t)(advanced >> 32);
        if (pos_ >= frames_) {
            if (looping_) {
                pos_ %= frames_;
            } else {
                // A one-shot buffer that ran out stops and rewinds, so Play starts it over.
                playing_ = false;
                pos_ = 0;
                frac_ = 0;
                level_ = 0;
                return false;
            }
        }
    }
    level_ = (DWORD)std::min(peak, 32767);
    return true;
}

void Mixer::Mix(int16_t* out, DWORD frames) {
    std::lock_guard<std::mutex> lock(mutex);
    accum_.assign((size_t)frames * kMixChannels, 0.0f);
    for (size_t i = 0; i < playing.size();) {
        if (playing[i]->MixInto(accum_.data(), frames))
            ++i;
        else
            playing.erase(playing.begin() + (std::ptrdiff_t)i);
    }
    if (!out)
        return;
    for (size_t i = 0; i < accum_.size(); ++i) {
        float v = std::nearbyint(accum_[i]);
        out[i] = (int16_t)std::clamp(v, -32768.0f, 32767.0f);
    }
}

// The primary buffer only carries the output format and a volume; the mixer always renders 44.1 kHz
// 16-bit stereo.
class PrimaryBuffer final : public ComObject<IDirectSoundBuffer, IID_IDirectSoundBuffer> {
  public:
    PrimaryBuffer(DWORD flags, const DWORD* cooperativeLevel) : flags_(flags), coop_(cooperativeLevel) {
        format_ = {WAVE_FORMAT_PCM, 2, 22050, 22050 * 4, 4, 16, 0};
    }
    HRESULT GetCaps(LPDSBCAPS caps) override {
        if (!caps || caps->dwSize < sizeof(DSBCAPS))
            return DSERR_INVALIDPARAM;
        caps->dwFlags = flags_ | DSBCAPS_LOCSOFTWARE;
        caps->dwBufferBytes = 0x10000;
        caps->dwUnlockTransferRate = 0;
        caps->dwPlayCpuOverhead = 0;
        return DS_OK;
    }
    HRESULT GetCurrentPosition(LPDWORD p, LPDWORD w) override {
        if (p)
            *p = 0;
        if (w)
            *w = 0;
        return DS_OK;
    }
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override {
        if (!format) {
            if (!sizeWritten)
                return DSERR_INVALIDPARAM;
            *sizeWritten = sizeof(WAVEFORMATEX);
            return DS_OK;
        }
        if (sizeAllocated < 16)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mutex_);
        format->wFormatTag = format_.wFormatTag;
        format->nChannels = format_.nChannels;
        format->nSamplesPerSec = format_.nSamplesPerSec;
        format->nAvgBytesPerSec = format_.nAvgBytesPerSec;
        format->nBlockAlign = format_.nBlockAlign;
        format->wBitsPerSample = format_.wBitsPerSample;
        if (sizeAllocated >= sizeof(WAVEFORMATEX))
            format->cbSize = 0;
        if (sizeWritten)
            *sizeWritten = sizeAllocated >= sizeof(WAVEFORMATEX) ? sizeof(WAVEFORMATEX) : 16;
        return DS_OK;
    }
    HRESULT GetVolume(LPLONG v) override {
        if (!v)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mutex_);
        *v = volume_;
        return DS_OK;
    }
    HRESULT GetPan(LPLONG p) override {
        if (!p)
            return DSERR_INVALIDPARAM;
        *p = 0;
        return DS_OK;
    }
    HRESULT GetFrequency(LPDWORD) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT GetStatus(LPDWORD s) override {
        if (!s)
            return DSERR_INVALIDPARAM;
        *s = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
        return DS_OK;
    }
    HRESULT Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) override {
        return DSERR_PRIOLEVELNEEDED;
    }
    HRESULT Play(DWORD, DWORD, DWORD flags) override {
        return (flags & DSBPLAY_LOOPING) ? DS_OK : DSERR_INVALIDPARAM;
    }
    HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT SetFormat(LPCWAVEFORMATEX format) override {
        if (!format || !IsValidPcm(*format))
            return DSERR_INVALIDPARAM;
        if (*coop_ < DSSCL_PRIORITY)
            return DSERR_PRIOLEVELNEEDED;
        std::lock_guard<std::mutex> lock(mutex_);
        format_ = *format;
        format_.cbSize = 0;
        return DS_OK;
    }
    HRESULT SetVolume(LONG v) override {
        if (v < DSBVOLUME_MIN || v > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mutex_);
        volume_ = v;
        return DS_OK;
    }
    HRESULT SetPan(LONG) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT SetFrequency(DWORD) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT Stop() override { return DS_OK; }
    HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT Restore() override { return DS_OK; }

  private:
    ~PrimaryBuffer() override = default;
    DWORD flags_;
    const DWORD* coop_;
    std::mutex mutex_;
    WAVEFORMATEX format_;
    LONG volume_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
class SoundDevice final : public ComObject<IDirectSound8, IID_IDirectSound8, IID_IDirectSound> {
  public:
    // An SDL output when one is given, else the pump (tests) or a silent output.
    SoundDevice(std::shared_ptr<Mixer> mixer, SDL_AudioDeviceID output, bool pumped)
        : mixer_(std::move(mixer)), output_(output) {
        if (output_ == 0 && !pumped)
            silent_ = std::make_unique<SilentOutput>(mixer_);
    }

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override {
        if (!buffer)
            return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (outer)
            return DSERR_NOAGGREGATION;
        if (!desc || (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != DSBUFFERDESC_SIZE32))
            return DSERR_INVALIDPARAM;
        if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat)
                return DSERR_INVALIDPARAM;
            *buffer = new PrimaryBuffer(desc->dwFlags, &coop_);
            return DS_OK;
        }
        if (!desc->lpwfxFormat)
            return DSERR_INVALIDPARAM;
        if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
            return DSERR_INVALIDPARAM;
        if (!IsValidPcm(*desc->lpwfxFormat))
            return DSERR_BADFORMAT;
        if ((desc->dwFlags & DSBCAPS_CTRL3D) && desc->lpwfxFormat->nChannels != 1)
            return DSERR_INVALIDPARAM;
        try {
            *buffer = new SoundBuffer(mixer_, desc->dwFlags, *desc->lpwfxFormat, desc->dwBufferBytes);
        } catch (const std::bad_alloc&) {
            return DSERR_OUTOFMEMORY;
        }
        return DS_OK;
    }

    HRESULT GetCaps(LPDSCAPS caps) override {
        if (!caps || caps->dwSize < sizeof(DSCAPS))
            return DSERR_INVALIDPARAM;
        DWORD size = caps->dwSize;
        *caps = DSCAPS{};
        caps->dwSize = size;
        caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                        DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                        DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
        caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
        caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
        caps->dwPrimaryBuffers = 1;
        return DS_OK;
    }
    // No caller shares buffer memory between buffers.
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER, LPDIRECTSOUNDBUFFER* dup) override {
        if (dup)
            *dup = nullptr;
        return DSERR_UNSUPPORTED;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD level) override {
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
            return DSERR_INVALIDPARAM;
        coop_ = level;
        return DS_OK;
    }
    HRESULT Compact() override { return DS_OK; }
    HRESULT GetSpeakerConfig(LPDWORD config) override {
        if (!config)
            return DSERR_INVALIDPARAM;
        *config = 4; // stereo
        return DS_OK;
    }
    HRESULT SetSpeakerConfig(DWORD) override { return DS_OK; }
    HRESULT Initialize(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }
    HRESULT VerifyCertification(LPDWORD certified) override {
        if (!certified)
            return DSERR_INVALIDPARAM;
        *certified = 1; // DS_UNCERTIFIED
        return DS_OK;
    }

    HRESULT Pump(DWORD frames, SHORT* out) {
        if (output_ != 0 || silent_)
            return DSERR_INVALIDCALL;
        mixer_->Mix(out, frames);
        return DS_OK;
    }

  private:
    ~SoundDevice() override {
        // Buffers keep the mixer alive but no longer advance.
        if (output_ != 0)
            CloseOutput(output_);
        silent_.reset();
    }

    std::shared_ptr<Mixer> mixer_;
    SDL_AudioDeviceID output_;
    std::unique_ptr<SilentOutput> silent_;
    DWORD coop_ = 0;
};

std::vector<std::string> OutputDeviceNames() {
    std::vector<std::string> names;
    int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n && i < 0x10000; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        names.push_back(name ? name : "");
    }
    return names;
}

} // namespace

HRESULT WINAPI DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
    if (!callback)
        return DSERR_INVALIDPARAM;
    std::vector<std::string> names;
    std::string driver = "unknown";
    if (!g_pumpMode && SdlAudioReady()) {
        names = OutputDeviceNames();
        if (const char* d = SDL_GetCurrentAudioDriver())
            driver = d;
    }
    if (!callback(nullptr, "Primary Sound Driver", "", context))
        return DS_OK;
    for (size_t i = 0; i < names.size(); ++i) {
        GUID id = kDeviceIdBase;
        id.Data4[6] = (BYTE)(i >> 8);
        id.Data4[7] = (BYTE)i;
        if (!callback(&id, names[i].c_str(), driver.c_str(), context))
            break;
    }
    return DS_OK;
}

HRESULT WINAPI DirectSoundCreate8(LPCGUID device, LPDIRECTSOUND8* ds, LPUNKNOWN outer) {
    if (!ds)
        return DSERR_INVALIDPARAM;
    *ds = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    auto mixer = std::make_shared<Mixer>();
    if (g_pumpMode) {
        *ds = new SoundDevice(std::move(mixer), 0, true);
        return DS_OK;
    }
    std::string name;
    if (device) {
        GUID base = *device;
        base.Data4[6] = base.Data4[7] = 0;
        if (base != kDeviceIdBase)
            return DSERR_NODRIVER;
    }
    SDL_AudioDeviceID output = 0;
    if (SdlAudioReady()) {
        if (device) {
            size_t index = ((size_t)device->Data4[6] << 8) | device->Data4[7];
            std::vector<std::string> names = OutputDeviceNames();
            if (index < names.size())
                name = names[index];
        }
        output = OpenOutput(name, mixer.get());
    }
    // No driver, or no output it can open: the device plays silently.
    *ds = new SoundDevice(std::move(mixer), output, false);
    return DS_OK;
}

HRESULT WINAPI DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* ds, LPUNKNOWN outer) {
    if (!ds)
        return DSERR_INVALIDPARAM;
    LPDIRECTSOUND8 ds8 = nullptr;
    HRESULT hr = DirectSoundCreate8(device, &ds8, outer);
    *ds = ds8;
    return hr;
}

void DirectSoundSetPumpMode(bool on) {
    g_pumpMode = on;
}

bool DirectSoundChooseDriverAgain() {
    std::lock_guard<std::mutex> lock(g_sdlMutex);
    if (g_openOutputs > 0)
        return false;
    if (g_sdlAudio == SdlAudio::Ready)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_sdlAudio = SdlAudio::Untried;
    return true;
}

HRESULT DirectSoundPump(IDirectSound* ds, DWORD frames, SHORT* out) {
    auto* device = dynamic_cast<SoundDevice*>(ds);
    if (!device)
        return DSERR_INVALIDPARAM;
    return device->Pump(frames, out);
}
