// The base of every battle object (units and floor objects): its identity, master-data row, registry key and
// cell, and the name it shows in battle texts.
#pragma once

#include "battle/unit/unit_key_t.h"
#include "qlib/basic_string.h"
#include "qlib/noncopyable.h"

#include <cstdint>
#include <memory>

namespace quillon::data {
struct item_t;
}

namespace quillon::battle {

class system_t;

namespace unit {

// Unset grid coordinate.
constexpr int32_t unset_coordinate = INT32_MIN;

class object_t : noncopyable, public std::enable_shared_from_this<object_t> {
  public:
    object_t() = default;
    // Releases the held pointer, then the weak self pointer.
    virtual ~object_t();

    // The group 1 battle text of the master-data row id; empty when there is none.
    virtual basic_string_t<char16_t> name() const;
    virtual basic_string_t<char16_t> display_name() const { return name(); }
    // The item this object holds (a floor item), null for every other object.
    virtual data::item_t* held_item() { return nullptr; }

    // The first word of the master-data row (the race id of a unit), 0 without a row.
    int32_t row_id() const;
    // A shared pointer from the weak self reference (empty once the object is going).
    std::shared_ptr<object_t> shared_object() { return weak_from_this().lock(); }

    std::shared_ptr<void> held; // a presentation keep-alive, copied into the unit's stage actor
    int32_t unit_id = 0;
    const uint8_t* row = nullptr; // master-data row: row id first
    unit_key_t key;
    uint8_t flag_byte = 0;            // bit 0: the marker walks skip the object
    std::shared_ptr<void> view_token; // held while the object is hidden
    bool markable = false;
    int32_t cell_x = unset_coordinate;
    int32_t cell_y = unset_coordinate;
};

} // namespace unit
} // namespace quillon::battle
