// The scripts' camera looks: framing the living bosses or the player (a light, the view angle widened on wide
// screens, the orbit), and the return to the player after one: the regard ended, the look's light let go,
// the view angle and the orbit given back, the camera on the player (or left where it is without one).
#include "battle/system/btSystem.h"

#include "battle/interface/interface_t.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit_t.h"
#include "platform/d3dx9/d3dx9mesh.h"
#include "scene/boost.h"
#include "scene/driver.h"
#include "scene/graphic_records.h"
#include "scene/screen_geometry.h"

#include <algorithm>
#include <vector>

#include <cmath>

namespace quillon::battle {

namespace {

constexpr float kLookAtDegree = 0.017453292f;
constexpr double kBaseAspect = 16.0 / 9.0;
constexpr float kLargestRange = 1.8446743e19f; // the square root of the largest float

bool look_at_given(double v) {
    return !std::isnan(v);
}

} // namespace

double widened_view_angle(double angle, double aspect_ratio) {
    if (!(aspect_ratio > kBaseAspect))
        return angle;
    const double c = std::pow(aspect_ratio / kBaseAspect, 0.25);
    const double t = (c - 1.0) / (std::pow(256.0 / 81.0, 0.25) - 1.0);
    const double s = 1.0 + (std::pow(1.5, 4.0) - 1.0) * t;
    return angle * std::pow(s, 0.25);
}

system_t::look_plan_t system_t::plan_look(const look_request_t& r, double aspect_ratio,
                                          bool skip_held) const {
    look_plan_t plan;
    const graphic::raw_camera_t* camera = impl && impl->view ? impl->view->camera.get() : nullptr;
    if (look_at_given(r.light)) {
        plan.lit = true;
        D3DLIGHT9& l = plan.light;
        l.Type = D3DLIGHT_POINT;
        const float b = float(r.light);
        l.Diffuse = {b, b, b, 1.0f};
        l.Position = {NAN, NAN, NAN};
        float d = look_at_given(r.distance) ? float(r.distance) : camera ? camera->distance : 0.0f;
        d = std::min(d, kLargestRange);
        l.Range = d * d;
        l.Attenuation1 = 1.0f;
    }

    if (r.mode == 0) {
        const std::shared_ptr<unit::player_unit_t> hero = cached_player.lock();
        if (hero) {
            plan.target = stratum::rect_to_world(hero->area);
            plan.follow = hero->id;
        }
        if (look_at_given(r.x))
            plan.target.x = float(r.x);
        if (look_at_given(r.height))
            plan.target.y = float(r.height);
        if (look_at_given(r.z))
            plan.target.z = float(r.z);
        plan.aimed = true;
    } else {
        std::vector<D3DXVECTOR3> points;
        auto coordinate = [](int32_t v) { return v == stratum::unset_coord ? NAN : float(v); };
        for (const auto& [id, unit] : units) {
            if (!unit || !(unit->type & 0x200) || !(unit->life() >= 1.0))
                continue;
            const stratum::grid_rect& a = unit->area;
            const float x0 = coordinate(a.low.x), z0 = coordinate(a.low.y);
            const float x1 = coordinate(a.high.x == stratum::unset_coord ? a.high.x : a.high.x - 1);
            const float z1 = coordinate(a.high.y == stratum::unset_coord ? a.high.y : a.high.y - 1);
            points.push_back({x0, 0.0f, z0});
            points.push_back({x0, 0.0f, z1});
            points.push_back({x1, 0.0f, z0});
            points.push_back({x1, 0.0f, z1});
        }
        D3DXVECTOR3 centre;
        float radius = 0.0f;
        if (points.empty() || FAILED(D3DXComputeBoundingSphere(points.data(), DWORD(points.size()),
                                                               sizeof(D3DXVECTOR3), &centre, &radius)))
            return plan;
        float cx = centre.x, cz = centre.z;
        if (look_at_given(r.x) && r.x != 0.0)
            cx += float(r.x);
        if (look_at_given(r.z) && r.z != 0.0)
            cz += float(r.z);
        plan.target =
            stratum::grid_to_world_raised({cx, cz}, look_at_given(r.height) ? float(r.height * 5.0) : NAN);
        plan.aimed = true;
    }

    plan.time = skip_held || !look_at_given(r.time) ? 0.0f : float(r.time);
    if (look_at_given(r.view_angle)) {
        plan.has_view_angle = true;
        plan.view_angle = float(widened_view_angle(r.view_angle, aspect_ratio));
    }
    if (look_at_given(r.first_angle) || look_at_given(r.second_angle) || look_at_given(r.distance)) {
        plan.orbit = true;
        plan.joint_orbit = plan.time > 1.0f;
        plan.yaw = look_at_given(r.first_angle) ? float(r.first_angle) : camera ? camera->yaw : 0.0f;
        plan.pitch = look_at_given(r.second_angle) ? float(r.second_angle) : camera ? camera->pitch : 0.0f;
        plan.distance = look_at_given(r.distance) ? float(r.distance) : camera ? camera->distance : 0.0f;
    }
    return plan;
}

bool system_t::look_at(const look_request_t& request) {
    const look_plan_t plan = plan_look(request, screen_geometry::aspect_ratio(), core::is_wait_skip_held());
    const Interface::interface_t& p = *presentation;
    p.driver()->push(p.end_regard());
    if (plan.lit) {
        if (!look_light)
            look_light = std::make_shared<int32_t>(0);
        p.driver()->push(p.light(look_light, plan.light, 0.5, 0.0));
    }
    if (!plan.aimed)
        return false;
    p.driver()->push(p.set_camera(plan.target.x, plan.target.y, plan.target.z, plan.time));
    if (plan.follow != 0)
        p.driver()->push(p.regard(plan.follow));
    if (plan.has_view_angle)
        p.driver()->push(p.set_lens_value(plan.view_angle, plan.time));
    if (plan.orbit) {
        // One orbit command serves both forms; a long move is remembered so the return to the player swings
        // back over its time.
        p.driver()->push(p.set_camera_values(plan.yaw, plan.pitch, plan.distance, plan.time));
        if (plan.joint_orbit)
            look_moved = true;
    }
    return true;
}

bool system_t::look_player(double duration) {
    const Interface::interface_t& p = *presentation;
    const float time = core::is_wait_skip_held() ? 0.0f : float(duration);
    p.driver()->push(p.end_regard());
    if (look_light) {
        // The light of the look lasts until this moment runs.
        p.driver()->push(p.callback(std::shared_ptr<void>(std::move(look_light))));
        look_light.reset();
    }
    p.driver()->push(p.set_lens_value(NAN, NAN));
    const std::shared_ptr<unit::player_unit_t> hero = player();
    if (hero) {
        const D3DXVECTOR3 at = stratum::rect_to_world(hero->area);
        p.driver()->push(p.set_camera(at.x, at.y, at.z, time));
        p.driver()->push(p.regard(hero->id));
    } else {
        p.driver()->push(p.set_camera(NAN, NAN, NAN, time));
    }
    // Unset values give the field's own orbit back; a long look moved it, so it swings back over the time.
    look_moved = false;
    p.driver()->push(p.set_camera_values(NAN, NAN, NAN, time));
    return hero != nullptr;
}

} // namespace quillon::battle
