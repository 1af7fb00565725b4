// Valets entering and leaving in play: the arrival line by kind and text id; a valet made inside an action
// joins the fighters with its hide cell and panel; placed by orders it shows at once, or after a preceding
// order's unit; the draw from a parameter set steps the valet generator exactly once whenever there is a
// candidate; withdrawn valets leave the unit map with life 0 unless already passed over, their actors and
// those of the units they hold hidden for good; a departing valet the presence rule hid shows again; the lent
// condition goes with a passive of kind 134.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/logic/actions/valet_placement.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/order_makers.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/ParamSets.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <gtest/gtest.h>

namespace ValetPlacement_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
namespace btText = quillon::btText;
using quillon::stratum::grid_point;
using quillon::stratum::grid_rect;
namespace Xorshift = quillon::Xorshift;

constexpr int32_t hero = 0x20000011, pet = 0x20000012, imp = 0x20000013, lent = 0x2400002B;

class ValetPlacement : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "unit_flags": 4},
            {"id": 536870931, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "unit_flags": 4}])");
        SetTable(u"btCondition", "condition", R"([{"id": 603979819}])");
        SetTable(u"btPassive", "passive", R"([{"source_id": 603979819, "passive_id": 1, "kind": 900},
                                              {"source_id": 1, "passive_id": 2, "kind": 134}])");
        files.set(u"btText",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btText.json")));
        btText::reset();
        UsePictureFloor({"########", "#111111#", "#111111#", "#111111#", "########"});
        data::dungeon().edit().seed[valet_seed].x = 0x55AA55AAu;
        // The bench's maker: a unit of the valet side on the exact cell, else right of the area, else at (1,
        // 3).
        set_valet_maker_for_testing(
            {[this](auto&, int32_t id) { return id != imp || allow_imp; },
             [this](auto&, const valet_spawn_request_t& r) -> std::shared_ptr<unit::unit_t> {
                 requests.push_back(r);
                 const grid_point at = r.cell       ? *r.cell
                                       : r.position ? grid_point{r.position->high.x, r.position->low.y}
                                                    : grid_point{1, 3};
                 return AddUnit(r.unit_id, at.x, at.y, 0x02);
             }});
    }
    void TearDown() override {
        set_valet_maker_for_testing({});
        data::drop_btparam_store();
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    void Params(const std::string& json) {
        files.set(u"btParam", testsupport::tagged_from_json(json));
        data::drop_btparam_store();
    }
    std::u16string Line(int32_t text, const unit::unit_t& u, const std::u16string& str = u"") {
        btText::message_t line = btText::expand(text);
        if (text != 88)
            line.put_str(str.c_str());
        unit::unit_name_with_color(line, u);
        return line.text;
    }

    bool allow_imp = true;
    std::vector<valet_spawn_request_t> requests;
    act::action_t record;
};

TEST_F(ValetPlacement, TheArrivalLineNamesItsSourceOnlyWhenAsked) {
    auto v = AddValet(pet, 1, 1);
    const std::u16string source = btText::name(hero).c_str();
    struct case_t {
        int32_t kind, text_id, text;
    } cases[] = {{1, 1, 88}, {1, 0, 88}, {0, hero, 88}, {1, hero, 238}, {2, hero, 243}, {2, 0, 243}};
    for (const case_t& c : cases) {
        const std::u16string name = c.text == 88 || c.text_id == 0 ? u"" : source;
        EXPECT_EQ(valet_arrival_text(c.kind, *v, c.text_id), Line(c.text, *v, name))
            << c.kind << " " << c.text_id;
    }
}

TEST_F(ValetPlacement, AValetMadeInAnActionJoinsTheFighters) {
    // The first living member is the anchor.
    auto member = AddValet(pet, 1, 1);
    member->set_life(100.0, false);
    Battle().register_object(member);
    fighters_t fighters;
    std::vector<std::unique_ptr<fighter_t>> made;
    fighter_t* out = nullptr;
    auto v = add_valet_to_action(Battle(), record, fighters, made, pet, hero, nullptr, nullptr, 1, 1, &out);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(fighters.size(), 1u);
    EXPECT_EQ(out, fighters[0]);
    EXPECT_EQ(out->unit_ptr, v.get());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].position, member->area);
    EXPECT_TRUE(requests[0].plain);
    // Hide cell, then panel, then the plain arrival line.
    ASSERT_EQ(record.suborders.size(), 3u);
    auto* hide = dynamic_cast<act::discard_object_t<3>*>(record.suborders[0].get());
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->object, requests[0].hide_cell);
    auto* panel = dynamic_cast<act::add_valet_cockpit_so*>(record.suborders[1].get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->unit, v->id);
    EXPECT_EQ(panel->key, pet);
    EXPECT_EQ(battletest::LogLines(record), std::vector<std::u16string>{Line(88, *v)});
    // It starts as having acted and moved.
    auto ai = std::static_pointer_cast<unit::npc_unit_t>(v)->get_ai();
    EXPECT_TRUE(ai->turn_flags[0] && ai->turn_flags[1] && ai->turn_flags[2] && ai->turn_flags[3]);
    EXPECT_TRUE(ai->turn_flags[7]);
    // A refused id makes nothing.
    allow_imp = false;
    EXPECT_EQ(add_valet_to_action(Battle(), record, fighters, made, imp, hero, nullptr, nullptr, 1, 1),
              nullptr);
    EXPECT_EQ(fighters.size(), 1u);
}

TEST_F(ValetPlacement, PlacedByOrdersItShowsAtOnceOrAfterThePrecedingUnit) {
    const grid_point cell{3, 2};
    order_list_t orders;
    auto v = place_valet(Battle(), orders, pet, 0, &cell, 0, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->area.low, cell);
    ASSERT_EQ(orders.size(), 4u);
    EXPECT_NE(dynamic_cast<act::discard_t*>(orders[0].get()), nullptr);
    auto* effect = dynamic_cast<act::singly_od*>(orders[1].get());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->singly_id, 35);
    EXPECT_EQ(effect->target_area, v->area);
    EXPECT_NE(dynamic_cast<act::add_valet_cockpit_t*>(orders[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<act::log_t*>(orders[3].get()), nullptr);

    // After a preceding order of another unit: a discard first, then both wait on that unit.
    auto before = std::make_shared<act::singly_od>();
    before->unit = 77;
    order_list_t linked;
    const grid_point other{5, 3};
    auto w = place_valet(Battle(), linked, imp, 0, &other, 0, before.get());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(linked.size(), 4u);
    auto* effect2 = dynamic_cast<act::singly_od*>(linked[1].get());
    auto* panel2 = dynamic_cast<act::add_valet_cockpit_t*>(linked[2].get());
    ASSERT_NE(effect2, nullptr);
    ASSERT_NE(panel2, nullptr);
    EXPECT_EQ(effect2->unit, 77);
    EXPECT_EQ(panel2->unit, 77);
    EXPECT_TRUE(effect2->chain);
}

TEST_F(ValetPlacement, TheDrawStepsTheGeneratorOnceWheneverThereIsACandidate) {
    Params(R"({"900": {"deliverable": [{"1": 536870930, "3": 536870931}]},
               "901": {"deliverable": [{"1": 536870930}]}})");
    struct case_t {
        int32_t set, excluded;
        bool allowed, steps, placed;
    } cases[] = {
        {900, 0, true, true, true},     // several
        {901, 0, true, true, true},     // one
        {901, pet, true, false, false}, // none left
        {900, pet, false, true, false}, // one left, refused by the battle
    };
    for (const case_t& c : cases) {
        allow_imp = c.allowed;
        data::dvalet_for_change().clear();
        Battle().units.clear();
        const uint32_t before = data::dungeon().get().seed[valet_seed].x;
        order_list_t orders;
        valet_change_record_t change{{2, 2}, {4, 5, 300}, c.set, c.excluded};
        auto v = place_random_valet(Battle(), orders, change, nullptr);
        EXPECT_EQ(v != nullptr, c.placed) << c.set << " " << c.excluded;
        Xorshift::xorshift_t<32> stepped(before);
        stepped.next();
        EXPECT_EQ(data::dungeon().get().seed[valet_seed].x, c.steps ? stepped.x : before) << c.set;
        if (v) {
            EXPECT_EQ(v->area.low, (grid_point{2, 2}));
            EXPECT_TRUE(v->has_condition(lent));
            const data::valet_t* stored = data::peek_valet(v->current_row_id());
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(stored->level.experience, 300);
        }
    }
}

TEST_F(ValetPlacement, WithdrawnValetsLeaveTheFloorUnlessPassedOver) {
    auto first = AddValet(pet, 1, 1);
    auto second = AddValet(imp, 2, 1);
    first->set_life(100.0, false);
    second->set_life(100.0, false);
    act::subject_t& passed = record.subjects.emplace_back();
    passed.id = second->id;
    passed.count_a = 1;
    std::vector<std::shared_ptr<unit::unit_t>> units{first, second};
    const int32_t first_id = first->id;
    withdraw_valets(Battle(), record, units, false);
    EXPECT_EQ(Battle().units.count(first_id), 0u);
    EXPECT_EQ(Battle().units.count(second->id), 1u);
    EXPECT_EQ(units[0], nullptr);
    EXPECT_LT(first->life(), 1.0) << "dismissed";
    ASSERT_EQ(record.subjects.size(), 2u);
    EXPECT_EQ(record.subjects[1].id, first_id);
    EXPECT_EQ(record.subjects[1].count_a, 2);
    EXPECT_EQ(record.subjects[1].capture, 3);
    EXPECT_EQ(record.subjects[1].group, first->type) << "its side flags: a valet withdrawn, not the player fallen";
    EXPECT_EQ(battletest::LogLines(record), std::vector<std::u16string>{Line(233, *first)});
}

TEST_F(ValetPlacement, AWithdrawnValetAndTheUnitItHoldsAreHiddenForGood) {
    auto holder = AddValet(pet, 1, 1);
    auto held = AddEnemy(imp, 2, 1);
    auto passed_over = AddValet(imp, 3, 1);
    for (auto u : std::initializer_list<std::shared_ptr<unit::unit_t>>{holder, held, passed_over})
        u->set_life(100.0, false);
    unit::make_hug(*holder, *held);
    // The holder stood hidden by the presence rule.
    holder->tracked = true;
    holder->presence_cell = std::make_shared<int32_t>(0);
    holder->get_ai()->hidden = true;
    act::subject_t& passed = record.subjects.emplace_back();
    passed.id = passed_over->id;
    passed.count_a = 1;
    std::vector<std::shared_ptr<unit::unit_t>> units{holder, passed_over};
    withdraw_valets(Battle(), record, units, true);
    std::vector<int32_t> hidden;
    size_t discards = 0;
    for (const auto& sub : record.suborders) {
        if (auto* hide = dynamic_cast<act::hide_actor_t*>(sub.get())) {
            hidden.push_back(hide->unit);
            EXPECT_TRUE(hide->make_handle)
                << "the actor keeps its own handle: hidden for as long as it lasts";
            EXPECT_TRUE(hide->first);
        }
        discards += dynamic_cast<act::discard_object_t<4>*>(sub.get()) != nullptr;
    }
    EXPECT_EQ(hidden, (std::vector<int32_t>{holder->id, held->id}));
    EXPECT_EQ(discards, 1u) << "the presence rule lets go of its hide within the action";
    EXPECT_EQ(holder->presence_cell, nullptr);
    EXPECT_FALSE(holder->is_hidden());
}

TEST_F(ValetPlacement, ADepartingValetThePresenceRuleHidShowsAgainAtOnce) {
    auto hidden = AddValet(pet, 2, 2);
    hidden->set_life(100.0, false);
    hidden->tracked = true;
    hidden->presence_cell = std::make_shared<int32_t>(0);
    hidden->get_ai()->hidden = true;
    auto plain = AddValet(imp, 4, 2);
    plain->set_life(100.0, false);
    for (auto& [valet, shows] : {std::pair{std::static_pointer_cast<unit::unit_t>(hidden), true},
                                 std::pair{std::static_pointer_cast<unit::unit_t>(plain), false}}) {
        order_list_t orders;
        ASSERT_TRUE(valet_departure_orders(orders, *valet, nullptr));
        bool shown = false, token_kept = false;
        for (const auto& order : orders) {
            if (auto* show = dynamic_cast<act::show_t*>(order.get()))
                shown = shown || (show->target == valet->id && !show->holder.expired());
            token_kept = token_kept || dynamic_cast<act::waited_discard_t*>(order.get()) != nullptr;
        }
        EXPECT_EQ(shown, shows) << valet->id;
        EXPECT_EQ(token_kept, shows) << "the show's token is kept a moment, then let go";
        EXPECT_FALSE(valet->is_hidden());
    }
    EXPECT_EQ(hidden->presence_cell, nullptr);
}

TEST_F(ValetPlacement, TheLentConditionGoesWithPassive134) {
    auto keeper = AddUnit(pet, 1, 1, 0x02);
    keeper->GiveCondition(lent);
    auto plain = AddUnit(imp, 2, 1, 0x02);
    plain->GiveCondition(lent);
    keeper->GrantSource(1);
    drop_passive_134_condition(*keeper);
    drop_passive_134_condition(*plain);
    EXPECT_FALSE(keeper->has_condition(lent));
    EXPECT_TRUE(plain->has_condition(lent));
}

} // namespace

namespace {

// Remembers whether it still held the lent condition when its life was set.
class DepartingUnit : public battletest::BenchUnit {
  public:
    using BenchUnit::BenchUnit;
    bool set_life(double value, bool limit) override {
        (void)limit;
        lent_at_death = has_condition(lent);
        life_value = value;
        return false;
    }
    bool lent_at_death = true;
};

TEST_F(ValetPlacement, DepartingUnitsLeaveWithTheirLineAndEffect) {
    auto valet = AddUnit<DepartingUnit>(pet, 2, 2, 0x02);
    valet->GrantSource(1);
    valet->GiveCondition(lent);
    ASSERT_TRUE(valet->has_condition(lent));
    auto enemy = AddEnemy(imp, 4, 2);
    order_list_t orders;
    valets_depart(orders, {valet}, nullptr);
    EXPECT_FALSE(valet->lent_at_death) << "the lent condition goes with passive 134 before the life";
    EXPECT_LT(valet->life(), 1.0);
    EXPECT_EQ(Battle().units.count(valet->id), 0u);
    std::vector<int32_t> effects;
    for (const auto& order : orders)
        if (auto* singly = dynamic_cast<act::singly_od*>(order.get()))
            effects.push_back(singly->singly_id);
    EXPECT_EQ(effects, std::vector<int32_t>{31});
    order_list_t leaving;
    ASSERT_TRUE(enemy_departure_orders(leaving, *enemy, nullptr));
    EXPECT_EQ(Battle().units.count(enemy->id), 0u);
    bool line = false;
    for (const auto& order : leaving)
        if (auto* log = dynamic_cast<act::log_t*>(order.get()))
            line = line || std::u16string(log->text.c_str()) == Line(234, *enemy);
    EXPECT_TRUE(line);
}

} // namespace

} // namespace ValetPlacement_test
