// The battle benchmarks' crowded cave: the demo's cave floor with the player, `enemies` demo enemies of
// levels 1 to 7 and `objects` floor objects of the first demo trap row, each on its own cell of the first
// rooms in turn (the demo tables must be served first).
#pragma once

#include "battle/logic/btFloor.h"
#include "battle/logic/btPlayerSetup.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "data/MasterTables.h"
#include "scene/pre_shared.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace benchdemo {

inline std::shared_ptr<quillon::battle::system_t> PopulatedCave(size_t enemies, size_t objects) {
    using namespace quillon;
    using namespace quillon::battle;
    auto b = pre_shared::make_pre_shared<system_t>(false, false);
    b->load_numbered_floor(0, 2, "CAVE", 2, false);
    const stratum::floor_t& floor = *b->field_view->floor;
    const size_t wanted = 1 + enemies + objects;
    std::vector<stratum::grid_point> cells;
    for (int32_t room = 0; cells.size() < wanted; ++room) {
        const stratum::grid_rect r = floor.room_bounds(room % 8);
        for (int32_t y = r.low.y; y < r.high.y && cells.size() < wanted; ++y)
            for (int32_t x = r.low.x; x < r.high.x && cells.size() < wanted; ++x)
                cells.push_back({x, y});
    }
    logic::create_player(*b, 10, cells[0], 4, 5);
    const std::array<uint32_t, 4> words{b->seeds.x, b->seeds.y, b->seeds.z, b->seeds.w};
    for (size_t k = 1; k <= enemies; ++k) {
        std::optional<info::unitinf_t> row = info::unit_row(536875008 + int32_t(k % 4));
        unit::enemy_init_t enemy;
        enemy.level = 1 + int32_t(k % 7);
        b->insert_unit(system_t::make_enemy_unit(
            unit::make_unit_init(b.get(), *b->shared_counter, row->data(), cells[k], 4, words, 0x100),
            enemy));
    }
    const std::optional<info::unitinf_t> trap = info::unit_row(16777217);
    for (size_t k = 0; k < objects; ++k)
        b->add_lower(*trap, cells[1 + enemies + k], 0, 1, nullptr, false);
    return b;
}

} // namespace benchdemo
