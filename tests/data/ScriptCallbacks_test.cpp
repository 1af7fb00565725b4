// The data bodies behind the script functions, with a real Lua 5.1 state for the storage settings.
#include "app/ScriptHost.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/ScriptCallbacks.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

namespace ScriptCallbacks_test {

using namespace quillon::data;

namespace {

constexpr int32_t hero = 0x20000001;
constexpr int32_t imp = 0x20000005;   // transient valet
constexpr int32_t wisp = 0x20000007;  // lasting valet
constexpr int32_t sword = 0x02000011; // type 7, storable
constexpr int32_t coat = 0x02000021;  // type 8, not storable
constexpr int32_t herb = 0x02000001;  // type 6, stacks of 9, storable

class LuaHost : public IScriptHost {
  public:
    LuaHost() : L(luaL_newstate()) {
        luaL_openlibs(L);
        SetScriptHost(this);
    }
    ~LuaHost() override {
        SetScriptHost(nullptr);
        lua_close(L);
    }
    lua_State* LuaState() override { return L; }
    int32_t GetWord(const std::string& name) override { return name == "Difficulty" ? difficulty : 0; }
    void run(const char* code) { ASSERT_EQ(luaL_dostring(L, code), 0) << lua_tostring(L, -1); }
    int calls() {
        lua_getglobal(L, "calls");
        int n = int(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return n;
    }
    lua_State* L;
    int32_t difficulty = 0;
};

class ScriptCallbacksTest : public datatest::MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        set_table(u"btLevel", "level", R"([{"experience": 0}, {"experience": 0}, {"experience": 10},
            {"experience": 30}, {"experience": 60}, {"experience": 100}])");
        set_table(u"btUnit", "unit", R"([
            {"id": 536870913, "type": 1},
            {"id": 536870917, "type": 1, "unit_flags": 4},
            {"id": 536870919, "type": 1},
            {"id": 33554449, "type": 7, "item_flags": 9, "flags74": 4},
            {"id": 33554465, "type": 8, "item_flags": 5},
            {"id": 33554433, "type": 6, "initial_count": 3, "stack_limit": 9, "item_flags": 1,
             "flags74": 4}])");
        set_table(u"btPassive", "passive", R"([
            {"source_id": 33554449, "passive_id": 1, "kind": 2, "target": 603979777},
            {"source_id": 33554449, "passive_id": 2, "kind": 21}])");
        set_config({{0, "3"}, {6, "100"}, {7, "99"}, {8, "99"}, {10, "99"}});
        host.run("calls = 0 function DAT_GetStorageSettings() calls = calls + 1 return 50, 200, 5 end");
        testsupport::LogCapture quiet;
        reset_game_state();
        reset_max_level_for_testing();
    }
    void TearDown() override {
        testsupport::LogCapture quiet;
        reset_game_state();
        reset_max_level_for_testing();
        MasterDataTest::TearDown();
    }
    static item_t make(int32_t id, int32_t owner_or_stack = 0) {
        item_t item;
        item.id = id;
        item.info = item_row_of(id);
        item.flags = item_flag::identified;
        if (item.info && quillon::info::unitinf_t(item.info).is_equipment())
            item.flags |= item_flag::unique;
        item.words[0] = item.is_unique() ? owner_or_stack : (owner_or_stack ? owner_or_stack : 1);
        return item;
    }
    static std::vector<item_t>& items() { return item_section(item_list_id_t::items).get_for_change().items; }
    static std::vector<item_t>& storage() {
        return item_section(item_list_id_t::strage).get_for_change().items;
    }
    LuaHost host;
};

} // namespace

TEST_F(ScriptCallbacksTest, StorageSettingsAreFetchedOnceWhileStale) {
    const int start = host.calls(); // the reset's own fetch
    lua_pushinteger(host.L, 7);     // a value of the caller stays where it is
    EXPECT_EQ(storage_settings().base, 50);
    EXPECT_EQ(storage_settings().maximum, 200);
    EXPECT_EQ(storage_settings().per_expansion, 5);
    EXPECT_TRUE(storage_settings().valid);
    EXPECT_EQ(host.calls(), start + 1);
    EXPECT_EQ(lua_gettop(host.L), 1);

    // A failing script leaves the cache and is not asked again until the next reset.
    host.run("function DAT_GetStorageSettings() calls = calls + 1 error('broken') end");
    mark_storage_settings_stale();
    EXPECT_EQ(storage_settings().base, 50);
    EXPECT_EQ(storage_settings().base, 50);
    EXPECT_EQ(host.calls(), start + 2);
    EXPECT_EQ(lua_gettop(host.L), 1);

    host.run("function DAT_GetStorageSettings() calls = calls + 1 return 1, 2 end");
    mark_storage_settings_stale();
    EXPECT_EQ(storage_settings().maximum, 200);
    host.run("function DAT_GetStorageSettings() calls = calls + 1 return 9, 'x', 4 end");
    mark_storage_settings_stale();
    EXPECT_EQ(storage_settings().base, 50);
    EXPECT_EQ(host.calls(), start + 4);
    EXPECT_EQ(lua_gettop(host.L), 1);

    host.run("DAT_GetStorageSettings = nil");
    mark_storage_settings_stale();
    EXPECT_EQ(storage_settings().per_expansion, 5);
    EXPECT_EQ(lua_gettop(host.L), 1);
}

TEST_F(ScriptCallbacksTest, ResetStatusToBestOrToLevelOne) {
    sections().pc.edit() = level_t(3, 3, 40);
    find_or_create_valet(imp, 1);
    valet_t* lasting = find_or_create_valet(wisp, 1).record;
    lasting->level = level_t(4, 4, 70);
    sections().bexp.edit()[wisp] = 20;
    avalet_lookup(wisp, true);
    status().edit().mp = 3;

    reset_status(false);
    EXPECT_FALSE(valet_exists(imp));
    EXPECT_EQ(best_exp_of(wisp), 70);
    EXPECT_EQ(best_exp_of(0), 40);
    EXPECT_EQ(peek_valet(wisp)->level, level_t(4, 4, 70));
    EXPECT_EQ(pc(), level_t(3, 3, 40));
    EXPECT_TRUE(sections().avalet.get().empty());
    EXPECT_EQ(status().get().mp, 0x7FFFFFFF);

    reset_status(true);
    EXPECT_EQ(peek_valet(wisp)->level, level_t(1, 4, 0));
    EXPECT_EQ(pc(), level_t(1, 3, 0));
    // Back to the best again: experience from bexp, the level derived from it.
    reset_status(false);
    EXPECT_EQ(peek_valet(wisp)->level, level_t(4, 4, 70));
    EXPECT_EQ(pc(), level_t(3, 3, 40));
}

TEST_F(ScriptCallbacksTest, ReseedsDifferAndDropTheDungeonRecords) {
    dungeon().get();
    reseed_game_data();
    std::array<int32_t, 4> first = {ivalue_at(8), ivalue_at(9), ivalue_at(10), ivalue_at(11)};
    EXPECT_EQ(dungeon_if_present(), nullptr);
    EXPECT_EQ(dung2_if_present(), nullptr);
    reseed_game_data();
    std::array<int32_t, 4> second = {ivalue_at(8), ivalue_at(9), ivalue_at(10), ivalue_at(11)};
    EXPECT_NE(first, second);
}

TEST_F(ScriptCallbacksTest, ValetsPlayersAndRowQueries) {
    EXPECT_EQ(script_add_valet(wisp), std::make_pair(wisp, true));
    EXPECT_EQ(script_add_valet(wisp), std::make_pair(wisp, false));
    EXPECT_EQ(script_add_valet(0x20000099), std::make_pair(0, false));
    EXPECT_EQ(script_add_valet(0), std::make_pair(0, false));
    avalet_lookup(wisp, true);
    clear_active_valets();
    EXPECT_TRUE(sections().avalet.get().empty());

    EXPECT_FALSE(player_exists(hero));
    sections().exist.edit().insert(hero);
    EXPECT_TRUE(player_exists(hero));

    // Equipment, identified by default, kind 21 and the kind-2 value 0x24000001.
    EXPECT_EQ(static_item_flags(item_row_of(sword)), 0x1u | 0x10u | 0x100u | 0x400u);
    EXPECT_EQ(static_item_flags(item_row_of(coat)), 0x1u | 0x10u | 0x20u);
    EXPECT_EQ(static_item_flags(item_row_of(herb)), 0x10u);
    EXPECT_EQ(static_item_flags(nullptr), 0u);
    EXPECT_EQ(initial_stack_of(item_row_of(herb)), 3);
    EXPECT_EQ(stack_limit_of(item_row_of(herb)), 9);
    EXPECT_EQ(stack_limit_of(item_row_of(sword)), 1);
}

TEST_F(ScriptCallbacksTest, SelectionByPositionAndSearch) {
    EXPECT_FALSE(select_item_at(item_list_id_t::items, 1));
    items().push_back(make(herb, 2));
    EXPECT_FALSE(select_item_at(item_list_id_t::items, -1));
    EXPECT_FALSE(select_item_at(item_list_id_t::items, 0));
    EXPECT_TRUE(select_item_at(item_list_id_t::items, 1));
    EXPECT_EQ(item_selection().group(), 1);

    storage().push_back(make(sword));
    storage().push_back(make(herb, 5));
    EXPECT_TRUE(find_selected_item(item_list_id_t::strage));
    EXPECT_EQ(item_selection().group(), 2);
    EXPECT_EQ(item_selection().index, 1);
    select_item_at(item_list_id_t::strage, 1);
    EXPECT_FALSE(find_selected_item(item_list_id_t::items));
    EXPECT_EQ(item_selection().group(), 0);
}

TEST_F(ScriptCallbacksTest, SelectedFlagsAndReroll) {
    items().push_back(make(herb, 2));
    items().push_back(make(sword));
    select_item_at(item_list_id_t::items, 1);
    EXPECT_TRUE(set_selected_item_flags(0x20));
    EXPECT_FALSE(items()[0].flags & item_flag::lock);

    select_item_at(item_list_id_t::items, 2);
    const uint32_t before = revision();
    EXPECT_TRUE(set_selected_item_flags(0x401));
    EXPECT_EQ(items()[1].append(0), 3);
    EXPECT_FALSE(items()[1].flags & 0x400); // the item's own bit stays as it was
    EXPECT_NE(revision(), before);

    item_selection().clear();
    EXPECT_FALSE(set_selected_item_flags(0));
    EXPECT_FALSE(reroll_selected_equipment(0x26000001));
    set_table(u"btFloorVelmorra", "floor",
              R"([{"id": 637534209, "floor_level": 5, "weapon_levels": [4, 4]}])");
    select_item_at(item_list_id_t::items, 2);
    items()[1].flags |= item_flag::extra_append;
    EXPECT_TRUE(reroll_selected_equipment(0x26000001));
    EXPECT_EQ(items()[1].level(), 4);
    EXPECT_FALSE(items()[1].flags & item_flag::extra_append);
    EXPECT_FALSE(reroll_selected_equipment(0x26000009));
}

TEST_F(ScriptCallbacksTest, AddingTheSelection) {
    EXPECT_EQ(can_add_selected(item_list_id_t::items), item_result::done);
    EXPECT_FALSE(add_selected(item_list_id_t::items));
    for (int k = 0; k < 3; ++k)
        items().push_back(make(sword));
    // An owned copy: refused by the check for a full list, added all the same.
    item_selection().clear();
    item_selection().copy = std::make_unique<item_t>(make(coat));
    EXPECT_EQ(can_add_selected(item_list_id_t::items), item_result::no_room);
    EXPECT_EQ(item_selection().group(), -1);
    EXPECT_TRUE(add_selected(item_list_id_t::items));
    EXPECT_EQ(items().size(), 4u);
    EXPECT_EQ(item_selection().group(), 1);
    EXPECT_EQ(item_selection().index, 3);
    item_selection().copy = std::make_unique<item_t>(make(coat, hero));
    EXPECT_EQ(can_add_selected(item_list_id_t::strage), item_result::invalid);

    // A list entry moves, and the selection follows it.
    select_item_at(item_list_id_t::items, 1);
    EXPECT_EQ(can_add_selected(item_list_id_t::strage), item_result::ok);
    EXPECT_TRUE(add_selected(item_list_id_t::strage));
    EXPECT_EQ(items().size(), 3u);
    EXPECT_EQ(item_selection().group(), 2);
    EXPECT_EQ(selected_item()->id, sword);
}

TEST_F(ScriptCallbacksTest, RemovingItemsById) {
    items().push_back(make(herb, 5));
    EXPECT_FALSE(remove_items_by_id(herb, 2));
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].stack(), 3);
    EXPECT_TRUE(remove_items_by_id(herb, 3));
    EXPECT_TRUE(items().empty());

    item_t a = make(sword), b = make(sword), worn = make(sword, hero);
    a.level() = 1;
    b.level() = 2;
    items() = {worn, a, b};
    EXPECT_TRUE(remove_items_by_id(sword, 2));
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].owner(), hero); // unequipped entries go first
    EXPECT_TRUE(remove_items_by_id(sword, 1));
    EXPECT_TRUE(items().empty());
    EXPECT_FALSE(remove_items_by_id(0, 1));
    EXPECT_FALSE(remove_items_by_id(sword, 0));
}

TEST_F(ScriptCallbacksTest, StoringEverything) {
    item_t worn = make(sword, hero), cursed = make(coat, hero);
    cursed.flags |= item_flag::lock;
    items() = {worn, make(herb, 4), cursed};
    EXPECT_EQ(can_store_all(0), 0);
    // The dry run asks every move: the worn cursed coat cannot leave its owner.
    EXPECT_EQ(can_store_all(2), item_result::locked);
    EXPECT_EQ(items().size(), 3u);

    EXPECT_TRUE(store_all(2));
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].id, sword);
    EXPECT_EQ(items()[0].owner(), hero); // kept, and still worn
    EXPECT_EQ(storage().size(), 2u);

    // Mode 1 puts back what cannot be stored; what can goes, worn or not.
    items().push_back(make(coat));
    items().push_back(make(herb, 2));
    EXPECT_EQ(can_store_all(1), 0);
    EXPECT_TRUE(store_all(1));
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].id, coat);
    EXPECT_EQ(storage().size(), 3u); // the herbs stack
    EXPECT_EQ(item_selection().group(), 0);
}

TEST_F(ScriptCallbacksTest, DoNothingFunctionsEmptyTheStack) {
    lua_register(host.L, "BTL_ResetDisableZako", &script_noop);
    host.run("results = select('#', BTL_ResetDisableZako(1, 'a', {}))");
    lua_getglobal(host.L, "results");
    EXPECT_EQ(lua_tonumber(host.L, -1), 0);
}

} // namespace ScriptCallbacks_test
