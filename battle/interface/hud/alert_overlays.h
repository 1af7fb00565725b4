// The alert and silence overlays: a full-screen picture that pulses while its battle state holds. The alert
// plays an effect sound as it starts and an alarm every 12 seconds (faded out, not cut, when it ends); the
// silence holds the shared sound mute's token while it is on.
#pragma once

#include "app/SoundCache.h"
#include "scene/nodes.h"
#include "scene/suicider.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace quillon {
namespace core {
class core_t;
}
namespace widget {
class image_box_t;
}
} // namespace quillon

namespace quillon::Interface {

// How the overlays play their sounds (at volume 1.0, centred, the played sounds appended to `keep` when
// given); tests record them. An empty function restores the sound cache.
void set_overlay_sound_player_for_testing(std::function<void(const char16_t*, sound::keep_vector_t*)> player);

class override_image_t : public suicider::node_t, public advancer::node_t {
  public:
    // The picture of an image row at the layout's centre, drawn at the priority; the caller registers the
    // overlay and its picture with the core.
    override_image_t(int32_t image_id, int32_t draw_priority);
    ~override_image_t() override = default;

    virtual void on_start(core::core_t* core) { (void)core; }
    virtual void on_stop() {}
    // The pulse: in 0.75 s, held 0.5 s (while on), out 1.5 s, a pause of 1.5 s; removed in the pause once
    // off.
    void advance(const inputter::state_t& step) override { pulse(step); }
    // The pulse's step; false when the overlay removed itself (it may be gone then).
    bool pulse(const inputter::state_t& step);

    int32_t state = 0; // 0 fade-in, 1 hold, 2 fade-out, 3 pause
    bool active = false;
    double timer = 0.0;
    double alpha = 0.0;
    std::shared_ptr<widget::image_box_t> image;
};

class alert_t : public override_image_t {
  public:
    static constexpr double never = std::numeric_limits<double>::max();

    alert_t() : override_image_t(1300, 4) {}
    // The alarm sounds fade out through the deferred release.
    ~alert_t() override;

    void on_start(core::core_t* core) override;
    void on_stop() override;
    void advance(const inputter::state_t& step) override;

    double effect_timer = never;
    double alarm_timer = never;
    sound::keep_vector_t alarm_sounds;
};

class anacoustic_t : public override_image_t {
  public:
    anacoustic_t() : override_image_t(1302, 5) {}
    ~anacoustic_t() override = default;

    void on_start(core::core_t* core) override;
    void on_stop() override { mute_token.reset(); }

    std::shared_ptr<int32_t> mute_token;
};

} // namespace quillon::Interface
