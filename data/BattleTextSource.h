// The battle texts ("btText") as the game data reads them: names of drop ids, extras, units and items.
// The battle system installs the real table; until then every text is missing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::data {

class battle_text_source_t {
  public:
    virtual ~battle_text_source_t() = default;
    // The text of key (group, id): group 0 general texts, group 1 names and notes by unit-table id.
    virtual std::optional<std::u16string> text(int32_t group, int32_t id) {
        (void)group, (void)id;
        return std::nullopt;
    }
    // Element n (n >= 1) of the text list of (group, id), the entry itself for n = 0; none when missing.
    virtual std::optional<std::u16string> text_at(int32_t group, int32_t id, int32_t n) {
        (void)group, (void)id, (void)n;
        return std::nullopt;
    }
    // Form k (0: the first) of the entry (group, id); none when the entry or the form does not exist.
    virtual std::optional<std::u16string> form(int32_t group, int32_t id, int32_t k) {
        (void)group, (void)id, (void)k;
        return std::nullopt;
    }
    // Replaces tag `tag` of a battle text (2 is "<item>") with `value`, wrapped in `colour` ("[rrggbb]")
    // and "[]" when a colour is given.
    virtual void put_tag(std::u16string& text, int32_t tag, const std::u16string& value,
                         const char16_t* colour) {
        (void)text, (void)tag, (void)value, (void)colour;
    }
    // Battle message `id` (group 2), variant n, with its display markup removed; empty when missing.
    virtual std::u16string expand(int32_t id, uint32_t n) {
        (void)id, (void)n;
        return std::u16string();
    }
    // Fills "<unit>" of a battle text with the name of `race` (group 1) in `colour` (none: uncoloured).
    virtual void put_unit_coloured(std::u16string& text, int32_t race, const char16_t* colour) {
        (void)text, (void)race, (void)colour;
    }
};

// The installed source, or one that has no text.
battle_text_source_t& battle_texts();
// Installs a source (not owned); null restores the one without texts.
void set_battle_texts(battle_text_source_t* source);

} // namespace quillon::data
