// Lasting commands that carry an actor across the grid or change its height: glides and runs to a cell, the
// rise into the air, falls under gravity to the floor or through it, and the toss. Each reads the actor's
// current position every step and changes only what it owns.
#pragma once

#include "battle/interface/actor/actor_commands.h"
#include "battle/interface/actor/curves.h"
#include "battle/stratum/grid.h"
#include "platform/d3dx9/d3dx9math.h"

#include <memory>

namespace quillon::Interface {

// A command that keeps a move token while it runs: the actor counts as moving while the token lives.
class sustained_move_actor_command_t : public sustained_actor_command_t {
  public:
    using sustained_actor_command_t::sustained_actor_command_t;
    std::shared_ptr<int32_t> token;
};

// A move to a cell over a duration (negative at construction: its magnitude is seconds per cell).
class horizontal_move_t : public sustained_move_actor_command_t {
  public:
    horizontal_move_t(implement_t* implement, int32_t unit, stratum::grid_point target, double duration);
    void on_actor_start(actor_t& actor) override;
    void on_actor_finish(actor_t* actor) override;
    void advance(const inputter::state_t& step) override;
    // Moves on by t seconds.
    void update(double t);

    stratum::grid_point target;
    D3DXVECTOR3 start{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 destination;
    double elapsed = 0.0;
    double boost_at = 0.0;
    double duration;
    double exponent = 1.0;
};

// A timed glide.
class fly_t : public horizontal_move_t {
  public:
    fly_t(implement_t* implement, int32_t unit, stratum::grid_point target, double seconds);
};

// A run at a pace in seconds per cell, playing the run motion.
class run_t : public horizontal_move_t {
  public:
    run_t(implement_t* implement, int32_t unit, stratum::grid_point target, double seconds_per_cell);
    void on_actor_start(actor_t& actor) override;
    void on_actor_finish(actor_t* actor) override;

    int32_t motion_id = 111;
    std::shared_ptr<void> motion_handle;
};

// A change of height along an eased curve.
class vertical_move_t : public sustained_actor_command_t {
  public:
    using sustained_actor_command_t::sustained_actor_command_t;
    void advance(const inputter::state_t& step) override;
    virtual void on_height(actor_t&, float) {}

    double elapsed = 0.0;
    double duration = 0.0;
    double exponent = 1.0;
    double rate = 1.0;
    float from = 0.0f;
    float to = 0.0f;
};

// The rise from height 0 to 60 in about 0.155 s (at rate 1).
class launch_t : public vertical_move_t {
  public:
    launch_t(implement_t* implement, int32_t unit, double rate);
};

// A fall under gravity in fixed ticks of the scaled time, down to a floor.
class fall_t : public sustained_actor_command_t {
  public:
    fall_t(implement_t* implement, int32_t unit, double rate, float floor);
    void advance(const inputter::state_t& step) override;
    virtual void on_height(actor_t&, float) {}

    float floor;
    double gravity = 9.80665;
    double velocity = 0.0;
    double accumulated = 0.0;
    double rate;
};

// Sinks or falls to the floor.
class subside_t : public fall_t {
  public:
    subside_t(implement_t* implement, int32_t unit, double rate) : fall_t(implement, unit, rate, 0.0f) {}
};

// Falls through the floor; from height 0 down the body is no longer pulled toward the camera.
class drop_t : public fall_t {
  public:
    drop_t(implement_t* implement, int32_t unit, double rate) : fall_t(implement, unit, rate, -52.5f) {}
    void on_height(actor_t& actor, float height) override;
    void on_actor_finish(actor_t* actor) override;

    std::shared_ptr<float> floor_cut;
};

// A parabolic hop of the height: 4 h q (1 - q) at progress q, over `span` of the parabola.
class toss_t : public sustained_actor_command_t {
  public:
    toss_t(implement_t* implement, int32_t unit, double height, double duration, double span);
    void advance(const inputter::state_t& step) override;
    virtual void on_height(actor_t&, float) {}

    double elapsed = 0.0;
    double duration;
    double span;
    quadratic_t curve;
};

// A rate that is not a positive number runs at 1.0 (said once in the log).
double checked_rate(double rate, const char* command);

} // namespace quillon::Interface
