// The act-side unit records: snapshots of battle units taken when the logic ran (the acting unit, the
// targets, the units touched), so that the presentation never reads live battle state.
#pragma once

#include "battle/stratum/grid.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <vector>

namespace quillon::gameid {
// A battle unit's id.
using UNIT_ID = int32_t;
} // namespace quillon::gameid

namespace quillon::Interface {
class gauge_change_t;
struct step_placement_t;
} // namespace quillon::Interface

namespace quillon::battle::act {

using gameid::UNIT_ID;

class pileup_t;

namespace detail {

// The identity and state flags of a unit.
class pre_unit_t {
  public:
    pre_unit_t() = default;
    pre_unit_t(const pre_unit_t&) = default;
    pre_unit_t& operator=(const pre_unit_t&) = default;
    pre_unit_t(pre_unit_t&&) = default;
    pre_unit_t& operator=(pre_unit_t&&) = default;
    virtual ~pre_unit_t() = default;

    UNIT_ID id = 0;
    int32_t row_id = 0;           // the first integer of the master row: the unit type
    const uint8_t* row = nullptr; // the unit's master row
    uint32_t group = 0; // bit 0: the player character, bit 1: a valet; low byte 0: not on the player's side
    bool has_mark = false; // holds condition 0x24000005
    bool state_a = false;
    bool state_a_seen = false;
    bool state_a_copy = false;
    bool state_b = false;
    bool state_b_seen = false;
    bool visible_state = false; // state_b or state_a
    bool visible_seen = false;
};

} // namespace detail

// A record's owned block whose content belongs to the unit presentation.
struct owned_block_t {
    virtual ~owned_block_t() = default;
};

// A unit with its area before and after the action.
class pre_unit_t : public detail::pre_unit_t {
  public:
    pre_unit_t() = default;
    // Copies the identity and the areas; the step data stays with the source.
    pre_unit_t(const pre_unit_t& other);
    pre_unit_t& operator=(const pre_unit_t& other);
    // Moves the containers and copies the rest; the moved-to record starts without step data.
    pre_unit_t(pre_unit_t&& other) noexcept;
    pre_unit_t& operator=(pre_unit_t&& other) noexcept;
    ~pre_unit_t() override;

    virtual bool is_linked() const { return false; }

    stratum::grid_rect area{};
    stratum::grid_rect area_now{};
    std::shared_ptr<Interface::step_placement_t> step_data; // handed to the actor's step command (owned)
    // The voice kinds the unit says in the action (filled by the battle logic).
    std::vector<int32_t> values;
    // Units that ride along with this one: their areas before and after the move.
    std::map<UNIT_ID, std::pair<stratum::grid_rect, stratum::grid_rect>> riders;
    // Kinds of which the unit says one drawn at random (0 among them is no voice).
    std::vector<int32_t> values2;
    stratum::float_point centre{0.0f, 0.0f}; // the cached centre of `area`
    bool centre_valid = false;
};

// A unit's MP, TP and DP changes in one action, one group each: the value before the first change (unset
// until then), the newest value, the gauge's maximum and the changes summed.
struct gauge_record_t {
    struct group_t {
        int32_t first_old = INT32_MIN;
        int32_t newest = 0;
        int32_t maximum = 0;
        int32_t change = 0;
    };
    std::array<group_t, 3> groups;
};

struct hp_ex_t;

// A unit and what the action did to it (filled by the battle logic).
class unit_t : public pre_unit_t {
  public:
    unit_t();
    unit_t(const unit_t&) = default;
    unit_t& operator=(const unit_t&) = default;
    unit_t(unit_t&&) noexcept = default;
    unit_t& operator=(unit_t&&) noexcept = default;
    ~unit_t() override;

    int32_t fate = 0; // 0 none, 1 defeated, 0x80000000 defeated without a log line
    int32_t fate_cause = 0;
    double hold_time; // NaN: none; else seconds after t8 the hit reaction lasts
    int32_t capture = 0;
    std::shared_ptr<Interface::gauge_change_t> hp_change;
    double extra_amount = 0.0;
    std::map<int32_t, int32_t> marks;
    bool no_hit_motion = false;
    std::shared_ptr<gauge_record_t> gauges; // made by the first MP, TP or DP change of a subject
    std::shared_ptr<hp_ex_t> hp_ex;         // shared by the copies of the record

    // Notes a life change: the first note makes the record; later ones keep its first value (unless it was
    // never set), replace the second and third values and the word, and add to the change.
    void note_hp(double change, int32_t value, double first, double second, double third);
};

// The record a subject runs into (a unit pushed against another): its identity, area and fate.
struct linked_t {
    std::shared_ptr<Interface::gauge_change_t> hp_change; // what the crash does to its HP, or none
    std::weak_ptr<pileup_t> pileup;                       // the pile-up whose crash it belongs to
    UNIT_ID id = 0;
    int32_t row_id = 0;
    const uint8_t* row = nullptr;
    uint32_t group = 0;
    stratum::grid_rect area{};
    stratum::grid_rect area_now{};
    int32_t facing = -1;
    int32_t fate = 0;
    int32_t fate_cause = 0;
    stratum::grid_point cell{}; // where a blow crashes into it
    bool immovable = false;     // a wall or a unit that does not move: it stops the blow
};

// The part of a target that knows its facing, what it ran into and its pile-up chain.
class pre_subject_t {
  public:
    pre_subject_t() = default;
    pre_subject_t(const pre_subject_t& other);
    pre_subject_t& operator=(const pre_subject_t& other);
    pre_subject_t(pre_subject_t&&) noexcept = default;
    pre_subject_t& operator=(pre_subject_t&&) noexcept = default;
    virtual ~pre_subject_t();

    int32_t facing = -1;
    std::unique_ptr<linked_t> linked;
    std::shared_ptr<pileup_t> next;
    bool touched = false;
    pre_unit_t* self = nullptr; // the record that holds this part
};

// A target of an action.
class subject_t : public unit_t, public pre_subject_t {
  public:
    subject_t();
    subject_t(const subject_t& other);
    subject_t& operator=(const subject_t& other);
    subject_t(subject_t&& other) noexcept;
    subject_t& operator=(subject_t&& other) noexcept;
    ~subject_t() override;

    bool is_linked() const override { return bool(linked); }
    // The effect took hold (count_a of 2 or more), fully (3 or more).
    bool took_hold() const { return count_a >= 2; }
    bool took_full() const { return count_a >= 3; }

    std::unique_ptr<owned_block_t> block;
    bool mark_a = false;
    bool mark_b = false;
    bool mark_c = false;
    int32_t count_a = 0;
    int32_t count_b = 0;
    int32_t count_c = 0;
};

// The times of a pushed unit's crash, filled by the blow part's prepare.
struct crash_timing_t {
    double leg_time = 0.0;      // seconds of the leg
    double contact_ratio = 0.0; // fraction of the pushing leg after which contact happens
    double contact_time = 0.0;  // seconds from the action's start
    double start_delay = 0.0;   // seconds after the lanes' start at which the leg starts
};

// A unit pushed by a blow, in the chain of pile-ups behind a subject.
class pileup_t : public pre_unit_t, public pre_subject_t, public crash_timing_t {
  public:
    pileup_t() { self = this; }
    ~pileup_t() override;

    std::unique_ptr<linked_t> crash; // the second record it runs into, or none
};

// The acting unit as it was when the action was made.
class user_t : public unit_t {
  public:
    user_t() = default;
    ~user_t() override;

    int32_t direction = -1; // the facing it acts in
    int32_t target = 0;     // the target value handed to the play context
    bool linger = false;
    bool conditions_changed = false;
    std::vector<int32_t> condition_lists[2];
    std::shared_ptr<linked_t> culprit;
};

} // namespace quillon::battle::act
