#include "battle/interface/actor/fader.h"

#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/step.h"
#include "scene/core.h"

#include <algorithm>
#include <cmath>

namespace quillon::Interface {

bool timing_t::is_instant() const {
    if (kind == 0)
        return value != 0.0;
    if (kind == 1)
        return !(value > 0.0);
    return false;
}

// ---- the fader ----

actor_t::fader_t::fader_t(const std::shared_ptr<fader_t>& self, actor_t& owner)
    : advancer::node_t(0), actor(owner.weak_from_this()) {
    set_weak_this(self);
    // An actor without a puppet has nothing to fade: the requests are kept, the alpha is skipped.
    if (owner.puppet)
        alpha = owner.add_alpha_factor(1.0);
    core::core_t* core = owner.implement ? owner.implement->core : nullptr;
    if (core && core->advancers)
        core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(self));
}

void actor_t::fader_t::advance(const inputter::state_t& step) {
    if (live(step))
        this->step(step_time(step));
}

void actor_t::fader_t::push(visibility_request_t request) {
    const std::shared_ptr<fader_t> keep = shared_from_this(); // an instant step may end the fader
    request.target = std::isnan(request.target) ? 0.0 : std::clamp(request.target, 0.0, 1.0);
    const bool at_once = request.timing.is_instant();
    requests.push_front(std::move(request));
    std::stable_sort(
        requests.begin(), requests.end(),
        [](const visibility_request_t& a, const visibility_request_t& b) { return a.priority < b.priority; });
    while (!requests.empty() && requests.back().owner.expired())
        requests.pop_back();
    if (at_once)
        step(2.220446049250313e-16);
}

bool actor_t::fader_t::live_hide() {
    while (!requests.empty() && requests.front().owner.expired())
        requests.pop_front();
    return !requests.empty() && requests.front().hides;
}

bool actor_t::fader_t::instant() const {
    if (!requests.empty() && requests.front().timing.is_instant())
        return true;
    return default_return.is_instant();
}

double actor_t::fader_t::duration() const {
    if (!requests.empty()) {
        const visibility_request_t& front = requests.front();
        if (front.timing.kind == 1)
            return front.timing.value;
        if (default_return.kind == 1)
            return default_return.value;
        return front.priority < 0 ? 0.25 : 0.15;
    }
    return default_return.kind == 1 ? default_return.value : 0.25;
}

void actor_t::fader_t::step(double dt) {
    const bool hides = live_hide();
    if (alpha) {
        double& value = *alpha;
        if (hides) {
            const double target = requests.front().target;
            if (value != target) {
                if (instant())
                    value = target;
                else if (value > target)
                    value = std::max(target, value - dt / duration());
                else
                    value = std::min(target, value + dt / duration());
            }
            default_return = requests.front().return_timing;
            return;
        }
        if (value < 1.0) {
            value = instant() ? 1.0 : std::min(1.0, value + dt / duration());
            if (!requests.empty())
                default_return = requests.front().return_timing;
            return;
        }
    }
    if (!requests.empty()) {
        default_return = requests.front().return_timing;
        return;
    }
    alpha.reset();
    if (std::shared_ptr<actor_t> a = actor.lock(); a && a->fader.get() == this)
        a->fader.reset(); // the last holder but the caller's
}

// ---- the death fade ----

void dead_t::on_actor_start(actor_t& a) {
    if (implement) {
        ++implement->deaths_fading;
        counted = true;
    }
    if (!a.puppet)
        return; // nothing to fade: the actor goes on the first frame
    factor = a.add_alpha_factor(1.0);
    if (instant)
        *factor = 2.2250738585072014e-308;
}

void dead_t::on_actor_finish(actor_t*) {
    if (counted && implement)
        --implement->deaths_fading;
    counted = false;
}

void dead_t::advance(const inputter::state_t& step) {
    if (finished || !live(step))
        return;
    if (factor) {
        *factor -= 2.0 * step_time(step);
        if (*factor > 0.0)
            return;
    }
    if (implement) {
        implement->remove_actor(unit);
        if (factor && implement->core)
            implement->core->pending_release.push_back(factor);
    }
    factor.reset();
    finish();
}

} // namespace quillon::Interface
