// Forgetting: the floor forgotten keeps only the detection bits 0x40 and 0x80 and the floor's own, hides the
// traps again but the one that set it off, and refuses a floor shown whole; identified items forgotten down
// to the count the row asks (the first one before the count is looked at), all of them when two or fewer are
// known; the rule of kind 29; a non-player unit learning the floor's rooms.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/floor_detection.h"
#include "battle/logic/actions/forget_actions.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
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

#include <algorithm>
#include <array>
#include <string>

namespace ForgetActions_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
namespace btText = quillon::btText;
namespace Xorshift = quillon::Xorshift;

constexpr int32_t hero = 0x20000011, imp = 0x20000031, ward = 0x20000032;
constexpr int32_t snare = 0x01000006, herb = 0x02000201, known_herb = 0x02000202, sword = 0x02000101;

class Forgetting : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        // The second herb row is known by nature (byte 68 bit 0) and never forgotten; the ward is protected.
        SetTable(u"btUnit", "unit", R"([
            {"id": 16777222, "type": 3, "flags71": 1},
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870961, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870962, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "flags70": 2},
            {"id": 33554689, "type": 7},
            {"id": 33554945, "type": 6},
            {"id": 33554946, "type": 6, "item_flags": 1}])");
        UseDemoTexts();
        UsePictureFloor({"########", "#111#22#", "#111#22#", "########"});
        PartyItems().clear();
        data::status().get().hp = 100.0; // the player's life lives in the game state
        Xorshift::global_state = Xorshift::xorshift_t<128>();
    }
    void TearDown() override {
        PartyItems().clear();
        BattleBench::TearDown();
    }
    static data::item_t Known(int32_t id) {
        data::item_t item;
        item.id = id;
        item.info = data::item_row_of(id);
        item.flags = data::item_flag::identified | (id == sword ? data::item_flag::unique : 0);
        item.words[0] = id == sword ? 0 : 1; // not worn; a stack of one
        return item;
    }
    static size_t KnownCount() {
        return size_t(std::count_if(PartyItems().begin(), PartyItems().end(), &forgettable));
    }
    bool Forget(const uint8_t* row, unit::unit_t& user, exec_request_t* request = nullptr) {
        fighter_t actor(std::static_pointer_cast<unit::unit_t>(user.shared_object()));
        auto action = make_action(&record, &actor, &identified, request, row, nullptr);
        fighters_t none;
        return dynamic_cast<has_global_before_compute_t&>(*action).before_compute(none);
    }
    bool Apply(const uint8_t* row, unit::unit_t& user, unit::unit_t& victim) {
        fighter_t actor(std::static_pointer_cast<unit::unit_t>(user.shared_object()));
        fighter_t target(std::static_pointer_cast<unit::unit_t>(victim.shared_object()));
        auto action = make_action(&record, &actor, &identified, nullptr, row, nullptr);
        act::subject_t& s = action->subject_of(victim);
        s.count_a = 2;
        return action->apply(s, target);
    }

    battletest::EffectRows rows;
    act::action_t record;
    std::set<int32_t> identified;
};

// ---- the floor ----

TEST_F(Forgetting, TheFloorForgottenKeepsOnlyTheSpecialDetectionBits) {
    auto player = AddPlayer(hero, 1, 1);
    quillon::battle::condition_record_t& floor = Battle().condition_record;
    struct case_t {
        uint8_t own, lasting;
        uint32_t after;
        size_t lines;
    } cases[] = {{0x00, 0xC3, 0xC0, 2}, {0x01, 0x83, 0x81, 1}, {0x00, 0x04, 0x00, 1}};
    for (const case_t& c : cases) {
        record.suborders.clear();
        floor.base[0] = c.own;
        lasting_detection(floor) = c.lasting;
        floor.pairs = {{3, 0x02}};
        floor_range_value(floor) = 4;
        floor.recompute();
        EXPECT_TRUE(Forget(rows.Row(27, {}), *player));
        EXPECT_EQ(floor.combined, c.after);
        EXPECT_TRUE(floor.pairs.empty());
        EXPECT_EQ(floor_range_value(floor), 0);
        // Text 113 only when the whole view was lost.
        EXPECT_EQ(battletest::LogLines(record).size(), c.lines) << int(c.lasting);
    }
}

TEST_F(Forgetting, TrapsHideAgainButTheOneThatSetItOff) {
    auto player = AddPlayer(hero, 1, 1);
    auto under = AddTrap(snare, 1, 1);
    auto far = AddTrap(snare, 3, 2);
    const uint8_t* snare_row = under->row;
    struct case_t {
        const char* what;
        int32_t trap_object;
        bool by_trap;
        bool under_hidden, far_hidden;
    } cases[] = {{"a scroll", 0, false, true, true},
                 {"the trap by id", -1, true, true, false},
                 {"a trap of the row under the actor", 0, true, false, true}};
    for (const case_t& c : cases) {
        under->ext = far->ext = false;
        record.suborders.clear();
        exec_request_t request(rows.Row(27, {}), 0, {}, false);
        if (c.by_trap) {
            request.trap_row = snare_row;
            request.trap_object = c.trap_object < 0 ? far->id : 0;
        }
        EXPECT_TRUE(Forget(rows.Row(27, {}), *player, &request)) << c.what;
        EXPECT_EQ(under->ext, c.under_hidden) << c.what;
        EXPECT_EQ(far->ext, c.far_hidden) << c.what;
        const auto hides = battletest::SubordersOf<act::ignite_actor_t>(record);
        EXPECT_EQ(hides.size(), size_t(c.under_hidden) + size_t(c.far_hidden)) << c.what;
        const auto markers = battletest::SubordersOf<act::reset_marker_t>(record);
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers[0]->marker->size(), 2u) << "the floor objects";
        EXPECT_EQ(std::count(record.user.values.begin(), record.user.values.end(), 13), c.by_trap ? 1 : 0);
        record.user.values.clear();
    }
}

TEST_F(Forgetting, AFloorShownWholeOrATrapWithoutEffectsForgetsNothing) {
    auto player = AddPlayer(hero, 1, 1);
    lasting_detection(Battle().condition_record) = 0x03;
    Battle().condition_record.recompute();
    auto trap = AddTrap(snare, 1, 1);
    exec_request_t request(rows.Row(27, {}), 0, {}, false);
    request.trap_row = trap->row;
    request.trap_effects = 0;
    EXPECT_FALSE(Forget(rows.Row(27, {}), *player, &request));

    std::array<uint8_t, 196> difficulty{};
    difficulty[192] = 0x01;
    Battle().difficulty = quillon::info::difficultyinf_t(difficulty.data());
    request.trap_effects = 1;
    EXPECT_FALSE(Forget(rows.Row(27, {}), *player, &request));
    EXPECT_EQ(lasting_detection(Battle().condition_record), 0x03);
    EXPECT_EQ(record.user.values, std::vector<int32_t>{14})
        << "the player's word on a floor he cannot forget";
}

// ---- items ----

TEST_F(Forgetting, ItemsAreForgottenDownToTheRowsCount) {
    auto player = AddPlayer(hero, 1, 1);
    auto enemy = AddEnemy(imp, 2, 1);
    struct case_t {
        int32_t count;
        size_t known_after;
    } cases[] = {{-1, 3}, {2, 4}, {0, 5}, {9, 0}};
    for (const case_t& c : cases) {
        record.suborders.clear();
        PartyItems() = {Known(herb), Known(herb), Known(herb),      Known(herb),
                        Known(herb), Known(herb), Known(known_herb)};
        EXPECT_TRUE(Apply(rows.Row(29, {{32, c.count}, {36, c.count}}), *enemy, *player));
        EXPECT_EQ(KnownCount(), c.known_after) << "count " << c.count;
        EXPECT_TRUE(PartyItems().back().is_identified()) << "a row known by nature stays known";
        EXPECT_EQ(battletest::LogLines(record).size(), 1u);
    }
}

TEST_F(Forgetting, WithTwoOrFewerKnownEveryItemThatTakesPartIsForgotten) {
    auto player = AddPlayer(hero, 1, 1);
    auto enemy = AddEnemy(imp, 2, 1);
    data::item_t unknown = Known(herb);
    unknown.flags = data::item_flag::unidentified;
    data::item_t worn = Known(sword);
    worn.owner() = hero;
    PartyItems() = {Known(herb), unknown, worn, Known(sword)};
    EXPECT_TRUE(Apply(rows.Row(29, {{32, 5}}), *enemy, *player));
    EXPECT_FALSE(PartyItems()[0].is_identified());
    EXPECT_EQ(PartyItems()[1].flags & data::item_flag::identification, data::item_flag::unidentified);
    EXPECT_TRUE(PartyItems()[2].is_identified()) << "a worn item stays known";
    EXPECT_FALSE(PartyItems()[3].is_identified());

    PartyItems().clear();
    record.suborders.clear();
    EXPECT_TRUE(Apply(rows.Row(29, {}), *enemy, *player)) << "nothing to forget still tells it";
    EXPECT_EQ(battletest::LogLines(record).size(), 1u);
    EXPECT_FALSE(Apply(rows.Row(29, {}), *player, *enemy)) << "only the player forgets";
}

TEST_F(Forgetting, TheForgetRuleWantsAnUnprotectedPlayerWithSomethingKnown) {
    auto player = AddPlayer(hero, 1, 1);
    auto enemy = AddEnemy(imp, 2, 1);
    auto guarded = AddUnit(ward, 3, 1, 0x01);
    const usage_rule_t rule = usage_rule_of(29);
    ASSERT_NE(rule, nullptr);
    PartyItems() = {Known(herb)};
    EXPECT_EQ(rule(*enemy, *player, rows.Row(29, {}), 0), 0);
    EXPECT_EQ(rule(*enemy, *guarded, rows.Row(29, {}), 0), 2);
    EXPECT_EQ(rule(*enemy, *enemy, rows.Row(29, {}), 0), 2);
    PartyItems() = {Known(known_herb)};
    EXPECT_EQ(rule(*enemy, *player, rows.Row(29, {}), 0), 2);
}

// ---- learning the floor ----

TEST_F(Forgetting, ANonPlayerUnitLearnsTheRoomsAndThePlayerNothing) {
    auto player = AddPlayer(hero, 1, 1);
    auto enemy = AddEnemy(imp, 2, 2);
    enemy->get_ai()->ai_id = 7;
    EXPECT_TRUE(Apply(rows.Row(25, {}), *player, *enemy));
    EXPECT_EQ(enemy->get_ai()->remembered_cells.size(), 10u) << "both rooms' cells";
    EXPECT_EQ(enemy->get_ai()->recent.size(), 8u) << "the cells around it";
    EXPECT_EQ(enemy->get_ai()->ai_id, uint32_t(-1));
    EXPECT_TRUE(Apply(rows.Row(25, {}), *enemy, *player));
}

} // namespace

} // namespace ForgetActions_test
