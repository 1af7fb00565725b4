#include "battle/logic/weighted_pick.h"

namespace quillon::battle::logic {

std::optional<int32_t> pick_weighted(Xorshift::xorshift_t<32>& e, const weighted_table_t& table,
                                     double total) {
    const int32_t* picked = pick_weighted_ref(e, table, total);
    return picked ? std::optional<int32_t>(*picked) : std::nullopt;
}

std::optional<int32_t> pick_weighted_summed(Xorshift::xorshift_t<32>& e, const weighted_table_t& table) {
    double total = 0.0;
    for (const auto& entry : table)
        total += entry.weight;
    return pick_weighted(e, table, total);
}

const int32_t* pick_weighted_canonical(Xorshift::xorshift_t<64>& e, const weighted_table_t& table,
                                       double total) {
    return Xorshift::weighted_pick(e, table.data(), table.size(), total);
}

const int32_t* pick_weighted_ref(Xorshift::xorshift_t<32>& e, const weighted_table_t& table, double total) {
    return Xorshift::weighted_pick(e, table.data(), table.size(), total);
}

} // namespace quillon::battle::logic
