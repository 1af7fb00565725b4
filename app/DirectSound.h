// The program's DirectSound layer ("dslib"): the one device object and the sounds made on it.
#pragma once

#include "platform/dsound/dsound.h"
#include "qlib/Lock.h"

#include <atomic>
#include <list>
#include <string>
#include <vector>

class DSSound;

// One examined output device, for the log and the settings pages' system information.
struct SoundDeviceInfo {
    std::string name;
    std::string file; // driver file name, or the hardware id when there is no file name
    int versionHigh = 0;
    int versionLow = 0;
};
// Emptied by every DirectSound::Initialize.
extern std::vector<SoundDeviceInfo> g_SoundDevices;

// The device object. One exists at a time, reached through g_pDirectSound (null while there is no device).
class DirectSound {
  public:
    // Releases an existing device object, then makes a new one for the window that owns the sounds' timers.
    // On failure no device object is left and the program runs without sound.
    static HRESULT Initialize(HWND window);
    // Destroys every sound of the list, then the primary buffer and the device; the caller deletes the
    // object.
    void Release();

    // A sound of `bytes` bytes in `format` with `data` copied in (when given); the caller gets one reference.
    // E_FAIL without a device.
    static HRESULT CreateBuffer(DSSound** sound, int flags, const WAVEFORMATEX* format, const void* data,
                                unsigned bytes);
    // A sound holding the decoded file (at most `bytes` bytes when not 0), scaled by `gain`.
    static HRESULT CreateWaveBuffer(const WCHAR* path, DSSound** sound, int flags, unsigned bytes,
                                    float gain);
    // Plays a file once at `volume` (when not 0); the sound destroys itself when it has finished.
    static HRESULT PlayWave(int volume, const WCHAR* path, int flags, float gain);

    static BOOL CALLBACK EnumDeviceCallback(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context);

    // Test seam: the function that makes the device (DirectSoundCreate8 when null).
    using DeviceFactory = HRESULT (*)(LPCGUID, LPDIRECTSOUND8*, LPUNKNOWN);
    static void SetDeviceFactoryForTesting(DeviceFactory factory);

    IDirectSound8* device = nullptr;
    HWND window = nullptr;
    bool hasDeviceId = false;
    GUID deviceId{};
    IDirectSoundBuffer* primary = nullptr;
    std::list<DSSound*> sounds; // every live sound, in creation order; not references
    int nextId = 0;
    int deviceLimit = 0; // hundredths of a decibel; no buffer is set louder than this

  private:
    ~DirectSound() = default;
    friend void DeleteDirectSound(DirectSound*);
};

extern DirectSound* g_pDirectSound;
// Releases (when not done yet) and deletes a device object (start-up's exit path).
void DeleteDirectSound(DirectSound* ds);

// One playable sound: a DirectSound buffer with a reference count, a volume, a name and a fade.
class DSSound {
  public:
    // Volume in hundredths of a decibel. 0 without effect when unchanged; otherwise stored, and the buffer
    // gets the smallest of it, the sound limit and the device limit.
    HRESULT SetVolume(int volume);
    // Replaces the name by a copy; E_OUTOFMEMORY for a null name (the old name is gone then).
    HRESULT SetName(const WCHAR* name);
    // Buffer bytes / average bytes per second.
    HRESULT GetLength(double* seconds);
    // Length when stopped, +infinity when looping, else the time left to play (never below 0).
    HRESULT GetRemainingTime(double* seconds);
    // The play cursor in bytes (unchanged when the query fails, which is logged). Always 0.
    HRESULT GetCurrentPosition(unsigned* playCursor);
    // The buffer's status bits (DSBSTATUS_PLAYING, DSBSTATUS_LOOPING).
    DWORD GetStatus();
    // Plays once; the sound destroys itself when it has finished.
    HRESULT PlayAndDelete();
    // Plays once; the caller's reference is given up when it has finished.
    HRESULT PlayAndRelease();
    // Moves the volume to `target` in 100 equal steps over `milliseconds`. Independent of the release of a
    // sound played with PlayAndDelete or PlayAndRelease: both happen.
    void FadeVolume(int target, unsigned milliseconds);
    // Stops and releases the buffer, frees the name, removes the timer, unlinks and deletes the sound.
    void Destroy();

    int AddRef() { return ++references; }
    // Gives up one reference; destroys the sound at 0.
    int Release();

    std::atomic<int> references{1};
    WCHAR* name = nullptr;
    int volume = 0;
    int soundLimit = 0;
    int kind = 0;         // free for the owner (2 marks the scenario player's voices)
    int levelPercent = 0; // free for the owner
    int id = 0;           // the window timer of this sound is id + 9000
    int bufferFlags = 0;
    DirectSound* owner = nullptr;
    IDirectSoundBuffer8* buffer = nullptr;
    int fadeStepsLeft = 0;
    int fadeStep = 0;
    int fadeTarget = 0;

    // What happens when the buffer stops: nothing, destroy the sound, or give up one reference.
    enum class EndAction { None, Delete, Release };
    EndAction endAction = EndAction::None;
    UINT fadePeriod = 0;

    static constexpr int kTimerBase = 9000;
    static constexpr UINT kEndCheckMs = 1000;

  private:
    friend class DirectSound;
    DSSound() = default;
    ~DSSound();
    void RestartTimer();
    static void CALLBACK TimerProc(HWND hwnd, UINT msg, UINT_PTR idEvent, DWORD time);
};

namespace smart_ptr {
template <class T> struct t_releaser_t;
// Deleter of shared pointers to sounds: gives up the reference the pointer holds.
template <> struct t_releaser_t<DSSound> {
    void operator()(DSSound* sound) const {
        if (sound)
            sound->Release();
    }
};
} // namespace smart_ptr

namespace quillon::sound {
// Linear gain 0..1 to a DirectSound volume: 3320 × log10(g), truncated, limited to -10000..0.
int gain_to_volume(double gain);
// A DirectSound volume to a linear gain 0..1: 10^(v / 100 / 33.2).
double volume_to_gain(int volume);
// Scales a volume by a linear factor.
int scale_volume(int volume, double factor);
// A pan position -1..1 to a DirectSound pan (0 means no pan).
int pan_from_position(double position);
} // namespace quillon::sound

// The sound lock: guards the sounds list, creation, destruction and the timer callbacks. Re-entrant.
CriticalSection& SoundLock();
