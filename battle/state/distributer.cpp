#include "battle/state/distributer.h"

#include <algorithm>
#include <bit>

namespace quillon::battle {

namespace {

Xorshift::xorshift_t<64> derived(const Xorshift::xorshift_t<128>& seeds, uint32_t mode) {
    const uint32_t words[4] = {seeds.x, seeds.y, seeds.z, seeds.w};
    const uint32_t high = std::rotl(words[mode % 4], int(mode % 32));
    return Xorshift::xorshift_t<64>::from_state((uint64_t(high) << 32) | 0xCBBF7A44u);
}

} // namespace

distributer_t<void>::distributer_t(const Xorshift::xorshift_t<128>& seeds, uint32_t mode)
    : pick_generator(derived(seeds, mode)), hit_generator(derived(seeds, mode)) {}

void distributer_t<void>::set_total(double total) {
    if (total > 0.0) {
        low = 0.0;
        high = total - 1.0;
    }
}

void distributer_t<void>::prepare() {
    if (entries.size() >= 3) {
        Xorshift::xorshift_t<64> copy = pick_generator;
        Xorshift::shuffle(entries.begin(), entries.end(), copy);
    }
    if (entries.size() >= 2) {
        size_t heaviest = 0;
        for (size_t i = 1; i < entries.size(); ++i)
            if (entries[i].weight >= entries[heaviest].weight)
                heaviest = i;
        std::rotate(entries.begin(), entries.begin() + ptrdiff_t(heaviest) + 1, entries.end());
    }
    double total = 0.0;
    for (const distributer_entry_t& entry : entries)
        total += entry.weight;
    set_total(total);
}

int32_t distributer_t<void>::pick(int32_t fallback) {
    double e = Xorshift::canonical(pick_generator) * (high - low) + low;
    for (const distributer_entry_t& entry : entries) {
        if (e < entry.weight)
            return entry.value;
        e -= entry.weight;
    }
    return fallback;
}

void hitcheck_distributer_t<void>::set_total(double total) {
    distributer_t<void>::set_total(total);
    hit_chance = total > 0.0 ? 0.1 : 0.0;
}

} // namespace quillon::battle
