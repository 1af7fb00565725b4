// The order key by which the battle sorts units: the player first, then the registered units by their
// registry key, then units without one.
#pragma once

#include <compare>
#include <cstdint>

namespace quillon::battle {

// Compares by flag first (clear before set), then by number as a signed value: the player's -1 comes before
// every registered unit and 2147483647 (no key) after them.
struct order_key_t {
    int32_t number = 0;
    uint8_t flag = 0;

    friend bool operator==(const order_key_t&, const order_key_t&) = default;
    friend std::strong_ordering operator<=>(const order_key_t& a, const order_key_t& b) {
        if ((a.flag != 0) != (b.flag != 0))
            return a.flag ? std::strong_ordering::greater : std::strong_ordering::less;
        return a.number <=> b.number;
    }
    template <class Stream> friend Stream& operator<<(Stream& out, const order_key_t& k) {
        return out << '(' << k.number << ", " << int(k.flag) << ')', out;
    }
};

} // namespace quillon::battle
