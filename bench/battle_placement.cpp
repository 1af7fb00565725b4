// Unit placement: the placement area and 30 free-cell searches on the largest demo floor (room key 2) and on
// a floor of one 9 x 9 room, with a few units standing on each.
#include "battle/logic/placement.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "bench/BenchDemoTables.h"
#include "bench/BenchFigure.h"
#include "data/MasterTables.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "scene/pre_shared.h"
#include "tests/support/battle/FakeUnit.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace bench_battle_placement {

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle placement: placement area and 30 free cells, largest demo floor, vs 200 us",
             "PlacementArea/0", "200us", 1.0);
BENCH_FIGURE("battle placement: placement area and 30 free cells, a 9 x 9 room, vs 50 us", "PlacementArea/1",
             "50us", 1.0);

using benchdemo::DemoFile;

struct State {
    testsupport::FakeDataFiles files;
    State() {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        files.set(u"btRoom", testsupport::fld_from_json(DemoFile("tables/layout/room.json"),
                                                        DemoFile("tables/btRoom.json")));
        info::room_table().invalidate();
    }
};

void PlacementArea(benchmark::State& s) {
    static State state;
    stratum::release_floor();
    stratum::floor_seed_t seed{};
    seed[0] = 0x5A;
    seed[5] = 0x13;
    if (s.range(0) == 0)
        stratum::make_floor(seed, nullptr, nullptr, 0, 2);
    else
        stratum::build_floor(seed, nullptr, nullptr, stratum::one_room_recipe_t{9, 9});
    std::shared_ptr<system_t> battle = pre_shared::make_pre_shared<system_t>(false, false);
    // Six units in the first room.
    const stratum::grid_rect room = stratum::held_floor()->room_bounds(0);
    for (int32_t i = 0; i < 6; ++i) {
        auto unit = battletest::MakeUnit(100 + i, 500);
        const stratum::grid_point p{room.low.x + i % 3, room.low.y + i / 3};
        unit->area = stratum::grid_rect{p, {p.x + 1, p.y + 1}};
        battle->units[unit->id] = unit;
    }
    std::array<uint8_t, 76> bytes{};
    bytes[12] = 1;
    bytes[16] = 1;
    const info::unitinf_t row(bytes.data());
    for (auto _ : s) {
        std::vector<stratum::grid_no> cells = logic::placement_area(*battle, 2, false, false, true, nullptr);
        for (int i = 0; i < 30; ++i) {
            stratum::grid_point p = stratum::unset_point;
            int32_t facing = 8;
            benchmark::DoNotOptimize(logic::find_free_cell(*battle, row, p, facing, cells, 0.5));
            if (!cells.empty())
                cells.pop_back();
        }
    }
    battle.reset();
    stratum::release_floor();
}
BENCHMARK(PlacementArea)->Arg(0)->Arg(1);

} // namespace

} // namespace bench_battle_placement
