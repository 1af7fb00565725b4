// Life transfer and sacrifice: the drained amount from the use's damage or a value (at least 1, floored), the
// flags that let missed and fallen targets be drained, the one log line per use; the sacrifice's sliver, its
// smallest loss and the player's sacrifice state; the plain hit; the step a theft asks for.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/interface/gauge_change.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/life_actions.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace LifeActions_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace btText = quillon::btText;
namespace data = quillon::data;

constexpr int32_t hero = 0x20000011, beast = 0x20000012;

class LifeActions : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 20, 10, 5], "flags70": 32},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "flags70": 32}])");
        files.set(u"btText", testsupport::tagged_from_json(R"({"2": {
            "16": "<unit> drains <col><num> life.", "17": "<unit> is left with <num> life.",
            "96": "<unit> gave everything."}})"));
        btText::reset();
        btText::install_text_source();
        UsePictureFloor({"######", "#1111#", "#1111#", "######"});
        data::status().get().hp = 50.0;
        record.state = &Battle();
        record.options = 0x01;
    }
    void TearDown() override {
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    const uint8_t* Row(int32_t kind, std::initializer_list<std::pair<size_t, int32_t>> ints,
                       std::initializer_list<std::pair<size_t, float>> floats = {}) {
        return rows_.Row(kind, ints, floats);
    }
    std::unique_ptr<action_t> Make(fighter_t& actor, const uint8_t* row) {
        return make_action(&record, &actor, &identified, nullptr, row, nullptr);
    }
    size_t Lines() const { return battletest::LogLines(record).size(); }
    std::u16string Line(size_t i) const {
        const std::vector<std::u16string> lines = battletest::LogLines(record);
        return i < lines.size() ? lines[i] : std::u16string();
    }

    act::action_t record;
    std::set<int32_t> identified;
    battletest::EffectRows rows_;
};

TEST_F(LifeActions, AbsorbDrainsFromTheUsesDamageAtLeastOneAndLogsOncePerUse) {
    auto drainer = AddEnemy(hero, 1, 1);
    drainer->set_life(20.0, false);
    struct case_t {
        float factor;
        double damage, gained;
    };
    for (const case_t c : {case_t{0.5f, 7.0, 3.0}, case_t{0.1f, 7.0, 1.0}}) {
        drainer->set_life(20.0, false);
        record.suborders.clear();
        record.user = act::user_t();
        auto victim = AddEnemy(beast, 2, 1);
        fighter_t actor(drainer), target(victim);
        target.damage_total = c.damage;
        auto a = Make(actor, Row(42, {{32, 0}, {36, INT32_MIN}}, {{52, c.factor}}));
        auto* absorb = dynamic_cast<absorb_t*>(a.get());
        ASSERT_NE(absorb, nullptr);
        act::subject_t& s = a->subject_of(*victim);
        s.count_a = 2;
        EXPECT_TRUE(a->apply(s, target));
        EXPECT_DOUBLE_EQ(drainer->life(), 20.0 + c.gained) << c.factor;
        ASSERT_TRUE(record.user.hp_change);
        EXPECT_DOUBLE_EQ(record.user.hp_change->delta, c.gained);
        fighters_t fighters{&actor, &target};
        absorb->after_compute(fighters, 2);
        ASSERT_EQ(Lines(), 1u);
        EXPECT_NE(Line(0).find(c.gained == 3.0 ? u"3 life" : u"1 life"), std::u16string::npos);
        absorb->after_compute(fighters, 2);
        EXPECT_EQ(Lines(), 1u) << "the total was cleared by the first log";
    }
}

TEST_F(LifeActions, AbsorbsFlagsDecideWhetherMissedAndFallenTargetsAreDrained) {
    auto drainer = AddEnemy(hero, 1, 1);
    drainer->set_life(20.0, false);
    auto missed = AddEnemy(beast, 2, 1);
    auto fallen = AddEnemy(beast, 3, 1);
    fallen->set_life(0.0, false);
    fighter_t actor(drainer), m(missed), f(fallen);
    m.damage_total = f.damage_total = 4.0;
    for (int32_t flags : {0x00, 0x03}) {
        record.suborders.clear();
        record.user = act::user_t();
        auto a = Make(actor, Row(42, {{32, flags}, {36, INT32_MIN}}, {{52, 1.0f}}));
        act::subject_t& sm = a->subject_of(*missed);
        sm.count_a = 0;
        act::subject_t& sf = a->subject_of(*fallen);
        sf.count_a = 2;
        const bool drains = flags == 0x03;
        EXPECT_EQ(a->apply(sm, m), drains) << flags;
        EXPECT_EQ(a->apply(sf, f), drains) << flags;
        fighters_t fighters{&actor, &m, &f};
        dynamic_cast<absorb_t&>(*a).after_compute(fighters, 2);
        EXPECT_EQ(Lines(), drains ? 1u : 0u) << "one line after all targets, only when life was drained";
        if (drains) {
            EXPECT_NE(Line(0).find(u"8 life"), std::u16string::npos);
        }
    }
    // A target that took no damage gives nothing when the drain follows the damage.
    fighter_t untouched(missed);
    auto a = Make(actor, Row(42, {{32, 0x03}, {36, INT32_MIN}}, {{52, 1.0f}}));
    EXPECT_FALSE(a->apply(a->subject_of(*missed), untouched));
}

TEST_F(LifeActions, SacrificeLeavesASliverAndOnThePlayerStartsTheSacrificeState) {
    auto foe = AddEnemy(beast, 2, 1);
    fighter_t actor(foe);
    struct case_t {
        double life, loss;
    };
    for (const case_t c : {case_t{40.0, 40.0 - sacrifice_sliver},
                           case_t{sacrifice_sliver, std::numeric_limits<double>::min()}}) {
        record.suborders.clear();
        auto victim = AddEnemy(hero, 3, 2);
        victim->set_life(c.life, false);
        fighter_t target(victim);
        auto a = Make(actor, Row(34, {}));
        act::subject_t& s = a->subject_of(*victim);
        s.count_a = 2;
        EXPECT_TRUE(a->apply(s, target));
        EXPECT_EQ(victim->life(), sacrifice_sliver);
        ASSERT_TRUE(s.hp_change);
        EXPECT_EQ(s.hp_change->delta, -c.loss) << c.life;
        ASSERT_EQ(Lines(), 1u);
        EXPECT_NE(Line(0).find(u"with 1 life"), std::u16string::npos);
        EXPECT_EQ(Battle().condition_record.trailing[0], 0) << "not the player";
    }

    // On the player: the sacrifice word and game integer 25, and the second line.
    record.suborders.clear();
    auto player = AddPlayer(hero, 1, 1);
    fighter_t target(player);
    auto a = Make(actor, Row(34, {}));
    act::subject_t& s = a->subject_of(*player);
    s.count_a = 2;
    EXPECT_TRUE(a->apply(s, target));
    EXPECT_EQ(Battle().condition_record.trailing[0], -1);
    EXPECT_EQ(data::ivalues().size() > 25 ? data::ivalues()[25] : -1, 1);
    EXPECT_EQ(Lines(), 2u);
    // A missed target is left alone.
    record.suborders.clear();
    s.count_a = 1;
    EXPECT_FALSE(a->apply(s, target));
    EXPECT_TRUE(record.suborders.empty());
}

TEST_F(LifeActions, TheHitActionAlwaysHits) {
    auto foe = AddEnemy(beast, 2, 1);
    fighter_t actor(foe);
    auto a = Make(actor, Row(30, {}));
    auto* hit = dynamic_cast<hit_t*>(a.get());
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->is_hit(actor));
    EXPECT_TRUE(a->apply(a->subject_of(*foe), actor));
}

TEST_F(LifeActions, AStepIsAskedAfterATheftUnlessAWatchedUnitArrived) {
    auto foe = AddEnemy(beast, 2, 1);
    auto victim = AddEnemy(beast, 3, 1);
    auto watched = AddEnemy(beast, 4, 1);
    watched->set_life(100.0, false);
    struct case_t {
        bool stolen, taken, watch;
        bool asked;
    } cases[] = {
        {false, false, false, false},
        {true, false, false, true},
        {false, true, false, true},
        {true, true, true, false},
    };
    for (const case_t& c : cases) {
        Battle().watch_list.clear();
        if (c.watch)
            Battle().watch_list.push_back(watched);
        fighter_t actor(foe), target(victim);
        target.item_stolen = c.stolen;
        target.money_taken = c.taken;
        auto a = Make(actor, Row(38, {}));
        ASSERT_NE(dynamic_cast<req_step_t*>(a.get()), nullptr);
        EXPECT_TRUE(a->apply(a->subject_of(*victim), target));
        EXPECT_EQ(actor.step_requested, c.asked) << c.stolen << c.taken << c.watch;
    }
    Battle().watch_list.clear();
}

} // namespace

} // namespace LifeActions_test
