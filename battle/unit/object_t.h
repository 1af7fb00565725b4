// The base of every battle object (units and floor objects): its battle, id, display data and master-data
// rows, its registry key, and the operations every object answers (saving, relinking ids after a restore,
// the view, names in battle texts, the actions it offers, its area and presence).
#pragma once

#include "battle/stratum/grid.h"
#include "battle/state/unit_key_t.h"
#include "qlib/basic_string.h"
#include "qlib/noncopyable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quillon::data {
struct item_t;
class tagged_writer_t;
} // namespace quillon::data

namespace quillon::battle {

class battle_state_t;

namespace unit {

// Unset grid coordinate.
constexpr int32_t unset_coordinate = INT32_MIN;

// An object's area on the grid: the low corner and the exclusive high corner.
using area_t = stratum::grid_rect;
// Saved object ids to the ids of the restored objects.
using id_map_t = std::map<int32_t, int32_t>;

// One action an object offers: its row id, a value and the kind it was asked for.
struct action_entry_t {
    int32_t id = 0;
    int32_t value = 0;
    int32_t kind = 0;
    friend bool operator==(const action_entry_t&, const action_entry_t&) = default;
};

// What every object is made from.
struct object_init_t {
    battle_state_t* state = nullptr;
    int32_t id = 0;
    std::shared_ptr<void> view;
    const uint8_t* row = nullptr;
};

// A new object id from a counter: 0x20000000 | (counter & 0xFFFFFF), the counter advanced.
int32_t next_object_id(int32_t& counter);

class object_t : noncopyable, public std::enable_shared_from_this<object_t> {
  public:
    object_t() = default;
    explicit object_t(const object_init_t& init);
    virtual ~object_t();

    // ---- the object operations, in their fixed order ----
    // Writes "unit" (id) and "race" (the origin row's id) into an open object of the writer.
    virtual void save(data::tagged_writer_t& writer) const;
    // Maps the ids the object remembers after a restore; true when it re-made something.
    virtual bool relink(const id_map_t& ids);
    // Gives `view` to the object's stage actor.
    virtual void refresh_view();
    // The group 1 battle text of the current row id; empty when there is none.
    virtual basic_string_t<char16_t> name() const;
    virtual basic_string_t<char16_t> name_detail() const { return name(); }
    // `name`, or "R(<row id>)" when it is empty.
    virtual basic_string_t<char16_t> name_or_id() const;
    // A fresh vector filled by append_actions.
    virtual std::vector<action_entry_t> available_actions(int32_t kind, int32_t extra);
    // Appends (row id, 0, kind) when the row offers actions (byte 70 bit 0x20) and can_act(kind).
    virtual void append_actions(std::vector<action_entry_t>& out, int32_t kind, int32_t extra);
    virtual bool can_act(int32_t kind) const;
    // The occupied rectangle (the design's `area` operation); a unit's area, a floor object's cell.
    virtual area_t occupied() const;
    virtual bool is_present() const { return true; }

    // Shown in lists (the detailed name).
    virtual basic_string_t<char16_t> display_name() const { return name_detail(); }
    // The item this object holds (a floor item), null for every other object.
    virtual data::item_t* held_item() { return nullptr; }

    // The first word of the current row, 0 without a row.
    int32_t row_id() const;
    int32_t origin_row_id() const;
    // A shared pointer from the weak self reference (empty once the object is going).
    std::shared_ptr<object_t> shared_object() { return weak_from_this().lock(); }

    battle_state_t* state = nullptr; // the state of the battle it belongs to (never owning)
    int32_t id = 0;
    std::shared_ptr<void> view;          // display data, handed to the stage actor
    const uint8_t* origin_row = nullptr; // the "btUnit" row the object was made from
    const uint8_t* row = nullptr;        // the row in force (bind_data changes it)
    unit_key_t key;                      // registry key
    uint8_t flag_byte = 0;               // bit 0: the marker walks skip the object
    std::shared_ptr<void> view_token;    // held while the object is hidden
    bool markable = false;
    int32_t cell_x = unset_coordinate;
    int32_t cell_y = unset_coordinate;
};

} // namespace unit
} // namespace quillon::battle
