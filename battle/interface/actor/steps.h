// Lasting commands that move an actor along a path other than a plain grid move: the step out and back (or
// on), the hop backwards onto a cell, the timed slide or hop with dust, the visit and return, and the jump
// onto a point of another actor's body.
#pragma once

#include "battle/interface/actor/actor_commands.h"
#include "battle/interface/actor/curves.h"
#include "battle/stratum/grid.h"
#include "platform/d3dx9/d3dx9math.h"

#include <memory>
#include <optional>

namespace quillon {
namespace puppet {
class locater_t;
}
} // namespace quillon

namespace quillon::Interface {

class warp_t;

// The yaw of a grid direction (NaN outside 0 to 7).
float direction_yaw(int32_t direction);
// Turns the actor to a yaw: stored in its facing pair; the body turns too unless the row fixes the facing,
// a hug holds the actor or the yaw is not a number.
void turn_actor(actor_t& actor, float yaw);
// Dust puffs of a size at a point, in the interface's time group.
void raise_dust(const D3DXVECTOR3& at, float size);

// Where a step ends and which way the actor then faces (-1: as it is).
struct step_placement_t {
    stratum::float_point point;
    int32_t direction = -1;
};

// Steps out to an apex (first leg), waits there while the hold lasts, then steps on to the end (second leg).
class step_t : public sustained_actor_command_t {
  public:
    // NaN durations, heights and hold take their defaults; an apex point (grid units) replaces the one
    // `distance` cells from the end toward the direction.
    step_t(implement_t* implement, int32_t unit, stratum::grid_point end_cell, int32_t direction,
           std::optional<step_placement_t> placement, float h1, float h2, double d1, double d2,
           float distance, std::shared_ptr<warp_t> warp, std::optional<stratum::float_point> apex_point,
           double hold);
    void advance(const inputter::state_t& step) override;

    std::optional<step_placement_t> placement;
    D3DXVECTOR3 start;
    D3DXVECTOR3 apex;
    D3DXVECTOR3 end;
    double elapsed1 = 0.0, duration1;
    double elapsed2 = 0.0, duration2;
    double hold;
    float height1, height2;
    hop_curve_t hop1, hop2;
    std::shared_ptr<warp_t> warp;
    std::shared_ptr<void> warp_handle;
};

// Hops backwards onto a point while facing away from it, then turns to a direction.
class stepback_t : public sustained_actor_command_t {
  public:
    stepback_t(implement_t* implement, int32_t unit, stratum::float_point target, int32_t final_direction,
               float h, double duration);
    void advance(const inputter::state_t& step) override;

    D3DXVECTOR3 start;
    D3DXVECTOR3 end;
    float final_yaw;
    double duration;
    double elapsed = 0.0;
    hop_curve_t hop;
};

// A timed slide (with dust) or hop onto a cell.
class move2_t : public sustained_actor_command_t {
  public:
    move2_t(implement_t* implement, int32_t unit, stratum::grid_point target, int32_t direction,
            double duration, bool dust, float h);
    void advance(const inputter::state_t& step) override;

    D3DXVECTOR3 start;
    D3DXVECTOR3 end;
    double elapsed = 0.0;
    double duration;
    hop_curve_t hop;
    bool has_hop;
    bool dust;
    double dust_timer = 0.025;
    int32_t direction;
    bool turn_first = true;
};

// Goes to a point in t0, waits t1, returns home in t2.
class recipro_t : public sustained_actor_command_t {
  public:
    recipro_t(implement_t* implement, int32_t unit, stratum::grid_point home_cell,
              stratum::float_point visit_point, double t0, double t1, double t2);
    void advance(const inputter::state_t& step) override;

    D3DXVECTOR3 start;
    double arrive;
    D3DXVECTOR3 visit;
    double leave;
    D3DXVECTOR3 home;
    double finish_at;
    int32_t phase = 0;
    double elapsed = 0.0;
};

// Jumps so that the actor's own locater lands on a locater of another actor's body, following it.
class dynamic_t : public sustained_actor_command_t {
  public:
    dynamic_t(implement_t* implement, int32_t unit, int32_t target_unit, uint32_t locater_index,
              double duration, float height);
    ~dynamic_t() override;
    void on_actor_start(actor_t& actor) override;
    void advance(const inputter::state_t& step) override;

    std::weak_ptr<actor_t> target_actor;
    std::unique_ptr<puppet::locater_t> target_locater;
    std::unique_ptr<puppet::locater_t> own_locater;
    double elapsed = 0.0;
    double duration;
    float height;
    D3DXVECTOR3 start;
    D3DXVECTOR3 target_point;
    D3DXVECTOR3 offset{0.0f, 0.0f, 0.0f};
    hop_curve_t arc;

  private:
    void rebuild_arc();
};

} // namespace quillon::Interface
