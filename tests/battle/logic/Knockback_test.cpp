// The knockback: a struck unit flies back along the push, logs its flight and takes collision damage at
// every crash; a unit in its way takes the rest of the flight; immovable, missed and passive-136 units stay;
// the turn-round flag; the counted steps against the step-per-entry list they replace, a huge distance, the
// dead units' lives and places put back; and the valets' rule of kind 21.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/interface/gauge_change.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/knockback_t.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "battle/unit/cell_entry.h"
#include "data/BattleTextSource.h"
#include "data/ConditionMaps.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <string>

namespace Knockback_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
namespace btText = quillon::btText;
using quillon::stratum::grid_point;

constexpr int32_t hero = 0x20000011, rat = 0x20000013, rock = 0x20000014;

class Knockback : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        // The rock's row has bit 1 of byte 70: it never moves.
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870931, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870932, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "flags70": 2}])");
        files.set(u"btText",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btText.json")));
        btText::reset();
        // Collision damage: a tenth of the maximum life for the player's foes.
        SetConfig({{67, "0.1"}});
        // A corridor along row 2 from column 1 to 8, walls around.
        UsePictureFloor({"##########", "##########", "#11111111#", "##########"});
        data::status().get().hp = 100.0;
        player = AddPlayer(hero, 1, 2);
        player->dir = 2;
    }
    void TearDown() override {
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    const uint8_t* Row(int32_t distance, int32_t along_facing = 0, int32_t turn_round = 0) {
        auto& row = rows_.emplace_back();
        row.fill(0);
        const int32_t id = 0x22000091, kind = 21;
        std::memcpy(row.data(), &id, 4);
        std::memcpy(row.data() + 28, &kind, 4);
        std::memcpy(row.data() + 32, &along_facing, 4);
        std::memcpy(row.data() + 36, &distance, 4);
        std::memcpy(row.data() + 40, &turn_round, 4);
        return row.data();
    }
    std::shared_ptr<unit::enemy_unit_t> Enemy(int32_t x, int32_t row = rat) {
        auto e = AddEnemy(row, x, 2);
        e->set_life(100.0, false);
        return e;
    }
    // The player's knockback on the victims, each struck with the hit state given.
    void Knock(const uint8_t* row,
               const std::vector<std::pair<std::shared_ptr<unit::unit_t>, int32_t>>& hit) {
        fighter_t actor(player);
        std::deque<fighter_t> snapshots;
        fighters_t victims;
        for (const auto& [u, state] : hit) {
            victims.push_back(&snapshots.emplace_back(u));
            act::subject_t subject;
            subject.id = u->id;
            subject.area = subject.area_now = u->area;
            subject.count_a = state;
            record_().subjects.push_back(std::move(subject));
        }
        auto action = make_action(&record_(), &actor, &identified, nullptr, row, nullptr);
        auto* hook = dynamic_cast<has_global_after_compute_t*>(action.get());
        ASSERT_NE(hook, nullptr);
        hook->after_compute(victims, 2);
    }
    std::vector<std::u16string> Lines() {
        std::vector<std::u16string> out;
        for (const auto& order : record_().suborders)
            if (auto* line = dynamic_cast<act::show_log_t<6>*>(order.get()))
                out.emplace_back(line->text.c_str());
        return out;
    }
    // Which of the knockback's texts each line is, by its wording; "14" for a damage line.
    std::vector<std::string> LineKinds() {
        std::vector<std::string> out;
        for (const std::u16string& l : Lines())
            out.push_back(l.find(u"thrown back") != l.npos      ? "199"
                          : l.find(u"knocked flying") != l.npos ? "200"
                          : l.find(u"takes the blow") != l.npos ? "201"
                          : l.find(u"wall") != l.npos           ? "202"
                          : l.find(u"reels") != l.npos          ? "203"
                          : l.find(u"damage") != l.npos         ? "14"
                                                                : "?");
        return out;
    }

    // A new act action for the next use.
    void Fresh() { act_ = std::make_unique<act::action_t>(); }

    std::shared_ptr<unit::player_unit_t> player;
    std::unique_ptr<act::action_t> act_ = std::make_unique<act::action_t>();
    act::action_t& record_() { return *act_; }
    std::set<int32_t> identified;
    std::deque<std::array<uint8_t, 88>> rows_;
};

TEST_F(Knockback, AVictimFliesUntilTheWallAndTakesThreeCrashes) {
    // Two cells before the wall at column 9, pushed three.
    auto victim = Enemy(6);
    Knock(Row(3), {{victim, 2}});
    EXPECT_EQ(victim->area.low, (grid_point{8, 2}));
    EXPECT_EQ(victim->dir, 6) << "facing back where it came from";
    EXPECT_EQ(LineKinds(), (std::vector<std::string>{"200", "201", "14", "14", "203", "202", "14"}));
    EXPECT_DOUBLE_EQ(victim->life(), 70.0) << "three crashes of a tenth of its life";
    const act::subject_t& s = record_().subjects[0];
    EXPECT_EQ(s.area_now, victim->area);
    EXPECT_EQ(s.facing, 6);
    ASSERT_TRUE(s.hp_change);
    EXPECT_DOUBLE_EQ(s.hp_change->delta, -20.0);
    ASSERT_TRUE(s.linked) << "the closing crash against the wall";
    EXPECT_TRUE(s.linked->immovable);
    EXPECT_EQ(s.linked->cell, (grid_point{9, 2}));
    EXPECT_DOUBLE_EQ(s.linked->hp_change->delta, -10.0);
}

TEST_F(Knockback, TheDistanceAndTheDirectionOfThePush) {
    struct case_t {
        int32_t distance, along_facing, player_x, player_dir;
        int32_t victim_x, end_x;
        const char* why;
    } cases[] = {
        {0, 0, 1, 2, 3, 4, "a distance of 0 pushes one cell"},
        {-5, 0, 1, 2, 3, 4, "below 0 too"},
        {2, 0, 1, 6, 3, 5, "away from the pusher whatever it faces"},
        {2, 1, 5, 6, 3, 1, "along the pusher's facing"},
    };
    for (const case_t& c : cases) {
        Fresh();
        player->area = {{c.player_x, 2}, {c.player_x + 1, 3}};
        player->dir = c.player_dir;
        auto victim = Enemy(c.victim_x);
        Knock(Row(c.distance, c.along_facing), {{victim, 2}});
        EXPECT_EQ(victim->area.low.x, c.end_x) << c.why;
        Battle().units.erase(victim->id);
    }
}

TEST_F(Knockback, AUnitBehindTakesTheRestOfTheFlight) {
    auto victim = Enemy(3);
    auto behind = Enemy(4);
    Knock(Row(3), {{victim, 2}});
    EXPECT_EQ(victim->area.low.x, 4) << "one step once the way is clear";
    EXPECT_EQ(behind->area.low.x, 7) << "the three steps the victim could not take";
    EXPECT_EQ(behind->dir, 6);
    const act::subject_t& s = record_().subjects[0];
    ASSERT_TRUE(s.next) << "the knock record of the unit behind";
    EXPECT_EQ(s.next->id, behind->id);
    EXPECT_EQ(s.next->area.low.x, 4);
    EXPECT_EQ(s.next->area_now.low.x, 7);
    ASSERT_TRUE(s.next->linked && s.next->crash);
    EXPECT_EQ(s.next->linked->id, victim->id) << "the crash into the one that pushed";
    EXPECT_EQ(s.next->crash->id, behind->id);
    EXPECT_EQ(LineKinds(),
              (std::vector<std::string>{"200", "201", "14", "14", "203", "201", "14", "14", "203"}));
    EXPECT_DOUBLE_EQ(victim->life(), 70.0);
    EXPECT_DOUBLE_EQ(behind->life(), 90.0);

    // Against an immovable unit nobody moves: the crash names it.
    Fresh();
    auto next = Enemy(2);
    auto stone = Enemy(3, rock);
    Battle().units.erase(victim->id);
    Battle().units.erase(behind->id);
    Knock(Row(2), {{next, 2}});
    EXPECT_EQ(next->area.low.x, 2);
    EXPECT_EQ(stone->area.low.x, 3);
    ASSERT_TRUE(record_().subjects[0].linked);
    EXPECT_EQ(record_().subjects[0].linked->cell, (grid_point{3, 2}));
    EXPECT_EQ(LineKinds().back(), "14");
    EXPECT_EQ(LineKinds()[LineKinds().size() - 2], "201");
}

TEST_F(Knockback, UnitsThatStayAndTheTurnRound) {
    auto stone = Enemy(3, rock);
    auto missed = Enemy(5);
    stone->dir = missed->dir = 0;
    Knock(Row(2, 0, 1), {{stone, 2}, {missed, 1}});
    EXPECT_EQ(stone->area.low.x, 3) << "an immovable row";
    EXPECT_EQ(missed->area.low.x, 5) << "a miss";
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(stone->dir, 4) << "the turn round holds for every struck unit";
    EXPECT_EQ(missed->dir, 4);

    Fresh();
    auto victim = Enemy(7);
    victim->dir = 0;
    Knock(Row(1, 0, 1), {{victim, 2}});
    EXPECT_EQ(victim->area.low.x, 8);
    EXPECT_EQ(victim->dir, 2) << "turned round after facing back at the pusher";
    EXPECT_EQ(record_().subjects[0].facing, 2);
}

// The push as it was written first: one pending entry per step still to go.
void ExpandedPush(quillon::battle::system_t& battle, unit::unit_t& victim, int64_t distance) {
    const grid_point step{1, 0};
    std::vector<unit::unit_t*> pending(size_t(distance), &victim);
    for (bool moved = true; moved;) {
        moved = false;
        for (size_t i = 0; i < pending.size();) {
            unit::unit_t& u = *pending[i];
            const grid_point next{u.area.low.x + step.x, u.area.low.y};
            if (can_stand_at(u, 3, next)) {
                u.area = {next, {next.x + 1, next.y + 1}};
                pending.erase(pending.begin() + std::ptrdiff_t(i));
                moved = true;
                continue;
            }
            bool trimmed = false;
            for (const auto& [id, o] : battle.units) {
                if (o.get() == &u || o->area.low != next ||
                    std::find(pending.begin(), pending.end(), o.get()) != pending.end() || o->row_flag_2())
                    continue;
                if (!trimmed) {
                    for (size_t k = pending.size(); k-- > i + 1;)
                        if (pending[k] == &u)
                            pending.erase(pending.begin() + std::ptrdiff_t(k));
                    trimmed = true;
                }
                const int64_t left = int64_t(pending.size());
                const int64_t given = left < distance ? (distance - left) + 1 : 1;
                pending.insert(pending.end(), size_t(given), o.get());
            }
            ++i;
        }
    }
}

TEST_F(Knockback, CountedStepsEndWhereOneEntryPerStepEnds) {
    // Lines of units with gaps, pushed beyond the corridor's length.
    const std::vector<std::vector<int32_t>> lines = {{2, 3}, {2, 4, 5}, {2, 3, 4, 7}, {3, 5, 6, 8}};
    for (const std::vector<int32_t>& xs : lines)
        for (int32_t distance : {1, 2, 3, 5, 9, 12}) {
            auto place = [&](std::vector<std::shared_ptr<unit::enemy_unit_t>>& out) {
                for (int32_t x : xs)
                    out.push_back(Enemy(x));
            };
            std::vector<std::shared_ptr<unit::enemy_unit_t>> counted, expanded;
            place(counted);
            const push_result_t push = simulate_push(*player, *counted[0], Row(distance), {});
            std::vector<grid_point> counted_ends;
            for (const auto& u : counted)
                counted_ends.push_back(u->area.low);
            for (const auto& u : counted)
                Battle().units.erase(u->id);
            place(expanded);
            ExpandedPush(Battle(), *expanded[0], distance);
            for (size_t k = 0; k < expanded.size(); ++k)
                EXPECT_EQ(expanded[k]->area.low, counted_ends[k])
                    << "line of " << xs.size() << " from " << xs[0] << ", distance " << distance << ", unit "
                    << k;
            for (const auto& u : expanded)
                Battle().units.erase(u->id);
            EXPECT_EQ(push.direction, 2);
        }
}

TEST_F(Knockback, AHugeDistanceEndsAtTheWallAndTheDeadStandOnlyWhileItRuns) {
    auto victim = Enemy(3);
    auto corpse = Enemy(5);
    corpse->set_life(0.0, false);
    Battle().units.erase(corpse->id);
    const push_result_t push = simulate_push(*player, *victim, Row(0x7FFFFFFF), {corpse.get()});
    EXPECT_EQ(victim->area.low.x, 5) << "the corpse stands in the way while the push runs";
    EXPECT_EQ(corpse->area.low.x, 8);
    EXPECT_EQ(push.moved.size(), 2u);
    EXPECT_EQ(push.start.at(corpse->id), (grid_point{5, 2}));
    EXPECT_FALSE(push.collisions.at(corpse->id).blocker) << "the wall stopped it";
    EXPECT_DOUBLE_EQ(corpse->life(), 0.0);
    EXPECT_EQ(Battle().units.count(corpse->id), 0u);
}

TEST_F(Knockback, AValetAvoidsOnlyPushesThatWouldCarryAUnitOutOfReach) {
    auto valet = AddValet(hero, 2, 2);
    valet->set_life(50.0, false);
    Battle().register_object(valet);
    auto victim = Enemy(3);
    const uint8_t* row = Row(2);
    ASSERT_EQ(usage_rule_of(21), &test_knockback_use);
    bool reached = false;
    set_attack_reach_test_for_testing([&reached](unit::unit_t&, unit::unit_t&) { return reached; });
    EXPECT_EQ(test_knockback_use(*valet, *victim, row, 0), 0) << "the player sees well";
    EXPECT_EQ(victim->area.low.x, 3) << "put back";

    // A clouding condition on the player: a push out of the normal attack's reach is avoided.
    std::array<uint8_t, 64> cloud{};
    cloud[51] = 0x80;
    data::condition_entry_t entry;
    entry.source = 0x24000099;
    entry.condition_row = cloud.data();
    player->conditions_mutable().emplace(entry.source, entry);
    EXPECT_EQ(test_knockback_use(*valet, *victim, row, 0), 1);
    EXPECT_EQ(victim->area.low.x, 3) << "put back";
    EXPECT_EQ(test_knockback_use(*player, *victim, row, 0), 0) << "the player is no valet";
    reached = true;
    EXPECT_EQ(test_knockback_use(*valet, *victim, row, 0), 0) << "still in reach";
    reached = false;
    auto at_wall = Enemy(8);
    EXPECT_EQ(test_knockback_use(*valet, *at_wall, row, 0), 0) << "nothing would move";
    set_attack_reach_test_for_testing(nullptr);
}

} // namespace

} // namespace Knockback_test
