#include "battle/logic/target_filters.h"

#include "battle/unit/unit_t.h"

#include <algorithm>

namespace quillon::battle::logic {

namespace {

bool y_then_x(const stratum::grid_point& a, const stratum::grid_point& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

bool target_filters_overlaps(const stratum::grid_rect& a, const stratum::grid_rect& b) {
    return a.low.x < b.high.x && b.low.x < a.high.x && a.low.y < b.high.y && b.low.y < a.high.y;
}

} // namespace

void cells_facing_first(std::vector<stratum::grid_point>& cells, stratum::grid_point from,
                        int32_t direction) {
    std::stable_partition(cells.begin(), cells.end(), [&](const stratum::grid_point& c) {
        const stratum::float_point v{float(c.x - from.x), float(c.y - from.y)};
        return dir8_from_vector(v) == direction;
    });
}

void cells_failing(std::vector<stratum::grid_point>& cells,
                   const std::function<bool(stratum::grid_point)>& test) {
    std::erase_if(cells, [&](const stratum::grid_point& c) { return test(c); });
}

void units_without_player(std::vector<std::shared_ptr<unit::unit_t>>& units) {
    std::erase_if(units, [](const std::shared_ptr<unit::unit_t>& u) { return u && (u->ally_flags() & 1); });
}

void units_outside(std::vector<std::shared_ptr<unit::unit_t>>& units, const stratum::grid_rect& rect) {
    std::erase_if(units, [&](const std::shared_ptr<unit::unit_t>& u) {
        return u && target_filters_overlaps(u->area, rect);
    });
}

std::pair<std::vector<stratum::grid_point>::const_iterator, std::vector<stratum::grid_point>::const_iterator>
find_cell(const std::vector<stratum::grid_point>& sorted, stratum::grid_point cell) {
    return std::equal_range(sorted.begin(), sorted.end(), cell, y_then_x);
}

} // namespace quillon::battle::logic
