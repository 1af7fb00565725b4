// The presentation's actors by unit: making, finding and removing them, the questions about a unit's body and
// motions that outlive its actor, the races' preloaded puppets, the camera that follows one actor, and the
// handle's actor operations.
#include "battle/interface/actor/actor_commands.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/actor_table.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/puppet/puppet_loader.h"
#include "qlib/btConfig.h"
#include "scene/driver.h"
#include "scene/has_3d.h"

#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace quillon::Interface {

namespace {

constexpr float kRegistryNaN = std::numeric_limits<float>::quiet_NaN();

// The camera's current look-at point, or none without a 3D view.
graphic::raw_camera_t* look_at(core::has_3d_t* stage) {
    if (!stage || !stage->impl || !stage->impl->view || !stage->impl->view->working)
        return nullptr;
    return &stage->impl->view->working->camera();
}

D3DXVECTOR3 registry_point_of(const graphic::raw_camera_t& c) {
    return D3DXVECTOR3(c.x, c.y, c.z);
}

float distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

D3DXVECTOR3 registry_project(const D3DXVECTOR3& world) {
    const core::view_snapshot_t& s = core::view_snapshot;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR3 screen;
    D3DXVec3Project(&screen, &world, &s.viewport, &s.projection, &s.view, &identity);
    return screen;
}

std::vector<int32_t> strided_units(const int32_t* first, size_t count, size_t stride) {
    std::vector<int32_t> units;
    if (!first)
        return units;
    assert(count <= 1 || stride >= sizeof(int32_t));
    units.reserve(count);
    const auto* bytes = reinterpret_cast<const unsigned char*>(first);
    for (size_t i = 0; i < count; ++i) {
        int32_t unit = 0;
        std::memcpy(&unit, bytes + i * stride, sizeof unit);
        units.push_back(unit);
    }
    return units;
}

} // namespace

// ---- the registry ----

std::shared_ptr<actor_t> implement_t::create_actor(const actor_init_t* init) {
    const auto* unit = dynamic_cast<const unit_actor_init_t*>(init);
    if (!unit || unit->unit == 0)
        return nullptr;
    std::optional<actorinf_t> row = actor_row(unit->race);
    if (!row)
        return nullptr;
    actor_record_t record{this,
                          *row,
                          unit->cell,
                          stratum::grid_to_world(stratum::to_float_point(unit->cell)),
                          kRegistryNaN,
                          unit->puppet_option,
                          unit->field_unit};
    if (unit->direction >= 0 && unit->direction <= 7)
        record.angle = float(unit->direction) * 6.2831855f * 0.125f;
    std::shared_ptr<actor_t> actor = pre_shared::make_pre_shared<actor_t>(*unit, record);
    offer_time_stop(*actor);
    ++actors_revision;
    actors[unit->unit] = actor;
    if (actor_cache[0].unit != 0)
        actor_cache[1] = actor_cache[0];
    actor_cache[0] = {unit->unit, actor};
    return actor;
}

std::shared_ptr<void> implement_t::offer_time_stop(actor_t& actor) {
    if (actor.in_field)
        if (std::shared_ptr<void> token = time_stop_holder.lock())
            actor.take_along(token, true);
    return nullptr;
}

std::shared_ptr<actor_t> implement_t::find_actor(int32_t unit) {
    if (unit == 0)
        return nullptr;
    if (actor_cache[0].unit == unit)
        if (std::shared_ptr<actor_t> hit = actor_cache[0].actor.lock())
            return hit;
    if (actor_cache[1].unit == unit)
        if (std::shared_ptr<actor_t> hit = actor_cache[1].actor.lock()) {
            std::swap(actor_cache[0], actor_cache[1]);
            return hit;
        }
    auto found = actors.find(unit);
    if (found == actors.end() || !found->second)
        return nullptr;
    if (actor_cache[0].unit != 0)
        actor_cache[1] = actor_cache[0];
    actor_cache[0] = {unit, found->second};
    return found->second;
}

void implement_t::remove_actor(int32_t unit) {
    if (unit == 0)
        return;
    auto found = actors.find(unit);
    if (found != actors.end()) {
        if (found->second) {
            found->second->kept_handles.push_back(found->second->add_alpha_factor(0.0));
            departed[unit] = found->second;
        }
        actors.erase(found);
    }
    for (actor_cache_entry_t& entry : actor_cache)
        if (entry.unit == unit)
            entry.unit = 0;
    if (cockpit)
        cockpit->unit_left(unit);
}

const action_informer_t* implement_t::find_informer(int32_t unit) {
    if (std::shared_ptr<actor_t> actor = find_actor(unit))
        return actor.get(); // the map keeps it
    if (auto gone = departed.find(unit); gone != departed.end()) {
        if (std::shared_ptr<actor_t> actor = gone->second.lock())
            return actor.get(); // a command keeps it for the caller's moment
        departed.erase(gone);
    }
    if (residua_raw) {
        auto found = residua_raw->find(unit);
        if (found != residua_raw->end())
            return &found->second;
    }
    return nullptr;
}

const D3DXVECTOR3& implement_t::actor_position(int32_t unit) {
    static const D3DXVECTOR3 none(kRegistryNaN, kRegistryNaN, kRegistryNaN);
    std::shared_ptr<actor_t> actor = find_actor(unit);
    return actor ? actor->display_position() : none;
}

unit_size_t implement_t::unit_size(int32_t unit) {
    if (const action_informer_t* informer = find_informer(unit))
        return {informer->initial_scale(), informer->body_width(), informer->body_height(), true};
    const std::optional<battle_unit_look_t> look = battle_link().find_unit(unit);
    if (!look)
        return {};
    const std::optional<actorinf_t> row = actor_row(look->race);
    if (!row)
        return {};
    unit_size_t size;
    size.scale = 1.0f;
    if (look->second_flags & 0x04)
        size.scale = btConfig::get_float_or(118, 1.0f);
    else if (look->first_flags & 0x0C)
        size.scale = btConfig::get_float_or(117, 1.0f);
    // A row's width counts cells and its height is a factor: the world units of a body at factors 1.
    size.width = std::isnan(row->width()) ? 5.0f : row->width() * 5.0f;
    size.height = std::isnan(row->height()) ? 1.0f : row->height();
    size.valid = true;
    return size;
}

std::shared_ptr<preload_t> implement_t::preload_puppet(int32_t race) {
    if (!puppet_cache)
        puppet_cache = std::make_unique<std::map<int32_t, std::shared_ptr<preload_t>>>();
    std::shared_ptr<preload_t>& entry = (*puppet_cache)[race];
    if (entry)
        return entry;
    const std::optional<actorinf_t> row = actor_row(race);
    if (!row)
        return nullptr;
    auto [made, alpha] = make_actor_puppet(core, *row, false, FLT_MIN, 0.0f, false, false);
    if (!made)
        return nullptr;
    made->impl->position = D3DXVECTOR3(0.0f, -1000.0f, 0.0f);
    made->update_now(0.0);
    entry = std::make_shared<preload_t>(preload_t{made, alpha});
    return entry;
}

void implement_t::preload(const std::vector<int32_t>& races) {
    for (int32_t race : races)
        preload_puppet(race);
}

void implement_t::acquire_load_accelerator(std::vector<std::shared_ptr<void>>& out) {
    out.push_back(puppet::load_accelerator_storage_t::get_or_make());
}

// ---- the camera regard ----

void implement_t::regard_unit(int32_t unit) {
    std::shared_ptr<actor_t> actor = find_actor(unit);
    if (!actor) {
        regard.reset();
        return;
    }
    if (regard.lock() != actor) {
        regard = actor;
        follow_velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        follow_moving = false;
        follow_state = 0;
        follow_last = actor->display_position();
    }
    if (follow_state <= 0) {
        const graphic::raw_camera_t* camera = look_at(stage);
        follow_state =
            camera && distance(actor->display_position(), registry_point_of(*camera)) < 0.001f ? 1 : -1;
    }
}

bool implement_t::regard_idle() {
    if (regard.expired())
        return false;
    while (!regard_holds.empty() && regard_holds.back().expired())
        regard_holds.pop_back();
    return regard_holds.empty();
}

D3DXVECTOR2 implement_t::regard_screen_offset() {
    std::shared_ptr<actor_t> target = scope_target.lock();
    const graphic::raw_camera_t* camera = look_at(stage);
    if (!target || !camera || target->display_position() == registry_point_of(*camera))
        return D3DXVECTOR2(0.0f, 0.0f);
    const D3DXVECTOR3 a = registry_project(target->display_position()),
                      b = registry_project(registry_point_of(*camera));
    return D3DXVECTOR2(a.x - b.x, a.y - b.y);
}

void implement_t::update_regard() {
    std::shared_ptr<actor_t> target = regard.lock();
    if (!target) {
        follow_state = 0;
        return;
    }
    while (!regard_holds.empty() && regard_holds.back().expired())
        regard_holds.pop_back();
    if (!regard_holds.empty()) {
        // Someone else holds the camera: once they let go the follow decides afresh whether to travel.
        follow_state = 0;
        return;
    }
    graphic::raw_camera_t* camera = look_at(stage);
    if (!camera || !stage->impl)
        return;
    const D3DXVECTOR3 seen = registry_point_of(*camera);
    if (follow_state == 0)
        follow_state = distance(target->display_position(), seen) < 0.001f ? 1 : -1;
    D3DXVECTOR3 goal = target->display_position();
    std::vector<std::weak_ptr<void>>& moves = target->move_tokens;
    while (!moves.empty() && moves.back().expired())
        moves.pop_back();
    if (moves.empty()) {
        if (follow_moving) {
            follow_moving = false;
            follow_velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            follow_last = goal;
        }
    } else if (goal != follow_last) {
        const float yaw = std::atan2(goal.x - follow_last.x, goal.z - follow_last.z);
        follow_velocity = D3DXVECTOR3(2.5f * std::sin(yaw), 0.0f, 2.5f * std::cos(yaw));
        follow_last = goal;
        follow_moving = true;
    }
    if (follow_moving)
        goal += follow_velocity;
    const D3DXVECTOR3 jump(0.0f, 0.0f, 0.0f);
    if (follow_state == 1) {
        stage->impl->set_camera_target(goal.x, goal.y, goal.z, jump);
        return;
    }
    const float d = distance(goal, seen);
    if (d < 0.001f)
        stage->impl->set_camera_target(goal.x, goal.y, goal.z, jump);
    else if (d < 5.0f)
        stage->impl->set_camera_target(goal.x, goal.y, goal.z,
                                       default_lags * std::max(std::sqrt(d / 5.0f), 0.25f));
    else
        stage->impl->set_camera_target(goal.x, goal.y, goal.z, default_lags);
}

// ---- the handle's actor operations ----

driver::node_ptr interface_t::actor_callback(int32_t unit, std::function<void(actor_t&)> action) const {
    return std::make_shared<actor_callback_t>(implement, unit, std::move(action));
}

namespace {

// The containers keep their walks by the actor keys (see implement_t's constructor), so a join over units
// visits only the chains below the commands of those units and the odd waits.
driver::node_ptr join_units(driver::container_t& container, std::vector<int32_t> units) {
    is_actors_t predicate(std::move(units));
    const std::vector<int32_t>& keys = predicate.units;
    return container.join_if(predicate, keys);
}

} // namespace

driver::node_ptr interface_t::visit_actor_commands(int32_t unit) const {
    return implement->driver->join_if(is_actor_t{unit}, {unit});
}

driver::node_ptr interface_t::visit_actor_commands2(int32_t unit) const {
    return implement->driver2->join_if(is_actor_t{unit}, {unit});
}

driver::node_ptr interface_t::visit_units_commands(std::vector<int32_t> units) const {
    return join_units(*implement->driver, std::move(units));
}

driver::node_ptr interface_t::visit_units_commands(const int32_t* first, size_t count, size_t stride) const {
    return join_units(*implement->driver, strided_units(first, count, stride));
}

driver::node_ptr interface_t::visit_units_commands2(const int32_t* first, size_t count, size_t stride) const {
    return join_units(*implement->driver2, strided_units(first, count, stride));
}

std::shared_ptr<void> interface_t::offer_time_stop(actor_t& actor) const {
    return implement->offer_time_stop(actor);
}

D3DXVECTOR2 interface_t::actor_extent(int32_t unit, float extra) const {
    std::shared_ptr<actor_t> actor = implement->find_actor(unit);
    if (!actor)
        return D3DXVECTOR2(0.0f, 0.0f);
    return D3DXVECTOR2(actor->body_width(), actor->body_height() + extra);
}

double interface_t::motion_length(int32_t unit, const char* name) const {
    std::shared_ptr<actor_t> actor = implement->find_actor(unit);
    if (!actor || !actor->puppet || !name)
        return 0.0;
    return actor->puppet->impl->motion_length(puppet::narrow_t(name));
}

double interface_t::motion_length(int32_t unit, int32_t motion_id) const {
    return motion_length(unit, motion_table_entry(motion_id).name.c_str());
}

const puppet::anime_timing_t& interface_t::motion_info(int32_t unit, const char* name) const {
    static const puppet::anime_timing_t zero{};
    std::shared_ptr<actor_t> actor = implement->find_actor(unit);
    if (!actor || !actor->puppet || !name)
        return zero;
    return actor->puppet->impl->find_motion(puppet::narrow_t(name), false).timing;
}

puppet::anime_timing_t interface_t::race_motion_info(int32_t race, const char* name) const {
    std::shared_ptr<preload_t> preload = implement->preload_puppet(race);
    if (!preload || !preload->puppet || !name)
        return {};
    return preload->puppet->impl->find_motion(puppet::narrow_t(name), false).timing;
}

} // namespace quillon::Interface
