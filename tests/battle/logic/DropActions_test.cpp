// Items taken from the player: dropping carried items (how many, the keeping passive, fragile pieces that
// break with their lines), taking equipment off (only what the mask names and may come off), knocking it off
// next to him or across the floor by distance class, the hit roll made once per unit and use, and the rule of
// kind 32. A golden file keeps eight drops with a fragile stack from fixed streams.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/drop_actions.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/lower_t.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/StatusRecords.h"
#include "qlib/Xorshift.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <string>

namespace DropActions_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
namespace btText = quillon::btText;
namespace Xorshift = quillon::Xorshift;

constexpr int32_t hero = 0x20000011, imp = 0x20000031;
constexpr int32_t sword = 0x02000101, mail = 0x02000102, ring = 0x02000103, tonic = 0x02000201,
                  herb = 0x02000202, vial = 0x02000203;
constexpr int32_t keeper_source = 0x11000001;

class Drops : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        // The tonic and the vial are fragile (group 0x21000061), the herb is not.
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870961, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 33554689, "type": 7, "group": 553648160},
            {"id": 33554690, "type": 8, "group": 553648176},
            {"id": 33554691, "type": 9, "group": 553648192},
            {"id": 33554945, "type": 6, "group": 553648225},
            {"id": 33554946, "type": 6, "group": 553648208},
            {"id": 33554947, "type": 10, "group": 553648225}])");
        SetTable(u"btPassive", "passive", R"([{"source_id": 285212673, "kind": 12}])");
        UseDemoTexts();
        UsePictureFloor(
            {"#########", "#1111111#", "#1111111#", "#1111111#", "#1111111#", "#1111111#", "#########"});
        PartyItems().clear();
        data::status().get().hp = 100.0; // the player's life lives in the game state
        data::dungeon().edit().seed[item_order_seed].x = 0x13579BDu;
        data::dungeon().edit().seed[breakage_seed].x = 0x2468ACEu;
        data::dungeon().edit().seed[condition_seed].x = 0x1A2B3C4u;
        Xorshift::global_state = Xorshift::xorshift_t<128>();
    }
    void TearDown() override {
        PartyItems().clear();
        BattleBench::TearDown();
    }
    static data::item_t Worn(int32_t id, int32_t owner, bool locked = false) {
        data::item_t item;
        item.id = id;
        item.info = data::item_row_of(id);
        item.flags =
            data::item_flag::unique | data::item_flag::identified | (locked ? data::item_flag::lock : 0);
        item.owner() = owner;
        return item;
    }
    // The floor items lying on the floor.
    std::vector<std::shared_ptr<unit::litem_t>> FloorItems() {
        std::vector<std::shared_ptr<unit::litem_t>> out;
        for (const auto& entry : Battle().lowers.entries)
            if (auto item = std::dynamic_pointer_cast<unit::litem_t>(entry.second))
                out.push_back(item);
        return out;
    }
    // A per-target action of `kind` by `user` on `victim` at hit state 2; the subject's hit state after it.
    bool Apply(const uint8_t* row, unit::unit_t& user, unit::unit_t& victim, int32_t* hit_state = nullptr) {
        actor = std::make_unique<fighter_t>(std::static_pointer_cast<unit::unit_t>(user.shared_object()));
        target = std::make_unique<fighter_t>(std::static_pointer_cast<unit::unit_t>(victim.shared_object()));
        action = make_action(record.get(), actor.get(), &identified, nullptr, row, nullptr);
        act::subject_t& s = action->subject_of(victim);
        s.count_a = 2;
        const bool answer = action->apply(s, *target);
        if (hit_state)
            *hit_state = s.count_a;
        return answer;
    }
    // The knock-off by `user` with the player among the struck.
    bool KnockOff(const uint8_t* row, unit::unit_t& user, unit::unit_t& player) {
        actor = std::make_unique<fighter_t>(std::static_pointer_cast<unit::unit_t>(user.shared_object()));
        target = std::make_unique<fighter_t>(std::static_pointer_cast<unit::unit_t>(player.shared_object()));
        action = make_action(record.get(), actor.get(), &identified, nullptr, row, nullptr);
        fighters_t view{target.get()};
        return dynamic_cast<has_global_before_compute_t&>(*action).before_compute(view);
    }
    const std::vector<act::scatter_list_t::entry_t>& Shown() {
        static const std::vector<act::scatter_list_t::entry_t> none;
        return record->scatter_list ? record->scatter_list->entries : none;
    }

    void Fresh() { record = std::make_unique<act::action_t>(); }

    battletest::EffectRows rows;
    std::unique_ptr<act::action_t> record = std::make_unique<act::action_t>();
    std::set<int32_t> identified;
    std::unique_ptr<fighter_t> actor, target;
    std::unique_ptr<action_t> action;
};

TEST_F(Drops, TheCountBytesDecideHowManyCarriedItemsLeave) {
    struct case_t {
        int32_t low, high;
        size_t dropped;
    } cases[] = {{0, 0, 4}, {2, 2, 2}, {-3, -1, 4}};
    for (const case_t& c : cases) {
        Battle().lowers.entries.clear();
        Battle().units.clear();
        Fresh();
        PartyItems() = {IdentifiedStack(herb, 2), Worn(sword, hero), IdentifiedStack(tonic, 1),
                        IdentifiedStack(herb, 1), Worn(mail, 0)};
        auto player = AddPlayer(hero, 4, 3);
        auto enemy = AddEnemy(imp, 1, 1);
        EXPECT_TRUE(Apply(rows.Row(32, {{32, c.low}, {36, c.high}}), *enemy, *player));
        EXPECT_EQ(FloorItems().size(), c.dropped) << c.low << ".." << c.high;
        EXPECT_EQ(PartyItems().size(), 5u - c.dropped);
        EXPECT_TRUE(std::any_of(PartyItems().begin(), PartyItems().end(), [](const data::item_t& i) {
            return i.id == sword;
        })) << "the worn sword stays";
        ASSERT_EQ(Shown().size(), c.dropped);
        std::set<std::pair<int32_t, int32_t>> cells;
        for (const auto& e : Shown()) {
            EXPECT_EQ(e.kind, 0);
            EXPECT_EQ(e.landing_mode, 0) << "nothing fragile breaks without the chance";
            EXPECT_TRUE(cells.insert({e.target.x, e.target.y}).second) << "one item per cell";
            EXPECT_NE(std::make_pair(e.target.x, e.target.y), std::make_pair(4, 3)) << "never his own cell";
        }
        EXPECT_EQ(battletest::LogLines(*record).back(), btText::expand(104).text);
    }
}

TEST_F(Drops, ThePlayerWithTheKeepingPassiveKeepsHisItems) {
    struct case_t {
        int32_t trap_flag, hit_state;
    } cases[] = {{0, 1}, {7, 2}};
    for (const case_t& c : cases) {
        PartyItems() = {IdentifiedStack(herb, 2)};
        auto player = AddUnit(hero, 4, 3, 0x01);
        player->GrantSource(keeper_source);
        auto enemy = AddEnemy(imp, 1, 1);
        int32_t hit_state = 0;
        EXPECT_FALSE(Apply(rows.Row(32, {{40, c.trap_flag}}), *enemy, *player, &hit_state));
        EXPECT_EQ(hit_state, c.hit_state) << "trap flag " << c.trap_flag;
        EXPECT_EQ(PartyItems().size(), 1u);
        EXPECT_TRUE(FloorItems().empty());
        Battle().units.clear();
    }
}

TEST_F(Drops, FragilePiecesBreakWithTheirLines) {
    // Anything fragile breaks, three pieces at most (the weights leave only 3).
    SetConfig({{227, "1.0"}, {228, "0.0"}, {229, "0.0"}, {230, "5.0"}});
    struct case_t {
        data::item_t item;
        size_t left_on_floor;
        int32_t landing, text, broken;
        int32_t stack_after;
    } cases[] = {
        {IdentifiedStack(tonic, 5), 1, 2, 247, 3, 2},
        {Worn(vial, 0), 0, 1, 246, 1, 0},
    };
    for (const case_t& c : cases) {
        Battle().lowers.entries.clear();
        Battle().units.clear();
        Fresh();
        PartyItems() = {c.item};
        auto player = AddPlayer(hero, 4, 3);
        auto enemy = AddEnemy(imp, 1, 1);
        EXPECT_TRUE(Apply(rows.Row(32, {}), *enemy, *player));
        EXPECT_TRUE(PartyItems().empty());
        ASSERT_EQ(FloorItems().size(), c.left_on_floor);
        if (c.left_on_floor) {
            EXPECT_EQ(FloorItems()[0]->item.stack(), c.stack_after);
        }
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].landing_mode, c.landing);
        btText::message_t line = btText::expand(c.text);
        btText::coloured_text_id_name(line, c.item.id);
        if (c.broken >= 2)
            line.put_num(c.broken);
        EXPECT_EQ(std::u16string(Shown()[0].log_text.c_str()), line.text);
    }
}

TEST_F(Drops, UnequipTakesOffOnlyWhatTheMaskNamesAndMayComeOff) {
    PartyItems() = {Worn(sword, hero, true), Worn(mail, hero), Worn(ring, hero)};
    auto player = AddPlayer(hero, 4, 3);
    auto enemy = AddEnemy(imp, 1, 1);
    EXPECT_TRUE(Apply(rows.Row(70, {{32, 0b101}}, {{52, 1.0f}}), *enemy, *player));
    EXPECT_EQ(PartyItems()[0].owner(), hero) << "the locked sword stays on";
    EXPECT_EQ(PartyItems()[1].owner(), hero) << "the mask leaves the armour";
    EXPECT_EQ(PartyItems()[2].owner(), 0);
    EXPECT_EQ(battletest::SubordersOf<act::show_log_t<4>>(*record).size(), 1u);
    EXPECT_EQ(PartyItems().size(), 3u) << "taking off drops nothing";

    Fresh();
    EXPECT_FALSE(Apply(rows.Row(70, {{32, 0b101}}, {{52, 1.0f}}), *enemy, *player)) << "nothing left to take";
}

TEST_F(Drops, TheHitRollIsMadeOncePerUnitAndUse) {
    auto player = AddPlayer(hero, 4, 3);
    auto enemy = AddEnemy(imp, 1, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct case_t {
        float chance;
        bool hit;
        bool draws;
    } cases[] = {{0.0f, false, false}, {1.0f, true, false}, {nan, true, false}, {0.5f, true, true}};
    for (const case_t& c : cases) {
        PartyItems() = {Worn(sword, hero)};
        data::dungeon().edit().seed[condition_seed].x = 0x1A2B3C4u; // a draw of 0.5 and less
        auto made = make_action(record.get(), nullptr, &identified, nullptr,
                                rows.Row(70, {{32, 1}}, {{52, c.chance}}), nullptr);
        auto& test = dynamic_cast<has_is_hit_t&>(*made);
        fighter_t victim(player);
        const bool first = test.is_hit(victim);
        const uint32_t after_first = data::dungeon().get().seed[condition_seed].x;
        EXPECT_EQ(test.is_hit(victim), first) << c.chance;
        EXPECT_EQ(data::dungeon().get().seed[condition_seed].x, after_first) << "asked twice, drawn once";
        EXPECT_EQ(after_first != 0x1A2B3C4u, c.draws) << c.chance;
        if (!c.draws) {
            EXPECT_EQ(first, c.hit) << c.chance;
        }
        fighter_t other(enemy);
        EXPECT_FALSE(test.is_hit(other)) << "only the player";
    }
    PartyItems() = {Worn(sword, hero, true)};
    auto made = make_action(record.get(), nullptr, &identified, nullptr,
                            rows.Row(70, {{32, 1}}, {{52, 1.0f}}), nullptr);
    fighter_t victim(player);
    EXPECT_FALSE(dynamic_cast<has_is_hit_t&>(*made).is_hit(victim)) << "nothing that may come off";
}

TEST_F(Drops, KnockedOffEquipmentLandsNextToThePlayerOrAcrossTheFloor) {
    struct case_t {
        const char* what;
        int32_t far_word;
        bool by_player;
        int32_t on_own_cell; // the spiral starts on the player's own cell; the far classes put it fourth
    } cases[] = {{"near", 0, false, 1}, {"far", 1, false, 0}, {"far, the player himself", 1, true, 0}};
    for (const case_t& c : cases) {
        Battle().lowers.entries.clear();
        Battle().units.clear();
        Fresh();
        PartyItems() = {Worn(sword, hero), Worn(mail, hero), Worn(ring, hero), IdentifiedStack(herb, 1)};
        auto player = AddPlayer(hero, 4, 3);
        auto enemy = AddEnemy(imp, 1, 1);
        const uint32_t order_stream = data::dungeon().get().seed[item_order_seed].x;
        const uint8_t* row = rows.Row(68, {{32, 0b111}, {36, c.far_word}}, {{52, 1.0f}});
        EXPECT_TRUE(KnockOff(row, c.by_player ? static_cast<unit::unit_t&>(*player) : *enemy, *player));
        EXPECT_EQ(PartyItems().size(), 1u) << c.what;
        const auto items = FloorItems();
        ASSERT_EQ(items.size(), 3u) << c.what;
        std::set<std::pair<int32_t, int32_t>> cells;
        int32_t own = 0;
        for (const auto& item : items) {
            EXPECT_EQ(item->item.owner(), 0) << c.what;
            EXPECT_TRUE(cells.insert({item->x, item->z}).second) << c.what << ": two items on one cell";
            // Nothing else lies on the floor, so the nearest cells take all three.
            const int32_t d = std::max(std::abs(item->x - 4), std::abs(item->z - 3));
            EXPECT_LE(d, 1) << c.what;
            own += d == 0;
        }
        EXPECT_EQ(own, c.on_own_cell) << c.what;
        ASSERT_EQ(Shown().size(), 3u);
        EXPECT_EQ(Shown()[0].kind, 1) << "knocked-off flights";
        EXPECT_EQ(battletest::SubordersOf<act::show_log_t<4>>(*record).size(), 3u);
        EXPECT_EQ(data::ivalue_at(40), 1);
        EXPECT_EQ(data::dungeon().get().seed[item_order_seed].x, order_stream) << "the stored stream stays";
        data::set_ivalue(40, 0);
    }
}

TEST_F(Drops, FarCellsGoByDistanceClass) {
    // Cells one step away are all taken: the next item goes two steps away, and so on.
    PartyItems() = {Worn(sword, hero)};
    auto player = AddPlayer(hero, 4, 3);
    auto enemy = AddEnemy(imp, 1, 1);
    for (int32_t y = 2; y <= 4; ++y)
        for (int32_t x = 3; x <= 5; ++x)
            if (x != 4 || y != 3)
                AddItem(herb, x, y);
    EXPECT_TRUE(KnockOff(rows.Row(68, {{32, 1}, {40, 1}}, {{52, 1.0f}}), *enemy, *player));
    ASSERT_EQ(Shown().size(), 1u);
    const auto cell = Shown()[0].target;
    EXPECT_EQ(std::max(std::abs(cell.x - 4), std::abs(cell.y - 3)), 2);
}

TEST_F(Drops, TheDropRuleWantsALivingPlayerWithSomethingLoose) {
    auto player = AddPlayer(hero, 4, 3);
    auto enemy = AddEnemy(imp, 1, 1);
    const usage_rule_t rule = usage_rule_of(32);
    ASSERT_NE(rule, nullptr);
    struct case_t {
        std::vector<data::item_t> bag;
        bool at_enemy;
        int32_t answer;
    } cases[] = {{{IdentifiedStack(herb, 1)}, false, 0},
                 {{Worn(sword, hero)}, false, 2},
                 {{}, false, 2},
                 {{Worn(mail, 0)}, false, 0},
                 {{IdentifiedStack(herb, 1)}, true, 2}};
    for (const case_t& c : cases) {
        PartyItems() = c.bag;
        EXPECT_EQ(
            rule(*enemy, c.at_enemy ? static_cast<unit::unit_t&>(*enemy) : *player, rows.Row(32, {}), 0),
            c.answer);
    }
}

// Eight drops of a mixed bag with a fragile stack from fixed streams: where each lands, what broke, and the
// streams afterwards.
TEST_F(Drops, EightDropsGolden) {
    SetConfig({{227, "0.75"}, {228, "1.0"}, {229, "2.0"}, {230, "1.0"}});
    std::ostringstream text;
    for (int round = 0; round < 8; ++round) {
        Battle().lowers.entries.clear();
        Battle().units.clear();
        Fresh();
        PartyItems() = {IdentifiedStack(tonic, 4), IdentifiedStack(herb, 3), Worn(sword, hero),
                        IdentifiedStack(vial, 2),  IdentifiedStack(herb, 1), Worn(ring, 0)};
        auto player = AddPlayer(hero, 2 + round % 4, 2 + round / 4);
        auto enemy = AddEnemy(imp, 1, 5);
        data::dungeon().edit().seed[item_order_seed].x = 0x1000193u * uint32_t(round + 1);
        data::dungeon().edit().seed[breakage_seed].x = 0x2000135u * uint32_t(round + 3);
        Xorshift::global_state = Xorshift::xorshift_t<128>();
        Apply(rows.Row(32, {{32, round % 3}, {36, 4}}), *enemy, *player);
        text << "round " << round << " at " << player->area.low.x << "," << player->area.low.y << "\n";
        for (const auto& e : Shown()) {
            const auto* item = static_cast<const unit::litem_t*>(e.release.get());
            text << "  " << std::hex << item->item.id << std::dec << " -> " << e.target.x << "," << e.target.y
                 << " landing " << e.landing_mode << " stack " << item->item.stack() << "\n";
        }
        text << "  bag " << PartyItems().size() << " order " << data::dungeon().get().seed[item_order_seed].x
             << " break " << data::dungeon().get().seed[breakage_seed].x << "\n";
    }
    floortest::ExpectGoldenText("item_drops.txt", text.str());
}

} // namespace

} // namespace DropActions_test
