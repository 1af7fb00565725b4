// An enemy's disguise: the unit it appears as while it dozes under condition 0x24000019, kept in its
// decision maker's record (made on first use from the id ranges of its kind-84 passives), with the chance
// test its set-up draws from that record.
#pragma once

#include "qlib/basic_string.h"

#include <cstdint>
#include <optional>

namespace quillon::battle::unit {
class unit_t;
}

namespace quillon::battle::logic {

struct ai_pair_t;

// The disguise entry of a unit's decision maker: the unit's seeds advanced by one draw and the unit id it
// appears as (0 when its kind-84 passives name no row). Made on first use; null for a unit without a
// decision maker.
ai_pair_t* disguise_entry(unit::unit_t& unit);

// What a disguised enemy shows: the name of the unit it appears as, the marker 3 and that unit's row.
struct disguise_t {
    basic_string_t<char16_t> text;
    int32_t marker = 3;
    const uint8_t* row = nullptr;
};
// The disguise of an enemy unit; none for other units or when the unit it appears as has no row.
std::optional<disguise_t> disguise_identity(unit::unit_t& enemy);

// A chance test on the disguise entry's generator (53-bit canonical value; p >= 1 true, p <= 0 false).
bool disguise_chance(ai_pair_t& entry, double p);

} // namespace quillon::battle::logic
