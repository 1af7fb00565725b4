// The controller's callbacks: predicates and collectors over the floor objects, the item-set test, the item
// writer of the state dump and the win event's completion callback.
#include "battle/control/btCallbacks.h"

#include "battle/act/state_orders.h"
#include "battle/interface/interface_t.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "data/BattleTextSource.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/TraceRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace btCallbacks_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using namespace quillon::battle::unit;

constexpr int32_t snare = 0x01000001;      // a trap (kind 3)
constexpr int32_t gate = 0x01000003;       // a listed floor object (kind 5, not a trap class here)
constexpr int32_t marker = 0x05000001;     // a plain floor object (kind 20)
constexpr int32_t tonic = 0x02000001;      // a stackable item
constexpr int32_t hidden_gem = 0x02000003; // an item whose row keeps it out of the searches
constexpr int32_t cairn = 0x05000002;      // a plain floor object kept out of the searches

class Callbacks : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 16777217, "type": 3}, {"id": 16777219, "type": 5},
            {"id": 33554433, "type": 6, "stack_limit": 9, "initial_count": 1},
            {"id": 33554435, "type": 6, "stack_limit": 9, "initial_count": 1, "flags71": 8},
            {"id": 83886081, "type": 20}, {"id": 83886082, "type": 3, "flags71": 8}])");
        UseGrid(10, 8);
    }

    // Walks the objects of one cell with a visitor; true when it stopped.
    bool Walk(int32_t x, int32_t z, const lower_visitor_t& visit) {
        return Battle().lowers.objects_at({{x, z}, {x + 1, z + 1}}, visit);
    }
};

struct FakeController : controller_link_t {
    int removed = 0;
    void remove_self() override { ++removed; }
};

} // namespace

TEST_F(Callbacks, FloorContentsSkipUnlistedObjectsAndHiddenTraps) {
    auto item = AddItem(tonic, 1, 1);
    AddItem(hidden_gem, 1, 1);
    auto visible = AddTrap(snare, 1, 1);
    auto twin = AddTrap(snare, 1, 1);
    auto hidden = AddTrap(snare, 1, 1);
    hidden->ext = true;
    auto listed = AddLower(gate, 1, 1);
    AddLower(marker, 1, 1);
    AddLower(cairn, 1, 1);

    std::vector<data::item_t> items;
    std::set<const uint8_t*> rows;
    EXPECT_FALSE(Walk(1, 1, collect_floor_contents(items, rows)));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, tonic);
    // The two visible traps share their row, which the set holds once; the plain kind-20 object adds
    // nothing and a trap row kept out of the searches is skipped.
    EXPECT_EQ(rows, (std::set<const uint8_t*>{visible->row, listed->row}));
    EXPECT_EQ(twin->row, visible->row);
}

TEST_F(Callbacks, PickupsTakeEveryItemAndStopAtAListedObject) {
    auto gem = AddItem(hidden_gem, 2, 2);
    auto tonic_item = AddItem(tonic, 2, 2);
    AddLower(cairn, 2, 2);
    std::vector<pickup_t> pickups;
    bool blocked = false;
    EXPECT_FALSE(Walk(2, 2, collect_pickups(pickups, blocked)));
    EXPECT_FALSE(blocked) << "an unlisted object is passed over";
    ASSERT_EQ(pickups.size(), 2u);
    EXPECT_EQ(pickups[0].object, gem) << "an item kept out of the floor lists is still picked up";
    EXPECT_EQ(pickups[1].object, tonic_item);
    EXPECT_EQ(pickups[1].item.id, tonic);

    AddTrap(snare, 3, 3);
    AddItem(tonic, 3, 3);
    pickups.clear();
    EXPECT_TRUE(Walk(3, 3, collect_pickups(pickups, blocked)));
    EXPECT_TRUE(blocked);
    EXPECT_TRUE(pickups.empty()) << "the walk stopped at the trap, before the item";
}

TEST_F(Callbacks, PredicatesOverFloorObjects) {
    auto trap = AddTrap(snare, 0, 0);
    auto item = AddItem(tonic, 0, 0);
    auto plain = AddLower(marker, 0, 0);
    data::item_t other = item->item;
    other.id = hidden_gem;
    struct Case {
        lower_visitor_t test;
        bool trap, item, plain;
    };
    const Case cases[] = {
        {trap_of_kind(snare), true, false, false},
        {trap_of_kind(marker), false, false, false},
        {item_stackable_with(item->item), false, true, false},
        {item_matches(item->item), false, true, false},
        {item_matches(other), false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.test(*trap), c.trap);
        EXPECT_EQ(c.test(*item), c.item);
        EXPECT_EQ(c.test(*plain), c.plain);
    }
    EXPECT_EQ(shared_item(*item), item);
}

TEST(CallbacksPlain, TheItemSetTest) {
    const auto in_set = item_id_in_set({3, 9});
    EXPECT_TRUE(in_set(3));
    EXPECT_TRUE(in_set(9));
    EXPECT_FALSE(in_set(4));
    // A copy carries its own set.
    const auto copy = in_set;
    EXPECT_TRUE(copy(9));
}

TEST_F(Callbacks, TheDumpWriterSeparatesItemsWithCommas) {
    auto first = AddItem(tonic, 4, 4);
    std::u16string dump = u"items:";
    std::u16string separator;
    const auto write = enemy_item_writer(dump, separator);
    EXPECT_FALSE(write(first->item));
    EXPECT_EQ(separator, u",");
    const size_t one = dump.size();
    EXPECT_FALSE(write(first->item));
    EXPECT_EQ(dump.substr(6, one - 6) + u"," + dump.substr(6, one - 6), dump.substr(6));
}

TEST_F(Callbacks, TheWinWaitEndsTheControllerWhileTheBattleLives) {
    Battle();
    std::shared_ptr<system_t> held = battle;
    ASSERT_NE(held, nullptr);
    auto controller = std::make_shared<FakeController>();
    held->player_controller = controller;
    const std::function<void()> done = win_wait_done(held);
    done();
    EXPECT_EQ(controller->removed, 1);

    // Without a controller, and once the battle is gone, nothing happens.
    held->player_controller.reset();
    done();
    const std::function<void()> orphan = win_wait_done(std::weak_ptr<system_t>());
    orphan();
    EXPECT_EQ(controller->removed, 1);
}

TEST_F(Callbacks, AFloorItemsFooterGoesOntoTheGivenContainer) {
    auto item = AddItem(tonic, 5, 5);
    battletest::TraceRecorder trace;
    Interface::interface_t& handle = *Battle().presentation;
    const auto footer = floor_item_footer(handle.driver2(), handle);
    footer(*item, item->item);
    const auto made = trace.Named("footer");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->arguments, std::to_string(item->id));
    // Without a container nothing is made.
    floor_item_footer(nullptr, handle)(*item, item->item);
    EXPECT_EQ(trace.Named("footer").size(), 1u);
}

TEST_F(Callbacks, IdentificationLogsNameTheItemsInKeyOrder) {
    files.set(u"btText", testsupport::tagged_from_json(
                             R"({"2": {"101": "<item> became <item2>.", "97": "It was <item>."}})"));
    btText::reset();
    btText::install_text_source();
    act::order_list_t orders;
    log_two_names(u"a dull stone", u"a moonstone")(orders);
    log_each_name({{7, u"a lamp"}, {3, u"a rope"}, {7, u"a second lamp"}})(orders);
    std::vector<std::u16string> lines;
    for (const auto& order : orders) {
        auto* line = dynamic_cast<act::log_t*>(order.get());
        ASSERT_NE(line, nullptr);
        lines.push_back(line->text.c_str());
    }
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"a dull stone became a moonstone.", u"It was a rope.",
                                                  u"It was a lamp.", u"It was a second lamp."}));

    // Messages that come out empty add no order.
    files.set(u"btText", testsupport::tagged_from_json(R"({"2": {}})"));
    btText::reset();
    btText::install_text_source();
    orders.clear();
    log_two_names(u"a", u"b")(orders);
    log_each_name({{1, u"c"}})(orders);
    EXPECT_TRUE(orders.empty());
    data::set_battle_texts(nullptr);
    btText::reset();
}

} // namespace btCallbacks_test
