// Held items and item lists: the item value with its flags and encoding, and the list operations (adding
// with stack merging, erasing, equipping, moving between lists, searching, compacting) with their result
// codes.
#pragma once

#include "data/MasterRows.h"
#include "qlib/qdlDeserialize.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::data {

// Result codes of the item operations and the game-state interface.
namespace item_result {
constexpr int ok = 0;
constexpr int invalid = 1; // also "nothing changed"
constexpr int done = 2;
constexpr int not_in_list = 4;
constexpr int no_room = 5;
constexpr int same_list = 6;
constexpr int not_equipment = 7; // also "not allowed"
constexpr int nothing = 8;
constexpr int locked = 9;
} // namespace item_result

// Item flag bits.
namespace item_flag {
constexpr uint32_t unique = 0x1;
constexpr uint32_t has_owner = 0x2; // presence bits, only inside the encoding
constexpr uint32_t has_level = 0x4;
constexpr uint32_t has_appends = 0x40;
constexpr uint32_t unidentified = 0x08;
constexpr uint32_t identified = 0x10;
constexpr uint32_t identification = 0x18;
constexpr uint32_t lock = 0x20;
constexpr uint32_t extra_append = 0x200;
// The low-byte bits that take part in comparisons.
constexpr uint32_t compared_low = 0xB9;
} // namespace item_flag

// One held item. Unique items (flag bit 0: equipment types 7-9) carry {owner, level, two appends}; stackable
// ones {stack, rot} in the same words.
struct item_t {
    int32_t id = 0;
    const uint8_t* info = nullptr; // the item's "btUnit" row, or null
    uint32_t flags = 0;
    int32_t words[4] = {0, 0, 0, 0};

    item_t() = default;
    item_t(const item_t& other) { *this = other; }
    // Copies id, row and flags, then the four unique words or only stack and rot.
    item_t& operator=(const item_t& other);

    bool is_unique() const { return flags & item_flag::unique; }
    std::optional<info::unitinf_t> row() const {
        return info ? std::optional<info::unitinf_t>(info::unitinf_t(info)) : std::nullopt;
    }
    int32_t type() const { return info ? info::unitinf_t(info).type() : 0; }

    // Unique items.
    int32_t& owner() { return words[0]; }
    int32_t owner() const { return words[0]; }
    int32_t& level() { return words[1]; }
    int32_t level() const { return words[1]; }
    int32_t& append(int k) { return words[2 + k]; }
    int32_t append(int k) const { return words[2 + k]; }
    // Stackable items.
    int32_t& stack() { return words[0]; }
    int32_t stack() const { return words[0]; }
    float rot() const { return std::bit_cast<float>(words[1]); }
    void set_rot(float r) { words[1] = std::bit_cast<int32_t>(r); }

    int32_t count() const { return is_unique() ? 1 : stack(); }
    bool is_identified() const;
    bool is_unidentified() const { return !is_identified(); }
    bool is_equipped() const { return is_unique() && owner() != 0; }
    bool is_locked() const { return is_equipped() && (flags & item_flag::lock); }
    // The flags as comparisons see them: identification normalised, only the compared bits.
    uint32_t normalized_flags() const;
    bool stackable_with(const item_t& other) const;
    bool operator==(const item_t& other) const;
    // A strict weak ordering; a rot that is not a number sorts after every number.
    bool operator<(const item_t& other) const;

    bool has_append(int32_t value) const;
    int32_t append_count() const;
    int32_t total_appends() const {
        return append_count() + ((is_unique() && (flags & item_flag::extra_append)) ? 1 : 0);
    }
    // The row's use parameter for a usable stackable item, else 0x80000000.
    int32_t use_parameter() const;
    // Unequips an equipped unique item (and touches the revision).
    void unequip();
    // 0 when `owner` may equip the item, else the item result code.
    int check_equip_target(int32_t owner) const;
    // {id, level} of a unique item, {id, 0} of a stackable one.
    std::pair<int32_t, int32_t> shortcut_entry() const { return {id, is_unique() ? level() : 0}; }
    void set_identified(bool identified);

    // Writes the item as one child array of `parent`.
    void write(tagged_writer_t& parent) const;
    // Fills the "<item>" tag of a battle text with the item's short name and, for a stack of more or fewer
    // than one, " x<count>".
    void count_suffix(std::u16string& text) const;
};

// The short name of an item: the item texts' short name unless a test installs another (null: back to it).
using item_short_name_t = std::u16string (*)(const item_t& item);
void set_item_short_name_for_testing(item_short_name_t name);
std::u16string item_short_name(const item_t& item);

// An item's row looked up by id (null without one).
const uint8_t* item_row_of(int32_t id);

// An item read back from its tagged form (the array item_t::write makes); missing or unconvertible elements
// read 0.
item_t read_item(const tagged_value_t& node);

// A fresh item of a master row: id, row and flags (bit 0 for the equipment kinds 7 to 9; mode 2 also marks it
// known), a stack of 1 for other kinds and zero words for equipment. A null row makes no item (id 0).
struct item_ref_t : item_t {
    item_ref_t(const uint8_t* row, int32_t mode);
};

// A list of held items and its entry limit (0xFFFFFFFF: none). A list held by a save section marks the
// section changed on every change.
class item_list_t {
  public:
    using guard_t = std::function<bool()>;

    item_list_t() = default;
    item_list_t(const item_list_t& other) : items(other.items), limit(other.limit) {}
    item_list_t& operator=(const item_list_t& other) {
        items = other.items;
        limit = other.limit;
        return *this;
    }

    std::vector<item_t> items;
    uint32_t limit = 0xFFFFFFFF;

    size_t size() const { return items.size(); }
    bool contains(const item_t* entry) const {
        return entry && entry >= items.data() && entry < items.data() + items.size();
    }

    int can_add(const item_t& item) const;
    size_t add(const item_t& item);
    int can_erase(const item_t* entry) const;
    bool erase(item_t* entry, bool whole);
    int can_equip(const item_t* entry, const item_t* ignore, int32_t owner) const;
    int equip(item_t* entry, int32_t owner, bool reveal, const guard_t& guard);
    int can_unequip(const item_t* entry) const;
    item_t* find_equipped(int32_t owner, int group);
    item_t* find_equipped_weapon(int32_t owner) { return find_equipped(owner, 0); }
    // This list is the destination.
    int can_move(const item_list_t& source, const item_t* entry) const;
    struct move_result_t {
        bool source_remains = false;
        size_t position = 0;
    };
    move_result_t move(item_list_t& source, item_t* entry, bool repeat);
    bool move_all(item_list_t& source, int& moved);
    bool can_move_all(const item_list_t& source, int& moved) const;
    item_t* find_item(int32_t id, int32_t level, int32_t owner);
    // The held item a shortcut entry {id, enhancement} stands for: find_item's choice for the unit.
    item_t* find_shortcut_item(int32_t id, int32_t enhancement, int32_t unit) {
        return find_item(id, enhancement, unit);
    }
    void compact_stacks();

    // The holder's "bytes valid" flag that changes clear (set by the section holder).
    void attach_changed_flag(int32_t* flag) { changed_flag_ = flag; }
    void mark_changed() {
        if (changed_flag_)
            *changed_flag_ = 0;
    }

  private:
    int32_t* changed_flag_ = nullptr;
};

} // namespace quillon::data
