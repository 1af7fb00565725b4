// The effect action base: one object per effect row of a use, with the use's context, its serial and its
// per-target cache; the mix-ins through which the execution engine reaches an action's hit test and its
// hooks before and after the computation; and the helpers the family shares (the subject of a unit, a
// holder following the unit it holds, the program-wide list of moved units, the kind-5 trap test).
#pragma once

#include "battle/stratum/grid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillon::battle {
class battle_state_t;
class lowers_t;
namespace act {
class action_t;
class order_t;
class subject_t;
class unit_t;
} // namespace act
namespace unit {
class unit_t;
}

namespace logic {

class fighter_t;
class exec_request_t;

// The engine's snapshots of one execution (after-compute hooks may append to it).
using fighters_t = std::vector<fighter_t*>;

class action_t {
  public:
    // The use's act record, the actor's snapshot, the engine's set of identified item ids, the request, this
    // action's effect row and the skill's header row (its first row when that row has kind 1, else null).
    action_t(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch, exec_request_t* request,
             const uint8_t* effect, const uint8_t* weapon_effect);
    virtual ~action_t();
    action_t(const action_t&) = delete;
    action_t& operator=(const action_t&) = delete;

    // Carries the effect out on one target; true when it took place there. The base does nothing.
    virtual bool apply(act::subject_t& subject, fighter_t& target);
    // The engine's entry per target: apply by default.
    virtual bool compute(act::subject_t& subject, fighter_t& target, fighters_t& fighters);

    // The effect row's kind (word 7) and its parameter block (the bytes from 32 on).
    int32_t kind() const;
    const uint8_t* params() const { return effect ? effect + 32 : nullptr; }
    // The act record's subject of the unit, appended (hit state 0) when there is none.
    act::subject_t& subject_of(const unit::unit_t& unit);
    // A value code of the other fighter read with the actor as self (fighter_value), and a gauge's maximum.
    double target_value(const fighter_t& other, int32_t code) const;
    double gauge_maximum(const fighter_t& other, int32_t code, int32_t selector, double def) const;
    // The battle of the use: the act record's, else the acting unit's; null with neither.
    battle_state_t* battle() const;

    battle_state_t* state = nullptr; // the battle the actor belongs to
    act::action_t* act = nullptr;
    fighter_t* actor = nullptr;
    exec_request_t* request = nullptr;
    const uint8_t* effect = nullptr;
    const uint8_t* weapon_effect = nullptr;
    std::set<int32_t>* scratch = nullptr;
    int32_t serial = 0;
    std::map<int32_t, int32_t> cache; // per-target results by unit id
};

// The process-wide serial counter: each new action takes counter + 1, and 0 is skipped (-1 is followed by
// 1). Never reset by the game; tests may set it.
int32_t& effect_action_serial();

// A hit test the engine asks on hit-tested rows; the cache holds the shared evasion test's results per
// target, keyed by the target's unit id.
class has_is_hit_t {
  public:
    virtual ~has_is_hit_t();
    virtual bool is_hit(fighter_t& target) = 0;
    std::map<int32_t, int32_t> hit_cache;
};

// A hook run once before the targets are computed; when `affects_outcome` answers true its result decides
// whether the use took effect.
class has_global_before_compute_t {
  public:
    virtual ~has_global_before_compute_t();
    virtual bool before_compute(fighters_t& fighters) = 0;
    virtual bool affects_outcome() const { return true; }
};

// A hook run once after the targets; the stage word is 0 nothing computed, 1 only the preparation, 2 the
// targets computed.
class has_global_after_compute_t {
  public:
    virtual ~has_global_after_compute_t();
    virtual void after_compute(fighters_t& fighters, int32_t stage) = 0;
};

// The condition adders' base: the chance of adding a condition row to a target (1 certain, 0 succeeded,
// -1 failed).
class base_add_condition_t : public action_t {
  public:
    using action_t::action_t;
    virtual int32_t chance(fighter_t& target, const uint8_t* condition_row);

    // Whether the condition can be given at all (no draw).
    bool can_receive(fighter_t& target, const uint8_t* condition_row);
    // The immunity test, the chance roll and the resistance roll.
    bool passes_resistance(fighter_t& target, const uint8_t* condition_row);
    // Gives a condition row (level, turns or INT32_MIN for the row's table, a duration bonus) with its side
    // effects, log lines (the second only when the list changed) and presentation; `given` is always true.
    struct given_t {
        bool given = true;
        bool changed = false;
    };
    given_t give_condition(act::unit_t* subject, fighter_t& target, const uint8_t* condition_row,
                           int32_t level, int32_t turns, int32_t bonus, bool reaction,
                           const std::u16string& line, const std::u16string& second);
    bool give_condition_plain(act::unit_t* subject, fighter_t& target, const uint8_t* condition_row,
                              int32_t turns, int32_t bonus, bool reaction);
};

// ---- shared helpers ----

// The units whose cells changed since the turn cycle last looked (weak references, in order); program-wide,
// one battle at a time. Test fixtures empty it.
std::vector<std::weak_ptr<unit::unit_t>>& moved_units();
void queue_moved_unit(const std::shared_ptr<unit::unit_t>& unit);

// A held unit's holder follows it: the hug's position is brought up to date and the holder is put on the held
// unit (a large held unit: on its cell nearest to the holder's return area); `mover` gets the holder and its
// area before a move.
using holder_mover_t = std::function<void(unit::unit_t& holder, const stratum::grid_rect& old_area)>;
void move_holder_with(unit::unit_t& held, const holder_mover_t& mover);
// Shows a unit's new area in the act order (its subjects and actor in an act record, else the subject's
// moved-unit map) and queues the unit as moved.
void record_unit_move(act::order_t* order, act::subject_t* subject, unit::unit_t& unit,
                      const stratum::grid_rect& old_area);
void move_holder_in_act(act::order_t* order, act::subject_t* subject, unit::unit_t& held);

// A one-cell area on which lies a trap whose row has 5 in word 5.
bool stands_on_trap_5(lowers_t& lowers, const stratum::grid_rect& area);
// The same for a fighter's unit, cached in the fighter while the unit's low corner stays.
bool on_trap_5(fighter_t& fighter);

} // namespace logic
} // namespace quillon::battle
