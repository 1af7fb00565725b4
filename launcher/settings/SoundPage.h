// The sound tab of the settings sheet: five volume rows (master, music, sound effects, voices, background
// voices), each a slider, a percent field and a mute box, the voice boost and the page's reset. Changes are
// heard at once; a sample plays while a slider's thumb is dragged; the settings are written when the page
// goes.
#pragma once

#include "platform/dialog/dialog.h"

#include <cstdint>
#include <functional>
#include <string>

class DSSound;

namespace launcher {

// A looping sample that follows a channel level while a volume slider is dragged.
class VolumeSamplePlayer {
  public:
    // kind 1: a sound effect of the sound folder, 2: a voice of the voice folder. The boost flag and gain
    // (voices only) decide the gain the sample is loaded with.
    VolumeSamplePlayer(int kind, std::u16string name, const int32_t* level, const DWORD* boost = nullptr,
                       const float* boostGain = nullptr);
    ~VolumeSamplePlayer();
    VolumeSamplePlayer(const VolumeSamplePlayer&) = delete;
    VolumeSamplePlayer& operator=(const VolumeSamplePlayer&) = delete;

    // Loads the sample when needed (again when the gain changed) and plays it looping; whether it plays.
    bool Play();
    // Releases the sample.
    void Stop();
    // Every playing sound of the player's kind (or only its own sample) takes the channel level, scaled by
    // the sound's own percent.
    void UpdateVolume();
    DSSound* Sound() const { return sound_; }

  private:
    int kind_;
    std::u16string name_;
    const int32_t* level_;
    const DWORD* boost_;
    const float* boostGain_;
    float loadedGain_ = 1.0f;
    bool loop_ = true;
    bool allOfKind_ = true;
    bool playing_ = false;
    DSSound* sound_ = nullptr;
};

// One volume row: a slider (0..100), a percent field, a mute box and a "%" label over a volume value and a
// mute value, with a notify function that recomputes the levels and answers for the row's greying.
class volume_t {
  public:
    enum class notify_t { init, changed, mute_changed, reset, query_disabled };
    using notify_function = std::function<long(notify_t)>;

    volume_t(int slider, int field, int mute, int percent, int32_t* value, DWORD* muted,
             notify_function notify);
    virtual ~volume_t() = default;

    void attach(HWND page);
    // True when the message was this row's.
    bool on_scroll(HWND slider, int code);
    bool on_command(int id, int code);
    void reset();
    void update_value();
    void update_mute();
    long send(notify_t what) { return notify_ ? notify_(what) : 0; }

    virtual void start_sample() {}
    virtual void stop_sample() {}
    virtual void refresh_sample() {}

  protected:
    HWND page_ = nullptr;
    int ids_[4]; // slider, field, mute box, "%" label
    HWND windows_[4] = {};
    int32_t* value_;
    DWORD* muted_;
    notify_function notify_;
};

// A row that plays a sample while its slider is dragged.
class se_volume_t : public volume_t {
  public:
    se_volume_t(int slider, int field, int mute, int percent, int32_t* value, DWORD* muted,
                notify_function notify, int kind, std::u16string sample, const int32_t* level,
                const DWORD* boost = nullptr, const float* boostGain = nullptr)
        : volume_t(slider, field, mute, percent, value, muted, std::move(notify)),
          player_(kind, std::move(sample), level, boost, boostGain) {}

    void start_sample() override { player_.Play(); }
    void stop_sample() override {
        player_.Stop();
        refresh_sample();
    }
    void refresh_sample() override { player_.UpdateVolume(); }
    const VolumeSamplePlayer& player() const { return player_; }

  private:
    VolumeSamplePlayer player_;
};

INT_PTR CALLBACK SoundSettingsPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The four channel levels recomputed from the running volume settings.
void ApplyRunningVolumes();

// Whether "backvoice.pak" exists is asked once per process; tests ask again.
void ForgetBackVoiceArchiveForTesting();

} // namespace launcher
