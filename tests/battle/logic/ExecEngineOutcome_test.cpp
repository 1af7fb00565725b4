// What a use leaves behind in the execution engine: what an effect asks of its victims after its computation,
// counter skills, TP voices, the radar marks of the player's aim, thrown items landing, the player's command
// records, the closing steps of a use, queued reactions and the unit maker; and golden lists of whole uses
// (the player's attack, an enemy's answer and a chained attack that beats its target, and the demo's throw,
// heal, condition and chained uses) from fixed streams.
#include "tests/battle/logic/ExecEngineBench.h"

namespace ExecEngineOutcome_test {

namespace {

using namespace exectest;

class flagging_t : public action_t, public has_global_before_compute_t {
  public:
    using mark_t = std::function<bool(fighter_t& victim, fighter_t& actor)>;
    using ask_t = std::function<void(fighter_t& victim)>;
    flagging_t(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch, exec_request_t* request,
               mark_t mark, ask_t ask = nullptr)
        : action_t(act, actor, scratch, request, any_target.data(), nullptr), mark_(std::move(mark)),
          ask_(std::move(ask)) {}
    bool compute(act::subject_t&, fighter_t& target, fighters_t&) override { return mark_(target, *actor); }
    bool before_compute(fighters_t& fighters) override {
        if (ask_)
            for (fighter_t* f : fighters)
                ask_(*f);
        return false;
    }
    bool affects_outcome() const override { return false; }

  private:
    static constexpr std::array<uint8_t, 88> any_target{};
    mark_t mark_;
    ask_t ask_;
};

std::vector<std::u16string> LinesOf(const act::action_t& action) {
    std::vector<std::u16string> lines;
    for (const auto& so : action.suborders)
        if (const auto* line = dynamic_cast<const act::show_log_t<3>*>(so.get()))
            lines.emplace_back(line->text.c_str());
    return lines;
}

TEST_F(ExecEngine, WhatAnEffectAsksOfTheVictimTakesHoldAfterItsComputation) {
    // The victim lacks the condition the effects may ask for; a condition table with it.
    SetTable(u"btCondition", "condition",
             R"([{"id": 603979797, "durations": [3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3]}])");
    // A condition is held through its passive rows; one row that does nothing else.
    SetTable(u"btPassive", "passive", R"([{"source_id": 603979797, "passive_id": 1, "kind": 900}])");
    UseDemoTexts();
    struct case_t {
        const char* name;
        bool log_1, log_2, step, condition, applied, note_use, by_player;
        std::vector<std::u16string> lines; // how each line ends
        int32_t result;
        bool noted;
        int32_t facing;
    };
    const std::u16string line_1 = u" takes it to heart!", line_2 = u" shrugs it off.";
    const case_t cases[] = {
        {"nothing asked", false, false, false, false, false, false, true, {}, 1, false, -1},
        {"the first line", true, false, false, false, false, false, true, {line_1}, 1, false, 4},
        {"the second line", false, true, false, false, false, false, true, {line_2}, 1, false, 4},
        {"both: the first only", true, true, false, false, false, false, true, {line_1}, 1, false, 4},
        {"a step makes the result 2", false, false, true, false, false, false, true, {}, 2, false, -1},
        {"the condition", false, false, false, true, false, false, true, {}, 1, false, -1},
        {"a noting use that took place", false, false, false, false, true, true, true, {}, 1, true, 4},
        {"a noting use that did not", false, false, false, false, false, true, true, {}, 1, false, -1},
        {"a noting use of an enemy", false, false, false, false, true, true, false, {}, 1, false, 0},
    };
    for (const case_t& c : cases) {
        auto victim = c.by_player ? std::shared_ptr<unit::unit_t>(AddEnemy(0x20001001, 4, 3, 2))
                                  : std::shared_ptr<unit::unit_t>(AddValet(0x20000002, 4, 3));
        victim->dir = 0;
        player->noted_units.clear();
        set_auto_capture_maker_for_testing(
            [&](act::action_t* a, fighter_t* f, std::set<int32_t>* s, exec_request_t* r, bool) {
                return std::make_unique<flagging_t>(
                    a, f, s, r,
                    [&](fighter_t& v, fighter_t& actor) {
                        v.wants_condition_21 = c.condition;
                        actor.step_requested = c.step;
                        return c.applied;
                    },
                    [&](fighter_t& v) {
                        v.log_flag_1 = c.log_1;
                        v.log_flag_2 = c.log_2;
                    });
            });
        // The player's use has only the marking effect (its own row makes none); the enemy's is an attack.
        std::array<uint8_t, 88> row = c.by_player ? Row(quake) : Damaging(quake);
        if (c.by_player)
            std::memset(row.data() + 28, 0, 4);
        if (c.note_use)
            row[83] |= 0x04;
        exec_request_t request(row.data(), 0, {}, false);
        unit::unit_t& actor = c.by_player ? static_cast<unit::unit_t&>(*player) : *north;
        orders.clear();
        EXPECT_EQ(RunOn(actor, request, victim), c.result) << c.name;
        const act::action_t* action = ActionAt(orders, 0);
        ASSERT_NE(action, nullptr) << c.name;
        const std::vector<std::u16string> lines = LinesOf(*action);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].ends_with(c.lines[i]) && lines[i].size() > c.lines[i].size()) << c.name;
        EXPECT_EQ(player->noted_units.count(victim->id), c.noted ? 1u : 0u) << c.name;
        const act::subject_t* s = nullptr;
        for (const act::subject_t& each : action->subjects)
            if (each.id == victim->id)
                s = &each;
        ASSERT_NE(s, nullptr) << c.name;
        const bool asked = c.log_1 || c.log_2;
        EXPECT_EQ(s->count_c, asked ? victim->current_row_id() : 0) << c.name << ": the noted kind";
        EXPECT_EQ(s->facing, c.facing) << c.name << ": turned to face the actor";
        EXPECT_EQ(victim->has_condition(0x24000015), c.condition) << c.name;
        const bool marks =
            std::any_of(action->suborders.begin(), action->suborders.end(), [&](const auto& so) {
                const auto* m = dynamic_cast<const act::actor_condition_so*>(so.get());
                return m && m->unit == victim->id;
            });
        EXPECT_EQ(marks, c.condition) << c.name << ": a new condition shows the victim's marks again";
        Battle().units.erase(victim->id);
    }
}

TEST_F(ExecEngine, AHostileVictimThatTookDamageAnswersWithACounterSkillOfItsSide) {
    // Kind-140 rows: a skill that makes no reaction, an own-targeting skill against the player (its third
    // value asks for the conditions to be shown again), an aimed skill against valets; a counterattack.
    SetTable(u"btPassive", "passive", R"([
        {"source_id": 911, "passive_id": 1, "kind": 140, "target": 570425346, "add": 1.0},
        {"source_id": 911, "passive_id": 2, "kind": 140, "target": 570425355, "add": 1.0,
         "unread24": "0100000000000000"},
        {"source_id": 911, "passive_id": 3, "kind": 140, "target": 570425354, "multiply": 1.0},
        {"source_id": 912, "passive_id": 4, "kind": 90, "add": 1.0}])");
    auto angry = AddUnit<battletest::BenchUnit>(0x20001001, 4, 4, 0x200);
    angry->GrantSource(911);
    auto calm = AddUnit<battletest::BenchUnit>(0x20001001, 5, 4, 0x100);
    calm->GrantSource(911);
    auto both = AddUnit<battletest::BenchUnit>(0x20001001, 3, 4, 0x200);
    both->GrantSource(911);
    both->GrantSource(912);
    struct case_t {
        const char* name;
        unit::unit_t* actor;
        std::shared_ptr<unit::unit_t> victim;
        bool counter_skill, damaging;
        int32_t skill; // 0: none, -1: the normal attack
        bool aimed, marks, draws;
    };
    const case_t cases[] = {
        {"the player's hit: the own-targeting skill", player.get(), angry, true, true, 0x2200000B, false,
         true, true},
        {"a valet's hit: the aimed skill", valet.get(), angry, true, true, 0x2200000A, true, false, true},
        {"a use that allows none", player.get(), angry, false, true, 0, false, false, false},
        {"no damage taken", player.get(), angry, true, false, 0, false, false, false},
        {"a victim without the hostile bit", player.get(), calm, true, true, 0, false, false, false},
        {"a counterattack comes first", player.get(), both, true, true, -1, true, false, false},
    };
    for (const case_t& c : cases) {
        Battle().reactions.clear();
        effect_stream(reaction_seed) = quillon::Xorshift::xorshift_t<32>(4321u);
        quillon::Xorshift::xorshift_t<32> expected = effect_stream(reaction_seed);
        if (c.draws)
            expected.next();
        const std::array<uint8_t, 88> row = c.damaging ? Damaging(quake) : Row(quake);
        exec_request_t request(row.data(), 0, {}, false);
        request.counter_skill = c.counter_skill;
        orders.clear();
        RunOn(*c.actor, request, c.victim);
        EXPECT_EQ(effect_stream(reaction_seed).x, expected.x)
            << c.name << ": one step when the rows are walked";
        if (c.skill == 0) {
            EXPECT_TRUE(Battle().reactions.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(Battle().reactions.size(), 1u) << c.name;
        const pending_reaction_t& r = *Battle().reactions.front();
        EXPECT_EQ(r.reactor.lock(), c.victim) << c.name;
        EXPECT_EQ(r.target.lock().get(), c.actor) << c.name;
        EXPECT_EQ(r.skill ? quillon::fld_detail::le_i32(r.skill) : -1, c.skill) << c.name;
        EXPECT_EQ(r.aimed, c.aimed) << c.name;
        const act::action_t* action = ActionAt(orders, 0);
        ASSERT_NE(action, nullptr) << c.name;
        const bool marks =
            std::any_of(action->suborders.begin(), action->suborders.end(), [&](const auto& so) {
                const auto* m = dynamic_cast<const act::actor_condition_so*>(so.get());
                return m && m->unit == c.victim->id;
            });
        EXPECT_EQ(marks, c.marks) << c.name;
    }
}

TEST_F(ExecEngine, TpFallingPastAThresholdGivesTheUsersVoicesOfThatKindOnce) {
    EXPECT_EQ(tp_threshold_kind(25, 5), 0x21) << "past 21 and 11 in one run: one crossing";
    EXPECT_EQ(tp_threshold_kind(25, 0), 0x22) << "running dry comes first";
    EXPECT_EQ(tp_threshold_kind(12, 10), 0x21);
    EXPECT_EQ(tp_threshold_kind(21, 20), 0x21);
    EXPECT_EQ(tp_threshold_kind(20, 12), 0);
    EXPECT_EQ(tp_threshold_kind(0, -1), 0) << "already dry";
    // TP up to 30 (the gauge's cap and its base), so the runs start from the values given.
    SetConfig({{3, "30"}, {4, "30"}});
    // Both users speak (master-row byte 70 bit 5): one voice of the kind asked.
    std::array<uint8_t, 76> valet_row{}, player_row{};
    std::memcpy(valet_row.data(), valet->row, valet_row.size());
    std::memcpy(player_row.data(), player->row, player_row.size());
    valet_row[70] |= 0x20;
    player_row[70] |= 0x20;
    const uint8_t* const valet_was = valet->row;
    const uint8_t* const player_was = player->row;
    valet->row = valet_row.data();
    player->row = player_row.data();
    struct case_t {
        const char* name;
        unit::unit_t* actor;
        int32_t tp_before, cost;
        size_t voices;
    };
    const case_t cases[] = {
        {"a valet's use from 25 to 5", valet.get(), 25, 20, 1},
        {"a valet's use from 20 to 15", valet.get(), 20, 5, 0},
        {"the player's use from 3 to 0", player.get(), 3, 3, 1},
    };
    for (const case_t& c : cases) {
        data::status().get().tp = c.tp_before;
        std::array<uint8_t, 88> row = Damaging(quake);
        row[4] = 0; // no MP cost
        row[5] = uint8_t(c.cost);
        exec_request_t request(row.data(), 0, {}, false);
        orders.clear();
        RunOn(*c.actor, request, east);
        EXPECT_EQ(player->tp(), c.tp_before - c.cost) << c.name;
        const act::action_t* action = ActionAt(orders, 0);
        ASSERT_NE(action, nullptr) << c.name;
        const act::show_consumed_t* cost = Cost(*action);
        ASSERT_NE(cost, nullptr) << c.name;
        EXPECT_EQ(cost->voices ? cost->voices->size() : 0u, c.voices) << c.name;
    }
    valet->row = valet_was;
    player->row = player_was;
}

TEST_F(ExecEngine, ThePlayersUseMarksTheCellsUpToItsAimOnTheRadar) {
    auto index = [](int32_t x, int32_t y) { return int32_t(quillon::stratum::cell_index({x, y})); };
    struct case_t {
        const char* name;
        unit::unit_t* actor;
        bool reveals, line_strike;
        std::vector<int32_t> cells; // empty: no marking
    };
    const case_t cases[] = {
        {"a line strike: the cells strictly between, and the player's own",
         player.get(),
         true,
         true,
         {index(4, 2), index(4, 3), index(4, 4), index(4, 5)}},
        {"any other use: the segment to the unit in quarter cells",
         player.get(),
         true,
         false,
         {index(4, 1), index(4, 2), index(4, 3), index(4, 4), index(4, 5)}},
        {"a use that reveals nothing", player.get(), false, true, {}},
        {"another unit's use", valet.get(), true, true, {}},
    };
    for (const case_t& c : cases) {
        std::array<uint8_t, 88> row = Damaging(lance);
        row[86] = c.reveals ? 0x10 : 0x00;
        row[34] = c.line_strike ? 0x40 : 0x00;
        exec_request_t request(row.data(), 0, {}, false);
        orders.clear();
        RunOn(*c.actor, request, north);
        const act::action_t* action = ActionAt(orders, 0);
        ASSERT_NE(action, nullptr) << c.name;
        std::vector<std::vector<int32_t>> marked;
        for (const auto& so : action->suborders)
            if (const auto* touch = dynamic_cast<const act::touch_ladar_so*>(so.get()))
                marked.push_back(touch->cells);
        if (c.cells.empty()) {
            EXPECT_TRUE(marked.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(marked.size(), 1u) << c.name;
        EXPECT_EQ(marked[0], c.cells) << c.name;
    }
}

TEST_F(ExecEngine, AThrownItemLandsBreaksOrGoesWithWhatItHit) {
    constexpr int32_t tonic = 0x02000001;
    UseDemoTexts();
    std::array<uint8_t, 88> row = Row(lance);
    row[28] = 1; // a throw
    row[32] = 2; // at speed 2
    // The same item of the breaking group.
    std::array<uint8_t, 76> breaking{};
    std::memcpy(breaking.data(), quillon::info::unit_row(tonic)->data(), breaking.size());
    const int32_t group = 0x21000061;
    std::memcpy(breaking.data() + 8, &group, 4);
    struct case_t {
        const char* name;
        bool at_north, breaks;
        int32_t mode;
        quillon::stratum::grid_point landing; // where a landed item lies
    };
    const case_t cases[] = {
        {"it hits the enemy in the line and goes", true, false, 2, {}},
        {"it misses and lands at the end of the line", false, false, 0, {6, 6}},
        {"it misses and breaks", false, true, 3, {}},
    };
    for (const case_t& c : cases) {
        player->area = c.at_north ? quillon::stratum::grid_rect{{4, 5}, {5, 6}}
                                  : quillon::stratum::grid_rect{{1, 6}, {2, 7}};
        player->dir = c.at_north ? 0 : 2;
        auto item = AddItem(tonic, player->area.low.x, player->area.low.y);
        if (c.breaks)
            item->row = breaking.data();
        exec_request_t request = exec_request_t::for_item(item, row.data(), nullptr, nullptr);
        std::shared_ptr<act::action_t> slot;
        std::shared_ptr<unit::unit_t> direct;
        std::shared_ptr<unit::warping_t> warp;
        uint8_t flags = run_first | run_last;
        orders.clear();
        execute_action(orders, slot, *player, false, request, nullptr, 1, 0, nullptr, &flags, nullptr,
                       &direct, &warp, 0, 0, nullptr);
        ASSERT_TRUE(slot && slot->throw_info) << c.name;
        const act::throw_info_t& toss = *slot->throw_info;
        EXPECT_EQ(toss.thrown, item->id) << c.name;
        EXPECT_EQ(toss.landing_mode, c.mode) << c.name;
        EXPECT_GT(toss.flight_factor, 0.0f) << c.name;
        Battle().lowers.refresh_index();
        const bool on_floor = std::any_of(Battle().lowers.entries.begin(), Battle().lowers.entries.end(),
                                          [&](const auto& e) { return e.second.get() == item.get(); });
        EXPECT_EQ(on_floor, c.mode == 0) << c.name;
        if (c.mode == 0) {
            EXPECT_EQ(item->position(), c.landing) << c.name;
            EXPECT_EQ((quillon::stratum::grid_point{toss.landing_x, toss.landing_y}), c.landing) << c.name;
            Battle().lowers.erase_object(item->id);
        }
        const std::u16string line = toss.log_text.c_str();
        EXPECT_EQ(line.ends_with(u"shatters on landing."), c.breaks) << c.name;
    }
}

TEST_F(ExecEngine, ThePlayersCommandsHoldTheMeddlingRecordAndResetTheirPlaces) {
    const std::array<uint8_t, 88> row = Row(quake);
    for (unit::unit_t* actor :
         {static_cast<unit::unit_t*>(player.get()), static_cast<unit::unit_t*>(north.get())}) {
        int32_t treatment = -1;
        exec_request_t request(row.data(), 0, {}, false);
        request.callback = [&] { treatment = current_meddling()->first; };
        run_unit_command(orders, *actor, request, nullptr, nullptr, false);
        EXPECT_EQ(treatment, actor == player.get() ? 3 : 0) << "held for the player's use only";
        EXPECT_EQ(current_meddling()->first, 0) << "and let go after it";
    }
    player->command_places[0x20000002] = {12, 3};
    data::dung2().count_a = 4;
    reset_command_state(&Battle());
    EXPECT_TRUE(player->command_places.empty());
    EXPECT_EQ(data::dung2().count_a, 5);
}

TEST_F(ExecEngine, AUseEndsWithThePlayersMarkersOnRequestAndTheUsersSkillMemory) {
    struct case_t {
        const char* name;
        bool by_player, refresh_markers, keeps_memory;
        bool marked, remembered;
    };
    const case_t cases[] = {
        {"the player's use that asks for its markers", true, true, false, true, false},
        {"the player's use that stays put", true, false, false, false, false},
        {"an enemy's use with a skill memory", false, false, true, false, true},
        {"an enemy's use without one", false, false, false, false, false},
    };
    for (const case_t& c : cases) {
        std::array<uint8_t, 88> row = Damaging(quake);
        if (c.refresh_markers)
            row[82] |= 0x20;
        ai_t& ai = *north->get_ai();
        ai.set_used = c.keeps_memory;
        ai.ai_set.clear();
        exec_request_t request(row.data(), 0, {}, false);
        orders.clear();
        RunOn(c.by_player ? static_cast<unit::unit_t&>(*player) : *north, request,
              c.by_player ? std::shared_ptr<unit::unit_t>(east) : std::shared_ptr<unit::unit_t>(player));
        const act::action_t* action = ActionAt(orders, 0);
        ASSERT_NE(action, nullptr) << c.name;
        const bool marked =
            std::any_of(action->suborders.begin(), action->suborders.end(), [](const auto& so) {
                return dynamic_cast<const act::marker_so*>(so.get()) != nullptr;
            });
        EXPECT_EQ(marked, c.marked) << c.name << ": the player's markers shown again";
        EXPECT_EQ(ai.ai_set.count(uint32_t(quake)), c.remembered ? 1u : 0u) << c.name;
    }
}

TEST_F(ExecEngine, ANonPlayerUsersChangeOfPresenceFollowsItsAction) {
    // The player stands at (4, 5); within four cells an enemy is met, at (9, 1) it is out of contact.
    Battle().turn.element[1] = 5;
    struct case_t {
        const char* name;
        bool by_player, tracked, near, hidden_before;
        const char* order; // the order after the action, or none
        bool hidden_after;
    };
    const case_t cases[] = {
        {"met by the player: hidden", false, true, true, false, "hide", true},
        {"hidden and out of contact: shown", false, true, false, true, "discard", false},
        {"hidden and still met: nothing new", false, true, true, true, nullptr, true},
        {"not under the presence rule", false, false, true, false, nullptr, false},
        {"the player's own use", true, true, true, false, nullptr, false},
    };
    for (const case_t& c : cases) {
        north->tracked = c.tracked;
        north->area = c.near ? decltype(north->area){{4, 3}, {5, 4}} : decltype(north->area){{9, 1}, {10, 2}};
        north->presence_cell.reset();
        north->get_ai()->hidden = false;
        if (c.hidden_before) {
            north->presence_cell = std::make_shared<int32_t>(0);
            north->hide_level = north->passive_91_value();
            north->get_ai()->hidden = true;
        }
        const std::weak_ptr<int32_t> old_cell = north->presence_cell;
        std::array<uint8_t, 88> row = Damaging(quake);
        exec_request_t request(row.data(), 0, {}, false);
        orders.clear();
        RunOn(c.by_player ? static_cast<unit::unit_t&>(*player) : *north, request,
              c.by_player ? std::shared_ptr<unit::unit_t>(east) : std::shared_ptr<unit::unit_t>(player));
        ASSERT_NE(ActionAt(orders, 0), nullptr) << c.name;
        // What follows the action is the user's presence order alone.
        const act::hide_t* hide = nullptr;
        const act::discard_t* discard = nullptr;
        for (size_t i = 1; i < orders.size(); ++i) {
            if (!hide)
                hide = dynamic_cast<const act::hide_t*>(orders[i].get());
            if (!discard)
                discard = dynamic_cast<const act::discard_t*>(orders[i].get());
        }
        const std::string made = hide ? "hide" : discard ? "discard" : "";
        EXPECT_EQ(made, c.order ? c.order : "") << c.name;
        if (hide) {
            EXPECT_EQ(hide->target, north->id) << c.name;
            EXPECT_EQ(hide->unit, north->id) << c.name << ": in the user's own chain";
            EXPECT_EQ(hide->holder.lock(), north->presence_cell) << c.name << ": bound to the presence cell";
        }
        if (discard) {
            EXPECT_EQ(discard->unit, north->id) << c.name;
            ASSERT_EQ(discard->objects.size(), 1u) << c.name;
            EXPECT_EQ(discard->objects.front(), old_cell.lock())
                << c.name << ": the discard holds the old cell until it plays";
        }
        EXPECT_EQ(north->is_hidden(), c.hidden_after) << c.name;
    }
}

TEST_F(ExecEngine, AQueuedReactionRunsAsAWalkOrAsAUseTowardItsTarget) {
    // Beside the player, facing east: the reaction strikes the player.
    auto near = AddEnemy(0x20001001, 4, 4, 2);
    near->dir = 2;
    pending_reaction_t strike;
    strike.reactor = near;
    strike.target = player;
    run_reaction(orders, strike, *near, *player);
    // Its attack reaches all round it, so it strikes the player from where it faces.
    EXPECT_EQ(near->dir, 2) << "no turn when the facing already reaches the target";
    ASSERT_FALSE(orders.empty());
    const act::action_t* action = ActionAt(orders, orders.size() - 1);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->user.id, near->id);
    EXPECT_TRUE(std::any_of(action->subjects.begin(), action->subjects.end(), [&](const act::subject_t& s) {
        return s.id == player->id;
    })) << "the player is struck";

    // Out of reach: nothing happens.
    orders.clear();
    pending_reaction_t far;
    far.reactor = north;
    far.target = player;
    run_reaction(orders, far, *north, *player);
    EXPECT_TRUE(orders.empty());

    // A call for help: the reactor walks to its cell.
    pending_reaction_t walk;
    walk.reactor = east;
    walk.target = north;
    walk.move_cell = quillon::stratum::cell_index({5, 2});
    run_reaction(orders, walk, *east, *north);
    EXPECT_EQ(east->area.low, (quillon::stratum::grid_point{5, 2}));
    EXPECT_FALSE(orders.empty()) << "its steps are shown";
}

// A suborder's class name without its namespaces.
std::string ClassName(const act::suborder_t& s) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(s).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(s).name();
    std::free(name);
    for (size_t at; (at = text.find("quillon::battle::act::")) != std::string::npos;)
        text.erase(at, 22);
    return text;
}

std::string Rect(const quillon::stratum::grid_rect& r) {
    std::ostringstream out;
    out << "(" << r.low.x << " " << r.low.y << " " << r.high.x << " " << r.high.y << ")";
    return out.str();
}

// The act actions of the orders as text: the action's motion, run flags, count and aim, each subject's hit
// state, facing, fate and areas, and each suborder's class with what it shows.
std::string Describe(const command_orders_t& orders) {
    std::ostringstream out;
    for (const auto& order : orders) {
        const auto* a = dynamic_cast<const act::action_t*>(order.get());
        if (!a) {
            out << "order\n";
            continue;
        }
        out << "action user " << a->user.id << " facing " << a->user.direction << " motion " << std::hex
            << a->motion_id << std::dec << " options " << int(a->options) << " count " << a->count << " aim "
            << Rect(a->creation_area) << "\n";
        for (const act::subject_t& s : a->subjects)
            out << "  subject " << s.id << " hit " << s.count_a << " facing " << s.facing << " fate "
                << s.fate << " reason " << s.fate_cause << " area " << Rect(s.area) << " -> "
                << Rect(s.area_now) << "\n";
        for (const auto& sub : a->suborders) {
            out << "  " << ClassName(*sub);
            if (const auto* log = dynamic_cast<const act::show_log_t<0>*>(sub.get()))
                out << " \"" << std::string(log->text.c_str(), log->text.c_str() + log->text.size()) << "\"";
            if (const auto* cost = dynamic_cast<const act::show_consumed_t*>(sub.get()))
                out << " mp " << cost->mp << " tp " << cost->tp;
            out << "\n";
        }
        for (const int32_t id : a->consumed_items)
            out << "  used up " << std::hex << id << std::dec << "\n";
        if (const act::throw_info_t* toss = a->throw_info.get())
            out << "  toss " << toss->thrown << " mode " << toss->landing_mode << " from (" << toss->start_x
                << " " << toss->start_y << ") to (" << toss->landing_x << " " << toss->landing_y << ") fall "
                << std::fixed << std::setprecision(3) << toss->flight_factor << std::defaultfloat << "\n";
    }
    return out.str();
}

TEST_F(ExecEngine, WholeUsesFromFixedStreamsMatchTheirGolden) {
    for (int k = 1; k <= data::dungeon_t::seed_count; ++k)
        data::dungeon().edit().seed[k] = quillon::Xorshift::xorshift_t<32>(0x9E3779B9u * uint32_t(k));
    std::ostringstream out;
    auto use = [&](const char* name, const std::array<uint8_t, 88>& row, unit::unit_t& user) {
        orders.clear();
        exec_request_t request(row.data(), 0, {}, false);
        const int32_t result = start_unit_command(orders, user, request, nullptr, false);
        out << "== " << name << ": " << result << "\n" << Describe(orders);
        for (const auto& u : {north, east})
            out << "  unit " << u->id << " life " << std::fixed << std::setprecision(2) << u->life()
                << " facing " << u->dir << "\n";
        out << "  player life " << player->life() << " mp " << player->mp() << "\n";
    };
    use("attack", Damaging(quake), *player);
    use("enemy attack", Damaging(quake), *north);
    std::array<uint8_t, 88> chained = Damaging(lance);
    chained[82] |= 0x80;
    use("chained attack", chained, *player);
    floortest::ExpectGoldenText("exec_uses.txt", out.str());
}

// The demo's sling stone, its tonic, its condition skill and its chained two-hit skill, each used by the
// player from fixed streams: the outcome of every use with the enemies' conditions.
TEST_F(ExecEngine, ThrowHealConditionAndChainedUsesOfTheDemoMatchTheirGolden) {
    constexpr int32_t venom_spit = 0x22000011, tonic = 0x02000001, stone = 0x0200000A, throw_row = 0x10000020,
                      twin_fang = 0x22000017;
    for (int k = 1; k <= data::dungeon_t::seed_count; ++k)
        data::dungeon().edit().seed[k] = quillon::Xorshift::xorshift_t<32>(0x9E3779B9u * uint32_t(k));
    std::ostringstream out;
    auto use = [&](const char* name, exec_request_t& request) {
        orders.clear();
        const int32_t result = start_unit_command(orders, *player, request, nullptr, false);
        out << "== " << name << ": " << result << "\n" << Describe(orders);
        for (const auto& u : {north, east}) {
            out << "  unit " << u->id << " life " << std::fixed << std::setprecision(2) << u->life()
                << " facing " << u->dir << " conditions";
            for (const int32_t id : data::condition_ids_sorted(u->conditions()))
                out << " " << std::hex << id << std::dec;
            out << "\n";
        }
        out << "  player life " << player->life() << " mp " << player->mp() << "\n";
    };
    // The stone lies at the player's feet and flies north along its line to the enemy there.
    const auto stone_item = AddItem(stone, 4, 5);
    const std::array<uint8_t, 88> thrown = Row(throw_row), hit = Row(stone);
    exec_request_t toss = exec_request_t::for_item(stone_item, thrown.data(), hit.data(), nullptr);
    use("thrown item", toss);

    data::item_list_t& bag = data::item_section(data::item_list_id_t::items).edit();
    data::item_t tonics;
    tonics.id = tonic;
    tonics.info = quillon::info::unit_row(tonic)->data();
    tonics.flags = quillon::data::item_flag::identified;
    tonics.stack() = 2;
    bag.items = {tonics};
    player->set_life(5.0, false);
    const std::array<uint8_t, 88> tonic_row = Row(tonic);
    exec_request_t heal = exec_request_t::for_listed_item(0, tonic_row.data(), 0);
    use("heal", heal);

    // The eastern enemy comes up beside the player for the uses that reach only the cells around it.
    east->area = {{5, 4}, {6, 5}};
    const std::array<uint8_t, 88> venom_row = Row(venom_spit);
    exec_request_t condition(venom_row.data(), 0, {}, false);
    use("condition", condition);

    const std::array<uint8_t, 88> twin_row = Row(twin_fang);
    exec_request_t chained(twin_row.data(), 0, {}, false);
    use("chained skill", chained);
    floortest::ExpectGoldenText("exec_demo_uses.txt", out.str());
}

} // namespace

} // namespace ExecEngineOutcome_test
