// Background music: the hidden "MUSIC" window, its messages and the thread that streams WAV files into a
// looping DirectSound ring buffer (an intro file "...a" then its loop file "...b").
#pragma once

#include "app/DirectSound.h"
#include "platform/windows.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Messages of the "MUSIC" window (sent with SendMessageA).
#define WM_MUSIC_PLAY (WM_USER + 0)  // wParam: mode 0 once, 1 loop, 2 intro then loop file; lParam: wide path
#define WM_MUSIC_STOP (WM_USER + 1)  // ends the thread
#define WM_MUSIC_PAUSE (WM_USER + 2) // wParam: 1 pause, 0 resume
#define WM_MUSIC_VOLUME (WM_USER + 3)  // wParam: level 0..10000 (limited by the level cap)
#define WM_MUSIC_ELAPSED (WM_USER + 4) // result: milliseconds since playback started, 0 when not playing
#define MUSIC_FADE_TIMER 2

// The ring used for long files and intro/loop pieces.
constexpr unsigned kMusicRingBytes = 0x40000;
// The ring is refilled once more than this many bytes have been played.
constexpr unsigned kMusicRefillBytes = 0x7FFF;

// State shared by the window procedure (window thread) and the streaming thread.
struct MusicState {
    HWND hwnd = nullptr;
    std::atomic<int> ready{0};
    std::atomic<int> run{0};    // set by the thread once playback is set up, cleared when it ends
    std::atomic<int> paused{0}; // callers may set it before a play request so the thread does not start
    std::atomic<int> mode{1};
    int target = -1;
    std::atomic<int> current{10000};
    int cap = 10000;
    float fadeStep = 0.0f;
    float fadeValue = 0.0f;
    std::atomic<DWORD> startTime{0};

    // Guards the fields below, and every use of the music sound from the window thread.
    std::mutex mutex;
    std::condition_variable wake;
    bool stopRequested = false;
    bool setUp = false;
    std::thread thread;
    std::u16string currentPath; // the loop file's name for an intro/loop piece
    DSSound* sound = nullptr;   // owned by the thread, which releases it when it ends
    bool looping = false;
};
extern MusicState g_Music;

// Registers the "MUSIC" class and creates the hidden window; null without a DirectSound device.
HWND CreateMusicWindow(HWND parent);
// Ends the thread and destroys the window.
void DestroyMusicWindow();
LRESULT CALLBACK MusicWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Cancels a fade, stops the music and resends the target level. 0 without the window.
LRESULT StopMusic();
// Pauses (1) or resumes (0) the music.
void PauseMusic(int paused);
// Fades the music level to `target` over `milliseconds` in 50 ms ticks of the window's timer 2.
LRESULT FadeMusic(int milliseconds, int target);

// Streams one file into the ring; the music thread runs one per played piece. Also driven directly by
// tests, without a thread.
class MusicStreamer {
  public:
    MusicStreamer() = default;
    ~MusicStreamer();
    MusicStreamer(const MusicStreamer&) = delete;
    MusicStreamer& operator=(const MusicStreamer&) = delete;

    // Decodes the header, makes the ring (or whole-file) buffer, opens the files and, unless paused, starts
    // playing. False when nothing can play.
    bool Setup(const std::u16string& path, int mode, int level, bool paused);
    // One wake-up of the thread: refills the part of the ring that was played. False when the thread should
    // end (its sound is gone, or the ring could not be locked).
    bool Refill();
    // Closes the files and, when the sound still exists, stops and releases it.
    void Finish();

    DSSound* sound() const { return sound_; }
    bool looping() const { return looping_; }
    bool started() const { return started_; }
    const std::u16string& currentPath() const { return currentPath_; }
    bool ended() const { return ended_; }

  private:
    bool SoundAlive() const;
    void Fill(uint8_t* out, size_t bytes);
    void ReadFromFile(uint8_t* out, size_t bytes);

    DSSound* sound_ = nullptr;
    int soundId_ = -1;
    int mode_ = 1;
    bool looping_ = false;
    bool streaming_ = false;
    bool started_ = false;
    bool ended_ = false;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE loopFile_ = INVALID_HANDLE_VALUE;
    unsigned dataSize_ = 0;
    unsigned loopDataSize_ = 0;
    unsigned readPos_ = 0;
    unsigned writePos_ = 0;
    std::u16string currentPath_;
};

// The loop file's name of an intro "...a.ext": the same name with 'b' for the 'a'; empty when the stem does
// not end in 'a'.
std::u16string MusicLoopFileName(const std::u16string& path);
