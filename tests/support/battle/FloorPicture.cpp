#include "tests/support/battle/FloorPicture.h"

#include "battle/stratum/CRogueMap.h"

#include <algorithm>
#include <stdexcept>

namespace battletest {

quillon::stratum::floor_recipe_t picture_recipe(const std::vector<std::string>& rows) {
    return [rows](ROGUE::CRogueMap& map) {
        map.H = int32_t(rows.size());
        map.W = rows.empty() ? 0 : int32_t(rows[0].size());
        int32_t rooms = 0;
        for (const std::string& row : rows)
            for (char c : row)
                if (c >= '1' && c <= '9')
                    rooms = std::max(rooms, c - '0');
        map.nc = rooms;
        map.nr = 1;
        map.blocks.clear();
        map.rects.clear();
        for (int32_t k = 0; k < rooms; ++k) {
            map.blocks.emplace_back(ROGUE::block_room, k + 1);
            map.rects.push_back({k, 0, 1, 1});
            std::fill(std::begin(map.blocks.back().side), std::end(map.blocks.back().side),
                      ROGUE::side_closed);
        }
        map.cells.assign(size_t(map.W) * size_t(map.H), ROGUE::wall_cell());
        auto at = [&](int32_t x, int32_t y) -> char {
            if (y < 0 || y >= map.H || x < 0 || x >= int32_t(rows[size_t(y)].size()))
                return '#';
            return rows[size_t(y)][size_t(x)];
        };
        for (int32_t y = 0; y < map.H; ++y)
            for (int32_t x = 0; x < map.W; ++x) {
                char c = at(x, y);
                ROGUE::SCell& cell = map.cells[size_t(x) + size_t(y) * size_t(map.W)];
                if (c >= '1' && c <= '9')
                    cell = ROGUE::room_cell(c - '1', c - '0');
                else if (c == '.' || c == '+')
                    cell = ROGUE::passage_cell(0);
                if (c != '+')
                    continue;
                // The door's room lies on the opposite side of the door's side.
                const int32_t dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
                int found = 0;
                for (int32_t side = 0; side < 4; ++side) {
                    char r = at(x + dx[side], y + dy[side]);
                    if (r < '1' || r > '9')
                        continue;
                    ROGUE::SBlock& b = map.blocks[size_t(r - '1')];
                    if (b.side[side] != ROGUE::side_closed)
                        throw std::logic_error("two doors on one side of a room");
                    b.side[side] = ROGUE::block_junction;
                    b.tip[side][0] = x;
                    b.tip[side][1] = y;
                    ++found;
                }
                if (found != 1)
                    throw std::logic_error("a door must touch exactly one room cell");
            }
        map.room_rects.assign(size_t(rooms), {});
        for (int32_t k = 0; k < rooms; ++k) {
            int32_t x0, y0, x1, y1;
            if (map.GetRoomBounds(k + 1, x0, y0, x1, y1))
                map.room_rects[size_t(k)] = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
        }
    };
}

} // namespace battletest
