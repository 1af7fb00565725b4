// The floor's hidden and marked objects: one object's state in a pending view (tokens, hide entries and the
// noticed enemies with their shared exclamation), the enemy marker rule by mode, the recomputation after a
// move into a room or out of every room, and a change of the detection bits.
#include "battle/act/state_orders.h"
#include "battle/logic/markers.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace FloorMarkers_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
using battletest::BenchUnit;

constexpr int32_t unseen = 0x02000055; // a source with a kind-85 passive

class FloorMarkers : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        data::status();
        SetTable(u"btUnit", "unit", R"([{"id": 120, "type": 2, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 121, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 33554433, "type": 7, "placement": 1}])");
        SetTable(u"btPassive", "passive", R"([{"source_id": 33554517, "passive_id": 1, "kind": 85}])");
        files.set(u"btText", testsupport::tagged_from_json(R"({"2": {"289": "You sense <str>."}})"));
        btText::reset();
        btText::install_text_source();
        UsePictureFloor({"##########", "#111#2222#", "#111#2222#", "##########"});
        set_reveal_flags(0);
        exclamation_upkeep() = true;
        mover = Unit(120, 1, 1, 0x01);
        enemy = Unit(121, 6, 1, 0x100);
    }
    void TearDown() override {
        set_detection_names_for_testing(nullptr);
        exclamation_upkeep() = true;
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    std::shared_ptr<BenchUnit> Unit(int32_t row, int32_t x, int32_t y, uint32_t type) {
        auto u = AddUnit<BenchUnit>(row, x, y, type);
        u->markable = true;
        return u;
    }
    std::shared_ptr<BenchUnit> mover, enemy;
    pending_view_t view;
};

TEST_F(FloorMarkers, TokensHideEntriesAndTheNoticedEnemies) {
    // Revealing an object without a token only marks the record dirty.
    set_object_marker(view, *enemy, true, false);
    EXPECT_TRUE(view.dirty);
    EXPECT_TRUE(view.discards.empty());
    EXPECT_TRUE(Battle().noticed.empty() && Battle().hidden_enemies.empty());

    // Hiding twice makes one token and one hide entry; the enemy joins the hidden set.
    set_object_marker(view, *enemy, false, false);
    set_object_marker(view, *enemy, false, false);
    ASSERT_EQ(view.hides.size(), 1u);
    EXPECT_EQ(view.hides[0].unit, enemy->id);
    EXPECT_TRUE(enemy->view_token);
    EXPECT_EQ(Battle().hidden_enemies, std::set<int32_t>{enemy->id});

    // Revealed again: the token goes to the discards, the enemy only leaves the hidden set.
    set_object_marker(view, *enemy, true, true);
    EXPECT_FALSE(enemy->view_token);
    EXPECT_EQ(view.discards.size(), 1u);
    EXPECT_TRUE(Battle().hidden_enemies.empty());
    EXPECT_TRUE(Battle().noticed.empty());
    EXPECT_EQ(view.markers.count(enemy->id), 1u);

    // Two enemies revealed for the first time are noticed and share one exclamation token.
    auto second = Unit(121, 7, 1, 0x100);
    for (auto& u : {enemy, second})
        u->view_token = std::make_shared<int>(0);
    view.discards.clear();
    set_object_marker(view, *enemy, true, false);
    set_object_marker(view, *second, true, false);
    EXPECT_EQ(Battle().noticed, (std::set<int32_t>{enemy->id, second->id}));
    ASSERT_EQ(view.discards.size(), 4u);
    EXPECT_EQ(view.discards[1], view.discards[3]) << "one shared exclamation token";

    // With the upkeep off no set changes.
    exclamation_upkeep() = false;
    Battle().noticed.clear();
    auto third = Unit(121, 8, 1, 0x100);
    third->view_token = std::make_shared<int>(0);
    set_object_marker(view, *third, true, false);
    set_object_marker(view, *third, false, false);
    EXPECT_TRUE(Battle().noticed.empty() && Battle().hidden_enemies.empty());
}

TEST_F(FloorMarkers, TheMarkerRuleByMode) {
    auto plain = Unit(120, 7, 2, 0x100);
    auto ally = Unit(121, 2, 2, 0x02);
    struct Case {
        const char* what;
        const BenchUnit* unit;
        int32_t mode;
        uint32_t flags;
        bool passive_85;
        bool marked;
    };
    const Case cases[] = {
        {"mode 1 never", enemy.get(), 1, 0x02, false, false},
        {"mode 2 any enemy", plain.get(), 2, 0, false, true},
        {"mode 2 not with passive 85", enemy.get(), 2, 0, true, false},
        {"mode 2 not an ally", ally.get(), 2, 0, false, false},
        {"mode 3 by the row and the flag", enemy.get(), 3, 0x02, false, true},
        {"mode 3 without the flag", enemy.get(), 3, 0, false, false},
        {"mode 3 without the row's field", plain.get(), 3, 0x02, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_reveal_flags(c.flags);
        enemy->skill_table.clear();
        if (c.passive_85)
            enemy->GrantSource(unseen);
        EXPECT_EQ(marker_rule(*c.unit, c.mode), c.marked);
    }
    set_reveal_flags(0x02);
    EXPECT_EQ(enemy_reveal_mode(), 2);
    set_reveal_flags(0);
    EXPECT_EQ(enemy_reveal_mode(), 1);
}

TEST_F(FloorMarkers, RecomputedAfterAMove) {
    // Outside every room: everything hidden, nothing marked.
    auto previous = std::make_unique<std::set<int32_t>>(std::set<int32_t>{enemy->id});
    update_markers_in_range(view, Battle(), *mover, 1, previous, -1);
    EXPECT_FALSE(previous);
    EXPECT_TRUE(view.markers.empty());
    EXPECT_EQ(view.hides.size(), 2u);

    // In the mover's room: the mover is marked, the enemy of the other room only when marked before.
    view = {};
    const int32_t room = stratum::room_of_cell(stratum::cell_index({1, 1}));
    update_markers_in_range(view, Battle(), *mover, 1, previous, room);
    EXPECT_EQ(view.markers.count(mover->id), 1u);
    EXPECT_EQ(view.markers.count(enemy->id), 0u);
    EXPECT_EQ(view.discards.size(), 2u) << "both tokens released";
    view = {};
    previous = std::make_unique<std::set<int32_t>>(std::set<int32_t>{enemy->id});
    update_markers_in_range(view, Battle(), *mover, 1, previous, room);
    EXPECT_EQ(view.markers.count(enemy->id), 1u);

    // Seen from the mover: within the margin, or not.
    view = {};
    update_marker_of(view, *mover, 1, *enemy, 1);
    EXPECT_TRUE(view.markers.empty());
    EXPECT_EQ(view.hides.size(), 1u);
    view = {};
    update_all_markers(view, Battle(), *mover, 9);
    EXPECT_EQ(view.markers.size(), 2u);
}

TEST_F(FloorMarkers, DetectionChanges) {
    set_detection_names_for_testing([](uint32_t bits) { return text_t(bits & 0x04 ? u"traps" : u"items"); });
    order_list_t orders;
    subject_slot_t none = nullptr;
    present_detection_change(orders, *mover, 0x06, 0x02, 3, none);
    ASSERT_EQ(orders.size(), 2u);
    auto* line = dynamic_cast<act::log_t*>(orders[0].get());
    ASSERT_TRUE(line);
    EXPECT_EQ(std::u16string(line->text.c_str()), u"You sense traps.");
    auto* update = dynamic_cast<act::upd_marker_t*>(orders[1].get());
    ASSERT_TRUE(update);
    EXPECT_EQ(update->marker_mode, 3);
    EXPECT_EQ(update->unit, mover->id);
    orders.clear();
    present_detection_change(orders, *mover, 0x02, 0x06, 3, none);
    ASSERT_EQ(orders.size(), 1u) << "nothing gained: only the marker update";
}

} // namespace

} // namespace FloorMarkers_test
