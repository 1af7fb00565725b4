#include "battle/interface/actor/fades.h"

#include "battle/interface/core_keep.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/step.h"

#include <cmath>

namespace quillon::Interface {

void actor_t::floating_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    std::shared_ptr<actor_t> a = actor.lock();
    if (!a || a->is_passive_stopped())
        return;
    phase += step_time(step);
    a->offset.y = float(1.0 - std::cos(phase) + 0.1);
    a->refresh_position();
}

void ignition_fade_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    if (!source) {
        suicide();
        return;
    }
    double& value = *source;
    value += step_time(step) * rate * direction;
    if (direction > 0.0 && value >= 1.0) {
        value = 1.0;
        suicide();
    } else if (direction < 0.0 && value <= 0.0) {
        value = 0.0;
        suicide();
    }
}

void ignition_fade_t::on_suicide(bool) {
    source.reset();
}

void actor_t::set_floating(core::core_t* core, bool on) {
    if (!on) {
        if (floating) {
            // The bob leaves the actor where it stands on the floor.
            floating.reset();
            offset.y = 0.0f;
            refresh_position();
        }
        return;
    }
    floating = std::make_shared<floating_t>(shared_from_this());
    if (core && core->advancers)
        core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(floating));
}

namespace {

// Stops the running fade animator (it leaves its core and lets go of its factor).
void stop_fade(std::weak_ptr<void>& animator) {
    if (std::shared_ptr<void> running = animator.lock())
        static_cast<ignition_fade_t*>(running.get())->suicide();
    animator.reset();
}

} // namespace

void actor_t::ignite(bool on, bool marker_switch) {
    core::core_t* core = implement ? implement->core : nullptr;
    if (marker_switch && implement)
        marker_state.reset(*implement);
    const bool animated = !marker_switch;
    if (!on) {
        if (!hideable)
            return;
        if (animated) {
            if (!fade)
                fade = add_alpha_factor(1.0);
            stop_fade(fade_animator);
            add_marker_token(fade);
            auto out = std::make_shared<fadeout_t>(fade);
            fade_animator = std::shared_ptr<ignition_fade_t>(out);
            keep_in_core(core, out);
        } else {
            fade = add_alpha_factor(0.0);
            add_marker_token(fade);
        }
        return;
    }
    if (!fade)
        return;
    stop_fade(fade_animator);
    if (animated) {
        auto in = std::make_shared<fadein_t>(std::move(fade));
        fade.reset();
        fade_animator = std::shared_ptr<ignition_fade_t>(in);
        keep_in_core(core, in);
    } else {
        fade.reset();
    }
}

} // namespace quillon::Interface
