#include "battle/interface/actor/steps.h"

#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/actor_table.h"
#include "battle/interface/actor/warp.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/step.h"
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/EffectCatalog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>

namespace quillon::Interface {

namespace {

constexpr float kStepsNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kStepsEpsilon = 2.220446049250313e-16;

D3DXVECTOR3 lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t) {
    if (a == b)
        return a;
    return a + (b - a) * t;
}

D3DXVECTOR3 world_of(stratum::float_point p) {
    return stratum::grid_to_world(p);
}

D3DXVECTOR3 steps_cell_world(stratum::grid_point cell) {
    return stratum::grid_to_world(stratum::to_float_point(cell));
}

bool steps_unset(const D3DXVECTOR3& p) {
    return std::isnan(p.x);
}

} // namespace

float direction_yaw(int32_t direction) {
    const stratum::grid_point d = stratum::direction_offset(direction);
    if (d.x == 0 && d.y == 0)
        return kStepsNaN;
    return std::atan2(float(d.y), float(d.x)) + 1.5707964f;
}

void turn_actor(actor_t& a, float yaw) {
    a.facing.y = yaw;
    const bool fixed = a.row() && (a.row()->flags() & actor_fixed_facing);
    if (fixed || a.is_hug_held() || std::isnan(yaw) || !a.puppet || !a.puppet->impl->holder)
        return;
    a.puppet->impl->holder->target_facing = yaw + a.yaw;
}

void raise_dust(const D3DXVECTOR3& at, float size) {
    const uint8_t saved = effectInterfaceFlag;
    effectInterfaceFlag = 1;
    SEffectRequest request;
    request.position = at;
    request.scale = D3DXVECTOR3(size, size, size);
    const CatalogArg args[] = {CatalogArg::Position(), CatalogArg::Float(size)};
    EffectCatalog().Call(CatalogOp::SpawnDustPuffs, request, args);
    effectInterfaceFlag = saved;
}

// ---- step ----

step_t::step_t(implement_t* implement, int32_t unit, stratum::grid_point end_cell, int32_t direction,
               std::optional<step_placement_t> placement, float h1, float h2, double d1, double d2,
               float distance, std::shared_ptr<warp_t> warp, std::optional<stratum::float_point> apex_point,
               double hold)
    : sustained_actor_command_t(implement, unit, true), placement(placement),
      start(kStepsNaN, kStepsNaN, kStepsNaN), end(steps_cell_world(end_cell)),
      duration1(std::isnan(d1) ? DBL_MIN : std::max(d1, DBL_MIN)),
      duration2(std::isnan(d2) ? 0.1 : std::max(d2, DBL_MIN)),
      hold(std::isnan(hold) ? DBL_MIN : std::max(hold, DBL_MIN)),
      height1(std::isnan(h1) ? 0.0f : std::max(h1, 0.0f)),
      height2(std::isnan(h2) ? height1 * 0.75f : std::max(h2, 0.0f)),
      hop1(0.0f, 0.0f, 0.5f, height1, 1.0f, 0.0f), hop2(0.0f, 0.0f, 0.5f, height2, 1.0f, 0.0f),
      warp(std::move(warp)) {
    if (apex_point) {
        apex = world_of(*apex_point);
        return;
    }
    const stratum::float_point e = stratum::to_float_point(end_cell);
    if (direction < 0 || direction > 7) {
        apex = world_of(e); // no direction: no step out
        return;
    }
    const float yaw = float(direction) * std::numbers::pi_v<float> / 4.0f;
    if (direction & 1)
        distance *= std::numbers::sqrt2_v<float>;
    const float a = yaw - std::numbers::pi_v<float> / 2.0f;
    apex = world_of({e.x + distance * std::cos(a), e.y + distance * std::sin(a)});
}

void step_t::advance(const inputter::state_t& step) {
    std::shared_ptr<actor_t> a = begin_step(step);
    if (!a)
        return;
    const double t = step_time(step);
    if (steps_unset(start)) {
        if (warp)
            warp_handle = warp->executor_for(*a);
        start = a->position();
        apex.y = start.y * 0.5f;
        if (placement)
            end = world_of(placement->point);
    }
    hold -= t;
    if (hold > 0.0) {
        if (elapsed1 < duration1) {
            elapsed1 += t;
            if (elapsed1 < duration1) {
                const float f = float(std::sqrt(elapsed1 / duration1));
                D3DXVECTOR3 p = lerp(start, apex, f);
                p.y += hop1(f);
                a->set_position(p);
            } else {
                a->set_position(apex);
            }
        }
        return;
    }
    elapsed2 += t;
    if (elapsed2 < duration2) {
        const double p = elapsed2 / duration2;
        const float s = float(3.0 * p * p - 2.0 * p * p * p);
        D3DXVECTOR3 at = lerp(apex, end, s);
        at.y += hop2(float(p));
        a->set_position(at);
        return;
    }
    a->set_position(end);
    warp_handle.reset();
    if (placement && placement->direction != -1)
        turn_actor(*a, direction_yaw(placement->direction));
    finish();
}

// ---- stepback ----

stepback_t::stepback_t(implement_t* implement, int32_t unit, stratum::float_point target,
                       int32_t final_direction, float h, double duration)
    : sustained_actor_command_t(implement, unit, true), start(kStepsNaN, kStepsNaN, kStepsNaN),
      end(world_of(target)), final_yaw(direction_yaw(final_direction)),
      duration(std::max(duration, kStepsEpsilon)),
      hop(0.0f, 0.0f, float(this->duration / 2.0), h, float(this->duration), 0.0f) {}

void stepback_t::advance(const inputter::state_t& step) {
    std::shared_ptr<actor_t> a = begin_step(step);
    if (!a)
        return;
    if (steps_unset(start)) {
        elapsed = 0.0;
        start = a->position();
        turn_actor(*a, stratum::world_yaw(start - end));
    }
    elapsed += step_time(step);
    if (elapsed < duration) {
        D3DXVECTOR3 p = lerp(start, end, float(elapsed / duration));
        p.y += hop(float(elapsed));
        a->set_position(p);
        return;
    }
    a->set_position(end);
    turn_actor(*a, final_yaw);
    finish();
}

// ---- move2 ----

move2_t::move2_t(implement_t* implement, int32_t unit, stratum::grid_point target, int32_t direction,
                 double duration, bool dust, float h)
    : sustained_actor_command_t(implement, unit, true), start(kStepsNaN, kStepsNaN, kStepsNaN),
      end(steps_cell_world(target)), duration(duration), hop(0.0f, 0.0f, 0.5f, h, 1.0f, 0.0f),
      has_hop(h > 0.0f), dust(dust), direction(direction) {}

void move2_t::advance(const inputter::state_t& step) {
    std::shared_ptr<actor_t> a = begin_step(step);
    if (!a)
        return;
    const double t = step_time(step);
    if (turn_first) {
        turn_first = false;
        if (direction != -1)
            turn_actor(*a, direction_yaw(direction));
    }
    if (steps_unset(start)) {
        start = a->position();
        if (dust && has_hop)
            raise_dust(start, 6.0f);
    }
    elapsed += t;
    if (elapsed < duration) {
        const float f = duration == 0.0 ? 1.0f : float(std::max(elapsed / duration, 0.0));
        D3DXVECTOR3 p = lerp(start, end, f);
        if (has_hop) {
            p.y += hop(f);
        } else if (dust) {
            dust_timer += t;
            if (dust_timer > 0.025) {
                dust_timer -= 0.025;
                raise_dust(p, 6.0f - 5.0f * std::sqrt(f));
            }
        }
        a->set_position(p);
        return;
    }
    if (dust && has_hop)
        raise_dust(end, 6.0f);
    a->set_position(end);
    if (direction != -1)
        turn_actor(*a, direction_yaw(direction));
    finish();
}

// ---- recipro ----

recipro_t::recipro_t(implement_t* implement, int32_t unit, stratum::grid_point home_cell,
                     stratum::float_point visit_point, double t0, double t1, double t2)
    : sustained_actor_command_t(implement, unit, true), start(kStepsNaN, kStepsNaN, kStepsNaN), arrive(t0),
      visit(world_of(visit_point)), leave(t0 + t1), home(steps_cell_world(home_cell)),
      finish_at(t0 + t1 + t2) {}

void recipro_t::advance(const inputter::state_t& step) {
    std::shared_ptr<actor_t> a = begin_step(step);
    if (!a)
        return;
    if (steps_unset(start))
        start = a->position();
    elapsed += step_time(step);
    if (elapsed < arrive) {
        phase = 1;
        a->set_position(lerp(start, visit, arrive == 0.0 ? 1.0f : float(elapsed / arrive)));
    } else if (elapsed < leave) {
        if (phase != 2) {
            phase = 2;
            a->set_position(visit);
        }
    } else if (elapsed < finish_at) {
        phase = 3;
        const double span = finish_at - leave;
        a->set_position(lerp(visit, home, span == 0.0 ? 1.0f : float((elapsed - leave) / span)));
    } else {
        phase = 4;
        a->set_position(home);
        finish();
    }
}

// ---- dynamic ----

dynamic_t::dynamic_t(implement_t* implement, int32_t unit, int32_t target_unit, uint32_t locater_index,
                     double duration, float height)
    : sustained_actor_command_t(implement, unit, true), duration(duration), height(height),
      start(kStepsNaN, kStepsNaN, kStepsNaN), target_point(kStepsNaN, kStepsNaN, kStepsNaN) {
    if (std::shared_ptr<actor_t> other = implement ? implement->find_actor(target_unit) : nullptr) {
        target_actor = other;
        if (other->puppet)
            target_locater = other->puppet->impl->find_locater_at(locater_index);
    }
}

dynamic_t::~dynamic_t() = default;

void dynamic_t::rebuild_arc() {
    const float d = target_point.y + offset.y;
    arc = hop_curve_t(0.0f, start.y, 0.5f, d + height, 1.0f, d);
}

void dynamic_t::on_actor_start(actor_t& a) {
    start = a.position();
    if (a.puppet)
        own_locater = a.puppet->impl->find_locater_at(0);
    if (target_locater && target_locater->position())
        target_point = *target_locater->position();
    else if (std::shared_ptr<actor_t> other = target_actor.lock())
        target_point = other->position();
    else
        target_point = start;
    rebuild_arc();
}

void dynamic_t::advance(const inputter::state_t& step) {
    std::shared_ptr<actor_t> a = begin_step(step);
    if (!a)
        return;
    bool changed = false;
    if (target_locater && target_locater->position() && *target_locater->position() != target_point) {
        target_point = *target_locater->position();
        changed = true;
    }
    if (own_locater && own_locater->position()) {
        const D3DXVECTOR3 now = a->position() - *own_locater->position();
        changed = changed || now != offset;
        offset = now;
    }
    if (changed)
        rebuild_arc();
    elapsed += step_time(step);
    const D3DXVECTOR3 destination = target_point + offset;
    if (elapsed < duration) {
        const float f = float(std::min(elapsed / duration, 1.0));
        D3DXVECTOR3 p = lerp(start, destination, f);
        p.y = arc(f);
        a->set_position(p);
        return;
    }
    a->set_position(destination);
    finish();
}

} // namespace quillon::Interface
