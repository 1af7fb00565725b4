// The attack miss check: marks already set, the order of the rules, the chance draws on the dungeon record's
// chance stream, and the memo that answers a second check of the same target without a draw.
#include "battle/logic/attack_miss.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/dungeon_roles.h"
#include "data/StatusRecords.h"
#include "qlib/btConfig.h"
#include "tests/support/battle/ConfigStore.h"
#include "tests/support/battle/FakeUnit.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <array>

namespace AttackMiss_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;

class AttackMiss : public ::testing::Test {
  protected:
    void SetUp() override {
        files.set(u"btConfig", testsupport::tagged_from_json(battletest::ConfigStoreJson({})));
        btConfig::reset();
        data::install_dungeon(std::make_unique<data::dungeon_section_t>());
        Stream() = Xorshift::xorshift_t<32>(12345u);
        row.fill(0);
        attack.skill_row = row.data();
    }
    void TearDown() override {
        data::install_dungeon(nullptr);
        btConfig::reset();
    }
    static Xorshift::xorshift_t<32>& Stream() { return data::dungeon().get().seed[chance_seed]; }
    // How many outputs the chance stream moved since the start state.
    static int Draws() {
        Xorshift::xorshift_t<32> e(12345u);
        for (int n = 0; n < 64; ++n, e.next())
            if (e.x == Stream().x)
                return n;
        return -1;
    }
    testsupport::FakeDataFiles files;
    std::shared_ptr<battletest::FakeUnit> target = battletest::MakeUnit(7, 10);
    std::array<uint8_t, 88> row{};
    attack_data_t attack;
    miss_memo_t memo;
};

TEST_F(AttackMiss, MarksOfTheActionMissWithoutTheMemoOrADraw) {
    for (int flag : {fighter_t::guarded, fighter_t::evaded}) {
        fighter_t f(target);
        f.flags[flag] = 1;
        EXPECT_EQ(attack_misses(memo, f, attack), 1);
        EXPECT_TRUE(memo.empty());
    }
    EXPECT_EQ(Draws(), 0);
}

TEST_F(AttackMiss, TheRulesInTheirOrder) {
    struct Case {
        const char* what;
        double life;
        uint8_t kinds, never_miss;
        int8_t miss_percent;
        int32_t sure_hit;
        bool guard_passive;
        int32_t counter;
        int32_t result;
        int draws;
        bool guarded;
    };
    const Case cases[] = {
        {"a dead target, before never-miss", 0.5, 0, 0x08, 0, 0, false, 2, 1, 0, false},
        {"never misses", 10, 0, 0x08, 100, 0, false, 2, 0, 0, false},
        {"a sure hit", 10, 0, 0, 100, 1, false, 2, 0, 0, false},
        {"a guard against the first kind", 10, 1, 0, 0, 0, true, 0, 1, 0, true},
        {"no guard when the counter answers 2", 10, 1, 0, 0, 0, true, 2, 0, 0, false},
        {"no guard against the second kind", 10, 2, 0, 0, 0, true, 1, 0, 0, false},
        {"a certain miss chance", 10, 0, 0, 100, 0, false, 2, 1, 0, false},
        {"a miss chance draws", 10, 0, 0, 50, 0, false, 2, -1, 2, false},
        {"no miss chance, no draw", 10, 0, 0, 0, 0, false, 2, 0, 0, false},
        {"a negative chance never misses nor draws", 10, 0, 0, -20, 0, false, 2, 0, 0, false},
    };
    for (const Case& c : cases) {
        SetUp();
        target->life_value = c.life;
        target->passives.clear();
        if (c.guard_passive)
            target->passives.insert(36);
        row[78] = c.kinds;
        row[80] = c.never_miss;
        row[79] = uint8_t(c.miss_percent);
        attack.sure_hit = c.sure_hit;
        attack.counter_decision = [&c] { return c.counter; };
        fighter_t f(target);
        const int32_t result = attack_misses(memo, f, attack);
        if (c.result >= 0) {
            EXPECT_EQ(result, c.result) << c.what;
        }
        EXPECT_EQ(memo.at(target.get()), result) << c.what;
        EXPECT_EQ(Draws(), c.draws) << c.what;
        EXPECT_EQ(f.flags[fighter_t::guarded] != 0, c.guarded) << c.what;
        EXPECT_EQ(f.flags[fighter_t::guard_tried] != 0,
                  c.guard_passive && c.life >= 1 && !c.never_miss && !c.sure_hit)
            << c.what;
        memo.clear();
    }
}

TEST_F(AttackMiss, EvasionSumsTheKindValuesWithoutNegatives) {
    struct Case {
        uint8_t kinds;
        std::vector<std::pair<float, float>> values;
        int draws;
        int32_t result; // -1: decided by the draw
    };
    const Case cases[] = {
        {0, {{0.5f, 0.5f}}, 0, 0},                 // neither kind: nothing to draw for
        {1, {{-0.5f, 0.9f}}, 0, 0},                // the first kind's negative value adds 0
        {2, {{0.0f, 0.6f}, {0.0f, 0.6f}}, 0, 1},   // 1.2: certain, no draw
        {3, {{0.2f, 0.1f}, {-1.0f, 0.1f}}, 2, -1}, // 0.2 + 0.1 drawn for
    };
    for (const Case& c : cases) {
        SetUp();
        target->passive_rows.clear();
        target->passives.clear();
        for (auto [a, b] : c.values)
            target->AddPassiveRow(105, a, b);
        row[78] = c.kinds;
        fighter_t f(target);
        const int32_t result = attack_misses(memo, f, attack);
        EXPECT_EQ(Draws(), c.draws) << int(c.kinds);
        if (c.result >= 0) {
            EXPECT_EQ(result, c.result) << int(c.kinds);
        }
        EXPECT_EQ(f.flags[fighter_t::evaded] != 0, result == 1) << int(c.kinds);
        memo.clear();
    }
}

TEST_F(AttackMiss, TheSecondCheckOfATargetIsTheMemo) {
    row[79] = 50;
    const uint32_t neighbour = data::dungeon().get().seed[chance_seed - 1].x;
    fighter_t f(target);
    const int32_t first = attack_misses(memo, f, attack);
    const Xorshift::xorshift_t<32> after = Stream();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(attack_misses(memo, f, attack), first);
    EXPECT_EQ(Stream().x, after.x);
    // A stored entry is the answer, whatever it says.
    memo[target.get()] = 1 - first;
    EXPECT_EQ(attack_misses(memo, f, attack), 1 - first);
    // Only the chance stream moved.
    EXPECT_EQ(data::dungeon().get().seed[chance_seed - 1].x, neighbour);
    EXPECT_FALSE(dungeon_chance(0.0));
    EXPECT_FALSE(dungeon_chance(-1.0));
    EXPECT_EQ(Stream().x, after.x);
}

} // namespace

} // namespace AttackMiss_test
