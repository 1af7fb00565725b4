#include "tests/support/battle/GridFixture.h"

#include <array>
#include <cstddef>

namespace battletest {

namespace {

// Rings 0 to 7 (225 offsets): ring k starts at (-k, -k) and runs clockwise.
const std::vector<std::pair<int32_t, int32_t>>& offsets() {
    static const std::vector<std::pair<int32_t, int32_t>> table = [] {
        std::vector<std::pair<int32_t, int32_t>> t{{0, 0}};
        for (int32_t k = 1; k <= 7; ++k) {
            for (int32_t x = -k; x < k; ++x)
                t.push_back({x, -k});
            for (int32_t y = -k; y < k; ++y)
                t.push_back({k, y});
            for (int32_t x = k; x > -k; --x)
                t.push_back({x, k});
            for (int32_t y = k; y > -k; --y)
                t.push_back({-k, y});
        }
        return t;
    }();
    return table;
}

} // namespace

void GridFixture::Spiral(int32_t n, int32_t, int32_t& dx, int32_t& dy) {
    const auto& t = offsets();
    const auto& o = t[std::size_t(n) < t.size() ? std::size_t(n) : t.size() - 1];
    dx = o.first;
    dy = o.second;
}

int32_t GridFixture::SpiralNumber(int32_t dx, int32_t dy) {
    const auto& t = offsets();
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].first == dx && t[i].second == dy)
            return int32_t(i);
    return -1;
}

} // namespace battletest
