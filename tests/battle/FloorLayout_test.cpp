// The battle's floor layout: the floor of the current row by its type, floors by number and by size, the
// field set loader's part and its result, refused field set names, the direction to the player and the
// floor bindings on a real Lua state.
#include "battle/api/BattleServices.h"
#include "battle/logic/btFloor.h"
#include "battle/state/btText.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btProcess.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace FloorLayout_test {

namespace {

using namespace quillon;
using namespace quillon::battle;

struct LoaderCall {
    floor_holder_t holder;
    int32_t version;
    std::string name;
    bool flag;
};

class FloorLayout : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        Script::SetBattleDataBinder(&bind_battle_script);
        Start({});
        SetVariables(std::vector<int32_t>(40, 0));
        SetTable(u"btRoom", "room", floortest::source_file("demo/tables/btRoom.json"));
        Config({});
        // Type 0 floor 1 (number 1), a type-0 room by extents, types 1 to 5.
        SetTable(u"btFloorVelmorra", "floor",
                 R"([{"id": 1, "stage_id": 620756994, "floor_number": 1, "floor_kind": 0, "layout_x": 1,
                      "field_set": "CAVE"},
                     {"id": 2, "stage_id": 620756994, "floor_kind": 0, "floor_flags": 32, "layout_x": 7,
                      "layout_z": 6, "field_set": "CAVE"},
                     {"id": 3, "stage_id": 620756994, "floor_kind": 1, "layout_x": 2, "field_set": "CAVE"},
                     {"id": 4, "stage_id": 620756994, "floor_kind": 2, "field_set": "HALL"},
                     {"id": 5, "stage_id": 620756994, "floor_kind": 3, "layout_x": 1, "field_set": "CAVE"},
                     {"id": 6, "stage_id": 620756994, "floor_kind": 3, "layout_x": 8, "layout_z": 11},
                     {"id": 7, "stage_id": 620756994, "floor_kind": 5, "field_set": "CAVE"},
                     {"id": 8, "stage_id": 620756994, "floor_kind": 0, "layout_x": 1, "field_set": "../up"}])");
        set_field_set_loader_for_testing([this](core::view_t&, CFieldMap*, std::vector<CModel*>&,
                                                const floor_holder_t& holder, int32_t version,
                                                const std::string& name, bool flag) {
            calls.push_back({holder, version, name, flag});
            return loader_answer;
        });
        ASSERT_TRUE(initialize_battle(false));
    }
    void TearDown() override {
        btText::reset();
        set_field_set_loader_for_testing(nullptr);
        release_battle_process();
        stratum::release_floor();
        Script::SetBattleDataBinder(nullptr);
        BattleBench::TearDown();
    }
    // Enters a floor row as the progression would (the row's own word and type).
    void Enter(int32_t serial, uint32_t type_override = 0xFF) {
        std::optional<info::floorinf_t> row = info::floor_row(serial);
        ASSERT_TRUE(row);
        enter_floor_row(*row);
        if (type_override != 0xFF)
            data::set_ivalue(6, int32_t((uint32_t(data::ivalue_at(6)) & ~0xFF0000u) | (type_override << 16)));
    }
    system_t& B() { return *current_battle(); }
    // The configuration with the one-room bounds of the random room size (10 to 20).
    void Config(std::map<uint32_t, std::string> entries) {
        entries.insert({{87, "10"}, {88, "10"}, {89, "20"}, {90, "20"}});
        SetConfig(entries);
    }
    void ServeTexts() {
        files.set(u"btText", testsupport::tagged_from_json(
                                 R"({"0": {"123": "%s %dF"}, "1": {"620756994": "Moss Cave"}})"));
        btText::reset();
    }
    // A unit's construction record on a battle of the process.
    static unit::unit_init_t MakeInitOn(system_t& b, int32_t row_id, int32_t x, int32_t y, uint32_t type) {
        std::optional<info::unitinf_t> row = info::unit_row(row_id);
        const std::array<uint32_t, 4> words{b.seeds.x, b.seeds.y, b.seeds.z, b.seeds.w};
        return unit::make_unit_init(&b, *b.shared_counter, row ? row->data() : nullptr, {x, y}, 4, words,
                                    type);
    }

    std::vector<LoaderCall> calls;
    bool loader_answer = true;
};

TEST_F(FloorLayout, EachFloorTypeChoosesItsBuildAndLoadsTheRowsFieldSet) {
    struct Case {
        int32_t serial;
        uint32_t type; // 0xFF: the row's own
        int32_t holder_type, number, x, z;
        const char* name;
    };
    const Case cases[] = {
        {1, 0xFF, 1, 1, 0, 0, "CAVE"}, // numbered, mode 0
        {2, 0xFF, 2, 0, 7, 6, "CAVE"}, // bit 29 with a z extent: a room of the row's extents
        {3, 0xFF, 1, 2, 0, 0, "CAVE"}, // type 1: mode 2
        {3, 4, 1, 2, 0, 0, "CAVE"},    // type 4 alike
        {4, 0xFF, 2, 0, 5, 5, "HALL"}, // type 2: 5 x 5 without entries 91 and 92
        {5, 3, 1, 1, 0, 0, "CAVE"},    // type 3 without a z extent: mode 1
        {6, 3, 2, 0, 8, 11, ""},       // type 3 with extents
        {7, 0xFF, 2, 0, 9, 9, "CAVE"}, // type 5: 9 x 9 without entries 93 and 94
    };
    for (const Case& c : cases) {
        Enter(c.serial, c.type);
        calls.clear();
        ASSERT_TRUE(B().load_stratum(false)) << c.serial;
        ASSERT_TRUE(B().stratum);
        EXPECT_EQ(B().stratum->type, c.holder_type) << c.serial;
        EXPECT_EQ(B().stratum->version, 2);
        EXPECT_EQ(B().stratum->number, c.number) << c.serial;
        EXPECT_EQ(B().stratum->x, c.x) << c.serial;
        EXPECT_EQ(B().stratum->z, c.z) << c.serial;
        EXPECT_EQ(B().stratum->name, c.name);
        ASSERT_EQ(calls.size(), 1u) << c.serial;
        EXPECT_EQ(calls[0].name, c.name);
        EXPECT_EQ(calls[0].version, 2);
        EXPECT_EQ(calls[0].holder.type, c.holder_type);
        EXPECT_EQ(B().draw_mode, 1);
        ASSERT_TRUE(B().floor_row());
        EXPECT_EQ(B().floor_row()->id(), c.serial);
        const stratum::floor_t* floor = B().field_view->floor.get();
        ASSERT_TRUE(floor);
        EXPECT_EQ(floor, stratum::held_floor());
        if (c.holder_type == 2) {
            // One room inside its wall border, and the extents for the room-size queries.
            EXPECT_EQ(floor->width, c.x + 4) << c.serial;
            EXPECT_EQ(floor->height, c.z + 5) << c.serial;
            EXPECT_EQ((*B().stage_record)[5], c.x);
            EXPECT_EQ((*B().stage_record)[6], c.z);
        } else if (c.number == 1 && c.serial == 1) {
            EXPECT_EQ((*B().stage_record)[5], 0); // a generated floor has no room size
            EXPECT_GT(floor->room_count, 1);
        } else {
            EXPECT_EQ(floor->room_count, 1) << c.serial;
            EXPECT_GT((*B().stage_record)[5], 0) << c.serial;
        }
    }
}

TEST_F(FloorLayout, SizesComeFromTheConfigurationAndTheFlagAddsFourToTheDrawMode) {
    Config({{91, "6"}, {92, "7"}, {93, "10"}, {94, "12"}});
    Enter(4);
    ASSERT_TRUE(B().load_stratum(true));
    EXPECT_EQ(B().stratum->x, 6);
    EXPECT_EQ(B().stratum->z, 7);
    EXPECT_EQ(B().draw_mode, 5);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].flag);
    Enter(7);
    ASSERT_TRUE(B().load_stratum(false));
    EXPECT_EQ(B().stratum->x, 10);
    EXPECT_EQ(B().stratum->z, 12);
    EXPECT_EQ(B().draw_mode, 1);
}

TEST_F(FloorLayout, FailuresAnswerFalseAndLeaveTheNewRecord) {
    // The field set loader's failure is the layout's.
    loader_answer = false;
    Enter(1);
    EXPECT_FALSE(B().load_stratum(false));
    EXPECT_EQ(B().stratum->type, 1);
    loader_answer = true;

    // A build that fails: a room too large for any grid.
    testsupport::LogCapture log;
    calls.clear();
    EXPECT_FALSE(B().load_sized_floor(5000, 3, "CAVE", 2, false));
    ASSERT_TRUE(B().stratum);
    EXPECT_EQ(B().stratum->type, 2);
    EXPECT_EQ(B().stratum->x, 5000);
    EXPECT_TRUE(calls.empty());

    // No current row.
    data::set_ivalue(7, 999);
    EXPECT_FALSE(B().load_stratum(false));
    EXPECT_FALSE(B().floor_row());
}

TEST_F(FloorLayout, OnlyAPlainFieldSetNameIsLoaded) {
    const char* const refused[] = {"../up", "..", "a\\b", "a/b", "C:x", "tab\there", "a..b"};
    for (const char* name : refused) {
        EXPECT_FALSE(plain_field_set_name(name)) << name;
        testsupport::LogCapture log;
        calls.clear();
        EXPECT_FALSE(B().load_numbered_floor(0, 1, name, 2, false)) << name;
        EXPECT_TRUE(calls.empty()) << name;
        EXPECT_TRUE(log.contains("field set name refused")) << log.text();
    }
    for (const char* name : {"CAVE", "", "cave_2", "Hall-3.x"})
        EXPECT_TRUE(plain_field_set_name(name)) << name;
    Enter(8);
    EXPECT_FALSE(B().load_stratum(false));
}

TEST_F(FloorLayout, TheDirectionToThePlayerFromACell) {
    SetTable(u"btUnit", "unit", R"([{"id": 10, "type": 1, "placement": 1},
                                     {"id": 20, "type": 1, "placement": 2}])");
    Enter(4);
    ASSERT_TRUE(B().load_stratum(false)); // a 5 x 5 room from (2, 2)
    auto player = std::make_shared<unit::player_unit_t>(MakeInitOn(B(), 10, 4, 4, 1));
    B().units[player->id] = player;
    struct Case {
        int32_t x, z, race, expected;
    };
    const Case cases[] = {
        {4, 4, 0, -1}, // the player's own centre
        {4, 2, 0, 4},  // above: the player lies down (direction 4)
        {4, 6, 0, 0},  // below
        {2, 4, 0, 2},  // to the left
        {6, 6, 0, 7},  // below right: up-left
        {3, 3, 0, 3},  {4, 3, 0, 4},
        {4, 3, 20, 5}, // a 2 x 2 race is taken from its centre, half a cell further on
        {3, 4, 0, 2},  {3, 4, 20, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opposite_direction(&B(), c.x, c.z, c.race), c.expected)
            << c.x << "," << c.z << " race " << c.race;

    // Through the binding: script coordinates are 2 less.
    EXPECT_EQ(Eval("return _Btl_GetOppositeDir(2, 0, 0)"), "4");
    B().units.clear();
    EXPECT_EQ(opposite_direction(&B(), 4, 2, 0), 4);
    EXPECT_EQ(opposite_direction(nullptr, 4, 2, 0), 4);
}

TEST_F(FloorLayout, FloorBindingsAnswerOnARealLuaState) {
    ServeTexts();
    data::set_ivalue(7, 0);
    EXPECT_EQ(Eval("return _BTL_InitFloor(620756994, 0, 0, false)"), "620756994");
    EXPECT_EQ(data::ivalue_at(7), 1);
    EXPECT_EQ(Eval("return BTL_FindEntryFloorSerial(5)"), "1");
    EXPECT_EQ(Eval("return _BTL_GetFloorName(1)"), "Moss Cave");
    EXPECT_EQ(Eval("return _BTL_GetFloorNameEx(1)"), "Moss Cave 1F");
    EXPECT_EQ(Eval("return _BTL_GetFloorName(9999)"), "nil");
    EXPECT_EQ(Eval("return _BTL_GetTerrain(1)"), "620756994");
    EXPECT_EQ(Eval("return _BTL_LoadStratum(false)"), "true");
    EXPECT_EQ(Eval("return _BTL_LoadRawStratum(1, 'CAVE', true)"), "true");
    EXPECT_EQ(B().stratum->type, 1);
    EXPECT_EQ(B().draw_mode, 5);
    EXPECT_EQ(Eval("return _BTL_LoadRawStratum(1, '..\\\\x', false)"), "false");
    EXPECT_EQ(Eval("return _BTL_NextFloor(nil, nil, true)"), "true");
    EXPECT_EQ((uint32_t(data::ivalue_at(6)) >> 16) & 0xFF, 4u);

    release_battle();
    EXPECT_EQ(Eval("return _BTL_LoadStratum(false)"), "false");
    EXPECT_EQ(Eval("return _BTL_LoadRawStratum(1, 'CAVE', false)"), "false");
    EXPECT_EQ(Eval("return _Btl_GetOppositeDir(0, 0, 0)"), "4");
}

} // namespace

} // namespace FloorLayout_test
