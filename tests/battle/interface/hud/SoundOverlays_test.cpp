// The battle's sound services and the overlays that use them, on a pumped sound device with a fake clock:
// the shared sound mute (one token for every holder, effects at once and music over a second each way, muted
// again while restoring, restored when it goes), the deferred release's fading steps, and the alert and
// silence overlays' pulse, sounds and mute.
#include "app/DirectSound.h"
#include "app/Volume.h"
#include "app/WndProc.h"
#include "battle/act/context_t.h"
#include "battle/act/state_orders.h"
#include "battle/interface/hud/alert_overlays.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/sound_mute.h"
#include "battle/interface/interface_t.h"
#include "scene/core.h"
#include "tests/support/app/SoundTestSupport.h"
#include "tests/support/battle/ActorStage.h"
#include "ui/widget/image_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace SoundOverlays_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

class SoundOverlaysTest : public soundtest::SoundWorld {
  protected:
    void SetUp() override {
        SoundWorld::SetUp();
        ResetVolumeFadesForTesting();
        reset_deferred_release_for_testing();
        stage = std::make_unique<battletest::ActorStage>("[]");
        set_overlay_sound_player_for_testing([this](const char16_t* name, sound::keep_vector_t* keep) {
            played.push_back({std::u16string(name), now});
            if (keep) {
                DSSound* s = MakeSound();
                s->buffer->Play(0, 0, DSBPLAY_LOOPING);
                keep->push_back(std::shared_ptr<DSSound>(s, smart_ptr::t_releaser_t<DSSound>()));
                alarms.push_back(keep->back());
            }
        });
    }
    void TearDown() override {
        set_overlay_sound_player_for_testing(nullptr);
        stage.reset();
        reset_deferred_release_for_testing();
        g_wnd.windowDestroyed = 0;
        ResetVolumeFadesForTesting();
        SoundWorld::TearDown();
    }
    static DSSound* MakeSound() {
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = 1;
        f.nSamplesPerSec = 44100;
        f.wBitsPerSample = 16;
        f.nBlockAlign = 2;
        f.nAvgBytesPerSec = 88200;
        DSSound* s = nullptr;
        EXPECT_EQ(DirectSound::CreateBuffer(&s, 0, &f, nullptr, 4096), S_OK);
        return s;
    }
    // A playing sound as a keep vector's entry, with a second reference the test keeps.
    std::shared_ptr<DSSound> Playing(int volume) {
        DSSound* s = MakeSound();
        s->buffer->Play(0, 0, DSBPLAY_LOOPING);
        s->SetVolume(volume);
        s->AddRef();
        watched.push_back(s);
        return std::shared_ptr<DSSound>(s, smart_ptr::t_releaser_t<DSSound>());
    }
    void Step(double dt) {
        now += dt;
        stage->Step(dt);
    }
    void StepFor(double seconds, double dt = 0.05) {
        const int n = int(std::lround(seconds / dt));
        for (int i = 0; i < n; ++i)
            Step(dt);
    }
    static bool Playing(DSSound* s) {
        DWORD status = 0;
        return SUCCEEDED(s->buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
    }
    cockpit_t& Cockpit() { return *stage->handle.implement->cockpit; }

    struct played_t {
        std::u16string name;
        double at;
    };
    std::unique_ptr<battletest::ActorStage> stage;
    std::vector<played_t> played;
    std::vector<std::weak_ptr<DSSound>> alarms;
    std::vector<DSSound*> watched;
    double now = 0.0;
};

// ---- the sound mute ----

TEST_F(SoundOverlaysTest, HoldersShareOneTokenAndTheSoundReturnsWhenBothLetGo) {
    std::shared_ptr<int32_t> first = sound_mute_t::acquire(stage->core.get());
    std::shared_ptr<int32_t> second = sound_mute_t::acquire(stage->core.get());
    EXPECT_EQ(first, second);
    std::weak_ptr<sound_mute_t> mute = sound_mute_t::current();
    ASSERT_FALSE(mute.expired());
    Step(0.25);
    EXPECT_EQ(GetSoundFadeFactor(), 0.0) << "effects silent at once";
    EXPECT_DOUBLE_EQ(GetMusicFadeFactor(), 0.75) << "the music fades over a second";
    StepFor(1.0);
    EXPECT_EQ(GetMusicFadeFactor(), 0.0);
    first.reset();
    Step(0.25);
    EXPECT_EQ(GetSoundFadeFactor(), 0.0) << "one holder still holds it";
    second.reset();
    Step(0.25);
    EXPECT_EQ(GetSoundFadeFactor(), 1.0) << "effects back at once";
    EXPECT_DOUBLE_EQ(GetMusicFadeFactor(), 0.25);
    StepFor(0.75);
    EXPECT_EQ(GetMusicFadeFactor(), 1.0);
    EXPECT_TRUE(mute.expired()) << "back at full: the mute is gone with its entries";
    EXPECT_EQ(GetVolumeFadeState().musicFaded, 0);
}

TEST_F(SoundOverlaysTest, ANewTokenWhileRestoringMutesAgainFromWhereTheMusicStood) {
    std::shared_ptr<int32_t> token = sound_mute_t::acquire(stage->core.get());
    StepFor(1.0);
    std::weak_ptr<sound_mute_t> mute = sound_mute_t::current();
    token.reset();
    StepFor(0.5);
    EXPECT_DOUBLE_EQ(GetMusicFadeFactor(), 0.5);
    token = sound_mute_t::acquire(stage->core.get());
    EXPECT_EQ(sound_mute_t::current(), mute.lock()) << "the same mute";
    Step(0.25);
    EXPECT_EQ(GetSoundFadeFactor(), 0.0);
    EXPECT_DOUBLE_EQ(GetMusicFadeFactor(), 0.25);
    // The core goes while it mutes: the mute restores the music and leaves the table.
    stage.reset();
    EXPECT_TRUE(mute.expired());
    EXPECT_EQ(GetMusicFadeFactor(), 1.0);
    EXPECT_EQ(GetSoundFadeFactor(), 1.0);
}

// ---- the deferred release ----

TEST_F(SoundOverlaysTest, ADeferredSoundFadesInTenTicksAndStopsAtTheEleventh) {
    sound::keep_vector_t sounds{Playing(0), Playing(-10000), Playing(-500)};
    DSSound* full = watched[0];
    DSSound* silent = watched[1];
    DSSound* stopped = watched[2];
    stopped->buffer->Stop();
    defer_release(sounds);
    EXPECT_TRUE(sounds.empty());
    EXPECT_NE(deferred_release_timer(), 0u);
    EXPECT_EQ(deferred_sound_count(), 3u);
    const int steps[] = {-151, -320, -512, -733, -995, -1315, -1727, -2307, -3292, -8989};
    for (size_t i = 0; i < std::size(steps); ++i) {
        Advance(100);
        EXPECT_EQ(full->volume, steps[i]) << "tick " << i + 1;
        if (i == 0) {
            EXPECT_FALSE(Playing(silent)) << "silent: stopped at the first tick";
            EXPECT_EQ(silent->references, 1) << "and released";
            EXPECT_EQ(stopped->references, 1) << "not playing: released";
        }
    }
    EXPECT_TRUE(Playing(full));
    EXPECT_EQ(full->references, 2);
    Advance(100);
    EXPECT_FALSE(Playing(full));
    EXPECT_EQ(full->references, 1);
    EXPECT_EQ(deferred_release_timer(), 0u) << "the timer goes with the last sound";
    for (DSSound* s : watched)
        s->Release();
}

TEST_F(SoundOverlaysTest, AfterTheMainWindowOrTheExitStepSoundsAreReleasedAtOnce) {
    for (int c = 0; c < 2; ++c) {
        if (c == 0)
            g_wnd.windowDestroyed = 1;
        else
            deferred_release_shutdown();
        sound::keep_vector_t sounds{Playing(0)};
        defer_release(sounds);
        EXPECT_TRUE(sounds.empty());
        EXPECT_EQ(watched.back()->references, 1) << c;
        EXPECT_EQ(deferred_release_timer(), 0u) << c;
        g_wnd.windowDestroyed = 0;
    }
    // The exit step with sounds still deferred releases them and kills the timer.
    reset_deferred_release_for_testing();
    sound::keep_vector_t sounds{Playing(0)};
    defer_release(sounds);
    EXPECT_EQ(watched.back()->references, 2);
    deferred_release_shutdown();
    EXPECT_EQ(watched.back()->references, 1);
    EXPECT_EQ(deferred_release_timer(), 0u);
    for (DSSound* s : watched)
        s->Release();
}

// ---- the alert and the silence ----

TEST_F(SoundOverlaysTest, AnAlertOnAndOffInOneStepPulsesOnceAndPlaysOnlyItsEffectSound) {
    Cockpit().show_alert(true);
    Cockpit().show_alert(false);
    std::weak_ptr<alert_t> alert = Cockpit().alert_overlay;
    ASSERT_FALSE(alert.expired());
    StepFor(0.75);
    EXPECT_EQ(alert.lock()->image->alpha(), 1.0) << "in over 0.75 s";
    Step(0.05);
    StepFor(0.75);
    EXPECT_NEAR(alert.lock()->image->alpha(), 0.5, 0.05) << "out over 1.5 s";
    StepFor(0.75);
    ASSERT_FALSE(alert.expired());
    EXPECT_EQ(alert.lock()->state, 3);
    Step(0.05);
    EXPECT_TRUE(alert.expired()) << "gone near 2.25 s";
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].name, u"ef026");
    EXPECT_NEAR(played[0].at, 0.1, 1e-9);
}

TEST_F(SoundOverlaysTest, AnAlertKeptOnSoundsItsAlarmEveryTwelveSecondsAndFadesItWhenSwitchedOff) {
    Cockpit().show_alert(true);
    StepFor(1.0);
    Cockpit().show_alert(true); // a second switch-on keeps the timers
    StepFor(29.0);
    std::vector<double> alarm_times;
    for (const played_t& p : played)
        if (p.name == u"sc700")
            alarm_times.push_back(p.at);
    ASSERT_EQ(alarm_times.size(), 3u);
    EXPECT_NEAR(alarm_times[0], 2.0, 1e-6);
    EXPECT_NEAR(alarm_times[1], 14.0, 1e-6);
    EXPECT_NEAR(alarm_times[2], 26.0, 1e-6);
    EXPECT_TRUE(alarms[0].expired()) << "each alarm releases the one before";
    EXPECT_TRUE(alarms[1].expired());
    ASSERT_FALSE(alarms[2].expired());
    Cockpit().show_alert(false);
    EXPECT_EQ(deferred_sound_count(), 1u) << "the playing alarm fades out instead of stopping";
    EXPECT_NE(deferred_release_timer(), 0u);
}

TEST_F(SoundOverlaysTest, TheSilenceMutesWhileOnAndTheMusicReturnsWhenItIsOff) {
    Cockpit().show_anacoustic(true);
    std::weak_ptr<anacoustic_t> silence = Cockpit().anacoustic_overlay;
    ASSERT_TRUE(silence.lock()->mute_token);
    StepFor(1.0);
    EXPECT_EQ(GetSoundFadeFactor(), 0.0);
    EXPECT_EQ(GetMusicFadeFactor(), 0.0);
    Cockpit().show_anacoustic(false);
    EXPECT_FALSE(silence.lock()->mute_token);
    StepFor(1.0);
    EXPECT_EQ(GetSoundFadeFactor(), 1.0);
    EXPECT_EQ(GetMusicFadeFactor(), 1.0);
    EXPECT_FALSE(sound_mute_t::current());
    StepFor(3.0);
    EXPECT_TRUE(silence.expired());
}

TEST_F(SoundOverlaysTest, TheActOrdersSwitchTheAlertAndTheSilenceWhenTheyArePlayed) {
    auto alert = std::make_shared<battle::act::show_alert_t>();
    alert->on = true;
    auto silence = std::make_shared<battle::act::show_anacoustic_t>();
    silence->on = true;
    ASSERT_TRUE(Cockpit().alert_overlay.expired());
    battle::act::play_orders(stage->handle, {alert, silence});
    Step(0.05);
    Step(0.05);
    ASSERT_FALSE(Cockpit().alert_overlay.expired());
    ASSERT_FALSE(Cockpit().anacoustic_overlay.expired());
    EXPECT_TRUE(Cockpit().anacoustic_overlay.lock()->mute_token);
    auto quiet = std::make_shared<battle::act::show_anacoustic_t>();
    battle::act::play_orders(stage->handle, {quiet});
    Step(0.05);
    Step(0.05);
    EXPECT_FALSE(Cockpit().anacoustic_overlay.lock()->mute_token) << "switched off again";
}

} // namespace

} // namespace SoundOverlays_test
