// Floor objects: the plain object lying on one cell (`lower_t`), the item lying there (`litem_t`) and the
// trap
// (`ltrap_t`); their saved keys and restore, and the names of units and floor objects in battle texts.
#pragma once

#include "battle/unit/object_t.h"
#include "data/Items.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace quillon::btText {
class message_t;
}
namespace quillon::data {
class tagged_value_t;
}

namespace quillon::battle::unit {

class unit_t;

// What a floor object is made from: the object's record and its cell.
struct lower_init_t {
    battle_state_t* state = nullptr;
    int32_t id = 0;
    const uint8_t* row = nullptr;
    std::shared_ptr<void> view;
    int32_t x = 0;
    int32_t z = 0;
};

// A trap's record adds its flag, its count and its number.
struct ltrap_init_t : lower_init_t {
    bool ext = false;
    int32_t rem = 0x7FFFFFFF;
    int32_t no = 0;
};

class lower_t : public object_t {
  public:
    explicit lower_t(const lower_init_t& init);

    // "unit", "race", then "x" and "z".
    void save(data::tagged_writer_t& writer) const override;
    // The one cell at (x, z).
    area_t occupied() const override { return {{x, z}, {x + 1, z + 1}}; }

    stratum::grid_point position() const { return {x, z}; }
    // The row's object kind (word 3 of the row in force), 0 without a row.
    int32_t row_kind() const;

    int32_t x = 0;
    int32_t z = 0; // the grid's second coordinate
};

class litem_t : public lower_t {
  public:
    litem_t(const lower_init_t& init, const data::item_t& item);

    // lower_t's keys, then "item" unless the item id is 0.
    void save(data::tagged_writer_t& writer) const override;
    // The item's description text (the list, detail and id variants).
    basic_string_t<char16_t> name() const override;
    basic_string_t<char16_t> name_detail() const override;
    basic_string_t<char16_t> name_or_id() const override;
    data::item_t* held_item() override { return item.id ? &item : nullptr; }

    data::item_t item; // id 0: none
};

class ltrap_t : public lower_t {
  public:
    explicit ltrap_t(const ltrap_init_t& init);

    // lower_t's keys; "no" when not 0, "ext" when set, "rem" unless it is 0x7FFFFFFF.
    void save(data::tagged_writer_t& writer) const override;
    // The name, with "(rem)" unless rem is 0x7FFFFFFF.
    basic_string_t<char16_t> name_detail() const override;

    // A restored trap's record: a fresh id from the counter, the cell from "x"/"z", "no", "ext" and "rem"
    // (any integer or numeric text; 0x7FFFFFFF when absent).
    static ltrap_init_t init_from_saved(battle_state_t* state, int32_t& id_counter, const uint8_t* row,
                                        const data::tagged_value_t& saved);

    bool ext = false;
    int32_t rem = 0x7FFFFFFF; // the count shown with the name; 0x7FFFFFFF: none
    int32_t no = 0;           // the trap number
};

// The battle's makers of restored floor objects; an empty maker constructs the class directly.
struct lower_makers_t {
    std::function<std::shared_ptr<lower_t>(const lower_init_t&, const data::item_t&)> make_item;
    std::function<std::shared_ptr<lower_t>(const ltrap_init_t&)> make_trap;
    std::function<std::shared_ptr<lower_t>(const lower_init_t&)> make_lower;
};

// A saved floor object read back with a fresh id: the row's object kind 6 to 11 makes an item lying there
// ("item"), 3, 4, 5 and 12 a trap, every other kind a plain floor object.
std::shared_ptr<lower_t> restore_lower(battle_state_t* state, int32_t& id_counter,
                                       const data::tagged_value_t& saved, const uint8_t* row,
                                       const lower_makers_t& makers = {});

// Fills "<unit>" with the unit's name in the colour of its side: the player side, the enemy side, or none
// ("[]").
void unit_name_with_color(btText::message_t& text, const unit_t& unit);
// Fills a battle text with a floor object's name: an item's name with its count; otherwise by the row's kind
// "<item>" (kinds 6 to 11), "<trap>" (3, 4, 5 and 12) or an uncoloured "<unit>".
void lower_name_text(btText::message_t& text, const lower_t& object);

} // namespace quillon::battle::unit
