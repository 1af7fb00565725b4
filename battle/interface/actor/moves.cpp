#include "battle/interface/actor/moves.h"

#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/actor_table.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/step.h"
#include "qlib/log.h"
#include "scene/core.h"
#include "scene/keep_alive.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::Interface {

namespace {

constexpr double kMovesEpsilon = 2.220446049250313e-16;

D3DXVECTOR3 with_height(const D3DXVECTOR3& p, float height) {
    return D3DXVECTOR3(p.x, height, p.z);
}

} // namespace

double checked_rate(double rate, const char* command) {
    if (rate > 0.0)
        return std::max(rate, kMovesEpsilon);
    log_print("%s: rate %g is not a positive number, running at 1.0", command, rate);
    return 1.0;
}

// ---- moves across the grid ----

horizontal_move_t::horizontal_move_t(implement_t* implement, int32_t unit, stratum::grid_point target,
                                     double duration)
    : sustained_move_actor_command_t(implement, unit, true), target(target),
      destination(stratum::grid_to_world(stratum::to_float_point(target))), duration(duration) {}

void horizontal_move_t::on_actor_start(actor_t& a) {
    token = std::make_shared<int32_t>(0);
    while (!a.move_tokens.empty() && a.move_tokens.back().expired())
        a.move_tokens.pop_back();
    a.move_tokens.push_back(token);
    a.set_grid_point(target);
    start = a.position();
    // An unset coordinate of the target keeps the actor's own on that axis.
    if (std::isnan(destination.x))
        destination.x = start.x;
    if (std::isnan(destination.z))
        destination.z = start.z;
    if (duration < 0.0) {
        const double dx = double(destination.x) - start.x, dz = double(destination.z) - start.z;
        duration = -duration * (std::sqrt(dx * dx + dz * dz) / 5.0);
    }
    if (std::isnan(duration))
        duration = 0.0;
    boost_at = std::min(std::nextafter(duration, -std::numeric_limits<double>::infinity()),
                        std::max(duration - 0.1, duration * 0.5));
    if (a.carry_time > 0.0) {
        const double carried = a.carry_time;
        a.carry_time = 0.0;
        update(std::min(carried, 1.0 / 30.0));
        if (implement && implement->core)
            implement->core->repeat_requested = true;
    }
}

void horizontal_move_t::update(double t) {
    std::shared_ptr<actor_t> a = current_actor();
    if (!a) {
        finish();
        return;
    }
    elapsed += t;
    const double e = duration > 0.0 ? std::pow(std::min(elapsed / duration, 1.0), exponent) : 1.0;
    auto along = [e](float from, float to) {
        return from == to ? from : float(double(from) + (double(to) - double(from)) * e);
    };
    a->set_position(
        D3DXVECTOR3(along(start.x, destination.x), a->position().y, along(start.z, destination.z)));
    if (elapsed >= boost_at) {
        if (implement && implement->core)
            implement->core->boost(std::max(duration - elapsed, 0.0) + 0.2);
        boost_at = std::numeric_limits<double>::infinity();
    }
    if (elapsed - duration >= 0.0) {
        a->carry_time = std::max(a->carry_time, elapsed - duration);
        finish();
    }
}

void horizontal_move_t::advance(const inputter::state_t& step) {
    if (!finished && live(step))
        update(step_time(step));
}

void horizontal_move_t::on_actor_finish(actor_t*) {
    token.reset();
}

fly_t::fly_t(implement_t* implement, int32_t unit, stratum::grid_point target, double seconds)
    : horizontal_move_t(implement, unit, target, seconds >= 0.0 ? seconds : 0.0) {}

run_t::run_t(implement_t* implement, int32_t unit, stratum::grid_point target, double seconds_per_cell)
    : horizontal_move_t(implement, unit, target, -(seconds_per_cell >= 0.0 ? seconds_per_cell : 0.0)) {}

void run_t::on_actor_start(actor_t& a) {
    horizontal_move_t::on_actor_start(a);
    if (finished || !a.puppet)
        return;
    const motion_entry_t& entry = motion_table_entry(motion_id);
    puppet::implement_t& body = *a.puppet->impl;
    const bool timed = a.row() && (a.row()->flags() & actor_timed_run);
    if (timed && !(body.player && body.player->hold)) {
        const double length = body.motion_length(entry.name);
        if (length < 10.0 &&
            a.puppet->play_once(entry.name, entry.face, entry.face_flag, false, std::min(length, duration))
                .first) {
            a.one_shot_motions.clear();
            return;
        }
    }
    motion_handle = body.request_passive(entry.name, motion_id, false, false, entry.face, entry.face_flag);
    a.one_shot_motions.clear();
}

void run_t::on_actor_finish(actor_t* a) {
    if (motion_handle && implement && implement->core)
        pre_shared::make_pre_shared<general::unsell_t>(*implement->core, 0.1, motion_handle);
    motion_handle.reset();
    horizontal_move_t::on_actor_finish(a);
}

// ---- height ----

void vertical_move_t::advance(const inputter::state_t& step) {
    std::shared_ptr<actor_t> a = begin_step(step);
    if (!a)
        return;
    elapsed += rate * step_time(step);
    const double e = std::pow(std::min(elapsed / duration, 1.0), exponent);
    const float height = from == to ? from : float(double(from) + (double(to) - double(from)) * e);
    a->set_position(with_height(a->position(), height));
    on_height(*a, height);
    if (!(duration > elapsed))
        finish();
}

launch_t::launch_t(implement_t* implement, int32_t unit, double rate)
    : vertical_move_t(implement, unit, true) {
    duration = 0.1 * std::sqrt(60.0) / std::sqrt(25.0);
    this->rate = checked_rate(rate, "launch");
    to = 60.0f;
}

fall_t::fall_t(implement_t* implement, int32_t unit, double rate, float floor)
    : sustained_actor_command_t(implement, unit, false), floor(floor), rate(checked_rate(rate, "fall")) {}

void fall_t::advance(const inputter::state_t& step) {
    std::shared_ptr<actor_t> a = begin_step(step);
    if (!a)
        return;
    double y = a->position().y;
    const double tick = rate / 120.0;
    accumulated += rate * step_time(step);
    bool landed = false;
    while (accumulated >= tick) {
        accumulated -= tick;
        velocity += gravity * tick;
        y -= velocity;
        if (y <= floor) {
            y = floor;
            landed = true;
            break;
        }
    }
    a->set_position(with_height(a->position(), float(y)));
    on_height(*a, float(y));
    if (landed)
        finish();
}

void drop_t::on_height(actor_t& a, float height) {
    if (!(height <= 0.0f) || floor_cut || !a.puppet)
        return;
    puppet::implement_t& body = *a.puppet->impl;
    body.sprite_marker = std::numeric_limits<float>::quiet_NaN();
    floor_cut = std::make_shared<float>(0.0f);
    if (!body.forward_maximum_sources)
        body.forward_maximum_sources = std::make_unique<std::vector<std::weak_ptr<const float>>>();
    body.forward_maximum_sources->push_back(floor_cut);
    body.update_forward_offset();
}

void drop_t::on_actor_finish(actor_t*) {
    floor_cut.reset();
}

toss_t::toss_t(implement_t* implement, int32_t unit, double height, double duration, double span)
    : sustained_actor_command_t(implement, unit, true), duration(duration), span(span),
      curve(0.0, 0.0, 0.5, height, 1.0, 0.0) {}

void toss_t::advance(const inputter::state_t& step) {
    std::shared_ptr<actor_t> a = begin_step(step);
    if (!a)
        return;
    elapsed += step_time(step);
    const double q = (duration > 0.0 ? std::min(elapsed / duration, 1.0) : 1.0) * span;
    const float height = float(curve(q));
    a->set_position(with_height(a->position(), height));
    on_height(*a, height);
    if (!(duration > elapsed))
        finish();
}

} // namespace quillon::Interface
