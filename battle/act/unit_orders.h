// The orders that present a unit's body and numbers outside an action: an HP change with its gauges and
// number, a level change with its effect and camera visit, an actor entering or leaving the stage, a new
// look, and a death, which may hand the scenario script its "kill" or "seize" event before the body goes.
#pragma once

#include "battle/act/actor_entries.h"
#include "battle/interface/gauge_change.h"
#include "battle/act/order_t.h"
#include "battle/act/state_commands.h"
#include "qlib/basic_string.h"

#include <cstdint>

namespace quillon::battle::act {

// The two bits of a unit's "btUnit" row that steer its death: wait for the death motion before the body
// goes, and no extra half second after it (both clear without a row).
struct death_bits_t {
    bool wait_motion = false;
    bool no_extra = false;
};
death_bits_t death_bits(int32_t row_id);

// What a death presents: its motion, the scenario event and its waits, the effect of outcomes 4 and 5, the
// body's removal and the token's release after `after`; answers the last node.
struct death_t {
    UNIT_ID unit = 0;
    int32_t row_id = 0;
    stratum::grid_rect area{};
    bool no_event = false;
    bool result = false;
    bool no_anim = false;
    std::shared_ptr<void> token;
    int32_t outcome = 0; // 0 or below: defeated ("kill"); above: seized ("seize")
    death_bits_t bits;
};
driver::node_ptr present_death(interface_t& iface, driver::has_push_t& after, const death_t& death);

// The HP number over a unit.
class pop_hp_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    Interface::gauge_change_t change;
    stratum::grid_rect area{};
    bool flag = false;
    double delay = 0.0;
};

// The HP gauges of a unit (cockpit and footer), with its number when asked.
class change_hp_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    Interface::gauge_change_t change;
    int32_t footer_flag = 0;
    stratum::grid_rect area{};
    bool is_pc = false;
    bool is_valet = false;
    bool pop = false;
    double delay = 0.0;
};

// A level change: the cockpit's level and gauges with the level-up sign for the player's side, else a
// camera visit; the level effect when a regard is given.
class change_lv_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    int32_t level = 0;
    double hp = 0.0;
    double max_hp = 0.0;
    int32_t levels = 0;
    stratum::grid_rect area{};
    int32_t footer_flag = 0;
    bool is_pc = false;
    bool is_valet = false;
    bool pop = false;
    UNIT_ID regard = 0; // 0: no visit, -1: a visit without regarding a unit afterwards
};

// A unit's actor entering the stage where the placement shows it (kind 1 falls in).
class add_unit_actor_t : public toppable_t, public base_add_unit_actor_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    int32_t kind = 0;
};

// A unit's actor leaving, faded over `delay` seconds when that is above 0.
class del_unit_actor_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    double delay = 0.0;
};

// The death pose, held as long as the actor lives.
class dead_anime_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;
    double delay = 0.0;
};

// A new look of an actor, with its effects unless quiet (or already shown by a hide in front).
class modify_actor_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    int32_t unread = 0;
    stratum::grid_rect area{};
    bool always_effects = false;
    appearance_t look;
    bool quiet = false;
    bool quick = false;
    basic_string_t<char16_t> footer_text;
    double hp = 0.0;
    double max_hp = 0.0;
    int32_t footer_flag = 0;
};

// A unit's death.
class dead_to_hide_t : public toppable_t, public has_target_t {
  public:
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    int32_t row_id = 0;
    stratum::grid_rect area{};
    bool no_event = false;
    bool result = false;
    bool no_anim = false;
    int32_t outcome = 0;
};

// A death without motion or event, on the main container.
class dead_to_hide_like_t : public toppable_t, public has_target_t {
  public:
    dead_to_hide_like_t() : toppable_t(2) {}
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    int32_t row_id = 0;
    bool unread = false;
    bool no_anim = false;
    double delay = 0.0;
};

// A death at the end of an action's motion (anchor 7), on the side lane.
class dead_to_hide_like_so : public suborder_t {
  public:
    dead_to_hide_like_so(UNIT_ID unit = 0, int32_t row_id = 0, bool with_motion = false, bool no_anim = false)
        : unit(unit), row_id(row_id), with_motion(with_motion), no_anim(no_anim) {}
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    UNIT_ID unit;
    int32_t row_id;
    bool with_motion;
    bool no_anim;
};

} // namespace quillon::battle::act
