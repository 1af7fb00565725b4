// Calls and field summons: the stage a weighted summon draws from, the candidate cells reused once they run
// out, the summon level, the ring round a summoner, the fill-up summon near the party, the shared
// presentation of new units and the usage rules the non-player units ask.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/capture_actions.h"
#include "battle/logic/actions/summon_calls.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/unit_division.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/controllers.h"
#include "data/BattleTextSource.h"
#include "data/ParamSets.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/SummonBench.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace SummonCalls_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
namespace btText = quillon::btText;
using quillon::stratum::grid_point;
using quillon::stratum::grid_rect;
namespace Xorshift = quillon::Xorshift;

constexpr int32_t hero = 0x20000011, caller = 0x20000012, wisp = 0x20000013, bat = 0x20000014,
                  rock = 0x20000015;
// Kinds whose ids a float holds exactly (the floor header lists its kinds as floats).
constexpr int32_t moth = 0x20000100, newt = 0x20000200;
constexpr int32_t skill_row = 0x10000200;

// A summoner whose maximum life the test sets.
class Summoner : public battletest::BenchUnit {
  public:
    using BenchUnit::BenchUnit;
    double max_life() const override { return max_value; }
    double max_value = 100.0;
};

class SummonCalls : public battletest::SummonBench {
  protected:
    void SetUp() override {
        SummonBench::SetUp();
        // The rock blocks like an object (bit 1 of byte 70).
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870931, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
            {"id": 536870932, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
            {"id": 536870933, "type": 1, "placement": 1, "stats": [20, 1, 1, 1], "flags70": 2},
            {"id": 536871168, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
            {"id": 536871424, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]}])");
        UseStunCondition();
        UseTexts(R"({"2": {"89": "Help arrives."}})");
        UsePictureFloor({"############", "#1111111111#", "#1111111111#", "#1111111111#", "#1111111111#",
                         "#1111111111#", "############"});
        data::dungeon().edit().seed[placement_seed].x = 0x13572468u;
        spawned_life = 20.0;
    }
    std::shared_ptr<Summoner> AddSummoner(int32_t x, int32_t y, int32_t dir = 4) {
        auto s = AddUnit<Summoner>(caller, x, y, 0x100);
        s->dir = dir;
        s->level_value = 20;
        return s;
    }
    // Runs a kind's apply with `who` as actor and target, its subject hit.
    bool Apply(const uint8_t* row, const std::shared_ptr<unit::unit_t>& who) {
        fighter_t actor(who);
        action = make_action(record.get(), &actor, &identified, nullptr, row, nullptr);
        EXPECT_NE(action, nullptr);
        act::subject_t subject;
        subject.count_a = 2;
        return action && action->apply(subject, actor);
    }
    std::vector<grid_point> Cells() const {
        std::vector<grid_point> out;
        for (const spawn_request_t& r : requests)
            out.push_back(r.cell);
        return out;
    }
    size_t Called() const {
        size_t n = 0;
        for (const std::u16string& line : Lines())
            n += line == u"Help arrives.";
        return n;
    }
};

TEST_F(SummonCalls, NewUnitsArePresentedAsArrivalsOfThisTurn) {
    EXPECT_FALSE(present_new_units(*record, {}, false, 1, true, {}));
    EXPECT_TRUE(record->suborders.empty());

    auto a = AddEnemy(wisp, 2, 2);
    auto b = AddEnemy(bat, 3, 2);
    b->get_ai()->turn_flags[0] = false;
    auto group = std::make_shared<int32_t>(0);
    struct case_t {
        bool keep;
        bool flag_1;
    } cases[] = {{false, true}, {true, false}};
    for (const case_t& c : cases) {
        NewRecord();
        moved_units().clear();
        b->get_ai()->turn_flags = {};
        ASSERT_TRUE(present_new_units(*record, {a, b}, c.keep, 5, false, group));
        EXPECT_EQ(b->get_ai()->turn_flags[0], c.flag_1) << "flags 1 to 4 kept when asked";
        EXPECT_TRUE(b->get_ai()->turn_flags[7]) << "flag 8 always";
        auto entries = battletest::SubordersOf<act::add_actor_t>(*record);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0]->unit, a->id);
        EXPECT_EQ(entries[1]->kind, 5);
        EXPECT_FALSE(entries[1]->flag);
        ASSERT_EQ(entries[0]->release.size(), 1u);
        EXPECT_EQ(entries[0]->release[0], group);
        ASSERT_NE(record->preload_list, nullptr);
        EXPECT_EQ(*record->preload_list, (std::vector<int32_t>{wisp, bat}));
        EXPECT_EQ(moved_units().size(), 2u);
    }

    // With the player's marker object, a newcomer the player does not see enters fading in (kind 4) and stays
    // hidden while its view token lives; one the player sees, or the marker rule marks, enters as asked and
    // joins the markers shown, which the refresh keeps.
    auto player = AddPlayer(hero, 6, 4);
    const std::shared_ptr<pc_t> pc = player->get_pc();
    pc->marker = std::make_shared<int32_t>(0);
    pc->shown_markers = {{99, 1}};
    auto ally = AddUnit(caller, 7, 4, 0x02);
    a->markable = ally->markable = true;
    struct marker_case_t {
        uint32_t reveal;
        int32_t enemy_kind;
        bool enemy_marked;
    } markers[] = {{0x00, 4, false}, {0x02, 1, true}};
    for (const marker_case_t& m : markers) {
        SCOPED_TRACE(m.reveal);
        NewRecord();
        set_reveal_flags(m.reveal);
        ASSERT_TRUE(present_new_units(*record, {a, ally}, false, 1, true, {}));
        auto entries = battletest::SubordersOf<act::add_actor_t>(*record);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0]->kind, m.enemy_kind);
        EXPECT_EQ(entries[0]->hide_holder.lock(), a->view_token) << "hidden while unseen, by its own token";
        EXPECT_EQ(entries[0]->hide_holder.expired(), m.enemy_marked);
        EXPECT_EQ(entries[1]->kind, 1) << "the player sees the friend beside it";
        EXPECT_TRUE(entries[1]->hide_holder.expired());
        EXPECT_TRUE(battletest::SubordersOf<act::hides_so<5>>(*record).empty())
            << "the newcomer's hide goes with its entry, not again after it";
        auto shown = battletest::SubordersOf<act::marker_so>(*record);
        ASSERT_EQ(shown.size(), 1u);
        std::set<int32_t> expected{99, ally->id};
        if (m.enemy_marked)
            expected.insert(a->id);
        EXPECT_EQ(*shown[0]->record, expected);
        EXPECT_EQ(pc->shown_markers.size(), expected.size());
    }
    // Revealed, the enemy's token from the first call is let go of within the action.
    EXPECT_EQ(a->view_token, nullptr);
    EXPECT_EQ(battletest::SubordersOf<act::discard_objects_t<4>>(*record).size(), 1u);
}

TEST_F(SummonCalls, ACallLogsOnlyWhenMembersCame) {
    auto target = AddEnemy(caller, 4, 3);
    target->set_life(50.0, false);
    std::vector<std::shared_ptr<unit::unit_t>> answer;
    float spread = 0.0f;
    set_summon_services_for_testing(
        summon_services_t{[&](auto&, const grid_rect& area, int32_t, int32_t count, float s) {
                              EXPECT_EQ(area, target->area);
                              EXPECT_EQ(count, 3);
                              spread = s;
                              return answer;
                          },
                          nullptr, nullptr});
    const uint8_t* row = rows.Row(13, {{0x20, 3}}, {{0x34, 1.5f}});
    EXPECT_TRUE(Apply(row, target)) << "a call that brings nobody still took place";
    EXPECT_EQ(Called(), 0u);
    EXPECT_FLOAT_EQ(spread, 1.5f);
    answer = {AddEnemy(wisp, 5, 3)};
    EXPECT_TRUE(Apply(row, target));
    EXPECT_EQ(Called(), 1u);

    // A target that blocks like an object, or a subject that was not hit, calls nobody.
    auto rock_unit = AddEnemy(rock, 6, 3);
    rock_unit->set_life(50.0, false);
    EXPECT_FALSE(Apply(row, rock_unit));
    fighter_t actor(target);
    act::subject_t missed;
    missed.count_a = 1;
    EXPECT_FALSE(action->apply(missed, actor));
}

TEST_F(SummonCalls, AWeightedSummonDrawsFromTheStageOfItsCounter) {
    files.set(u"btParam", testsupport::tagged_from_json(R"({
        "268435968": {"deliverable": [{"1": 536870931}, {"1": 536870932}]}})"));
    data::drop_btparam_store();
    AddPlayer(hero, 2, 2);
    auto s = AddSummoner(8, 4);
    const int32_t expected[] = {wisp, bat, bat};
    for (int32_t use = 0; use < 3; ++use) {
        SCOPED_TRACE(use);
        requests.clear();
        const Xorshift::xorshift_t<64> before = s->get_ai()->call_stream();
        ASSERT_TRUE(Apply(
            rows.Row(41, {{0, skill_row}, {0x20, -1}, {0x24, 5}, {0x28, 1}, {0x30, 1}}, {{0x34, 1.0f}}), s));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(quillon::info::unitinf_t(requests[0].row).id(), expected[use]);
        EXPECT_EQ(requests[0].level_rule, 1);
        EXPECT_TRUE(requests[0].no_actor) << "the act record brings it on stage";
        EXPECT_EQ(s->get_ai()->summon_counter, uint32_t(use + 1));
        Xorshift::xorshift_t<64> stepped = before;
        stepped.next();
        EXPECT_EQ(s->get_ai()->call_stream().state(), stepped.state()) << "one step of the stored stream";
        EXPECT_EQ(Called(), size_t(use + 1));
    }
}

TEST_F(SummonCalls, ThePlayerSummonsNothingAndDrawsNothing) {
    auto player = AddPlayer(hero, 2, 2);
    player->set_life(100.0, false);
    const uint32_t before = data::dungeon().get().seed[placement_seed].x;
    for (const int32_t kind : {41, 73, 77}) {
        EXPECT_FALSE(Apply(rows.Row(kind, {{0x20, kind == 73 ? 2 : wisp}, {0x24, 3}, {0x28, 2}}), player))
            << kind;
    }
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(data::dungeon().get().seed[placement_seed].x, before);
}

TEST_F(SummonCalls, TheSummonLevelScalesRoundsAndClamps) {
    Battle().stage_record = std::make_unique<std::array<int32_t, 7>>();
    AddPlayer(hero, 2, 2);
    auto s = AddSummoner(8, 4);
    struct case_t {
        int32_t level, floor;
        float factor;
        int32_t expected;
    } cases[] = {{-2, 10, 1.5f, 12}, {100, 10, 1.5f, 99}, {0, 0, 1.0f, 1}, {5, 0, 0.5f, 2}, {7, 0, 0.5f, 4}};
    for (const case_t& c : cases) {
        requests.clear();
        (*Battle().stage_record)[2] = c.floor;
        ASSERT_TRUE(Apply(
            rows.Row(41, {{0x20, wisp}, {0x24, c.level}, {0x28, 1}, {0x30, 1}}, {{0x34, c.factor}}), s));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].level, c.expected) << c.level << " x " << c.factor;
        for (const auto& [id, u] : Battle().units)
            if (u && u->current_row_id() == wisp)
                u->set_life(0.0, false);
    }
}

TEST_F(SummonCalls, FiveUnitsOnTwoCandidateCellsReuseReshuffledCopies) {
    // A corridor: the cells two and three steps from the player are (3, 1), (4, 1) and (5, 1) only.
    quillon::stratum::release_floor();
    UsePictureFloor({"########", "#111111#", "########"});
    AddPlayer(hero, 1, 1);
    auto s = AddSummoner(5, 1);
    s->set_life(100.0, false);
    const uint32_t before = data::dungeon().get().seed[placement_seed].x;
    ASSERT_TRUE(Apply(rows.Row(41, {{0x20, wisp}, {0x24, 3}, {0x28, 5}, {0x30, 2}}, {{0x34, 1.0f}}), s));
    // The candidates (3, 1) and (4, 1) facing the player (the summoner stands on the third), shuffled, then a
    // copy shuffled and appended until the five units have a candidate each.
    std::vector<int32_t> expected{0, 1};
    Xorshift::xorshift_t<32> placement(before);
    Xorshift::shuffle31(expected.begin(), expected.end(), placement);
    while (expected.size() < 5) {
        std::vector<int32_t> again = expected;
        Xorshift::shuffle31(again.begin(), again.end(), placement);
        expected.insert(expected.end(), again.begin(), again.end());
    }
    EXPECT_EQ(data::dungeon().get().seed[placement_seed].x, placement.x)
        << "the stored stream is drawn itself";
    EXPECT_EQ(requests.size(), 4u) << "the corridor holds four more units";
    for (const spawn_request_t& r : requests)
        EXPECT_EQ(r.facing, 6) << "facing the player";
}

TEST_F(SummonCalls, TheRingStartsStraightAheadAndTheNegativeSideFirst) {
    auto s = AddSummoner(4, 3, 0);
    s->set_life(100.0, false);
    data::dungeon().edit().byte_b = 1;
    ASSERT_TRUE(Apply(rows.Row(73, {{0x20, 8}, {0x24, 0}, {0x28, 2}, {0x2c, stun}, {0x30, 0}}), s))
        << "no rows";
    EXPECT_TRUE(requests.empty());
    set_summon_services_for_testing(summon_services_t{nullptr, [](auto&) { return wisp; }, nullptr});
    ASSERT_TRUE(Apply(rows.Row(73, {{0x20, 8}, {0x24, 0}, {0x28, 2}, {0x2c, stun}, {0x30, 0}}), s));
    EXPECT_EQ(ring_summon_count(), 2);
    EXPECT_FALSE(valet_summoned());
    const std::vector<grid_point> expected{{4, 2}, {3, 2}, {5, 2}, {3, 3}, {5, 3}, {3, 4}, {5, 4}, {4, 4}};
    EXPECT_EQ(Cells(), expected);
    const int32_t facings[] = {0, 7, 1, 6, 2, 5, 3, 4};
    for (size_t i = 0; i < requests.size() && i < 8; ++i)
        EXPECT_EQ(requests[i].facing, facings[i]) << "away from the summoner";
    for (const auto& [id, u] : Battle().units)
        if (u && u->current_row_id() == wisp) {
            EXPECT_TRUE(u->has_condition(stun));
            EXPECT_EQ(action->subject_of(*u).count_a, 2);
        }
    EXPECT_EQ(battletest::SubordersOf<act::add_actor_t>(*record).size(), 8u);
}

TEST_F(SummonCalls, TheRingTakesItsKindsFromTheFloorHeader) {
    SetTable(u"btFloorVelmorra", "floor",
             R"([{"id": -2147483648, "weights": [536871168, 536871424, 536871168]}])");
    auto s = AddSummoner(4, 3, 0);
    struct case_t {
        int32_t m;
        size_t made;
    } cases[] = {{2, 4}, {-1, 0}, {0, 0}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.m);
        requests.clear();
        NewRecord();
        ASSERT_TRUE(Apply(rows.Row(73, {{0x20, 4}, {0x24, c.m}}), s))
            << "the summon reached its creation step";
        EXPECT_EQ(requests.size(), c.made) << "a negative count reads no kind; without a draw none is left";
        for (const spawn_request_t& r : requests) {
            const int32_t id = quillon::info::unitinf_t(r.row).id();
            EXPECT_TRUE(id == moth || id == newt) << std::hex << id;
        }
        for (auto it = Battle().units.begin(); it != Battle().units.end();)
            it = it->second && it->second != s ? Battle().units.erase(it) : std::next(it);
    }
}

TEST_F(SummonCalls, TheFillUpSummonMakesOnlyTheMissingEnemies) {
    auto player = AddPlayer(hero, 2, 2);
    player->set_life(100.0, false);
    auto s = AddSummoner(8, 4);
    s->set_life(100.0, false);
    auto other = AddEnemy(bat, 9, 5);
    other->set_life(20.0, false);
    auto third = AddEnemy(bat, 9, 3);
    third->set_life(20.0, false);
    auto rock_unit = AddEnemy(rock, 9, 1);
    rock_unit->set_life(20.0, false);
    struct case_t {
        int32_t wanted;
        bool answer;
        size_t made;
    } cases[] = {{4, true, 1}, {4, false, 0}};
    // Three living enemies (the rock does not count): one is missing; then four: none.
    for (const case_t& c : cases) {
        requests.clear();
        EXPECT_EQ(Apply(rows.Row(77, {{0x20, wisp}, {0x24, c.wanted}}), s), c.answer);
        EXPECT_EQ(requests.size(), c.made);
        for (const spawn_request_t& r : requests)
            EXPECT_LE(std::max(std::abs(r.cell.x - 2), std::abs(r.cell.y - 2)), 3) << "near the party";
    }
}

TEST_F(SummonCalls, TheUsageRulesCountTheFloorAndDrawOnTheFourthStream) {
    auto s = AddSummoner(8, 4);
    s->set_life(100.0, false);
    auto other = AddEnemy(bat, 9, 5);
    other->set_life(20.0, false);
    EXPECT_EQ(usage_rule_of(41), &e_summon_usage_rule);
    EXPECT_EQ(usage_rule_of(73), &y_summon_usage_rule);
    EXPECT_EQ(usage_rule_of(77), &z_summon_usage_rule);
    // Two living hostile units.
    struct limit_t {
        int32_t limit, answer;
    } limits[] = {{INT32_MAX, 0}, {2, 0}, {1, 2}, {-1, 2}};
    for (const limit_t& l : limits)
        EXPECT_EQ(e_summon_usage_rule(*s, *s, rows.Row(41, {{0x2c, l.limit}}), 0), l.answer) << l.limit;

    // The ring summon: chance at middle life 1, at low life 0; exactly 0.3333333333 is middle life.
    s->max_value = 1e10;
    struct life_t {
        double life;
        bool answer;
    } lives[] = {{3333333333.0, true}, {3333333332.0, false}, {6666666666.0, false}, {6666666665.0, true}};
    const uint8_t* ring = rows.Row(73, {}, {{0x34, 1.0f}, {0x38, 0.0f}});
    for (const life_t& l : lives) {
        s->life_value = l.life;
        EXPECT_EQ(y_summon_usage_test(*s, ring), l.answer) << l.life;
    }
    s->life_value = 6666666666.0;
    data::dungeon().edit().byte_b = 1;
    EXPECT_TRUE(y_summon_usage_test(*s, ring)) << "owned valets were called";
    count_ring_summon();
    data::dungeon().edit().byte_b = 1;
    EXPECT_FALSE(y_summon_usage_test(*s, ring)) << "one ring summon per floor";
    clear_floor_summons();

    // The fill-up summon: two counted; a limit below that refuses; chance 0.5 draws twice from stream 4.
    const Xorshift::xorshift_t<64> before = s->get_ai()->call_test_stream();
    EXPECT_FALSE(z_summon_usage_test(*s, rows.Row(77, {{0x28, 1}}, {{0x34, 1.0f}, {0x38, 1.0f}})));
    Xorshift::xorshift_t<64> copy = before;
    const bool drawn = Xorshift::bernoulli(copy, 0.5);
    s->get_ai()->call_test_stream() = before;
    EXPECT_EQ(z_summon_usage_test(*s, rows.Row(77, {{0x28, 4}}, {{0x34, 0.5f}, {0x38, 0.5f}})), drawn);
    EXPECT_EQ(s->get_ai()->call_test_stream().state(), copy.state());
}

} // namespace

} // namespace SummonCalls_test
