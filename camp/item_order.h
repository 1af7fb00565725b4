// The order of the camp's item lists and organising a list: partial stacks merged, then a stable sort that
// puts the owner's equipment first, known items before unknown ones and items by their row's order value,
// kind, weapon class, filled slots, strength for the owner and count.
#pragma once

#include "data/Items.h"
#include "data/Passives.h"

#include <cstdint>

namespace quillon::camp {

class item_order_t {
  public:
    item_order_t(int32_t owner, const data::stats_t* owner_stats) : owner(owner), owner_stats(owner_stats) {}
    // Whether a goes before b.
    bool operator()(const data::item_t& a, const data::item_t& b) const;
    // The three-way equipment comparison of two known items (negative: a first).
    int32_t compare_equipment(const data::item_t& a, const data::item_t& b) const;

    int32_t owner;
    const data::stats_t* owner_stats;
};

// Merges partial stacks and sorts the list for the owner.
void organize_items(data::item_list_t& list, int32_t owner, const data::stats_t& owner_stats);

} // namespace quillon::camp
