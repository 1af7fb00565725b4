// Identification, appends and property rolls of new items: whether an item starts identified (remembered per
// item id for the dungeon run), the extra properties ("appends", the extra-append flag, the curse lock) and
// the plus level of found equipment. Appends draw from a 32-bit generator kept in ivalue 23, so they replay
// from a save; the rest draws from the caller's 64-bit generator.
#pragma once

#include "data/Items.h"
#include "data/MasterRows.h"
#include "data/StatusRecords.h"
#include "qlib/Xorshift.h"

#include <cstdint>

namespace quillon::data {

using random64_t = Xorshift::xorshift_t<64>;

// Whether the game is inside a running dungeon; the battle installs the real question (default: never).
using in_dungeon_query_t = bool (*)();
void set_in_dungeon_query(in_dungeon_query_t query);
bool in_dungeon();

// The script word "Difficulty" (0 without a script host).
int32_t script_difficulty();
// The "btDifficulty" row of the script word "Difficulty", kept until that word changes.
info::difficultyinf_t current_difficulty_row();

// The remembered entry of an id; the zero entry for id 0 or an id not met.
identification_t identified_state_of(dungeon_t& record, int32_t id);
// Marks the id identified by the player ({2, 1}); false for id 0 or when it already was.
bool remember_identified(int32_t id);
// Sets the identification bits (and the lock by lock mode: -1 clears, other non-zero values set); returns
// whether the id already had an entry.
bool decide_identified(item_t& item, random64_t& random, int32_t lock_mode, int32_t mode);

// Adds one append value to a unique item (19: the extra-append flag, 41: the curse lock).
bool append(item_t& item, int32_t value);
// What append would answer; the item, ivalue 23 and the program-wide random state stay as they were.
bool preview_append(const item_t& item, int32_t value);

// Appends, extra-append flag, curse and level of a type 7 or 8 item found on `floor`, then decide_identified.
void roll_properties(item_t& item, const info::floorinf_t& floor, random64_t& random, int32_t difficulty,
                     int32_t lock_mode, int32_t mode);
// Stack count and identification of a stackable item; a unique item rolls its properties on a floor.
void initialize(item_t& item, const info::floorinf_t* floor, random64_t& random, int32_t difficulty,
                int32_t count, int32_t lock_mode, int32_t mode);
// initialize with the row's initial stack count (1 for unique items or without a row), lock mode and mode 0.
void initialize_default(item_t& item, const info::floorinf_t* floor, random64_t& random, int32_t difficulty);

} // namespace quillon::data
