// Condition-map operations, storage expansion and the weighted draw over configuration entries.
#include "data/ConditionMaps.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/Passives.h"
#include "qlib/btConfig.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

namespace ConditionMaps_test {

using namespace quillon::data;

namespace {

constexpr int32_t poison = 0x24000001;  // movable
constexpr int32_t burn = 0x24000002;    // reported when it wears off, kept when protected
constexpr int32_t steady = 0x24000004;  // never halved
constexpr int32_t eternal = 0x24000005; // never wears off
constexpr int32_t guarded = 0x24000006; // flagged (byte 50 bit 1), movable but kept when protected

class ConditionMapsTest : public datatest::MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        set_table(u"btCondition", "condition", R"([
            {"id": 603979777, "flags50": 64}, {"id": 603979778, "flags50": 0, "flags52": 4},
            {"id": 603979780}, {"id": 603979781, "flags50": 32}, {"id": 603979782, "flags50": 70}])");
        set_table(u"btPassive", "passive", R"([
            {"source_id": 603979777, "passive_id": 1, "kind": 20, "flags": 1},
            {"source_id": 603979778, "passive_id": 2, "kind": 21},
            {"source_id": 603979780, "passive_id": 4, "kind": 22},
            {"source_id": 603979781, "passive_id": 5, "kind": 23},
            {"source_id": 603979782, "passive_id": 6, "kind": 24},
            {"source_id": 7, "passive_id": 7, "kind": 30, "target": 603979778, "add": 1.0}])");
        testsupport::LogCapture quiet;
        reset_game_state();
    }
    void TearDown() override {
        testsupport::LogCapture quiet;
        reset_game_state();
        MasterDataTest::TearDown();
    }
    // An entry of a condition with its rows (or, unsourced, without a passive row).
    condition_entry_t entry(int32_t id, double duration, bool sourced = true) {
        condition_entry_t e;
        e.source = id;
        e.value = duration;
        if (sourced) {
            auto [first, last] = quillon::info::passive_table().equal_range(id);
            e.passive_row = first == last ? nullptr : (*first).data();
        }
        if (auto row = quillon::info::condition_row(id))
            e.condition_row = row->data();
        return e;
    }
    static std::vector<double> durations(const condition_map_t& map) {
        std::vector<double> out;
        for (const auto& [k, e] : map)
            out.push_back(e.value);
        std::sort(out.begin(), out.end());
        return out;
    }
};

} // namespace

TEST_F(ConditionMapsTest, TickingAndRemovingBySource) {
    condition_map_t map;
    map.emplace(1, entry(poison, 0.5));
    map.emplace(1, entry(poison, 1.0));
    map.emplace(2, entry(burn, 3.0));
    map.emplace(3, entry(burn, 3.0, false));
    condition_change_t change = tick_conditions_of_source(map, poison);
    EXPECT_TRUE(change.changed);
    EXPECT_EQ(change.before, (std::vector<int32_t>{poison, poison, burn, burn}));
    EXPECT_EQ(durations(map), (std::vector<double>{0.0, 3.0})); // 0.5 went, 1.0 is kept at 0.0
    EXPECT_FALSE(tick_conditions_of_source(map, 99).changed);   // nothing removed: no change reported
    EXPECT_TRUE(tick_conditions_of_source(map, 99).before.empty());

    map.emplace(3, entry(burn, 3.0, false));
    change = remove_conditions_of_source(map, 12345);
    EXPECT_TRUE(change.changed); // the unsourced entry goes even though no entry has the source
    EXPECT_EQ(map.size(), 2u);
    EXPECT_TRUE(remove_conditions_of_source(map, burn).changed);
    EXPECT_EQ(condition_ids_sorted(map), (std::vector<int32_t>{poison}));

    map.emplace(2, entry(burn, 3.0));
    map.emplace(3, entry(guarded, 3.0));
    EXPECT_TRUE(remove_unsourced_or_flagged(map).changed); // poison's passive row has flag bit 0
    EXPECT_EQ(condition_ids_sorted(map), (std::vector<int32_t>{burn, guarded}));
    EXPECT_TRUE(keep_sourced_flagged(map).changed); // only guarded has byte 50 bit 1
    EXPECT_EQ(condition_ids_sorted(map), (std::vector<int32_t>{guarded}));
}

TEST_F(ConditionMapsTest, WearingHalvesAndReports) {
    condition_map_t map;
    map.emplace(1, entry(burn, 1.5));
    map.emplace(1, entry(burn, 0.5));
    map.emplace(2, entry(steady, 1.0));
    map.emplace(3, entry(eternal, 0.0));
    map.emplace(4, entry(poison, 0.6));
    std::vector<int32_t> worn;
    condition_change_t change = wear_conditions(map, false, {}, true, worn);
    EXPECT_FALSE(change.changed); // worn down, nothing gone
    // Halved wear 0.5: burn 1.5 -> 1.0, burn 0.5 -> 0.0; steady is never halved: 1.0 -> 0.0; poison 0.6 ->
    // 0.1.
    EXPECT_EQ(durations(map), (std::vector<double>{0.0, 0.0, 0.0, 0.09999999999999998, 1.0}));
    EXPECT_TRUE(worn.empty());

    // The totals add wear to the condition their target names; a reported condition that wears off is listed.
    passive_map_t passives;
    add_passives_of_source(passives, 7, 2); // kind 30 on burn, add 1.0, twice
    worn = {burn};
    change = wear_conditions(map, false, wear_totals(totals_of(passives, 30)), false, worn);
    EXPECT_TRUE(change.changed);
    EXPECT_EQ(worn, (std::vector<int32_t>{burn})); // sorted without duplicates
    EXPECT_EQ(std::count_if(map.begin(), map.end(), [](const auto& p) { return p.second.source == burn; }),
              0);
    // Protected: a reported condition stays.
    map.emplace(1, entry(burn, 0.0));
    std::vector<int32_t> none;
    wear_conditions(map, true, {}, false, none);
    EXPECT_EQ(std::count_if(map.begin(), map.end(), [](const auto& p) { return p.second.source == burn; }),
              1);
    EXPECT_TRUE(none.empty());
}

TEST_F(ConditionMapsTest, MovingMovableConditions) {
    condition_map_t from, to;
    from.emplace(1, entry(poison, 2));
    from.emplace(2, entry(guarded, 2));
    from.emplace(3, entry(burn, 2));
    to.emplace(9, entry(steady, 1));
    condition_move_t move = move_movable_conditions(from, to, true);
    EXPECT_TRUE(move.moved);
    EXPECT_EQ(move.from_before, (std::vector<int32_t>{poison, burn, guarded}));
    EXPECT_EQ(move.to_before, (std::vector<int32_t>{steady}));
    EXPECT_EQ(condition_ids_sorted(from),
              (std::vector<int32_t>{burn, guarded})); // guarded is kept when protected
    EXPECT_EQ(condition_ids_sorted(to), (std::vector<int32_t>{poison, steady}));
    EXPECT_TRUE(move_movable_conditions(from, to, false).moved);
    EXPECT_EQ(condition_ids_sorted(from), (std::vector<int32_t>{burn}));
    EXPECT_FALSE(move_movable_conditions(from, to, false).moved);
}

TEST_F(ConditionMapsTest, StorageExpansion) {
    set_table(u"btExpansion", "expansion", R"([{"price": 100}, {"price": 200}, {"price": 300}])");
    EXPECT_EQ(next_storage_expansion(), 0);
    set_ivalue(17, (1 << 12) | (1 << 13) | (1 << 15));
    EXPECT_EQ(next_storage_expansion(), 2);
    set_ivalue(17, (1 << 12) | (1 << 13) | (1 << 14));
    EXPECT_EQ(next_storage_expansion(), -1); // every priced step bought

    EXPECT_EQ(apply_storage_expansion(0xFFFFFFFF), (std::pair<uint32_t, bool>{0, false})); // no settings yet
    set_storage_settings_fetcher_for_testing([]() -> storage_settings_fetch_t {
        return {true, std::array<int32_t, 3>{20, 60, 10}}; // base 20, cap 60, 10 per step
    });
    auto& storage = item_section(item_list_id_t::strage).get();
    storage.limit = 25;
    sections().strage.encoded();
    EXPECT_EQ(apply_storage_expansion((1u << 12) | (1u << 13) | 1u),
              (std::pair<uint32_t, bool>{0x3000, true}));
    EXPECT_EQ(storage.limit, 40u); // min(cap 60, 20 + 2 x 10)
    EXPECT_EQ(sections().strage.bytes_valid, 0);
    apply_storage_expansion(0x7FFFF000u);
    EXPECT_EQ(storage.limit, 60u); // the cap
    apply_storage_expansion(0);
    EXPECT_EQ(storage.limit, 60u); // never lowered
    set_storage_settings_fetcher_for_testing(nullptr);
}

TEST_F(ConditionMapsTest, WeightedEntriesFromConfiguration) {
    quillon::Xorshift::xorshift_t<32> random(12345);
    {
        testsupport::LogCapture quiet;
        EXPECT_EQ(pick_weighted_entry(false, random), 0); // no store: no candidate
    }
    quillon::btConfig::reset();
    set_config({{128, "5"}, {129, "0"}, {130, "0"}, {131, "7"}, {132, "0"}, {133, "9"}});
    int picks[2] = {0, 0};
    for (int i = 0; i < 20; ++i) {
        int v = pick_weighted_entry(false, random);
        EXPECT_TRUE(v == 7 || v == 9) << v; // zero weights, non-zero values: still a value, never 0
        ++picks[v == 7 ? 0 : 1];
    }
    EXPECT_EQ(picks[0], 0); // u = 0 is not below a weight of 0: the walk ends on the last
    quillon::btConfig::reset();
    set_config({{146, "1"}, {147, "3"}, {148, "3"}, {149, "4"}});
    quillon::Xorshift::xorshift_t<32> fixed(777), copy(777);
    double u = quillon::Xorshift::canonical(copy) * 4.0;
    EXPECT_EQ(pick_weighted_entry(true, fixed), u < 1.0 ? 3 : 4);
    EXPECT_EQ(pick_weighted_entry(false, fixed), 0); // every value of the first set is 0
}

} // namespace ConditionMaps_test
