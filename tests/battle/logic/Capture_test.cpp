// The captures: a capture of itself, of the player or of a guarded enemy is refused without counting; the
// player's own valet is always taken back; the attempt limit makes the capture certain on its last fresh
// test, counted once per target whatever asks first; a caught valet is stored and noted where it was caught;
// the falling capture of an attack needs a roll unless the blow reached the maximum life; the stored growth
// is written only for units that keep it.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/capture_actions.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <gtest/gtest.h>

#include <string>

namespace Capture_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
namespace btText = quillon::btText;
namespace Xorshift = quillon::Xorshift;

constexpr int32_t hero = 0x20000011, pet = 0x20000012, wolf = 0x20000021, wolf_valet = 0x20000022,
                  imp = 0x20000023, imp_valet = 0x20000024;

class Capture : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "unit_flags": 4},
            {"id": 536870945, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870946, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "unit_flags": 4},
            {"id": 536870947, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870948, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]}])");
        // The wolf: an attempt limit of 3 and no chance before it; the imp: an automatic rate of 0.5.
        SetTable(u"btCapture", "capture", R"([
            {"id": 536870945, "yields": 536870946, "unread8": "0300000000000000000000000000803f0000803f"},
            {"id": 536870947, "yields": 536870948, "unread8": "01000000", "rate": 0.5}])");
        files.set(u"btText",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btText.json")));
        btText::reset();
        UsePictureFloor({"########", "#111111#", "#111111#", "########"});
        quillon::info::reset_dungeon_style();
        data::sections().cvalet.edit().clear();
        data::dvalet_for_change().clear();
        data::dung2().captures.clear();
        data::dungeon().edit().seed[capture_seed].x = 0x9E3779B9u;
        player = AddPlayer(hero, 1, 1);
        player->set_life(100.0, false);
    }
    void TearDown() override {
        quillon::info::reset_dungeon_style();
        data::sections().cvalet.edit().clear();
        data::dvalet_for_change().clear();
        data::dung2().captures.clear();
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    // One capture action of the actor on the target: its apply at hit state 2, or is_hit then apply.
    bool Capture1(unit::unit_t& actor_unit, unit::unit_t& target_unit, bool ask_first = false) {
        fighter_t a(std::static_pointer_cast<unit::unit_t>(actor_unit.shared_object()));
        fighter_t t(std::static_pointer_cast<unit::unit_t>(target_unit.shared_object()));
        auto action = make_action(&record, &a, &identified, nullptr, rows.Row(11, {}), nullptr);
        EXPECT_NE(dynamic_cast<capture_t*>(action.get()), nullptr);
        if (ask_first)
            dynamic_cast<has_is_hit_t&>(*action).is_hit(t);
        act::subject_t& s = action->subject_of(target_unit);
        s.count_a = 2;
        return action->apply(s, t);
    }
    act::subject_t& SubjectOf(int32_t id) {
        for (act::subject_t& s : record.subjects)
            if (s.id == id)
                return s;
        ADD_FAILURE() << id;
        return record.subjects.front();
    }
    std::u16string Line(int32_t text, const unit::unit_t& u) {
        btText::message_t line = btText::expand(text);
        unit::unit_name_with_color(line, u);
        return line.text;
    }

    battletest::EffectRows rows;
    act::action_t record;
    std::set<int32_t> identified;
    std::shared_ptr<unit::player_unit_t> player;
};

TEST_F(Capture, RefusedTargetsCountNothing) {
    auto guarded = AddEnemy(wolf, 3, 1, 1, 0x200);
    guarded->set_life(100.0, false);
    auto self = AddEnemy(wolf, 4, 1);
    self->set_life(100.0, false);
    struct case_t {
        const char* what;
        unit::unit_t* actor;
        unit::unit_t* target;
    } cases[] = {{"the player", self.get(), player.get()},
                 {"itself", self.get(), self.get()},
                 {"a guarded enemy", player.get(), guarded.get()}};
    for (const case_t& c : cases) {
        record.suborders.clear();
        EXPECT_FALSE(Capture1(*c.actor, *c.target)) << c.what;
        EXPECT_EQ(battletest::LogLines(record), std::vector<std::u16string>{Line(90, *c.target)}) << c.what;
    }
    EXPECT_TRUE(data::sections().cvalet.get().empty());
    EXPECT_TRUE(data::dvalet().empty());
}

TEST_F(Capture, TheLimitMakesTheLastFreshTestCertainCountedOncePerTarget) {
    // Two battles fail (each counts once, the first asked before it applies), the third captures.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        record.suborders.clear();
        record.subjects.clear();
        auto target = AddEnemy(wolf, 3, 1);
        target->set_life(100.0, false);
        const bool caught = Capture1(*player, *target, attempt == 1);
        EXPECT_EQ(caught, attempt == 3) << attempt;
        if (!caught) {
            EXPECT_EQ(data::sections().cvalet.get().at(wolf_valet), attempt);
            EXPECT_EQ(SubjectOf(target->id).capture, 0);
            continue;
        }
        EXPECT_EQ(data::sections().cvalet.get().count(wolf_valet), 0u) << "the count goes with the valet";
        EXPECT_TRUE(data::valet_exists(wolf_valet));
        EXPECT_EQ(SubjectOf(target->id).capture, 1);
        ASSERT_EQ(data::dung2().captures.size(), 1u);
        EXPECT_EQ(data::dung2().captures[0].first, wolf_valet);
        EXPECT_EQ(battletest::LogLines(record), std::vector<std::u16string>{Line(178, *target)});
        EXPECT_TRUE(target->conditions().empty());
    }
}

TEST_F(Capture, ThePlayersOwnValetComesBackWithoutARoll) {
    data::find_or_create_valet(pet, INT32_MAX);
    auto valet = AddValet(pet, 2, 1);
    valet->set_life(100.0, false);
    ASSERT_TRUE(Capture1(*player, *valet));
    act::subject_t& s = SubjectOf(valet->id);
    EXPECT_EQ(s.capture, 3);
    EXPECT_EQ(s.group, valet->type) << "its side flags: a valet taken back, not the player fallen";
    EXPECT_TRUE(s.mark_b);
    EXPECT_EQ(battletest::LogLines(record), std::vector<std::u16string>{Line(233, *valet)});
    EXPECT_TRUE(data::sections().cvalet.get().empty());
    EXPECT_EQ(data::dungeon().get().seed[capture_seed].x, 0x9E3779B9u) << "no draw";
}

TEST_F(Capture, AFallingCaptureNeedsARollUnlessTheBlowReachedTheMaximumLife) {
    struct case_t {
        double damage;
        bool certain;
        bool rolls;
        bool result_without_roll;
    } cases[] = {
        {100.0, false, false, false}, // exactly the maximum life, not certain: nothing
        {100.0, true, false, true},   // certain on overkill
        {99.0, false, true, false},   // one point lower: the rate decides
    };
    for (const case_t& c : cases) {
        data::dvalet_for_change().clear();
        record.suborders.clear();
        record.subjects.clear();
        auto target = AddEnemy(imp, 3, 1);
        target->set_life(0.0, false);
        fighter_t a(player), t(target);
        t.damage_total = c.damage;
        auto action =
            std::make_unique<auto_capture_t>(&record, &a, &identified, nullptr, rows.Row(74, {}), nullptr);
        action->certain_on_overkill = c.certain;
        act::subject_t& s = action->subject_of(*target);
        s.count_a = 2;
        const uint32_t before = data::dungeon().get().seed[capture_seed].x;
        Xorshift::xorshift_t<32> copy = data::dungeon().get().seed[capture_seed];
        const bool expected = c.rolls ? quillon::Xorshift::bernoulli32(copy, 0.5) : c.result_without_roll;
        EXPECT_EQ(action->apply(s, t), expected) << c.damage;
        EXPECT_EQ(data::dungeon().get().seed[capture_seed].x != before, c.rolls) << c.damage;
        if (expected) {
            EXPECT_EQ(s.capture, 4);
            EXPECT_TRUE(data::valet_exists(imp_valet));
            EXPECT_EQ(battletest::LogLines(record), std::vector<std::u16string>{Line(237, *target)});
        }
    }
}

TEST_F(Capture, StoredGrowthIsWrittenOnlyForUnitsThatKeepIt) {
    EXPECT_EQ(store_unit_progress(wolf_valet, {5, 6, 400}), 1);
    const data::valet_t* kept = data::peek_valet(wolf_valet);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->level.level, 5);
    EXPECT_EQ(kept->level.best, 6);
    EXPECT_EQ(kept->level.experience, 400);
    EXPECT_EQ(store_unit_progress(imp_valet, {5, 6, 400}), -1);
    const data::valet_t* fresh = data::peek_valet(imp_valet);
    ASSERT_NE(fresh, nullptr) << "the record made on the way stays";
    EXPECT_NE(fresh->level.experience, 400);
    EXPECT_EQ(store_unit_progress(0, {5, 6, 400}), 0);
}

TEST_F(Capture, TheFloorSetUpDecidesWhetherCapturesRunAndHowTheyAreAnnounced) {
    // The wolf's count stands one below its limit, so a capture that runs is certain.
    struct case_t {
        const char* what;
        void (*set_up)();
        bool caught;
        int32_t text;
    } cases[] = {
        {"after the game-state reset", [] { quillon::info::reset_dungeon_style(); }, true, 178},
        {"a plain floor", [] { quillon::info::set_dungeon_style(0, 0, 0, false); }, true, 178},
        {"a floor in its special mode", [] { quillon::info::set_dungeon_style(0, 0, 0, true); }, true, 215},
        {"settings never made", [] { quillon::info::dungeon_style().style_set = false; }, false, 251},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        quillon::info::reset_dungeon_style();
        c.set_up();
        data::dvalet_for_change().clear();
        data::sections().cvalet.edit()[wolf_valet] = 2;
        record.suborders.clear();
        record.subjects.clear();
        auto target = AddEnemy(wolf, 3, 1);
        target->set_life(100.0, false);
        EXPECT_EQ(Capture1(*player, *target), c.caught);
        EXPECT_EQ(data::valet_exists(wolf_valet), c.caught);
        EXPECT_EQ(battletest::LogLines(record), std::vector<std::u16string>{Line(c.text, *target)});
        if (!c.caught) {
            EXPECT_EQ(data::sections().cvalet.get().at(wolf_valet), 2) << "no attempt counted";
        }
        Battle().units.erase(target->id);
    }
}

TEST_F(Capture, NoFallingCaptureOnAFloorInItsSpecialMode) {
    for (const bool special : {false, true}) {
        quillon::info::set_dungeon_style(0, 0, 0, special);
        data::dvalet_for_change().clear();
        record.suborders.clear();
        record.subjects.clear();
        auto target = AddEnemy(imp, 3, 1);
        target->set_life(0.0, false);
        fighter_t a(player), t(target);
        t.damage_total = 100.0;
        auto action =
            std::make_unique<auto_capture_t>(&record, &a, &identified, nullptr, rows.Row(74, {}), nullptr);
        action->certain_on_overkill = true;
        act::subject_t& s = action->subject_of(*target);
        s.count_a = 2;
        EXPECT_EQ(action->apply(s, t), !special) << special;
        EXPECT_EQ(data::valet_exists(imp_valet), !special) << special;
        Battle().units.erase(target->id);
    }
}

} // namespace

} // namespace Capture_test
