// A small grid for the battle logic's searches before the floor exists: blocked cells, an entry test that
// counts its calls, and a square spiral (rings outward, each ring clockwise from its top-left cell).
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace battletest {

class GridFixture {
  public:
    GridFixture(int32_t width, int32_t height) : width(width), height(height) {}

    // Cells inside the grid that are not blocked pass; every call is counted.
    bool Accept(int32_t x, int32_t y) {
        ++tests;
        return x >= 0 && y >= 0 && x < width && y < height && !blocked.count({x, y});
    }
    // The offset of spiral number n (the direction turns nothing here).
    static void Spiral(int32_t n, int32_t direction, int32_t& dx, int32_t& dy);
    // The spiral number of an offset.
    static int32_t SpiralNumber(int32_t dx, int32_t dy);

    int32_t width, height;
    std::set<std::pair<int32_t, int32_t>> blocked;
    int tests = 0;
};

} // namespace battletest
