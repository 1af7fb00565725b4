#include "battle/interface/actor/warp.h"

#include "app/SoundCache.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/actor_table.h"
#include "battle/interface/actor/fader.h"
#include "battle/interface/actor/steps.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/step.h"
#include "scene/core.h"

namespace quillon::Interface {

namespace {

core::core_t* warp_core_of(const actor_t& a) {
    return a.implement ? a.implement->core : nullptr;
}

template <class Node> void keep_in(core::core_t* core, const std::shared_ptr<Node>& node) {
    if (!core || !core->advancers || !core->owned)
        return;
    core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(node));
    core->owned->adopt(node);
}

D3DXVECTOR3 warp_cell_world(stratum::grid_point cell) {
    return stratum::grid_to_world(stratum::to_float_point(cell));
}

} // namespace

std::shared_ptr<warp_t::executor_t> warp_t::executor_for(actor_t& a) {
    if (a.unit != unit)
        return nullptr;
    if (std::shared_ptr<executor_t> live = executor.lock())
        return live;
    std::shared_ptr<executor_t> made = pre_shared::make_pre_shared<executor_t>(a, place, returns);
    executor = made;
    return made;
}

warp_t::executor_t::executor_t(const std::shared_ptr<executor_t>& self, actor_t& a,
                               std::shared_ptr<const warp_place_t> where, bool returns)
    : actor(a.weak_from_this()), place(std::move(where)), returns(returns) {
    set_weak_this(self);
    const warp_place_t away = place ? *place : warp_place_t{};
    const std::shared_ptr<puppet::puppet_t> copy = relocate(
        a, warp_cell_world(away.second), away.second_direction, away.second_direction == 4 ? 0.5f : 2.0f);
    // An actor its fader hides is seen while it is away: the copy left behind stays as unseen as the actor
    // was, and a show request that lives as long as the jump puts the actor in view at once.
    if (copy && a.fader && a.fader->live_hide()) {
        token = copy->add_fade(0.0);
        add_visibility_request(a, {token, -2, false, 1.0, timing_t::flag(true), timing_t::flag(true)});
    }
}

warp_t::executor_t::~executor_t() {
    if (returns && place)
        if (std::shared_ptr<actor_t> a = actor.lock()) {
            const std::shared_ptr<puppet::puppet_t> copy =
                relocate(*a, warp_cell_world(place->first), place->first_direction, 0.0f);
            // The way back of a hidden actor: the copy of its away look keeps a full fade source for 0.3 s.
            const interface_t* handle = a->implement ? a->implement->handle : nullptr;
            if (copy && token && handle && handle->driver2()) {
                std::shared_ptr<void> kept = copy->add_fade(1.0);
                handle->driver2()->push(handle->wait_time(0.3))->push(handle->callback(std::move(kept)));
            }
        }
    token.reset(); // ends the show request
    growth.reset();
    place.reset();
    actor.reset();
}

std::shared_ptr<puppet::puppet_t> warp_t::executor_t::relocate(actor_t& a, const D3DXVECTOR3& p,
                                                               int32_t direction, float lift) {
    core::core_t* core = warp_core_of(a);
    float start = 1.0f;
    if (std::shared_ptr<scale_up_t> growing = growth.lock()) {
        start = growing->current;
        growing->suicide();
    }
    std::shared_ptr<puppet::puppet_t> copy;
    if (a.row())
        copy = make_actor_puppet(core, *a.row(), a.in_field, 1.0f, 1.0f, false, true).first;
    if (copy && a.puppet) {
        puppet::implement_t& from = *a.puppet->impl;
        puppet::implement_t& to = *copy->impl;
        to.position = from.position;
        to.centre_offset = from.centre_offset;
        if (to.holder && from.holder) {
            to.holder->target_facing = from.holder->target_facing;
            to.holder->view_angle = from.holder->view_angle;
            to.holder->reset_facing();
        }
        if (from.colour_sources)
            copy->add_colour_sources(*from.colour_sources);
        if (from.brightness_sources)
            copy->add_brightness_sources(*from.brightness_sources);
        to.sprite_marker = from.sprite_marker;
        to.set_forward_offset(from.forward_offset, 1.0f);
        if (a.appearance_alpha) {
            if (!to.fade_sources)
                to.fade_sources = std::make_unique<std::vector<std::weak_ptr<const double>>>();
            to.fade_sources->push_back(a.appearance_alpha);
        }
    }
    if (copy)
        keep_in(core, std::make_shared<scale_down_t>(copy, start * a.scale_));
    auto grow = std::make_shared<scale_up_t>(a);
    keep_in(core, grow);
    growth = grow;
    a.set_position(p);
    turn_actor(a, direction_yaw(direction));
    if (a.puppet)
        a.puppet->impl->set_forward_offset((a.row() ? a.row()->hover() : 0.0f) + lift, 1.0f);
    sound::play(u"sb036", 1.0f, 0.0f, nullptr);
    return copy;
}

warp_t::executor_t::scale_down_t::scale_down_t(std::shared_ptr<puppet::puppet_t> copy_of, float from)
    : advancer::node_t(0), copy(std::move(copy_of)), from(from), base_h(copy->impl->horizontal_factor),
      base_v(copy->impl->vertical_factor) {}

void warp_t::executor_t::scale_down_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    elapsed += step_time(step);
    if (!(elapsed < duration)) {
        suicide(); // lets go of the copy
        return;
    }
    const double t = duration > 0.0 ? elapsed / duration : 1.0;
    const float s = from == to ? from : float(double(from) + (double(to) - double(from)) * t);
    copy->impl->horizontal_factor = s * base_h;
    copy->impl->vertical_factor = s * base_v;
}

warp_t::executor_t::scale_up_t::scale_up_t(actor_t& a)
    : advancer::node_t(0), actor(a.weak_from_this()), factor(a.add_scale_factor(0.0f)) {}

void warp_t::executor_t::scale_up_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    elapsed += step_time(step);
    if (!(elapsed < duration)) {
        current = to;
        suicide();
        return;
    }
    const double t = duration > 0.0 ? elapsed / duration : 1.0;
    const float s = from == to ? from : float(double(from) + (double(to) - double(from)) * t);
    if (s == current)
        return;
    current = s;
    *factor = s;
    if (std::shared_ptr<actor_t> a = actor.lock())
        a->refresh_scale();
}

void warp_t::executor_t::scale_up_t::on_suicide(bool) {
    factor.reset();
    if (std::shared_ptr<actor_t> a = actor.lock())
        a->refresh_scale();
}

} // namespace quillon::Interface
