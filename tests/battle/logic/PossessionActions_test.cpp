// The appraisal, the item theft and the money theft: a party that holds only a worn cursed sword or an item
// of a group without a weight keeps everything; a thief takes one piece of a stack; the weighted draw walks
// the shuffled candidates on the theft stream; an enemy not robbed yet yields loot or a drop to either kind
// of thief and is marked robbed only on success; money moves up to the victim's purse and the thief's
// ceiling; the appraisal knows every item at once or one drawn on the curse stream.
#include "battle/act/action_t.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/possession_actions.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/Items.h"
#include "data/StatusRecords.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace PossessionActions_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
namespace btText = quillon::btText;
namespace Xorshift = quillon::Xorshift;

constexpr int32_t hero = 0x20000011, valet = 0x20000012, thief = 0x20000031, picky = 0x20000032,
                  mark = 0x20000033;
constexpr int32_t sword = 0x02000101, potion = 0x02000201, herb = 0x02000202, gem = 0x02000203;

class Possession : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870961, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870962, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "flags72": 2},
            {"id": 536870963, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 33554689, "type": 7, "group": 553648160},
            {"id": 33554945, "type": 6, "group": 553648224, "item_flags": 1},
            {"id": 33554946, "type": 6, "group": 553648281, "item_flags": 1},
            {"id": 33554947, "type": 6, "group": 553648226}])");
        files.set(u"btText",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btText.json")));
        btText::reset();
        SetConfig({{9, "99999999"}});
        UsePictureFloor({"#######", "#11111#", "#11111#", "#######"});
        Items().clear();
        data::set_ivalue(3, 0);
        data::dungeon().edit().seed[theft_seed].x = 0x1234567u;
        data::dungeon().edit().seed[curse_seed].x = 0x7654321u;
    }
    void TearDown() override {
        Items().clear();
        data::set_ivalue(3, 0);
        set_floor_item_candidates_for_testing(nullptr);
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    static std::vector<data::item_t>& Items() {
        return data::item_section(data::item_list_id_t::items).get_for_change().items;
    }
    static data::item_t Item(int32_t id, int32_t count_or_owner, uint32_t extra_flags = 0) {
        data::item_t item;
        item.id = id;
        item.info = data::item_row_of(id);
        item.flags = data::item_flag::identified | extra_flags;
        if (id == sword)
            item.flags |= data::item_flag::unique;
        item.words[0] = count_or_owner;
        return item;
    }
    // The action of a kind carried out by the actor on the target at hit state 2.
    bool Run(int32_t kind, unit::unit_t& actor_unit, unit::unit_t& target_unit, fighter_t** victim = nullptr,
             const uint8_t* row = nullptr) {
        actor =
            std::make_unique<fighter_t>(std::static_pointer_cast<unit::unit_t>(actor_unit.shared_object()));
        target =
            std::make_unique<fighter_t>(std::static_pointer_cast<unit::unit_t>(target_unit.shared_object()));
        if (victim)
            *victim = target.get();
        action =
            make_action(&record, actor.get(), &identified, nullptr, row ? row : rows.Row(kind, {}), nullptr);
        act::subject_t& s = action->subject_of(target_unit);
        s.count_a = 2;
        return action->apply(s, *target);
    }
    std::vector<std::u16string> Lines() { return battletest::LogLines(record); }
    static std::u16string Text(int32_t id) { return btText::expand(id).text; }

    battletest::EffectRows rows;
    act::action_t record;
    std::set<int32_t> identified;
    std::unique_ptr<fighter_t> actor, target;
    std::unique_ptr<action_t> action;
};

TEST_F(Possession, APartyWithNothingTakeableKeepsEverything) {
    struct case_t {
        const char* what;
        data::item_t item;
    } cases[] = {
        {"a worn cursed sword", Item(sword, hero, data::item_flag::lock)},
        {"an item of a group without weight", Item(herb, 1)},
    };
    for (const case_t& c : cases) {
        Items() = {c.item};
        auto player = AddPlayer(hero, 1, 1);
        auto enemy = AddEnemy(thief, 2, 1);
        record.suborders.clear();
        fighter_t* victim = nullptr;
        EXPECT_FALSE(Run(37, *enemy, *player, &victim)) << c.what;
        ASSERT_EQ(Items().size(), 1u) << c.what;
        EXPECT_EQ(Items()[0].words[0], c.item.words[0]) << c.what;
        EXPECT_TRUE(enemy->enemy_state().carried.empty()) << c.what;
        EXPECT_FALSE(victim->item_stolen) << c.what;
        // The cursed sword is nothing to take for the usage rule either; the item without weight still counts
        // there, as for the hit test.
        EXPECT_EQ(steal_usage_rule(*enemy, *player, rows.Row(37, {}), 0), c.item.id == sword ? 1 : 0)
            << c.what;
        Battle().units.clear();
    }
}

TEST_F(Possession, AThiefTakesOnePieceOfAStackAndRuns) {
    Items() = {Item(potion, 5)};
    auto player = AddPlayer(hero, 1, 1);
    auto enemy = AddEnemy(thief, 2, 1);
    EXPECT_EQ(steal_usage_rule(*enemy, *player, rows.Row(37, {}), 0), 0);
    fighter_t* victim = nullptr;
    ASSERT_TRUE(Run(37, *enemy, *player, &victim));
    ASSERT_EQ(Items().size(), 1u);
    EXPECT_EQ(Items()[0].stack(), 4);
    ASSERT_EQ(enemy->enemy_state().carried.size(), 1u);
    EXPECT_EQ(enemy->enemy_state().carried.front().id, potion);
    EXPECT_EQ(enemy->enemy_state().carried.front().stack(), 1);
    EXPECT_TRUE(victim->item_stolen);
    EXPECT_GE(enemy->get_ai()->escape_counter, 10);
    btText::message_t line = btText::expand(87);
    enemy->enemy_state().carried.front().count_suffix(line.text);
    EXPECT_EQ(Lines(), std::vector<std::u16string>{line.text});
    // Holding something now, an enemy without the grabbing flag cannot steal again.
    EXPECT_FALSE(can_steal(*enemy, *player));
}

TEST_F(Possession, TheDrawWalksTheShuffledCandidatesOnTheTheftStream) {
    // Worn equipment weighs 20, the guarded group 20, the gem 1: the draw decides among three.
    for (uint32_t seed : {1u, 77u, 0xBEEFu, 0x13579u}) {
        Items() = {Item(sword, hero), Item(potion, 1), Item(gem, 1)};
        auto player = AddPlayer(hero, 1, 1);
        auto enemy = AddEnemy(thief, 2, 1);
        data::dungeon().edit().seed[theft_seed].x = seed;
        // The same walk on a copy of the stream.
        Xorshift::xorshift_t<32> copy = data::dungeon().get().seed[theft_seed];
        std::vector<std::pair<int32_t, double>> expected = {{sword, 20.0}, {potion, 20.0}, {gem, 1.0}};
        Xorshift::shuffle31(expected.begin(), expected.end(), copy);
        double u = Xorshift::canonical32(copy) * 41.0;
        int32_t pick = 0;
        for (const auto& [id, w] : expected) {
            if (w > u) {
                pick = id;
                break;
            }
            u -= w;
        }
        ASSERT_TRUE(Run(37, *enemy, *player));
        ASSERT_EQ(enemy->enemy_state().carried.size(), 1u) << seed;
        EXPECT_EQ(enemy->enemy_state().carried.front().id, pick) << seed;
        EXPECT_EQ(Items().size(), 2u) << seed;
        if (pick == sword) {
            EXPECT_EQ(enemy->enemy_state().carried.front().owner(), 0) << "the sword is taken off first";
        }
        EXPECT_EQ(data::dungeon().get().seed[theft_seed].x, copy.x) << seed;
        Battle().units.clear();
    }
}

TEST_F(Possession, TheFloorsItemCandidatesOfAGroupComeFromItsDropTableAtItsLevel) {
    // Every row on floors 1 to 99; the rate runs from the first value at level 1 to the second at 11.
    SetTable(u"btDropped", "dropped", R"([
        {"id": 33554945, "first_floor": 1, "last_floor": 99, "floor_step": 1,
         "segments": [1, 11, 10, 30, 0, 0, 0, 0], "style_bits": 0},
        {"id": 33554947, "first_floor": 1, "last_floor": 99, "floor_step": 1,
         "segments": [1, 11, 40, 40, 0, 0, 0, 0], "style_bits": 0},
        {"id": 33554946, "first_floor": 1, "last_floor": 99, "floor_step": 1,
         "segments": [1, 11, 50, 50, 0, 0, 0, 0], "style_bits": 0},
        {"id": 33554689, "first_floor": 1, "last_floor": 99, "floor_step": 1,
         "segments": [1, 11, 0, 0, 0, 0, 0, 0], "style_bits": 0}])");
    EXPECT_TRUE(floor_item_candidates(&Battle(), 0x21000060).empty()) << "a battle without its floor record";
    Battle().stage_record =
        std::make_unique<std::array<int32_t, 7>>(std::array<int32_t, 7>{6, 0, 0, 0, 0, 0, 0});
    struct case_t {
        int32_t group;
        int32_t item; // 0: none
        double weight;
    } cases[] = {
        {0x21000060, potion, 0.2}, {0x21000062, gem, 0.4}, {0x21000020, 0, 0.0}, {0x21000077, 0, 0.0}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.group);
        const weighted_table_t table = floor_item_candidates(&Battle(), c.group);
        if (c.item == 0) {
            EXPECT_TRUE(table.empty()) << "a rate of 0 at this level, or no row of the group";
            continue;
        }
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0].value, c.item);
        EXPECT_DOUBLE_EQ(table[0].weight, c.weight);
    }
    set_floor_item_candidates_for_testing([](int32_t) { return weighted_table_t{{2.0, sword}}; });
    ASSERT_EQ(floor_item_candidates(&Battle(), 0x21000060).size(), 1u);
    EXPECT_EQ(floor_item_candidates(&Battle(), 0x21000060)[0].value, sword)
        << "an installed list comes first";
}

TEST_F(Possession, AnEnemyNotRobbedYetYieldsLootOrADropToEitherThief) {
    SetConfig({{9, "99999999"}, {97, "1.0"}});
    set_floor_item_candidates_for_testing([](int32_t) { return weighted_table_t{{2.0, gem}}; });
    struct case_t {
        int32_t thief_row;
        int32_t expected;
    } cases[] = {
        {valet, gem},    // the loot draw for a thief without the restriction
        {picky, potion}, // the drop fallback for a restricted one
    };
    for (const case_t& c : cases) {
        auto mark_unit = AddEnemy(mark, 1, 1);
        Battle().drop_candidates = {{1.0, potion}};
        Battle().drop_total = 1.0;
        auto thief_unit = c.thief_row == valet
                              ? std::static_pointer_cast<unit::unit_t>(AddValet(valet, 2, 1))
                              : std::static_pointer_cast<unit::unit_t>(AddEnemy(picky, 2, 1));
        EXPECT_FALSE(mark_unit->get_ai()->robbed());
        EXPECT_EQ(steal_usage_rule(*thief_unit, *mark_unit, rows.Row(37, {}), 0), 0) << c.thief_row;
        fighter_t* victim = nullptr;
        ASSERT_TRUE(Run(37, *thief_unit, *mark_unit, &victim)) << c.thief_row;
        EXPECT_TRUE(mark_unit->get_ai()->robbed());
        EXPECT_TRUE(victim->item_stolen);
        if (c.thief_row == valet) {
            ASSERT_EQ(Items().size(), 1u);
            EXPECT_EQ(Items()[0].id, c.expected);
        } else {
            auto* e = dynamic_cast<unit::enemy_unit_t*>(thief_unit.get());
            ASSERT_EQ(e->enemy_state().carried.size(), 1u);
            EXPECT_EQ(e->enemy_state().carried.front().id, c.expected);
        }
        // Robbed and empty-handed: nothing more for anyone.
        EXPECT_EQ(steal_usage_rule(*thief_unit, *mark_unit, rows.Row(37, {}), 0), 1);
        Items().clear();
        Battle().units.clear();
    }
}

TEST_F(Possession, ATheftThatFindsNothingLeavesTheEnemyUnrobbed) {
    SetConfig({{9, "99999999"}, {97, "0.0"}});
    auto mark_unit = AddEnemy(mark, 1, 1);
    Battle().drop_candidates.clear();
    Battle().drop_total = 0.0;
    auto thief_unit = AddValet(valet, 2, 1);
    EXPECT_FALSE(Run(37, *thief_unit, *mark_unit));
    EXPECT_FALSE(mark_unit->get_ai()->robbed());
    EXPECT_TRUE(Items().empty());
    // A carried item goes to the thief of the player's side.
    mark_unit->push_carried_item(Item(gem, 1));
    ASSERT_TRUE(Run(37, *thief_unit, *mark_unit));
    EXPECT_TRUE(mark_unit->get_ai()->robbed());
    ASSERT_EQ(Items().size(), 1u);
    EXPECT_EQ(Items()[0].id, gem);
}

TEST_F(Possession, MoneyMovesUpToThePurseAndTheCeiling) {
    const uint8_t* fifty = rows.Row(62, {{32, 0}, {36, 50}});
    // An enemy takes 30 of a row amount of 50 from a purse of 30.
    data::set_ivalue(3, 30);
    auto player = AddPlayer(hero, 1, 1);
    auto enemy = AddEnemy(thief, 2, 1);
    EXPECT_EQ(take_usage_rule(*enemy, *player, fifty, 0), 0);
    fighter_t* victim = nullptr;
    ASSERT_TRUE(Run(62, *enemy, *player, &victim, fifty));
    EXPECT_EQ(party_money(), 0);
    EXPECT_EQ(enemy->enemy_state().takeable, 30);
    EXPECT_TRUE(victim->money_taken);
    btText::message_t line = btText::expand(217);
    line.put_num(30);
    EXPECT_EQ(Lines(), std::vector<std::u16string>{line.text});
    // Having taken money, it cannot take again.
    data::set_ivalue(3, 30);
    EXPECT_FALSE(can_take(*enemy, *player));
    EXPECT_EQ(take_usage_rule(*enemy, *player, fifty, 0), 1);

    // A valet 9 below the ceiling takes the enemy's 30 and gains 9; the enemy keeps the rest of its amount.
    data::set_ivalue(3, 99999990);
    auto helper = AddValet(valet, 3, 1);
    ASSERT_TRUE(Run(62, *helper, *enemy, nullptr, fifty));
    EXPECT_EQ(party_money(), 99999999);
    EXPECT_EQ(enemy->enemy_state().takeable, 21);
    EXPECT_EQ(money_room(*helper), 0);
    EXPECT_FALSE(can_take(*helper, *enemy));
}

TEST_F(Possession, AnAppraisalKnowsEverythingOrOneDrawnItem) {
    const auto unknown = [] {
        data::item_t item = Item(gem, 1);
        item.flags = data::item_flag::unidentified;
        return item;
    };
    auto player = AddPlayer(hero, 1, 1);
    player->set_life(100.0, false);
    // The whole list (a NaN rate).
    Items() = {unknown(), Item(potion, 2), unknown()};
    ASSERT_TRUE(Run(36, *player, *player, nullptr, rows.Row(36, {}, {{52, std::nanf("")}})));
    EXPECT_TRUE(Items()[0].is_identified());
    EXPECT_TRUE(Items()[2].is_identified());
    EXPECT_EQ(Lines().size(), 2u);
    EXPECT_EQ(data::identified_state_of(data::dungeon().edit(), gem).state, 2);

    // One drawn item (a rate of 1): two unknown kinds, the curse stream picks one.
    data::item_t other = Item(potion, 1);
    other.flags = data::item_flag::unidentified;
    Items() = {other, Item(sword, 0, data::item_flag::unidentified)};
    Items()[1].flags = data::item_flag::unique | data::item_flag::unidentified;
    record.suborders.clear();
    Xorshift::xorshift_t<32> copy = data::dungeon().get().seed[curse_seed];
    const int32_t pick = Xorshift::uniform_below32(copy, 2);
    ASSERT_TRUE(Run(36, *player, *player, nullptr, rows.Row(36, {}, {{52, 1.0f}})));
    EXPECT_TRUE(Items()[size_t(pick)].is_identified());
    EXPECT_FALSE(Items()[size_t(1 - pick)].is_identified());
    EXPECT_EQ(data::dungeon().get().seed[curse_seed].x, copy.x);

    // Nothing left to know: text 147 and no draw.
    Items() = {Item(potion, 1)};
    record.suborders.clear();
    EXPECT_FALSE(Run(36, *player, *player, nullptr, rows.Row(36, {}, {{52, 0.5f}})));
    EXPECT_EQ(data::dungeon().get().seed[curse_seed].x, copy.x);
}

TEST_F(Possession, TheFactoryAndTheUsageTableKnowTheKinds) {
    auto player = AddPlayer(hero, 1, 1);
    fighter_t a(player);
    EXPECT_NE(dynamic_cast<appraise_t*>(
                  make_action(&record, &a, &identified, nullptr, rows.Row(36, {}), nullptr).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<steal_t*>(
                  make_action(&record, &a, &identified, nullptr, rows.Row(37, {}), nullptr).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<take_t*>(
                  make_action(&record, &a, &identified, nullptr, rows.Row(62, {}), nullptr).get()),
              nullptr);
    EXPECT_EQ(usage_rule_of(37), &steal_usage_rule);
    EXPECT_EQ(usage_rule_of(62), &take_usage_rule);
    // The player never steals, and a grabbing enemy on a second verdict is told to stop looking.
    EXPECT_FALSE(can_steal(*player, *player));
    auto grabber = AddEnemy(thief, 2, 1, 1, 0x200);
    EXPECT_EQ(steal_usage_rule(*grabber, *player, rows.Row(37, {}), 1), 2);
}

} // namespace

} // namespace PossessionActions_test
