// The warp: an actor leaves its place for another cell in one frame. A copy of its old look shrinks away
// where it stood while the actor grows at the new place, turned and pulled toward the camera; the jump back
// comes when the last command holding the jump lets it go.
#pragma once

#include "battle/stratum/grid.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"
#include "scene/suicider.h"

#include <cstdint>
#include <memory>

namespace quillon {
namespace puppet {
class puppet_t;
}
} // namespace quillon

namespace quillon::Interface {

class actor_t;

// Where a warp goes: the first (home) and the second (away) cell, each with a direction (-1: none).
struct warp_place_t {
    stratum::grid_point first = stratum::unset_point;
    int32_t first_direction = -1;
    stratum::grid_point second = stratum::unset_point;
    int32_t second_direction = -1;
};

// A battle action's warp: the commands that play it share one executor while any of them holds it.
class warp_t {
  public:
    class executor_t;

    // The executor for the actor of the record's unit (the live one, else a new one that jumps); none for
    // another unit's actor.
    std::shared_ptr<executor_t> executor_for(actor_t& actor);

    int32_t tag = 0;  // the acting battle unit
    int32_t unit = 0; // the unit whose actor warps
    std::shared_ptr<const warp_place_t> place;
    std::weak_ptr<executor_t> executor;
    bool returns = true;
    int32_t serial; // written by the action builder
};

class warp_t::executor_t : public pre_shared::enable_pre_shared_from_this<executor_t> {
  public:
    class scale_down_t;
    class scale_up_t;

    // Jumps to the second cell.
    executor_t(const std::shared_ptr<executor_t>& self, actor_t& actor,
               std::shared_ptr<const warp_place_t> place, bool returns);
    // Jumps back to the first cell when the record asked for it and the actor lives.
    virtual ~executor_t();

    // One jump to a world point, turned to a direction and pulled `lift` more toward the camera; the copy of
    // the old look, or none.
    std::shared_ptr<puppet::puppet_t> relocate(actor_t& actor, const D3DXVECTOR3& p, int32_t direction,
                                               float lift);

    std::weak_ptr<actor_t> actor;
    std::shared_ptr<const warp_place_t> place;
    std::weak_ptr<scale_up_t> growth;
    std::shared_ptr<void> token;
    bool returns;
};

// Shrinks the copy of the old look to nothing in 0.2 s of ticking time, then lets it go.
class warp_t::executor_t::scale_down_t : public suicider::node_t, public advancer::node_t {
  public:
    scale_down_t(std::shared_ptr<puppet::puppet_t> copy, float from);
    void advance(const inputter::state_t& step) override;

    std::shared_ptr<puppet::puppet_t> copy;
    double elapsed = 0.0;
    double duration = 0.2;
    float from;
    float to = 0.0f;
    float base_h, base_v;
};

// Grows the actor from nothing to its size in 0.2 s of ticking time through a scale factor it holds.
class warp_t::executor_t::scale_up_t : public suicider::node_t,
                                       public suicider::has_on_suicide,
                                       public advancer::node_t {
  public:
    explicit scale_up_t(actor_t& actor);
    void advance(const inputter::state_t& step) override;
    void on_suicide(bool released_by_owner) override;

    std::weak_ptr<actor_t> actor;
    double elapsed = 0.0;
    double duration = 0.2;
    float from = 0.0f;
    float to = 1.0f;
    float current = 0.0f;
    std::shared_ptr<float> factor;
};

} // namespace quillon::Interface
