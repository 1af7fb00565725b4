// The execution engine on the demo's skills in a room of the demo battle's units: a use reaching its
// targets with their outcome and its cost, a forced use that reaches nobody against one that is not forced,
// the chained use's two runs, the action's random state, the random direction of the strike roll, a defeat
// reported once through the dead-or-alive callback, a fallen holder's held unit hidden in its action, units
// taken away alive, the command run of a unit that moved, and the weapon flick's turn and return.
#include "tests/battle/logic/ExecEngineBench.h"

#include <array>
#include <cstring>

namespace ExecEngine_test {

namespace {

using namespace exectest;

TEST_F(ExecEngine, AUseReachesItsTargetsComputesEachAndTakesItsCost) {
    const double north_life = north->life(), east_life = east->life();
    const std::array<uint8_t, 88> row = Damaging(quake);
    exec_request_t request(row.data(), 0, {}, false);
    EXPECT_EQ(start_unit_command(orders, *player, request, nullptr, false), 1);
    EXPECT_EQ(request.command_run, 1);
    ASSERT_EQ(orders.size(), 1u);
    const act::action_t* action = ActionAt(orders, 0);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->user.id, player->id);
    EXPECT_EQ(action->options, run_first | run_last);
    ASSERT_EQ(action->subjects.size(), 2u) << "both enemies, the nearer first";
    EXPECT_EQ(action->subjects[0].id, east->id);
    EXPECT_EQ(action->subjects[1].id, north->id);
    for (const act::subject_t& s : action->subjects) {
        EXPECT_GE(s.count_a, 2) << s.id;
        EXPECT_EQ(s.facing, s.id == north->id ? 4 : 5) << "the victim turns to face the player";
    }
    EXPECT_GE(action->count, 2);
    EXPECT_LT(north->life(), north_life);
    EXPECT_LT(east->life(), east_life);
    // The quake costs 6 MP of the player's 10.
    EXPECT_EQ(player->mp(), 4);
    const act::show_consumed_t* cost = Cost(*action);
    ASSERT_NE(cost, nullptr);
    EXPECT_EQ(cost->mp, 4);
    EXPECT_EQ(cost->max_mp, 20);
    EXPECT_EQ(cost->tp, act::show_consumed_t::unchanged);
}

TEST_F(ExecEngine, ThePlayerPaysMpTpAndDpUnlessTheDebugOptionsOrTheUseWaiveThem) {
    struct case_t {
        const char* name;
        uint8_t waived;
        bool no_dp_cost;
        float dp_before;
        int32_t mp_after, tp_after;
        float dp_after;
    };
    const case_t cases[] = {
        {"everything paid", 0x00, false, 10.0f, 4, 0, 6.0f},
        {"the first cost waived", 0x02, false, 10.0f, 10, 0, 6.0f},
        {"the second cost waived", 0x20, false, 10.0f, 4, 1, 6.0f},
        {"the use costs no DP", 0x00, true, 10.0f, 4, 0, 10.0f},
        {"DP never below zero", 0x00, false, 2.0f, 4, 0, 0.0f},
    };
    // The quake fells the enemy to the north: a difficulty whose amount factor is 0 gives no DP for it, so
    // the DP left is what the use paid.
    static std::array<uint8_t, quillon::info::difficultyinf_t::size> no_amounts;
    std::memcpy(no_amounts.data(), Battle().difficulty.data(), no_amounts.size());
    const float zero = 0.0f;
    std::memcpy(&no_amounts[188], &zero, sizeof zero);
    Battle().difficulty = quillon::info::difficultyinf_t(no_amounts.data());
    uint8_t waived = 0;
    set_debug_cost_options_for_testing([&] { return waived; });
    for (const case_t& c : cases) {
        data::status().get().mp = 10;
        data::status().get().tp = 1;
        player->set_dp(c.dp_before);
        waived = c.waived;
        std::array<uint8_t, 88> row = Damaging(quake); // costs 6 MP and 4 DP
        row[5] = 1;                                    // and 1 TP
        if (c.no_dp_cost)
            row[80] |= 0x20;
        exec_request_t request(row.data(), 0, {}, false);
        orders.clear();
        RunOn(*player, request, north);
        EXPECT_EQ(player->mp(), c.mp_after) << c.name;
        EXPECT_EQ(player->tp(), c.tp_after) << c.name;
        EXPECT_EQ(player->stored_dp(), c.dp_after) << c.name;
        const act::action_t* action = ActionAt(orders, 0);
        ASSERT_NE(action, nullptr) << c.name;
        const act::show_consumed_t* cost = Cost(*action);
        ASSERT_NE(cost, nullptr) << c.name;
        if (c.no_dp_cost)
            EXPECT_TRUE(std::isnan(cost->dp)) << c.name;
        else
            EXPECT_EQ(cost->dp, c.dp_after) << c.name;
    }
    set_debug_cost_options_for_testing(nullptr);
}

TEST_F(ExecEngine, AUseThatReachesNobodyRunsOnlyWhenForced) {
    // The lance runs east from (1, 1) along the wall's row: nobody stands there.
    player->area = {{1, 6}, {2, 7}};
    player->dir = 2;
    const std::array<uint8_t, 88> row = Row(lance);
    std::shared_ptr<act::action_t> slot;
    EXPECT_EQ(Run(row.data(), 0, slot), 0);
    EXPECT_TRUE(orders.empty()) << "no act action is handed over";
    ASSERT_TRUE(slot) << "the slot still holds the action made";
    EXPECT_EQ(player->mp(), 10);

    EXPECT_EQ(Run(row.data(), 1, slot), 1);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(ActionAt(orders, 0), slot.get());
    EXPECT_TRUE(slot->subjects.empty());
    EXPECT_EQ(player->mp(), 7) << "a forced use pays its cost";
}

TEST_F(ExecEngine, AFloorObjectWaitingToBeLetGoGoesWithTheNextUseThatRuns) {
    struct case_t {
        const char* name;
        bool weapon_attack;
        int32_t forced;
        int anchor; // the discard's anchor in the action; 0: none, the object still waits
    };
    const case_t cases[] = {
        {"a weapon attack lets it go at its strike", true, 1, 3},
        {"another use at its hit", false, 1, 2},
        {"a use that reaches nobody and is not forced keeps it waiting", false, 0, 0},
    };
    // The lance runs east along the wall's row: nobody stands there.
    player->area = {{1, 6}, {2, 7}};
    player->dir = 2;
    for (const case_t& c : cases) {
        const auto object = std::make_shared<int>(7);
        Battle().pending_discard = object;
        std::array<uint8_t, 88> row = Row(lance);
        row[84] = c.weapon_attack ? (row[84] | 0x80) : (row[84] & 0x7F);
        std::shared_ptr<act::action_t> slot;
        orders.clear();
        Run(row.data(), c.forced, slot);
        ASSERT_TRUE(slot) << c.name;
        int anchor = 0;
        for (const auto& so : slot->suborders) {
            if (const auto* d = dynamic_cast<const act::discard_object_t<2>*>(so.get());
                d && d->object == object)
                anchor = 2;
            if (const auto* d = dynamic_cast<const act::discard_object_t<3>*>(so.get());
                d && d->object == object)
                anchor = 3;
        }
        EXPECT_EQ(anchor, c.anchor) << c.name;
        EXPECT_EQ(Battle().pending_discard != nullptr, c.anchor == 0) << c.name;
        Battle().pending_discard.reset();
    }
}

TEST_F(ExecEngine, ACleansingActorAndItsSidesCompanionsLoseTheConditionTheirPassivesName) {
    // Sleep carries a kind-160 row naming itself: whoever holds it sheds it in a use of the cleanser's side.
    SetTable(u"btCondition", "condition",
             R"([{"id": 603979778, "durations": [9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9]}])");
    SetTable(u"btPassive", "passive", R"([{"source_id": 603979778, "passive_id": 1, "kind": 160,
        "target": 603979778}])");
    const std::optional<quillon::info::conditioninf_t> sleep = quillon::info::condition_row(0x24000002);
    ASSERT_TRUE(sleep);
    struct case_t {
        const char* name;
        bool player_uses, player_sleeps, valet_sleeps, north_sleeps;
        bool player_after, valet_after, north_after;
    };
    const case_t cases[] = {
        {"the player and its valet wake; the enemy it strikes sleeps on", true, true, true, true, false,
         false, true},
        {"a player that does not sleep leaves its valet asleep", true, false, true, false, false, true,
         false},
        {"an enemy's use wakes only the enemy", false, true, true, true, true, true, false},
    };
    for (const case_t& c : cases) {
        for (auto [u, asleep] : {std::pair<unit::unit_t*, bool>{player.get(), c.player_sleeps},
                                 {valet.get(), c.valet_sleeps},
                                 {north.get(), c.north_sleeps}}) {
            std::erase_if(u->conditions_mutable(), [](const auto&) { return true; });
            u->invalidate_caches();
            if (asleep)
                add_condition_to_unit(*u, sleep->data(), 0, 9, 0, nullptr);
            ASSERT_EQ(u->has_condition(0x24000002), asleep) << c.name;
        }
        const std::array<uint8_t, 88> row = Row(quake);
        exec_request_t request(row.data(), 0, {}, false);
        orders.clear();
        RunOn(c.player_uses ? static_cast<unit::unit_t&>(*player) : *north, request,
              c.player_uses ? std::shared_ptr<unit::unit_t>(north) : std::shared_ptr<unit::unit_t>(player));
        EXPECT_EQ(player->has_condition(0x24000002), c.player_after) << c.name;
        EXPECT_EQ(valet->has_condition(0x24000002), c.valet_after) << c.name;
        EXPECT_EQ(north->has_condition(0x24000002), c.north_after) << c.name;
    }
}

TEST_F(ExecEngine, AVictimsKind139RowTurnsAsideOnlyTheUsesItsFlagsName) {
    // Stone skin carries a kind-139 row: with no flags it turns every use aside, with 0x08 only normal
    // attacks, with 0x20 only reflectable uses.
    SetTable(u"btCondition", "condition",
             R"([{"id": 603979784, "durations": [9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9]}])");
    struct case_t {
        const char* name;
        uint32_t row_flags;
        uint8_t byte84;
        bool hit;
    };
    const case_t cases[] = {
        {"a row naming no use turns aside a plain use", 0x00, 0x00, false},
        {"a normal attack is turned aside by a row naming normal attacks", 0x08, 0x80, false},
        {"a plain use passes a row naming normal attacks", 0x08, 0x00, true},
        {"a reflectable use is turned aside by a row naming reflectable uses", 0x20, 0x20, false},
        {"a normal attack passes a row naming reflectable uses", 0x20, 0x80, true},
    };
    for (const case_t& c : cases) {
        SetTable(u"btPassive", "passive",
                 R"([{"source_id": 603979784, "passive_id": 1, "kind": 139, "flags": )" +
                     std::to_string(c.row_flags) + "}]");
        const std::optional<quillon::info::conditioninf_t> skin = quillon::info::condition_row(0x24000008);
        ASSERT_TRUE(skin) << c.name;
        std::erase_if(north->conditions_mutable(), [](const auto&) { return true; });
        north->invalidate_caches();
        add_condition_to_unit(*north, skin->data(), 0, 9, 0, nullptr);
        const double life = north->life();
        std::array<uint8_t, 88> row = Damaging(quake);
        row[84] = uint8_t((row[84] & ~0xA0) | c.byte84);
        exec_request_t request(row.data(), 0, {}, false);
        orders.clear();
        RunOn(*player, request, north);
        EXPECT_EQ(north->life() < life, c.hit) << c.name;
    }
}

TEST_F(ExecEngine, AChainedUseRunsTwiceAndPaysOnlyOnTheSecondRun) {
    std::array<uint8_t, 88> row = Row(quake);
    for (bool chained : {false, true}) {
        orders.clear();
        data::status().get().mp = 10;
        row[82] = chained ? 0x80 : 0;
        exec_request_t request(row.data(), 0, {}, false);
        FLICK_WEAPON flick = 0;
        std::shared_ptr<act::action_t> slot;
        EXPECT_TRUE(make_command_closure(*player, request)(orders, slot, flick)) << chained;
        if (!chained) {
            ASSERT_EQ(orders.size(), 1u);
            EXPECT_EQ(ActionAt(orders, 0)->options, run_first | run_last);
            EXPECT_EQ(player->mp(), 4);
            continue;
        }
        ASSERT_EQ(orders.size(), 2u);
        EXPECT_EQ(ActionAt(orders, 0)->options, run_first | run_chained);
        EXPECT_EQ(ActionAt(orders, 1)->options, run_last | run_chained);
        EXPECT_EQ(Cost(*ActionAt(orders, 0)), nullptr) << "the first run is free";
        EXPECT_NE(Cost(*ActionAt(orders, 1)), nullptr);
        EXPECT_EQ(player->mp(), 4);
    }
    // A request without a record gives the empty closure.
    exec_request_t none(nullptr, 0, {}, false);
    FLICK_WEAPON flick = 0;
    std::shared_ptr<act::action_t> slot;
    orders.clear();
    EXPECT_FALSE(make_command_closure(*player, none)(orders, slot, flick));
    EXPECT_TRUE(orders.empty());
}

TEST_F(ExecEngine, TheActionsRandomStateByItsSkill) {
    EXPECT_EQ(make_action_random(0, *player).state, 0u);
    EXPECT_EQ(make_action_random(quake, *player).state, default_action_seed);
    EXPECT_EQ(make_action_random(0x220000FD, *player).state, default_action_seed);
    // 0x220000F6 and 0x220000F7 draw from the controller's generator, seeded from the unit's seed + 4 steps.
    north->seeds = quillon::Xorshift::xorshift_t<64>::from_state(0x1234567890ABCDEFull);
    quillon::Xorshift::xorshift_t<64> e = north->seeds;
    e.discard(4);
    const uint64_t high = e.next(), low = e.next();
    const action_random_t first = make_action_random(0x220000F6, *north);
    EXPECT_EQ(first.skill_id, 0x220000F6u);
    EXPECT_EQ(first.state, (high << 32) | low);
    const uint64_t high2 = e.next(), low2 = e.next();
    EXPECT_EQ(make_action_random(0x220000F7, *north).state, (high2 << 32) | low2) << "the generator goes on";
}

TEST_F(ExecEngine, ARandomDirectionIsNeverTheOneFaced) {
    const std::array<uint8_t, 88> row = Row(lance);
    const strike_roll_t roll{0, 1};
    std::set<int32_t> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        effect_stream(strike_seed) = quillon::Xorshift::xorshift_t<32>(seed * 2654435761u);
        player->dir = 6;
        std::shared_ptr<act::action_t> slot;
        Run(row.data(), 0, slot, run_first | run_last, &roll);
        seen.insert(player->dir);
        EXPECT_EQ(slot->user.direction, player->dir);
    }
    EXPECT_FALSE(seen.count(6));
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int32_t d) { return d >= 0 && d <= 7; }));
    EXPECT_GE(seen.size(), 5u);
}

TEST_F(ExecEngine, ADefeatIsReportedOnceThroughTheDeadOrAliveCallback) {
    std::vector<int32_t> reported;
    set_doa_callback([&](act::action_t&, act::unit_t& record, int32_t&, int32_t& reason, unit::unit_t* killer,
                         unit::unit_t& dead, bool, const std::shared_ptr<unit::unit_t>&) {
        EXPECT_EQ(killer, player.get());
        EXPECT_EQ(record.id, dead.id);
        reason = 0;
        reported.push_back(dead.id);
        return true;
    });
    north->set_life(1.0, false);
    const std::array<uint8_t, 88> row = Damaging(quake);
    exec_request_t request(row.data(), 0, {}, false);
    ASSERT_EQ(start_unit_command(orders, *player, request, nullptr, false), 1);
    EXPECT_EQ(reported, std::vector<int32_t>{north->id}) << "only the beaten enemy, once";
    EXPECT_FALSE(Battle().units.count(north->id)) << "the beaten enemy left the battle's units";
    EXPECT_TRUE(Battle().units.count(east->id));
}

TEST_F(ExecEngine, AStruckDownHoldersHeldUnitIsHiddenInItsActionAndTheHolderLeftToTheResults) {
    install_exec_engine();
    north->set_life(1.0, false);
    const std::shared_ptr<unit::hug_t> hug = unit::make_hug(*north, *valet);
    const std::array<uint8_t, 88> row = Damaging(quake);
    exec_request_t request(row.data(), 0, {}, false);
    ASSERT_EQ(start_unit_command(orders, *player, request, nullptr, false), 1);
    const act::action_t* action = ActionAt(orders, orders.size() - 1);
    ASSERT_TRUE(action);
    const auto fallen = std::find_if(action->subjects.begin(), action->subjects.end(),
                                     [&](const act::subject_t& s) { return s.id == north->id; });
    ASSERT_NE(fallen, action->subjects.end());
    EXPECT_NE(fallen->fate, 0) << "the action's results take the holder off the stage";
    std::vector<int32_t> hidden;
    for (const auto& s : action->suborders)
        if (const auto* hide = dynamic_cast<const act::hide_actor_t*>(s.get()))
            hidden.push_back(hide->unit);
    EXPECT_EQ(hidden, std::vector<int32_t>{valet->id}) << "only the held valet is hidden, once";
    set_unit_spawner(nullptr);
    set_command_maker_for_testing(nullptr);
}

TEST_F(ExecEngine, AnItemUseHealsItsUserAndUsesUpOnePieceOfItsEntry) {
    constexpr int32_t tonic = 0x02000001, flask = 0x02000002;
    const std::array<uint8_t, 88> row = Row(tonic);
    data::item_list_t& bag = data::item_section(data::item_list_id_t::items).edit();
    auto entry = [](int32_t id, int32_t count) {
        data::item_t item;
        item.id = id;
        item.info = quillon::info::unit_row(id)->data();
        item.flags = quillon::data::item_flag::identified;
        item.stack() = count;
        return item;
    };
    bag.items = {entry(flask, 1), entry(tonic, 2)};
    for (const int32_t left : {1, 0}) {
        orders.clear();
        player->set_life(5.0, false);
        exec_request_t request = exec_request_t::for_listed_item(1, row.data(), 0);
        ASSERT_EQ(start_unit_command(orders, *player, request, nullptr, false), 1);
        EXPECT_GT(player->life(), 5.0) << "the tonic heals";
        const act::action_t* action = ActionAt(orders, 0);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->consumed_items, std::vector<int32_t>{tonic});
        const data::item_list_t& now = data::item_section(data::item_list_id_t::items).get();
        if (left == 0) {
            ASSERT_EQ(now.items.size(), 1u) << "the last tonic leaves the bag";
            EXPECT_EQ(now.items[0].id, flask);
        } else {
            ASSERT_EQ(now.items.size(), 2u);
            EXPECT_EQ(now.items[1].stack(), left);
        }
    }
    // An entry that moved in front of the place named is found from the start.
    bag.items = {entry(tonic, 1), entry(flask, 1)};
    orders.clear();
    exec_request_t moved = exec_request_t::for_listed_item(1, row.data(), 0);
    ASSERT_EQ(start_unit_command(orders, *player, moved, nullptr, false), 1);
    ASSERT_EQ(data::item_section(data::item_list_id_t::items).get().items.size(), 1u);
    EXPECT_EQ(data::item_section(data::item_list_id_t::items).get().items[0].id, flask);
}

TEST_F(ExecEngine, AHitStartsACounterattackByTheVictimsChance) {
    SetTable(u"btPassive", "passive", R"([{"source_id": 901, "passive_id": 1, "kind": 90, "add": 1.0},
        {"source_id": 902, "passive_id": 2, "kind": 90, "add": 0.3}])");
    auto sure = AddUnit<battletest::BenchUnit>(0x20001001, 4, 4, 0x200);
    sure->GrantSource(901);
    auto sometimes = AddUnit<battletest::BenchUnit>(0x20001001, 5, 4, 0x200);
    sometimes->GrantSource(902);
    const std::array<uint8_t, 88> row = Damaging(quake);
    // The reactions a hit on `target` queues.
    auto hit = [&](const std::shared_ptr<unit::unit_t>& target, bool item_copy) {
        Battle().reactions.clear();
        exec_request_t request(row.data(), 0, {}, false);
        if (item_copy)
            request.item = std::make_shared<data::item_t>();
        RunOn(*player, request, target);
        return Battle().reactions.size();
    };
    effect_stream(reaction_seed) = quillon::Xorshift::xorshift_t<32>(77u);
    const auto before = effect_stream(reaction_seed);
    ASSERT_EQ(hit(sure, false), 1u);
    EXPECT_EQ(Battle().reactions.front()->reactor.lock(), sure);
    EXPECT_EQ(Battle().reactions.front()->target.lock(), player);
    EXPECT_EQ(Battle().reactions.front()->skill, nullptr) << "the victim's normal attack";
    EXPECT_EQ(effect_stream(reaction_seed).x, before.x) << "a sure counter draws nothing";
    EXPECT_EQ(hit(sure, true), 0u) << "a use carrying an item copy starts none";
    EXPECT_EQ(hit(east, false), 0u) << "no counterattack passive";
    int counters = 0;
    for (int n = 0; n < 100; ++n)
        counters += int(hit(sometimes, false));
    EXPECT_GE(counters, 18);
    EXPECT_LE(counters, 42);
}

TEST_F(ExecEngine, ACallForHelpBringsOneHearingUnitOncePerTurnAndCaller) {
    // Two conditions that make a unit hear calls for help: from any caller, and from another kind only.
    constexpr int32_t hearing = 0x24000301, hearing_other = 0x24000302;
    SetTable(u"btCondition", "condition",
             R"([{"id": 603980545, "durations": [9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9]},
        {"id": 603980546, "durations": [9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9]}])");
    SetTable(u"btPassive", "passive",
             R"([{"source_id": 603980545, "passive_id": 3, "kind": 126, "condition": 0},
        {"source_id": 603980546, "passive_id": 4, "kind": 126, "condition": 12345}])");
    auto grant = [](unit::unit_t& u, int32_t condition) {
        u.add_condition_passives(quillon::info::condition_row(condition)->data(), 1);
        u.invalidate_caches();
    };
    auto deaf = AddEnemy(0x20001001, 8, 6, 2); // its passive names another caller
    auto busy = AddEnemy(0x20001001, 5, 5, 2); // beside the player
    grant(*east, hearing);
    grant(*deaf, hearing_other);
    grant(*busy, hearing);
    std::array<uint8_t, 88> row = Row(quake);
    row[84] |= 0x02; // the use calls for help
    auto call = [&] {
        Battle().reactions.clear();
        exec_request_t request(row.data(), 0, {}, false);
        RunOn(*north, request, player);
        return Battle().reactions.size();
    };
    ASSERT_EQ(call(), 1u);
    const pending_reaction_t& help = *Battle().reactions.front();
    EXPECT_EQ(help.reactor.lock(), east) << "the one that hears and is free to come";
    EXPECT_EQ(help.target.lock(), north);
    const std::set<int32_t> around{
        int32_t(3 + 1 * quillon::stratum::grid_width), int32_t(5 + 1 * quillon::stratum::grid_width),
        int32_t(3 + 2 * quillon::stratum::grid_width), int32_t(4 + 2 * quillon::stratum::grid_width),
        int32_t(5 + 2 * quillon::stratum::grid_width)};
    EXPECT_EQ(around.count(help.move_cell), 1u) << help.move_cell << ": a free cell beside the caller";
    EXPECT_EQ(north->get_ai()->unsaved_words[1], uint32_t(north->id)) << "the caller keeps the stamp";
    EXPECT_EQ(call(), 0u) << "the same turn and caller: nobody answers twice";
    ++Battle().turn.element[1];
    EXPECT_EQ(call(), 1u) << "a new turn";
    ++Battle().turn.element[1];
    Battle().reactions.clear();
    const std::array<uint8_t, 88> quiet = Row(quake);
    exec_request_t no_call(quiet.data(), 0, {}, false);
    RunOn(*north, no_call, player);
    EXPECT_TRUE(Battle().reactions.empty()) << "a use that does not call brings nobody";
}

TEST_F(ExecEngine, AUseThatMarksItsOriginRecordsWhereThePlayerOrAValetUsedIt) {
    std::array<uint8_t, 88> row = Damaging(quake);
    data::dung2() = data::dung2_t{};
    exec_request_t plain(row.data(), 0, {}, false);
    RunOn(*player, plain, east);
    EXPECT_FALSE(data::dung2().flag) << "a use that does not ask records nothing";
    row[84] |= 0x20;
    row[81] |= 0x08;
    exec_request_t marked(row.data(), 0, {}, false);
    RunOn(*player, marked, east);
    EXPECT_TRUE(data::dung2().flag);
    EXPECT_EQ(data::dung2().id, quillon::stratum::cell_index(player->area.low));
    EXPECT_EQ(data::dung2().id2, player->dir);
    RunOn(*valet, marked, east);
    const auto entry = data::dung2().find_entry(valet->id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->first, uint32_t(quillon::stratum::cell_index(valet->area.low)));
    RunOn(*north, marked, east);
    EXPECT_FALSE(data::dung2().find_entry(north->id)) << "an enemy's place is not kept";
}

TEST_F(ExecEngine, ThePlayersSideUsesGetTheAutoCaptureActionFlaggedForThePlayersAttacks) {
    std::vector<bool> flags;
    set_auto_capture_maker([&](act::action_t*, fighter_t*, std::set<int32_t>*, exec_request_t*, bool flag) {
        flags.push_back(flag);
        return nullptr;
    });
    const std::array<uint8_t, 88> attack = Damaging(quake), heal = Row(0x10000104);
    for (auto [actor, row] : {std::pair<unit::unit_t*, const uint8_t*>{player.get(), attack.data()},
                              {player.get(), heal.data()},
                              {valet.get(), attack.data()},
                              {north.get(), attack.data()}}) {
        exec_request_t request(row, 0, {}, false);
        RunOn(*actor, request, east);
    }
    EXPECT_EQ(flags, (std::vector<bool>{true, false, false}))
        << "the player's attack, heal, the valet's attack";
}

// An effect that takes every unit it reaches out of the battle alive with one leave kind (as a capture does).
class take_away_t : public action_t {
  public:
    take_away_t(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch, exec_request_t* request,
                int32_t kind)
        : action_t(act, actor, scratch, request, any_target.data(), nullptr), kind_(kind) {}
    bool compute(act::subject_t& subject, fighter_t&, fighters_t&) override {
        subject.capture = kind_;
        return true;
    }

  private:
    static constexpr std::array<uint8_t, 88> any_target{}; // target mask 0 admits every unit
    int32_t kind_;
};

TEST_F(ExecEngine, UnitsTakenAwayAliveLeaveTheUnitsThroughTheirSidesLeaveStep) {
    struct leave_t {
        std::string side;
        int32_t actor, unit, kind;
        bool operator==(const leave_t&) const = default;
    };
    struct case_t {
        const char* name;
        std::shared_ptr<unit::unit_t> target;
        int32_t kind;
        std::vector<leave_t> expected;
    };
    std::vector<leave_t> seen;
    int32_t reported_dead = 0;
    set_doa_callback([&](act::action_t&, act::unit_t&, int32_t&, int32_t&, unit::unit_t*, unit::unit_t&, bool,
                         const std::shared_ptr<unit::unit_t>&) { return ++reported_dead, true; });
    auto record = [&](std::string side) {
        return [&seen, side](act::action_t&, unit::unit_t& actor, unit::unit_t& u, int32_t kind) {
            seen.push_back({side, actor.id, u.id, kind});
        };
    };
    set_leave_steps_for_testing(record("enemy"), record("valet"));
    int32_t kind = 0;
    set_auto_capture_maker([&](act::action_t* a, fighter_t* f, std::set<int32_t>* s, exec_request_t* r,
                               bool) { return std::make_unique<take_away_t>(a, f, s, r, kind); });
    const std::array<uint8_t, 88> row = Row(quake); // its rows do no damage
    const case_t cases[] = {
        {"an enemy captured", north, 1, {{"enemy", player->id, north->id, 1}}},
        {"a valet withdrawn", valet, 3, {{"valet", player->id, valet->id, 3}}},
        {"a leave kind of 0 keeps the unit", east, 0, {}},
    };
    for (const case_t& c : cases) {
        seen.clear();
        kind = c.kind;
        exec_request_t request(row.data(), 0, {}, false);
        EXPECT_EQ(RunOn(*player, request, c.target), 1) << c.name;
        EXPECT_EQ(seen, c.expected) << c.name;
        EXPECT_EQ(Battle().units.count(c.target->id), c.expected.empty() ? 1u : 0u) << c.name;
        const act::action_t* action = ActionAt(orders, orders.size() - 1);
        ASSERT_NE(action, nullptr) << c.name;
        ASSERT_EQ(action->subjects.size(), 1u) << c.name;
        EXPECT_EQ(action->subjects[0].capture, c.kind) << c.name << ": the act action shows it going";
    }
    EXPECT_EQ(reported_dead, 0) << "nobody died";
}

TEST_F(ExecEngine, TheLastSpecialEnemyTakenAwayClearsTheFloorOfEnemies) {
    north->type = east->type = 0x300;
    auto plain = AddEnemy(0x20001001, 6, 6, 2);
    std::vector<int32_t> fell;
    set_doa_callback([&](act::action_t&, act::unit_t& record, int32_t& doa, int32_t&, unit::unit_t*,
                         unit::unit_t& dead, bool, const std::shared_ptr<unit::unit_t>&) {
        EXPECT_EQ(uint32_t(doa), 0x80000000u) << "they fall without a line";
        (void)record;
        fell.push_back(dead.id);
        return true;
    });
    set_auto_capture_maker([&](act::action_t* a, fighter_t* f, std::set<int32_t>* s, exec_request_t* r,
                               bool) { return std::make_unique<take_away_t>(a, f, s, r, 1); });
    const std::array<uint8_t, 88> row = Row(quake);
    exec_request_t first(row.data(), 0, {}, false);
    RunOn(*player, first, north);
    EXPECT_TRUE(fell.empty()) << "another special enemy is still there";
    EXPECT_EQ(Battle().units.count(plain->id), 1u);
    exec_request_t last(row.data(), 0, {}, false);
    RunOn(*player, last, east);
    EXPECT_EQ(fell, std::vector<int32_t>{plain->id}) << "the last one gone, the others fall";
    EXPECT_EQ(Battle().units.count(plain->id), 0u);
}

TEST_F(ExecEngine, AnEnemyTakenAwayIsNoDefeatAndAValetNoLongerCountsAsActive) {
    set_auto_capture_maker([&](act::action_t* a, fighter_t* f, std::set<int32_t>* s, exec_request_t* r,
                               bool) { return std::make_unique<take_away_t>(a, f, s, r, 1); });
    ASSERT_NE(valet->valet_id, 0);
    data::avalet_lookup(valet->valet_id, true);
    const std::array<uint8_t, 88> row = Row(quake);
    for (const std::shared_ptr<unit::unit_t>& target :
         {std::shared_ptr<unit::unit_t>(north), std::shared_ptr<unit::unit_t>(valet)}) {
        exec_request_t request(row.data(), 0, {}, false);
        RunOn(*player, request, target);
        EXPECT_EQ(Battle().units.count(target->id), 0u);
    }
    EXPECT_EQ(data::sections().kill.get().count(north->row_id()), 0u) << "a capture is no kill";
    EXPECT_FALSE(Battle().general.defeat);
    EXPECT_EQ(data::sections().avalet.get().count(valet->valet_id), 0u) << "the valet is no longer active";
}

// An effect that turns every unit it reaches into a unit of another row (as a hit past a threshold does).
class turn_into_t : public action_t {
  public:
    turn_into_t(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch, exec_request_t* request,
                int32_t row)
        : action_t(act, actor, scratch, request, any_target.data(), nullptr), row_(row) {}
    bool compute(act::subject_t&, fighter_t& target, fighters_t&) override {
        if (&target != actor)
            target.transform_to = row_;
        return true;
    }

  private:
    static constexpr std::array<uint8_t, 88> any_target{};
    int32_t row_;
};

TEST_F(ExecEngine, AStruckVictimTransformsIntoANewUnitThatJoinsTheAction) {
    std::vector<std::shared_ptr<unit::enemy_unit_t>> made;
    set_unit_spawner([&](quillon::battle::battle_state_t&, const spawn_request_t& r) {
        made.push_back(AddEnemy(quillon::info::unitinf_t(r.row).id(), r.cell.x, r.cell.y, 2));
        return std::shared_ptr<unit::unit_t>(made.back());
    });
    std::vector<std::pair<int32_t, uint32_t>> fell; // (unit id, dead-or-alive value)
    set_doa_callback([&](act::action_t&, act::unit_t&, int32_t& doa, int32_t&, unit::unit_t*,
                         unit::unit_t& dead, bool, const std::shared_ptr<unit::unit_t>&) {
        fell.emplace_back(dead.id, uint32_t(doa));
        return true;
    });
    set_auto_capture_maker([&](act::action_t* a, fighter_t* f, std::set<int32_t>* s, exec_request_t* r,
                               bool) { return std::make_unique<turn_into_t>(a, f, s, r, 0x20001001); });
    const quillon::stratum::grid_point cell = north->area.low;
    const std::array<uint8_t, 88> row = Row(quake);
    exec_request_t request(row.data(), 0, {}, false);
    RunOn(*player, request, north);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->area.low, cell) << "the new unit stands where the victim stood";
    EXPECT_EQ(Battle().units.count(north->id), 0u) << "the victim left";
    EXPECT_EQ(Battle().units.count(made[0]->id), 1u);
    EXPECT_EQ(fell, (std::vector<std::pair<int32_t, uint32_t>>{{north->id, 0x80000000u}}))
        << "it leaves through its dead-or-alive step without a line";
    const act::action_t* action = ActionAt(orders, orders.size() - 1);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(std::any_of(action->subjects.begin(), action->subjects.end(),
                            [&](const act::subject_t& s) { return s.id == made[0]->id; }));
    set_unit_spawner(nullptr);
}

TEST_F(ExecEngine, AWarpedValetStaysWhereItActedAndSpendsTheCommandsWarp) {
    const std::array<uint8_t, 88> row = Damaging(quake);
    data::dung2().count_a = 7;
    data::dung2().count_b = 9;
    auto leader = AddValet(0x20000002, 1, 1);
    if (!valet->ai)
        valet->ai = std::make_shared<ai_t>(*valet);
    // Following the player spends the player's command count, following a valet the others' count.
    for (const bool after_player : {true, false}) {
        valet->area = {{2, 5}, {3, 6}};
        valet->ai->valet_count_a = valet->ai->valet_count_b = 0;
        std::shared_ptr<unit::unit_t> led = after_player ? std::shared_ptr<unit::unit_t>(player) : leader;
        warpable_t follow(place_t{2, 5, 0}, place_t{6, 4, 0}, led, valet);
        std::shared_ptr<warping_t> warping = follow.get_warping();
        ASSERT_TRUE(warping);
        EXPECT_EQ(valet->area.low, (quillon::stratum::grid_point{6, 4}));
        exec_request_t request(row.data(), 0, {}, false);
        EXPECT_EQ(RunOn(*valet, request, nullptr, &warping, 0), 1) << "a warp makes the run count";
        warping.reset();
        EXPECT_EQ(valet->area.low, (quillon::stratum::grid_point{6, 4})) << "it stays where it acted";
        EXPECT_EQ(valet->ai->valet_count_a, after_player ? 7 : 0);
        EXPECT_EQ(valet->ai->valet_count_b, after_player ? 0 : 9);
    }
    // The records a decision builds: toward where the player stood as the command began, toward where a
    // led valet stood (or stands, when nothing remembers it).
    valet->area = {{2, 5}, {3, 6}};
    valet->dir = 3;
    data::dung2().note_pair(quillon::stratum::cell_index({6, 4}), 5);
    const warpable_t to_player(player, valet);
    EXPECT_EQ(to_player.first.x, 2);
    EXPECT_EQ(to_player.first.dir, 3);
    EXPECT_EQ(to_player.second.x, 6);
    EXPECT_EQ(to_player.second.y, 4);
    EXPECT_EQ(to_player.second.dir, 5);
    EXPECT_TRUE(to_player.may_warp());
    const warpable_t to_leader(std::shared_ptr<unit::unit_t>(leader), valet);
    EXPECT_EQ(to_leader.second.x, 1) << "nothing remembers the leader: where it stands";
    data::dung2().set_entry(leader->id, uint32_t(quillon::stratum::cell_index({5, 2})), 1);
    const warpable_t remembered(std::shared_ptr<unit::unit_t>(leader), valet);
    EXPECT_EQ(remembered.second.x, 5);
    EXPECT_EQ(remembered.second.y, 2);
    EXPECT_EQ(remembered.second.dir, 1);

    // A warping no run completed hands the unit back.
    valet->area = {{2, 5}, {3, 6}};
    warpable_t unused(place_t{2, 5, 0}, place_t{6, 4, 0}, player, valet);
    unused.get_warping();
    EXPECT_EQ(valet->area.low, (quillon::stratum::grid_point{2, 5}));
}

TEST_F(ExecEngine, ACommandRunOfAUnitThatMovedAnswersMinusOne) {
    const std::array<uint8_t, 88> row = Row(quake);
    exec_request_t request(row.data(), 0, {}, false);
    request.callback = [this] { player->area = {{4, 4}, {5, 5}}; };
    EXPECT_EQ(run_unit_command(orders, *player, request, nullptr, nullptr, false), -1);
    EXPECT_EQ(orders.size(), 1u) << "the action itself was carried out";
}

TEST_F(ExecEngine, TheUnitsACommandMovedAreFollowedUpThroughItsAction) {
    std::vector<std::pair<int32_t, int32_t>> followed; // (unit id, old cell)
    const act::action_t* through = nullptr;
    set_moved_units_follow_up([&](command_orders_t&, act::action_t* action, const moved_units_t& moved) {
        through = action;
        for (const auto& [u, cell] : moved.cells)
            followed.emplace_back(u->id, cell);
    });
    const std::array<uint8_t, 88> row = Row(quake);
    exec_request_t still(row.data(), 0, {}, false);
    run_unit_command(orders, *player, still, nullptr, nullptr, false);
    EXPECT_TRUE(followed.empty()) << "nobody moved: no follow-up";
    const int32_t old_cell = int32_t(east->area.low.x + east->area.low.y * quillon::stratum::grid_width);
    exec_request_t pushing(row.data(), 0, {}, false);
    pushing.callback = [this] { east->area = {{8, 3}, {9, 4}}; };
    run_unit_command(orders, *player, pushing, nullptr, nullptr, false);
    EXPECT_EQ(followed, (std::vector<std::pair<int32_t, int32_t>>{{east->id, old_cell}}));
    EXPECT_EQ(through, ActionAt(orders, orders.size() - 1)) << "through the use's act action";
    set_moved_units_follow_up(nullptr);
}

TEST_F(ExecEngine, AHiddenAttackersOriginAndBlowAreRememberedByTheVictim) {
    std::array<uint8_t, 88> row = Row(quake);
    row[84] |= 0x20; // the use marks where it came from
    const int32_t player_cell = int32_t(4 + 5 * quillon::stratum::grid_width);
    for (const bool hidden : {false, true}) {
        player->inactive = hidden;
        exec_request_t request(row.data(), 0, {}, false);
        RunOn(*player, request, north);
        const ai_t& ai = *north->get_ai();
        if (!hidden) {
            EXPECT_TRUE(ai.cells_b.empty()) << "a seen attacker leaves no memory";
            EXPECT_FALSE(ai.target_b.is_set());
            continue;
        }
        EXPECT_EQ(ai.cells_b, std::deque<int32_t>{player_cell});
        ASSERT_TRUE(ai.target_b.is_set());
        EXPECT_EQ(int32_t(ai.target_b.first), int32_t(4 + 1 * quillon::stratum::grid_width));
        EXPECT_EQ(ai.target_b.second, north->dir) << "the direction it turned to";
        EXPECT_EQ(ai.target_b.third, Battle().turn_number());
    }
    // At most the newest four cells stay.
    north->get_ai()->cells_b = {1, 2, 3, 4};
    exec_request_t again(row.data(), 0, {}, false);
    RunOn(*player, again, north);
    EXPECT_EQ(north->get_ai()->cells_b, (std::deque<int32_t>{2, 3, 4, player_cell}));
    player->inactive = false;
}

TEST_F(ExecEngine, AFlickedWeaponIsUsedTurnedRoundAndTheUnitTurnsBack) {
    player->dir = 6;
    EXPECT_FALSE(flick_weapon(orders, *player)) << "no view prepares a use";
    EXPECT_EQ(player->dir, 6);

    int32_t used_facing = -1;
    set_weapon_preparer([&](unit::unit_t& u) -> std::optional<weapon_use_t> {
        used_facing = u.dir;
        throw std::runtime_error("the view failed");
    });
    EXPECT_THROW(flick_weapon(orders, *player), std::runtime_error);
    EXPECT_EQ(used_facing, 2);
    EXPECT_EQ(player->dir, 6) << "turned back on the way out";

    const std::array<uint8_t, 88> row = Row(quake);
    set_weapon_preparer([&](unit::unit_t& u) -> std::optional<weapon_use_t> {
        used_facing = u.dir;
        return weapon_use_t{nullptr, &u, row.data(), nullptr};
    });
    EXPECT_TRUE(flick_weapon(orders, *player));
    EXPECT_EQ(orders.size(), 1u);
    EXPECT_EQ(player->dir, 6);
}

// An effect that marks what it computed: the victim's and the actor's snapshot flags, and whether it took
// place; and, before any computation, what it asks of every victim (the log lines are read then).
TEST_F(ExecEngine, TheInstalledUnitMakerPutsTheNewUnitsOfAFollowUpOnTheFloor) {
    install_exec_engine();
    set_doa_callback([](act::action_t&, act::unit_t&, int32_t&, int32_t&, unit::unit_t*, unit::unit_t&, bool,
                        const std::shared_ptr<unit::unit_t>&) { return true; });
    north->type |= 0x200; // a special enemy: its replacement is one too
    set_auto_capture_maker([&](act::action_t* a, fighter_t* f, std::set<int32_t>* s, exec_request_t* r,
                               bool) { return std::make_unique<turn_into_t>(a, f, s, r, 0x20001001); });
    const quillon::stratum::grid_point cell = north->area.low;
    const std::array<uint8_t, 88> row = Row(quake);
    exec_request_t request(row.data(), 0, {}, false);
    RunOn(*player, request, north);
    std::shared_ptr<unit::unit_t> made;
    for (const auto& [id, u] : Battle().units)
        if (u && u != north && u->area.low == cell)
            made = u;
    ASSERT_TRUE(made) << "a new unit where the victim stood";
    EXPECT_EQ(Battle().units.count(north->id), 0u) << "the victim left";
    EXPECT_TRUE(made->enemy_flags() & 0x02);
    EXPECT_EQ(made->current_row_id(), 0x20001001);
    set_unit_spawner(nullptr);
    set_command_maker_for_testing(nullptr);
}

} // namespace

} // namespace ExecEngine_test
