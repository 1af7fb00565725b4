#include "battle/interface/actor/flying.h"

#include "battle/interface/core_keep.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/step.h"
#include "effects/EffectRequest.h"
#include "qlib/btConfig.h"

#include <cfloat>
#include <cmath>

namespace quillon::Interface {

namespace {

// A flight time below the smallest normal float (NaN included) is raised to it.
double flight_time(float a) {
    return a >= FLT_MIN ? double(a) : double(FLT_MIN);
}

// The middle of two heights raised by the arc (an unset arc adds nothing).
float apex(float start, float end, float arc) {
    const float middle = start == end ? start : start + (end - start) * 0.5f;
    return middle + (std::isnan(arc) ? 0.0f : arc);
}

} // namespace

// ---- the item ----

fly_appearance_t::fly_appearance_t(core::core_t* core, const SEffectRequest& request,
                                   const puppet::narrow_t& motion)
    : advancer::node_t(0), from(request.position), to(request.target),
      duration(flight_time(request.ValueFloat())),
      height_curve(0.0f, from.y, 0.5f, apex(from.y, to.y, request.Value2Float()), 1.0f, to.y),
      scale_curve(0.0f, 1.0f, 0.5f, 1.25f, 1.0f, 1.0f),
      puppet(std::make_shared<puppet::puppet_t>(core, 'S', puppet::wide_t(u"BATTLE\\ITEM"), request.scale.x,
                                                true)) {
    puppet::implement_t& body = *puppet->impl;
    motion_token = body.request_passive(motion, 0, false, false, -1, false);
    body.position = from;
    body.horizontal_factor = body.vertical_factor = scale_curve(0.0f);
}

fly_appearance_t::~fly_appearance_t() = default;

void fly_appearance_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    elapsed += step_time(step);
    if (!(duration > elapsed)) {
        suicide(); // `this` may be gone from here on
        return;
    }
    const float t = float(elapsed / duration);
    D3DXVECTOR3 p = from + (to - from) * t;
    p.y = height_curve(t);
    const float s = scale_curve(t);
    puppet::implement_t& body = *puppet->impl;
    body.position = p;
    body.horizontal_factor = body.vertical_factor = s;
}

std::shared_ptr<fly_appearance_t> make_fly_appearance(core::core_t* core, const SEffectRequest& request,
                                                      const puppet::narrow_t& motion) {
    auto made = std::make_shared<fly_appearance_t>(core, request, motion);
    keep_in_core(core, made);
    return made;
}

// ---- the ball ----

fly_temari_t::fly_temari_t(core::core_t* core, const SEffectRequest& request, uint8_t first_flags,
                           uint8_t second_flags)
    : advancer::node_t(0), from(request.position), to(request.target),
      duration(flight_time(request.ValueFloat())),
      height_curve(0.0f, to.y, 0.5f, apex(to.y, from.y, request.Value2Float()), 1.0f, from.y) {
    const float factor = (first_flags & 0x0C)    ? btConfig::get_float_or(117, 1.0f)
                         : (second_flags & 0x0C) ? btConfig::get_float_or(118, 1.0f)
                                                 : 1.0f;
    puppet = std::make_shared<puppet::puppet_t>(
        core, 'M', puppet::wide_t(u"..\\MESH\\ENEMY\\CH490ZASHIKIW_WEAPON"), factor * request.scale.x, true);
    puppet->impl->position = from;
}

fly_temari_t::~fly_temari_t() = default;

void fly_temari_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    elapsed += step_time(step);
    puppet::implement_t& body = *puppet->impl;
    if (outbound) {
        if (elapsed < duration) {
            body.position = from + (to - from) * float(elapsed / duration);
            return;
        }
        outbound = false;
        elapsed -= duration;
        duration *= 1.5;
    }
    if (!(elapsed < duration)) {
        suicide(); // `this` may be gone from here on
        return;
    }
    const float t = float(elapsed / duration);
    D3DXVECTOR3 p = to + (from - to) * t;
    p.y = height_curve(t);
    body.position = p;
}

std::shared_ptr<fly_temari_t> make_fly_temari(core::core_t* core, const SEffectRequest& request,
                                              uint8_t first_flags, uint8_t second_flags) {
    auto made = std::make_shared<fly_temari_t>(core, request, first_flags, second_flags);
    keep_in_core(core, made);
    return made;
}

} // namespace quillon::Interface
