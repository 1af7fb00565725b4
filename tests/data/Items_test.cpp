// Items and item lists on fixture "btUnit" rows: stacking, erasing, equipping, moving, searching, compacting,
// the encoding's presence bits and the ordering.
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterTables.h"
#include "tests/data/TableFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Items_test {

using namespace quillon::data;
using datatest::MasterDataTest;

namespace {

constexpr int32_t potion = 0x02000001; // type 6, stack limit 3, identified by default
constexpr int32_t herb = 0x02000002;   // type 10, stack limit 9, not identified by default
constexpr int32_t sword = 0x02000011;  // type 7, class 0x10, two append slots
constexpr int32_t cursed = 0x02000012; // type 7, class 0x10, cursed
constexpr int32_t coat = 0x02000021;   // type 8
constexpr int32_t coat2 = 0x02000022;  // type 8
constexpr int32_t ring = 0x02000031;   // type 9
constexpr int32_t knight = 0x20000001; // a unit with equip class 0x10
constexpr int32_t mage = 0x20000002;   // a unit with equip class 0x08

class ItemsTest : public MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        set_table(u"btUnit", "unit", R"([
            {"id": 33554433, "type": 6, "stack_limit": 3, "initial_count": 1, "use_kind": 3, "use_parameter": 77,
             "item_flags": 1},
            {"id": 33554434, "type": 10, "stack_limit": 9},
            {"id": 33554449, "type": 7, "weapon_class": 16, "item_flags": 9},
            {"id": 33554450, "type": 7, "weapon_class": 16, "item_flags": 5},
            {"id": 33554465, "type": 8, "item_flags": 1},
            {"id": 33554466, "type": 8, "item_flags": 1},
            {"id": 33554481, "type": 9, "item_flags": 1},
            {"id": 536870913, "type": 1, "equip_class": 16},
            {"id": 536870914, "type": 1, "equip_class": 8}])");
    }

    item_t stackable(int32_t id, int32_t count, uint32_t flags = 0) {
        item_t item;
        item.id = id;
        item.info = item_row_of(id);
        item.flags = flags;
        item.stack() = count;
        return item;
    }
    item_t unique(int32_t id, int32_t owner = 0, uint32_t flags = 0, int32_t level = 0) {
        item_t item;
        item.id = id;
        item.info = item_row_of(id);
        item.flags = item_flag::unique | flags;
        item.owner() = owner;
        item.level() = level;
        return item;
    }
    static std::vector<int32_t> counts(const item_list_t& list) {
        std::vector<int32_t> out;
        for (const item_t& item : list.items)
            out.push_back(item.count());
        return out;
    }
};

} // namespace

TEST_F(ItemsTest, AddingMergesIdentifiedStacksUpToTheirLimit) {
    item_list_t list;
    list.limit = 1;
    list.add(stackable(potion, 2));
    EXPECT_EQ(list.can_add(stackable(potion, 1)), item_result::ok); // full, but the stack has room
    EXPECT_EQ(list.can_add(stackable(potion, 2)), item_result::no_room);
    list.limit = 10;
    EXPECT_EQ(list.add(stackable(potion, 5)), 1u);
    EXPECT_EQ(counts(list), (std::vector<int32_t>{3, 4})); // one new entry for the rest, not split further
    EXPECT_EQ(list.add(stackable(potion, 1)), 2u);         // both stacks are full (the second over its limit)
    list.items[0].stack() = 2;
    EXPECT_EQ(list.add(stackable(potion, 2)), 2u); // the entry that took the last unit
    EXPECT_EQ(counts(list), (std::vector<int32_t>{3, 4, 2}));

    // Unidentified stackables never merge.
    item_list_t herbs;
    herbs.add(stackable(herb, 2));
    herbs.add(stackable(herb, 2));
    EXPECT_EQ(counts(herbs), (std::vector<int32_t>{2, 2}));
    herbs.limit = 2;
    EXPECT_EQ(herbs.can_add(stackable(herb, 1)), item_result::no_room);
    herbs.add(stackable(herb, 2, item_flag::identified));
    herbs.add(stackable(herb, 3, item_flag::identified));
    EXPECT_EQ(counts(herbs), (std::vector<int32_t>{2, 2, 5}));
}

TEST_F(ItemsTest, CanAddRejectsInvalidItems) {
    item_list_t list;
    struct case_t {
        const char* what;
        item_t item;
        int code;
    } cases[] = {
        {"no id", stackable(0, 1), item_result::invalid},
        {"stack 0", stackable(potion, 0), item_result::invalid},
        {"negative stack", stackable(potion, -2), item_result::invalid},
        {"unique flag on a stackable row", unique(potion), item_result::invalid},
        {"stackable flag on a weapon row", stackable(sword, 1), item_result::invalid},
        {"a unit row", stackable(knight, 1), item_result::invalid},
        {"valid weapon", unique(sword), item_result::ok},
        {"valid stack", stackable(potion, 9), item_result::ok},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.can_add(c.item), c.code) << c.what;
    item_t wrong_row = stackable(potion, 1);
    wrong_row.info = item_row_of(herb);
    EXPECT_EQ(list.can_add(wrong_row), item_result::invalid);
    list.limit = 0;
    EXPECT_EQ(list.can_add(unique(sword)), item_result::no_room);
}

TEST_F(ItemsTest, EraseTakesOneUnitOrTheWholeEntry) {
    item_list_t list;
    list.add(stackable(potion, 2));
    list.add(unique(coat, knight));
    uint32_t before = revision();
    EXPECT_TRUE(list.erase(&list.items[0], false));
    EXPECT_EQ(counts(list), (std::vector<int32_t>{1, 1}));
    EXPECT_FALSE(list.erase(&list.items[0], false));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(revision(), before);
    EXPECT_FALSE(list.erase(&list.items[0], false)); // an equipped item is unequipped on the way out
    EXPECT_NE(revision(), before);
    EXPECT_TRUE(list.items.empty());

    list.add(unique(cursed, knight, item_flag::lock));
    EXPECT_EQ(list.can_erase(&list.items[0]), item_result::locked);
    item_t outside;
    EXPECT_EQ(list.can_erase(&outside), item_result::not_in_list);
    before = revision();
    EXPECT_FALSE(list.erase(&list.items[0], true)); // locked: removed without unequipping, revision moves
    EXPECT_NE(revision(), before);
    EXPECT_TRUE(list.items.empty());
}

TEST_F(ItemsTest, EquipReplacesRevealsAndLocks) {
    item_list_t list;
    list.add(unique(coat, knight));
    list.add(unique(coat2));
    EXPECT_EQ(list.equip(&list.items[0], knight, false, nullptr), 1); // already the owner's: nothing changes
    EXPECT_EQ(list.equip(&list.items[1], knight, false, nullptr), 1);
    EXPECT_EQ(list.items[0].owner(), 0); // the first coat came off
    EXPECT_EQ(list.items[1].owner(), knight);

    list.add(unique(cursed, 0, item_flag::unidentified));
    item_t* blade = &list.items[2];
    EXPECT_EQ(list.equip(blade, knight, true, nullptr), 2);
    EXPECT_TRUE(blade->is_identified());
    EXPECT_TRUE(blade->is_locked());
    // A locked coat stays on when another is equipped.
    list.items[1].flags |= item_flag::lock;
    EXPECT_EQ(list.can_equip(&list.items[0], nullptr, knight), item_result::locked);
    EXPECT_EQ(list.can_equip(&list.items[0], &list.items[1], knight), item_result::ok);
    list.equip(&list.items[0], knight, false, nullptr);
    EXPECT_EQ(list.items[1].owner(), knight);

    item_list_t guarded;
    guarded.add(unique(cursed));
    int asked = 0;
    EXPECT_EQ(guarded.equip(&guarded.items[0], knight, true, [&] { return ++asked, true; }), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(guarded.items[0].is_locked());
    guarded.items[0].owner() = 0;
    EXPECT_EQ(guarded.equip(&guarded.items[0], knight, true, [] { return false; }), 2);

    item_list_t plain;
    plain.add(unique(sword, 0, item_flag::lock));
    EXPECT_EQ(plain.equip(&plain.items[0], knight, false, nullptr), 1);
    EXPECT_FALSE(plain.items[0].flags & item_flag::lock); // no reveal: the lock bit goes
}

TEST_F(ItemsTest, EquipTargetsAndUnequipChecks) {
    item_list_t list;
    list.add(unique(sword));
    list.add(unique(ring));
    list.add(stackable(potion, 1));
    struct case_t {
        size_t entry;
        int32_t owner;
        int code;
    } cases[] = {
        {0, knight, item_result::ok}, {0, mage, item_result::not_equipment},
        {0, 0, item_result::nothing}, {0, 0x20000099, item_result::nothing},
        {1, mage, item_result::ok},   {2, knight, item_result::invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.can_equip(&list.items[c.entry], nullptr, c.owner), c.code)
            << c.entry << " " << c.owner;
    EXPECT_EQ(list.can_unequip(&list.items[2]), item_result::not_equipment);
    EXPECT_EQ(list.can_unequip(&list.items[0]), item_result::ok);
    list.items[0].owner() = knight;
    list.items[0].flags |= item_flag::lock;
    EXPECT_EQ(list.can_unequip(&list.items[0]), item_result::locked);
    EXPECT_EQ(list.find_equipped_weapon(knight), &list.items[0]);
    EXPECT_EQ(list.find_equipped(knight, 2), nullptr);
    EXPECT_EQ(list.find_equipped(0, 0), nullptr);
    EXPECT_EQ(list.find_equipped(knight, 3), nullptr);
}

TEST_F(ItemsTest, MovingBetweenLists) {
    item_list_t items, storage;
    storage.limit = 10;
    items.add(stackable(potion, 3));
    items.add(unique(cursed, knight, item_flag::lock));
    EXPECT_EQ(items.can_move(items, &items.items[0]), item_result::same_list);
    EXPECT_EQ(storage.can_move(items, &items.items[1]), item_result::locked);
    EXPECT_EQ(storage.can_move(items, &items.items[0]), item_result::ok);

    // Ten units into a list with room for four of that id: six stay behind.
    item_list_t source, full;
    source.add(stackable(herb, 10, item_flag::identified));
    full.limit = 1;
    full.add(stackable(herb, 5, item_flag::identified));
    auto moved = full.move(source, &source.items[0], true);
    EXPECT_TRUE(moved.source_remains);
    EXPECT_EQ(counts(source), (std::vector<int32_t>{6}));
    EXPECT_EQ(counts(full), (std::vector<int32_t>{9}));

    item_list_t to;
    to.add(unique(sword, knight));
    auto one = storage.move(to, &to.items[0], false);
    EXPECT_FALSE(one.source_remains);
    EXPECT_EQ(storage.items[one.position].owner(), 0);
    EXPECT_TRUE(to.items.empty());
}

TEST_F(ItemsTest, MoveAllAndItsDryRun) {
    item_list_t items, storage;
    items.add(stackable(potion, 3));
    items.add(unique(sword));
    items.add(unique(cursed, knight, item_flag::lock));
    items.add(stackable(herb, 2, item_flag::identified));
    storage.limit = 3;
    int would = -1;
    EXPECT_FALSE(storage.can_move_all(items, would));
    EXPECT_EQ(items.size(), 4u); // the dry run changed nothing
    EXPECT_TRUE(storage.items.empty());
    int moved = -1;
    EXPECT_FALSE(storage.move_all(items, moved));
    EXPECT_EQ(moved, would);
    EXPECT_EQ(items.size(), 1u); // the locked blade stays
    EXPECT_EQ(storage.size(), 3u);

    item_list_t empty_source;
    EXPECT_TRUE(storage.move_all(empty_source, moved));
    EXPECT_EQ(moved, 0);
}

TEST_F(ItemsTest, FindItemPrefersFreeEquipmentAndSmallStacks) {
    item_list_t list;
    list.add(stackable(potion, 3));
    list.add(stackable(potion, 1));
    list.add(stackable(potion, 1));
    list.add(stackable(herb, 1)); // not identified
    EXPECT_EQ(list.find_item(potion, 0, 0), &list.items[1]);
    EXPECT_EQ(list.find_item(herb, 0, 0), nullptr);
    EXPECT_EQ(list.find_item(0, 0, 0), nullptr);

    item_list_t gear;
    gear.add(unique(sword, mage, item_flag::identified, 2));
    gear.items[0].append(0) = 5;
    gear.items[0].append(1) = 6;
    gear.add(unique(sword, 0, item_flag::identified, 2));
    gear.add(unique(sword, knight, item_flag::identified | item_flag::extra_append, 2));
    gear.add(unique(sword, 0, item_flag::identified, 3));
    gear.add(unique(sword, 0, item_flag::unidentified, 2));
    EXPECT_EQ(gear.find_item(sword, 2, knight), &gear.items[1]); // free beats a higher-scored equipped one
    gear.items[1].owner() = mage;
    EXPECT_EQ(gear.find_item(sword, 2, knight), &gear.items[0]); // another unit's, the best score
    gear.items[0].owner() = gear.items[1].owner() = knight;
    EXPECT_EQ(gear.find_item(sword, 2, knight), &gear.items[0]); // the owner's own: score 2 + 2 appends
    EXPECT_EQ(gear.find_item(sword, 3, knight), &gear.items[3]);
    EXPECT_EQ(gear.find_item(sword, 4, knight), nullptr);
}

TEST_F(ItemsTest, CompactStacksFillsFromTheBack) {
    item_list_t list;
    list.add(stackable(potion, 1));
    list.add(unique(sword));
    list.items.push_back(stackable(potion, 1));
    list.items.push_back(stackable(potion, 2));
    list.items.push_back(stackable(herb, 4)); // unidentified: never a target
    list.items.push_back(stackable(herb, 4));
    list.compact_stacks();
    EXPECT_EQ(counts(list), (std::vector<int32_t>{3, 1, 1, 4, 4}));
    EXPECT_EQ(list.items[2].id, potion);
}

TEST_F(ItemsTest, ValueOperations) {
    item_t blade = unique(sword, 0, item_flag::identified | item_flag::extra_append);
    blade.append(0) = 4;
    blade.append(1) = 0;
    EXPECT_EQ(blade.append_count(), 1);
    EXPECT_EQ(blade.total_appends(), 2);
    EXPECT_TRUE(blade.has_append(4));
    EXPECT_TRUE(blade.has_append(0)); // the second slot of a two-slot row
    item_t coat_item = unique(coat);
    coat_item.append(1) = 9;
    EXPECT_FALSE(coat_item.has_append(9)); // one slot only
    EXPECT_EQ(coat_item.append_count(), 0);
    EXPECT_EQ(stackable(potion, 2).use_parameter(), 77);
    EXPECT_EQ(stackable(herb, 2).use_parameter(), int32_t(0x80000000));
    EXPECT_EQ(unique(sword).use_parameter(), int32_t(0x80000000));

    struct id_case_t {
        item_t item;
        bool identified;
    } ids[] = {{stackable(potion, 1), true},
               {stackable(herb, 1), false},
               {stackable(herb, 1, item_flag::identified), true},
               {stackable(herb, 1, item_flag::identification), true},
               {stackable(potion, 1, item_flag::unidentified), false},
               {stackable(0, 1, item_flag::identified), false}};
    for (const auto& c : ids) {
        EXPECT_EQ(c.item.is_identified(), c.identified) << c.item.id << " " << c.item.flags;
        EXPECT_EQ(c.item.is_unidentified(), !c.identified);
    }
    EXPECT_EQ(unique(sword, 3, 0, 7).shortcut_entry(), (std::pair<int32_t, int32_t>{sword, 7}));
    EXPECT_EQ(stackable(potion, 5).shortcut_entry(), (std::pair<int32_t, int32_t>{potion, 0}));

    // Copies of a stackable carry only stack and rot.
    item_t raw = stackable(potion, 2);
    raw.words[2] = 11;
    raw.words[3] = 12;
    item_t copy = raw;
    EXPECT_EQ(copy.words[2], 0);
    EXPECT_EQ(copy.stack(), 2);
}

TEST_F(ItemsTest, EqualityAndStackingIgnoreTheEncodingBits) {
    item_t a = stackable(potion, 2),
           b = stackable(potion, 5, item_flag::identified | item_flag::has_owner | 0x40);
    EXPECT_TRUE(a.stackable_with(b)); // identification normalised, presence bits ignored
    EXPECT_FALSE(a == b);             // counts differ
    b.stack() = 2;
    EXPECT_TRUE(a == b);
    b.set_rot(0.5f);
    EXPECT_FALSE(a == b);
    item_t c = stackable(potion, 2, item_flag::unidentified);
    EXPECT_FALSE(a.stackable_with(c));
    item_t d = stackable(potion, 2, 0x100);
    EXPECT_FALSE(a.stackable_with(d));

    item_t u = unique(sword, knight), v = unique(sword, mage);
    EXPECT_TRUE(u.stackable_with(v));
    EXPECT_FALSE(u == v);
    v.level() = 1;
    EXPECT_FALSE(u.stackable_with(v));
    item_t nan_rot = stackable(potion, 2);
    nan_rot.set_rot(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(nan_rot == nan_rot); // floating-point equality
}

TEST_F(ItemsTest, OrderingIsStrictWeakAlsoForRotsThatAreNotNumbers) {
    std::vector<item_t> items;
    uint32_t x = 7;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    const int32_t ids[] = {potion, herb, sword, coat};
    for (int i = 0; i < 300; ++i) {
        int32_t id = ids[next() % 4];
        item_t item = (id == sword || id == coat)
                          ? unique(id, int32_t(next() % 3), 0, int32_t(next() % 3))
                          : stackable(id, int32_t(next() % 3), (next() % 2) ? 0x10 : 0);
        if (!item.is_unique()) {
            uint32_t r = next() % 4;
            item.set_rot(r == 0 ? std::numeric_limits<float>::quiet_NaN() : float(r) * 0.5f);
        }
        items.push_back(item);
    }
    std::sort(items.begin(), items.end());
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_FALSE(items[i] < items[i]);
        if (i + 1 < items.size()) {
            EXPECT_FALSE(items[i + 1] < items[i]);
        }
    }
    item_t a = stackable(potion, 1), b = stackable(potion, 1);
    b.set_rot(std::numeric_limits<float>::quiet_NaN());
    a.set_rot(1e30f);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(b < b);
    EXPECT_TRUE(stackable(potion, 9) < unique(potion)); // a stackable before a unique one
}

TEST_F(ItemsTest, PresenceBitsOfTheEncoding) {
    struct case_t {
        item_t item;
        std::string json;
    } cases[] = {
        {unique(sword, 0, 0x1300 | item_flag::identified), R"([33554449, {"$uint": 4881}])"},
        {unique(sword, knight, 0x40 | 0x2 | 0x4 | 0x80, 0), R"([33554449, {"$uint": 131}, 536870913])"},
        {unique(sword, 0, 0, -3), R"([33554449, {"$uint": 5}, -3])"},
        {stackable(potion, 3, 0x42), R"([33554433, {"$uint": 66}, 3])"},
    };
    item_t appended = unique(sword, knight, 0, 2);
    appended.append(1) = 7;
    for (const auto& c : cases) {
        auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
        c.item.write(root);
        std::vector<uint8_t> bytes;
        root.finish(bytes);
        std::vector<uint8_t> expected;
        std::string doc = testsupport::tagged_from_json("[" + c.json + "]");
        expected.assign(doc.begin(), doc.end());
        EXPECT_EQ(bytes, expected) << c.json;
    }
    auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
    appended.write(root);
    item_t rotten = stackable(potion, 2);
    rotten.set_rot(1.5f);
    rotten.write(root);
    item_t whole_rot = stackable(potion, 2);
    whole_rot.set_rot(3.0f);
    whole_rot.write(root);
    std::vector<uint8_t> bytes;
    root.finish(bytes);
    std::string doc = testsupport::tagged_from_json(
        R"([[33554449, {"$uint": 71}, 536870913, 2, 0, 7], [33554433, {"$uint": 0}, 2, 1.5],
            [33554433, {"$uint": 0}, 2, 3]])");
    EXPECT_EQ(bytes, std::vector<uint8_t>(doc.begin(), doc.end()));
}

} // namespace Items_test
