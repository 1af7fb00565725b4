// The suborders that put unit actors on the stage, take them off, move them at once, change their look and
// merge two units; and the presentations of an action's thrown unit, its scattered objects and its
// staggered pop-ups.
#pragma once

#include "battle/act/order_t.h"
#include "battle/act/state_commands.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::battle::act {

struct throw_info_t;

// Where a battle unit is to be shown as its actor enters: the unit (the battle's own object, held weakly),
// its cell and its facing.
struct placement_t {
    std::weak_ptr<void> unit;
    stratum::grid_point cell{};
    int32_t facing = 0;
};

// The base of the orders that show a unit's actor entering: the entry runs with the unit standing at the
// placement (its id and area as it stands there), and the unit's own area and facing come back afterwards.
class base_add_unit_actor_t {
  public:
    virtual ~base_add_unit_actor_t() = default;
    // Nothing when the unit no longer exists.
    void run_placed(const std::function<void(const std::shared_ptr<void>& unit, UNIT_ID id,
                                             const stratum::grid_rect& area)>& entry) const;

    placement_t placement;
};

// A unit's actor entering at anchor 3: kind 1 falls in, 2 and 3 appear with an effect, 4 fades in over a
// second, 5 walks in, any other only appears.
class add_actor_t : public suborder_t, public base_add_unit_actor_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    UNIT_ID unit = 0;
    double hp = 0.0;
    double max_hp = 0.0;
    std::vector<int32_t> conditions;
    std::vector<aura_value_t> changes;
    int32_t kind = 0;
    bool flag = false;
    std::shared_ptr<void> battle_unit;          // held while the suborder lives
    std::vector<std::shared_ptr<void>> release; // let go of once the actor stands
    std::weak_ptr<const void> hide_holder;
};

// A unit's actor leaving at anchor 3 (4 when late), faded over `fade` seconds when that is above 0.
class erase_actor_t : public suborder_t {
  public:
    erase_actor_t(UNIT_ID unit = 0, double fade = 0.0, bool late = false)
        : unit(unit), fade(fade), late(late) {}
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    UNIT_ID unit;
    double fade;
    bool late;
};

// Units leaving side by side, each in rounds of dust when asked, after the held object is let go of.
class erase_actors_t : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    std::vector<UNIT_ID> units;
    std::shared_ptr<void> held;
    bool late = false;
    int32_t dust_rounds = 0;
};

// Hides a unit's actor while the handle lives (a fresh one kept by the actor when asked).
class hide_actor_t : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    UNIT_ID unit = 0;
    std::shared_ptr<void> handle;
    bool first = false;
    bool second = false;
    bool make_handle = false;
};

class modify_actor_s : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    UNIT_ID unit = 0;
    appearance_t look;
    basic_string_t<char16_t> footer_text;
    double hp = 0.0;
    double max_hp = 0.0;
    int32_t footer_flag = 0;
};

class reset_marker_t : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    bool all_first = false;
    uint32_t markers = 0; // the radar flags word of the refresh
    marker_record_t marker;
};

class ignite_actor_t : public suborder_t {
  public:
    ignite_actor_t(UNIT_ID unit = 0, bool on = false, bool with_sound = false)
        : unit(unit), on(on), with_sound(with_sound) {}
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    UNIT_ID unit;
    bool on;
    bool with_sound;
};

// The actor on a new cell at once at anchor 6, the camera moved there first when asked.
class dash_actor_t : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    int32_t direction = 0;
    stratum::grid_point cell{};
    bool camera = false;
    UNIT_ID unit = 0;
};

// Two units merging: A turns and plays its merge motion while the pair moves together; without a placement
// both leave at anchor 3, with one they stand on their cells at anchor 4 and flinch.
class combine_t : public suborder_t {
  public:
    struct placement_t {
        stratum::grid_point cell_a{};
        int32_t facing_a = 0;
        stratum::grid_point cell_b{};
        int32_t facing_b = 0;
    };
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    UNIT_ID unit_a = 0;
    int32_t argument_a = 0;
    int32_t facing1 = 0;
    int32_t facing2 = 0;
    UNIT_ID unit_b = 0;
    int32_t unread = 0;
    int32_t argument_b = 0;
    std::shared_ptr<void> held;
    std::shared_ptr<placement_t> placement;
};

// The objects an action scatters from an origin (in cells).
struct scatter_list_t {
    struct entry_t {
        UNIT_ID unit = 0;
        int32_t kind = 0; // 1: starts at anchor 3, else at anchor 2
        bool high_arc = false;
        std::weak_ptr<const void> wait_for;
        std::shared_ptr<void> release;
        stratum::grid_point target{stratum::unset_coord, stratum::unset_coord};
        int32_t landing_mode = 0; // 1, 2: a heavy landing; other than 0 and 2: the object is removed
        basic_string_t<char16_t> log_text;
    };
    float origin_x = 0.0f;
    float origin_y = 0.0f;
    std::vector<entry_t> entries;
};

// The row ids an action pops up one after the other over its actor.
struct popup_list_t {
    std::vector<int32_t> rows;
};

// Seeds the scatter's generator (it seeds itself from a fresh id on first use otherwise).
void seed_scatter(uint32_t seed);

// The thrown unit's flight on the side lane; `serial` is the action's for its log line.
void present_throw(interface_t& iface, lane_pair_t& lanes, const timing_t& timing, const throw_info_t& info,
                   uint64_t serial);
// Each scattered object's flight and landing.
void present_scatter(interface_t& iface, lane_pair_t& lanes, const timing_t& timing,
                     const scatter_list_t& list, uint64_t serial);
// The pop-ups 0.5 s apart from 0.2 s (0.35 s with `late`) over the cell of `area`.
void present_popups(interface_t& iface, lane_pair_t& lanes, const popup_list_t& list,
                    const stratum::grid_rect& area, bool late);

} // namespace quillon::battle::act
