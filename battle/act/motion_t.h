// The battle motion table "btMotion": for each action motion and unit type, a named motion of the acting
// unit and the timed parts that go with it, filed in six tracks by anchor flag word and offset. Read on
// first use; the game reset frees it and the next use reads it again.
#pragma once

#include "battle/act/order_t.h"
#include "qlib/basic_string.h"
#include "qlib/qdlDeserialize.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quillon::battle::act {

struct motion_t {
    // Anchor flag word -> offset -> parts, in file order within one (flag word, offset).
    using track_t = std::map<uint32_t, std::map<double, std::vector<std::shared_ptr<part_t>>>>;

    basic_string_t<char> name; // empty when the name slot was null
    int32_t motion_param = -1;
    int32_t end_flags = 0;
    double end_time = 0.0;
    uint32_t end_anchor = 0;
    track_t always;
    track_t multi;  // the action's count is 2 or more
    track_t some;   // below 2, with second subjects
    track_t none;   // below 2, without second subjects
    track_t moved;  // the acting unit moved or is linked
    track_t stayed; // it did not
    bool has_timing_part = false;
    bool has_damage_part = false;
    bool has_valets_flash_part = false;
    int32_t number = 0;
};

// The table's key: ordered by unit type first, then by motion id.
struct motion_key_t {
    int32_t motion_id = 0;
    int32_t unit_type = 0;
    friend bool operator<(const motion_key_t& a, const motion_key_t& b) {
        if (a.unit_type != b.unit_type)
            return a.unit_type < b.unit_type;
        return a.motion_id < b.motion_id;
    }
};
using motion_table_t = std::map<motion_key_t, motion_t>;

// The arguments of a part entry (its elements after the code), read in order: a missing element, a
// container or a value that does not convert gives the default.
class part_args_t {
  public:
    part_args_t(const data::tagged_value_t& entry, size_t first);
    int32_t integer(int32_t def);
    float single(float def);
    double real(double def);
    bool boolean(bool def);
    basic_string_t<char> text();

  private:
    const data::tagged_value_t* next();
    data::tagged_value_t entry_;
    size_t at_;
    size_t size_;
    data::tagged_value_t current_;
};

// Makes the part of one kind from its arguments and the entry's code (its option bits); null for none.
using part_maker_t = std::shared_ptr<part_t> (*)(part_args_t& args, uint32_t code);
// The maker of a part kind (0 to 31); kinds without one make no part.
part_maker_t& part_maker(uint32_t kind);

// The table, read on the first call.
const motion_table_t& load_motion_table();
// The record for (motion id, unit type), else the one for (motion id, 0), else null.
const motion_t* find_motion(int32_t motion_id, int32_t unit_type);
// Builds the part of a part entry, sets the motion's three flags from it and files it in `track`.
void make_part(uint32_t kind, part_args_t& args, uint32_t code, motion_t& motion, motion_t::track_t& track,
               uint32_t anchor, double offset);
// Reads one motion array into `motion` (a second array adds its entries).
void read_motion(const data::tagged_value_t& array, motion_t& motion);
// Reads a whole document's bytes into `table` (the root must be an object); false when it is not.
bool read_motion_table(const uint8_t* bytes, size_t size, motion_table_t& table);
// Frees the table (the game reset); the next use reads it again. Parts held by commands live on.
void free_motion_table();

} // namespace quillon::battle::act
