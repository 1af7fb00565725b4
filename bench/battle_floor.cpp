// The battle floor: a generated floor of the built-in parameter row (generator, links, graph), without a
// device and on llvmpipe as the game builds it when a battle enters a floor (its draw nodes, the radar
// picture and mask); the route query across it with and without blocked corridor cells; and the grid lines
// of a 70 x 70 open floor projected and drawn after a camera change, without a device and on llvmpipe. The
// device lives only while a benchmark that wants it runs, so that the others run without one in any order.
#include "battle/stratum/floor_t.h"
#include "bench/BenchDevice.h"
#include "bench/BenchFigure.h"
#include "scene/graphic_records.h"
#include "scene/graphic_scopes.h"
#include "scene/has_3d.h"
#include "scene/nodes.h"
#include "data/MasterTables.h"
#include "platform/win32/byteorder.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace bench_battle_floor {

namespace {

using namespace quillon::stratum;

BENCH_FIGURE("battle floor: a generated floor of the built-in row, no device, vs 2 ms", "MakeFloor", "2ms",
             1.0);
BENCH_FIGURE("battle floor: the floor a battle enters, built with its radar on llvmpipe, vs 2 ms",
             "MakeFloorLlvmpipe/real_time", "2ms", 1.0);
BENCH_FIGURE("battle floor: a route across the floor vs 100 us", "FindRoute/0", "100us", 1.0);
BENCH_FIGURE("battle floor: a route around blocked corridors vs 200 us", "FindRoute/1", "200us", 1.0);
BENCH_FIGURE("battle floor: grid lines of 70 x 70 cells after a camera change, no device, vs 1 ms",
             "GridLinesNoDevice", "1ms", 1.0);
BENCH_FIGURE("battle floor: grid lines of 70 x 70 cells after a camera change, llvmpipe, vs 16 ms",
             "GridLinesLlvmpipe/real_time", "16ms", 1.0);

// No "btRoom" rows: every floor takes the built-in row.
struct State {
    testsupport::FakeDataFiles files;
    State() {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        files.set(u"btRoom", testsupport::fld_table({}, 68, ""));
        quillon::info::room_table().invalidate();
    }
};

State& state() {
    static State s;
    return s;
}

floor_seed_t seed_of(uint32_t n) {
    floor_seed_t seed{};
    put_le_u32(seed.data(), n * 2654435761u);
    put_le_u32(seed.data() + 4, n);
    put_le_u32(seed.data() + 8, ~n);
    put_le_u32(seed.data() + 12, 0x5CEDC834u);
    return seed;
}

void MakeFloor(benchmark::State& s) {
    state();
    uint32_t n = 0;
    for (auto _ : s) {
        make_floor(seed_of(++n), nullptr, nullptr, 0, 0);
        benchmark::DoNotOptimize(held_floor());
        release_floor();
    }
}
BENCHMARK(MakeFloor);

// The floor as a battle builds it on entering: with its draw and advance nodes, on the device.
void MakeFloorLlvmpipe(benchmark::State& s) {
    state();
    benchdevice::ScopedAppDevice device;
    uint32_t n = 0;
    double cells = 0;
    for (auto _ : s) {
        quillon::draw::container_t draws;
        quillon::advancer::container_t advancers;
        make_floor(seed_of(++n), &draws, &advancers, 0, 0);
        if (const floor_t* floor = held_floor())
            cells = double(floor->width) * double(floor->height);
        release_floor();
    }
    s.counters["cells"] = cells;
}
BENCHMARK(MakeFloorLlvmpipe)->UseRealTime()->Unit(benchmark::kMillisecond);

// From the first room to every other room of one floor; with the argument 1, the middle cell of every
// corridor the free route takes is blocked.
void FindRoute(benchmark::State& s) {
    state();
    make_floor(seed_of(7), nullptr, nullptr, 0, 0);
    floor_t& floor = *held_floor();
    struct query_t {
        grid_no from, to;
        std::vector<grid_no> blocked;
    };
    std::vector<query_t> queries;
    for (int32_t room = 1; room < floor.room_count; ++room) {
        query_t q{cell_index(floor.room_bounds(0).low), cell_index(floor.room_bounds(room).low), {}};
        if (s.range(0) == 1) {
            std::vector<grid_no> route = floor.find_route(q.from, q.to);
            for (size_t i = 0; i + 1 < route.size(); ++i) {
                auto from = floor.graph.find(route[i]);
                if (from == floor.graph.end() || !from->second.count(route[i + 1]))
                    continue;
                if (const std::vector<grid_no>* path = from->second.at(route[i + 1]).path)
                    q.blocked.push_back((*path)[path->size() / 2]);
            }
        }
        queries.push_back(std::move(q));
    }
    size_t i = 0;
    for (auto _ : s) {
        const query_t& q = queries[i++ % queries.size()];
        benchmark::DoNotOptimize(floor.find_route(q.from, q.to, q.blocked));
    }
    release_floor();
}
BENCHMARK(FindRoute)->Arg(0)->Arg(1);

// One prepare (projection, kept strips) and both drawers' draws per iteration, the camera turning a little
// each time.
void GridLines(benchmark::State& s, bool with_device) {
    state();
    std::optional<benchdevice::ScopedAppDevice> device_held;
    if (with_device)
        device_held.emplace();
    quillon::draw::container_t draws;
    build_floor(seed_of(1), &draws, nullptr, one_room_recipe_t{66, 65});
    auto lines = held_floor()->grid_lines();
    quillon::core::view_snapshot_t& view = quillon::core::view_snapshot;
    view.stored_viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.7f, 16.0f / 9.0f, 1.0f, 1000.0f);
    IDirect3DDevice9* device = with_device ? D3DApplication::Get()->device : nullptr;
    quillon::graphic::draw_context_t context(quillon::graphic::identity_matrix());
    int32_t turn = 0;
    auto frame = [&] {
        ++turn;
        D3DXMATRIX look;
        const D3DXVECTOR3 eye(float(turn % 20), 120, -90), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&look, &eye, &at, &up);
        D3DXMatrixMultiply(&view.stored_view_projection, &look, &projection);
        view.revision = turn;
        if (device)
            device->BeginScene();
        lines->prepare(context);
        lines->drawers[0]->draw(context);
        lines->drawers[1]->draw(context);
        if (device) {
            device->EndScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        benchmark::DoNotOptimize(lines->visible.data());
    };
    // A fresh device compiles its shaders at the first draw: once, off the clock.
    frame();
    for (auto _ : s)
        frame();
    lines.reset();
    release_floor();
}
void GridLinesNoDevice(benchmark::State& s) {
    GridLines(s, false);
}
void GridLinesLlvmpipe(benchmark::State& s) {
    GridLines(s, true);
}
BENCHMARK(GridLinesNoDevice);
BENCHMARK(GridLinesLlvmpipe)->UseRealTime();

} // namespace

} // namespace bench_battle_floor
