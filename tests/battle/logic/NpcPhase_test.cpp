// The non-player phase: the schedule of passes and rounds with its follow-up rounds, the turn starts of each
// side, which units take a turn, the reactions, the stop and arrival exits, the turn-end guard, and the
// player's command entries.
#include "battle/act/action_t.h"
#include "battle/act/moves.h"
#include "battle/act/state_orders.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/moved_tracker.h"
#include "battle/logic/npc_phase.h"
#include "battle/state/pending_reaction.h"
#include "battle/logic/player_commands.h"
#include "battle/state/btGlobals.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "data/GameState.h"
#include "data/Passives.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace NpcPhase_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
using quillon::battle::pending_reaction_t;
namespace unit = quillon::battle::unit;
namespace act = quillon::battle::act;

constexpr int32_t hero = 0x20000001, walker = 0x20000002, sleeper = 0x20000003, jumper = 0x20000004;
constexpr int32_t twice_source = 0x11000001, maybe_twice_source = 0x11000002, skip_source = 0x11000003;
constexpr int32_t attack_source = 0x11000004, follow_on_source = 0x11000005;
constexpr int32_t attack_skill = 0x22000050;

// A unit of a game class whose life and passives the test holds.
template <class Base> class Held : public Base {
  public:
    using Base::Base;
    double life() const override { return life_value; }
    const data::passive_map_t& skills() const override { return table; }
    void Grant(int32_t source) {
        data::add_passives_of_source(table, source, 1);
        this->invalidate_caches();
    }
    double life_value = 100.0;
    data::passive_map_t table;
};
using valet_t = Held<unit::valet_unit_t>;
using enemy_t = Held<unit::enemy_unit_t>;

// Hooks that answer each unit's decisions from a script and record what the phase asked.
class ScriptedServices {
  public:
    void Install() {
        npc_phase_hooks_t& h = npc_phase_hooks_for_testing();
        h.dispatch_npc_action = [this](npc_phase_t& phase, unit::unit_t& u, int32_t mode, int32_t pass, bool,
                                       bool may_move, bool) {
            calls.push_back("decide " + std::to_string(u.id) + " m" + std::to_string(mode) + " p" +
                            std::to_string(pass) + (may_move ? "" : " still"));
            if (on_decide)
                on_decide(phase, u);
            int32_t r = 0;
            if (auto it = answers.find(u.id); it != answers.end() && !it->second.empty()) {
                r = it->second.front();
                it->second.pop_front();
            }
            if (r > 0)
                phase.orders.push_back(std::make_shared<act::still_t>(u.id));
            return r;
        };
        h.valet_turn_start = [this](npc_phase_t&, unit::unit_t& u, bool full) {
            calls.push_back("start " + std::to_string(u.id) + (full ? "" : " effects"));
        };
        h.enemy_turn_start = [this](npc_phase_t&, unit::unit_t& u) {
            calls.push_back("start " + std::to_string(u.id));
        };
        h.tile_effects = [this](npc_phase_t&, unit::unit_t& u, bool) {
            calls.push_back("tiles " + std::to_string(u.id));
        };
        set_floor_pickup_service([this](unit::unit_t& u) {
            calls.push_back("pick up " + std::to_string(u.id));
            floor_pickup_t r;
            r.flag = arrival;
            return r;
        });
        h.run_reaction = [this](npc_phase_t&, const pending_reaction_t& r, unit::unit_t& reactor,
                                unit::unit_t&) {
            calls.push_back("react " + std::to_string(reactor.id) + " " + std::to_string(r.text));
        };
        h.end_of_phase = [this](npc_phase_t&, bool full) { calls.push_back(full ? "end full" : "end view"); };
    }

    std::map<int32_t, std::deque<int32_t>> answers;
    std::function<void(npc_phase_t&, unit::unit_t&)> on_decide;
    bool arrival = false;
    std::vector<std::string> calls;
};

class NpcPhase : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        UsePictureFloor({"##########", "#11111111#", "#11111111#", "#11111111#", "##########"});
        SetTable(u"btUnit", "unit", R"([{"id": 536870913, "type": 1, "placement": 1, "stats": [50, 1, 1, 1]},
            {"id": 536870914, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 536870915, "type": 1, "placement": 1, "stats": [10, 1, 1, 1], "flags70": 2},
            {"id": 536870916, "type": 1, "placement": 1, "stats": [10, 1, 1, 1], "item_flags2": 64}])");
        SetTable(u"btPassive", "passive", R"([
            {"source_id": 285212673, "kind": 27, "target": 0},
            {"source_id": 285212674, "kind": 27, "target": 5},
            {"source_id": 285212675, "kind": 28, "target": 5},
            {"source_id": 285212676, "kind": 94, "target": 570425424},
            {"source_id": 285212677, "kind": 127, "second": 2, "unread24": "5000002200000000"}])");
        SetTable(u"btSkill", "skill", R"([{"id": 570425424, "kind": 2, "parameters": [16, 0, 0]}])");
        data::reset_last_result();
        battle::battle_globals().reset();
        Battle().turn = {};
        services.Install();
        player = AddPlayer(hero, 1, 1);
    }
    void TearDown() override {
        reset_npc_phase_hooks_for_testing();
        set_floor_pickup_service(nullptr);
        set_command_maker_for_testing(nullptr);
        data::reset_last_result();
        BattleBench::TearDown();
    }
    std::shared_ptr<valet_t> Valet(int32_t x, int32_t y, int32_t source = 0) {
        auto v = std::make_shared<valet_t>(MakeInit(walker, x, y, 0x02), unit::valet_saved_t{});
        Battle().units[v->id] = v;
        if (source)
            v->Grant(source);
        return v;
    }
    std::shared_ptr<enemy_t> Enemy(int32_t x, int32_t y, int32_t source = 0, int32_t row = walker) {
        unit::enemy_init_t init;
        init.level = 1;
        auto e = std::make_shared<enemy_t>(MakeInit(row, x, y, 0x100), init);
        Battle().units[e->id] = e;
        if (source)
            e->Grant(source);
        return e;
    }
    // A command that shows the player standing and reports `ok`.
    command_t Stand(bool ok = true) {
        return [this, ok](act::order_list_t& out, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) {
            ++commands;
            out.push_back(std::make_shared<act::still_t>(player->id));
            return ok;
        };
    }
    // The turn end the orders close with: {count_step, count_turn}; {-1, -1} without one.
    static std::pair<int, int> TurnEnd(const act::order_list_t& orders) {
        if (orders.empty())
            return {-1, -1};
        auto* end = dynamic_cast<act::turnend_t*>(orders.back().get());
        return end ? std::pair<int, int>{end->unused, end->reset_diagonal ? 1 : 0}
                   : std::pair<int, int>{-1, -1};
    }
    std::vector<std::string> Decisions() const {
        std::vector<std::string> out;
        for (const auto& c : services.calls)
            if (c.rfind("decide", 0) == 0)
                out.push_back(c);
        return out;
    }
    std::string Id(const std::shared_ptr<unit::unit_t>& u) const { return std::to_string(u->id); }

    ScriptedServices services;
    std::shared_ptr<unit::player_unit_t> player;
    int commands = 0;
};

TEST_F(NpcPhase, AFloorWithoutOthersGivesTheCommandTheUpdatesAndACountedTurn) {
    const auto before = Battle().turn.element;
    act::order_list_t orders = run_npc_phase(*player, Stand(), false, false);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_NE(dynamic_cast<act::still_t*>(orders[0].get()), nullptr);
    EXPECT_EQ(TurnEnd(orders), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(services.calls, (std::vector<std::string>{"end full"}));
    const auto& e = Battle().turn.element;
    EXPECT_EQ(e[5], before[5] + 1) << "the step";
    EXPECT_EQ(e[6], before[6] + 1) << "the turn";
    EXPECT_EQ(e[1], before[1] + 1) << "the battle turn";
    EXPECT_EQ(e[2], 0u) << "the valets' round began";
    EXPECT_EQ(e[3], 0u) << "the enemies' round began";
}

TEST_F(NpcPhase, ValetsThenEnemiesTakeTheirTurnsWithTheirTurnStarts) {
    auto valet = Valet(2, 1);
    auto enemy = Enemy(5, 2);
    services.answers[valet->id] = {1};
    services.answers[enemy->id] = {-1};
    act::order_list_t orders = run_npc_phase(*player, Stand(), false, false);
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"start " + Id(valet), "decide " + Id(valet) + " m0 p1",
                                        "start " + Id(enemy), "decide " + Id(enemy) + " m0 p1", "end full"}));
    EXPECT_EQ(orders.size(), 3u) << "the command, the valet's action and the turn end";
    EXPECT_TRUE(acted_this_pass(*valet));
    EXPECT_TRUE(moved_this_pass(*enemy));
    EXPECT_TRUE(moved_this_turn(*enemy));
    EXPECT_EQ(TurnEnd(orders), (std::pair<int, int>{1, 1}));
}

TEST_F(NpcPhase, AnArrivalRunsOnlyTheReducedScheduleAndLeavesTheTurnOpen) {
    auto valet = Valet(2, 1);
    auto enemy = Enemy(5, 2);
    services.arrival = true;
    // A command that leaves the player in place asks for no pick-up.
    act::order_list_t orders = run_npc_phase(*player, Stand(), false, false);
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "pick up " + Id(player)), 0);
    EXPECT_EQ(TurnEnd(orders), (std::pair<int, int>{1, 1}));

    services.calls.clear();
    command_t step = [this](act::order_list_t&, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) {
        player->area = {{1, 2}, {2, 3}};
        return false;
    };
    Battle().turn.element[2] = Battle().turn.element[3] = 1;
    orders = run_npc_phase(*player, step, false, false);
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"pick up " + Id(player), "start " + Id(valet) + " effects",
                                        "decide " + Id(valet) + " m0 p0", "end view"}));
    EXPECT_EQ(TurnEnd(orders), (std::pair<int, int>{1, 0}));
    (void)enemy;
}

TEST_F(NpcPhase, AResumedTurnSkipsTheCommandAndTheUnitsThatActed) {
    auto first = Enemy(5, 2);
    auto second = Enemy(6, 2);
    acted_this_pass(*first) = true;
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "plain");
        services.calls.clear();
        services.on_decide = [stop](npc_phase_t& phase, unit::unit_t&) { phase.stop = stop; };
        act::order_list_t orders = run_npc_phase(*player, Stand(), false, true);
        EXPECT_EQ(commands, 0);
        std::vector<std::string> expected{"decide " + Id(second) + " m0 p1"};
        if (!stop)
            expected.push_back("decide " + Id(second) + " m0 p2");
        EXPECT_EQ(Decisions(), expected) << "a unit that did nothing is asked again in the next pass";
        EXPECT_EQ(TurnEnd(orders), (std::pair<int, int>{0, stop ? 0 : 1}));
    }
}

TEST_F(NpcPhase, UnitsThatActTwiceGetAFollowUpRound) {
    // A valet is asked in every pass of a round until it acts or moves; (passive source, main-round
    // answer) -> the (mode, pass) of every decision.
    struct case_t {
        int32_t source;
        int32_t main_answer;
        std::vector<std::string> decisions;
    };
    const std::vector<case_t> cases{
        {twice_source, 1, {"m1 p1", "m2 p2", "m2 p3"}},
        {twice_source, 0, {"m1 p1", "m1 p2", "m1 p3", "m2 p2", "m2 p3"}},
        {maybe_twice_source, 1, {"m1 p1"}},
        {maybe_twice_source, 0, {"m1 p1", "m1 p2", "m1 p3", "m2 p2", "m2 p3"}},
        {maybe_twice_source, -1, {"m1 p1", "m2 p2", "m2 p3"}},
        {0, 0, {"m0 p1", "m0 p2", "m0 p3"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " answering " + std::to_string(c.main_answer));
        Battle().units.clear();
        Battle().units[player->id] = player;
        Battle().turn.element[2] = Battle().turn.element[3] = 1;
        services.calls.clear();
        auto valet = Valet(2, 1, c.source);
        services.answers[valet->id] = {c.main_answer};
        run_npc_phase(*player, Stand(), false, false);
        std::vector<std::string> expected;
        for (const auto& d : c.decisions)
            expected.push_back("decide " + Id(valet) + " " + d);
        EXPECT_EQ(Decisions(), expected);
    }
}

TEST_F(NpcPhase, AFollowUpRoundStartsOnlyUnitsThatActTwiceOthersGetTheirTiles) {
    auto twice = Valet(2, 1, twice_source);
    auto maybe = Valet(3, 1, maybe_twice_source);
    run_npc_phase(*player, Stand(), false, false);
    std::vector<std::string> starts;
    for (const auto& c : services.calls)
        if (c.rfind("start", 0) == 0 || c.rfind("tiles", 0) == 0)
            starts.push_back(c);
    EXPECT_EQ(starts, (std::vector<std::string>{"start " + Id(twice), "start " + Id(maybe),
                                                "start " + Id(twice), "tiles " + Id(maybe)}));
}

TEST_F(NpcPhase, UnitsThatSitOutTheTurn) {
    auto arrived_enemy = Enemy(5, 2);
    just_arrived(*arrived_enemy) = true;
    auto arrived_valet = Valet(2, 1);
    just_arrived(*arrived_valet) = true;
    auto skipping_enemy = Enemy(6, 2, skip_source);
    skipping_enemy->get_log().state_word = -1;
    auto skipping_valet = Valet(3, 1, skip_source);
    skipping_valet->get_log().state_word = -1;
    auto sleeping = Enemy(7, 2, 0, sleeper);
    run_npc_phase(*player, Stand(), false, false);
    std::vector<std::string> expected{"start " + Id(skipping_valet)};
    for (const char* pass : {" m0 p1", " m0 p2", " m0 p3"}) {
        expected.push_back("decide " + Id(arrived_valet) + pass);
        expected.push_back("decide " + Id(skipping_valet) + pass);
    }
    expected.push_back("start " + Id(skipping_enemy));
    expected.push_back("end full");
    EXPECT_EQ(services.calls, expected)
        << "an arrived enemy, an enemy skipping its turn and a unit that never acts take no turn";
    (void)sleeping;
}

TEST_F(NpcPhase, OnlyTheFirstEligibleReactionToTheCommandRuns) {
    auto valet = Valet(2, 1);
    auto enemy = Enemy(5, 2);
    auto gone = Enemy(6, 2);
    command_t command = [&](act::order_list_t&, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) {
        auto& q = Battle().reactions;
        q.push_back(std::make_unique<pending_reaction_t>(pending_reaction_t{valet, player, 0, nullptr, 1}));
        q.push_back(std::make_unique<pending_reaction_t>(pending_reaction_t{gone, {}, 0, nullptr, 2}));
        q.push_back(std::make_unique<pending_reaction_t>(pending_reaction_t{enemy, player, 0, nullptr, 3}));
        q.push_back(std::make_unique<pending_reaction_t>(pending_reaction_t{enemy, player, 0, nullptr, 4}));
        return true;
    };
    boosted(*enemy) = true;
    run_npc_phase(*player, command, false, false);
    std::vector<std::string> reactions;
    for (const auto& c : services.calls)
        if (c.rfind("react", 0) == 0)
            reactions.push_back(c);
    EXPECT_EQ(reactions, (std::vector<std::string>{"react " + Id(enemy) + " 3"}))
        << "a valet's reaction without a skill of class 0x13 and one without a target are passed over";
    EXPECT_FALSE(boosted(*enemy));
    EXPECT_TRUE(Battle().reactions.empty()) << "the rest is dropped when the first round with actors begins";
}

TEST_F(NpcPhase, AStopEndsTheScheduleWithoutCountingTheTurn) {
    auto valet = Valet(2, 1);
    auto enemy = Enemy(5, 2);
    services.answers[valet->id] = {1};
    services.on_decide = [](npc_phase_t& phase, unit::unit_t&) { phase.stop = true; };
    act::order_list_t orders = run_npc_phase(*player, Stand(), false, false);
    EXPECT_EQ(Decisions(), (std::vector<std::string>{"decide " + Id(valet) + " m0 p1"}));
    EXPECT_EQ(services.calls.back(), "end view");
    EXPECT_EQ(TurnEnd(orders), (std::pair<int, int>{1, 0}));
    (void)enemy;
}

TEST_F(NpcPhase, ADecidedBattleEndsTheScheduleAtTheNextEntry) {
    auto valet = Valet(2, 1);
    auto enemy = Enemy(5, 2);
    services.answers[valet->id] = {1};
    services.on_decide = [](npc_phase_t&, unit::unit_t&) { data::last_result().code = 1; };
    act::order_list_t orders = run_npc_phase(*player, Stand(), false, false);
    EXPECT_EQ(Decisions(), (std::vector<std::string>{"decide " + Id(valet) + " m0 p1"}));
    EXPECT_EQ(services.calls.back(), "end full");
    EXPECT_EQ(TurnEnd(orders), (std::pair<int, int>{1, 1}));
    (void)enemy;
}

TEST_F(NpcPhase, APendingRequestOfTheControllerHoldsTheOthersAndTheCounters) {
    auto enemy = Enemy(5, 2);
    auto link = std::make_shared<battle::controller_link_t>();
    Battle().player_controller = link;
    Battle().control.step_requests.push_back({});
    const auto before = Battle().turn.element;
    act::order_list_t orders = run_npc_phase(*player, Stand(), false, false);
    EXPECT_TRUE(Decisions().empty());
    EXPECT_EQ(orders.size(), 2u) << "the command's orders and the turn end";
    EXPECT_EQ(TurnEnd(orders), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(Battle().turn.element, before);
    Battle().control.step_requests.clear();
    (void)enemy;
}

TEST_F(NpcPhase, TheGuardFinishesOnceWhenADecisionThrows) {
    auto enemy = Enemy(5, 2);
    services.on_decide = [](npc_phase_t&, unit::unit_t&) { throw std::runtime_error("decider"); };
    const auto before = Battle().turn.element;
    EXPECT_THROW(run_npc_phase(*player, Stand(), false, false), std::runtime_error);
    EXPECT_EQ(Battle().turn.element[5], before[5] + 1);
    EXPECT_EQ(Battle().turn.element[6], before[6] + 1);
    (void)enemy;
}

TEST_F(NpcPhase, TheOrdersAreReservedForTheUnitsOfTheMap) {
    for (int k = 0; k < 9; ++k)
        Enemy(1 + k % 8, 2 + k / 8);
    ASSERT_EQ(Battle().units.size(), 10u);
    act::order_list_t orders = run_npc_phase(*player, Stand(), false, false);
    EXPECT_GE(orders.capacity(), 12u);
}

TEST_F(NpcPhase, AFollowOnPassiveLetsAUnitActAgainAfterHittingTheOtherSide) {
    auto enemy = Enemy(2, 1, follow_on_source);
    services.answers[enemy->id] = {1, 1};
    services.on_decide = [this](npc_phase_t& phase, unit::unit_t& u) {
        auto action = std::make_shared<act::action_t>();
        const int32_t id = attack_skill;
        std::memcpy(action->skill_row.data(), &id, sizeof id);
        act::subject_t subject;
        subject.id = player->id;
        subject.group = 0x01;
        action->subjects.push_back(subject);
        phase.act_action = action;
        (void)u;
    };
    run_npc_phase(*player, Stand(), false, false);
    EXPECT_EQ(Decisions(),
              (std::vector<std::string>{"decide " + Id(enemy) + " m0 p1", "decide " + Id(enemy) + " m0 p1"}));
}

TEST_F(NpcPhase, ArrivalsOntoUnitsThatActAtOnceStepFirst) {
    auto jumping = Enemy(5, 2, 0, jumper);
    auto plain = Enemy(6, 2);
    just_arrived(*plain) = true;
    command_t command = [&](act::order_list_t&, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) {
        Battle().hi = std::make_unique<std::deque<int32_t>>(std::deque<int32_t>{plain->id, jumping->id, 999});
        return true;
    };
    run_npc_phase(*player, command, false, false);
    std::vector<std::string> d = Decisions();
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0], "decide " + Id(jumping) + " m0 p1 still");
    EXPECT_EQ(Battle().hi, nullptr);
}

// ---- the command entries ----

TEST_F(NpcPhase, CommandEntriesAdvanceTheSerialAndPickTheCommand) {
    std::vector<bool> made;
    set_command_maker_for_testing([&](unit::unit_t&, exec_request_t&, bool chained) -> command_t {
        made.push_back(chained);
        return Stand();
    });
    std::array<uint8_t, 88> plain{}, chained{};
    chained[82] = 0x80;
    struct case_t {
        const uint8_t* record;
        uint64_t serial_step;
        std::vector<bool> made;
        int commands;
    };
    for (const case_t& c : {case_t{nullptr, 1, {}, 0}, case_t{plain.data(), 2, {false}, 1},
                            case_t{chained.data(), 2, {true}, 1}}) {
        made.clear();
        commands = 0;
        const uint64_t serial = action_serial();
        exec_request_t request(c.record, 0, {}, false);
        act::order_list_t orders = run_player_command(*player, false, request);
        EXPECT_EQ(action_serial(), serial + c.serial_step);
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(TurnEnd(orders), (std::pair<int, int>{1, 1})) << "the turn passes";
    }
}

TEST_F(NpcPhase, TheNormalAttackRunsItsRowOrPassesTheTurn) {
    int32_t made_with = 0;
    set_command_maker_for_testing([&](unit::unit_t&, exec_request_t& request, bool) -> command_t {
        made_with = exec_request_t::record_id(request.record);
        return Stand();
    });
    uint64_t serial = action_serial();
    act::order_list_t orders = run_player_attack(*player, false);
    EXPECT_EQ(action_serial(), serial + 1) << "no attack row: the turn passes";
    EXPECT_EQ(made_with, 0);
    EXPECT_EQ(TurnEnd(orders), (std::pair<int, int>{1, 1}));

    auto fighter = Valet(4, 3, attack_source);
    serial = action_serial();
    run_player_attack(*fighter, false);
    EXPECT_EQ(action_serial(), serial + 3);
    EXPECT_EQ(made_with, attack_skill);
}

} // namespace

namespace {

TEST_F(NpcPhase, TwelveEnemiesUnderAnIntransitiveOrderTakeTheSameTurnsEveryRun) {
    // Round a circle of twelve places each enemy goes before the five after it: the relation has cycles, yet
    // the phase must read only its own units and give one order.
    std::map<int32_t, int32_t> place;
    for (int32_t i = 0; i < 12; ++i)
        place[Enemy(1 + i % 8, 2 + i / 8)->id] = (i * 7) % 12;
    npc_phase_hooks_for_testing().enemy_order_less = [&place](npc_phase_t&, const std::weak_ptr<unit::unit_t>& a,
                                                  const std::weak_ptr<unit::unit_t>& b) {
        const auto x = a.lock(), y = b.lock();
        if (!x || !y)
            return false;
        const int32_t d = (place.at(y->id) - place.at(x->id) + 12) % 12;
        return d >= 1 && d <= 5;
    };
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 3; ++run) {
        Battle().turn.element[2] = Battle().turn.element[3] = 1;
        services.calls.clear();
        run_npc_phase(*player, Stand(), false, false);
        runs.push_back(Decisions());
    }
    ASSERT_GE(runs[0].size(), 12u);
    std::set<std::string> asked(runs[0].begin(), runs[0].end());
    EXPECT_GE(asked.size(), 12u) << "every enemy takes its turn";
    std::vector<std::string> by_id(runs[0].begin(), runs[0].begin() + 12);
    std::sort(by_id.begin(), by_id.end());
    EXPECT_NE(std::vector<std::string>(runs[0].begin(), runs[0].begin() + 12), by_id) << "the relation decides";
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_EQ(runs[2], runs[0]);
}

} // namespace

} // namespace NpcPhase_test
