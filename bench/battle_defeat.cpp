// Defeats: one enemy's defeat outside an action with full rewards (experience and level reports for the
// player and three valets on the floor, pool points, DP, the kill record) presented into an order vector.
#include "battle/logic/defeat.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "bench/BenchBattleUnits.h"
#include "bench/BenchFigure.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "platform/windows.h"
#include "qlib/btConfig.h"
#include "qlib/log.h"
#include "scene/pre_shared.h"
#include "tests/support/battle/ConfigStore.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <map>
#include <string>

namespace bench_battle_defeat {

namespace {

using namespace quillon;
using namespace quillon::battle;

BENCH_FIGURE("battle defeat: one defeat with full rewards for the player and three valets, vs 50 us",
             "DefeatWithFullRewards", "50us", 1.0);

constexpr const char* unit_layout =
    R"({"record_size": 76, "fields": [{"name": "id", "type": "i32", "offset": 0},
    {"name": "type", "type": "i32", "offset": 12}, {"name": "size", "type": "i32", "offset": 16},
    {"name": "stats", "type": "f32", "offset": 44, "count": 4}, {"name": "exp", "type": "f32", "offset": 60}]})";
constexpr const char* level_layout = R"({"record_size": 12, "fields": [
    {"name": "difference", "type": "f64", "offset": 0}, {"name": "experience", "type": "i32", "offset": 8}]})";

struct State {
    testsupport::FakeDataFiles files;
    std::array<uint8_t, 196> difficulty{};
    State() {
        benchbattle::QuietLog();
        files.set(u"btUnit", testsupport::fld_from_json(unit_layout, R"([
            {"id": 10, "type": 1, "size": 1, "stats": [50, 1, 1, 1]},
            {"id": 21, "type": 1, "size": 1, "stats": [50, 1, 1, 1]},
            {"id": 22, "type": 1, "size": 1, "stats": [50, 1, 1, 1]},
            {"id": 23, "type": 1, "size": 1, "stats": [50, 1, 1, 1]},
            {"id": 120, "type": 2, "size": 1, "stats": [10, 1, 1, 1], "exp": 40}])"));
        std::string levels = "[{\"difference\": 0, \"experience\": 0}";
        for (int i = 1; i < 100; ++i)
            levels += ", {\"difference\": " + std::to_string(i) +
                      ", \"experience\": " + std::to_string(i * i * 10) + "}";
        files.set(u"btLevel", testsupport::fld_from_json(level_layout, levels + "]"));
        files.set(u"btText", testsupport::tagged_from_json(R"({"1": {"10": "Aria", "120": "Slime"},
            "2": {"20": "<unit> gained <num> experience.", "219": "<unit> left <num> points."}})"));
        // The configuration at the values a defeat reads when they are not set, and DP amounts of 5.
        const std::map<uint32_t, std::string> config = {
            {0, "15"},   {2, "1"},    {6, "100"},   {7, "99"},   {8, "99"}, {9, "99999999"},
            {21, "0.5"}, {22, "0.5"}, {23, "0.5"},  {24, "0.5"}, {48, "5"}, {49, "5"},
            {50, "5"},   {51, "5"},   {186, "999"}, {196, "1"}};
        files.set(u"btConfig", testsupport::tagged_from_json(battletest::ConfigStoreJson(config)));
        btConfig::reset();
        benchbattle::InvalidateTables();
        btText::reset();
        btText::install_text_source();
        data::init_game_state();
        data::status();
        // Experience rate 1, amount factor 1.
        const float rate = 1.0f;
        std::memcpy(&difficulty[20], &rate, 4);
        std::memcpy(&difficulty[188], &rate, 4);
    }
};

void DefeatWithFullRewards(benchmark::State& s) {
    static State state;
    stratum::set_grid_size(16, 16);
    std::shared_ptr<system_t> battle = pre_shared::make_pre_shared<system_t>(false, false);
    battle->difficulty = info::difficultyinf_t(state.difficulty.data());
    (*battle->stage_record)[2] = 1;
    auto add = [&](auto unit) {
        battle->units[unit->id] = unit;
        return unit;
    };
    auto init = [&](int32_t row, int32_t x, uint32_t type) {
        return benchbattle::UnitInit(*battle, row, {x, 2}, type);
    };
    auto player = add(std::make_shared<unit::player_unit_t>(init(10, 1, 0x01)));
    for (int32_t row : {21, 22, 23}) {
        data::add_valet(row, 1);
        add(std::make_shared<unit::valet_unit_t>(init(row, row - 18, 0x02), unit::valet_saved_t{}));
    }
    logic::order_list_t orders;
    logic::subject_slot_t subject = nullptr;
    for (auto _ : s) {
        s.PauseTiming();
        orders.clear();
        data::sections().pc.edit() = data::level_t(1, 1, 0);
        for (int32_t row : {21, 22, 23})
            data::find_valet(row)->level = data::level_t(1, 1, 0);
        unit::enemy_init_t enemy_init;
        enemy_init.level = 3;
        auto enemy = add(std::make_shared<unit::enemy_unit_t>(init(120, 8, 0x100), enemy_init));
        enemy->add_takeable_amount(20);
        s.ResumeTiming();
        logic::present_unit_removal(orders, player.get(), *enemy, 0, subject, 0, false);
        benchmark::DoNotOptimize(orders.data());
        s.PauseTiming();
        s.counters["orders"] = double(orders.size());
        battle->units.erase(enemy->id);
        s.ResumeTiming();
    }
    battle.reset();
    stratum::clear_grid_size();
}
BENCHMARK(DefeatWithFullRewards);

} // namespace

} // namespace bench_battle_defeat
