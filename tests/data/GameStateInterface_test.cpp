// The game-state interface: base defaults, the shared item slots, and the camp implementation's answers.
#include "data/BattleTextSource.h"
#include "data/CampIo.h"
#include "data/MasterTables.h"
#include "data/SectionPrimitives.h"
#include "qlib/btConfig.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

namespace GameStateInterface_test {

using namespace quillon;
using namespace quillon::camp;
namespace item_flag = data::item_flag;
namespace item_result = data::item_result;

namespace {

constexpr int32_t hero = 0x20000001;
constexpr int32_t potion = 0x02000001; // type 6, use kind 3 (skill 0x02000001 of type 15)
constexpr int32_t ether = 0x02000002;  // type 10, use kind 4 (skill of type 14)
constexpr int32_t charm = 0x02000003;  // type 11, use kind 2
constexpr int32_t sword = 0x02000011;  // type 7, class 1
constexpr int32_t cursed = 0x02000012; // type 7, class 1, cursed
constexpr int32_t coat = 0x02000021;   // type 8

class InterfaceTest : public datatest::MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        set_table(u"btUnit", "unit", R"([
            {"id": 10, "type": 1, "equip_class": 1, "stats": [50, 5, 5, 5]},
            {"id": 536870913, "type": 1, "equip_class": 1, "stats": [80, 8, 8, 8]},
            {"id": 33554433, "type": 6, "stack_limit": 9, "use_kind": 3, "item_flags": 1},
            {"id": 33554434, "type": 10, "stack_limit": 9, "use_kind": 4, "item_flags": 1},
            {"id": 33554435, "type": 11, "stack_limit": 9, "use_kind": 2, "item_flags": 1},
            {"id": 33554449, "type": 7, "weapon_class": 1, "item_flags": 1},
            {"id": 33554450, "type": 7, "weapon_class": 1, "item_flags": 5},
            {"id": 33554465, "type": 8, "item_flags": 1}])");
        set_table(u"btSkill", "skill", R"([{"id": 33554433, "kind": 15}, {"id": 33554434, "kind": 14}])");
        set_table(u"btLevel", "level", R"([{"experience": 0}, {"experience": 0}, {"experience": 10},
            {"experience": 30}])");
        set_table(u"btMaster", "master", R"([{"unit_id": 536870913, "skill0": 77, "from0": 1, "to0": 5,
            "skill1": 78, "from1": 4, "to1": 9}])");
        set_config({{3, "40"}, {6, "3"}, {10, "99"}, {81, "1.5"}});
        testsupport::LogCapture quiet;
        data::reset_game_state();
    }
    void TearDown() override {
        testsupport::LogCapture quiet;
        data::reset_game_state();
        MasterDataTest::TearDown();
    }
    item_t unique(int32_t id, int32_t owner = 0, uint32_t flags = 0, int32_t level = 0) {
        item_t item;
        item.id = id;
        item.info = data::item_row_of(id);
        item.flags = item_flag::unique | item_flag::identified | flags;
        item.owner() = owner;
        item.level() = level;
        return item;
    }
    item_t stack(int32_t id, int32_t count) {
        item_t item;
        item.id = id;
        item.info = data::item_row_of(id);
        item.stack() = count;
        return item;
    }
    data::item_list_t& items() { return data::item_section(item_list_id_t::items).get(); }
    camp_io_t io;
};

// Only the pure slots, so the base's defaults can be seen.
class MinimalIo : public camp_io_t {};

} // namespace

TEST_F(InterfaceTest, BaseDefaultsAndCampAnswers) {
    // Slots whose answer does not depend on the state, in slot order.
    const action_context_t none;
    item_t floor = stack(potion, 1);
    bool flag = true;
    std::shared_ptr<driver::node_t> command;
    EXPECT_FALSE(io.is_battle());                      // 1
    EXPECT_TRUE(io.objects_at_player().items.empty()); // 2
    EXPECT_TRUE(io.objects_at_player().rows.empty());
    EXPECT_TRUE(io.is_ready());                             // 3
    EXPECT_FALSE(io.player_has_passive_37());               // 4
    EXPECT_FALSE(io.mode_flag());                           // 5
    EXPECT_TRUE(io.is_free_mode());                         // 6
    EXPECT_EQ(io.stage_value(), 0);                         // 7
    EXPECT_EQ(io.holder_3d(), nullptr);                     // 8: no scene object
    EXPECT_EQ(io.battle_view(), nullptr);                   // 9
    EXPECT_EQ(io.squeeze_youkai(), nullptr);                // 10
    EXPECT_EQ(io.config_scale(), 1.5f);                     // 11
    EXPECT_TRUE(io.valets_on_field().empty());              // 21
    EXPECT_EQ(io.valet_count_on_field(), 0);                // 22
    EXPECT_TRUE(io.valet_roster().empty());                 // 23
    EXPECT_FALSE(io.watch_reached(5));                      // 24
    EXPECT_FALSE(io.show_text(1, nullptr, 2));              // 25: no handler
    io.refresh_player();                                    // 26
    EXPECT_TRUE(io.player_pending().empty());               // 28
    EXPECT_EQ(io.player_surroundings(), word_pair_t(0, 0)); // 29
    EXPECT_TRUE(io.targets_in_reach(1).empty());            // 30
    EXPECT_TRUE(io.targets_in_reach2(1, 2).empty());        // 31
    EXPECT_TRUE(io.coloured_name(5, 0).empty());            // 32: no battle texts
    EXPECT_FALSE(io.skill_selectable(nullptr));             // 33
    EXPECT_EQ(io.use_skill(nullptr, none), -1);             // 34
    const int32_t record[2] = {5, 0};
    EXPECT_TRUE(io.text_of(record).empty());             // 35
    EXPECT_FALSE(io.can_act(nullptr));                   // 36
    EXPECT_EQ(io.use_special(nullptr, 3, none), -1);     // 37
    EXPECT_EQ(io.use_listed_item(nullptr, 0, none), -1); // 38
    EXPECT_EQ(io.normal_attack(nullptr, none), -1);      // 39
    io.identify_item(floor);                             // 40
    EXPECT_FALSE(io.has_player());                       // 49
    EXPECT_FALSE(io.valet_callable(hero));               // 50
    EXPECT_EQ(io.make_listener(), word_pair_t(0, 0));    // 51
    EXPECT_FALSE(io.can_throw_item(0, 0));               // 52
    EXPECT_FALSE(io.can_use_item_on(0, 0));              // 53
    EXPECT_FALSE(io.item_usable_at(0, true));            // 56
    EXPECT_FALSE(io.free_cell_for_item(0));              // 57
    EXPECT_EQ(io.use_item_on(0, none, 0), -1);           // 62
    EXPECT_EQ(io.use_item_skill(0, 0, none), -1);        // 63
    EXPECT_EQ(io.drop_item_at(0, &flag), -1);            // 64
    EXPECT_TRUE(flag);
    EXPECT_FALSE(io.skill_usable(floor));                     // 67
    EXPECT_FALSE(io.item_effect_check(floor));                // 68
    EXPECT_FALSE(io.can_equip_in_battle(floor));              // 69
    EXPECT_FALSE(io.can_add_in_battle(floor));                // 70
    EXPECT_FALSE(io.item_free_at(0));                         // 71
    EXPECT_FALSE(io.is_valid_item(floor));                    // 72
    EXPECT_FALSE(io.trap_under_player(1));                    // 73
    EXPECT_EQ(io.use_skill_at(floor, 1, &floor, &floor), -1); // 74
    EXPECT_EQ(io.use_floor_item(potion, 0, none, 0), -1);     // 75
    EXPECT_EQ(io.use_skill_on(floor, 0, none), -1);           // 76
    EXPECT_EQ(io.pick_up_and_equip(floor, 0, 0), -1);         // 77
    EXPECT_EQ(io.pick_up(floor, &flag), -1);                  // 78
    EXPECT_EQ(io.swap_with_floor_item(floor, 0, 0), -1);      // 79
    EXPECT_EQ(io.spring_trap(1), -1);                         // 80
    io.notice(1, 2);                                          // 81
    io.join_driver(command);                                  // 82
    EXPECT_EQ(io.push_order(none, 0), -1);                    // 83
    EXPECT_TRUE(io.player_has_passive_107());                 // 87
    EXPECT_TRUE(io.resists_equip_lock(0));                    // 88

    // The base's bodies of slots 19, 20 and 55 forward to 18 and 54.
    MinimalIo minimal;
    EXPECT_EQ(minimal.equipment_stats_default().current[0],
              minimal.player_equipment_stats(nullptr, true, 0).current[0]);
    EXPECT_EQ(minimal.is_consumable(-1), 0);
}

TEST_F(InterfaceTest, StatusSlotsFromTheSaveSections) {
    data::status_t& st = data::status().get();
    st.hp = -3;
    EXPECT_EQ(io.player_life().current, 0);
    EXPECT_EQ(io.player_life().max, 0);
    st.hp = 12.5;
    EXPECT_EQ(io.player_life().max, 12.5);
    data::set_ivalue(14, 50);
    st.mp = 30;
    EXPECT_EQ(io.player_gauge().current, 30);
    EXPECT_EQ(io.player_gauge().max, 30);
    st.mp = -4;
    EXPECT_EQ(io.player_gauge().current, 0);
    st.tp = 100;
    EXPECT_EQ(io.player_limit_gauge().current, 40); // capped by entry 3
    data::set_ivalue(0, hero);
    data::pc() = data::level_t(2, 2, 12);
    level_info_t info = io.player_level_info();
    EXPECT_EQ(info.unit, hero);
    EXPECT_EQ(info.level, 2);
    EXPECT_EQ(info.experience, 12);
    EXPECT_EQ(info.needed, 18);
    data::pc() = data::level_t(2, 2, 30);
    EXPECT_EQ(io.player_level_info().needed, 1); // at least 1
    data::pc() = data::level_t(3, 3, 30);        // at the cap (entry 6): both fields 0
    info = io.player_level_info();
    EXPECT_EQ(info.experience, 0);
    EXPECT_EQ(info.needed, 0);
    EXPECT_TRUE(info.valid);
    data::pc().best = 5;
    EXPECT_EQ(io.player_skills(), (std::vector<int32_t>{78})); // the skills at the best level
    EXPECT_EQ(io.player_base_stats(), (data::stats_t{80, 8, 8, 8}));
    EXPECT_EQ(io.base_stats_of(10), (data::stats_t{50, 5, 5, 5}));
    EXPECT_EQ(io.player_passive_bonus({1, 1, 1, 1}), (data::stats_t{0, 0, 0, 0}));
}

TEST_F(InterfaceTest, SharedItemSlots) {
    // 41/42: an item the list refuses is stored all the same.
    items().limit = 0;
    item_t worn = unique(sword, hero);
    EXPECT_FALSE(io.can_add_item(worn));
    EXPECT_FALSE(io.can_add_item(unique(sword)));
    EXPECT_EQ(io.add_item(unique(sword)), 2);
    EXPECT_EQ(io.add_item(stack(0, 1)), 2);
    EXPECT_EQ(items().size(), 2u);
    items().items.clear();
    items().limit = 10;
    EXPECT_TRUE(io.can_add_item(stack(potion, 2)));

    // 44: take 3 of a stack of 2 -> {2, 2}; count 0 -> {2, 0}; outside the list -> {4, 0}.
    items().add(stack(potion, 2));
    EXPECT_EQ(io.take_items(item_list_id_t::items, 0, 0), (item_code_t{2, 0}));
    EXPECT_EQ(io.take_items(item_list_id_t::items, 0, 3), (item_code_t{2, 2}));
    EXPECT_TRUE(items().items.empty());
    EXPECT_EQ(io.take_items(item_list_id_t::items, 0, 1), (item_code_t{4, 0}));
    items().add(stack(potion, 5));
    EXPECT_EQ(io.take_items(item_list_id_t::items, 0, 2), (item_code_t{2, 2}));
    EXPECT_EQ(items().items[0].stack(), 3);

    // 43/45/46: levels of equipment.
    items().items.clear();
    items().add(unique(sword, 0, 0, 97));
    items().add(stack(potion, 1));
    EXPECT_TRUE(io.is_item_free(item_list_id_t::items, 0));
    EXPECT_FALSE(io.is_item_free(item_list_id_t::items, 2));
    EXPECT_TRUE(io.can_adjust_level(item_list_id_t::items, 0, 5));
    EXPECT_FALSE(io.can_adjust_level(item_list_id_t::items, 1, 5));
    EXPECT_FALSE(io.can_adjust_level(item_list_id_t::items, 7, 5));
    EXPECT_EQ(io.adjust_level(item_list_id_t::items, 0, 5), (item_code_t{2, 2}));
    EXPECT_EQ(items().items[0].level(), 99);
    EXPECT_FALSE(io.can_adjust_level(item_list_id_t::items, 0, 1));
    EXPECT_TRUE(io.can_adjust_level(item_list_id_t::items, 0, -1));
    EXPECT_EQ(io.adjust_level(item_list_id_t::items, 0, -3), (item_code_t{2, 0}));
    EXPECT_EQ(io.adjust_level(item_list_id_t::items, 0, 0), (item_code_t{-1, 0}));
    EXPECT_EQ(io.adjust_level(item_list_id_t::items, 9, 1), (item_code_t{2, 0}));

    // 47/48: moving.
    data::item_section(item_list_id_t::strage).get().limit = 10;
    EXPECT_FALSE(io.can_move_item(item_list_id_t::items, item_list_id_t::items, 0)); // same list
    EXPECT_TRUE(io.can_move_item(item_list_id_t::strage, item_list_id_t::items, 1));
    EXPECT_FALSE(io.can_move_item(item_list_id_t::strage, item_list_id_t::items, 5));
    EXPECT_EQ(io.move_items(item_list_id_t::strage, item_list_id_t::items, 1, true), 1);
    EXPECT_EQ(data::item_section(item_list_id_t::strage).get().size(), 1u);
    EXPECT_EQ(io.move_items(item_list_id_t::strage, item_list_id_t::items, 5, true), 4);

    // 58/59/60: equipping for the player unit (row 10).
    EXPECT_TRUE(io.can_equip(0, false));
    items().add(unique(cursed, 10, item_flag::lock));
    EXPECT_FALSE(io.can_equip(0, false)); // the player's weapon slot holds a locked blade
    EXPECT_TRUE(io.can_equip(0, true));
    EXPECT_FALSE(io.can_equip(1, false)); // locked itself
    EXPECT_TRUE(io.can_equip(1, true));
    EXPECT_FALSE(io.can_equip(2, true)); // past the end, even with allow locked
    EXPECT_TRUE(io.can_equip_default(0, true));
    EXPECT_FALSE(io.can_unequip(1, false));
    EXPECT_TRUE(io.can_unequip(1, true));
    EXPECT_FALSE(io.can_unequip(0 + 2, true));
}

TEST_F(InterfaceTest, CampBodies) {
    items().add(stack(potion, 1)); // 0
    items().add(stack(ether, 3));  // 1
    items().add(stack(charm, 1));  // 2
    items().add(unique(coat));     // 3
    items().add(unique(cursed));   // 4
    // 54/55
    EXPECT_TRUE(io.is_consumable_at(0));  // use kind 3, skill type 15
    EXPECT_TRUE(io.is_consumable_at(1));  // use kind 4, skill type 14
    EXPECT_TRUE(io.is_consumable_at(2));  // use kind 2
    EXPECT_FALSE(io.is_consumable_at(3)); // unique
    EXPECT_FALSE(io.is_consumable_at(9));
    EXPECT_EQ(io.is_consumable(0), 1);
    EXPECT_EQ(data::sections().items.bytes_valid, 0);
    // 61
    const data::item_t target{};
    EXPECT_EQ(io.consume_item_at(1, 0, &target, &target), 1);
    EXPECT_EQ(items().items[1].stack(), 2);
    EXPECT_EQ(io.consume_item_at(1, 0, nullptr, &target), -1); // the item before must be named
    EXPECT_EQ(io.consume_item_at(3, 0, &target, &target), -1); // a unique item
    EXPECT_EQ(io.consume_item_at(2, 0, &target, &target), -1); // use kind 2
    EXPECT_EQ(io.consume_item_at(0, 0, &target, &target), 4);  // a stack of 1 is removed
    EXPECT_EQ(items().size(), 4u);
    // 65/66: a cursed item equipped in the camp stays unlocked.
    EXPECT_EQ(io.equip_item(3, 0), 2);
    EXPECT_EQ(items().items[3].owner(), 10);
    EXPECT_FALSE(items().items[3].is_locked());
    EXPECT_EQ(io.unequip_item(3), 2);
    EXPECT_EQ(items().items[3].owner(), 0);
    EXPECT_EQ(io.equip_item(9, 0), 4);
    EXPECT_EQ(io.unequip_item(-1), 4);
}

TEST_F(InterfaceTest, HoldersHandlersAndNames) {
    struct Holder : camp_io_t::holder3d_t {
        int part = 7;
        void* part_3d() override { return &part; }
    };
    static int made;
    made = 0;
    camp_io_t::set_holder3d_factory([](void*) -> std::shared_ptr<camp_io_t::holder3d_t> {
        ++made;
        return std::make_shared<Holder>();
    });
    EXPECT_EQ(io.holder_3d(), nullptr); // no scene object yet
    int scene = 0;
    io.set_scene(&scene);
    void* part = io.holder_3d();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(*static_cast<int*>(part), 7);
    EXPECT_EQ(io.holder_3d(), part);
    EXPECT_EQ(made, 1);
    camp_io_t::set_holder3d_factory(nullptr);

    struct Handler : camp_io_t::text_handler_t {
        int shown = 0;
        void show(int32_t a, std::shared_ptr<void> object, int32_t b) override {
            shown = a + b + (object ? 100 : 0);
        }
    };
    auto handler = std::make_shared<Handler>();
    camp_io_t::set_text_handler(handler);
    EXPECT_TRUE(io.show_text(1, std::make_shared<int>(0), 2));
    EXPECT_EQ(handler->shown, 103);
    handler.reset();
    EXPECT_FALSE(io.show_text(1, nullptr, 2)); // the handler is gone

    struct Texts : data::battle_text_source_t {
        std::optional<std::u16string> form(int32_t group, int32_t id, int32_t k) override {
            if (group == 1 && id == 5 && k == 1)
                return u"[ff0000]Name[]";
            return std::nullopt;
        }
    } texts;
    data::set_battle_texts(&texts);
    EXPECT_EQ(std::u16string(io.coloured_name(5, 0).c_str()), u"[ff0000]Name[]");
    EXPECT_TRUE(io.coloured_name(6, 0).empty());
    data::set_battle_texts(nullptr);
}

TEST_F(InterfaceTest, ScriptStubsAndParameterReaders) {
    lua_State* L = luaL_newstate();
    lua_pushinteger(L, 9);
    lua_pushstring(L, "x");
    EXPECT_EQ(script_two_zeros(L), 2);
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tointeger(L, 1), 0);
    EXPECT_EQ(lua_tointeger(L, 2), 0);
    lua_settop(L, 0);
    lua_pushinteger(L, 9);
    EXPECT_EQ(script_empty_table(L), 1);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(lua_istable(L, 1));
    lua_close(L);

    std::string doc = testsupport::tagged_from_json(
        R"({"seeds": {"$binary": "000102030405060708090a0b0c0d0e0f"}, "short": {"$binary": "01"}, "n": 7,
            "r": 2.5, "b": true})");
    data::parsed_document_t parsed(reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
    uint8_t seeds[16] = {};
    EXPECT_TRUE(read_binary16(seeds, parsed.root()));
    EXPECT_EQ(seeds[15], 0x0F);
    EXPECT_FALSE(read_binary16(nullptr, parsed.root()));
    std::string wrong = testsupport::tagged_from_json(R"({"seeds": {"$binary": "0102"}})");
    data::parsed_document_t short_seeds(reinterpret_cast<const uint8_t*>(wrong.data()), wrong.size());
    uint8_t untouched[16] = {9};
    EXPECT_FALSE(read_binary16(untouched, short_seeds.root()));
    EXPECT_EQ(untouched[0], 9);
    int32_t n = -1;
    double r = 0;
    bool b = false;
    uint32_t missing = 3;
    EXPECT_TRUE(read_member(n, parsed.root(), "n"));
    EXPECT_EQ(n, 7);
    EXPECT_TRUE(read_member(r, parsed.root(), "r"));
    EXPECT_EQ(r, 2.5);
    EXPECT_TRUE(read_member(b, parsed.root(), "b"));
    EXPECT_TRUE(b);
    EXPECT_FALSE(read_member(missing, parsed.root(), "none"));
    EXPECT_EQ(missing, 3u);
}

TEST_F(InterfaceTest, SmallSharedOperations) {
    struct cost_case_t {
        int8_t v;
        int32_t amount, result;
    } costs[] = {{3, 0, 3}, {3, 99, 3}, {-5, 2, 5}, {-5, 12, 12}, {0, 7, 0}, {-128, 0, 128}};
    for (const auto& c : costs)
        EXPECT_EQ(data::resolve_cost(c.v, c.amount), c.result) << int(c.v) << " " << c.amount;
    EXPECT_EQ(data::level_t(0), data::level_t(1, 1, 0));
    EXPECT_EQ(data::level_t(1), data::level_t(1, 1, 0));
    EXPECT_EQ(data::level_t(40000).level, 32767);
    EXPECT_EQ(data::level_t(40000).best, 32767);

    item_t both = stack(potion, 1);
    both.flags = item_flag::identification;
    EXPECT_FALSE(both.is_unidentified()); // bit 4 wins
    EXPECT_TRUE(stack(0, 1).is_unidentified());
    item_t with_fifth = stack(potion, 4);
    with_fifth.words[1] = 99;
    EXPECT_EQ(with_fifth.shortcut_entry(), (std::pair<int32_t, int32_t>{potion, 0}));

    data::sections().items.encoded();
    data::item_section(item_list_id_t::items).get_for_change();
    EXPECT_EQ(data::sections().items.bytes_valid, 0); // the next save encodes it again
    data::sections().dvalet.encoded();
    data::dvalet_for_change();
    EXPECT_EQ(data::sections().dvalet.bytes_valid, 0);

    // Slot 19 forwards to 18 with the same arguments.
    data::set_ivalue(0, hero);
    items().add(unique(sword, hero));
    item_t candidate = unique(sword, 0, 0, 3);
    EXPECT_EQ(io.equipment_stats_into(&candidate, true, 0).difference[1],
              io.player_equipment_stats(&candidate, true, 0).difference[1]);
    EXPECT_EQ(io.equipment_stats_into(&candidate, true, 0).difference[1], 3);
}

} // namespace GameStateInterface_test
