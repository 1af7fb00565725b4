// Lasting commands that change how an actor looks: the blur that leaves fading bluish afterimages while an
// object lives, the swap that carries the puppet along half a circle while it fades in or out, and the height
// scale that grows the actor with its height while an object lives.
#pragma once

#include "battle/interface/actor/actor_commands.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/stratum/grid.h"
#include "scene/suicider.h"

#include <memory>

namespace quillon::Interface {

class blur_t : public sustained_actor_command_t {
  public:
    // A copy of the puppet fading out over 0.3 s of ticking time, tinted blue.
    class fadeout_t : public advancer::node_t, public suicider::node_t {
      public:
        explicit fadeout_t(std::shared_ptr<puppet::puppet_t> copy);
        void advance(const inputter::state_t& step) override;
        // Opacity 0.75 down to 0, red and green from 128 down to 48 of 255, at fraction f of its life.
        void look(double f);

        std::shared_ptr<puppet::puppet_t> copy;
        std::shared_ptr<double> opacity;
        std::shared_ptr<puppet::colour_source_t> tint;
        double elapsed = 0.0;
        double duration = 0.3;
    };

    blur_t(implement_t* implement, int32_t unit, std::weak_ptr<const void> watched)
        : sustained_actor_command_t(implement, unit, false), watched(std::move(watched)) {}
    void advance(const inputter::state_t& step) override;

    std::weak_ptr<const void> watched;
    double interval = 0.025;
    double countdown = 2.2250738585072014e-308; // the first ticking step emits
};

// Once the watched object is gone, carries the unit's puppet along half a circle of radius 0.2 cells ending
// (fading in) or starting (fading out) on a grid point.
class swap_t : public sustained_command_t {
  public:
    swap_t(implement_t* implement, int32_t unit, bool fade_in, stratum::float_point p,
           std::weak_ptr<const void> watched, double duration);
    void advance(const inputter::state_t& step) override;

    std::weak_ptr<const void> watched;
    std::weak_ptr<actor_t> actor;
    int32_t unit;
    float radius = 0.2f;
    stratum::float_point target;
    stratum::float_point pivot;
    double elapsed = 0.0;
    double duration;
    double opacity_from, opacity_to;
    std::shared_ptr<double> opacity;
    float angle_from, angle_to, angle;
    bool pending = true;
};

// Scales the actor with the square root of its height: `b` at height `a`, 1 at 0.
class hiscale_t : public sustained_actor_command_t {
  public:
    hiscale_t(implement_t* implement, int32_t unit, std::weak_ptr<const void> watched, float a, float b);
    void advance(const inputter::state_t& step) override;

    std::weak_ptr<const void> watched;
    float reference_root;
    float scale_at_reference;
};

} // namespace quillon::Interface
