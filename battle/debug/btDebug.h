// The battle's developer tools: the state line and the full state dump written to the log, and the words
// of the debug console (their spelling, each overridable through a setting).
#pragma once

#include "battle/act/context_t.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillon::inputter {
struct state_t;
}

namespace quillon::battle {

class system_t;
class main_t;

// A text composed line by line for the log: lines end in "\r\n", a text past 16,383 characters goes to the
// log at once, list lines wrap after 150 characters.
class debug_dump_t {
  public:
    ~debug_dump_t() { flush(); }
    void end_line();
    // Hands the text to the log as one entry (only while logging is enabled) and empties it.
    void flush();
    // " name" (nothing for an empty name); a list line longer than 150 characters ends first.
    void add_word(const std::u16string& name);
    // " L:+a+b" for a letter and two numbers, each moved one step away from zero, then truncated; nothing
    // when both are 0.
    void add_stat(char16_t letter, double a, double b);
    void add(std::u16string_view text) { text_ += text; }
    void add(int64_t value);

    const std::u16string& text() const { return text_; }
    // Every entry the flushes handed to the log (tests).
    static std::vector<std::u16string>& flushed_for_test();

  private:
    std::u16string text_;
    size_t line_start_ = 0;
};

// The floor part of a state line: "serial:… floor:… level:… type:…" and the flags of the floor word.
void debug_floor_text(std::u16string& out, int32_t serial, int32_t level, uint32_t floor_word);
// The state line of the battle under a label (none: no label), as text and written to the log.
std::u16string debug_state_text(system_t& battle, const std::string& label);
void debug_state_line(system_t& battle, const std::string& label);
// The state line, then every unit, every floor object, the floor's own text, its drop tables and the
// presentation's log, to the log.
void debug_full_dump(system_t& battle, const std::string& label);
// The drop tables of the current floor and difficulty: "item", "extra", "trap" and "stopper" (the tables of
// stops that stand no sign), each a heading, its rows on one line and its weighted candidates.
void debug_drop_tables(debug_dump_t& dump, const system_t& battle);

// The console's words by role: the setting name and the built-in word.
struct console_word_t {
    const char16_t* setting;
    const char* word;
};
enum class console_word : int {
    dump,
    defeat,
    escape,
    exit,
    advance,
    victory,
    save,
    radar_all,
    radar_map,
    radar_unit,
    radar_portal,
    radar_trap,
    radar_fountain,
    radar_item,
    refresh,
    heal,
    level_cap,
    near_death,
    valets_near_death,
    mp_empty,
    dp_empty,
    tp_empty,
    mp_max_up,
    mp_max_down,
    fruit_drop,
    item_replace,
    trap_replace,
    route,
    level_up,
    level_down,
    repeat_up,
    repeat_down,
    count
};
// The word of a role as the settings give it.
std::string console_word_text(console_word role);
// The console's label of a word: "@" and the word in capitals.
std::string console_label(const std::string& word);
// What a console word asks for after it has acted: a level change (0 none) under the asking word's label,
// and the party heal.
struct console_step_t {
    int32_t level_change = 0;
    bool heal = false;
    std::string label;
};
// The words after the save word, tried while the Application key is held: radar layers, refresh, heal,
// level cap, near death, gauges, fruit drop, items and traps placed again, route, level up and down.
console_step_t debug_more_words(main_t& controller, const inputter::state_t& state);
// Without the Application key, once a level word has set the level-step switch: the two repeat words.
console_step_t debug_repeat_words(main_t& controller);
// The level change asked for (unless the difficulty locks levels), then the party heal when due.
void debug_level_and_heal(main_t& controller, const inputter::state_t& state, const console_step_t& step);
// A battle set up with its cancel-escape switch ends as an escape on a fresh Escape, secondary button or pad
// button 2 (without the pad's modifiers).
bool debug_cancel_escape(main_t& controller, const inputter::state_t& state);
// The floor jump's letter.
inline constexpr char console_floor_letter = 'f';

} // namespace quillon::battle
