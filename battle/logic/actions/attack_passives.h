// Small readers the attack's rules share: a passive row's values, side floats and sums over totals, a unit's
// kin, side class and marked or flagged conditions, and configuration values.
#pragma once

#include "data/Passives.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quillon::battle {
namespace unit {
class unit_t;
}
namespace logic {
class passive_source_t;
}
namespace logic::attack_detail {

constexpr int32_t unset = INT32_MIN;

// A "btPassive" row as the effect rules read it.
struct prow_t {
    const uint8_t* p;
    int32_t value() const;  // word 4
    int32_t second() const; // word 5
    int32_t word(int k) const;
    double a() const;
    double b() const;
    double c() const;
    // The float of a side class (a, b or c for 0, 1, 2).
    double side(int32_t cls) const;
};

// 0 when the enemy-side byte is 0, 2 when it has bit 0x02, else 1.
int32_t side_class(const unit::unit_t& unit);
// Word 7 of the unit's current row (0 for none).
int32_t kin_of(const unit::unit_t& unit);
// The unit holds a condition whose row has bit 0x10 in byte 51 (marked) or bit 0x08 in byte 50 (flagged).
bool has_marked_condition(const unit::unit_t& unit);
bool has_flagged_condition(const unit::unit_t& unit);

// The rows of a kind with their counts summed, in the order of the totals maps (by row address). Gathered
// into a buffer of the thread that the next gathering reuses, so that no allocation is made once it has
// grown; a caller is done with one gathering before it starts the next.
struct row_count_t {
    const uint8_t* row;
    uint32_t count;
};
using rows_t = std::vector<row_count_t>;
const rows_t& gather(const unit::unit_t& unit, int32_t kind);
const rows_t& gather(const logic::passive_source_t& source, int32_t kind);

using row_filter_t = std::function<bool(const prow_t&)>;
// Sum of count x field over the rows the filter accepts; NaN fields are skipped.
double sum(const rows_t& rows, double (prow_t::*field)() const, const row_filter_t& accept = {});
// The lowest negative plus the highest non-negative of count x field (NaN skipped).
double low_high(const rows_t& rows, double (prow_t::*field)() const, const row_filter_t& accept = {},
                bool count_times = false);
// The last row the filter accepts, or null.
const uint8_t* last_row(const rows_t& rows, const row_filter_t& accept = {});

} // namespace logic::attack_detail
} // namespace quillon::battle
