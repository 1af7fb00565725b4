// The battle text table "btText": interface texts, names of units, traps, items and skills, and the battle
// messages whose tags are filled with coloured names, numbers and free texts (message_t).
#pragma once

#include "qlib/basic_string.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quillon::btText {

// The number of a text within its group. In group 1 the top byte tells what the text names: 0x00 a unit
// (by race), 0x01 a trap, 0x02-0x08 an item, 0x10 and 0x12 a skill.
using text_id = int32_t;

// Colour marks: a mark opens a coloured run, colour_end closes it.
inline constexpr const char16_t* colour_friend = u"[80ffff]";
inline constexpr const char16_t* colour_foe = u"[ff8000]";
inline constexpr const char16_t* colour_skill = u"[ff80ff]";
inline constexpr const char16_t* colour_trap = u"[40ff40]";
inline constexpr const char16_t* colour_item = u"[ffff40]";
inline constexpr const char16_t* colour_end = u"[]";

// One text: UTF-8 as loaded, its wide and ANSI forms converted on first request and kept.
struct entry_t {
    entry_t() = default;
    explicit entry_t(basic_string_t<char8_t> text) : text(std::move(text)) {}
    entry_t(const entry_t& other) : text(other.text) {}
    entry_t(entry_t&&) noexcept = default;
    // Shares the source's text and drops both cached forms.
    entry_t& operator=(const entry_t& other);
    entry_t& operator=(entry_t&&) noexcept = default;

    // The wide form (a null entry gives a shared empty text).
    static const basic_string_t<char16_t>& wide(const entry_t* entry);
    // The form in the thread's ANSI code page (a null entry gives an empty text).
    static const basic_string_t<char>& ansi(const entry_t* entry);

    basic_string_t<char8_t> text;
    mutable std::unique_ptr<basic_string_t<char>> ansi_form;
    mutable std::unique_ptr<basic_string_t<char16_t>> wide_form;
};

// Loads the table when it needs a load (once per game state; a failed load is not retried until reset()).
void load();
// The single text of (group, id), or null.
const entry_t* text(int32_t group, text_id id);
// n = 0: as text; n >= 1: element n of the id's list, null when there is no list or n is past it.
const entry_t* text_at(int32_t group, text_id id, uint32_t n);
// Empties the table and marks it as needing a load (the game-state reset).
void reset();

// A battle message being filled. The fills replace their tag everywhere and return the message, so that
// fills chain; values go in literally.
class message_t {
  public:
    message_t() = default;
    explicit message_t(std::u16string text) : text(std::move(text)) {}

    // Tag numbers: 0 "<unit>", 1 "<skill>", 2 "<item>" on the first item fill and "<item2>" after it,
    // 3 "<item2>", 4 "<trap>", 5 "<num>", 6 "<str>", 7 "<col>"; 8 or more leaves the message as it is.
    // A null value is empty; with a colour the value becomes colour, value and "[]".
    message_t& put_tag(uint32_t tag, const char16_t* value, const char16_t* colour);
    message_t& put_tag(uint32_t tag, const basic_string_t<char16_t>& value, const char16_t* colour);
    message_t& put_tag(uint32_t tag, std::u16string_view value, const char16_t* colour);
    // "<unit>" with the name of the race in `colour`.
    message_t& put_unit_coloured(int32_t race, const char16_t* colour);
    // "<unit>" with colour_friend for races 10, 20 and 30, else colour_foe.
    message_t& put_unit(int32_t race);
    message_t& put_skill(text_id id);
    // The tag and colour that the top byte of `id` selects; other top bytes change nothing.
    message_t& put_name(text_id id);
    message_t& put_num(int32_t value);
    message_t& put_col(const char16_t* colour);
    message_t& put_str(const char16_t* value);
    message_t& put_str(const basic_string_t<char16_t>& value);

    std::u16string text;
    int32_t item_uses = 0;
};

// Battle message `id` (group 2), variant n, with its word tags ("<w…>") replaced by their words and its
// display tags ("<d>", "<s…>", ...) removed; empty when missing.
message_t expand(text_id id, uint32_t n = 0);
// The same fill as message_t::put_name.
void coloured_text_id_name(message_t& message, text_id id);

// The name of `id` in group 1 as a wide text (empty when missing).
const basic_string_t<char16_t>& name(text_id id);

// Installs the table as the game data's battle-text source.
void install_text_source();

} // namespace quillon::btText
