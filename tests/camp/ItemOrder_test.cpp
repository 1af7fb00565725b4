// The camp's item order and organising: pairs that the order decides by each of its keys, stacks merged by
// organising, the equipment comparison's fall-back rule, and organising random lists (the same items, the
// same result every time).
#include "camp/item_order.h"
#include "data/MasterTables.h"
#include "qlib/Xorshift.h"
#include "tests/support/camp/ItemFixtures.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace ItemOrder_test {

namespace {

using namespace quillon;
using camptest::row_spec_t;

class ItemOrderTest : public ::testing::Test {
  protected:
    void SetUp() override { Drop(); }
    void TearDown() override { Drop(); }
    static void Drop() {
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
    }
    bool Before(const data::item_t& a, const data::item_t& b, int32_t owner = 10) {
        return camp::item_order_t(owner, &stats)(a, b);
    }
    camptest::item_rows_t rows;
    testsupport::FakeDataFiles files;
    data::stats_t stats{0, 0, 0, 0};
};

TEST_F(ItemOrderTest, EachKeyDecidesInItsTurn) {
    const row_spec_t sword{0x02000011, 7, 0x100, 5, 1, 1};
    const row_spec_t axe{0x02000013, 7, 0x100, 5, 2, 1};
    const row_spec_t shield{0x02000021, 8, 0x200, 9, 0, 1};
    const row_spec_t ring{0x02000031, 9, 0x300, 2, 0, 0};
    const row_spec_t herb{0x02000001, 6, 0x400, 1, 9, 1};
    const data::item_t worn_shield = rows.unique(shield, 10);
    const data::item_t valet_shield = rows.unique(shield, 30);
    const data::item_t known_sword = rows.unique(sword);
    const data::item_t unknown_sword = rows.unique(sword, 0, 0, data::item_flag::unidentified);
    const data::item_t axe_item = rows.unique(axe);
    const data::item_t unknown_ring = rows.unique(ring);
    const data::item_t shield_item = rows.unique(shield);
    data::item_t empty;
    const data::item_t few = rows.stack(herb, 2), many = rows.stack(herb, 5);
    data::item_t slotted = rows.unique(sword);
    slotted.append(0) = 3;

    struct case_t {
        const char* what;
        const data::item_t &a, &b;
        bool before, after;
    };
    const case_t cases[] = {
        {"the owner's equipment first, whatever its order value", worn_shield, known_sword, true, false},
        {"another unit's equipment after the owner's", worn_shield, valet_shield, true, false},
        {"another unit's equipment before unequipped items", valet_shield, known_sword, true, false},
        {"an unknown item after a known one of its group", known_sword, unknown_sword, true, false},
        {"unknown items of other groups sort by their rows", unknown_ring, shield_item, true, false},
        {"an empty entry counts as unknown", shield_item, empty, true, false},
        {"the weapon class orders swords and axes", known_sword, axe_item, true, false},
        {"more filled slots first", slotted, known_sword, true, false},
        {"stackable items: the larger count first", many, few, true, false},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(Before(c.a, c.b), c.before) << c.what;
        EXPECT_EQ(Before(c.b, c.a), c.after) << c.what << " (reversed)";
    }
}

TEST_F(ItemOrderTest, EquipmentComparisonFallsBackToWeaponsAndStacksLast) {
    const data::item_t sword = rows.unique({0x02000011, 7, 0x100, 5, 1, 1});
    const data::item_t shield = rows.unique({0x02000021, 8, 0x200, 5, 0, 1});
    const data::item_t herb = rows.stack({0x02000001, 6, 0x400, 1, 9, 1}, 1);
    const camp::item_order_t order(10, &stats);
    EXPECT_GT(order.compare_equipment(sword, shield), 0) << "equal sums: the non-weapon first";
    EXPECT_LT(order.compare_equipment(shield, sword), 0);
    EXPECT_GT(order.compare_equipment(herb, shield), 0) << "kind 6 after other kinds";
    const data::item_t unknown =
        rows.unique({0x02000031, 9, 0x300, 2, 0, 0}, 0, 0, data::item_flag::unidentified);
    EXPECT_EQ(order.compare_equipment(unknown, shield), 0) << "only known items compare";
}

TEST_F(ItemOrderTest, StackablesOfOneSkillKindCompareByTheirEffectValue) {
    // Kind 6 items compare by their stat sums: these are kind 10.
    const row_spec_t weak{0x02000001, 10, 0x400, 1, 9, 1}, strong{0x02000002, 10, 0x400, 1, 9, 1};
    const row_spec_t dull{0x02000003, 10, 0x400, 1, 9, 1}, sharp{0x02000004, 10, 0x400, 1, 9, 1};
    files.set(u"btSkill", camptest::skill_table({
                              {0x02000001, 2, {0x10, 0, 0}, {3.0f, 1.0f, 0}}, // fixed 3
                              {0x02000002, 2, {0x04, 0, 0}, {3.0f, 1.0f, 0}}, // 3 + stat 0
                              {0x02000003, 3, {0, 7, 1}, {1.0f, 0.0f, 1.0f}}, // stat 0
                              {0x02000004, 3, {0, 7, 2}, {1.0f, 0.0f, 1.0f}}, // stat 1
                          }));
    stats = {10, 40, 0, 0};
    const camp::item_order_t order(10, &stats);
    EXPECT_LT(order.compare_equipment(rows.stack(weak, 1), rows.stack(strong, 1)), 0) << "3 against 13";
    EXPECT_LT(order.compare_equipment(rows.stack(dull, 1), rows.stack(sharp, 1)), 0) << "10 against 40";
    EXPECT_GT(order.compare_equipment(rows.stack(sharp, 1), rows.stack(dull, 1)), 0);
}

TEST_F(ItemOrderTest, OrganisingMergesStacksLargestFirst) {
    const row_spec_t herb{0x02000001, 6, 0x400, 1, 3, 1};
    const row_spec_t shield{0x02000021, 8, 0x200, 9, 0, 1};
    files.set(u"btUnit", rows.unit_table()); // stack limits come from the table rows
    data::item_list_t list;
    list.items = {rows.unique(shield), rows.stack(herb, 2), rows.stack(herb, 2)};
    camp::organize_items(list, 10, stats);
    ASSERT_GE(list.items.size(), 2u);
    EXPECT_EQ(list.items[0].id, herb.id);
    int32_t total = 0;
    for (const data::item_t& item : list.items)
        if (item.id == herb.id)
            total += item.stack();
    EXPECT_EQ(total, 4);
    for (size_t i = 1; i < list.items.size(); ++i)
        if (list.items[i].id == herb.id && list.items[i - 1].id == herb.id) {
            EXPECT_GE(list.items[i - 1].stack(), list.items[i].stack());
        }
    EXPECT_EQ(list.items.back().id, shield.id);
}

TEST_F(ItemOrderTest, RandomListsKeepTheirItemsAndSortTheSameTwice) {
    Xorshift::xorshift_t<32> random(12345);
    std::vector<row_spec_t> specs;
    for (int i = 0; i < 12; ++i)
        specs.push_back({0x02000001 + i, 6 + int32_t(random() % 4), int32_t(random() % 3),
                         int32_t(random() % 5), int32_t(random() % 4) + 1, uint8_t(random() % 2)});
    auto key = [](const data::item_t& item) {
        return std::make_tuple(item.id, item.flags, item.words[0], item.words[1]);
    };
    for (int round = 0; round < 50; ++round) {
        data::item_list_t list;
        const int n = int(random() % 40);
        for (int i = 0; i < n; ++i) {
            const row_spec_t& spec = specs[random() % specs.size()];
            const uint32_t known = random() % 3 == 0 ? data::item_flag::unidentified : 0;
            if (spec.type >= 7 && spec.type <= 9)
                list.items.push_back(
                    rows.unique(spec, random() % 4 == 0 ? 10 : 0, int32_t(random() % 5), known));
            else if (random() % 10 == 0)
                list.items.push_back(data::item_t());
            else
                list.items.push_back(rows.stack(spec, int32_t(random() % 3) + 1, known));
        }
        data::item_list_t again = list;
        auto sorted_keys = [&](const data::item_list_t& l) {
            std::vector<decltype(key(l.items[0]))> k;
            for (const auto& item : l.items)
                if (item.id != 0 && item.is_unique())
                    k.push_back(key(item));
            std::sort(k.begin(), k.end());
            return k;
        };
        const auto uniques = sorted_keys(list);
        std::stable_sort(list.items.begin(), list.items.end(), camp::item_order_t(10, &stats));
        std::stable_sort(again.items.begin(), again.items.end(), camp::item_order_t(10, &stats));
        EXPECT_EQ(sorted_keys(list), uniques) << "round " << round;
        ASSERT_EQ(list.items.size(), again.items.size());
        for (size_t i = 0; i < list.items.size(); ++i)
            EXPECT_EQ(key(list.items[i]), key(again.items[i])) << "round " << round << " at " << i;
    }
}

} // namespace

} // namespace ItemOrder_test
