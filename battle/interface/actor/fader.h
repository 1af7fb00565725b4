// Who sees an actor: the visibility fader that keeps every live hide and show request on an actor, ordered
// by priority, and fades one alpha factor toward the request in front; and the death fade that fades a dead
// unit's actor out and erases it.
#pragma once

#include "battle/interface/actor/actor_commands.h"
#include "battle/interface/actor/actor_t.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace quillon::Interface {

// How fast a request moves the alpha: kind 0 a flag (true: instant), kind 1 seconds (not above 0: instant),
// any other kind unset.
struct timing_t {
    double value = 0.0;
    uint8_t kind = 0xFF;

    static timing_t flag(bool instant) { return {instant ? 1.0 : 0.0, 0}; }
    static timing_t seconds(double s) { return {s, 1}; }
    bool is_instant() const;
};

struct visibility_request_t {
    std::weak_ptr<const void> owner;
    int32_t priority = 0;
    bool hides = false;
    double target = 1.0;
    timing_t timing;
    timing_t return_timing;
};

class actor_t::fader_t : public advancer::node_t, public pre_shared::enable_pre_shared_from_this<fader_t> {
  public:
    fader_t(const std::shared_ptr<fader_t>& self, actor_t& owner);
    void advance(const inputter::state_t& step) override;
    // Adds a request (its target clamped to 0..1, NaN as 0); an instant one acts in the same frame.
    void push(visibility_request_t request);
    // Drops expired requests from the front; whether the front one hides.
    bool live_hide();
    void step(double dt);

    std::weak_ptr<actor_t> actor;
    std::shared_ptr<double> alpha;
    std::deque<visibility_request_t> requests;
    timing_t default_return = timing_t::flag(false);

  private:
    bool instant() const;
    double duration() const;
};

// Adds a request to the actor's fader (made on first use); an expired owner adds nothing.
void add_visibility_request(actor_t& a, visibility_request_t request);
// The request of the act orders' show and hide forms: their two flags are the instant switches of the
// timing and of the return timing, their style or value the priority, their double the target alpha.
visibility_request_t act_visibility_request(std::weak_ptr<const void> owner, bool instant,
                                            bool return_instant, int32_t priority, bool hides, double alpha);

// Fades a dead unit's actor out over half a second (or in the first frame) and erases it.
class dead_t : public sustained_actor_command_t {
  public:
    dead_t(implement_t* implement, int32_t unit, bool instant)
        : sustained_actor_command_t(implement, unit, false), instant(instant) {}
    void on_actor_start(actor_t& a) override;
    void on_actor_finish(actor_t* a) override;
    void advance(const inputter::state_t& step) override;

    std::shared_ptr<double> factor;
    bool instant;
    bool counted = false; // in the presentation's deaths still fading
};

} // namespace quillon::Interface
