#include "battle/interface/actor/hug_t.h"

#include "battle/interface/actor/actor_table.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/step.h"
#include "qlib/btConfig.h"
#include "scene/core.h"
#include "scene/has_3d.h"

#include <cmath>
#include <numbers>

namespace quillon::Interface {

namespace {

constexpr float kHugTDegree = 0.017453292f;

// A spot distance at a scale: the value at size 1, moved toward the value at size 2 (or the derived one
// when that is not given) by how far the scale is past 1.
float scaled_spot(float at_one, float at_two, float derived_factor, float scale) {
    if (scale == 1.0f)
        return at_one;
    const float two = std::isnan(at_two) ? derived_factor * at_one : at_two;
    return at_one + (two - at_one) * (scale - 1.0f);
}

// A hop three units high at its middle.
float hop(float t) {
    return 12.0f * t * (1.0f - t);
}

core::core_t* hug_t_core_of(const actor_t* actor) {
    return actor && actor->implement ? actor->implement->core : nullptr;
}

} // namespace

actor_t::hug_t::hug_t(const std::shared_ptr<hug_t>& self, actor_t* holder, actor_t* partner, bool instant)
    : render::node_t(1.0f), advancer::node_t(0), holder(holder), partner(partner),
      holder_ref(holder->weak_from_this()), partner_ref(partner->weak_from_this()),
      partner_puppet(partner->puppet), elapsed(instant ? 10.0 : 0.0),
      hop_in_time(btConfig::get_double_or(232, 0.3)), hop_back_time(btConfig::get_double_or(233, 0.3)),
      pivot_height(-btConfig::get_float_or(234, 0.0f)) {
    set_weak_this(self);
    if (const actorinf_t* row = holder->row())
        for (size_t i = 0; i < spot.size(); ++i)
            spot[i] = row->hug_offset(i);
    take_snapshot();
    if (partner->puppet) {
        const motion_entry_t& entry = motion_table_entry(5);
        hug_request =
            partner->puppet->impl->request_passive(entry.name, 5, true, false, entry.face, entry.face_flag);
        start = partner->puppet->impl->position;
        start.y = 0.0f;
    }
    holder->one_shot_motions.clear();
    radar_anchor = std::make_shared<D3DXVECTOR3>(partner->display_position());
    while (!partner->radar_anchors.empty() && partner->radar_anchors.back().expired())
        partner->radar_anchors.pop_back();
    partner->radar_anchors.push_back(radar_anchor);
    if (core::core_t* core = hug_t_core_of(partner)) {
        if (core->has_3d && core->has_3d->impl)
            core->has_3d->impl->renders.weak_list_push_pruned(std::shared_ptr<render::node_t>(self));
        if (core->advancers)
            core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(self));
        if (core->owned)
            core->owned->adopt(self);
    }
}

actor_t::hug_t::~hug_t() = default;

void actor_t::hug_t::take_snapshot() {
    std::shared_ptr<actor_t> h = holder_ref.lock();
    if (!h)
        return;
    snapshot.position = h->position();
    snapshot.offset = h->offset;
    const float row_scale = h->row() ? h->row()->scale() : 1.0f;
    if (h->puppet) {
        const puppet::implement_t& body = *h->puppet->impl;
        snapshot.scale = D3DXVECTOR2(body.horizontal_scale / row_scale, body.vertical_scale / row_scale);
    }
    const bool fixed = h->row() && (h->row()->flags() & actor_fixed_facing);
    if (fixed || h->is_hug_held() || !h->puppet || !h->puppet->impl->holder)
        snapshot.facing = h->facing.y;
    else
        snapshot.facing = h->puppet->impl->holder->facing() - h->yaw;
}

D3DXVECTOR3 actor_t::hug_t::target(float& partner_facing) const {
    const float a = snapshot.facing;
    partner_facing = a >= 0.0f ? a - std::numbers::pi_v<float> : a + std::numbers::pi_v<float>;
    const float x = scaled_spot(spot[0], spot[2], std::numbers::sqrt2_v<float>, snapshot.scale.x);
    const float y = scaled_spot(spot[1], spot[3], 2.0f, snapshot.scale.y);
    const float d = 5.0f * x + std::fabs(snapshot.offset.x);
    return D3DXVECTOR3(d * std::sin(a), 0.0f, d * std::cos(a)) + snapshot.position + snapshot.offset +
           D3DXVECTOR3(0.0f, 5.0f * y, 0.0f);
}

void actor_t::hug_t::pose(const D3DXVECTOR3& at, float roll) {
    if (std::shared_ptr<puppet::puppet_t> body = partner_puppet.lock()) {
        body->impl->position = at;
        body->impl->tilt = roll;
        body->impl->pivot_height = pivot_height;
    }
    if (radar_anchor)
        *radar_anchor = at;
}

void actor_t::hug_t::prepare(const inputter::state_t&) {
    if (partner_ref.expired()) {
        // A partner gone while hopping home: nothing to place, but the hug still ends in time.
        if (state == hopping_back && elapsed >= hop_back_time)
            state = done;
        return;
    }
    const float r = -spot[4] * kHugTDegree;
    if (state == hopping_in || state == holding) {
        take_snapshot();
        float f = 0.0f;
        const D3DXVECTOR3 goal = target(f);
        D3DXVECTOR3 at = goal;
        float roll = r;
        if (state == hopping_in) {
            float t = float(elapsed / hop_in_time);
            if (elapsed >= hop_in_time) {
                state = holding;
                t = 1.0f;
            }
            at = start + (goal - start) * t;
            at.y += hop(t);
            roll = r * t;
        }
        if (std::shared_ptr<puppet::puppet_t> body = partner_puppet.lock()) {
            body->impl->set_forward_offset(0.0f, 0.0f);
            if (body->impl->holder) {
                body->impl->holder->target_facing = f;
                body->impl->holder->reset_facing();
            }
        }
        pose(at, roll);
    } else if (state == hopping_back) {
        float t = float(elapsed / hop_back_time);
        if (elapsed >= hop_back_time) {
            state = done;
            t = 1.0f;
            radar_anchor.reset();
        }
        D3DXVECTOR3 at = start + (partner->display_position() - start) * t;
        at.y += hop(t);
        pose(at, (1.0f - t) * r);
    }
}

void actor_t::hug_t::advance(const inputter::state_t& step) {
    if (live(step))
        elapsed += step_time(step);
    if (state != done)
        return;
    std::shared_ptr<actor_t> p = partner_ref.lock();
    if (std::shared_ptr<puppet::puppet_t> body = partner_puppet.lock(); p && body) {
        body->impl->position = p->display_position();
        if (body->impl->holder)
            body->impl->holder->target_facing = p->facing.y;
        body->impl->sprite_marker = 0.01f;
        body->impl->set_forward_offset(p->row() ? p->row()->hover() : 0.0f, 1.0f);
    }
    partner_puppet.reset();
    hug_request.reset();
    partner_ref.reset();
    suicide(); // `this` may be gone from here on
}

void actor_t::hug_t::end(bool immediate) {
    if (immediate) {
        radar_anchor.reset();
        partner_puppet.reset();
        hug_request.reset();
        state = done;
        suicide(); // the caller holds the hug
        return;
    }
    if (state != hopping_in && state != holding)
        return;
    if (std::shared_ptr<puppet::puppet_t> body = partner_puppet.lock()) {
        body->play_once(puppet::narrow_t("HUG_OFF"), 5, false, false, 0.0);
        start = body->impl->position;
    }
    state = hopping_back;
    elapsed = 0.0;
    hug_request.reset();
}

} // namespace quillon::Interface
