// The celebration when a valet grows in the camp (youkon distributed, a build-up or a youriki rank bought):
// a flash and two rising blows at the lower right of the screen, or in a battle the flash and three sounds;
// and the effect layer that runs the effect framework in a camera of its own while the camp has no 3D view.
#pragma once

#include "scene/nodes.h"
#include "scene/pre_shared.h"
#include "scene/suicider.h"

#include <functional>
#include <memory>

namespace quillon::camp {

class system_t;

class buildup_effect_t {
  public:
    virtual ~buildup_effect_t() = default;
    void play_buildup_effect(system_t& system);
};

// Runs and draws the effects while its time lasts and any effect lives, then removes itself.
class effects_t : public advancer::node_t,
                  public draw::node_t,
                  public suicider::node_t,
                  public pre_shared::enable_pre_shared_from_this<effects_t> {
  public:
    explicit effects_t(const std::shared_ptr<effects_t>& self);
    void advance(const inputter::state_t& state) override;
    void draw(const graphic::draw_context_t& context) override;

    // The live layer with at least `seconds` to run (made and registered with the system when none lives).
    static std::shared_ptr<effects_t> ensure(system_t& system, double seconds);
    // Runs `body` with the layer's camera set on the device (view, projection, world and viewport put back).
    static void with_camera(const std::function<void()>& body);

    double remaining = 0;
};

// The size of the celebration's blows in the effect layer (btConfig 72, 5 when absent, times 0.4).
float buildup_effect_size();

} // namespace quillon::camp
