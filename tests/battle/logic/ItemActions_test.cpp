// The refine and the append on the acting unit's equipped items: a refine past the cap stores the cap, an
// item at the cap logs and touches nothing, a negative refine lowers it silently, no matching item answers
// false; the append rolls onto every equipped weapon with a line each and does nothing when switched off. The
// cremation burns from the acting player's own bag or from a struck player and struck enemies, sparing the
// scroll being read while it is the last, one line and one burning per id and owner.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/item_actions.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/StatusRecords.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace ItemActions_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
namespace btText = quillon::btText;

constexpr int32_t wearer = 0x20000011, sword = 0x02000101, mail = 0x02000102;

class ItemActions : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 33554689, "type": 7}, {"id": 33554690, "type": 8}])");
        UseDemoTexts();
        UsePictureFloor({"#####", "#111#", "#####"});
        data::item_section(data::item_list_id_t::items).get_for_change().items.clear();
        unit = AddUnit(wearer, 1, 1, 0x01);
    }
    void TearDown() override {
        data::item_section(data::item_list_id_t::items).get_for_change().items.clear();
        BattleBench::TearDown();
    }
    data::item_t& Give(int32_t id, int32_t owner, int32_t level) {
        data::item_t item;
        item.id = id;
        item.info = data::item_row_of(id);
        item.flags = data::item_flag::unique | data::item_flag::identified;
        item.owner() = owner;
        item.level() = level;
        auto& items = data::item_section(data::item_list_id_t::items).get_for_change().items;
        items.push_back(item);
        return items.back();
    }
    bool Run(int32_t kind, int32_t word32, int32_t word36) {
        fighter_t actor(unit);
        std::array<uint8_t, 88> row{};
        std::memcpy(row.data() + 28, &kind, 4);
        std::memcpy(row.data() + 32, &word32, 4);
        std::memcpy(row.data() + 36, &word36, 4);
        auto action = make_action(&record, &actor, &identified, nullptr, row.data(), nullptr);
        fighters_t none;
        return dynamic_cast<has_global_before_compute_t&>(*action).before_compute(none);
    }
    size_t Lines() {
        size_t n = 0;
        for (const auto& order : record.suborders)
            n += dynamic_cast<act::show_log_t<4>*>(order.get()) != nullptr;
        return n;
    }
    const data::item_t& At(size_t i) {
        return data::item_section(data::item_list_id_t::items).get().items.at(i);
    }

    std::shared_ptr<battletest::BenchUnit> unit;
    act::action_t record;
    std::set<int32_t> identified;
};

TEST_F(ItemActions, ARefineStopsAtTheCapAndSaysByHowMuch) {
    SetConfig({{10, "12"}});
    Give(mail, wearer, 3);
    Give(sword, 0, 3); // not worn
    Give(sword, wearer, 9);
    EXPECT_TRUE(Run(14, 5, 7));
    EXPECT_EQ(At(2).level(), 12) << "9 + 5 stops at the cap";
    EXPECT_EQ(At(1).level(), 3);
    EXPECT_EQ(Lines(), 1u);

    struct case_t {
        int32_t amount, start, end;
        size_t lines;
        const char* why;
    } cases[] = {{4, 12, 12, 0, "at the cap: nothing to say"}, {-4, 12, 8, 0, "lowered silently"}};
    for (const case_t& c : cases) {
        record.suborders.clear();
        data::item_section(data::item_list_id_t::items).get_for_change().items[2].level() = c.start;
        const uint32_t before = data::revision();
        EXPECT_TRUE(Run(14, c.amount, 7)) << c.why;
        EXPECT_EQ(At(2).level(), c.end) << c.why;
        EXPECT_EQ(Lines(), c.lines) << c.why;
        EXPECT_EQ(data::revision() != before, c.start != c.end) << c.why;
    }
    EXPECT_FALSE(Run(14, 1, 9)) << "no worn item of the type";
}

TEST_F(ItemActions, TheAppendRollsOntoEveryWornWeapon) {
    Give(sword, wearer, 0);
    Give(mail, wearer, 0);
    Give(sword, wearer, 0);
    EXPECT_TRUE(Run(15, 41, 0));
    EXPECT_EQ(Lines(), 0u) << "switched off";
    EXPECT_TRUE(Run(15, 41, 1));
    EXPECT_EQ(Lines(), 2u) << "one line per weapon";
    EXPECT_TRUE(At(0).has_append(41) || (At(0).flags & data::item_flag::lock));
}

} // namespace

// ---- cremation ----

namespace cremation {

namespace unit = quillon::battle::unit;
namespace Xorshift = quillon::Xorshift;

constexpr int32_t hero = 0x20000011, imp = 0x20000031;
constexpr int32_t scroll = 0x02000201, leaf = 0x02000202, stone = 0x02000203; // two burnables, one not

class Cremation : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870961, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 33554945, "type": 6, "group": 553648226},
            {"id": 33554946, "type": 6, "group": 553648226},
            {"id": 33554947, "type": 6, "group": 553648225}])");
        UseDemoTexts();
        UsePictureFloor({"######", "#1111#", "######"});
        PartyItems().clear();
        data::dungeon().edit().seed[cremation_seed].x = 0x2468ACEu;
    }
    void TearDown() override {
        PartyItems().clear();
        BattleBench::TearDown();
    }
    // The pieces of an id left in the bag.
    static int32_t Left(int32_t id) {
        int32_t n = 0;
        for (const data::item_t& item : PartyItems())
            n += item.id == id ? item.stack() : 0;
        return n;
    }
    // One use by `user` striking `struck`: byte 32 (own bag), the three chances; the request when given.
    bool Burn(unit::unit_t& user, std::vector<unit::unit_t*> struck, int32_t own_bag, float first, float more,
              float most, exec_request_t* request = nullptr) {
        fighter_t actor(std::static_pointer_cast<unit::unit_t>(user.shared_object()));
        std::vector<std::unique_ptr<fighter_t>> victims;
        fighters_t view;
        for (unit::unit_t* u : struck) {
            victims.push_back(
                std::make_unique<fighter_t>(std::static_pointer_cast<unit::unit_t>(u->shared_object())));
            view.push_back(victims.back().get());
        }
        const uint8_t* row =
            rows.Row(18, {{0, scroll}, {32, own_bag}}, {{52, first}, {56, more}, {60, most}});
        auto action = make_action(&record, &actor, &identified, request, row, nullptr);
        return dynamic_cast<has_global_before_compute_t&>(*action).before_compute(view);
    }
    template <class T> size_t Count() { return battletest::SubordersOf<T>(record).size(); }

    battletest::EffectRows rows;
    act::action_t record;
    std::set<int32_t> identified;
};

TEST_F(Cremation, OnlyTheActingPlayerLosesFromHisOwnBag) {
    PartyItems() = {IdentifiedStack(scroll, 5)};
    auto player = AddPlayer(hero, 1, 1);
    auto enemy = AddEnemy(imp, 2, 1);
    const uint32_t seed = data::dungeon().get().seed[cremation_seed].x;
    EXPECT_TRUE(Burn(*enemy, {player.get()}, 1, 1.0f, 0.0f, 0.0f)) << "an enemy reading it";
    EXPECT_EQ(Left(scroll), 5);
    EXPECT_EQ(data::dungeon().get().seed[cremation_seed].x, seed) << "no owner: the stream stays";
    EXPECT_TRUE(record.suborders.empty());

    EXPECT_TRUE(Burn(*player, {}, 1, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(Left(scroll), 4) << "one of the stack of five; the own bag never loses more than one";
    EXPECT_EQ(Count<act::show_log_t<3>>(), 1u);
    ASSERT_EQ(Count<act::burn_item_t<3>>(), 1u);
    const act::burn_item_t<3>& shown = *battletest::SubordersOf<act::burn_item_t<3>>(record)[0];
    EXPECT_EQ(shown.burnt, player->id);
    EXPECT_EQ(shown.item, scroll);
    EXPECT_NE(data::dungeon().get().seed[cremation_seed].x, seed) << "one step per use with an owner";
}

TEST_F(Cremation, AStruckPlayerLosesUpToThreeAndTheSingleStacksGo) {
    PartyItems() = {IdentifiedStack(scroll, 1), IdentifiedStack(stone, 3), IdentifiedStack(leaf, 1)};
    auto player = AddPlayer(hero, 1, 1);
    auto enemy = AddEnemy(imp, 2, 1);
    // Both further chances certain: a count of three, but only two burnables.
    EXPECT_TRUE(Burn(*enemy, {player.get()}, 0, 1.0f, 0.5f, 0.5f));
    EXPECT_EQ(Left(scroll), 0);
    EXPECT_EQ(Left(leaf), 0);
    ASSERT_EQ(PartyItems().size(), 1u) << "a burnt single piece leaves the bag";
    EXPECT_EQ(PartyItems()[0].id, stone);
    EXPECT_EQ(Count<act::show_log_t<6>>(), 2u) << "one line per id";
    EXPECT_EQ(Count<act::burn_item_t<6>>(), 2u);

    record.suborders.clear();
    EXPECT_TRUE(Burn(*enemy, {player.get()}, 0, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(record.suborders.empty()) << "the first chance failed";
}

TEST_F(Cremation, TheScrollBeingReadIsSparedWhileItIsTheLast) {
    auto player = AddPlayer(hero, 1, 1);
    struct case_t {
        int32_t read_left, other;
        int32_t read_after, other_after;
    } cases[] = {{1, 0, 1, 0}, {1, 2, 1, 1}};
    for (const case_t& c : cases) {
        PartyItems() = {IdentifiedStack(scroll, c.read_left)};
        if (c.other)
            PartyItems().push_back(IdentifiedStack(leaf, c.other));
        exec_request_t request = exec_request_t::for_listed_item(0, rows.Row(18, {{0, scroll}}), 0);
        EXPECT_TRUE(Burn(*player, {}, 1, 1.0f, 0.0f, 0.0f, &request));
        EXPECT_EQ(Left(scroll), c.read_after);
        EXPECT_EQ(Left(leaf), c.other_after);
    }
}

TEST_F(Cremation, EachStruckEnemyLosesByItsOwnCount) {
    auto player = AddPlayer(hero, 1, 1);
    auto first = AddEnemy(imp, 2, 1);
    auto second = AddEnemy(imp, 3, 1);
    auto bare = AddEnemy(imp, 4, 1);
    first->push_carried_item(IdentifiedStack(scroll, 4));
    second->push_carried_item(IdentifiedStack(stone, 1));
    second->push_carried_item(IdentifiedStack(leaf, 2));
    EXPECT_TRUE(Burn(*player, {first.get(), second.get(), bare.get()}, 0, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(first->enemy_state().carried.empty()) << "an enemy's burnt item goes whole";
    ASSERT_EQ(second->enemy_state().carried.size(), 1u);
    EXPECT_EQ(second->enemy_state().carried[0].id, stone);
    const auto lines = battletest::SubordersOf<act::burn_item_t<6>>(record);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->burnt, first->id);
    EXPECT_EQ(lines[1]->burnt, second->id);
    EXPECT_EQ(Count<act::show_log_t<6>>(), 2u);
}

} // namespace cremation

} // namespace ItemActions_test
