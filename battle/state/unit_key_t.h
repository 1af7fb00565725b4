// The registry key of battle objects: every key with a clear flag comes before every key with a set flag,
// then the order decides (unsigned).
#pragma once

#include <compare>
#include <cstdint>

namespace quillon::battle {

struct unit_key_t {
    uint32_t order = 0;
    bool flag = false;

    friend bool operator==(const unit_key_t&, const unit_key_t&) = default;
    friend std::strong_ordering operator<=>(const unit_key_t& a, const unit_key_t& b) {
        if (a.flag != b.flag)
            return a.flag ? std::strong_ordering::greater : std::strong_ordering::less;
        return a.order <=> b.order;
    }
    // "(order, flag)" in test output.
    template <class Stream> friend Stream& operator<<(Stream& out, const unit_key_t& k) {
        return out << '(' << k.order << ", " << (k.flag ? "set" : "clear") << ')', out;
    }
};

} // namespace quillon::battle
