// The per-unit controllers of the battle logic: the plain record every unit may hold, the player's record and
// (in ai_t.h) the non-player decision maker's record; their saved arrays ("pc", "ai"), the most-recent-first
// queue insert, the remembered cells and the floor-wide alert.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace quillon::data {
class tagged_writer_t;
class tagged_value_t;
} // namespace quillon::data

namespace quillon::battle {
class battle_state_t;
namespace unit {
class unit_t;
}

namespace logic {

class log_t {
  public:
    explicit log_t(unit::unit_t& unit) : unit(&unit) {}
    explicit log_t(unit::unit_t* unit) : unit(unit) {}
    virtual ~log_t() = default;
    log_t(const log_t&) = delete;
    log_t& operator=(const log_t&) = delete;

    // Clears the flags that last one turn.
    virtual void reset_turn_flags() { turn_flag = false; }

    unit::unit_t* unit; // the unit holding the record (never owning; null while a saved record is read)
    bool turn_flag = false;
    bool keep_flag = false;
    // Read through the unit's `log_flag_kept`, which clears it first when the unit has no passive of kind 28.
    int32_t state_word = 0;
    int32_t mark_a = -1;
    uint32_t mark_b = uint32_t(-0x8000);
    std::deque<int32_t> recent; // most recent first (push_recent)
    std::shared_ptr<uint64_t> shared_value;
    int32_t tail_word = 0;
    // The tile passive's state where the unit last stood: 1 active, -1 not (not saved).
    int32_t tile_state = -1;
    // The turn start's life accumulator in 1/10000 life points (btConfig 115; not saved).
    int32_t life_store = 0;
};

// The code the presentation bridge and the turn processing leave for the player's next command.
struct pending_code_t {
    bool flag = false;
    int32_t value = 0;
    uint32_t code = 0;
};

// The player's controller.
class pc_t : public log_t {
  public:
    explicit pc_t(unit::unit_t& unit) : log_t(unit) {}
    explicit pc_t(unit::unit_t* unit) : log_t(unit) {}

    bool restoring = false;         // true while a saved record is read; a broken record keeps it
    std::shared_ptr<void> marker;   // the player's marker object (not saved)
    bool pc_flag = false;           // read through the unit's `pc_flag_kept`
    int32_t pc_word_b = 0;          // not saved
    std::set<int32_t> passed_traps; // trap object ids the player has passed (not saved)
    uint32_t pc_id = uint32_t(-1);
    pending_code_t pending_code; // not saved
    uint32_t pc_word_c = 0;      // the current skill id (not saved)
    const uint8_t* current_record = nullptr; // the current effect record (not saved)
    // The sight scope shown in corridors and while blind, the markers kept for the next room update, the
    // marker set shown last, the marker mode shown and the passage cell through which the player last left
    // a room (none saved).
    std::shared_ptr<uint32_t> scope;
    std::unique_ptr<std::set<int32_t>> marker_cells;
    std::map<int32_t, int32_t> shown_markers;
    int32_t marker_mode = 0;
    int32_t door_cell = -1;
};

class ai_t;

// ---- saved form ----

// Writes a pc_t's or ai_t's array (the value of "pc" or "ai") as the next value of an open container.
void write_controller_state(data::tagged_writer_t& writer, const pc_t& pc);
void write_controller_state(data::tagged_writer_t& writer, const ai_t& ai);

// The controllers read back from a saved unit object.
struct controllers_t {
    std::shared_ptr<log_t> log; // never saved: always empty
    std::shared_ptr<ai_t> ai;
    std::shared_ptr<pc_t> pc;
};
// Reads "pc" and "ai" of a saved unit object; an array that is empty or does not start with the version 1 is
// dropped (the unit makes a fresh record on first use). The unit built from them takes them over.
controllers_t read_controllers(const data::tagged_value_t& saved);

// ---- operations ----

// Most-recent-first insert: an empty queue takes v; v = -1 or v already in front changes nothing; otherwise
// a front -1 goes, every other v goes, v goes to the front and the queue is cut to `capacity` values.
void push_recent(std::deque<int32_t>& queue, int32_t v, size_t capacity);

// Merges into the record: the eight neighbour cells of (x, y) into `recent` and every cell of `cell_sets`
// into `remembered_cells` (each list sorted first, new cells appended); forgets `ai_id`.
void remember_cells(ai_t& record, int32_t x, int32_t y, const std::vector<std::vector<int32_t>>& cell_sets);

// Sets `alerted` in the record of every enemy of the battle's unit map (making missing records).
void alert_all_enemies(battle_state_t& battle);

} // namespace logic
} // namespace quillon::battle

#include "battle/unit/ai_t.h"
