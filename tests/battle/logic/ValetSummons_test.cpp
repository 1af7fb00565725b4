// The valet summons: a chosen valet called while the present ones withdraw (also when it cannot come); one
// unit standing in for the present valets with their growth and cell, or the summoned units sent away; a
// number of owned valets called in a shuffled order; the refusal line of the special mode; the fighters left
// holding only the newcomers.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/capture_actions.h"
#include "battle/logic/actions/valet_placement.h"
#include "battle/logic/actions/valet_summons.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/members.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/ParamSets.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "tests/support/battle/SummonBench.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ValetSummons_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
namespace btText = quillon::btText;
using quillon::stratum::grid_point;
using quillon::stratum::grid_rect;
namespace Xorshift = quillon::Xorshift;

// The player; two plain valets; two units that keep their progress (summoned kinds); one the maker refuses;
// one more plain valet; one more summoned kind.
constexpr int32_t hero = 0x20000011, pet = 0x20000012, cat = 0x20000013, devil = 0x20000014, imp = 0x20000015,
                  stray = 0x20000016, owl = 0x20000017, ghost = 0x20000018;
constexpr int32_t skill_row = 0x10000100;

class ValetSummons : public battletest::SummonBench {
  protected:
    void SetUp() override {
        SummonBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870931, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870932, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "unit_flags": 4},
            {"id": 536870933, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "unit_flags": 4},
            {"id": 536870934, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870935, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870936, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "unit_flags": 4}])");
        UseStunCondition();
        UseTexts(R"({
            "1": {"536870929": "Hero", "536870930": "Pet", "536870931": "Cat", "536870932": "Devil",
                  "536870933": "Imp", "536870934": "Stray"},
            "2": {"88": "<unit> arrives.", "233": "<unit> withdraws.", "236": "<unit> cannot be called here.",
                  "238": "<unit> comes for <str>.", "243": "<unit> is sent by <str>."}})");
        UsePictureFloor({"##########", "#11111111#", "#11111111#", "#11111111#", "##########"});
        data::dungeon().edit().seed[valet_seed].x = 0x2468ACE1u;
        // The bench's maker: a valet on the exact cell, else right of the area; `stray` is refused.
        set_valet_maker_for_testing(
            {[](auto&, int32_t id) { return id != stray; },
             [this](auto&, const valet_spawn_request_t& r) -> std::shared_ptr<unit::unit_t> {
                 valet_requests.push_back(r);
                 const data::valet_t* stored = data::peek_valet(r.unit_id);
                 growths.push_back(stored ? stored->level : data::level_t());
                 const grid_point at = r.cell       ? *r.cell
                                       : r.position ? grid_point{r.position->high.x, r.position->low.y}
                                                    : grid_point{1, 3};
                 auto v = AddValet(r.unit_id, at.x, at.y);
                 v->set_life(100.0, false);
                 Battle().register_object(v);
                 return v;
             }});
        player = AddPlayer(hero, 1, 1);
    }
    // A valet of the party, registered and living.
    std::shared_ptr<unit::valet_unit_t> Member(int32_t id, int32_t x, int32_t y) {
        data::find_or_create_valet(id, 1);
        auto v = AddValet(id, x, y);
        v->set_life(100.0, false);
        Battle().register_object(v);
        return v;
    }
    // Runs the hook of a kind's action with the player as actor; `selected` is the request's chosen unit.
    bool Run(const uint8_t* row, int32_t selected = 0) {
        fighter_t actor(player);
        exec_request_t request(row, selected, {}, false);
        action = make_action(record.get(), &actor, &identified, &request, row, nullptr);
        auto* hook = dynamic_cast<has_global_before_compute_t*>(action.get());
        EXPECT_NE(hook, nullptr);
        fighters = {&actor};
        return hook && hook->before_compute(fighters);
    }
    std::u16string Line(int32_t text, const unit::unit_t& u) {
        btText::message_t line = btText::expand(text);
        unit::unit_name_with_color(line, u);
        return line.text;
    }
    uint32_t ValetStream() const { return data::dungeon().get().seed[valet_seed].x; }

    std::shared_ptr<unit::player_unit_t> player;
    std::vector<valet_spawn_request_t> valet_requests;
    std::vector<data::level_t> growths; // the newcomer's stored growth as the battle makes it
    fighters_t fighters;
};

TEST_F(ValetSummons, TheChosenValetComesAfterThePresentOnesWithdraw) {
    auto a = Member(pet, 2, 1);
    auto b = Member(cat, 3, 1);
    const std::u16string left_a = Line(233, *a), left_b = Line(233, *b);
    ASSERT_TRUE(Run(rows.Row(12, {{0, skill_row}}), imp));
    ASSERT_EQ(valet_requests.size(), 1u);
    EXPECT_EQ(valet_requests[0].unit_id, imp);
    EXPECT_EQ(valet_requests[0].position, player->area) << "near the actor";
    EXPECT_FALSE(valet_requests[0].cell);
    ASSERT_EQ(fighters.size(), 1u) << "only the newcomer is computed";
    EXPECT_EQ(fighters[0]->unit->current_row_id(), imp);
    EXPECT_EQ(record->creation_area, fighters[0]->unit->area) << "the camera frames the newcomer";
    EXPECT_EQ(Battle().units.count(a->id) + Battle().units.count(b->id), 0u);
    const std::vector<std::u16string> lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], left_a);
    EXPECT_EQ(lines[1], left_b);

    // A valet the battle refuses: the present ones still go, the hook fails.
    NewRecord();
    auto c = Member(cat, 2, 2);
    valet_requests.clear();
    EXPECT_FALSE(Run(rows.Row(12, {{0, skill_row}}), stray));
    EXPECT_TRUE(fighters.empty());
    EXPECT_EQ(Battle().units.count(c->id), 0u);
    EXPECT_GE(Lines().size(), 1u);
}

TEST_F(ValetSummons, TheSpecialModeRefusesEverySummonWithItsLine) {
    set_special_mode_query_for_testing([] { return true; });
    auto a = Member(pet, 2, 1);
    struct case_t {
        int32_t kind, unit_field, selected;
    } cases[] = {{12, 0, imp}, {75, imp, 0}};
    for (const case_t& c : cases) {
        NewRecord();
        EXPECT_FALSE(Run(rows.Row(c.kind, {{0, skill_row}, {0x20, c.unit_field}}), c.selected)) << c.kind;
        EXPECT_TRUE(valet_requests.empty());
        EXPECT_EQ(Battle().units.count(a->id), 1u) << "nobody withdraws";
        btText::message_t expected = btText::expand(236);
        expected.put_unit(imp);
        auto lines = battletest::SubordersOf<act::show_log_t<5>>(*record);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(std::u16string(lines[0]->text.c_str()), expected.text);
    }
}

TEST_F(ValetSummons, ALivingSummonedUnitIsSentAwayInsteadOfASummon) {
    auto plain = Member(pet, 2, 1);
    auto summoned = Member(devil, 3, 1);
    auto other = Member(imp, 4, 1);
    auto fallen = Member(ghost, 5, 1);
    fallen->set_life(0.0, false);
    ASSERT_TRUE(Run(rows.Row(75, {{0, skill_row}, {0x20, cat}})));
    EXPECT_TRUE(valet_requests.empty()) << "nothing is summoned";
    EXPECT_TRUE(fighters.empty());
    EXPECT_EQ(Battle().units.count(plain->id), 1u) << "the other valets stay";
    EXPECT_EQ(Battle().units.count(summoned->id), 0u);
    EXPECT_EQ(Battle().units.count(other->id), 0u);
    EXPECT_EQ(Battle().units.count(fallen->id), 1u) << "a fallen one is not sent away";
    EXPECT_EQ(Lines().size(), 2u) << "one line each";
}

TEST_F(ValetSummons, TheNewcomerTakesTheReplacedValetsCellAndGrowth) {
    auto a = Member(pet, 3, 2);
    data::find_valet(pet)->assign_growth(7, 9, 1234);
    auto b = Member(cat, 4, 2);
    data::find_or_create_valet(devil, 1);
    ASSERT_TRUE(Run(rows.Row(75, {{0, skill_row}, {0x20, devil}, {0x24, stun}})));
    ASSERT_EQ(valet_requests.size(), 1u);
    ASSERT_TRUE(valet_requests[0].cell);
    EXPECT_EQ(*valet_requests[0].cell, (grid_point{3, 2})) << "the first valet's low corner";
    EXPECT_EQ(valet_requests[0].source_id, skill_row);
    EXPECT_EQ(Battle().units.count(a->id) + Battle().units.count(b->id), 0u);
    ASSERT_EQ(growths.size(), 1u);
    EXPECT_EQ(growths[0], data::level_t(7, 9, 1234)) << "written before the newcomer is made";
    ASSERT_EQ(fighters.size(), 1u);
    EXPECT_TRUE(fighters[0]->unit->has_condition(stun));
    EXPECT_EQ(record->creation_area, fighters[0]->unit->area);
    // Withdrawn quietly: the only line is the arrival naming the replaced valet.
    const std::vector<std::u16string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::u16string& l) { return l.find(u"withdraws") != l.npos; }),
              0);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::u16string& l) { return l.find(u"comes for Pet") != l.npos; }));
}

TEST_F(ValetSummons, WithoutValetsTheNewcomerComesNearTheActorWithItsGrowth) {
    data::pc() = data::level_t(12, 15, 5000);
    data::find_or_create_valet(devil, 1);
    struct case_t {
        int32_t player_growth;
        int32_t kind_text;
    } cases[] = {{0, 88}, {1, 243}};
    for (const case_t& c : cases) {
        NewRecord();
        valet_requests.clear();
        ASSERT_TRUE(Run(rows.Row(75, {{0, skill_row}, {0x20, devil}, {0x28, c.player_growth}})));
        ASSERT_EQ(valet_requests.size(), 1u);
        EXPECT_FALSE(valet_requests[0].cell);
        EXPECT_EQ(valet_requests[0].position, player->area);
        ASSERT_EQ(growths.size(), 1u);
        EXPECT_EQ(growths[0], data::level_t(12, 15, 5000)) << "the player's record";
        growths.clear();
        // Sent away again before the next case.
        std::vector<std::shared_ptr<unit::unit_t>> present = targetable_members(Battle(), false);
        withdraw_valets(Battle(), *record, present, true);
    }
}

TEST_F(ValetSummons, AWeightedSummonStepsTheValetStreamOnceOrNotAtAll) {
    files.set(u"btParam", testsupport::tagged_from_json(R"({
        "268435712": {"deliverable": [{"1": 536870932, "5": 536870933}]}})"));
    data::drop_btparam_store();
    data::find_or_create_valet(devil, 1);
    data::find_or_create_valet(imp, 1);

    // An empty set: nothing drawn, nothing summoned.
    const uint32_t before = ValetStream();
    EXPECT_FALSE(Run(rows.Row(75, {{0, 0x10000101}, {0x20, -1}})));
    EXPECT_EQ(ValetStream(), before);
    EXPECT_TRUE(valet_requests.empty());

    // The set of the row's id without bit 23: one step however many values the pick takes.
    Xorshift::xorshift_t<32> copy(before);
    ASSERT_TRUE(Run(rows.Row(75, {{0, 0x10800100}, {0x20, -1}})));
    Xorshift::xorshift_t<32> stepped(before);
    stepped.next();
    EXPECT_EQ(ValetStream(), stepped.x);
    const double u = Xorshift::canonical32(copy) * 6.0;
    ASSERT_EQ(valet_requests.size(), 1u);
    EXPECT_EQ(valet_requests[0].unit_id, u <= 1.0 ? devil : imp);
}

TEST_F(ValetSummons, RandomValetsComeFromTheOwnedOnesNotOnTheFloor) {
    data::dvalet_for_change().clear();
    auto present = Member(pet, 2, 1);
    data::find_or_create_valet(cat, 1);
    data::find_or_create_valet(imp, 1);   // keeps its progress: never called
    data::find_or_create_valet(stray, 1); // refused by the battle: used up
    data::find_or_create_valet(owl, 1);

    struct case_t {
        int32_t wanted;
        bool answer;
        size_t placed;
    } cases[] = {{0, false, 0}, {3, true, 2}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.wanted);
        data::dungeon().edit().byte_b = 0;
        valet_requests.clear();
        NewRecord();
        const uint32_t before = ValetStream();
        EXPECT_EQ(Run(rows.Row(71, {{0, skill_row}, {0x20, c.wanted}, {0x24, stun}, {0x28, 4}})), c.answer);
        Xorshift::xorshift_t<32> stepped(before);
        stepped.next();
        EXPECT_EQ(ValetStream(), stepped.x) << "one step per use";
        EXPECT_TRUE(valet_summoned());
        EXPECT_EQ(fighters.size(), c.placed);
        for (const valet_spawn_request_t& r : valet_requests) {
            EXPECT_NE(r.unit_id, pet) << "already on the floor";
            EXPECT_NE(r.unit_id, imp) << "keeps its progress";
            EXPECT_TRUE(r.plain);
        }
        for (fighter_t* f : fighters) {
            EXPECT_TRUE(f->unit->has_condition(stun));
            std::vector<std::shared_ptr<unit::unit_t>> gone{f->unit};
            withdraw_valets(Battle(), *record, gone, true);
        }
    }
    (void)present;
}

} // namespace

} // namespace ValetSummons_test
