// The presentation commands the act sequencer asks of the handle, each made through one function here, and
// the trace hook that sees every one of them (tests' golden traces; null in the game).
#pragma once

#include "battle/stratum/grid.h"
#include "qlib/basic_string.h"
#include "scene/driver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon::Interface {
class interface_t;
class warp_t;
struct step_placement_t;
struct singly_entry_t;
} // namespace quillon::Interface

namespace quillon::battle::act {

// Sees each command the sequencer makes, before it is pushed anywhere.
class trace_hook_t {
  public:
    virtual ~trace_hook_t() = default;
    // `arguments` is the command's arguments as text, separated by ", ".
    virtual void made(const char* name, const std::string& arguments, const driver::node_ptr& command) = 0;
};
// Installs the hook (null: none); the caller keeps it alive while it is installed.
void set_trace_hook_for_testing(trace_hook_t* hook);
trace_hook_t* trace_hook();

// The origin record of an effect command: the source unit's area, unit type and group word.
struct effect_origin_t {
    stratum::grid_rect area{};
    int32_t row_id = 0;
    uint32_t group = 0;
};

namespace cmd {

using Interface::interface_t;
using stratum::float_point;
using stratum::grid_point;
using stratum::grid_rect;

// ---- waits and containers ----
driver::node_ptr wait_time(const interface_t& iface, double seconds);
driver::node_ptr wait_watch(const interface_t& iface, const std::weak_ptr<const void>& watched);
// A wait on a node: it finishes once the node is gone.
driver::node_ptr watch(const interface_t& iface, const driver::node_ptr& node);
// A node of the second container that finishes once the chain has passed `node` (already pushed).
driver::node_ptr side_mark(const interface_t& iface, const driver::node_ptr& node);
// Pushes into the main or the second container; the pushed node is returned.
driver::node_ptr push_main(const interface_t& iface, driver::node_ptr node);
driver::node_ptr push_side(const interface_t& iface, driver::node_ptr node);
// The main container's waiter for everything it drives now (already placed).
driver::node_ptr join_main(const interface_t& iface);
// Waiters for the commands of units' actors on the main or the second container (already placed).
driver::node_ptr visit_actor_commands(const interface_t& iface, int32_t unit);
driver::node_ptr visit_actor_commands2(const interface_t& iface, int32_t unit);
driver::node_ptr visit_actors_commands(const interface_t& iface, const std::vector<int32_t>& units);
driver::node_ptr visit_actors_commands2(const interface_t& iface, const std::vector<int32_t>& units);

// ---- one-shot commands ----
// Lets go of the held object when it runs.
driver::node_ptr callback(const interface_t& iface, std::shared_ptr<void> held);
driver::node_ptr shake(const interface_t& iface, float amplitude, double duration);
driver::node_ptr se_named(const interface_t& iface, const basic_string_t<char>& name, float volume);
// Fast-forward stays off while the token lives.
driver::node_ptr hold_boost(const interface_t& iface, const std::weak_ptr<const void>& token);
// The camera follows the unit's actor; end_regard lets it go.
driver::node_ptr regard(const interface_t& iface, int32_t unit);
driver::node_ptr end_regard(const interface_t& iface);
// The camera on the centre of the unit's area, raised by `height` (NaN: the default height).
driver::node_ptr set_camera_cell(const interface_t& iface, int32_t unit, const grid_rect& area,
                                 double height);

// The camera on a grid point (or a cell) at a height (NaN: 0) with a lag (NaN: the default).
driver::node_ptr set_camera_at(const interface_t& iface, int32_t unit, float_point point, double height);
driver::node_ptr set_camera_at_cell(const interface_t& iface, int32_t unit, grid_point cell, double height,
                                    double lag);
// The screen darkness under a key (0 lifts it).
driver::node_ptr show_dark(const interface_t& iface, float level, int32_t key);
// 0: remember the music and fade it out, 1: stop it, 2: play the remembered music again.
driver::node_ptr music_cue(const interface_t& iface, int32_t cue);

// ---- actors ----
driver::node_ptr turn(const interface_t& iface, int32_t unit, int32_t direction, bool lean, bool flag);
driver::node_ptr place_actor(const interface_t& iface, int32_t unit, grid_point cell);
// Puts the actor at a grid point at a height.
driver::node_ptr place_actor_at(const interface_t& iface, int32_t unit, float_point point, float height);
driver::node_ptr launch(const interface_t& iface, int32_t unit, double rate);
driver::node_ptr toss(const interface_t& iface, int32_t unit, double height, double duration, double span);
driver::node_ptr recipro(const interface_t& iface, int32_t unit, grid_point home, float_point visit,
                         double t0, double t1, double t2);
driver::node_ptr stepback(const interface_t& iface, int32_t unit, float_point target, int32_t direction,
                          float amount, double duration);
driver::node_ptr move2(const interface_t& iface, int32_t unit, grid_point cell, int32_t direction,
                       double duration, bool dust, float height);
// A bump of the actor toward a cell and back, with the act step's values in their order: a height, the leg
// time, the hold, the return time and the bump factor.
driver::node_ptr step_actor(const interface_t& iface, int32_t unit, grid_point cell, int32_t direction,
                            float height, double time_a, double step_time, double time_b, float factor);
// The actor's alpha timer with four values, and its scale to a value over seconds.
driver::node_ptr alpha(const interface_t& iface, int32_t unit, double a, double b, double c, double d);
driver::node_ptr scale_actor(const interface_t& iface, int32_t unit, float scale, double seconds);
// A row of the actor effect table at the unit.
driver::node_ptr actor_effect(const interface_t& iface, int32_t row, int32_t unit);
// Finishes once every watched node is gone.
driver::node_ptr waits_watch(const interface_t& iface, const std::vector<driver::node_ptr>& nodes);
driver::node_ptr subside(const interface_t& iface, int32_t unit, double limit);
driver::node_ptr run(const interface_t& iface, int32_t unit, grid_point cell, double seconds_per_cell);
// Plays motion `motion_id` while `watch` lives (or once without a watch), keeping `keep` alive with it.
driver::node_ptr motion(const interface_t& iface, int32_t unit, int32_t motion_id,
                        const std::weak_ptr<const void>& watch, std::shared_ptr<void> keep, bool flag);
// The length of a named motion of the unit's puppet in seconds (0 without one); answered at once.
double motion_length(const interface_t& iface, int32_t unit, const char* name);
driver::node_ptr footer(const interface_t& iface, int32_t unit, const basic_string_t<char16_t>& text);
// The actor takes the warp record's object along and holds `token` with itself.
driver::node_ptr take_along(const interface_t& iface, int32_t unit, std::shared_ptr<Interface::warp_t> warp,
                            std::shared_ptr<void> token);

// A step of the unit from its area's cell toward `direction` (or toward the `aim` point) and back, with
// heights `distance` and `height` over `time_a` and `time_b`, holding `step_time` at the far end; `lean`
// places the far end.
driver::node_ptr step(const interface_t& iface, int32_t unit, const grid_rect& area, int32_t direction,
                      const Interface::step_placement_t* data, float distance, double time_a,
                      double step_time, double time_b, std::shared_ptr<Interface::warp_t> warp, float lean,
                      float height);
driver::node_ptr step_at(const interface_t& iface, int32_t unit, const grid_rect& area, int32_t direction,
                         const Interface::step_placement_t* data, float distance, double time_a,
                         double step_time, double time_b, std::shared_ptr<Interface::warp_t> warp,
                         float_point aim, float height);
// Plays motion `motion_id` once (for `seconds`), or a named motion with a mode, a flag and an end time.
driver::node_ptr motion_by_id(const interface_t& iface, int32_t unit, int32_t motion_id, double seconds,
                              std::shared_ptr<void> token);
driver::node_ptr play_motion(const interface_t& iface, int32_t unit, const char* name, int32_t mode,
                             bool flag, double end_time, std::shared_ptr<void> token);
driver::node_ptr stop_motion(const interface_t& iface, int32_t unit);
// Shows the actor again while the token lives.
driver::node_ptr show_actor(const interface_t& iface, int32_t unit, const std::weak_ptr<const void>& token);
// Hands the object to the unit's actor, which keeps it alive along with itself.
driver::node_ptr make_actor_callback(const interface_t& iface, int32_t unit, std::shared_ptr<void> object);

// ---- sounds and voices ----
driver::node_ptr se(const interface_t& iface, const char16_t* name, float volume);
// The unit type says a line of the speech kind (nothing for kind 0 or type 0).
driver::node_ptr speak(const interface_t& iface, int32_t unit_type, int32_t speech);

// ---- effects ----
driver::node_ptr play_singly(const interface_t& iface, int32_t singly_id, const grid_rect& source,
                             int32_t unit, const grid_rect& target);
// The singly effect from the source area to each listed unit (an empty list is allowed).
using unit_area_entry_t = Interface::singly_entry_t;
driver::node_ptr play_effect(const interface_t& iface, int32_t singly_id, const grid_rect& source,
                             std::vector<unit_area_entry_t> units);
// The times of an effect toward a point: its start, its second time and its end (answered at once; zeros
// without a row).
struct effect_times_t {
    double a = 0.0, b = 0.0, c = 0.0;
};
effect_times_t effect_timing(const interface_t& iface, int32_t effect_id, const grid_rect& area,
                             float_point origin);
// Adds the races to the presentation's preloaded puppets when it runs.
driver::node_ptr preload_request(const interface_t& iface, std::vector<int32_t> races);
// The "btEffect" row from the origin (its unit type as the race, its group word's bytes as the unit flags):
// the sources are the first point list, the targets the second and the extras the cell list; a locater
// holder (a puppet::locater_t) makes the origin-side points follow its position when the command runs.
driver::node_ptr effect_command(const interface_t& iface, int32_t effect_id, const effect_origin_t& origin,
                                int32_t direction, std::vector<float_point> sources,
                                std::vector<float_point> targets, std::vector<grid_point> extras,
                                std::shared_ptr<void> locater);

} // namespace cmd

} // namespace quillon::battle::act
