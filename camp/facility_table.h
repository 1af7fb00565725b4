// The camp's facility table: each facility lists the maker that the camp's ways in ask for by kind, so the
// entries and the camp's system name no facility type.
#pragma once

#include "camp/facilitator.h"

#include <cstdint>
#include <memory>
#include <span>

namespace quillon::camp {

// The way into the camp that asks for a facility: a script's "_DAT_Camp" or the battle's camp link.
enum class facility_entry_t { script, battle };

// Makes the facility with the entry's argument (a shop's mode, a shortcut slot; unused by the others).
using facility_maker_t = std::shared_ptr<facilitator_t> (*)(int32_t argument);

struct facility_row_t {
    facility_entry_t entry;
    int32_t kind;
    facility_maker_t make;
};

// Every row, as the facilities (camp/facilities.cpp) list them.
std::span<const facility_row_t> facility_table();
// The facility of the entry's kind; none for a kind the table does not list.
std::shared_ptr<facilitator_t> make_facility(facility_entry_t entry, int32_t kind, int32_t argument);

} // namespace quillon::camp
