// The program-wide values of the battle: the action serial, the valet change counter, the save switches,
// the battle-mode flag and valet-panel byte, the input repeat record, and caches dropped at the game reset.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quillon::battle {

// Held-direction repeats of the battle input, shared by every controller.
struct repeat_record_t {
    double first_due = 0.0; // seconds of the system timer; 0 = not armed
    double next_due = 0.0;
    int32_t direction = -1;
    int32_t value = 0;
    uint8_t armed = 0;
};

struct battle_globals_t {
    battle_globals_t();
    ~battle_globals_t();
    battle_globals_t(const battle_globals_t&) = delete;
    battle_globals_t& operator=(const battle_globals_t&) = delete;

    // 1 when a battle is built; the execution engine advances it by one per command. Log orders copy it.
    uint64_t action_serial = 0;
    // Raised whenever a valet is made or destroyed, a valet's life is written back, a capture runs or new
    // summons are announced; caches compare it with the value they saw last.
    uint32_t valet_change_counter = 0;
    // An automatic save was asked for while saving was off (or the opening asked for one).
    bool save_pending = false;
    // The debug console's switch: off, no battle or camp save is written.
    bool console_save_enabled = true;
    // A battle mode is in force (the dungeon style state holds its kind and level).
    bool battle_mode = false;
    // Non-zero: the valet panel is not shown.
    uint8_t valet_panel = 0;
    repeat_record_t repeat;
    // When a held primary button next steps (0: not held).
    double hold_time = 0.0;
    // The caption of automatic saves (emptied when a battle is built).
    std::u16string auto_save_caption;

    // ---- caches (dropped by drop_caches) ----
    std::optional<double> config52; // btConfig 52 as a factor
    std::optional<float> config70;  // btConfig 70 as a float (DP decay)
    std::optional<double> level_factor;

    // Drops the caches only, the deviltry sets among them (the game reset's battle-count hook).
    void drop_caches();
    // Everything back to its start-of-program value (tests).
    void reset();
};

battle_globals_t& battle_globals();

namespace logic {
// The battle's 64-bit action serial (battle_globals().action_serial).
inline uint64_t& action_serial() {
    return battle_globals().action_serial;
}
} // namespace logic

} // namespace quillon::battle
