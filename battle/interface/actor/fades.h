// The floating bob of actors whose race floats, and the ignition fades that hide and show an actor through
// an alpha factor of its puppet.
#pragma once

#include "battle/interface/actor/actor_t.h"
#include "scene/nodes.h"
#include "scene/suicider.h"

#include <memory>

namespace quillon::Interface {

class actor_t::floating_t : public advancer::node_t {
  public:
    explicit floating_t(const std::shared_ptr<actor_t>& owner) : advancer::node_t(0), actor(owner) {}
    void advance(const inputter::state_t& step) override;

    std::weak_ptr<actor_t> actor;
    double phase = 0.0;
};

// Moves an alpha factor toward 1 (fade-in) or 0 (fade-out) at `rate` per second, then leaves its core.
class ignition_fade_t : public suicider::node_t, public suicider::has_on_suicide, public advancer::node_t {
  public:
    ignition_fade_t(std::shared_ptr<double> source, double direction)
        : advancer::node_t(0), source(std::move(source)), direction(direction) {}
    void advance(const inputter::state_t& step) override;
    void on_suicide(bool released_by_owner) override;

    std::shared_ptr<double> source;
    double rate = 2.0;
    double direction; // +1 in, -1 out
};
class fadein_t : public ignition_fade_t {
  public:
    explicit fadein_t(std::shared_ptr<double> source) : ignition_fade_t(std::move(source), 1.0) {}
};
class fadeout_t : public ignition_fade_t {
  public:
    explicit fadeout_t(std::shared_ptr<double> source) : ignition_fade_t(std::move(source), -1.0) {}
};

} // namespace quillon::Interface
