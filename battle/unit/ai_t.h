// The non-player decision maker's record: its saved words and flags, its four random streams and the names
// under which the decision makers, the turn cycle and the effects reach them.
#pragma once

#include "battle/unit/controllers.h"
#include "battle/unit/step_evaluators.h"
#include "qlib/Xorshift.h"

#include <array>
#include <map>
#include <memory>

namespace quillon::battle::logic {

struct choice_history_t;

// A target triple; unset while its second value is -1.
struct target_t {
    uint32_t first = uint32_t(-1);
    int32_t second = -1;
    uint32_t third = uint32_t(-2);
    void reset() { *this = target_t(); }
    void set(uint32_t a, int32_t b, uint32_t c) { first = a, second = b, third = c; }
    bool is_set() const { return second != -1; }
};

// A 64-bit generator state with a word beside it.
struct ai_pair_t {
    Xorshift::xorshift_t<64> generator;
    int32_t value = 0;
};

class ai_t : public log_t {
  public:
    // A new record for `unit`: its four streams start from the unit's seeds (the second advanced by one draw,
    // the third by two, the fourth by three); a unit of the player side with type bit 0x02 takes the valet
    // counts of the "dung2" record.
    explicit ai_t(unit::unit_t& unit);
    // An empty record for the saved form to fill (streams at the published seed).
    ai_t(unit::unit_t* unit, bool restoring);

    void reset_turn_flags() override;

    bool restoring = false;
    std::deque<int32_t> remembered_cells;
    uint32_t ai_id = uint32_t(-1);
    std::array<Xorshift::xorshift_t<64>, 4> streams;
    std::unique_ptr<Xorshift::xorshift_t<64>> own_generator; // made on first use by the actions that draw it
    std::array<bool, 8> turn_flags{};                        // flags 1..8 at 0..7
    int32_t word_1 = 0, word_2 = 0, word_3 = 0, word_4 = 0, word_5 = 0;
    int32_t escape_counter = 0;
    int32_t hits_taken = 0;
    int32_t defeat_number = 0; // not saved
    std::unique_ptr<ai_pair_t> ai_pair;
    int32_t word_9 = 0;
    uint32_t ai_id_2 = 0;
    int32_t word_10 = 0;
    uint32_t word_11 = 0;
    int32_t valet_count_a = 0;
    int32_t valet_count_b = 0;
    uint32_t word_12 = 0;
    uint32_t summon_counter = 0;
    uint32_t last_contact_turn = 0;
    bool hidden = false;
    std::deque<int32_t> cells_b;
    bool set_used = false;
    std::set<uint32_t> ai_set;
    uint32_t attacker_mask = 0;
    std::map<int32_t, int32_t> unsaved_map; // with the three words below: working state, never saved
    std::array<uint32_t, 3> unsaved_words{};
    uint32_t word_15 = 0;
    target_t target_a, target_b;
    uint32_t word_16 = 0;
    // What the decision maker chose before (made on first use; never saved).
    std::shared_ptr<choice_history_t> choice_history;
    // The cell of the unit's current target after its last move (-1: none; never saved).
    int32_t target_cell = -1;
    // The unit the decision maker last closed in on: its current target (never saved; dropped once the unit
    // notices nobody and no alert holds).
    std::weak_ptr<unit::unit_t> chase_target;
    // The side-step and back-step evaluators (refreshed once by the decision maker; never saved).
    side_step_t side_step;
    back_step_t back_step;
    // The moves the unit has waiting, with their count; every turn start of the unit empties both (never
    // saved: nothing waits across a turn start).
    std::deque<int32_t> pending_moves;
    int32_t pending_move_count = 0;
    // A count of turns that an enemy's turn start lowers by one while it is above 0 (not while time stands
    // still or while the enemy dozes); never saved.
    int32_t countdown = 0;

    // ---- names the decision makers, the turn cycle and the effects use ----
    // (a name that must survive a save maps onto a saved word of its type)
    // | name          | word            |
    // |---------------|-----------------|
    // | alerted       | turn flag 5     |
    // | robbed        | turn flag 6     |
    // | kin_condition | turn flag 7     |
    // | call_stage    | summon_counter  |
    // | no_drop       | turn flag 8     |
    // | remembered_target | target_a    |
    // | acted_this_pass | turn flag 1    |
    // | moved_this_pass | turn flag 2    |
    // | moved_this_turn | turn flag 3    |
    // | just_arrived  | turn flag 4     |
    // | boosted       | turn flag 7     |
    // | alert_turns   | word_1          |
    // | chase_turns   | word_2          |
    // | patrol_count  | word_3          |
    // | keep_away_turns | escape_counter |
    // | wander_steps  | word_5          |
    // | last_back_step_turn | word_10   |
    // | blind_rest_turn | word_11       |
    // | last_skill    | word_12         |
    // | alarm         | turn flag 5     |
    // | retry_memory  | target_a        |
    // | hit_memory    | target_b        |
    // | track_used, used_skills | set_used, ai_set |
    // | leader_cell   | word_15         |
    // | route, wander_target, footprints | remembered_cells, ai_id, recent |
    // | damage_count  | hits_taken      |
    // | combine_count | tail_word       |
    // | combine_turn  | unsaved word 3  |
    // | delivery_count | ai_id_2        |
    bool& alerted() { return turn_flags[4]; }
    bool& robbed() { return turn_flags[5]; }
    // Set when the unit gained the sleep-like condition 0x24000009 from a unit of its own kind.
    bool& kin_condition() { return turn_flags[6]; }
    uint32_t& call_stage() { return summon_counter; }
    // Set when the unit's defeat leaves no drops (kotodama, youkon, floor drops).
    bool& no_drop() { return turn_flags[7]; }
    // What the unit did in the current pass of the non-player phase, and whether it moved in this turn.
    bool& acted_this_pass() { return turn_flags[0]; }
    bool& moved_this_pass() { return turn_flags[1]; }
    bool& moved_this_turn() { return turn_flags[2]; }
    // Put on the floor during this turn: it neither acts nor gets a turn start until the next one.
    bool& just_arrived() { return turn_flags[3]; }
    // Given condition 0x24000009 by a unit of its own kind (the same flag as kin_condition).
    bool& boosted() { return turn_flags[6]; }
    // The target cell the decider remembers (first: the cell index, unset: -1, -1, -2).
    target_t& remembered_target() { return target_a; }
    // The decision makers' counters: alert turns left, chase turns (negative: keep to the room), the patrol
    // (its sign the direction of travel) and steps walked toward the wander target.
    int32_t& alert_turns() { return word_1; }
    int32_t& chase_turns() { return word_2; }
    int32_t& patrol_count() { return word_3; }
    int32_t& wander_steps() { return word_5; }
    // The turns an enemy keeps away from its threats while it is held back: a theft raises them to at least
    // ten, so a thief runs off with its loot.
    int32_t& keep_away_turns() { return escape_counter; }
    int32_t& last_back_step_turn() { return word_10; }
    // The battle turn of a blind unit's attempt that reached nobody but itself (the AI subjects hook).
    uint32_t& blind_rest_turn() { return word_11; }
    // The skill id of the last special skill used (0 after a normal attack).
    uint32_t& last_skill() { return word_12; }
    // Raised by the alert of every enemy; cleared by the decider once it moved.
    bool& alarm() { return turn_flags[4]; }
    // The blocked approach the decider retries (cell, direction, turn) and where the unit was last hit.
    target_t& retry_memory() { return target_a; }
    target_t& hit_memory() { return target_b; }
    // The cell where a valet last saw its leader stand still (-1: it moved since).
    int32_t& leader_cell() { return reinterpret_cast<int32_t&>(word_15); }
    // The attacks that damaged the unit (saturating); the gathering attempts of a combining unit (-1: it may
    // gather no more) and the battle turn they were last counted in.
    int32_t& damage_count() { return hits_taken; }
    int32_t& combine_count() { return tail_word; }
    // The turn stamp is working state of one turn, compared only with the current battle turn, so it keeps no
    // saved word (the plan count below needs the only free one): a restored record starts it at 0.
    uint32_t& combine_turn() { return unsaved_words[2]; }
    // The call actions draw from stream 3, their usage tests from stream 4.
    Xorshift::xorshift_t<64>& call_stream() { return streams[2]; }
    Xorshift::xorshift_t<64>& call_test_stream() { return streams[3]; }
    // How many times the unit laid traps by its plan (each use reads the plan's next entry); saved, so a
    // restored battle goes on with the plan where it stood.
    uint32_t& delivery_count() { return ai_id_2; }
};

} // namespace quillon::battle::logic
