// The floor-wide state actions: the loss, the stopped time and the darkness (set anew or extended to the
// larger count, the log texts of each case, a trap's suppression and the player's comment), the alert and
// the silence with their custom texts and ends, the silence refreshing every unit's icons, and the
// non-player rules of these kinds.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/floor_state_actions.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace FloorStateActions_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace btText = quillon::btText;
using quillon::battle::condition_record_t;

constexpr int32_t hero = 0x20000011, beast = 0x20000012, shrine = 0x20000013;

class FloorStateActions : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 20, 10, 5], "flags70": 32},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "flags70": 32},
            {"id": 536870931, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "flags70": 34}])");
        files.set(u"btText", testsupport::tagged_from_json(R"({"2": {
            "142": "The alert goes on.", "143": "An alert sounds!", "195": "The loss lingers.",
            "196": "<unit> feels a loss.", "239": "Time stays stopped.", "240": "Time stops.",
            "257": "The hush goes on.", "258": "A hush falls.", "300": "Custom warning."}})"));
        btText::reset();
        btText::install_text_source();
        UsePictureFloor({"##########", "#11111111#", "#11111111#", "##########"});
        Battle().field_view = std::make_unique<quillon::battle::field_view_t>();
        Battle().field_view->floor = quillon::stratum::shared_floor();
        record.state = &Battle();
    }
    void TearDown() override {
        quillon::data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    const uint8_t* Row(int32_t kind, std::initializer_list<std::pair<size_t, int32_t>> ints,
                       std::initializer_list<std::pair<size_t, float>> floats = {}) {
        return rows_.Row(kind, ints, floats, true);
    }
    // Runs the action's hook once, as the engine does before the targets.
    bool Run(fighter_t& actor, const uint8_t* row, exec_request_t* request = nullptr) {
        std::unique_ptr<action_t> a = make_action(&record, &actor, &identified, request, row, nullptr);
        return battletest::RunBeforeCompute(a.get(), actor);
    }
    std::vector<std::u16string> Lines() const { return battletest::LogLines(record); }
    template <class T> std::vector<T*> Suborders() const { return battletest::SubordersOf<T>(record); }
    void SetFieldFactor(const char* name, float factor) {
        auto& entry = quillon::stratum::held_floor()->field_entry;
        entry.fill(0);
        std::memcpy(entry.data() + 4, name, std::strlen(name));
        std::memcpy(entry.data() + 36, &factor, 4);
    }

    act::action_t record;
    std::set<int32_t> identified;
    battletest::EffectRows rows_;
};

TEST_F(FloorStateActions, LossAndStoppedTimeStartOrExtendToTheLargerCount) {
    auto foe = AddEnemy(beast, 2, 1);
    fighter_t actor(foe);
    condition_record_t& state = Battle().condition_record;
    // A new loss: text 196 with the actor's name, the loss shown.
    ASSERT_TRUE(Run(actor, Row(56, {{32, 5}})));
    ASSERT_TRUE(state.loss);
    EXPECT_EQ(*state.loss, 5);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].find(u"feels a loss."), std::u16string::npos);
    EXPECT_EQ(Lines()[0].find(u"<unit>"), std::u16string::npos) << "the name is filled";
    ASSERT_EQ(Suborders<act::show_loss_so>().size(), 1u);
    EXPECT_TRUE(Suborders<act::show_loss_so>()[0]->on);
    // Three turns on five keep five; seven raise it; both log 195.
    struct step_t {
        int32_t turns, expected;
    };
    for (const step_t step : {step_t{3, 5}, step_t{7, 7}}) {
        record.suborders.clear();
        EXPECT_TRUE(Run(actor, Row(56, {{32, step.turns}})));
        EXPECT_EQ(*state.loss, step.expected) << step.turns;
        EXPECT_EQ(Lines(), std::vector<std::u16string>{u"The loss lingers."});
    }

    // Stopped time: a new record waits for its presentation, a second use keeps the larger count.
    record.suborders.clear();
    ASSERT_TRUE(Run(actor, Row(76, {{32, 4}})));
    ASSERT_TRUE(state.stw);
    EXPECT_EQ(state.stw->value, 4);
    ASSERT_EQ(Suborders<act::the_world_so>().size(), 1u);
    std::shared_ptr<const void>* keeper = Suborders<act::the_world_so>()[0]->keeper.get();
    ASSERT_NE(keeper, nullptr);
    EXPECT_FALSE(*keeper) << "no presentation before the suborder plays";
    EXPECT_EQ(state.stw->presentation.get(), keeper) << "the record holds the presentation's slot";
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"Time stops."});
    record.suborders.clear();
    EXPECT_TRUE(Run(actor, Row(76, {{32, 2}})));
    EXPECT_EQ(state.stw->value, 4);
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"Time stays stopped."});
    // Releasing the record releases the presentation it was handed.
    auto handle = std::make_shared<int>(1);
    *keeper = handle;
    std::weak_ptr<int> watched = handle;
    handle.reset();
    record.suborders.clear();
    state.stw.reset();
    EXPECT_TRUE(watched.expired());
}

TEST_F(FloorStateActions, ATrapsUseFollowsItsEffectsByteAndThePlayerComments) {
    auto player = AddPlayer(hero, 1, 1);
    fighter_t actor(player);
    const uint8_t trap_row[88] = {};
    condition_record_t& state = Battle().condition_record;

    exec_request_t off(Row(56, {{32, 3}}), 0, {}, false);
    off.trap_row = trap_row;
    off.trap_effects = 0;
    EXPECT_FALSE(Run(actor, Row(56, {{32, 3}}), &off));
    EXPECT_FALSE(Run(actor, Row(31, {{32, 3}}), &off));
    EXPECT_FALSE(state.loss || state.alert);
    EXPECT_TRUE(record.suborders.empty());
    EXPECT_TRUE(record.user.values.empty());

    exec_request_t on(Row(56, {{32, 3}}), 0, {}, false);
    on.trap_row = trap_row;
    EXPECT_TRUE(Run(actor, Row(56, {{32, 3}}), &on));
    ASSERT_TRUE(state.loss);
    EXPECT_EQ(record.user.values, std::vector<int32_t>{13}) << "the player comments on the trap";
    EXPECT_TRUE(Run(actor, Row(31, {{32, 3}}), &on));
    EXPECT_TRUE(state.alert);
    EXPECT_EQ(record.user.values.size(), 2u);
    // Darkness and stopped time never come from a trap, whatever its byte.
    EXPECT_FALSE(Run(actor, Row(72, {}, {{52, 0.5f}}), &on));
    EXPECT_FALSE(Run(actor, Row(76, {{32, 3}}), &on));
    EXPECT_FALSE(state.dkfh || state.stw);

    // Without a trap the player says nothing.
    record.user.values.clear();
    state.loss.reset();
    EXPECT_TRUE(Run(actor, Row(56, {{32, 3}})));
    EXPECT_TRUE(record.user.values.empty());
}

TEST_F(FloorStateActions, DarknessStoresItsLevelAndShowsItThroughTheFieldsFactor) {
    auto foe = AddEnemy(beast, 2, 1);
    fighter_t actor(foe);
    struct case_t {
        const char* field;
        float factor, shown;
    };
    for (const case_t c : {case_t{"", 0.4f, 0.5f}, case_t{"cave", 0.4f, 0.2f}, case_t{"cave", 1.0f, 0.5f},
                           case_t{"cave", 0.0f, 0.0f}}) {
        SetFieldFactor(c.field, c.factor);
        record.suborders.clear();
        ASSERT_TRUE(Run(actor, Row(72, {}, {{52, 0.5f}})));
        ASSERT_TRUE(Battle().condition_record.dkfh);
        EXPECT_FLOAT_EQ(*Battle().condition_record.dkfh, 0.5f);
        const auto shown = Suborders<act::show_dark_so>();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_FLOAT_EQ(shown[0]->level, c.shown) << "field '" << c.field << "' factor " << c.factor;
        EXPECT_EQ(shown[0]->key, 1);
    }
}

TEST_F(FloorStateActions, TheAlertStartsExtendsAndEndsWithItsTexts) {
    auto foe = AddEnemy(beast, 2, 1);
    fighter_t actor(foe);
    std::unique_ptr<condition_record_t::timed_t>& alert = Battle().condition_record.alert;
    ASSERT_TRUE(Run(actor, Row(31, {{32, 6}, {36, 2}}, {{52, 0.5f}})));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->a, 6);
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"An alert sounds!"});
    ASSERT_EQ(Suborders<act::show_alert_so>().size(), 1u);
    EXPECT_TRUE(Suborders<act::show_alert_so>()[0]->on);
    // Four on six keep six; the bonus and the count are the newest.
    record.suborders.clear();
    EXPECT_TRUE(Run(actor, Row(31, {{32, 4}, {36, 5}}, {{52, 0.25f}})));
    EXPECT_EQ(alert->a, 6);
    EXPECT_FLOAT_EQ(alert->b, 0.25f);
    EXPECT_EQ(alert->c, 5);
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"The alert goes on."});
    // A custom text stands for both cases; an unknown one writes no line but still sets the state.
    record.suborders.clear();
    EXPECT_TRUE(Run(actor, Row(31, {{32, 1}, {40, 300}})));
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"Custom warning."});
    alert.reset();
    record.suborders.clear();
    EXPECT_TRUE(Run(actor, Row(31, {{32, 1}, {40, 300}})));
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"Custom warning."});
    alert.reset();
    record.suborders.clear();
    EXPECT_TRUE(Run(actor, Row(31, {{32, 1}, {40, 999}})));
    EXPECT_TRUE(alert);
    EXPECT_TRUE(Lines().empty());

    // The end: nothing without an alert, else the record goes and the alert is shown off.
    record.suborders.clear();
    EXPECT_TRUE(Run(actor, Row(52, {})));
    EXPECT_FALSE(alert);
    ASSERT_EQ(Suborders<act::show_alert_so>().size(), 1u);
    EXPECT_FALSE(Suborders<act::show_alert_so>()[0]->on);
    EXPECT_TRUE(Lines().empty());
    record.suborders.clear();
    EXPECT_FALSE(Run(actor, Row(52, {})));
    EXPECT_TRUE(record.suborders.empty());
}

TEST_F(FloorStateActions, TheSilenceRefreshesEveryUnitsIconsWhetherOrNotItHeld) {
    auto player = AddPlayer(hero, 1, 1);
    AddEnemy(beast, 3, 1);
    AddEnemy(shrine, 5, 1);
    fighter_t actor(player);
    const size_t units = Battle().units.size();
    // Lifting a silence that never held still refreshes.
    EXPECT_FALSE(Run(actor, Row(82, {})));
    EXPECT_EQ(Suborders<act::actor_condition_so>().size(), units);
    EXPECT_TRUE(Suborders<act::show_anacoustic_so>().empty());
    record.suborders.clear();
    ASSERT_TRUE(Run(actor, Row(81, {{32, 3}})));
    ASSERT_TRUE(Battle().condition_record.anacoustic);
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"A hush falls."});
    EXPECT_EQ(Suborders<act::actor_condition_so>().size(), units);
    record.suborders.clear();
    EXPECT_TRUE(Run(actor, Row(82, {})));
    EXPECT_FALSE(Battle().condition_record.anacoustic);
    ASSERT_EQ(Suborders<act::show_anacoustic_so>().size(), 1u);
    EXPECT_FALSE(Suborders<act::show_anacoustic_so>()[0]->on);
    EXPECT_EQ(Suborders<act::actor_condition_so>().size(), units);
}

TEST_F(FloorStateActions, TheNonPlayerRulesOfTheFloorStates) {
    auto player = AddPlayer(hero, 1, 1);
    auto near_foe = AddEnemy(beast, 2, 1);
    auto far_foe = AddEnemy(beast, 6, 2);
    auto roamer = AddEnemy(beast, 7, 1, 1, 0x200); // hostile bit 0x02
    auto guarded = AddValet(shrine, 3, 2);         // protected row
    auto valet = AddValet(beast, 8, 2);
    condition_record_t& state = Battle().condition_record;

    struct case_t {
        const char* what;
        const quillon::battle::unit::unit_t& actor;
        const quillon::battle::unit::unit_t& candidate;
        int32_t loss, alert;
    };
    const case_t cases[] = {
        {"a player-side actor", *player, *near_foe, 2, 2},
        {"an adjacent player", *near_foe, *player, 0, 0},
        {"a distant player", *far_foe, *player, 2, 2},
        {"a bit-0x02 hostile reaches anyone", *roamer, *player, 0, 0},
        {"a hostile candidate", *roamer, *near_foe, 2, 2},
        {"a protected candidate", *roamer, *guarded, 2, 2},
        {"a valet far away", *roamer, *valet, 0, 0},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(test_loss_use(c.actor, c.candidate, nullptr, 0), c.loss) << c.what;
        EXPECT_EQ(test_alert_use(c.actor, c.candidate, nullptr, 0), c.alert) << c.what;
        EXPECT_EQ(test_anacoustic_use(c.actor, c.candidate, nullptr, 0), c.alert) << c.what;
    }
    // A state that already holds is not started again.
    state.loss = std::make_unique<int32_t>(2);
    state.alert = std::make_unique<condition_record_t::timed_t>();
    EXPECT_EQ(test_loss_use(*roamer, *player, nullptr, 0), 2);
    EXPECT_EQ(test_alert_use(*roamer, *player, nullptr, 0), 2);
    EXPECT_EQ(test_anacoustic_use(*roamer, *player, nullptr, 0), 0);
    // Only player-side units lift a state, and only one that holds.
    EXPECT_EQ(test_dealert_use(*roamer, *player, nullptr, 0), 2);
    EXPECT_EQ(test_dealert_use(*valet, *roamer, nullptr, 0), 0);
    EXPECT_EQ(test_deanacoustic_use(*valet, *roamer, nullptr, 0), 2);
    state.anacoustic = std::make_unique<condition_record_t::timed_t>();
    EXPECT_EQ(test_deanacoustic_use(*player, *roamer, nullptr, 0), 0);

    // The rules and classes are reached by kind.
    EXPECT_EQ(usage_rule_of(56), &test_loss_use);
    EXPECT_EQ(usage_rule_of(31), &test_alert_use);
    EXPECT_EQ(usage_rule_of(52), &test_dealert_use);
    EXPECT_EQ(usage_rule_of(81), &test_anacoustic_use);
    EXPECT_EQ(usage_rule_of(82), &test_deanacoustic_use);
    fighter_t actor(player);
    struct made_t {
        int32_t kind;
        bool (*is)(action_t*);
    };
    const made_t made[] = {
        {72, [](action_t* a) { return dynamic_cast<dark_kfh_t*>(a) != nullptr; }},
        {76, [](action_t* a) { return dynamic_cast<the_world_t*>(a) != nullptr; }},
        {56, [](action_t* a) { return dynamic_cast<loss_t*>(a) != nullptr; }},
        {31, [](action_t* a) { return dynamic_cast<alert_t*>(a) != nullptr; }},
        {52, [](action_t* a) { return dynamic_cast<dealert_t*>(a) != nullptr; }},
        {81, [](action_t* a) { return dynamic_cast<anacoustic_t*>(a) != nullptr; }},
        {82, [](action_t* a) { return dynamic_cast<deanacoustic_t*>(a) != nullptr; }},
    };
    for (const made_t& m : made) {
        std::unique_ptr<action_t> a =
            make_action(&record, &actor, &identified, nullptr, Row(m.kind, {}), nullptr);
        EXPECT_TRUE(m.is(a.get())) << m.kind;
    }
}

} // namespace

} // namespace FloorStateActions_test
