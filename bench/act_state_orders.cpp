// The act state orders: a play of 200 state orders over 30 units on a stage of 30 actors (gauges, numbers,
// footers, logs, hides and shows, auras, a few deaths and pop-ups), and the same play driven to its end.
// The play alone is driven to its end off the clock, at many times its cost, so it runs a fixed number of
// plays.
#include "battle/act/context_t.h"
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/interface/interface_t.h"
#include "qlib/log.h"
#include "scene/driver.h"
#include "tests/support/battle/ActorStage.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace bench_act_state_orders {

namespace {

using namespace quillon;
using namespace quillon::battle::act;

struct Quiet {
    Quiet() {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
    }
};

template <class T> std::shared_ptr<T> on(UNIT_ID unit, bool chain) {
    auto order = std::make_shared<T>();
    order->unit = unit;
    order->target = unit;
    order->chain = chain;
    return order;
}

order_list_t StateOrders(const std::shared_ptr<void>& holder) {
    order_list_t orders;
    for (int32_t i = 0; i < 200; ++i) {
        const UNIT_ID unit = 1 + i % 30;
        const stratum::grid_rect area{{unit % 10, unit / 10}, {unit % 10 + 1, unit / 10 + 1}};
        switch (i % 8) {
        case 0: {
            auto o = on<change_hp_t>(unit, false);
            o->change = {50, 38, 60, -12};
            o->area = area, o->is_valet = unit < 4, o->pop = true;
            orders.push_back(o);
            break;
        }
        case 1: {
            auto o = std::make_shared<log_t>();
            o->unit = unit, o->serial = uint64_t(i), o->text = u"a line", o->delay = 0.1;
            orders.push_back(o);
            break;
        }
        case 2: {
            auto o = on<hide_t>(unit, false);
            o->holder = holder, o->duration = 0.5;
            orders.push_back(o);
            break;
        }
        case 3: {
            auto o = on<footer_t>(unit, true);
            o->footer = u"status";
            orders.push_back(o);
            break;
        }
        case 4: {
            auto o = on<change_aura_t>(unit, true);
            o->aura = {3}, o->on = true;
            orders.push_back(o);
            break;
        }
        case 5: {
            auto o = on<pop_hp_t>(unit, false);
            o->change = {50, 60, 60, 10};
            o->area = area;
            orders.push_back(o);
            break;
        }
        case 6: {
            auto o = on<show_t>(unit, true);
            o->holder = holder;
            orders.push_back(o);
            break;
        }
        default: {
            if (i % 40 == 7) {
                auto o = on<dead_to_hide_t>(unit, true);
                o->area = area, o->no_event = true, o->outcome = 4;
                orders.push_back(o);
            } else {
                auto o = on<change_face_t>(unit, true);
                o->face = i % 3;
                orders.push_back(o);
            }
            break;
        }
        }
    }
    return orders;
}

const char kActors[] =
    R"([{"race": 1, "kind": 88, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 1, "hover": 0.5}])";

void MakeActors(battletest::ActorStage& stage) {
    for (int32_t unit = 1; unit <= 30; ++unit)
        stage.Make(unit, 1, {unit % 10, unit / 10});
}

void Drive(battletest::ActorStage& stage) {
    for (int i = 0;
         i < 80 && !(stage.handle.driver()->detail->empty() && stage.handle.driver2()->detail->empty()); ++i)
        stage.Step(0.05);
}

void PlayStateOrders(benchmark::State& state) {
    Quiet quiet;
    battletest::ActorStage stage(kActors);
    MakeActors(stage);
    auto holder = std::make_shared<int>(0);
    for (auto _ : state) {
        state.PauseTiming();
        order_list_t orders = StateOrders(holder);
        state.ResumeTiming();
        play_orders(stage.handle, orders);
        state.PauseTiming();
        Drive(stage);
        state.ResumeTiming();
    }
}
BENCHMARK(PlayStateOrders)->Unit(benchmark::kMicrosecond)->Iterations(100);

void PlayAndDriveStateOrders(benchmark::State& state) {
    Quiet quiet;
    battletest::ActorStage stage(kActors);
    MakeActors(stage);
    auto holder = std::make_shared<int>(0);
    for (auto _ : state) {
        play_orders(stage.handle, StateOrders(holder));
        Drive(stage);
    }
}
BENCHMARK(PlayAndDriveStateOrders)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_act_state_orders
