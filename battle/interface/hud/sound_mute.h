// Two sound services of the battle presentation: the one shared sound mute that silences the sound effects at
// once and fades the music out while anyone holds its token, and the deferred release that lets given-up
// sounds fade out over about a second on a 100 ms thread timer instead of being cut off.
#pragma once

#include "app/SoundCache.h"
#include "platform/windows.h"
#include "scene/nodes.h"
#include "scene/suicider.h"

#include <cstdint>
#include <memory>

namespace quillon {
namespace core {
class core_t;
}
} // namespace quillon

namespace quillon::Interface {

class sound_mute_t : public advancer::node_t, public suicider::node_t {
  public:
    // An entry of the volume fade table: the raw factor last stored and the entry it goes to, clamped.
    struct volume_handle_t {
        int32_t id = 0;
        double factor = 1.0;
        void set(double value);
    };

    // The token of the sound mute in use (made, with its two table entries, when none is); every holder
    // shares one token, and a mute that is restoring is muted again by a new one.
    static std::shared_ptr<int32_t> acquire(core::core_t* core);
    // The sound mute in use, if any.
    static std::shared_ptr<sound_mute_t> current();

    sound_mute_t();
    // Brings the music back to full at once and leaves the fade table.
    ~sound_mute_t() override;

    // While the token lives the effects are silent and the music fades out over a second; after it, the
    // effects return at once and the music fades back in over a second, and the mute removes itself.
    void advance(const inputter::state_t& step) override;

    std::weak_ptr<int32_t> token_slot;
    volume_handle_t music;
    volume_handle_t effects;
};

// Sends the effective music level to the music window, when it exists.
void send_music_level();

// Hands sounds over to fade out and be released (the vector is left empty). Once the main window was
// destroyed or the exit step ran, they are released at once.
void defer_release(sound::keep_vector_t& sounds);
// One 100 ms tick: each playing sound's gain falls by 0.1 (stopped at 0); sounds not playing any more are
// released; the timer goes with the last.
void deferred_release_tick();
void CALLBACK deferred_release_proc(HWND window, UINT message, UINT_PTR id, DWORD time);
// The exit step: kills the timer, releases every deferred sound and defers nothing from then on.
void deferred_release_shutdown();
// The sounds still deferred and the timer's id (0: none).
size_t deferred_sound_count();
UINT_PTR deferred_release_timer();
// Lets the deferral run again after the exit step (tests).
void reset_deferred_release_for_testing();

} // namespace quillon::Interface
