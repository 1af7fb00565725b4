// Weighted picks of the battle logic over tables of {weight, 32-bit value}: one canonical draw (two outputs)
// scaled by the total, then a walk in list order; an empty table picks nothing and draws nothing.
#pragma once

#include "qlib/Xorshift.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::battle::logic {

using weighted_table_t = std::vector<Xorshift::weighted_entry_t<int32_t>>;

// With the kept total, on the 32-bit generator.
std::optional<int32_t> pick_weighted(Xorshift::xorshift_t<32>& e, const weighted_table_t& table,
                                     double total);
// With the total summed over the table in list order.
std::optional<int32_t> pick_weighted_summed(Xorshift::xorshift_t<32>& e, const weighted_table_t& table);
// With the kept total, on the 64-bit generator; the chosen entry's value, null for an empty table.
const int32_t* pick_weighted_canonical(Xorshift::xorshift_t<64>& e, const weighted_table_t& table,
                                       double total);
// With the kept total, on the 32-bit generator; the chosen entry's value, null for an empty table.
const int32_t* pick_weighted_ref(Xorshift::xorshift_t<32>& e, const weighted_table_t& table, double total);

} // namespace quillon::battle::logic
