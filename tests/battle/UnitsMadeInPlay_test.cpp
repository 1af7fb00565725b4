// Units and floor objects made in play: the level rule and hold token of a unit a rule makes, and the tokens
// that keep a trap, an item or a called valet hidden until the action lets them go.
#include "tests/battle/UnitsOnFloorFixture.h"

namespace UnitsMadeInPlay_test {

namespace {

// The bench, its floor and its names are those of the units-on-the-floor tests (one suite over both files).
using namespace UnitsOnFloor_test;
using UnitsOnFloor_test::UnitsOnFloor;

TEST_F(UnitsOnFloor, AUnitMadeInPlayTakesTheDifficultyStepOnlyUnderItsLevelRule) {
    UsePictureFloor(kTwoRooms);
    (*Battle().stage_record)[2] = 7;
    // Up to stage level 10 the plain table adds 3 and the special one 4.
    std::array<uint8_t, 196> difficulty{};
    const auto put16 = [&difficulty](size_t at, int16_t v) {
        difficulty[at] = uint8_t(v & 0xFF);
        difficulty[at + 1] = uint8_t((v >> 8) & 0xFF);
    };
    put16(28, 10);
    put16(30, 3);
    put16(52, 10);
    put16(54, 4);
    Battle().difficulty = info::difficultyinf_t(difficulty.data());
    struct Case {
        int32_t rule;
        bool special;
        int32_t level;
    };
    const Case cases[] = {{0, false, 5}, {1, false, 8}, {0, true, 5}, {1, true, 9}};
    int32_t x = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE("rule " + std::to_string(c.rule) + (c.special ? " special" : " plain"));
        logic::spawn_request_t request;
        request.row = Row(50).data();
        request.cell = {x++, 2};
        request.level = 5;
        request.special = c.special;
        request.level_rule = c.rule;
        std::shared_ptr<unit::unit_t> made = logic::spawn_unit(Battle(), request);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->level(), c.level);
    }
}

TEST_F(UnitsOnFloor, AUnitMadeInPlayShowsItsActorAsItsRequestSays) {
    UsePictureFloor(kTwoRooms);
    EndSetUp();
    Battle().presentation->driver()->push(Battle().presentation->wait_time(10.0));
    struct Case {
        const char* name;
        bool held, at_once, no_actor;
        bool shown_now, shown_later;
    };
    const Case cases[] = {
        {"held, hidden at once", true, true, false, true, true},
        {"held, faded out", true, false, false, true, true},
        {"plain", false, true, false, false, true},
        {"no actor", false, true, true, false, false},
    };
    std::vector<std::shared_ptr<int32_t>> tokens;
    std::vector<std::shared_ptr<unit::unit_t>> made;
    int32_t x = 1;
    for (const Case& c : cases) {
        logic::spawn_request_t request;
        request.row = Row(50).data();
        request.cell = {x++, 2};
        if (c.held)
            request.hold = std::make_shared<int32_t>(0);
        request.hide_at_once = c.at_once;
        request.no_actor = c.no_actor;
        tokens.push_back(request.hold);
        made.push_back(logic::spawn_unit(Battle(), request));
        ASSERT_TRUE(made.back());
    }
    Step();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const int32_t id = made[i]->id;
        // A held actor goes to the side container at once, the others after everything the first drives.
        ASSERT_EQ(HasActor(id), c.shown_now);
        if (!c.held)
            continue;
        const std::shared_ptr<Interface::actor_t> actor = Battle().presentation->implement->find_actor(id);
        EXPECT_TRUE(Battle().presentation->has_active_modifier(id)) << "hidden while the token lives";
        ASSERT_TRUE(actor->fader);
        EXPECT_EQ(actor->fader->requests.front().timing.is_instant(), c.at_once);
    }
    tokens.clear();
    Step(10.0);
    for (int i = 0; i < 4; ++i)
        Step();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(HasActor(made[i]->id), cases[i].shown_later);
        EXPECT_FALSE(Battle().presentation->has_active_modifier(made[i]->id)) << "no token holds it";
    }
}

// Floor objects made in play: a token keeps the actor hidden from the frame it appears until the token goes;
// the side switch (and for an item, the token) sends the actor command to the second container at once.
TEST_F(UnitsOnFloor, AFloorObjectMadeInPlayShowsItsActorAsItsTokenAndSwitchSay) {
    SetTable(u"btRaceNo", "raceno", R"([
        {"kind": 131104, "unit_id": 60, "value": 1}, {"kind": 131104, "unit_id": 61, "value": 1}])");
    UsePictureFloor(kTwoRooms);
    EndSetUp();
    Battle().presentation->driver()->push(Battle().presentation->wait_time(10.0));
    struct Case {
        const char* name;
        bool item, held, side;
        bool shown_now;
    };
    const Case cases[] = {
        {"trap, held, aside", false, true, true, true},
        {"trap, held, behind the first container", false, true, false, false},
        {"trap, aside", false, false, true, true},
        {"trap", false, false, false, false},
        {"item, held", true, true, false, true},
        {"item", true, false, false, false},
    };
    std::vector<std::shared_ptr<int32_t>> tokens;
    std::vector<int32_t> ids;
    int32_t x = 1;
    for (const Case& c : cases) {
        std::shared_ptr<int32_t> token = c.held ? std::make_shared<int32_t>(0) : nullptr;
        const grid_point cell{x++, 2};
        if (c.item) {
            data::item_t item = data::item_ref_t(Row(61).data(), 0);
            ids.push_back(Battle().add_item(Row(61), cell, 6, item, token).object->id);
        } else {
            ids.push_back(Battle().add_lower(Row(60), cell, 0, 0, token, c.side)->id);
        }
        tokens.push_back(std::move(token));
    }
    const auto hidden = [this](int32_t id) { return Battle().presentation->has_active_modifier(id); };
    Step();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_EQ(HasActor(ids[i]), cases[i].shown_now);
        if (!cases[i].shown_now)
            continue;
        EXPECT_EQ(hidden(ids[i]), cases[i].held);
        if (cases[i].held) {
            const std::shared_ptr<Interface::actor_t> actor =
                Battle().presentation->implement->find_actor(ids[i]);
            ASSERT_TRUE(actor->fader);
            EXPECT_TRUE(actor->fader->requests.front().timing.is_instant())
                << "hidden in the frame it appears";
        }
    }
    Step(10.0);
    for (int i = 0; i < 4; ++i)
        Step();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(HasActor(ids[i]));
        EXPECT_EQ(hidden(ids[i]), cases[i].held) << "held while the token lives";
    }
    tokens.clear();
    for (int i = 0; i < 4; ++i)
        Step();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(HasActor(ids[i]));
        EXPECT_FALSE(hidden(ids[i])) << "shown once the token is gone";
    }
}

// What the rules put on the floor during an action: the traps a use lays and the item a fallen unit drops
// stay hidden while the act record holds their tokens (until the anchor that lets them go), a valet called by
// a use while its hide cell lives; what the reward step leaves beside a fallen unit holds nothing back.
TEST_F(UnitsOnFloor, WhatAnActionPutsOnTheFloorStaysHiddenUntilItsTokenIsLetGo) {
    SetTable(u"btRaceNo", "raceno", R"([
        {"kind": 131104, "unit_id": 10, "value": 1}, {"kind": 131104, "unit_id": 30, "value": 1},
        {"kind": 131104, "unit_id": 50, "value": 1}, {"kind": 131104, "unit_id": 60, "value": 1},
        {"kind": 131104, "unit_id": 61, "value": 1}])");
    UsePictureFloor(kTwoRooms);
    logic::create_player(Battle(), 10, {3, 3}, 4, 5);
    auto enemy = AddEnemy(50, 9, 2);
    EndSetUp();
    const data::item_t herb = data::item_ref_t(Row(61).data(), 0);
    battletest::EffectRows rows;
    struct Case {
        const char* name;
        std::function<std::vector<int32_t>(act::action_t& record, std::shared_ptr<void>& kept)> make;
        bool held;
    };
    const Case cases[] = {
        {"traps on the aimed cells",
         [&](act::action_t& record, std::shared_ptr<void>&) {
             record.focus_cells = {{1, 1}, {2, 1}};
             logic::fighter_t actor(std::static_pointer_cast<unit::unit_t>(enemy->shared_object()));
             std::set<int32_t> scratch;
             std::unique_ptr<logic::action_t> use =
                 logic::make_action(&record, &actor, &scratch, nullptr, rows.Row(90, {{32, 60}}), nullptr);
             logic::fighters_t fighters{&actor};
             EXPECT_TRUE(dynamic_cast<logic::has_global_before_compute_t&>(*use).before_compute(fighters));
             std::vector<int32_t> ids;
             for (const auto& [cell, object] : Battle().lowers.entries)
                 if (object->x <= 2 && object->z == 1)
                     ids.push_back(object->id);
             return ids;
         },
         true},
        {"an item the fallen enemy drops",
         [&](act::action_t& record, std::shared_ptr<void>&) {
             std::vector<int32_t> ids;
             logic::drop_defeat_item(
                 *enemy, herb, 4,
                 [&ids, inner = logic::item_drop_in_action(record)](
                     const unit::unit_t& defeated, const std::shared_ptr<unit::litem_t>& item,
                     const std::shared_ptr<driver::has_push_t>& command, std::shared_ptr<void>&& token) {
                     ids.push_back(item->id);
                     inner(defeated, item, command, std::move(token));
                 });
             return ids;
         },
         true},
        {"a valet a use calls",
         [&](act::action_t&, std::shared_ptr<void>& kept) {
             logic::spawned_valet_t called = logic::spawn_valet(30, 0, nullptr, nullptr, Battle(), 0);
             kept = called.hide_cell;
             return called.unit ? std::vector<int32_t>{called.unit->id} : std::vector<int32_t>{};
         },
         true},
        {"an item the reward step leaves",
         [&](act::action_t&, std::shared_ptr<void>&) {
             const made_lower_t made = logic::place_defeat_item(*enemy, herb, 5, nullptr);
             return made.object ? std::vector<int32_t>{made.object->id} : std::vector<int32_t>{};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> ids;
        std::shared_ptr<void> kept;
        {
            act::action_t record;
            record.state = &Battle();
            ids = c.make(record, kept);
            ASSERT_FALSE(ids.empty());
            for (int i = 0; i < 3; ++i)
                Step();
            for (const int32_t id : ids) {
                ASSERT_TRUE(HasActor(id)) << id;
                EXPECT_EQ(Battle().presentation->has_active_modifier(id), c.held) << id;
            }
            kept.reset();
        } // the record goes with its suborders, as once they have played
        for (int i = 0; i < 4; ++i)
            Step();
        for (const int32_t id : ids) {
            EXPECT_TRUE(HasActor(id)) << id;
            EXPECT_FALSE(Battle().presentation->has_active_modifier(id)) << id << " shows once let go";
        }
    }
}

} // namespace

} // namespace UnitsMadeInPlay_test
