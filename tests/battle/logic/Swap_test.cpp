// The swap: a one-cell actor changes places with the unit it struck, jumps past a two-cell victim from either
// side, turns towards where the victim stood (or keeps its facing), dashes only when the row asks, frees the
// unit its victim held from their bond, and refuses victims that are protected, far, or whose cells are
// taken, an actor of two cells and an actor bound to a partner that is gone.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/swap_t.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/fighter_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/hug_t.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>

namespace Swap_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
using quillon::stratum::grid_point;
using quillon::stratum::grid_rect;

constexpr int32_t small = 0x20000011, large = 0x20000012, guarded = 0x20000013;
constexpr int32_t bond = 0x24000007;

class Swap : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870930, "type": 1, "placement": 2, "stats": [100, 10, 10, 10]},
            {"id": 536870931, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "flags70": 2}])");
        SetTable(u"btCondition", "condition", R"([{"id": 603979783}])");
        SetTable(u"btPassive", "passive", R"([{"source_id": 603979783, "passive_id": 1, "kind": 900}])");
        // Columns 1 to 9 and rows 1 to 8 are floor, but for the wall at (3, 7).
        UsePictureFloor({"###########", "#111111111#", "#111111111#", "#111111111#", "#111111111#",
                         "#111111111#", "#111111111#", "#11#111111#", "#111111111#", "###########"});
        set_condition_change_presenter_for_testing(
            [this](act::action_t&, unit::unit_t& u, const std::vector<int32_t>& before,
                   const std::vector<int32_t>& after, const std::vector<int32_t>&, int32_t) {
                changes.push_back({u.id, before, after});
            });
    }
    void TearDown() override {
        set_condition_change_presenter_for_testing(nullptr);
        BattleBench::TearDown();
    }
    // A kind-49 row: byte 32 keeps the facing when not 0, byte 36 asks for the dash.
    const uint8_t* Row(int32_t keep_facing, int32_t dash) {
        auto& row = rows_.emplace_back();
        row.fill(0);
        const int32_t kind = 49;
        std::memcpy(row.data() + 28, &kind, 4);
        std::memcpy(row.data() + 32, &keep_facing, 4);
        std::memcpy(row.data() + 36, &dash, 4);
        return row.data();
    }
    // The swap carried out by the actor on the victim.
    bool Run(const std::shared_ptr<unit::unit_t>& actor, const std::shared_ptr<unit::unit_t>& victim,
             const uint8_t* row, bool shielded = false) {
        fighter_t a(actor), v(victim);
        v.is_protected = shielded;
        auto swap = make_action(&record, &a, &identified, nullptr, row, nullptr);
        EXPECT_NE(dynamic_cast<swap_t*>(swap.get()), nullptr);
        act::subject_t& s = swap->subject_of(*victim);
        s.count_a = 2;
        fighters_t fighters{&a, &v};
        return swap->compute(s, v, fighters);
    }
    act::subject_t* SubjectOf(int32_t id) {
        for (act::subject_t& s : record.subjects)
            if (s.id == id)
                return &s;
        return nullptr;
    }
    size_t Dashes() {
        size_t n = 0;
        for (const auto& order : record.suborders)
            n += dynamic_cast<act::dash_actor_t*>(order.get()) != nullptr;
        return n;
    }

    struct change_t {
        int32_t unit;
        std::vector<int32_t> before, after;
    };
    std::vector<change_t> changes;
    act::action_t record;
    std::set<int32_t> identified;
    std::deque<std::array<uint8_t, 88>> rows_;
};

TEST_F(Swap, AOneCellVictimChangesPlacesAndTheActorFacesWhereItStood) {
    auto actor = AddUnit(small, 4, 5, 0x02);
    auto victim = AddUnit(small, 5, 5, 0x100);
    actor->dir = 0;
    ASSERT_TRUE(Run(actor, victim, Row(0, 1)));
    EXPECT_EQ(actor->area.low, (grid_point{5, 5}));
    EXPECT_EQ(victim->area.low, (grid_point{4, 5}));
    EXPECT_EQ(actor->dir, 2);
    EXPECT_EQ(victim->dir, 6);
    EXPECT_EQ(record.user.direction, 2);
    EXPECT_EQ(record.user.area_now, actor->area);
    EXPECT_TRUE(record.user_turned);
    ASSERT_EQ(Dashes(), 1u);
    const auto& dash = dynamic_cast<act::dash_actor_t&>(*record.suborders[0]);
    EXPECT_EQ(dash.cell, (grid_point{5, 5}));
    EXPECT_EQ(dash.direction, 2);
    act::subject_t* s = SubjectOf(victim->id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->facing, 6);
    EXPECT_EQ(s->area_now, victim->area);
}

TEST_F(Swap, BesideATwoCellVictimTheActorJumpsToItsFarSide) {
    struct case_t {
        grid_point actor, victim, actor_after, victim_after;
    } cases[] = {
        {{4, 5}, {5, 5}, {6, 5}, {4, 5}}, // from the left
        {{7, 5}, {5, 5}, {5, 5}, {6, 5}}, // from the right
    };
    for (const case_t& c : cases) {
        auto actor = AddUnit(small, c.actor.x, c.actor.y, 0x02);
        auto victim = AddUnit(large, c.victim.x, c.victim.y, 0x100);
        ASSERT_EQ(victim->size, 2);
        // Facing kept, no dash.
        actor->dir = 5;
        EXPECT_TRUE(Run(actor, victim, Row(1, 0)));
        EXPECT_EQ(actor->area.low, c.actor_after) << c.actor.x;
        EXPECT_EQ(victim->area.low, c.victim_after) << c.actor.x;
        EXPECT_EQ(victim->area.high, (grid_point{c.victim_after.x + 2, c.victim_after.y + 2}));
        EXPECT_EQ(actor->dir, 5);
        EXPECT_EQ(victim->dir, 1);
        EXPECT_EQ(Dashes(), 0u);
        Battle().units.erase(actor->id);
        Battle().units.erase(victim->id);
        record.subjects.clear();
    }
}

TEST_F(Swap, RefusalsLeaveBothUnitsWhereTheyStand) {
    auto actor = AddUnit(small, 4, 5, 0x02);
    auto big_actor = AddUnit(large, 1, 1, 0x02);
    auto near = AddUnit(small, 5, 5, 0x100);
    auto far = AddUnit(small, 6, 5, 0x100);
    auto guard = AddUnit(guarded, 3, 5, 0x100);
    auto blocked = AddUnit(large, 4, 6, 0x100); // its move to the left would cover the wall at (3, 7)
    auto beside_big = AddUnit(small, 3, 1, 0x100);
    const uint8_t* row = Row(0, 1);
    struct case_t {
        std::shared_ptr<unit::unit_t> actor, victim;
        bool shielded;
        const char* why;
    } cases[] = {
        {actor, far, false, "two cells away"},
        {actor, guard, false, "a protected row"},
        {actor, near, true, "shielded by the sanctuary"},
        {big_actor, beside_big, false, "a two-cell actor"},
        {actor, actor, false, "itself"},
    };
    for (const case_t& c : cases) {
        const grid_rect a = c.actor->area, v = c.victim->area;
        EXPECT_FALSE(Run(c.actor, c.victim, row, c.shielded)) << c.why;
        EXPECT_EQ(c.actor->area, a) << c.why;
        EXPECT_EQ(c.victim->area, v) << c.why;
        EXPECT_EQ(swap_usage_rule(*c.actor, *c.victim, row, 0), c.shielded ? 0 : 2) << c.why;
    }
    // A placement on the wall: neither moves.
    auto left = AddUnit(small, 3, 6, 0x02);
    const grid_rect before = blocked->area;
    EXPECT_FALSE(swap_placement(*left, *blocked).valid);
    EXPECT_FALSE(Run(left, blocked, row));
    EXPECT_EQ(blocked->area, before);
    EXPECT_EQ(left->area.low, (grid_point{3, 6}));
    EXPECT_TRUE(record.suborders.empty());
    EXPECT_EQ(usage_rule_of(49), &swap_usage_rule);
}

TEST_F(Swap, BondsToPartnersThatAreGoneOrThatTheVictimHolds) {
    // An actor held by a holder that has gone cannot swap.
    auto actor = AddUnit(small, 4, 5, 0x02);
    auto victim = AddUnit(small, 5, 5, 0x100);
    {
        auto holder = AddUnit(small, 4, 4, 0x100);
        unit::make_hug(*holder, *actor);
        Battle().units.erase(holder->id);
    }
    EXPECT_EQ(swap_usage_rule(*actor, *victim, nullptr, 0), 2);
    EXPECT_FALSE(Run(actor, victim, Row(0, 0)));
    actor->hug.reset();
    EXPECT_EQ(swap_usage_rule(*actor, *victim, nullptr, 0), 0);

    // The unit the victim holds loses the bond once the victim moves, and the change is shown.
    auto held = AddUnit(small, 6, 5, 0x02);
    held->GiveCondition(bond);
    unit::make_hug(*victim, *held);
    ASSERT_TRUE(held->has_condition(bond));
    EXPECT_TRUE(Run(actor, victim, Row(0, 0)));
    EXPECT_FALSE(held->has_condition(bond));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].unit, held->id);
    EXPECT_EQ(changes[0].before, std::vector<int32_t>{bond});
    EXPECT_TRUE(changes[0].after.empty());
}

} // namespace

} // namespace Swap_test
