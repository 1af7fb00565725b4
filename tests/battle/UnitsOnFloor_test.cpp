// Battle units on the floor: the actor records of units and floor objects, where actor commands go during
// and after the set-up, the player's creation and set-up with the party's valets, valet calls, and enemies
// spawned by row, by race and at the floor's start, with the script bindings on a real Lua state.
#include "tests/battle/UnitsOnFloorFixture.h"

namespace UnitsOnFloor_test {

namespace {

// ---- actor records ----

class RankedUnit : public battletest::FakeUnit {
  public:
    using FakeUnit::FakeUnit;
    int32_t valet_rank() const override { return rank; }
    int32_t rank = 0;
};

TEST_F(UnitsOnFloor, TheActorKindOfAUnitFollowsItsFlagWord) {
    struct Case {
        uint32_t type;
        int32_t rank;
        uint8_t byte70;
        int32_t kind;
    };
    const Case cases[] = {
        {0x01, 0, 0, 13},  {0x02, 0, 0, 12},  {0x200, 0, 0, 9},    {0x200, 1, 0, 9},
        {0x200, 2, 0, 10}, {0x200, 3, 0, 11}, {0x200, 4, 0, 11},   {0xE00, 2, 0, 10},
        {0xC00, 0, 0, 8},  {0x100, 0, 0, 7},  {0x100, 0, 0x02, 6}, {0x0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        RankedUnit u(0x20000005, 10);
        u.type = c.type;
        u.rank = c.rank;
        u.row_bytes[70] = c.byte70;
        u.dir = 6;
        u.area = {{3, 2}, {4, 3}};
        std::shared_ptr<Interface::unit_actor_init_t> init = Battle().make_unit_actor_init(u);
        EXPECT_EQ(init->marker_kind, c.kind) << std::hex << c.type << " rank " << c.rank;
        EXPECT_EQ(init->is_player, (c.type & 1) != 0);
        EXPECT_EQ(init->unit, 0x20000005);
        EXPECT_EQ(init->cell, (grid_point{3, 2}));
        EXPECT_EQ(init->direction, 6);
    }
}

TEST_F(UnitsOnFloor, TheActorOfAUnitShowsTheRaceOfItsShape) {
    auto player = AddPlayer(10, 2, 2);
    EXPECT_EQ(Battle().make_unit_actor_init(*player)->race, 1)
        << "the row stands for itself, then the race table";
    battletest::FakeUnit plain(0x20000009, 77);
    plain.row_bytes[8] = 5; // a shape of its own without a race entry
    EXPECT_EQ(Battle().make_unit_actor_init(plain)->race, 5);
}

TEST_F(UnitsOnFloor, TheActorKindOfAFloorObjectFollowsItsRow) {
    struct Case {
        int32_t kind;
        uint8_t byte70;
        int32_t actor;
    };
    const Case cases[] = {{3, 0, 1},  {4, 0, 4},  {5, 0, 3}, {6, 0, 2},
                          {11, 0, 2}, {12, 0, 0}, {3, 1, 5}, {7, 1, 2}};
    for (const Case& c : cases) {
        std::array<uint8_t, 76> row{};
        row[0] = 60;
        row[12] = uint8_t(c.kind);
        row[70] = c.byte70;
        row[71] = 1;
        unit::lower_init_t init;
        init.state = &Battle();
        init.id = 0x20000100;
        init.row = row.data();
        init.x = 4;
        init.z = 5;
        unit::lower_t object(init);
        std::shared_ptr<Interface::unit_actor_init_t> made = Battle().make_lower_actor_init(object);
        EXPECT_EQ(made->marker_kind, c.actor) << c.kind << " " << int(c.byte70);
        EXPECT_TRUE(made->hideable);
        EXPECT_EQ(made->cell, (grid_point{4, 5}));
        EXPECT_FALSE(made->is_player);
    }
}

// ---- where actor commands go ----

TEST_F(UnitsOnFloor, ActorsMadeDuringTheSetUpStartAtOnceAndLaterOnesWaitForTheFirstContainer) {
    UsePictureFloor(kTwoRooms);
    auto early = AddEnemy(50, 2, 2);
    driver::node_ptr first = Battle().show_enemy_actor(*early, true);
    Step();
    EXPECT_TRUE(first->started);
    EXPECT_TRUE(HasActor(early->id)) << "made in the set-up, in the first container";

    EndSetUp();
    EXPECT_EQ(Battle().actor_mode(), 2);
    Battle().presentation->driver()->push(Battle().presentation->wait_time(10.0));
    auto waiting = AddEnemy(50, 3, 2);
    auto side = AddEnemy(50, 4, 2);
    driver::node_ptr behind = Battle().show_enemy_actor(*waiting, false);
    driver::node_ptr aside = Battle().show_enemy_actor(*side, true);
    Step();
    EXPECT_FALSE(behind->started) << "after everything the first container drives";
    EXPECT_FALSE(HasActor(waiting->id));
    EXPECT_TRUE(aside->started) << "the side container does not wait";
    EXPECT_TRUE(HasActor(side->id));
}

TEST_F(UnitsOnFloor, ARefusedActorStillGivesACommandToChainAfter) {
    auto stray = AddEnemy(51, 2, 2); // no race row
    driver::node_ptr command = Battle().show_enemy_actor(*stray, false);
    ASSERT_TRUE(command);
    bool ran = false;
    command->push(Battle().presentation->callback([&ran] { ran = true; }));
    Step();
    Step();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(HasActor(stray->id));
}

// ---- the player ----

TEST_F(UnitsOnFloor, TheIdleSaveDropsEveryActorsMoveCarryOnceTheFirstContainerHasPlayed) {
    UsePictureFloor(kTwoRooms);
    auto a = AddEnemy(50, 2, 2);
    auto b = AddEnemy(50, 3, 2);
    Battle().show_enemy_actor(*a, true);
    Battle().show_enemy_actor(*b, true);
    Step();
    EndSetUp();
    ASSERT_TRUE(HasActor(a->id) && HasActor(b->id));
    std::vector<std::shared_ptr<Interface::actor_t>> actors = {
        Battle().presentation->implement->find_actor(a->id),
        Battle().presentation->implement->find_actor(b->id)};
    for (const auto& actor : actors)
        actor->carry_time = 0.02;
    int writes = 0;
    set_save_image_writer_for_testing(
        [&writes](const char16_t*, const char*, bool, bool, int) { return ++writes, 0; });
    battle_globals().save_pending = true;
    Battle().presentation->driver()->push(Battle().presentation->wait_time(0.5));

    idle_save(Battle());
    set_save_image_writer_for_testing(nullptr);
    EXPECT_FALSE(battle_globals().save_pending);
    if (Battle().state) {
        EXPECT_TRUE(Battle().state->skip_next_dt) << "the next frame's time is clamped";
    }
    Step();
    for (const auto& actor : actors)
        EXPECT_EQ(actor->carry_time, 0.02) << "behind the first container's wait";
    for (int i = 0; i < 6; ++i)
        Step();
    for (const auto& actor : actors)
        EXPECT_EQ(actor->carry_time, 0.0);
}

TEST_F(UnitsOnFloor, ThePlayerIsCachedAndFoundAgainAfterItGoes) {
    EXPECT_EQ(logic::find_player(Battle()), nullptr);
    auto first = AddPlayer(10, 2, 2);
    auto second = AddPlayer(10, 3, 2);
    EXPECT_EQ(logic::find_player(Battle()), first);
    Battle().units.erase(first->id);
    first.reset();
    EXPECT_EQ(logic::find_player(Battle()), second) << "the next unit of the player's side";
    EXPECT_EQ(logic::player_id(Battle()), second->id);
}

TEST_F(UnitsOnFloor, ANewPlayerKeepsItsLifeAtLeastOneAndRetiresTheOldOne) {
    UsePictureFloor(kTwoRooms);
    struct Case {
        double stored;
        double life;
    };
    for (const Case c : {Case{25.0, 25.0}, Case{0.25, 1.0}, Case{DBL_MAX, 30.0}}) {
        data::status().edit().hp = c.stored;
        system_t::made_unit_t made = logic::create_player(Battle(), 10, {2, 2}, 4, 5);
        ASSERT_TRUE(made.unit);
        EXPECT_DOUBLE_EQ(data::status().get().hp, c.life) << c.stored;
        EXPECT_EQ(logic::find_player(Battle()), made.unit);
    }
    int players = 0;
    for (const auto& [id, u] : Battle().units)
        players += (u->type & 1) ? 1 : 0;
    EXPECT_EQ(players, 1) << "earlier players are retired";
    EXPECT_EQ(data::ivalue_at(0), 10);
    EXPECT_FALSE(logic::create_player(Battle(), 99, {2, 2}, 4, 5).unit) << "no row";
}

TEST_F(UnitsOnFloor, AnUnsetPlaceTakesTheMiddleOfARoomWithoutMovingTheGenerator) {
    UsePictureFloor(kTwoRooms);
    const uint64_t before = Battle().rng_locate.state();
    logic::set_player_result_t result = logic::set_player(Battle(), 10, stratum::unset_point, -1, 1);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(Battle().rng_locate.state(), before);
    const grid_point first = logic::find_player(Battle())->area.low;
    const bool room1 = first == grid_point{3, 3};
    const bool room2 = first == grid_point{9, 3};
    EXPECT_TRUE(room1 || room2) << first.x << "," << first.y;
    EXPECT_EQ(logic::find_player(Battle())->dir, 4);
    EXPECT_EQ(Battle().general.player_start_cell, stratum::cell_index(first));

    result = logic::set_player(Battle(), 10, {stratum::unset_coord, 2}, 1, 1);
    EXPECT_EQ(logic::find_player(Battle())->area.low, (grid_point{first.x, 2})) << "the same room again";
    EXPECT_EQ(logic::find_player(Battle())->dir, 1);
}

TEST_F(UnitsOnFloor, AFloorWithoutRoomsRefusesAnUnsetPlace) {
    log.clear();
    EXPECT_FALSE(logic::set_player(Battle(), 10, stratum::unset_point, -1, 1).success);
    EXPECT_TRUE(Battle().units.empty());
    EXPECT_NE(log.text().find("no room"), std::string::npos);
}

TEST_F(UnitsOnFloor, TheSetUpCallsTheRecordedValetsFirstAndEachOnce) {
    UsePictureFloor(kTwoRooms);
    data::sections().avalet.edit() = {30, 31};
    data::dvalet_for_change()[31];
    data::status().edit().valet_state(99).edit().conditions.emplace(0x24000001, data::condition_entry_t{});
    logic::set_player_result_t result = logic::set_player(Battle(), 10, {3, 3}, 4, 1);
    ASSERT_TRUE(result.success);
    ASSERT_EQ(result.valets.size(), 2u);
    std::vector<int32_t> order;
    unit::for_each_registered_unit(Battle().object_registry, [&order](unit::unit_t& u) {
        order.push_back(u.row_id());
        return false;
    });
    EXPECT_EQ(order, (std::vector<int32_t>{31, 30})) << "the valet with a record comes first";
    for (const auto& [valet, command] : result.valets) {
        const grid_point p = valet->area.low;
        EXPECT_LE(std::max(std::abs(p.x - 3), std::abs(p.y - 3)), 1) << "next to the player";
        EXPECT_NE(p, (grid_point{3, 3}));
        EXPECT_EQ(valet->type, 0x02u);
        EXPECT_TRUE(Battle().units.count(valet->id));
    }
    logic::refresh_after_set_player(Battle(), result);
    EXPECT_TRUE(data::status().get().valet_states.at(99).get().conditions.empty())
        << "a valet not on the floor loses its saved conditions";
}

TEST_F(UnitsOnFloor, AValetIsCalledOnceOntoTheCellGivenOrNextToThePlayer) {
    UsePictureFloor(kTwoRooms);
    logic::set_player(Battle(), 10, {8, 3}, 4, 1);
    system_t::valet_request_t request;
    request.cell = {10, 5};
    system_t::made_unit_t made = Battle().call_valet(30, request);
    ASSERT_TRUE(made.unit);
    EXPECT_EQ(made.unit->area.low, (grid_point{10, 5}));
    EXPECT_FALSE(Battle().call_valet(30, {}).unit) << "already on the floor";
    EXPECT_TRUE(logic::watch_reached(Battle(), 30, false));
    system_t::made_unit_t near = Battle().call_valet(31, {});
    ASSERT_TRUE(near.unit);
    const grid_point p = near.unit->area.low;
    EXPECT_EQ(std::max(std::abs(p.x - 8), std::abs(p.y - 3)), 1);
    EXPECT_LT(logic::registry_key_of(Battle(), *made.unit), logic::registry_key_of(Battle(), *near.unit));
    EXPECT_FALSE(Battle().call_valet(99, {}).unit) << "no row";
}

TEST_F(UnitsOnFloor, ACalledValetTakesTheFirstRingCellNearestThePlayerByChebyshevDistance) {
    UsePictureFloor(kTwoRooms);
    // Facing 1 searches toward 3, whose spiral starts with a corner: all eight neighbours lie one step from
    // the player, so the first of them is taken.
    ASSERT_TRUE(logic::create_player(Battle(), 10, {3, 3}, 1, 5).unit);
    system_t::made_unit_t made = Battle().call_valet(30, {});
    ASSERT_TRUE(made.unit);
    EXPECT_EQ(made.unit->area.low, (grid_point{4, 4}));
}

TEST_F(UnitsOnFloor, ARecreatedPlayerKeepsItsHugs) {
    UsePictureFloor(kTwoRooms);
    auto first = logic::create_player(Battle(), 10, {3, 3}, 4, 5).unit;
    auto holder = AddValet(30, 4, 3);
    unit::make_hug(*holder, *first);
    auto second = logic::create_player(Battle(), 10, {3, 3}, 4, 5).unit;
    ASSERT_TRUE(second && second != first);
    ASSERT_TRUE(second->hug);
    EXPECT_EQ(second->hug->held_id, second->id) << "held by the same holder";
    EXPECT_EQ(second->hug->holder.lock(), holder);

    auto held = AddValet(31, 2, 3);
    unit::make_hug(*second, *held);
    auto third = logic::create_player(Battle(), 10, {3, 3}, 4, 5).unit;
    ASSERT_TRUE(third && held->hug);
    EXPECT_EQ(held->hug->holder_id, third->id) << "holding whom the player before held";
    EXPECT_EQ(held->hug->holder.lock(), third);
    EXPECT_EQ(third->hugging.lock(), held->hug);
}

TEST_F(UnitsOnFloor, OneCellGivesOneSpawnSeed) {
    const Xorshift::xorshift_t<128> seeds = Battle().seeds;
    EXPECT_EQ(logic::spawn_seed_words(seeds, {3, 5}), logic::spawn_seed_words(seeds, {3, 5}));
    for (const grid_point other : {grid_point{5, 3}, grid_point{4, 5}, grid_point{3, 6}})
        EXPECT_NE(logic::spawn_seed_words(seeds, {3, 5}), logic::spawn_seed_words(seeds, other))
            << other.x << "," << other.y;
    const std::array<uint32_t, 4> words = logic::spawn_seed_words(seeds, {3, 5});
    EXPECT_EQ(words[0], std::rotl(seeds.x, 6)) << "3 xor 5";
    EXPECT_EQ(words[3], std::rotl(seeds.w, 8)) << "3 + 5";
}

TEST_F(UnitsOnFloor, AnEnemyLoadsTheRacesItsPassivesNameAhead) {
    SetTable(u"btPassive", "passive", R"([
        {"source_id": 50, "kind": 41, "target": 2, "second": -2147483648}])");
    files.set(u"btActor", testsupport::fld_from_json(battletest::kActorLayout, R"([
        {"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 4},
        {"race": 2, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 4}])"));
    info::invalidate_master_table(u"btActor");
    UsePictureFloor(kTwoRooms);
    const auto& cache = Battle().presentation->implement->puppet_cache;
    EXPECT_FALSE(cache && cache->count(2));
    ASSERT_TRUE(logic::add_enemy(Battle(), Row(50), {2, 2}, 4, {}).unit);
    ASSERT_TRUE(cache);
    EXPECT_TRUE(cache->count(2));
    EXPECT_FALSE(cache->count(INT32_MIN)) << "an unset race is not loaded";
}

TEST_F(UnitsOnFloor, ACounterPassiveShowsItsAuraOnTheNewActor) {
    UsePictureFloor(kTwoRooms);
    set_counter_aura_query_for_testing([](unit::unit_t& u) { return u.row_id() == 50 && u.area.low.x == 2; });
    auto lit = logic::add_enemy(Battle(), Row(50), {2, 2}, 4, {}).unit;
    auto plain = logic::add_enemy(Battle(), Row(50), {4, 2}, 4, {}).unit;
    set_counter_aura_query_for_testing(nullptr);
    for (int i = 0; i < 3; ++i)
        Step();
    std::shared_ptr<Interface::actor_t> a = Battle().presentation->implement->find_actor(lit->id);
    std::shared_ptr<Interface::actor_t> b = Battle().presentation->implement->find_actor(plain->id);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->auras[2]);
    EXPECT_FALSE(b->auras[2]);
}

TEST_F(UnitsOnFloor, TheRefreshGivesTheConditionsOfTheSetUpSkillAgainOnce) {
    SetTable(u"btCondition", "condition", R"([{"id": 603979777}])");
    SetTable(u"btPassive", "passive", R"([{"source_id": 603979777, "kind": 7}])");
    SetTable(u"btSkill", "skill", R"([
        {"id": 16777301, "kind": 4, "parameters": [603979777, 3, 4],
         "unread44": "05000000000000000000000000000000000000000000000000000000000000000000"},
        {"id": 16777301, "kind": 5, "parameters": [603979777, 7, 7]}])");
    UsePictureFloor(kTwoRooms);
    auto player = logic::create_player(Battle(), 10, {3, 3}, 4, 5).unit;
    std::vector<int> strengths;
    for (int32_t flag : {0, 1}) {
        data::set_ivalue(22, flag);
        auto unit = AddUnit(50, 5 + flag, 3, 0x100);
        unit->GiveCondition(603979777, 1);
        logic::refresh_unit_state(Battle(), *unit, nullptr, true);
        strengths.push_back(int(unit->condition_list.begin()->second.value));
    }
    EXPECT_EQ(strengths, (std::vector<int>{1, 4})) << "the plain enemy's value, only while variable 22 asks";
    EXPECT_EQ(data::ivalue_at(22), -1);
    (void)player;
}

// ---- decorations ----

// The commands a new actor starts with, one line each: "name(arguments) <- parent", the parent being the
// actor command or the number of an earlier line; the unit's id reads "U" in the arguments.
std::vector<std::string> Decorations(const driver::node_ptr& command, const battletest::TraceRecorder& trace,
                                     int32_t id) {
    auto holds = [](const driver::node_ptr& parent, const driver::node_ptr& child) {
        return parent && child &&
               std::find(parent->successors.begin(), parent->successors.end(), child) !=
                   parent->successors.end();
    };
    const std::string unit = std::to_string(id);
    std::vector<std::string> lines;
    for (size_t i = 0; i < trace.entries.size(); ++i) {
        const driver::node_ptr node = trace.entries[i].command.lock();
        std::string parent = "?";
        if (holds(command, node))
            parent = "actor";
        for (size_t j = 0; j < i && parent == "?"; ++j)
            if (holds(trace.entries[j].command.lock(), node))
                parent = "#" + std::to_string(j);
        std::string arguments = trace.entries[i].arguments;
        for (size_t at; (at = arguments.find(unit)) != std::string::npos;)
            arguments.replace(at, unit.size(), "U");
        lines.push_back(trace.entries[i].name + "(" + arguments + ") <- " + parent);
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST_F(UnitsOnFloor, EachActorStartsWithItsDecorationsInTheirOrder) {
    // Players 10 (its own shape: body 0x21), 11 (its own shape: no body) and 12 (body 0x44); valet 30;
    // enemy 54 wearing its own appearance, 55 with condition marks and a modifier, 56 plain.
    SetTable(u"btUnit", "unit", R"([
        {"id": 10, "group": 570425343, "type": 1, "placement": 1, "stats": [30, 1, 1, 1]},
        {"id": 11, "group": 570425343, "type": 1, "placement": 1, "stats": [30, 1, 1, 1]},
        {"id": 12, "group": 553648196, "type": 1, "placement": 1, "stats": [30, 1, 1, 1]},
        {"id": 30, "group": 570425343, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
        {"id": 54, "group": 570425343, "type": 12, "placement": 1, "stats": [8, 1, 1, 1], "flags74": 128},
        {"id": 55, "group": 570425343, "type": 12, "placement": 1, "stats": [8, 1, 1, 1]},
        {"id": 56, "group": 570425343, "type": 12, "placement": 1, "stats": [8, 1, 1, 1]}])");
    SetTable(u"btPassive", "passive", R"([
        {"source_id": 55, "passive_id": 1, "kind": 32, "target": 603979779},
        {"source_id": 55, "passive_id": 2, "kind": 95, "target": 7}])");
    SetTable(u"btRaceNo", "raceno", R"([
        {"kind": 131104, "unit_id": 10, "value": 1}, {"kind": 131104, "unit_id": 11, "value": 1},
        {"kind": 131104, "unit_id": 30, "value": 1}, {"kind": 131104, "unit_id": 54, "value": 1},
        {"kind": 131104, "unit_id": 55, "value": 1}, {"kind": 131104, "unit_id": 56, "value": 1},
        {"kind": 131104, "unit_id": 553648196, "value": 1}])");
    data::status().edit().hp = 25.0;
    const std::string player_footer = R"(footer_status(U, "", false, 25, 30) <- actor)";
    // A valet below one life point (a new valet's stored life reads as the largest double: full).
    auto hurt_valet = [&]() -> std::shared_ptr<unit::unit_t> {
        auto valet = AddValet(30, 3, 2);
        valet->set_life(0.5, false);
        valet->invalidate_caches();
        return valet;
    };
    struct Case {
        const char* what;
        std::function<std::shared_ptr<unit::unit_t>()> make;
        int32_t mode;
        Lines lines;
    };
    const Case cases[] = {
        {"a player of body 0x21: three parts, each after the one before",
         [&] { return AddPlayer(10, 2, 2); },
         0,
         {player_footer, "set_body_part(U, 0, 771751969) <- actor", "set_body_part(U, 1, 805306401) <- #1",
          "set_body_part(U, 2, 838860833) <- #2"}},
        {"a player of its own shape other than 10: no body",
         [&] { return AddPlayer(11, 2, 2); },
         0,
         {player_footer}},
        {"a player of body 0x44",
         [&] { return AddPlayer(12, 2, 2); },
         2,
         {player_footer, "set_body_part(U, 0, 771752004) <- actor", "set_body_part(U, 1, 805306436) <- #1",
          "set_body_part(U, 2, 838860868) <- #2"}},
        {"a valet set up: its cockpit panel first",
         hurt_valet,
         0,
         {"add_valet_cockpit(U, 30, 1, 0.5, 20) <- actor",
          R"(footer_status(U, "", true, 0.5, 20) <- actor)"}},
        {"a valet in play: no panel", hurt_valet, 2, {R"(footer_status(U, "", true, 0.5, 20) <- actor)"}},
        {"an enemy wearing its row's appearance",
         [&] { return AddEnemy(54, 4, 2); },
         0,
         {R"(footer_status(U, "", false, 8, 8) <- actor)", "set_body_part(U, 0, 872415286) <- actor"}},
        {"an enemy with condition marks",
         [&] { return AddEnemy(55, 4, 2); },
         0,
         {"actor_condition(U, [1], [1]) <- actor", R"(footer_status(U, "", false, 8, 8) <- actor)"}},
        {"a plain enemy",
         [&] { return AddEnemy(56, 4, 2); },
         0,
         {R"(footer_status(U, "", false, 8, 8) <- actor)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<unit::unit_t> u = c.make();
        battletest::TraceRecorder trace;
        driver::node_ptr command = Battle().build_unit_actor(*u, c.mode);
        EXPECT_EQ(Decorations(command, trace, u->id), c.lines);
        Battle().units.erase(u->id);
    }
}

TEST_F(UnitsOnFloor, ANewActorShowsTheAuraOfAnActiveTilePassive) {
    UsePictureFloor(kTwoRooms);
    struct Case {
        int32_t state; // the logic record's tile-passive state
        bool aura;
    };
    const Case cases[] = {{1, true}, {-1, false}, {0, false}};
    int32_t x = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        auto enemy = AddEnemy(50, x++, 2);
        enemy->get_log().tile_state = c.state;
        battletest::TraceRecorder trace;
        driver::node_ptr command = Battle().build_unit_actor(*enemy, 0);
        Lines expected;
        if (c.aura)
            expected.push_back("change_aura(U, 2, 1, 1) <- actor");
        expected.push_back(R"(footer_status(U, "", false, 20, 20) <- actor)");
        EXPECT_EQ(Decorations(command, trace, enemy->id), expected)
            << "0 without passive 79: the test says off";
    }
}

TEST_F(UnitsOnFloor, AFloorObjectsActorShowsItsTrapStateUnlessTheDifficultyHidesIt) {
    // Both rows show as actor race 1.
    SetTable(u"btRaceNo", "raceno", R"([
        {"kind": 131104, "unit_id": 60, "value": 1}, {"kind": 131104, "unit_id": 61, "value": 1}])");
    UsePictureFloor(kTwoRooms);
    auto trap = AddTrap(60, 2, 2);
    auto fixture = AddLower(61, 3, 2);
    std::array<uint8_t, 196> plain{};
    plain[192] = 0x01;
    for (const bool traps_plain : {false, true}) {
        SCOPED_TRACE(traps_plain ? "difficulty byte 192 bit 0" : "plain difficulty");
        if (traps_plain)
            Battle().difficulty = info::difficultyinf_t(plain.data());
        battletest::TraceRecorder trace;
        driver::node_ptr command = Battle().build_lower_actor(*trap, 0);
        Lines expected;
        if (!traps_plain)
            expected.push_back(std::string("ignite(U, ") + (trap->ext ? "false" : "true") +
                               ", true) <- actor");
        expected.push_back(R"(footer(U, "") <- actor)");
        EXPECT_EQ(Decorations(command, trace, trap->id), expected);
    }
    battletest::TraceRecorder trace;
    driver::node_ptr command = Battle().build_lower_actor(*fixture, 0);
    EXPECT_EQ(Decorations(command, trace, fixture->id), (Lines{R"(footer(U, "") <- actor)"}))
        << "a row without byte 71 bit 0 has no trap state";
}

TEST_F(UnitsOnFloor, AnActorMadeInPlayShowsThePlayersMarkersWithoutChangingThem) {
    UsePictureFloor(kTwoRooms);
    const bool exclamations = logic::exclamation_upkeep();
    logic::exclamation_upkeep() = false;
    auto hero = AddPlayer(10, 3, 3);
    auto near = AddEnemy(50, 4, 4);
    auto far = AddEnemy(50, 9, 3);
    near->markable = far->markable = true;
    far->view_token = std::make_shared<int32_t>(0); // hidden before
    std::shared_ptr<logic::pc_t> pc = hero->get_pc();
    ASSERT_TRUE(pc);
    pc->marker_mode = 2;
    pc->shown_markers = {{77, 1}};
    pc->marker_cells = std::make_unique<std::set<int32_t>>(std::set<int32_t>{far->id});
    {
        battletest::TraceRecorder trace;
        driver::node_ptr command = Battle().build_unit_actor(*far, 0);
        EXPECT_EQ(Decorations(command, trace, far->id),
                  (Lines{R"(footer_status(U, "", false, 20, 20) <- actor)"}))
            << "none while the battle is set up";
    }
    {
        // In a room: everything is revealed (the far enemy's hide ends), marked in the room and as before.
        battletest::TraceRecorder trace;
        driver::node_ptr command = Battle().build_unit_actor(*far, 2);
        EXPECT_EQ(Decorations(command, trace, far->id),
                  (Lines{R"(footer_status(U, "", false, 20, 20) <- actor)", "discard_objects([1]) <- actor",
                         "marker([2]) <- actor"}));
        EXPECT_FALSE(far->view_token);
    }
    EXPECT_EQ(pc->marker_mode, 2);
    EXPECT_EQ(pc->shown_markers, (std::map<int32_t, int32_t>{{77, 1}}));
    ASSERT_TRUE(pc->marker_cells);
    EXPECT_EQ(*pc->marker_cells, std::set<int32_t>{far->id}) << "the player's own state is left";
    {
        // In the corridor: only what lies within the margin is seen; the rest is hidden.
        hero->area = {{5, 7}, {6, 8}};
        battletest::TraceRecorder trace;
        driver::node_ptr command = Battle().build_unit_actor(*far, 2);
        EXPECT_EQ(
            Decorations(command, trace, far->id),
            (Lines{R"(footer_status(U, "", false, 20, 20) <- actor)",
                   "hide(" + std::to_string(near->id) + ", -1, 0) <- actor", "hide(U, -1, 0) <- actor"}));
        EXPECT_TRUE(near->view_token && far->view_token);
    }
    logic::exclamation_upkeep() = exclamations;
}

TEST_F(UnitsOnFloor, ACalledValetsPanelWaitsForTheCockpitsCommands) {
    UsePictureFloor(kTwoRooms);
    logic::create_player(Battle(), 10, {3, 3}, 4, 5);
    EndSetUp();
    auto cockpit_busy = std::make_shared<driver::container_t>(0, *Battle().advancers);
    system_t::made_unit_t made;
    {
        system_t::valet_request_t request;
        request.cockpit = cockpit_busy;
        made = Battle().call_valet(30, request);
    }
    ASSERT_TRUE(made.unit);
    Interface::cockpit_t& cockpit = *Battle().presentation->implement->cockpit;
    for (int i = 0; i < 4; ++i)
        Step();
    EXPECT_TRUE(HasActor(made.unit->id));
    EXPECT_FALSE(cockpit.valet_panels.count(made.unit->id)) << "the cockpit is still busy";
    cockpit_busy.reset();
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_TRUE(cockpit.valet_panels.count(made.unit->id));
}

TEST_F(UnitsOnFloor, TheRefreshDropsConditionsThatDoNotOutlastABattleAndShowsTheChange) {
    // Condition 0x24000001 is lifted (its passive is flagged), 0x24000002 stays and marks the unit.
    SetTable(u"btCondition", "condition", R"([{"id": 603979777}, {"id": 603979778}])");
    SetTable(u"btPassive", "passive", R"([
        {"source_id": 603979777, "passive_id": 1, "kind": 7, "flags": 1},
        {"source_id": 603979778, "passive_id": 2, "kind": 32, "target": 603979778}])");
    UsePictureFloor(kTwoRooms);
    auto unit = AddUnit(50, 5, 3, 0x100);
    unit->GiveCondition(603979778, 1);
    {
        battletest::TraceRecorder trace;
        driver::node_ptr sink = Battle().presentation->wait_time(0.0);
        logic::refresh_unit_state(Battle(), *unit, sink, false);
        EXPECT_TRUE(trace.entries.empty()) << "nothing lifted, nothing shown";
    }
    unit->GiveCondition(603979777, 1);
    battletest::TraceRecorder trace;
    driver::node_ptr sink = Battle().presentation->wait_time(0.0);
    logic::refresh_unit_state(Battle(), *unit, sink, false);
    EXPECT_FALSE(unit->has_condition(603979777));
    EXPECT_TRUE(unit->has_condition(603979778));
    EXPECT_EQ(Decorations(sink, trace, unit->id), (Lines{"actor_condition(U, [1], [0]) <- actor"}))
        << "the marks after the sink; the unit kept its row, so its body stays";
}

TEST_F(UnitsOnFloor, ADozingStartingEnemyShowsAsTheUnitItAppearsAs) {
    // Enemy 57 dozes at once (chance 1) and appears as 58; 59 has a chance of 0.
    SetTable(u"btUnit", "unit", R"([
        {"id": 10, "group": 570425343, "type": 1, "placement": 1, "stats": [30, 10, 8, 6]},
        {"id": 57, "group": 570425343, "type": 12, "placement": 1, "stats": [9, 1, 1, 1]},
        {"id": 58, "group": 570425343, "type": 12, "placement": 1, "stats": [9, 1, 1, 1]},
        {"id": 59, "group": 570425343, "type": 12, "placement": 1, "stats": [9, 1, 1, 1]}])");
    SetTable(u"btPassive", "passive", R"([
        {"source_id": 57, "passive_id": 1, "kind": 84, "target": 58, "second": 58, "add": 1.0},
        {"source_id": 59, "passive_id": 2, "kind": 84, "target": 58, "second": 58, "add": 0.0},
        {"source_id": 603979801, "passive_id": 3, "kind": 7}])");
    SetTable(u"btCondition", "condition", R"([{"id": 603979801}])");
    SetTable(u"btRaceNo", "raceno", R"([
        {"kind": 131104, "unit_id": 10, "value": 1}, {"kind": 131104, "unit_id": 57, "value": 1},
        {"kind": 131104, "unit_id": 58, "value": 1}, {"kind": 131104, "unit_id": 59, "value": 1}])");
    UsePictureFloor(kTwoRooms);
    struct Case {
        int32_t row;
        uint32_t type;
        bool dozes;
    };
    const Case cases[] = {{57, 0x100, true}, {59, 0x100, false}, {57, 0x200, false}, {57, 0x104, false}};
    int32_t x = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " type " + std::to_string(c.type));
        auto enemy = AddEnemy(c.row, x++, 2, 1, c.type);
        system_t::made_unit_t made{enemy, Battle().presentation->wait_time(0.0)};
        battletest::TraceRecorder trace;
        logic::disguise_initial_enemy(Battle(), made);
        EXPECT_EQ(enemy->has_condition(603979801), c.dozes);
        if (!c.dozes) {
            EXPECT_TRUE(trace.entries.empty());
            continue;
        }
        EXPECT_EQ(enemy->row_id(), 58) << "bound to the unit it appears as";
        EXPECT_EQ(Decorations(made.command, trace, enemy->id),
                  (Lines{"modify_actor(U, 1, 1, 1, 3) <- actor", R"(footer(U, "") <- actor)"}));
        const std::optional<logic::disguise_t> disguise = logic::disguise_identity(*enemy);
        ASSERT_TRUE(disguise);
        EXPECT_EQ(disguise->marker, 3);
        EXPECT_EQ(info::unitinf_t(disguise->row).id(), 58);
    }
    EXPECT_FALSE(logic::disguise_identity(*AddPlayer(10, 8, 2))) << "only enemies disguise";
}

// ---- enemies ----

TEST_F(UnitsOnFloor, AStrongSpawnFollowsItsReplacementUntilARowRepeats) {
    UsePictureFloor(kTwoRooms);
    system_t::enemy_request_t strong;
    strong.variant_b = true;
    strong.no_actor = true;
    log.clear();
    system_t::made_unit_t made = logic::add_enemy(Battle(), Row(51), {2, 2}, 4, strong);
    ASSERT_TRUE(made.unit);
    EXPECT_EQ(made.unit->row_id(), 52) << "51 -> 52 -> 51 stops at 52";
    EXPECT_NE(log.text().find("cycle"), std::string::npos);
    EXPECT_EQ(logic::add_enemy(Battle(), Row(53), {3, 2}, 4, strong).unit->row_id(), 53) << "99 is no row";
    system_t::enemy_request_t plain;
    plain.no_actor = true;
    EXPECT_EQ(logic::add_enemy(Battle(), Row(51), {4, 2}, 4, plain).unit->row_id(), 51)
        << "only strong spawns";
}

TEST_F(UnitsOnFloor, TheFlagWordAndLevelOfASpawnFollowItsVariant) {
    UsePictureFloor(kTwoRooms);
    (*Battle().stage_record)[2] = 7;
    struct Case {
        bool a, b;
        int32_t rule, level;
        uint32_t type;
        int32_t made_level;
    };
    const Case cases[] = {
        {false, false, 0, INT32_MIN, 0x100, 7},
        {true, false, 0, 4, 0x200, 4},
        {false, true, 0, 4, 0xC00, 7},
        {true, true, 0, 4, 0xE00, 7},
    };
    int32_t x = 1;
    for (const Case& c : cases) {
        system_t::enemy_request_t request;
        request.variant_a = c.a;
        request.variant_b = c.b;
        request.level_rule = c.rule;
        request.level = c.level;
        request.no_actor = true;
        auto made = logic::add_enemy(Battle(), Row(50), {x++, 2}, 4, request).unit;
        ASSERT_TRUE(made);
        EXPECT_EQ(made->type, c.type);
        EXPECT_EQ(made->level(), c.made_level) << std::hex << c.type;
        EXPECT_EQ(Battle().units.count(made->id), 1u);
    }
    EXPECT_EQ(Battle().watch_list.size(), 2u) << "variant A joins the watch list";
}

TEST_F(UnitsOnFloor, InitialEnemiesComeFromTheFloorsRaces) {
    SetTable(u"btFloorVelmorra", "floor", R"([
        {"id": -2147483648, "weights": [50, 0]},
        {"id": 1, "floor_level": 3, "weights": [1.0, 0.0]}])");
    UsePictureFloor(kTwoRooms);
    Battle().stage_floor_row = info::floor_row(1)->data();
    AddPlayer(10, 2, 2);
    ASSERT_TRUE(logic::add_initial_enemies(Battle(), 1, 2));
    std::vector<std::shared_ptr<unit::unit_t>> enemies;
    for (const auto& [id, u] : Battle().units)
        if (u->type & 0xFF00)
            enemies.push_back(u);
    ASSERT_EQ(enemies.size(), 2u);
    EXPECT_EQ(enemies[0]->type, 0xC00u) << "kind 1: the first is strong";
    EXPECT_EQ(enemies[1]->type, 0x100u);
    for (const auto& e : enemies)
        EXPECT_EQ(e->row_id(), 50);
    EXPECT_FALSE(logic::add_initial_enemies(Battle(), 0, 0));
}

TEST_F(UnitsOnFloor, WithoutARaceNoInitialEnemyIsMade) {
    UsePictureFloor(kTwoRooms);
    EXPECT_FALSE(logic::add_initial_enemies(Battle(), 0, 3));
    EXPECT_TRUE(Battle().units.empty());
}

// ---- the bindings ----

TEST_F(UnitsOnFloor, SetPlayerTakesThePartysMemberAndScriptCoordinates) {
    UsePictureFloor(kTwoRooms);
    Start({});
    ASSERT_TRUE(initialize_battle(false));
    EXPECT_EQ(Eval("return _BTL_SetPlayer(1, 1, 4)"), "false") << "an empty party";
    EXPECT_EQ(data::ivalue_at(0), 0);
    data::sections().exist.edit() = {10, 30};
    data::set_ivalue(0, 77);
    EXPECT_EQ(Eval("return _BTL_SetPlayer(1, 1, 4)"), "true");
    EXPECT_EQ(data::ivalue_at(0), 10) << "the party's first member";
    ASSERT_TRUE(logic::find_player(*current_battle()));
    EXPECT_EQ(logic::find_player(*current_battle())->area.low, (grid_point{3, 3}));
    EXPECT_EQ(Eval("return (pcall(_BTL_SetPlayer, 1, 1))"), "false") << "exactly three numbers";
}

} // namespace

} // namespace UnitsOnFloor_test
