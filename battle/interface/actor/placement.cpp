// The handle's one-shot commands that place, turn, warp and animate a unit's actor, change its face and make
// it vanish in a puff of dust.
#include "battle/interface/actor/actor_commands.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/actor_table.h"
#include "battle/interface/actor/screen_point.h"
#include "battle/interface/actor/voices.h"
#include "battle/interface/actor/warp.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/face_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "effects/Effect.h"
#include "effects/EffectRandom.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/EffectCatalog.h"
#include "scene/core.h"
#include "scene/keep_alive.h"
#include "scene/screen_geometry.h"

#include <cmath>
#include <limits>

namespace quillon::Interface {

namespace {

constexpr float kPlacementNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kUnset = 0x80000000u;

template <class F> driver::node_ptr placement_on_actor(implement_t* implement, int32_t unit, F&& f) {
    return std::make_shared<actor_callback_t>(implement, unit,
                                              std::function<void(actor_t&)>(std::forward<F>(f)));
}

// One grid coordinate on its world axis (NaN for an unset one).
float world_x(float x) {
    return std::isnan(x) ? kPlacementNaN : stratum::grid_to_world({x, 0.0f}).x;
}
float world_z(float y) {
    return std::isnan(y) ? kPlacementNaN : stratum::grid_to_world({0.0f, y}).z;
}
float placement_coordinate(int32_t v) {
    return uint32_t(v) == kUnset ? kPlacementNaN : float(v);
}

// Rounds half away from zero; NaN is unset.
int32_t round_cell(float v) {
    if (std::isnan(v))
        return int32_t(kUnset);
    return TruncToInt(v < 0.0f ? std::ceil(double(v) - 0.5) : std::floor(double(v) + 0.5));
}

void placement_place(actor_t& a, stratum::grid_point cell, float x, float z, float height) {
    if (std::isnan(x) || std::isnan(z) || std::isnan(height))
        return;
    a.set_grid_point(cell);
    a.set_position(D3DXVECTOR3(x, height, z));
}

// The motions of the actor's last one-shot request give way to the next one's.
void replace_one_shot(actor_t& a, const std::shared_ptr<void>& holder) {
    a.one_shot_motions.clear();
    if (holder)
        a.one_shot_motions.push_back(holder);
}

bool fixed_or_held(actor_t& a) {
    return (a.row() && (a.row()->flags() & actor_fixed_facing)) || a.is_hug_held();
}

} // namespace

float lean_at(const D3DXVECTOR3& position) {
    D3DXVECTOR3 screen;
    project_points(&screen, &position, 1);
    const SIZE size = screen_geometry::screen_size();
    const float w = float(size.cx), h = float(size.cy);
    const bool left = screen.x < w / 2.0f, upper = screen.y < h / 2.0f;
    return left == upper ? -0.017453292f : 0.017453292f;
}

driver::node_ptr interface_t::turn(int32_t unit, int32_t direction, bool lean, bool refresh) const {
    return placement_on_actor(implement, unit, [direction, lean, refresh](actor_t& a) {
        puppet::holder_t* holder = a.puppet && a.puppet->impl ? a.puppet->impl->holder.get() : nullptr;
        const bool locked = fixed_or_held(a);
        if (lean) {
            const float l = lean_at(a.display_position());
            a.facing.x = l;
            if (!locked && holder) {
                holder->view_angle = l;
                if (refresh)
                    holder->reset_facing();
            }
        }
        if (uint32_t(direction) > 7)
            return;
        const float yaw = float(direction) * 6.2831855f * 0.125f;
        a.facing.y = yaw;
        if (!locked && holder) {
            holder->target_facing = yaw + a.yaw;
            if (refresh)
                holder->reset_facing();
        }
    });
}

driver::node_ptr interface_t::place_actor(int32_t unit, stratum::grid_point cell) const {
    return placement_on_actor(implement, unit, [cell](actor_t& a) {
        placement_place(a, cell, world_x(placement_coordinate(cell.x)), world_z(placement_coordinate(cell.y)),
                        a.position().y);
    });
}

driver::node_ptr interface_t::place_actor_on(int32_t unit, stratum::grid_point cell, float height) const {
    return placement_on_actor(implement, unit, [cell, height](actor_t& a) {
        placement_place(a, cell, world_x(placement_coordinate(cell.x)), world_z(placement_coordinate(cell.y)),
                        std::isnan(height) ? 0.0f : height);
    });
}

driver::node_ptr interface_t::place_actor_at(int32_t unit, stratum::float_point p, float height) const {
    return placement_on_actor(implement, unit, [p, height](actor_t& a) {
        placement_place(a, {round_cell(p.x), round_cell(p.y)}, world_x(p.x), world_z(p.y),
                        std::isnan(height) ? 0.0f : height);
    });
}

driver::node_ptr interface_t::set_actor_height(int32_t unit, float height) const {
    return placement_on_actor(implement, unit, [height](actor_t& a) {
        if (std::isnan(height))
            return;
        const D3DXVECTOR3 p = a.position();
        a.set_position(D3DXVECTOR3(p.x, height, p.z));
    });
}

driver::node_ptr interface_t::warp(int32_t unit, std::shared_ptr<warp_t> record,
                                   std::shared_ptr<const void> watched) const {
    if (!record)
        return std::make_shared<driver::dummy_t>();
    const interface_t handle = *this;
    return placement_on_actor(implement, unit,
                              [handle, record = std::move(record), watched = std::move(watched)](actor_t& a) {
                                  std::shared_ptr<warp_t::executor_t> executor = record->executor_for(a);
                                  if (!executor)
                                      return;
                                  driver::node_ptr wait = handle.wait_watch(watched);
                                  handle.driver()->push(wait);
                                  wait->push(handle.callback(std::shared_ptr<void>(std::move(executor))));
                              });
}

driver::node_ptr interface_t::motion(int32_t unit, int32_t motion_id, std::weak_ptr<const void> owner,
                                     bool no_reuse, std::shared_ptr<void> holder) const {
    const motion_entry_t& entry = motion_table_entry(motion_id);
    implement_t* i = implement;
    return placement_on_actor(
        i, unit,
        [i, name = entry.name, face = entry.face, face_flag = entry.face_flag, motion_id,
         owner = std::move(owner), no_reuse, holder = std::move(holder)](actor_t& a) {
            if (a.puppet && !name.empty() && !owner.expired()) {
                std::shared_ptr<void> token =
                    a.puppet->impl->request_passive(name, motion_id, false, no_reuse, face, face_flag);
                if (token && i->core) {
                    std::weak_ptr<void> watched = std::const_pointer_cast<void>(owner.lock());
                    pre_shared::make_pre_shared<general::watcher_1_t>(*i->core, watched, token);
                }
            }
            replace_one_shot(a, holder);
        });
}

driver::node_ptr interface_t::play_motion(int32_t unit, basic_string_t<char> name, bool forward,
                                          std::shared_ptr<void> holder, int32_t face, bool face_flag,
                                          double end_override) const {
    return placement_on_actor(implement, unit,
                              [=, name = std::move(name), holder = std::move(holder)](actor_t& a) {
                                  if (!name.empty() && a.puppet)
                                      a.puppet->play_once(name, face, face_flag, forward, end_override);
                                  replace_one_shot(a, holder);
                              });
}

driver::node_ptr interface_t::play_motion(int32_t unit, basic_string_t<char> name, int32_t face, bool forward,
                                          double end_override, std::shared_ptr<void> holder) const {
    return play_motion(unit, std::move(name), forward, std::move(holder), face, true, end_override);
}

driver::node_ptr interface_t::play_motion(int32_t unit, int32_t motion_id, double end_override,
                                          std::shared_ptr<void> holder) const {
    const motion_entry_t& entry = motion_table_entry(motion_id);
    return play_motion(unit, entry.name, false, std::move(holder), entry.face, entry.face_flag, end_override);
}

driver::node_ptr interface_t::stop_motion(int32_t unit) const {
    return placement_on_actor(implement, unit, [](actor_t& a) {
        puppet::implement_t* body = a.puppet ? a.puppet->impl : nullptr;
        if (body && body->player && body->player->hold && body->player->settled)
            body->refresh_passives(false);
    });
}

driver::node_ptr interface_t::change_face(int32_t unit, int32_t face) const {
    return placement_on_actor(implement, unit, [face](actor_t& a) {
        if (!a.puppet)
            return;
        puppet::implement_t* body = a.puppet->impl;
        if (body && body->face)
            a.face_holder = std::const_pointer_cast<int32_t>(body->face->push_face(face));
        else
            a.face_holder.reset();
    });
}

driver::node_ptr interface_t::vanish_puff(int32_t unit, int32_t n) const {
    return placement_on_actor(implement, unit, [n](actor_t& a) {
        const uint8_t saved = effectInterfaceFlag;
        effectInterfaceFlag = 1;
        const D3DXVECTOR3 p = a.position();
        const float size = 10.0f * float(n), range = 5.0f * float(n) * 0.2f;
        auto offset = [range] { return range > 0.0f ? float(EffectRandomBetween(-range, range)) : -range; };
        auto puff = [size](const D3DXVECTOR3& at) {
            SEffectRequest request;
            request.position = at;
            const CatalogArg args[2] = {CatalogArg::Position(), CatalogArg::Float(size)};
            EffectCatalog().Call(CatalogOp::SpawnDustPuffs, request, args);
        };
        for (int i = 0; i < 4; ++i) {
            const float dx = offset(), dy = offset();
            puff(D3DXVECTOR3(p.x + dx, p.y + float(n) + dy, p.z - 3.3f));
        }
        for (int i = 0; i < 4; ++i) {
            const float dx = offset(), dy = offset();
            puff(D3DXVECTOR3(p.x + dx, p.y + 5.0f * float(n) * 0.4f + dy, p.z - 6.65f));
        }
        sound_services().play_sound(u"sc113");
        effectInterfaceFlag = saved;
    });
}

} // namespace quillon::Interface
