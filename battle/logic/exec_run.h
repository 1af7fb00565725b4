// The working state of one run of the execution engine: the acting unit and its rows, the reached units
// and their snapshots, the effect actions, and the steps that compute the outcome per victim and close the
// run. Lives for one call of execute_action.
#pragma once

#include "battle/logic/engine_helpers.h"
#include "battle/logic/exec_engine.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/range_cells.h"

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillon::battle {
class battle_state_t;
namespace act {
class show_consumed_t;
}
namespace unit {
class litem_t;
class player_unit_t;
} // namespace unit
} // namespace quillon::battle

namespace quillon::battle::logic {

class action_t;

// The TP reaction kind of a fall from `before` to `after`: 0x22 when it runs dry (from 1 or more to below 1),
// else 0x21 when it falls below 11 or below 21, else 0.
int32_t tp_threshold_kind(int32_t before, int32_t after);

class exec_run_t {
  public:
    exec_run_t(std::vector<std::shared_ptr<act::order_t>>& orders, unit::unit_t& actor,
               exec_request_t& request)
        : orders(orders), actor(actor), request(request) {}
    ~exec_run_t();

    // The victims' snapshots, the effect actions, the per-victim outcome and the after-compute hooks.
    void compute(const std::vector<const uint8_t*>& rows);
    // The closing of the run (costs, the hand-over of the act action); the run's result.
    int32_t close();

    // The unit is protected from this actor by a sanctuary (a trap of kind 5).
    bool is_protected(unit::unit_t& u);
    // The bridge's dead-or-alive step for a unit's record; true when the unit is dead.
    bool dead_or_alive(act::unit_t& record, unit::unit_t* killer, unit::unit_t& dead, int32_t reason_word,
                       const std::shared_ptr<unit::unit_t>& shared);
    // A unit the action took out of the battle alive leaves the units and is handed to the bridge's leave
    // step (once per run).
    void leave_alive(const act::subject_t& subject, unit::unit_t& unit);
    // A log line of the action shown as it starts.
    void add_log(const std::u16string& text);

    std::vector<std::shared_ptr<act::order_t>>& orders;
    unit::unit_t& actor;
    exec_request_t& request;
    std::shared_ptr<unit::unit_t> self;
    battle_state_t* battle = nullptr;
    std::shared_ptr<unit::player_unit_t> player; // the battle's player when the run starts
    std::shared_ptr<act::action_t> action;
    const uint8_t* skill_row = nullptr;
    const uint8_t* use_row = nullptr;
    FLICK_WEAPON* flick = nullptr;
    uint8_t* run_flags = nullptr;
    std::shared_ptr<void>* move_record_out = nullptr;
    std::shared_ptr<warping_t>* warp = nullptr;
    int32_t required_mode = 0;
    int32_t any_of_mode = 0;
    subjects_callback_t on_subjects;

    bool is_player = false;
    bool is_valet_actor = false;
    bool forced_run = false;
    bool actor_on_sanctuary = false;
    bool has_reached = false;
    bool log_deferred = false;
    stratum::grid_point start_cell{};
    action_random_t random;
    cell_list_t focus_cells;
    std::vector<std::shared_ptr<unit::unit_t>> reached;
    std::vector<std::unique_ptr<fighter_t>> victims;
    fighters_t victim_view; // the snapshots as the effect actions take them
    std::unique_ptr<fighter_t> actor_fighter;
    std::vector<std::unique_ptr<action_t>> actions;
    std::set<int32_t> pending; // item ids identified during the run
    int32_t progress = 0;
    int32_t result = 1;
    int32_t thrown_item = 0;
    int32_t throw_text = 0;
    std::shared_ptr<unit::unit_t> fell_to;           // the victim the actor fell to
    bool has_attack = false;                         // an attack row made an action
    bool add_inflict = false;                        // an attack row asks for the inflict action
    death_record_t deaths;                           // the units that fell during the run
    std::set<int32_t> departed;                      // special enemies that left alive
    std::set<int32_t> left_alive;                    // every unit that left alive
    std::optional<std::deque<int32_t>> origin_cells; // the hidden actor's cells, collected once
    bool help_called = false;

  private:
    // The subject of a unit in the act action, found again by id (the list may have grown).
    act::subject_t* subject_of(int32_t unit_id);
    void make_actions(const std::vector<const uint8_t*>& rows);
    void compute_victim(size_t index);
    // A cleansing player-side actor's companions take its kind-160 step too (those not reached join the run).
    void cleanse_companions();
    int32_t hit_test(fighter_t& victim, act::subject_t& subject);
    // A victim of the other side that an action took place on turns to face the actor (once).
    void turn_victim(fighter_t& victim, act::subject_t& subject);
    // The line an effect asked for about the victim.
    void log_flags(fighter_t& victim);
    // Condition 0x24000015 an effect asked for, when the victim may take it and lacks it.
    void give_condition_21(fighter_t& victim);
    // A snapshot whose unit's conditions changed has its marks shown again.
    void refresh_fighter(fighter_t& fighter);
    // The reactions a hit starts: a counterattack, else a counter skill.
    void react(fighter_t& victim, const act::subject_t& subject);
    // A hostile victim that took damage may answer with a skill of its kind-140 passives.
    void counter_skill(fighter_t& victim);
    // A use that calls for help brings one non-player unit toward the actor (once per run).
    void call_for_help();
    // What a non-player victim remembers of a hidden attacker: the cells it struck from, and where it was
    // hit.
    void remember_origin(fighter_t& victim);
    void remember_hit(fighter_t& victim);
    // The player's use marks the cells between it and its aim on the radar.
    void reveal_line();
    // The floor item a throw carries while it still exists.
    unit::litem_t* thrown_object();
    // Where a thrown item comes down (or breaks, or goes with what it hit), as the act action's toss.
    void land_thrown_item();
    // A unit other than the actor stands on the cell.
    bool unit_at(stratum::grid_point cell) const;
    void take_costs();
    // The actor's voices of the threshold its TP fell past (kind 0x22 running dry, else 0x21 below 11 or 21).
    void threshold_voices(act::show_consumed_t& consumed, int32_t before, int32_t after);
    void record_use_place();
    void consume_item();
    void complete_warp();
};

} // namespace quillon::battle::logic
