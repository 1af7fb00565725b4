// The turn cycle's small routines: where a warping unit reappears, the registry queries, cell helpers, the
// countdown of reserved effects, item identification in its three forms, the player's turn-end hooks, the
// AI's subjects hook and the non-player removal steps.
#include "battle/act/action_t.h"
#include "battle/act/moves.h"
#include "battle/act/state_orders.h"
#include "battle/act/suborders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/turn_hooks.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/hug_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TurnHooks_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
namespace unit = quillon::battle::unit;
namespace act = quillon::battle::act;
using stratum::grid_point;

constexpr int32_t walker = 120, item_plain = 0x06000001, item_known = 0x06000002;
constexpr int32_t slow_source = 0x11000001;
constexpr int32_t unset = stratum::unset_coord;

class TurnHooks : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        data::status();
        UsePictureFloor({"#########", "#1111111#", "#1111111#", "#1111111#", "#1111111#", "#########"});
        SetTable(u"btUnit", "unit", R"([{"id": 10, "type": 1, "placement": 1, "stats": [50, 1, 1, 1]},
            {"id": 120, "type": 2, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 100663297, "type": 6}, {"id": 100663298, "type": 6, "item_flags": 1}])");
        SetTable(u"btPassive", "passive", R"([{"source_id": 285212673, "kind": 28, "add": 5.0}])");
        data::dung2().reservations.clear();
        data::dung2().entries.clear();
    }
    void TearDown() override {
        data::dung2().reservations.clear();
        BattleBench::TearDown();
    }
    std::shared_ptr<battletest::BenchUnit> Unit(int32_t x, int32_t y, uint32_t type = 0x100) {
        auto u = AddUnit<battletest::BenchUnit>(walker, x, y, type);
        Battle().register_object(u);
        return u;
    }
};

TEST_F(TurnHooks, AWarpTargetsTheRememberedPlaceElseTheAnchorsCell) {
    auto anchor = Unit(2, 3);
    anchor->dir = 6;
    auto warping = Unit(5, 1);
    warping->dir = 2;
    warp_edges_t edges = warp_edges_to_anchor(*anchor, *warping);
    EXPECT_EQ(edges.current, (grid_point{5, 1}));
    EXPECT_EQ(edges.current_dir, 2);
    EXPECT_EQ(edges.target, (grid_point{2, 3})) << "nothing remembered: the anchor's cell";
    EXPECT_EQ(edges.target_dir, 6);

    data::dung2().set_entry(anchor->id, uint32_t(stratum::cell_index_of(4, 2)), 1);
    edges = warp_edges_to_anchor(*anchor, *warping);
    EXPECT_EQ(edges.target, (grid_point{4, 2}));
    EXPECT_EQ(edges.target_dir, 1);

    data::dung2().set_entry(anchor->id, stratum::grid_cell_count, 3);
    edges = warp_edges_to_anchor(*anchor, *warping);
    EXPECT_EQ(edges.target, (grid_point{unset, unset})) << "an index past the floor";
    EXPECT_EQ(edges.target_dir, 3) << "the direction still holds";

    data::dung2().id = stratum::cell_index_of(1, 1);
    data::dung2().id2 = 5;
    edges = warp_edges_to_player(*warping);
    EXPECT_EQ(edges.target, (grid_point{1, 1}));
    EXPECT_EQ(edges.target_dir, 5);
}

TEST_F(TurnHooks, TheRegistryQueriesWalkTheRegisteredUnitsInOrder) {
    auto a = Unit(2, 2);
    auto b = Unit(3, 2);
    auto c = Unit(2, 2);
    auto d = Unit(2, 2);
    b->life_value = 0.5;
    std::vector<unit::unit_t*> before;
    EXPECT_TRUE(same_cell_units_before(Battle(), *d, before));
    EXPECT_EQ(before, (std::vector<unit::unit_t*>{a.get(), c.get()}));
    auto stranger = AddUnit<battletest::BenchUnit>(walker, 2, 2, 0x100); // not registered
    before.clear();
    EXPECT_FALSE(same_cell_units_before(Battle(), *stranger, before));

    std::vector<int32_t> living;
    living_unit_ids(Battle(), living);
    EXPECT_EQ(living, (std::vector<int32_t>{a->id, c->id, d->id}));

    int32_t asked = 0;
    EXPECT_TRUE(any_unit(Battle(), [&](unit::unit_t& u) { return ++asked, &u == c.get(); }));
    EXPECT_EQ(asked, 3) << "stops at the first true";

    std::vector<std::string> pairs;
    pairwise_visit(
        Battle(), *a,
        [&](unit::unit_t& r, unit::unit_t& u) { pairs.push_back("a" + std::to_string(u.id - r.id)); }, *b,
        [&](unit::unit_t& r, unit::unit_t& u) { pairs.push_back("b" + std::to_string(u.id - r.id)); });
    const int32_t ab = b->id - a->id, ac = c->id - a->id, ad = d->id - a->id;
    EXPECT_EQ(pairs, (std::vector<std::string>{"b" + std::to_string(-ab), "a" + std::to_string(ab),
                                               "a" + std::to_string(ac), "b" + std::to_string(ac - ab),
                                               "a" + std::to_string(ad), "b" + std::to_string(ad - ab)}));

    int32_t stepped = 0;
    status_step_all(Battle(), [&](unit::unit_t&) { ++stepped; });
    EXPECT_EQ(stepped, 4);
}

TEST_F(TurnHooks, ABlockingUnitIsTheFirstOverlappingOneThatMayNotBePassed) {
    auto asking = Unit(1, 1, 0x01);
    auto valet = Unit(2, 1, 0x02);
    auto enemy = Unit(3, 1, 0x100);
    const stratum::grid_rect valet_cell{{2, 1}, {3, 2}}, both{{2, 1}, {4, 2}}, empty{{5, 3}, {6, 4}};
    auto never = [](const unit::unit_t&, unit::unit_t&) { return false; };
    auto always = [](const unit::unit_t&, unit::unit_t&) { return true; };
    EXPECT_EQ(blocking_unit_in_area(Battle(), *asking, valet_cell, never), valet.get());
    EXPECT_EQ(blocking_unit_in_area(Battle(), *asking, valet_cell, always), nullptr) << "the valet gives way";
    EXPECT_EQ(blocking_unit_in_area(Battle(), *asking, both, always), enemy.get());
    EXPECT_EQ(blocking_unit_in_area(Battle(), *asking, empty, never), nullptr);
    EXPECT_EQ(blocking_unit_in_area(Battle(), *valet, valet_cell, never), nullptr) << "not itself";
    EXPECT_EQ(blocking_unit_in_area(Battle(), *enemy, valet_cell, always), valet.get())
        << "only an ally passes its allies";
}

TEST_F(TurnHooks, CellHelpers) {
    const stratum::grid_rect area{{2, 2}, {4, 3}};
    struct Case {
        grid_point cell;
        bool near;
    };
    for (const Case c : {Case{{1, 1}, true}, Case{{4, 3}, true}, Case{{5, 2}, false}, Case{{3, 4}, false},
                         Case{{0, 2}, false}}) {
        EXPECT_EQ(cell_near_area(area, c.cell), c.near) << c.cell.x << "," << c.cell.y;
    }
    EXPECT_TRUE(cells_adjacent({3, 3}, {3, 3})) << "a cell is adjacent to itself";
    EXPECT_TRUE(cells_adjacent({3, 3}, {4, 2}));
    EXPECT_FALSE(cells_adjacent({3, 3}, {5, 3}));
    EXPECT_EQ(cells_of_indexes({stratum::cell_index_of(1, 2), int32_t(stratum::grid_cell_count), 0}),
              (std::vector<grid_point>{{1, 2}, {unset, unset}, {0, 0}}));
}

TEST_F(TurnHooks, ReservationsFireWhenTheirCountdownRunsOut) {
    auto slow = Unit(2, 2);
    slow->GrantSource(slow_source);
    ASSERT_NE(slow->passive_27_28(), 0);
    auto& reservations = data::dung2().reservations;
    auto book = [&](int32_t kind, int32_t owner, int32_t count) {
        auto record = data::make_reserve(kind);
        record->a = owner;
        record->c = count;
        reservations.emplace(kind, std::move(record));
    };
    book(2, 0, 2);        // fires at the first turn end
    book(3, slow->id, 3); // its slow owner counts by 1: fires at the third
    reservations.emplace(2, nullptr);
    std::vector<std::string> fired;
    auto run = [&](data::reserve_t<0>& r) {
        fired.push_back(std::to_string(r.kind) + ":" + std::to_string(r.c));
    };
    count_down_reservations(Battle(), run);
    EXPECT_EQ(fired, (std::vector<std::string>{"2:0"}));
    EXPECT_EQ(reservations.size(), 1u) << "the fired and the empty entries are gone";
    count_down_reservations(Battle(), run);
    EXPECT_EQ(fired.size(), 1u);
    count_down_reservations(Battle(), run);
    EXPECT_EQ(fired, (std::vector<std::string>{"2:0", "3:0"}));
    EXPECT_TRUE(reservations.empty());
}

TEST_F(TurnHooks, IdentificationMarksWhatThePredicateTakesAndReportsFloorItems) {
    auto unknown = AddItem(item_plain, 2, 2);
    unknown->item.flags |= data::item_flag::unidentified;
    auto plain = AddItem(item_plain, 3, 2);
    plain->item.flags &= ~(data::item_flag::unidentified | data::item_flag::identified);
    auto known_row = AddItem(item_known, 4, 2);
    known_row->item.flags &= ~(data::item_flag::unidentified | data::item_flag::identified);
    auto done = AddItem(item_plain, 5, 2);
    done->item.flags |= data::item_flag::unidentified | data::item_flag::identified;
    auto enemy = AddEnemy(walker, 6, 3);
    data::item_t carried = data::item_ref_t(data::item_row_of(item_plain), 0);
    carried.flags |= data::item_flag::unidentified;
    enemy->push_carried_item(carried);

    EXPECT_TRUE(needs_identification(unknown->item));
    EXPECT_TRUE(needs_identification(plain->item));
    EXPECT_FALSE(needs_identification(known_row->item)) << "a row known by default";
    EXPECT_FALSE(needs_identification(done->item)) << "identified already";

    std::vector<int32_t> asked;
    std::vector<int32_t> reported;
    identify_items(
        Battle(), [&](int32_t id) { return asked.push_back(id), true; },
        [&](unit::litem_t& object, data::item_t&) { reported.push_back(object.id); });
    EXPECT_EQ(asked.size(), 3u) << "two floor items and the carried one";
    EXPECT_EQ(reported, (std::vector<int32_t>{unknown->id, plain->id}));
    EXPECT_EQ(unknown->item.flags & (data::item_flag::unidentified | data::item_flag::identified),
              data::item_flag::identified);
    EXPECT_TRUE(enemy->any_carried_item([](const data::item_t& i) { return !needs_identification(i); }));

    auto other = AddItem(item_plain, 1, 3);
    other->item.flags |= data::item_flag::unidentified;
    act::action_t action;
    identify_items(
        Battle(), [](int32_t) { return true; }, action);
    ASSERT_EQ(action.suborders.size(), 1u);
    auto* footer = dynamic_cast<act::footer_so*>(action.suborders[0].get());
    ASSERT_TRUE(footer) << "the footer suborder";
    EXPECT_EQ(footer->unit, other->id);

    auto refused = AddItem(item_plain, 1, 4);
    refused->item.flags |= data::item_flag::unidentified;
    std::vector<std::unique_ptr<act::suborder_t>> list;
    identify_items(
        Battle(), [](int32_t) { return false; }, list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(needs_identification(refused->item));
}

TEST_F(TurnHooks, ThePlayersTurnEndHooksNoteTheirActionAndAnswerFalse) {
    auto player = AddPlayer(10, 2, 2);
    auto pc = player->get_pc();
    pc->pending_code = {true, 4, 9};
    pc->pc_word_c = 7;
    order_list_t orders;
    std::shared_ptr<act::action_t> action;
    int32_t flick = 0;
    EXPECT_FALSE(make_wait_hook(Battle(), 3, true)(orders, action, flick));
    EXPECT_EQ(pc->pc_id, wait_action_id);
    EXPECT_FALSE(pc->pending_code.flag);
    EXPECT_EQ(pc->pc_word_c, 0u);
    ASSERT_EQ(orders.size(), 1u);
    auto* still = dynamic_cast<act::still_t*>(orders[0].get());
    ASSERT_TRUE(still);
    EXPECT_EQ(still->unit, player->id);
    EXPECT_EQ(still->direction, 3);
    EXPECT_TRUE(still->run_in_place);

    // The hug release: the player stands on its own cell again, turned to the direction (8 keeps the
    // facing); directions past 8 end nothing.
    struct release_t {
        int32_t direction;
        bool ends;
        int32_t facing;
    };
    for (const release_t& r :
         {release_t{5, true, 5}, release_t{8, true, 5}, release_t{9, false, 5}, release_t{-1, false, 5}}) {
        orders.clear();
        EXPECT_FALSE(make_hug_release_hook(Battle(), r.direction)(orders, action, flick));
        EXPECT_EQ(pc->pc_id, hug_release_action_id);
        EXPECT_EQ(player->dir, r.facing) << r.direction;
        ASSERT_EQ(orders.size(), r.ends ? 1u : 0u) << r.direction;
        if (!r.ends)
            continue;
        auto* end = dynamic_cast<act::end_hug_t*>(orders[0].get());
        ASSERT_TRUE(end) << r.direction;
        EXPECT_EQ(end->target, player->id);
        EXPECT_EQ(end->cell, player->area.low);
        EXPECT_EQ(end->direction, r.facing);
    }
}

TEST_F(TurnHooks, TheAiSubjectsHookForgetsAnUncoveredTargetAndNotesSelfActions) {
    auto npc = Unit(2, 2);
    auto other = Unit(4, 2);
    auto ai = npc->get_ai();
    act::subject_t on_target, on_self;
    on_target.id = other->id;
    on_target.area = {{4, 2}, {5, 3}};
    on_target.area_now = {{6, 2}, {7, 3}}; // knocked away afterwards: the recorded area counts
    on_self.id = npc->id;
    on_self.area = on_self.area_now = npc->area;

    EXPECT_FALSE(make_ai_subjects_hook(*npc, false, false)) << "nothing to follow up: no hook";
    ai->remembered_target().set(uint32_t(stratum::cell_index_of(4, 2)), 1, 0);
    make_ai_subjects_hook(*npc, true, false)({on_target});
    EXPECT_TRUE(ai->remembered_target().is_set()) << "covered";
    make_ai_subjects_hook(*npc, false, true)({on_self});
    EXPECT_TRUE(ai->remembered_target().is_set()) << "not asked to remember";
    make_ai_subjects_hook(*npc, true, false)({on_self});
    EXPECT_FALSE(ai->remembered_target().is_set());
    EXPECT_EQ(ai->remembered_target().third, uint32_t(-2));

    // The blind rest turn, as the decider reads it.
    struct rest_case_t {
        std::vector<act::subject_t> subjects;
        uint32_t turn, noted;
    };
    const std::vector<rest_case_t> cases = {
        {{on_self, on_target}, 7, 0}, // not every subject is itself
        {{on_self}, 8, 8},
        {{}, 9, 9}, // it reached nobody
    };
    ai->blind_rest_turn() = 0;
    for (const rest_case_t& c : cases) {
        Battle().turn.element[1] = c.turn;
        make_ai_subjects_hook(*npc, false, true)(c.subjects);
        EXPECT_EQ(ai->blind_rest_turn(), c.noted) << c.turn;
    }
}

TEST_F(TurnHooks, TheRemovalStepsNeedARequestAndItsPrecondition) {
    auto npc = Unit(2, 2);
    order_list_t orders;
    subject_slot_t subject = nullptr;
    present_npc_leaving(orders, *npc, subject, {});
    present_npc_removal(orders, *npc, subject, {});
    EXPECT_TRUE(orders.empty());
    present_npc_removal(orders, *npc, subject, {{3, [] { return false; }}});
    EXPECT_TRUE(orders.empty()) << "the precondition refuses";

    present_npc_leaving(orders, *npc, subject, {{0, nullptr}});
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_TRUE(dynamic_cast<act::dead_to_hide_t*>(orders[0].get()));
    orders.clear();
    present_npc_removal(orders, *npc, subject, {{6, [] { return true; }}});
    ASSERT_FALSE(orders.empty());
    auto* removal = dynamic_cast<act::dead_to_hide_t*>(orders.back().get());
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->unit, npc->id) << "kept on the floor";
}

} // namespace

} // namespace TurnHooks_test
