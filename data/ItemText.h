// What the player reads about an item: the display text (icon tag, red colour for locked items, affixes of
// the appends around the name or the unidentified name, plus level), the detail text of special appends and
// storage expansions, and the equipped-item text with its effect keywords for the scripts. All wording is
// battle-text data; only the composition is fixed here. Markup: "{%02x}" icon, "[ff8080]" red, "[]" close.
#pragma once

#include "data/Items.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace quillon::data {

// Group-0 text id of each append kind (index: the append value 0-9; 0 = none).
extern const std::array<int32_t, 10> append_text_ids;
constexpr int32_t extra_append_text_id = 0x10a;
// {passive value, group-0 text id of its effect keyword}, in listing order.
extern const std::array<std::pair<int32_t, int32_t>, 7> effect_text_ids;

// The display text. n_name picks the name variant, the affix variants pick the text-list elements of the
// weapon (type 7) and armour (type 8) prefixes and suffixes.
std::u16string item_description(const item_t& item, int32_t n_name, int32_t pre_weapon, int32_t pre_armour,
                                int32_t suf_weapon, int32_t suf_armour, bool icon, bool level,
                                bool force_known);
// The argument sets of the callers.
std::u16string item_long_description(const item_t& item);  // camp lists, "_DAT_GetSelectItemLongName"
std::u16string item_short_description(const item_t& item); // camp lists, "_DAT_GetSelectItemShortName"
// The short name (also item_short_name's default).
std::u16string item_short_name_text(const item_t& item);
std::u16string item_long_name(const item_t& item);

// A text valid until the next call (empty when the item has no detail).
const std::u16string& item_detail(const item_t& item);
// item_detail, else the item's note (1, id, 1), else empty.
std::u16string item_detail_or_note(const item_t& item);
// The script text of the first unique item of `type` that `owner` wears; "" when none.
std::string equipped_item_name(int32_t owner, int32_t type, bool short_form, bool details);
// Effect keywords of the item as worn by `owner`, each preceded by ",".
std::u16string item_effect_list(const item_t& item, int32_t owner);
void append_with_comma(std::u16string& accumulator, const std::u16string& text);

} // namespace quillon::data
