// A unit's condition change presented: the removal messages in ascending order with their timings, pairing
// and exclusions, the reaction query that skips the body steps, the touch and face callbacks, a new body
// with its footer, and the two presenter sets (suborders timed by the default timing, orders by the
// subject rule), what the order presenters ask of the turn cycle and the effects, and the aura a new body
// switches.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/hit_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/condition_change.h"
#include "battle/logic/unit_presenters.h"
#include "battle/state/btText.h"
#include "battle/unit/controllers.h"
#include "data/BattleTextSource.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

namespace ConditionChange_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
namespace act = quillon::battle::act;

std::string Narrow(const basic_string_t<char16_t>& text) {
    std::string out;
    for (const char16_t* p = text.c_str(); p && *p; ++p)
        out.push_back(char(*p));
    return out;
}

// Every callback writes a line into a journal.
struct Journal {
    std::vector<std::string> lines;
    bool react = false;
    condition_callbacks_t Callbacks() {
        condition_callbacks_t c;
        c.log = [this](const text_t& t, int32_t timing, bool paired) {
            lines.push_back("log " + Narrow(t) + " " + std::to_string(timing) + (paired ? " paired" : ""));
        };
        c.player_step = [this](bool) { lines.push_back("player_step"); };
        c.footer = [this](int32_t shape, float size, float shrink, bool small, bool instant, int32_t marker,
                          const footer_value_t& v) {
            lines.push_back("footer " + std::to_string(shape) + " " + std::to_string(size) + " " +
                            std::to_string(shrink) + (small ? " small" : "") + (instant ? " instant" : "") +
                            " marker " + std::to_string(marker) + " life " + std::to_string(int(v.life)));
        };
        c.touch = [this](bool on) { lines.push_back(std::string("touch ") + (on ? "on" : "off")); };
        c.hug_end = [this](battle::unit::unit_t&, bool ended) {
            lines.push_back(ended ? "hug ended" : "hug");
        };
        c.aura = [this](bool) { lines.push_back("aura"); };
        c.reaction_query = [this] {
            lines.push_back("reaction");
            return react;
        };
        c.level = [this](const info::level_result_t&, const text_t& t) {
            lines.push_back("level " + Narrow(t));
        };
        c.face = [this](int32_t f) { lines.push_back("face " + std::to_string(f)); };
        c.passive = [this](int32_t m, bool on) {
            lines.push_back("passive " + std::to_string(m) + (on ? " on" : " off"));
        };
        return c;
    }
};

class ConditionChange : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        data::status();
        SetTable(u"btUnit", "unit",
                 R"([{"id": 120, "type": 2, "group": 120, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 290, "type": 2, "group": 555, "placement": 1, "stats": [30, 1, 1, 1]}])");
        files.set(u"btText", testsupport::tagged_from_json(R"({"1": {"120": "Slime"}, "2": {
            "24": "<unit> wakes.", "27": "<unit> can move.", "33": "<unit> looks up.", "47": "<unit> breathes.",
            "154": "<unit> lets go.", "155": "<unit> is let go."}})"));
        btText::reset();
        btText::install_text_source();
        UseGrid(8, 8);
        unit = AddUnit<battletest::BenchUnit>(120, 2, 2, 0x100);
    }
    void TearDown() override {
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    std::shared_ptr<battletest::BenchUnit> unit;
    Journal journal;
};

TEST_F(ConditionChange, RemovalMessagesInAscendingOrder) {
    const std::vector<int32_t> before{0x24000001, 0x24000002, 0x24000004, 0x24000012, 0x24000015};
    compose_condition_change(*unit, before, {}, {0x24000002}, 0, journal.Callbacks());
    const std::vector<std::string> expected{
        "face -1",
        "log [ff8000]Slime[] wakes. 0",
        "log [ff8000]Slime[] looks up. 0 paired",
        "log [ff8000]Slime[] breathes. 2",
    };
    EXPECT_EQ(journal.lines, expected) << "the excluded one and one without a message say nothing";

    // Identical lists only show the face; the variant picks the hug's second text.
    journal.lines.clear();
    compose_condition_change(*unit, before, before, {}, 0, journal.Callbacks());
    EXPECT_EQ(journal.lines, std::vector<std::string>{"face -1"});
    for (uint8_t variant : {0, 1}) {
        int32_t timing = 9;
        bool paired = true;
        const text_t text = compose_condition_message(*unit, 0x24000007, variant, timing, paired);
        EXPECT_EQ(Narrow(text), variant ? "[ff8000]Slime[] is let go." : "[ff8000]Slime[] lets go.");
        EXPECT_EQ(timing, 0);
        EXPECT_FALSE(paired);
    }
}

TEST_F(ConditionChange, AReactionSkipsTheBodyStepsButNotTheRest) {
    const std::vector<int32_t> before{0x24000001, 0x24000006, 0x24000028};
    journal.react = true;
    compose_condition_change(*unit, before, {}, {}, 0, journal.Callbacks());
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"reaction", "face -1", "log [ff8000]Slime[] wakes. 0"}));
    journal.lines.clear();
    journal.react = false;
    compose_condition_change(*unit, before, {}, {}, 0, journal.Callbacks());
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"reaction", "touch off", "face -1", "log [ff8000]Slime[] wakes. 0"}));
}

TEST_F(ConditionChange, AnAlteredBodyShowsItsFooter) {
    // Altered without the lock: animated; with the lock present after the change: instant.
    compose_condition_change(*unit, {}, {0x24000011}, {}, 0, journal.Callbacks());
    ASSERT_EQ(journal.lines.size(), 2u);
    EXPECT_EQ(journal.lines[0].rfind("footer 555 1.000000 1.000000 marker 0", 0), 0u) << journal.lines[0];
    EXPECT_EQ(unit->current_row_id(), 290);
    journal.lines.clear();
    compose_condition_change(*unit, {0x24000011}, {}, {}, 0, journal.Callbacks());
    ASSERT_FALSE(journal.lines.empty());
    EXPECT_EQ(journal.lines[0].rfind("footer 120", 0), 0u) << "back to its own row: " << journal.lines[0];
    journal.lines.clear();
    compose_condition_change(*unit, {}, {0x24000011, 0x24800001}, {}, 0, journal.Callbacks());
    ASSERT_FALSE(journal.lines.empty());
    EXPECT_NE(journal.lines[0].find("instant"), std::string::npos);
}

TEST_F(ConditionChange, TimedLogLines) {
    struct Case {
        int32_t timing, default_timing;
        int anchor; // -1: no line
    };
    const Case cases[] = {{0, 3, 7},  {0, 0, 4}, {5, 0, -1}, {0, 5, -1}, {-4, 0, 0}, {-3, 0, 1},
                          {-1, 0, 3}, {1, 0, 5}, {2, 0, 6},  {4, 0, 8},  {9, 0, 4}};
    for (const Case& c : cases) {
        act::action_t action;
        push_timed_log(action, text_t(u"x"), c.timing, c.default_timing);
        if (c.anchor < 0) {
            EXPECT_TRUE(action.suborders.empty()) << c.timing << " " << c.default_timing;
            continue;
        }
        ASSERT_EQ(action.suborders.size(), 1u);
        auto* line = dynamic_cast<act::timing_suborder_t<0>*>(action.suborders[0].get());
        ASSERT_TRUE(line);
        EXPECT_EQ(line->anchor, c.anchor) << c.timing << " " << c.default_timing;
    }
}

TEST_F(ConditionChange, ThePresenterSets) {
    // Inside an action: the face and the line at the default timing 3.
    act::action_t action;
    present_condition_change(action, *unit, {0x24000001}, {}, {}, 3);
    ASSERT_EQ(action.suborders.size(), 2u);
    EXPECT_TRUE(dynamic_cast<act::change_face_so*>(action.suborders[0].get()));
    EXPECT_TRUE(dynamic_cast<act::show_log_t<7>*>(action.suborders[1].get()));
    // A body change: gauges, look and aura (three suborders for a unit that is not the player).
    act::action_t body;
    present_condition_change(body, *unit, {}, {0x24000011}, {}, 0);
    ASSERT_GE(body.suborders.size(), 3u);
    EXPECT_TRUE(dynamic_cast<act::show_hp_t*>(body.suborders[0].get()));
    EXPECT_TRUE(dynamic_cast<act::modify_actor_s*>(body.suborders[1].get()));
    EXPECT_TRUE(dynamic_cast<act::change_aura_so*>(body.suborders[2].get()));

    // As orders, with a subject: the pair as subjects.
    auto partner = AddUnit<battletest::BenchUnit>(120, 3, 2, 0x100);
    unit_presenters_t presenters;
    presenters.subject = partner.get();
    order_list_t orders;
    bind_unit_presenters(orders, *unit, {0x24000001}, {}, &presenters);
    ASSERT_EQ(orders.size(), 2u);
    auto* face = dynamic_cast<act::change_face_t*>(orders[0].get());
    ASSERT_TRUE(face);
    EXPECT_EQ(face->units, (std::vector<int32_t>{unit->id, partner->id}));
    EXPECT_TRUE(dynamic_cast<act::log_t*>(orders[1].get()));
}

// The kinds of the orders, one word each.
std::string OrderKinds(const order_list_t& orders) {
    std::string kinds;
    for (const auto& order : orders) {
        std::string name = typeid(*order).name();
        name = name.substr(name.find_last_of("0123456789") + 1);
        kinds += (kinds.empty() ? "" : " ") + name.substr(0, name.size() - 1);
    }
    return kinds;
}

TEST_F(ConditionChange, TheOrderPresentersTakeTheTurnRulesAndAskTheEffects) {
    auto player = AddPlayer(120, 3, 1);
    auto valet = AddValet(120, 4, 4);
    auto enemy = AddEnemy(120, 5, 5);
    // The touch state: only the player's turn state is taken again, its scope set where it stands.
    for (battle::unit::unit_t* u :
         {static_cast<battle::unit::unit_t*>(unit.get()), static_cast<battle::unit::unit_t*>(player.get())}) {
        order_list_t orders;
        present_unit_change_orders(orders, *u, {}, {0x24000006}, {});
        size_t scopes = 0;
        for (const auto& order : orders)
            if (auto* scope = dynamic_cast<act::scope_t*>(order.get()))
                scopes += scope->unit == player->id;
        EXPECT_EQ(scopes, u == player.get() ? 1u : 0u) << u->id << ": " << OrderKinds(orders);
    }
    // The darkness worn off: a living valet answers by learning the floor's rooms, which keeps its body; an
    // enemy (whom only the player's answer could spare) learns nothing.
    UsePictureFloor(
        {"########", "#111111#", "#111111#", "#111111#", "#111111#", "#111111#", "#111111#", "########"});
    for (battle::unit::unit_t* u :
         {static_cast<battle::unit::unit_t*>(unit.get()), static_cast<battle::unit::unit_t*>(valet.get()),
          static_cast<battle::unit::unit_t*>(enemy.get())}) {
        order_list_t orders;
        present_unit_change_orders(orders, *u, {0x24000028}, {}, {});
    }
    EXPECT_FALSE(valet->get_ai()->remembered_cells.empty()) << "the valet learnt the floor";
    EXPECT_TRUE(enemy->get_ai()->remembered_cells.empty()) << "the enemy learnt nothing";
    // A hug's end: the non-player unit let go of takes in its cell as if it had come there, also when the hug
    // did not end (the player's view of it is marked again); the player let go of only ends its hug.
    order_list_t orders;
    hug_end_order(orders, *unit, nullptr, *enemy, false);
    EXPECT_EQ(OrderKinds(orders), "marker_t");
    orders.clear();
    hug_end_order(orders, *unit, nullptr, *player, true);
    EXPECT_EQ(OrderKinds(orders), "end_hug_t");
}

TEST_F(ConditionChange, ANewBodyShowsTheTilePassivesAuraOnlyWhenItsStateChanged) {
    compose_condition_change(*unit, {}, {0x24000011}, {}, 0, journal.Callbacks());
    EXPECT_EQ(std::count(journal.lines.begin(), journal.lines.end(), "aura"), 0) << "no passive 79";
    unit->get_log().tile_state = 1; // it stood on its tile
    journal.lines.clear();
    compose_condition_change(*unit, {0x24000011}, {}, {}, 0, journal.Callbacks());
    ASSERT_GE(journal.lines.size(), 2u);
    EXPECT_EQ(journal.lines[1], "aura") << "after the footer: the passive is gone, its aura goes";
    journal.lines.clear();
    compose_condition_change(*unit, {}, {0x24000011}, {}, 0, journal.Callbacks());
    EXPECT_EQ(std::count(journal.lines.begin(), journal.lines.end(), "aura"), 0) << "unchanged";
}

TEST_F(ConditionChange, AHugReleaseShowsTheChangeWithoutItsOwnLine) {
    act::action_t none;
    release_hug_in_action(none, *unit);
    EXPECT_TRUE(none.suborders.empty()) << "no hug condition: nothing";
    order_list_t orders;
    release_hug_orders(orders, *unit, nullptr);
    EXPECT_TRUE(orders.empty());

    data::condition_entry_t entry;
    entry.source = 0x24000007;
    unit->condition_list.emplace(0, entry);
    act::action_t action;
    release_hug_in_action(action, *unit);
    ASSERT_EQ(action.suborders.size(), 1u) << "the face only: the hug's own line is left out";
    EXPECT_TRUE(dynamic_cast<act::change_face_so*>(action.suborders[0].get()));
    EXPECT_FALSE(unit->has_condition(0x24000007));
    unit->condition_list.emplace(0, entry);
    release_hug_orders(orders, *unit, nullptr);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_TRUE(dynamic_cast<act::change_face_t*>(orders[0].get()));
}

} // namespace

} // namespace ConditionChange_test
