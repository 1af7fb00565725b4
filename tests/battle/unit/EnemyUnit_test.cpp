// An enemy's unit and its state record: the stored form with its carried items read back in order, older
// forms and missing values, life limits, levels, the takeable amount, row binding, the level-dependent pinch,
// the carried item of a new enemy, seed stirring, and the unit class a saved type word restores.
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_restore.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "platform/win32/time.h"
#include "qlib/qdlDeserialize.h"
#include "qlib/qdlTaggedWriter.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/SavedForm.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace EnemyUnit_test {

namespace {

using namespace quillon;
using namespace quillon::battle::unit;

constexpr int32_t rat = 0x20001001;
constexpr int32_t lurker = 0x20001002;
constexpr int32_t stone = 0x20001003; // life fixed at 1
constexpr int32_t tonic = 0x02000001;
constexpr int32_t blade = 0x02000011;
constexpr int32_t take = 0x22000010; // a kind-62 effect row: fixed amount 5

int64_t clock_ns = 0;
int64_t TestClock() {
    return clock_ns;
}

class EnemyUnit : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536875009, "type": 1, "placement": 1, "stats": [100, 10, 5, 5]},
            {"id": 536875010, "type": 1, "placement": 1, "stats": [60, 10, 5, 5]},
            {"id": 536875011, "type": 1, "placement": 1, "stats": [100, 1, 1, 1], "item_flags2": 64,
             "flags70": 2},
            {"id": 33554433, "type": 6, "stack_limit": 9, "initial_count": 1, "item_flags": 1},
            {"id": 33554449, "type": 7, "stats": [5], "item_flags": 1}])");
        SetTable(u"btSkill", "skill", R"([{"id": 570425360, "kind": 62, "parameters": [0, 5, 0]}])");
        SetTable(u"btCondition", "condition", R"([{"id": 603979801}])");
        SetTable(u"btPassive", "passive", R"([{"source_id": 603979801, "passive_id": 1, "kind": 300}])");
    }
    void TearDown() override {
        platform::SetMonotonicClockSource(nullptr);
        BattleBench::TearDown();
    }
    static data::item_t Item(int32_t id, int32_t stack = 1) {
        data::item_t item = data::item_ref_t(data::item_row_of(id), 0);
        if (!item.is_unique())
            item.stack() = stack;
        return item;
    }
    static std::vector<int32_t> Ids(const std::deque<data::item_t>& items) {
        std::vector<int32_t> ids;
        for (const data::item_t& i : items)
            ids.push_back(i.id);
        return ids;
    }
    // A stored form written from JSON (for forms the encoder never makes).
    static std::vector<uint8_t> Stored(const std::string& json) {
        const std::string bytes = testsupport::tagged_from_json(json);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    std::shared_ptr<enemy_unit_t> Restore(int32_t row_id, const std::vector<uint8_t>& stored) {
        enemy_init_t init;
        init.restored = true;
        init.state = stored;
        auto unit = std::make_shared<enemy_unit_t>(MakeInit(row_id, 0, 0, 0x100), init);
        Battle().units[unit->id] = unit;
        return unit;
    }
    const uint8_t* TakeRow() { return info::skill_row(take)->data(); }
};

TEST_F(EnemyUnit, CarriedItemsReadBackInOrder) {
    const std::vector<std::vector<int32_t>> lists = {{}, {blade}, {tonic, blade, tonic}};
    for (const auto& ids : lists) {
        enemy_state_t state;
        for (int32_t id : ids)
            state.carried.push_back(Item(id, 3));
        state.level = 7;
        state.highest_level = 9;
        state.base_level = 4;
        state.life = 33.5;
        state.data_id = lurker;
        state.takeable = 12;
        state.takeable_set = ids.size() == 1;
        const std::vector<uint8_t> bytes = encode_enemy_state(state);

        const uint8_t* cursor = bytes.data();
        const data::tagged_document_t doc = data::deserialize(cursor, cursor + bytes.size(), false);
        const data::tagged_value_t carried = doc.root().at(5);
        // None is null, one is the item itself, more are an array of items.
        if (ids.empty())
            EXPECT_FALSE(carried.is_array());
        else
            EXPECT_EQ(carried.at(0).is_array(), ids.size() > 1);

        enemy_state_t back;
        EXPECT_TRUE(decode_enemy_state(bytes, back));
        EXPECT_EQ(Ids(back.carried), ids);
        EXPECT_EQ(back.carried, state.carried);
        EXPECT_EQ(back.level, 7);
        EXPECT_EQ(back.highest_level, 9);
        EXPECT_EQ(back.base_level, 4);
        EXPECT_DOUBLE_EQ(back.life, 33.5);
        EXPECT_EQ(back.data_id, lurker);
        EXPECT_EQ(back.takeable_set, state.takeable_set);
        EXPECT_EQ(back.takeable, state.takeable_set ? 12 : 0);
        EXPECT_EQ(back.exp, info::exp_for_level(7)) << "experience is not saved";
    }
}

TEST_F(EnemyUnit, OlderAndShorterFormsFallBackToDefaults) {
    enemy_state_t old;
    EXPECT_TRUE(decode_enemy_state(Stored(R"([3, 3, 10.0, 33554449, 0])"), old));
    ASSERT_EQ(Ids(old.carried), (std::vector<int32_t>{blade}));
    EXPECT_TRUE(old.carried.front().is_unique());
    EXPECT_EQ(old.carried.front().owner(), 0);
    EXPECT_EQ(old.base_level, 3) << "the base level defaults to the level";

    enemy_state_t unknown;
    EXPECT_TRUE(decode_enemy_state(Stored(R"([2, 1, 5.0, 12345, 0])"), unknown));
    EXPECT_TRUE(unknown.carried.empty()) << "an id without a row is skipped";
    EXPECT_EQ(unknown.highest_level, 2) << "the highest level is raised to the level";

    enemy_state_t mistyped;
    EXPECT_FALSE(decode_enemy_state(Stored(R"(["x", true, "life", 0, "id", 4, [], "amount"])"), mistyped));
    EXPECT_EQ(mistyped.level, 1);
    EXPECT_EQ(mistyped.life, DBL_MAX);
    EXPECT_EQ(mistyped.data_id, 0);
    EXPECT_FALSE(mistyped.takeable_set);
    EXPECT_FALSE(decode_enemy_state({0xFF, 0x00, 0x13}, mistyped));
}

TEST_F(EnemyUnit, ARestoreWithoutALifeTakesTheMaximum) {
    auto missing = Restore(rat, Stored(R"([1, 1])"));
    EXPECT_DOUBLE_EQ(missing->life(), missing->computed_max_life());
    EXPECT_DOUBLE_EQ(missing->max_life(), 100.0);
    auto infinite = Restore(rat, Stored(R"([1, 1, {"$real": "inf"}])"));
    EXPECT_DOUBLE_EQ(infinite->life(), 100.0);
    auto kept = Restore(rat, Stored(R"([1, 1, 250.0])"));
    EXPECT_DOUBLE_EQ(kept->life(), 250.0) << "a stored life is kept as it is";
    EXPECT_DOUBLE_EQ(kept->max_life(), 250.0);
    // A restored record names its changed row, which is bound again.
    auto turned = Restore(rat, Stored(R"([1, 1, 7.0, 0, 536875010])"));
    EXPECT_EQ(turned->row_id(), lurker);
    EXPECT_EQ(turned->origin_row_id(), rat);
    EXPECT_EQ(turned->enemy_state().data_id, lurker);
    EXPECT_TRUE(turned->bind_data(turned->origin_row, false));
    EXPECT_EQ(turned->enemy_state().data_id, 0);
}

TEST_F(EnemyUnit, LifeLimits) {
    auto enemy = AddEnemy(rat, 0, 0);
    ASSERT_DOUBLE_EQ(enemy->life(), 100.0);
    enemy->set_life(30.0, false);
    EXPECT_FALSE(enemy->set_life(100000.0, true));
    EXPECT_DOUBLE_EQ(enemy->life(), 100.0);
    EXPECT_FALSE(enemy->set_life(40.0, true)) << "below the current life the value stands";
    EXPECT_DOUBLE_EQ(enemy->life(), 40.0);
    EXPECT_TRUE(enemy->set_life_capped(150.0, false, 100.0));
    EXPECT_DOUBLE_EQ(enemy->life(), 150.0);
    EXPECT_DOUBLE_EQ(enemy->max_life(), 150.0) << "a life above the statistics raises the maximum";

    auto fixed = AddEnemy(stone, 1, 0);
    EXPECT_DOUBLE_EQ(fixed->computed_max_life(), 1.0);
    EXPECT_DOUBLE_EQ(fixed->max_life(), 1.0);
    fixed->set_life(0.5, false);
    EXPECT_FALSE(fixed->set_life(100000.0, true));
    EXPECT_DOUBLE_EQ(fixed->life(), 1.0);
    EXPECT_TRUE(fixed->row_flag_2());
}

TEST_F(EnemyUnit, LevelsMoveTheBaseLevel) {
    auto enemy = AddEnemy(rat, 0, 0, 5);
    EXPECT_EQ(enemy->enemy_state().base_level, 5);
    EXPECT_EQ(enemy->set_level(5), info::level_result_t{});
    EXPECT_EQ(enemy->enemy_state().base_level, 5);
    EXPECT_EQ(enemy->set_level(8).kind, info::level_result::new_best);
    EXPECT_EQ(enemy->enemy_state().base_level, 8);
    EXPECT_EQ(enemy->set_level(6).kind, info::level_result::down);
    EXPECT_EQ(enemy->enemy_state().base_level, 6);
    EXPECT_EQ(enemy->highest_level(), 8);
    EXPECT_EQ(enemy->level_cap(), 0x7FFF);
    EXPECT_EQ(enemy->add_exp(100), info::level_result_t{});
}

TEST_F(EnemyUnit, TheTakeableAmount) {
    auto enemy = AddEnemy(rat, 0, 0);
    EXPECT_EQ(enemy->takeable_amount(TakeRow()), 5) << "unset: the row's amount";
    EXPECT_EQ(enemy->takeable_amount(nullptr), 0);
    EXPECT_EQ(enemy->add_takeable_amount(3), 3) << "an unset amount starts from 0";
    EXPECT_EQ(enemy->takeable_amount(TakeRow()), 3);
    EXPECT_EQ(enemy->add_takeable_amount(-4), 0);
    EXPECT_EQ(enemy->add_takeable_amount(0x7FFFFFFF), 0x7FFFFFFF - 3);
    EXPECT_EQ(enemy->add_takeable_amount(1), 0) << "saturated";
    EXPECT_EQ(enemy->take_amount(TakeRow(), 10), 5) << "at most the row's amount";
    EXPECT_EQ(enemy->takeable_amount(TakeRow()), 0x7FFFFFFF - 5);
    EXPECT_EQ(enemy->take_amount(TakeRow(), -2), 0);
    EXPECT_EQ(enemy->take_whole_amount(), 0x7FFFFFFF - 5);
    EXPECT_EQ(enemy->take_whole_amount(), 0);
    EXPECT_EQ(enemy->take_amount(TakeRow(), 3), 0);
}

TEST_F(EnemyUnit, CarriedItemsOfTheUnit) {
    auto enemy = AddEnemy(rat, 0, 0);
    data::item_t worn = Item(blade);
    worn.owner() = 0x20000001;
    enemy->push_carried_item(Item(tonic, 2));
    enemy->push_carried_item(worn);
    enemy->push_carried_item(data::item_t());
    EXPECT_EQ(Ids(enemy->enemy_state().carried), (std::vector<int32_t>{blade, tonic}));
    EXPECT_EQ(enemy->enemy_state().carried.front().owner(), 0) << "equipment loses its owner";
    EXPECT_TRUE(enemy->any_carried_item([](const data::item_t& i) { return i.id == tonic; }));
    EXPECT_EQ(enemy->take_carried_item_if([](const data::item_t& i) { return i.id == tonic; }).id, tonic);
    EXPECT_EQ(enemy->take_carried_item_if([](const data::item_t& i) { return i.id == tonic; }).id, 0);

    // The stored form is encoded again after a change only.
    auto saved = [&] { return battletest::SavedForm(*enemy).bytes(); };
    const std::vector<uint8_t> once = saved();
    EXPECT_EQ(saved(), once);
    EXPECT_EQ(Ids(enemy->take_carried_items()), (std::vector<int32_t>{blade}));
    EXPECT_NE(saved(), once);
    EXPECT_TRUE(enemy->enemy_state().carried.empty());
}

TEST_F(EnemyUnit, PinchThresholdFollowsTheLevel) {
    struct Case {
        int32_t level;
        uint32_t type;
        double threshold;
    };
    const Case cases[] = {{1, 0x100, 0.1}, {100, 0x100, 0.4}, {150, 0x100, 0.4}, {50, 0x102, 0.2}};
    for (const Case& c : cases) {
        auto enemy = AddEnemy(rat, 0, 0, c.level, c.type);
        const double m = enemy->max_life();
        enemy->set_life(m * c.threshold, false);
        EXPECT_TRUE(enemy->is_in_pinch()) << c.level;
        enemy->set_life(m * c.threshold + 1.0, false);
        EXPECT_FALSE(enemy->is_in_pinch()) << c.level;
        enemy->set_life(0.5, false);
        EXPECT_TRUE(enemy->is_in_pinch()) << c.level;
    }
    SetConfig({{28, "0.3"}, {29, "0.3"}});
    auto flat = AddEnemy(rat, 0, 0, 90);
    flat->set_life(flat->max_life() * 0.3, false);
    EXPECT_TRUE(flat->is_in_pinch());
}

TEST_F(EnemyUnit, ANewEnemyMayCarryAnItem) {
    Battle().drop_candidates = {{1.0, tonic}};
    Battle().drop_total = 1.0;
    EXPECT_TRUE(AddEnemy(rat, 0, 0)->enemy_state().carried.empty()) << "the default chance is 0";
    SetConfig({{127, "1.0"}});
    auto carrier = AddEnemy(rat, 0, 0);
    ASSERT_EQ(Ids(carrier->enemy_state().carried), (std::vector<int32_t>{tonic}));
    EXPECT_EQ(carrier->enemy_state().carried.front().stack(), 1);
    for (uint32_t type : {0x300u, 0x500u, 0x104u, 0x108u})
        EXPECT_TRUE(AddEnemy(rat, 0, 0, 1, type)->enemy_state().carried.empty()) << std::hex << type;
    EXPECT_TRUE(AddEnemy(stone, 0, 0)->enemy_state().carried.empty()) << "object-like rows carry nothing";
}

TEST_F(EnemyUnit, StirringTouchesOnlyEnemiesOfTheSecondKind) {
    clock_ns = 275'000'000; // 275 ms: five steps from the clock
    platform::SetMonotonicClockSource(&TestClock);
    auto plain = AddEnemy(rat, 0, 0);
    const unit_init_t init = MakeInit(rat, 1, 0, 0x200);
    Xorshift::xorshift_t<64> seeds(false);
    seeds.lo = init.seeds[0];
    seeds.hi = init.seeds[1];
    const uint32_t counter = Battle().stir_counter;
    auto stirred = std::make_shared<enemy_unit_t>(init, enemy_init_t{});
    // The seeds, then the four streams of the record, each by its own count.
    Xorshift::xorshift_t<64> expected = seeds;
    expected.discard((counter + 5) % 13);
    EXPECT_EQ(stirred->seeds.state(), expected.state());
    ASSERT_TRUE(stirred->ai);
    EXPECT_EQ(Battle().stir_counter, counter + 5);
    EXPECT_FALSE(plain->ai) << "an enemy without the bit stirs nothing and makes no record";
}

TEST_F(EnemyUnit, TheTypeWordChoosesTheRestoredClass) {
    auto enemy = AddEnemy(rat, 4, 5, 3);
    enemy->set_life(42.0, false);
    enemy->push_carried_item(Item(tonic, 2));
    const battletest::SavedForm saved_form(*enemy);

    restore_context_t context;
    context.state = &Battle();
    context.id_counter = Battle().shared_counter.get();
    context.make_player = [](const unit_init_t& init) { return std::make_shared<player_unit_t>(init); };
    context.make_valet = [](const unit_init_t& init, const valet_saved_t& v) {
        return std::make_shared<valet_unit_t>(init, v);
    };
    context.make_enemy = [](const unit_init_t& init, const std::vector<uint8_t>& state) {
        return std::make_shared<enemy_unit_t>(init, enemy_init_t{true, 1, state});
    };
    auto back =
        std::dynamic_pointer_cast<enemy_unit_t>(restore_unit(context, saved_form.root(), enemy->origin_row));
    ASSERT_TRUE(back);
    EXPECT_NE(back->id, enemy->id);
    EXPECT_DOUBLE_EQ(back->life(), 42.0);
    EXPECT_EQ(back->level(), 3);
    EXPECT_EQ(Ids(back->enemy_state().carried), (std::vector<int32_t>{tonic}));

    // The same object with other type words makes the other classes.
    for (const auto& [type, json] :
         {std::pair{0x01u, R"({"type": 1})"}, std::pair{0x02u, R"({"type": 2})"}}) {
        const battletest::SavedForm other = battletest::SavedForm::FromJson(json);
        std::shared_ptr<unit_t> made = restore_unit(context, other.root(), enemy->origin_row);
        EXPECT_EQ(dynamic_cast<player_unit_t*>(made.get()) != nullptr, type == 0x01);
        EXPECT_EQ(dynamic_cast<valet_unit_t*>(made.get()) != nullptr, type == 0x02);
    }
}

} // namespace

} // namespace EnemyUnit_test
