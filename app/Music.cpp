// Background music: the "MUSIC" window and the streaming thread.
#include "app/Music.h"

#include "app/SoundDecoder.h"
#include "platform/win32/files.h"
#include "platform/win32/handle.h"
#include "platform/win32/time.h"
#include "qlib/File.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

MusicState g_Music;

namespace {

bool SamePathIgnoringCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = (char16_t)(x - 32);
        if (y >= u'a' && y <= u'z')
            y = (char16_t)(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

HANDLE OpenForReading(const std::u16string& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

void CloseFile(HANDLE& h) {
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
}

bool SeekTo(HANDLE h, uint64_t offset) {
    LARGE_INTEGER d{};
    d.QuadPart = (LONGLONG)offset;
    return SetFilePointerEx(h, d, nullptr, FILE_BEGIN) != 0;
}

bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample && a.nBlockAlign == b.nBlockAlign;
}

// Asks a running thread to end and waits for it. The thread notices within one refill.
void EndThread() {
    {
        std::lock_guard<std::mutex> lock(g_Music.mutex);
        g_Music.stopRequested = true;
    }
    g_Music.wake.notify_all();
    if (g_Music.thread.joinable())
        g_Music.thread.join();
}

void MusicThreadMain(std::u16string path, int mode) {
    MusicStreamer streamer;
    bool ok = streamer.Setup(path, mode, g_Music.current, g_Music.paused != 0);
    {
        std::lock_guard<std::mutex> lock(g_Music.mutex);
        if (ok && !g_Music.stopRequested) {
            g_Music.sound = streamer.sound();
            g_Music.looping = streamer.looping();
            g_Music.currentPath = streamer.currentPath();
            if (streamer.started())
                g_Music.startTime = timeGetTime();
            g_Music.run = 1;
        } else {
            ok = false;
        }
        g_Music.setUp = true;
    }
    g_Music.wake.notify_all();

    if (ok) {
        std::unique_lock<std::mutex> lock(g_Music.mutex);
        while (!g_Music.stopRequested) {
            lock.unlock();
            bool goOn = streamer.Refill();
            lock.lock();
            if (!goOn)
                break;
            g_Music.wake.wait_for(lock, std::chrono::milliseconds(100), [] { return g_Music.stopRequested; });
        }
    }
    std::lock_guard<std::mutex> lock(g_Music.mutex);
    g_Music.sound = nullptr;
    streamer.Finish();
    g_Music.run = 0;
}

// Runs `action` on the music sound when one exists and is still alive.
template <class F> void WithMusicSound(F action) {
    std::lock_guard<std::mutex> lock(g_Music.mutex);
    if (!g_Music.sound)
        return;
    CriticalSectionLock soundLock(SoundLock());
    if (!g_pDirectSound)
        return;
    for (DSSound* s : g_pDirectSound->sounds)
        if (s == g_Music.sound) {
            action(s);
            return;
        }
}

void OnPlay(int mode, const WCHAR* text) {
    if (!g_Music.ready || !text)
        return;
    std::u16string path(text);
    {
        std::lock_guard<std::mutex> lock(g_Music.mutex);
        if (g_Music.run && SamePathIgnoringCase(path, g_Music.currentPath))
            return;
    }
    EndThread();
    g_Music.mode = mode;
    std::unique_lock<std::mutex> lock(g_Music.mutex);
    g_Music.stopRequested = false;
    g_Music.setUp = false;
    g_Music.thread = std::thread(MusicThreadMain, path, mode);
    // The caller goes on with volume and resume messages that need the set-up to be done.
    g_Music.wake.wait(lock, [] { return g_Music.setUp; });
}

void OnStop() {
    EndThread();
    g_Music.run = 0;
    g_Music.paused = 0;
    g_Music.startTime = 0;
}

void OnPause(int paused) {
    if (!g_Music.run || paused == g_Music.paused)
        return;
    bool had = false;
    WithMusicSound([&](DSSound* s) {
        had = true;
        if (paused)
            s->buffer->Stop();
        else
            s->buffer->Play(0, 0, g_Music.looping ? DSBPLAY_LOOPING : 0);
    });
    if (!had)
        return;
    g_Music.paused = paused;
    if (g_Music.startTime == 0)
        g_Music.startTime = timeGetTime();
}

void OnVolume(int level) {
    g_Music.current = level;
    int capped = std::min(level, g_Music.cap);
    WithMusicSound([&](DSSound* s) { s->SetVolume(quillon::sound::gain_to_volume(capped / 10000.0)); });
}

void OnFadeTick(HWND hwnd) {
    g_Music.fadeValue += g_Music.fadeStep;
    int level = (int)g_Music.fadeValue;
    if ((g_Music.fadeStep >= 0 && level > g_Music.target) || (g_Music.fadeStep < 0 && level < g_Music.target))
        level = g_Music.target;
    g_Music.current = level;
    SendMessageA(hwnd, WM_MUSIC_VOLUME, (WPARAM)level, 0);
    if (g_Music.current == g_Music.target) {
        g_Music.fadeStep = 0.0f;
        KillTimer(hwnd, MUSIC_FADE_TIMER);
    }
}

} // namespace

LRESULT CALLBACK MusicWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        if (!g_pDirectSound)
            return -1;
        g_Music.ready = 1;
        g_Music.run = 0;
        g_Music.target = 10000;
        g_Music.current = 10000;
        return 0;
    case WM_DESTROY:
        EndThread();
        g_Music.run = 0;
        break;
    case WM_TIMER:
        if (wParam == MUSIC_FADE_TIMER) {
            OnFadeTick(hwnd);
            return 0;
        }
        break;
    case WM_MUSIC_PLAY:
        OnPlay((int)wParam, reinterpret_cast<const WCHAR*>(lParam));
        return 0;
    case WM_MUSIC_STOP:
        OnStop();
        return 0;
    case WM_MUSIC_PAUSE:
        OnPause((int)wParam);
        return 0;
    case WM_MUSIC_VOLUME:
        OnVolume((int)wParam);
        break;
    case WM_MUSIC_ELAPSED:
        if (!g_Music.run || g_Music.paused || g_Music.startTime == 0)
            return 0;
        return (LRESULT)(DWORD)(timeGetTime() - g_Music.startTime);
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND CreateMusicWindow(HWND) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = MusicWndProc;
        wc.lpszClassName = "MUSIC";
        if (!RegisterClassExA(&wc))
            return nullptr;
        registered = true;
    }
    // Never shown, so it is a message-only window rather than a child of the main window.
    g_Music.hwnd = CreateWindowExA(WS_EX_APPWINDOW, "MUSIC", "MUSIC", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   nullptr, nullptr);
    return g_Music.hwnd;
}

void DestroyMusicWindow() {
    g_Music.ready = 0;
    if (g_Music.hwnd) {
        KillTimer(g_Music.hwnd, MUSIC_FADE_TIMER);
        DestroyWindow(g_Music.hwnd);
    }
    g_Music.hwnd = nullptr;
}

LRESULT StopMusic() {
    if (!g_Music.hwnd)
        return 0;
    g_Music.fadeStep = 0.0f;
    KillTimer(g_Music.hwnd, MUSIC_FADE_TIMER);
    SendMessageA(g_Music.hwnd, WM_MUSIC_STOP, 0, 0);
    return SendMessageA(g_Music.hwnd, WM_MUSIC_VOLUME, (WPARAM)g_Music.target, 0);
}

void PauseMusic(int paused) {
    if (g_Music.hwnd)
        SendMessageA(g_Music.hwnd, WM_MUSIC_PAUSE, (WPARAM)paused, 0);
}

LRESULT FadeMusic(int milliseconds, int target) {
    if (!g_Music.hwnd || !g_Music.ready)
        return 0;
    g_Music.target = target;
    int ticks = std::max(milliseconds / 50, 1);
    g_Music.fadeStep = (float)(target - g_Music.current) / (float)ticks;
    g_Music.fadeValue = (float)g_Music.current;
    SetTimer(g_Music.hwnd, MUSIC_FADE_TIMER, 50, nullptr);
    return 0;
}

std::u16string MusicLoopFileName(const std::u16string& path) {
    size_t dot = path.find_last_of(u'.');
    size_t slash = path.find_last_of(u"\\/");
    if (dot == std::u16string::npos || dot == 0 || (slash != std::u16string::npos && dot < slash + 2))
        return {};
    std::u16string loop = path;
    if (loop[dot - 1] == u'a')
        loop[dot - 1] = u'b';
    else if (loop[dot - 1] == u'A')
        loop[dot - 1] = u'B';
    else
        return {};
    return loop;
}

// --- Streamer
// -------------------------------------------------------------------------------------------------
MusicStreamer::~MusicStreamer() {
    Finish();
}

bool MusicStreamer::SoundAlive() const {
    if (!sound_ || !g_pDirectSound)
        return false;
    for (DSSound* s : g_pDirectSound->sounds)
        if (s == sound_ && s->id == soundId_)
            return true;
    return false;
}

bool MusicStreamer::Setup(const std::u16string& path, int mode, int level, bool paused) {
    mode_ = mode;
    WAVEFORMATEX format{};
    dataSize_ = ReadWavFileInfo(path.c_str(), &format);
    if (dataSize_ == 0 || !g_pDirectSound)
        return false;
    streaming_ = dataSize_ > kMusicRingBytes - 1 || mode == 2;
    const unsigned bufferSize = streaming_ ? kMusicRingBytes : dataSize_;
    DSSound* sound = nullptr;
    if (FAILED(DirectSound::CreateWaveBuffer(path.c_str(), &sound, DSBCAPS_CTRLVOLUME, bufferSize, 1.0f)))
        return false;
    {
        CriticalSectionLock lock(SoundLock());
        sound_ = sound;
        soundId_ = sound->id;
    }
    looping_ = mode != 0 || bufferSize != dataSize_;
    readPos_ = std::min(bufferSize, dataSize_);
    writePos_ = readPos_ < kMusicRingBytes ? readPos_ : 0;
    sound_->SetVolume(quillon::sound::gain_to_volume(level / 10000.0));

    file_ = OpenForReading(path);
    if (file_ != INVALID_HANDLE_VALUE && !SeekTo(file_, (uint64_t)readPos_ + SOUND_WAV_HEADER_BYTES))
        CloseFile(file_);
    currentPath_ = path;
    if (mode == 2) {
        std::u16string loop = MusicLoopFileName(path);
        if (!loop.empty()) {
            currentPath_ = loop;
            WAVEFORMATEX loopFormat{};
            if (FileExists(loop.c_str())) {
                loopDataSize_ = ReadWavFileInfo(loop.c_str(), &loopFormat);
                // A loop file in another format would play as noise in this ring.
                if (loopDataSize_ > 0 && SameFormat(loopFormat, format)) {
                    loopFile_ = OpenForReading(loop);
                    if (loopFile_ != INVALID_HANDLE_VALUE && !SeekTo(loopFile_, SOUND_WAV_HEADER_BYTES))
                        CloseFile(loopFile_);
                }
            }
        }
    }
    if (!paused) {
        sound_->buffer->Play(0, 0, looping_ ? DSBPLAY_LOOPING : 0);
        started_ = true;
    }
    return true;
}

void MusicStreamer::ReadFromFile(uint8_t* out, size_t bytes) {
    DWORD got = 0;
    if (file_ == INVALID_HANDLE_VALUE || !ReadFile(file_, out, (DWORD)bytes, &got, nullptr))
        got = 0;
    // A file that ends before its header said plays silence for the missing part.
    if (got < bytes)
        std::memset(out + got, 0, bytes - got);
}

void MusicStreamer::Fill(uint8_t* out, size_t bytes) {
    while (bytes > 0) {
        if (ended_ || file_ == INVALID_HANDLE_VALUE) {
            std::memset(out, 0, bytes);
            return;
        }
        const size_t left = dataSize_ - readPos_;
        if (left >= bytes) {
            ReadFromFile(out, bytes);
            readPos_ += (unsigned)bytes;
            return;
        }
        ReadFromFile(out, left);
        out += left;
        bytes -= left;
        readPos_ = 0;
        // End of the data: a piece played once goes silent; otherwise the loop file (or the same file)
        // starts again from its data.
        if (mode_ == 0) {
            ended_ = true;
            continue;
        }
        if (mode_ == 2 && loopFile_ != INVALID_HANDLE_VALUE) {
            CloseFile(file_);
            file_ = loopFile_;
            loopFile_ = INVALID_HANDLE_VALUE;
            dataSize_ = loopDataSize_;
        }
        if (dataSize_ == 0 || !SeekTo(file_, SOUND_WAV_HEADER_BYTES))
            ended_ = true;
    }
}

bool MusicStreamer::Refill() {
    DWORD status = 0, cursor = 0;
    {
        CriticalSectionLock lock(SoundLock());
        if (!SoundAlive()) {
            sound_ = nullptr;
            return false;
        }
        status = sound_->GetStatus();
        if (FAILED(sound_->buffer->GetCurrentPosition(&cursor, nullptr)))
            cursor = 0;
    }
    const bool playing = (status & DSBSTATUS_PLAYING) != 0;
    if (!playing)
        cursor = 0;
    if (!streaming_ || !playing)
        return true;
    const unsigned free = (cursor - writePos_) & (kMusicRingBytes - 1);
    if (free <= kMusicRefillBytes)
        return true;
    // The file is read outside the sound lock; the ring behind the play cursor is not read by the mixer.
    std::vector<uint8_t> data(free);
    Fill(data.data(), free);
    CriticalSectionLock lock(SoundLock());
    if (!SoundAlive()) {
        sound_ = nullptr;
        return false;
    }
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (FAILED(sound_->buffer->Lock(writePos_, free, &p1, &n1, &p2, &n2, 0)))
        return false;
    std::memcpy(p1, data.data(), n1);
    if (p2)
        std::memcpy(p2, data.data() + n1, std::min<size_t>(n2, free - n1));
    sound_->buffer->Unlock(p1, n1, p2, n2);
    writePos_ = cursor;
    return true;
}

void MusicStreamer::Finish() {
    CloseFile(file_);
    CloseFile(loopFile_);
    CriticalSectionLock lock(SoundLock());
    if (SoundAlive()) {
        sound_->buffer->Stop();
        sound_->Release();
    }
    sound_ = nullptr;
}
