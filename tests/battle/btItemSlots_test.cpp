// The game-state view's item answers in a running battle: what lies under the player and what the floor menu
// may do with it (pick up, wear, swap, use, set off), which bag entries can be used now and their use as the
// player's action, the epilogue that ends the turn after an item is worn, and a shortcut key in the
// controller's step opening the camp's shortcut facility.
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/interface_t.h"
#include "battle/io/btIo.h"
#include "battle/logic/exec_request_t.h"
#include "battle/state/btText.h"
#include "battle/system/btCampLink.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/ControllerBench.h"
#include "tests/support/battle/RecordingEngine.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

namespace btItemSlots_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using battletest::hero_row;
using battletest::RecordingEngine;

constexpr int32_t herb = 0x02000001;      // a stackable item with a skill of its own
constexpr int32_t dear_herb = 0x02000002; // its skill costs 5 MP
constexpr int32_t stone = 0x02000003;     // kind 5: nothing to use
constexpr int32_t ring = 0x02000031;      // equipment
constexpr int32_t cursed_ring = 0x02000032;
constexpr int32_t snare = 0x01000001;  // a trap
constexpr int32_t secret = 0x01000002; // a trap the floor menu never lists
constexpr int32_t pit = 0x01000003;    // a plain object of kind 5

using battletest::Bag;
using battletest::Item;

class ItemSlots : public battletest::ControllerBench {
  protected:
    void SetUp() override {
        ControllerBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 16777217, "type": 4},
            {"id": 16777218, "type": 4, "flags71": 8},
            {"id": 16777219, "type": 5},
            {"id": 536870913, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
            {"id": 33554433, "type": 6, "stack_limit": 9, "initial_count": 1, "item_flags": 1},
            {"id": 33554434, "type": 6, "stack_limit": 9, "initial_count": 1, "item_flags": 1},
            {"id": 33554435, "type": 5, "stack_limit": 9, "initial_count": 1, "item_flags": 1},
            {"id": 33554481, "type": 9, "item_flags": 1},
            {"id": 33554482, "type": 9, "item_flags": 5}])");
        SetTable(u"btSkill", "skill", R"([
            {"id": 33554433, "skill_word": 570425606, "kind": 3},
            {"id": 33554434, "skill_word": 570425606, "cost_bytes": [5, 0], "kind": 3},
            {"id": 33554435, "skill_word": 570425606, "kind": 3}])");
        Bag() = data::item_list_t{};
        data::set_ivalue(14, 10); // the MP gauge's maximum
        data::status().edit().mp = 3;
    }
    // The floor items under the player, by id and count.
    std::vector<std::pair<int32_t, int32_t>> FloorItems(const stratum::grid_rect& area) {
        std::vector<std::pair<int32_t, int32_t>> out;
        Battle().lowers.refresh_index();
        for (const auto& object : Battle().lowers.collect_in_rect(area))
            if (auto* item = dynamic_cast<unit::litem_t*>(object.get()))
                out.emplace_back(item->item.id, item->item.count());
        return out;
    }

    RecordingEngine engine;
};

TEST_F(ItemSlots, TheFloorListShowsItemsAndVisibleObjectsButNotWhatTheRowHides) {
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    AddItem(herb, 3, 3);
    AddTrap(snare, 3, 3);
    AddTrap(snare, 3, 3)->ext = true; // not found yet
    AddTrap(secret, 3, 3);
    AddLower(pit, 3, 3);
    AddItem(ring, 4, 3); // beside the player

    const camp::floor_objects_t under = view.objects_at_player();
    ASSERT_EQ(under.items.size(), 1u);
    EXPECT_EQ(under.items[0].id, herb);
    ASSERT_EQ(under.rows.size(), 2u);
    EXPECT_EQ(info::unitinf_t(under.rows[0]).id(), snare);
    EXPECT_EQ(info::unitinf_t(under.rows[1]).id(), pit);
    EXPECT_TRUE(view.trap_under_player(snare));
    EXPECT_TRUE(view.trap_under_player(secret)) << "the menu does not list it, yet it lies there";
    EXPECT_FALSE(view.trap_under_player(pit)) << "not a trap";

    Battle().units.clear();
    EXPECT_TRUE(view.objects_at_player().items.empty()) << "no player";
    EXPECT_FALSE(view.trap_under_player(snare));
    EXPECT_EQ(view.spring_trap(snare), -1);
    (void)player;
}

TEST_F(ItemSlots, PickingUpTakesTheFloorItemIntoTheBagUnlessTheBagOrTheItemRefuses) {
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    auto lying = AddItem(herb, 3, 3);
    lying->item.stack() = 2;

    // A reference that only stacks with the floor item still finds it.
    EXPECT_TRUE(view.can_add_in_battle(Item(herb, 1)));
    EXPECT_FALSE(view.can_equip_in_battle(Item(herb, 1))) << "not equipment";
    EXPECT_FALSE(view.can_add_in_battle(Item(dear_herb))) << "nothing of it lies here";
    bool flag = true;
    EXPECT_EQ(view.pick_up(Item(dear_herb), &flag), -1);
    EXPECT_TRUE(flag);

    EXPECT_EQ(view.pick_up(Item(herb, 2), &flag), 2);
    EXPECT_FALSE(flag);
    ASSERT_EQ(Bag().size(), 1u);
    EXPECT_EQ(Bag().items[0].count(), 2);
    EXPECT_TRUE(FloorItems(player->area).empty());

    // A full bag refuses; worn equipment lying there cannot be taken.
    Bag().limit = 1;
    AddItem(ring, 3, 3);
    EXPECT_FALSE(view.can_add_in_battle(Item(ring)));
    EXPECT_EQ(view.pick_up(Item(ring), nullptr), -1);
    Bag().limit = 0xFFFFFFFF;
    EXPECT_TRUE(view.can_add_in_battle(Item(ring)));
    EXPECT_TRUE(view.can_equip_in_battle(Item(ring)));
    auto worn = AddItem(cursed_ring, 3, 3);
    worn->item.owner() = 20;
    EXPECT_FALSE(view.can_add_in_battle(worn->item));
}

TEST_F(ItemSlots, AnItemWhoseRowHidesItIsStillPickedUpWhenNamed) {
    AddPlayer(hero_row, 3, 3);
    SetTable(u"btUnit", "unit", R"([
        {"id": 536870913, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
        {"id": 33554433, "type": 6, "stack_limit": 9, "initial_count": 1, "item_flags": 1, "flags71": 8}])");
    main_t& c = Make();
    io_t view(&Battle(), &c);
    AddItem(herb, 3, 3);
    EXPECT_TRUE(view.objects_at_player().items.empty());
    EXPECT_EQ(view.pick_up(Item(herb), nullptr), 2);
    EXPECT_EQ(Bag().size(), 1u);
}

TEST_F(ItemSlots, WearingFromTheFloorEquipsTheItemAndEndsTheTurnInPlace) {
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    Battle().player_controller = controller;
    io_t view(&Battle(), &c);
    // (item, locked afterwards)
    struct case_t {
        int32_t id;
        bool locked;
    };
    for (const case_t k : {case_t{ring, false}, case_t{cursed_ring, true}}) {
        SCOPED_TRACE(k.id);
        Bag() = data::item_list_t{};
        engine.calls.clear();
        AddItem(k.id, 3, 3);
        EXPECT_EQ(view.pick_up_and_equip(Item(k.id), 0, 0), 6);
        ASSERT_EQ(Bag().size(), 1u);
        EXPECT_EQ(Bag().items[0].owner(), 10);
        EXPECT_TRUE(Bag().items[0].is_identified());
        EXPECT_EQ(Bag().items[0].is_locked(), k.locked);
        // Only the protagonist plays the curse's motion; any other player stands with the flag set.
        ASSERT_EQ(engine.calls.size(), 1u);
        EXPECT_EQ(engine.calls[0], (RecordingEngine::call_t{"stand", player->id, -1, 1}));
    }
    EXPECT_EQ(view.pick_up_and_equip(Item(ring), 0, 0), -1) << "nothing left to pick up";
}

TEST_F(ItemSlots, ASwapLeavesTheBagEntryWhereTheFloorItemLayOrTheBagAsItWas) {
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    Bag().add(Item(ring));
    Bag().items[0].owner() = 10;
    Bag().add(Item(herb, 3));
    AddItem(dear_herb, 3, 3);

    // Nothing to pick up: the worn ring is back on and in its place.
    EXPECT_EQ(view.swap_with_floor_item(Item(stone), 0, 0), -1);
    ASSERT_EQ(Bag().size(), 2u);
    EXPECT_EQ(Bag().items[0].id, ring);
    EXPECT_EQ(Bag().items[0].owner(), 10);
    EXPECT_EQ(view.swap_with_floor_item(Item(dear_herb), 0, 2), -1) << "past the bag";

    EXPECT_EQ(view.swap_with_floor_item(Item(dear_herb), 0, 0), 5);
    ASSERT_EQ(Bag().size(), 2u);
    EXPECT_EQ(Bag().items[0].id, herb);
    EXPECT_EQ(Bag().items[1].id, dear_herb);
    const auto lying = FloorItems(player->area);
    ASSERT_EQ(lying.size(), 1u);
    EXPECT_EQ(lying[0].first, ring);
    Battle().lowers.refresh_index();
    for (const auto& object : Battle().lowers.collect_in_rect(player->area)) {
        if (auto* item = dynamic_cast<unit::litem_t*>(object.get())) {
            EXPECT_EQ(item->item.owner(), 0) << "taken off before it was put down";
        }
    }
}

TEST_F(ItemSlots, ABagEntryIsUsableWhenItsSkillIsPaidFor) {
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    Bag().add(Item(herb));
    Bag().add(Item(dear_herb));
    Bag().add(Item(stone));
    Bag().add(Item(ring));
    // (index, slot 55's answer)
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, -1}, {2, 0}, {3, 0}, {4, 0}, {-1, 0}};
    for (const auto& [index, expected] : cases) {
        SCOPED_TRACE(index);
        EXPECT_EQ(view.is_consumable(index), expected);
        EXPECT_EQ(view.is_consumable_at(index), expected > 0);
    }
    EXPECT_TRUE(view.skill_usable(Item(herb)));
    EXPECT_FALSE(view.skill_usable(Item(dear_herb))) << "5 MP with 3";
    EXPECT_FALSE(view.skill_usable(Item(stone))) << "kind 5";
    data::status().edit().mp = 5;
    EXPECT_EQ(view.is_consumable(1), 1);
    Battle().units.clear();
    EXPECT_EQ(view.is_consumable(0), 0) << "no player";
    EXPECT_FALSE(view.skill_usable(Item(herb)));
}

TEST_F(ItemSlots, UsingAnItemHandsItsOwnSkillToTheController) {
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    Bag().add(Item(herb, 5)); // enough for every use below: each takes one
    Bag().add(Item(ring));
    AddItem(herb, 3, 3)->item.stack() = 2; // one for each use from the floor
    inputter::state_t s = State();
    camp::action_context_t context;
    context.input = &s;

    // Each use plays out before the next: a busy controller takes no command.
    EXPECT_EQ(view.consume_item_at(0, 0, nullptr, nullptr), 6);
    ASSERT_TRUE(PlayOut(c));
    EXPECT_EQ(view.use_item_skill(0, 4, context), 6);
    ASSERT_TRUE(PlayOut(c));
    EXPECT_EQ(view.use_skill_at(Item(herb), 0, nullptr, nullptr), 6);
    ASSERT_TRUE(PlayOut(c));
    EXPECT_EQ(view.use_skill_on(Item(herb), 5, context), 6);
    EXPECT_EQ(view.consume_item_at(1, 0, nullptr, nullptr), -1) << "the ring has no skill";
    EXPECT_EQ(view.consume_item_at(2, 0, nullptr, nullptr), -1) << "past the bag";
    EXPECT_EQ(view.use_skill_at(Item(dear_herb), 0, nullptr, nullptr), -1) << "none lies here";
    const std::vector<std::pair<int32_t, int32_t>> requests{{herb, 0},
                                                            {herb, 0},
                                                            {herb, logic::exec_request_t::from_holder},
                                                            {herb, logic::exec_request_t::from_holder}};
    EXPECT_EQ(engine.requests, requests);
    ASSERT_EQ(engine.calls.size(), 4u);
    EXPECT_EQ(engine.calls[1].direction, 4) << "the target rides in the request";
    EXPECT_EQ(engine.calls[3].direction, 5);
    EXPECT_EQ(c.pointer_mode, main_t::run_request_kind);
    (void)player;
}

// An item the player does not know yet.
data::item_t Unknown(int32_t id) {
    data::item_t item = Item(id);
    item.set_identified(false);
    return item;
}

// An engine that also notes the class word (byte 8) of the record each use runs with.
TEST_F(ItemSlots, AUseThatWorksOnAnotherItemShowsWhatItDidAfterItsOwnAction) {
    constexpr int32_t scroll = 0x02000011, polish = 0x02000012, satchel = 0x02000013;
    constexpr int32_t gem = 0x02000021, pearl = 0x02000022;
    SetTable(u"btUnit", "unit", R"([
        {"id": 536870913, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
        {"id": 33554449, "type": 6, "stack_limit": 9, "use_kind": 1, "item_flags": 1},
        {"id": 33554450, "type": 6, "stack_limit": 9, "use_kind": 3, "item_flags": 1},
        {"id": 33554451, "type": 6, "stack_limit": 9, "use_kind": 6, "item_flags": 1},
        {"id": 33554465, "type": 6, "stack_limit": 9},
        {"id": 33554466, "type": 6, "stack_limit": 9}])");
    SetTable(u"btSkill", "skill", R"([
        {"id": 33554449, "skill_word": 570425606, "kind": 3},
        {"id": 33554450, "skill_word": 570425606, "kind": 3},
        {"id": 33554451, "skill_word": 570425606, "kind": 3}])");
    files.set(u"btText", testsupport::tagged_from_json(
                             R"({"0": {"105": "Something"}, "1": {"33554465": "Gem", "33554466": "Pearl"},
                                 "2": {"101": "<item> became <item2>.", "97": "It was <item>."}})"));
    btText::reset();
    btText::install_text_source();
    struct case_t {
        const char* name;
        int32_t used;
        bool with_a, with_b;
        const char* whole_bag_chance;      // btConfig 76, none when null
        std::vector<std::u16string> lines; // the log lines the use adds after its own
        bool pearl_known;                  // the other unknown item of the bag became known
        int32_t record_class;              // the class word the use ran with
    } cases[] = {
        {"identify the target only", scroll, false, true, nullptr, {u"It was Gem."}, false, 0},
        {"identify the whole bag",
         scroll,
         false,
         true,
         "1.0",
         {u"It was Gem.", u"It was Pearl."},
         true,
         0x23000009},
        {"no target: nothing to name", scroll, false, false, "1.0", {}, false, 0},
        {"name the item before and after", polish, true, true, nullptr, {u"Something became Gem."}, false, 0},
        {"one name missing", polish, false, true, nullptr, {}, false, 0},
        {"a moved item names nothing", satchel, false, true, nullptr, {}, false, 0},
    };
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.name);
        engine.request_motions.clear();
        std::map<uint32_t, std::string> config;
        if (k.whole_bag_chance)
            config[76] = k.whole_bag_chance;
        SetConfig(config);
        Bag() = data::item_list_t{};
        Bag().add(Item(k.used, 2));
        Bag().add(Unknown(gem));
        Bag().add(Unknown(pearl));
        // The target as it was (not known yet) and as the use left it.
        data::item_t before = Unknown(gem), after = Item(gem);
        const size_t logged = Battle().presentation->implement->cockpit_raw->log_history().size();

        EXPECT_EQ(view.consume_item_at(0, 0, k.with_a ? &before : nullptr, k.with_b ? &after : nullptr), 6);
        for (int i = 0; i < 10; ++i) {
            inputter::state_t step;
            step.running = true;
            step.dt = step.running_dt = 0.1;
            Battle().advancers->sort_if_stale();
            Battle().advancers->for_each(step);
        }
        ASSERT_EQ(engine.request_motions.size(), 1u);
        EXPECT_EQ(engine.request_motions[0], k.record_class);
        const auto& history = Battle().presentation->implement->cockpit_raw->log_history();
        std::vector<std::u16string> lines;
        for (size_t i = logged; i < history.size(); ++i) {
            const std::u16string text(history[i].text.c_str(), size_t(history[i].text.length()));
            if (text.rfind(u"It was ", 0) == 0 || text.find(u" became ") != std::u16string::npos)
                lines.push_back(text);
        }
        EXPECT_EQ(lines, k.lines);
        const bool appraised = k.used == scroll && k.with_b;
        EXPECT_EQ(Bag().items[1].is_identified(), appraised) << "the target's id becomes known";
        EXPECT_EQ(Bag().items[2].is_identified(), k.pearl_known);
    }
}

TEST_F(ItemSlots, WearingAnItemThatSeesThroughItemsMakesTheBagAndItsKindOnTheFloorKnown) {
    constexpr int32_t lens = 0x02000033, gem = 0x02000021;
    SetTable(u"btUnit", "unit", R"([
        {"id": 536870913, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
        {"id": 33554481, "type": 9},
        {"id": 33554483, "type": 9},
        {"id": 33554465, "type": 6, "stack_limit": 9}])");
    SetTable(u"btPassive", "passive", R"([{"source_id": 33554483, "passive_id": 1, "kind": 143}])");
    // The protagonist is the player: what it wears counts among the player's passives.
    data::set_ivalue(0, 10);
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    // (worn item, whether the rest becomes known)
    for (const auto& [worn, sees] : {std::pair{ring, false}, std::pair{lens, true}}) {
        SCOPED_TRACE(worn);
        Bag() = data::item_list_t{};
        Bag().add(Unknown(worn));
        Bag().add(Unknown(gem));
        auto lying = AddItem(worn, 6, 6);
        lying->item.flags |= data::item_flag::unidentified;
        ASSERT_FALSE(Bag().items[1].is_identified());
        EXPECT_EQ(view.equip_item(0, 0), 6);
        EXPECT_EQ(Bag().items[0].is_identified(), true) << "what is worn is known";
        EXPECT_EQ(Bag().items[1].is_identified(), sees);
        EXPECT_EQ(lying->item.is_identified(), sees) << "the same kind lying on the floor";
        Battle().lowers.erase_object(lying->id);
    }
}

TEST_F(ItemSlots, TheSwapCheckWantsAFittingKindABagAndAPlayer) {
    AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    data::item_t rowless;
    rowless.id = 0x02000099;
    data::item_t wrong_row = Item(herb);
    wrong_row.id = dear_herb;
    data::item_t unique_herb = Item(herb);
    unique_herb.flags |= data::item_flag::unique;
    struct case_t {
        const char* name;
        data::item_t item;
        bool expected;
    };
    const case_t cases[] = {
        {"a stackable kind 6", Item(herb), true},
        {"equipment", Item(ring), true},
        {"kind 5", Item(stone), false},
        {"no row", rowless, true},
        {"a row of another id", wrong_row, false},
        {"a unique kind 6", unique_herb, false},
        {"id 0", data::item_t{}, false},
    };
    EXPECT_FALSE(view.is_valid_item(Item(herb))) << "an empty bag";
    Bag().add(Item(stone));
    for (const case_t& k : cases)
        EXPECT_EQ(view.is_valid_item(k.item), k.expected) << k.name;
    Battle().units.clear();
    EXPECT_FALSE(view.is_valid_item(Item(herb))) << "no player";
}

TEST_F(ItemSlots, WearingFromTheBagEndsTheTurnAndTakingOffDoesNot) {
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    Battle().player_controller = controller;
    io_t view(&Battle(), &c);
    Bag().add(Item(ring));
    Bag().add(Item(cursed_ring));

    EXPECT_EQ(view.equip_item(2, 0), 4) << "outside the bag";
    EXPECT_EQ(view.unequip_item(-1), 4);
    EXPECT_TRUE(engine.calls.empty());

    EXPECT_EQ(view.equip_item(0, 0), 6);
    EXPECT_EQ(Bag().items[0].owner(), 10);
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0], (RecordingEngine::call_t{"stand", player->id, -1, 1}));

    // The cursed ring takes the ring's place and stays on: nobody of race 10 resists its curse.
    EXPECT_FALSE(view.resists_equip_lock(1));
    EXPECT_EQ(view.equip_item(1, 0), 6);
    EXPECT_TRUE(Bag().items[1].is_locked());
    EXPECT_EQ(Bag().items[0].owner(), 0) << "the ring of the same kind came off";
    EXPECT_EQ(engine.calls.size(), 2u);

    EXPECT_EQ(view.unequip_item(0), 2);
    EXPECT_EQ(engine.calls.size(), 2u) << "taking off is no action of the turn";
}

// A camp link that records the facilities asked for.
class RecordingCampLink : public camp_link_t {
  public:
    std::shared_ptr<void> make_facility(const std::shared_ptr<camp::io_t>& view, int32_t kind,
                                        int32_t argument) override {
        asked.emplace_back(kind, argument);
        views += view != nullptr;
        return std::make_shared<int>(0);
    }
    std::vector<std::pair<int32_t, int32_t>> asked;
    int views = 0;
};

TEST_F(ItemSlots, AShortcutKeyOpensTheCampsShortcutFacilityForThatKey) {
    AddPlayer(hero_row, 3, 3);
    RecordingCampLink link;
    set_camp_link(&link);
    main_t& c = Make();
    OpenPhase(c);
    NextFrame();
    Key('1', true);
    c.input(State());
    ASSERT_EQ(link.asked.size(), 1u);
    EXPECT_EQ(link.asked[0], (std::pair<int32_t, int32_t>{10, 0}));
    EXPECT_EQ(link.views, 1);
    EXPECT_EQ(c.awaited.size(), 1u) << "the battle waits while the facility lives";
    EXPECT_TRUE(c.swallow_next);

    // Key 0 is the tenth shortcut; nothing opens while the first facility is awaited.
    NextFrame();
    Key('1', false);
    Key('0', true);
    c.input(State());
    EXPECT_EQ(link.asked.size(), 1u);
    c.awaited.clear();
    NextFrame();
    Key('0', false);
    NextFrame();
    Key('0', true);
    c.input(State());
    ASSERT_EQ(link.asked.size(), 2u);
    EXPECT_EQ(link.asked[1], (std::pair<int32_t, int32_t>{10, 9}));
    set_camp_link(nullptr);
}

} // namespace

} // namespace btItemSlots_test
