#include "battle/interface/actor/looks.h"

#include "battle/interface/actor/actor_t.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/step.h"
#include "scene/core.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace quillon::Interface {

// ---- blur ----

blur_t::fadeout_t::fadeout_t(std::shared_ptr<puppet::puppet_t> copy_of)
    : advancer::node_t(0), copy(std::move(copy_of)), tint(std::make_shared<puppet::colour_source_t>()) {
    opacity = copy->add_fade(1.0);
    *tint = {1.0f, 1.0f, 1.0f, 1.0f};
    if (!copy->impl->colour_sources)
        copy->impl->colour_sources =
            std::make_unique<std::vector<std::weak_ptr<const puppet::colour_source_t>>>();
    copy->impl->colour_sources->push_back(tint);
    look(0.0);
}

void blur_t::fadeout_t::look(double f) {
    if (opacity)
        *opacity = 0.75 - 0.75 * f;
    const int v = int(std::clamp(128.0 - 80.0 * f, 48.0, 128.0));
    if (tint)
        *tint = {float(v) / 255.0f, float(v) / 255.0f, 1.0f, 1.0f};
}

void blur_t::fadeout_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    elapsed += step_time(step);
    if (elapsed < duration) {
        look(elapsed / duration);
        return;
    }
    look(1.0);
    opacity.reset();
    tint.reset();
    suicide(); // `this` and the copy may be gone from here on
}

void blur_t::advance(const inputter::state_t& step) {
    if (finished || !live(step))
        return;
    countdown -= step_time(step);
    if (countdown > 0.0)
        return;
    if (watched.expired()) {
        finish();
        return;
    }
    countdown += interval;
    std::shared_ptr<actor_t> a = current_actor();
    std::shared_ptr<puppet::puppet_t> copy = a && a->puppet ? a->puppet->clone() : nullptr;
    if (!copy) {
        finish();
        return;
    }
    core::core_t* core = implement ? implement->core : nullptr;
    if (!core)
        return;
    auto afterimage = std::make_shared<fadeout_t>(std::move(copy));
    core->advancers->weak_list_push_pruned(afterimage);
    core->owned->adopt(afterimage);
}

// ---- swap ----

swap_t::swap_t(implement_t* implement, int32_t unit, bool fade_in, stratum::float_point p,
               std::weak_ptr<const void> watched, double duration)
    : sustained_command_t(implement), watched(std::move(watched)), unit(unit),
      target(p), pivot{p.x, p.y - 0.2f}, duration(std::max(duration, DBL_MIN)) {
    priority = 1;
    ++advancer::container_t::push_counter;
    constexpr float pi = std::numbers::pi_v<float>;
    float theta = std::atan2(target.y - pivot.y, target.x - pivot.x) + pi;
    theta = std::fmod(theta, 2.0f * pi);
    if (theta < 0.0f)
        theta += 2.0f * pi;
    theta -= pi;
    if (fade_in) {
        angle_from = theta + pi, angle_to = theta;
        opacity_from = 0.0, opacity_to = 1.0;
    } else {
        angle_from = theta, angle_to = theta - pi;
        opacity_from = 1.0, opacity_to = 0.0;
    }
    angle = angle_from;
}

void swap_t::advance(const inputter::state_t& step) {
    if (finished || !watched.expired())
        return;
    if (pending) {
        if (std::shared_ptr<actor_t> found = implement ? implement->find_actor(unit) : nullptr) {
            actor = found;
            pending = false;
            if (found->puppet) {
                opacity = found->puppet->add_fade(1.0);
                *opacity = opacity_from;
            }
        }
    }
    if (!live(step))
        return;
    elapsed += step_time(step);
    std::shared_ptr<actor_t> a = actor.lock();
    if (elapsed < duration) {
        const double f = elapsed / duration;
        if (opacity)
            *opacity =
                opacity_from == opacity_to ? opacity_from : opacity_from + (opacity_to - opacity_from) * f;
        angle = float(angle_from + (angle_to - angle_from) * f);
        if (a && a->puppet)
            a->puppet->impl->position = stratum::grid_to_world(
                {pivot.x + radius * std::cos(angle), pivot.y + radius * std::sin(angle)});
        return;
    }
    if (a && a->puppet)
        a->puppet->impl->position = stratum::grid_to_world(target);
    finish();
}

// ---- height scale ----

hiscale_t::hiscale_t(implement_t* implement, int32_t unit, std::weak_ptr<const void> watched, float a,
                     float b)
    : sustained_actor_command_t(implement, unit, true), watched(std::move(watched)),
      reference_root(std::sqrt(a)), scale_at_reference(b) {}

void hiscale_t::advance(const inputter::state_t& step) {
    std::shared_ptr<actor_t> a = begin_step(step);
    if (!a)
        return;
    if (watched.expired()) {
        if (a->base_scale != 1.0f) {
            a->base_scale = 1.0f;
            a->refresh_scale();
        }
        finish();
        return;
    }
    const float ratio = reference_root == 0.0f ? 1.0f : std::sqrt(a->position().y) / reference_root;
    const float scale = scale_at_reference == 1.0f ? 1.0f : 1.0f + (scale_at_reference - 1.0f) * ratio;
    if (a->base_scale != scale) {
        a->base_scale = scale;
        a->refresh_scale();
    }
}

} // namespace quillon::Interface
