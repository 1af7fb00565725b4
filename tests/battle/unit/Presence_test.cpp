// The presence rule of non-player units: the contact tests of enemies and valets, showing again after two
// turns or when forced, the orders of a hide and a show in sequence (in an order list and inside one act
// action), the watch list, and the units the controller must look at again before the first turn.
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/RecordingOrders.h"

#include <gtest/gtest.h>

namespace Presence_test {

namespace {

using namespace quillon;
using namespace quillon::battle::unit;
using Lines = std::vector<std::string>;

constexpr int32_t hero = 0x20000001;
constexpr int32_t shade = 0x20001001; // passive 91 (3)
constexpr int32_t rat = 0x20001002;   // no passive 91
constexpr int32_t wisp = 0x20000002;  // a valet with passive 91 (2 and 5)
constexpr int32_t swift = 0x24000001; // passive 29

class Presence : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870913, "type": 1, "placement": 1, "stats": [30, 1, 1, 1]},
            {"id": 536870914, "type": 1, "placement": 1, "stats": [30, 1, 1, 1]},
            {"id": 536875009, "type": 1, "placement": 1, "stats": [30, 1, 1, 1]},
            {"id": 536875010, "type": 1, "placement": 1, "stats": [30, 1, 1, 1]}])");
        SetTable(u"btPassive", "passive", R"([
            {"source_id": 536875009, "passive_id": 1, "kind": 91, "target": 3},
            {"source_id": 536870914, "passive_id": 2, "kind": 91, "target": 2},
            {"source_id": 536870914, "passive_id": 3, "kind": 91, "target": 5},
            {"source_id": 603979777, "passive_id": 4, "kind": 29}])");
        SetTable(u"btCondition", "condition", R"([{"id": 603979777}])");
        data::status().get().hp = 30.0;
        player = AddPlayer(hero, 0, 0);
        Turn(3);
    }
    void Turn(uint32_t n) { Battle().turn.element[1] = n; }
    std::string Hex(int32_t id) {
        char text[16];
        std::snprintf(text, sizeof text, "%x", uint32_t(id));
        return text;
    }

    std::shared_ptr<player_unit_t> player;
    battletest::RecordingOrders orders;
};

TEST_F(Presence, EnemiesMeetThePlayerWithinTheConfiguredDistance) {
    struct Case {
        int32_t x;
        const char* config83;
        int32_t expected;
    };
    const Case cases[] = {{2, nullptr, 1}, {4, nullptr, 1}, {5, nullptr, 2}, {6, "9", 1}, {7, "9", 2}};
    for (const Case& c : cases) { // the default cases first: a store replaces every default
        if (c.config83)
            SetConfig({{83, c.config83}});
        auto enemy = AddEnemy(shade, c.x, 0);
        ASSERT_TRUE(enemy->tracked);
        EXPECT_EQ(enemy->presence_decision(false), c.expected) << "x " << c.x;
    }
    // A fallen player is never met; an untracked enemy decides nothing.
    auto untracked = AddEnemy(rat, 1, 0);
    EXPECT_FALSE(untracked->tracked);
    EXPECT_EQ(untracked->presence_decision(true), 0);
    player->set_life(0.0, false);
    EXPECT_EQ(AddEnemy(shade, 1, 0)->presence_decision(false), 2);
}

TEST_F(Presence, AfterAContactTheUnitShowsAgainOnlyTwoTurnsLater) {
    auto enemy = AddEnemy(shade, 2, 0);
    EXPECT_EQ(enemy->presence_decision(false), 1);
    EXPECT_EQ(enemy->ai->last_contact_turn, 3u);
    enemy->area = {{9, 9}, {10, 10}};
    EXPECT_EQ(enemy->presence_decision(false), 0);
    Turn(4);
    EXPECT_EQ(enemy->presence_decision(false), 0);
    EXPECT_EQ(enemy->presence_decision(true), 2);
    Turn(5);
    EXPECT_EQ(enemy->presence_decision(false), 2);
}

TEST_F(Presence, BeforeTheFirstTurnsTheDecisionWaits) {
    Turn(1);
    auto enemy = AddEnemy(shade, 2, 0);
    EXPECT_EQ(enemy->presence_decision(false), 0) << "no contact test yet";
    EXPECT_TRUE(Battle().awake_units.count(enemy.get()));
    Turn(2);
    EXPECT_EQ(enemy->presence_decision(false), 1);
    EXPECT_FALSE(Battle().awake_units.count(enemy.get()));
}

TEST_F(Presence, HideAndShowOrdersInSequence) {
    auto enemy = AddEnemy(shade, 2, 0);
    const std::string id = Hex(enemy->id);
    enemy->update_presence(orders, false, nullptr);
    EXPECT_EQ(orders.lines, (Lines{"tell hidden", "hide " + id + " level 0 chain " + id + " flag 0 keep 1"}));
    EXPECT_TRUE(enemy->is_hidden());
    EXPECT_FALSE(enemy->is_present());
    ASSERT_TRUE(enemy->presence_cell);
    EXPECT_EQ(orders.cells.back().lock(), enemy->presence_cell);
    // The same level again: no order, but the queued actions still learn it.
    orders.lines.clear();
    enemy->update_presence(orders, false, nullptr);
    EXPECT_EQ(orders.lines, (Lines{"tell hidden"}));

    // Shown once away for two turns; the cell goes to a discard in the unit's own chain.
    enemy->area = {{9, 9}, {10, 10}};
    Turn(5);
    orders.lines.clear();
    std::weak_ptr<int32_t> cell = enemy->presence_cell;
    enemy->update_presence(orders, false, nullptr);
    EXPECT_EQ(orders.lines, (Lines{"discard chain " + id, "tell seen"}));
    EXPECT_FALSE(enemy->presence_cell);
    EXPECT_EQ(orders.cells.back().lock(), cell.lock()) << "the discard holds the cell";
    EXPECT_DOUBLE_EQ(enemy->hide_level, 1.0);
    EXPECT_FALSE(enemy->is_hidden());
}

TEST_F(Presence, OrdersInAContextAndForcedShows) {
    auto enemy = AddEnemy(shade, 2, 0);
    const std::string id = Hex(enemy->id), actor = Hex(player->id);
    battletest::FakeContext plain(player->id), modified(player->id, true);
    enemy->emit_hide(orders, &plain);
    EXPECT_EQ(orders.lines.back(), "hide " + id + " level 0 chain " + actor + " flag 0 keep 0");
    enemy->hide_level = 7.0; // another level: a new order
    enemy->emit_hide(orders, &modified);
    EXPECT_EQ(orders.lines.back(), "hide " + id + " level 0 chain " + actor + " flag 1 keep 1");

    orders.lines.clear();
    enemy->emit_show(orders, false, &plain);
    EXPECT_EQ(orders.lines, (Lines{"discard chain " + actor, "tell seen"}));
    // A show without a cell orders nothing but still clears the hidden byte.
    enemy->ai->hidden = true;
    orders.lines.clear();
    enemy->emit_show(orders, true, nullptr);
    EXPECT_EQ(orders.lines, (Lines{"tell seen"}));
    EXPECT_FALSE(enemy->ai->hidden);
    // Forced with a cell: the token shown, kept a tenth of a second, then the cell discarded.
    enemy->emit_hide(orders, nullptr);
    orders.lines.clear();
    enemy->emit_show(orders, true, nullptr);
    EXPECT_EQ(orders.lines, (Lines{"show " + id, "wait 0.1", "discard chain " + id, "tell seen"}));
    EXPECT_EQ(orders.tokens[orders.tokens.size() - 2], orders.tokens.back());
}

TEST_F(Presence, InsideAnActAction) {
    auto enemy = AddEnemy(shade, 2, 0);
    const std::string id = Hex(enemy->id);
    battletest::RecordingBuilder builder;
    enemy->update_presence_in_action(builder);
    EXPECT_EQ(builder.lines, (Lines{"hides " + id + " level 0"}));
    enemy->emit_hide_in_action(builder);
    EXPECT_EQ(builder.lines.size(), 1u);
    enemy->emit_show_in_action(builder, true);
    EXPECT_EQ(builder.lines, (Lines{"hides " + id + " level 0", "show " + id, "timed discard", "discard"}));
    EXPECT_FALSE(enemy->presence_cell);
    EXPECT_FALSE(enemy->ai->hidden);
}

TEST_F(Presence, TheWatchListTakesTrackedUnitsOnce) {
    auto enemy = AddEnemy(shade, 9, 9);
    auto untracked = AddEnemy(rat, 2, 0);
    EXPECT_EQ(enemy->watch_state, -1);
    EXPECT_EQ(untracked->watch_state, 1);
    enemy->update_presence(orders, false, nullptr);
    enemy->update_presence(orders, false, nullptr);
    orders.lines.clear();
    untracked->update_presence(orders, true, nullptr);
    ASSERT_EQ(presence_watch_list().size(), 1u);
    EXPECT_EQ(presence_watch_list().front().lock(), enemy);
    EXPECT_TRUE(orders.lines.empty()) << "an untracked unit orders nothing";
}

TEST_F(Presence, ValetsMeetOtherUnitsAndHideByTheirPassives) {
    auto valet = AddValet(wisp, 0, 5);
    ASSERT_TRUE(valet->tracked);
    EXPECT_DOUBLE_EQ(valet->passive_91_value(), 7.0);
    EXPECT_EQ(valet->presence_decision(false), 2) << "nothing near: shown";
    auto enemy = AddEnemy(rat, 3, 5);
    auto other_valet = AddValet(wisp, 1, 5); // the player side never counts
    (void)other_valet;
    EXPECT_EQ(valet->presence_decision(false), 1);
    EXPECT_EQ(valet->contact_unit.lock(), enemy);
    enemy->set_life(0.0, false);
    EXPECT_EQ(valet->presence_decision(true), 2);
    // The player's passive 29 drops the hide level.
    player->add_condition_passives(info::condition_row(swift)->data(), 1);
    EXPECT_DOUBLE_EQ(valet->passive_91_value(), 0.0);
    EXPECT_TRUE(valet->is_present());
}

} // namespace

} // namespace Presence_test
