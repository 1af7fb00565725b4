// Floor progression through the game variables: entering a floor row, the next-floor step, a stage's entry
// floor, the maze context of _BTL_InitFloor, floor names and terrains.
#include "battle/logic/btFloor.h"
#include "battle/state/btText.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/Xorshift.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace FloorProgression_test {

namespace {

using namespace quillon;
using namespace quillon::battle;

constexpr int32_t stage_a = 0x25000002;
constexpr int32_t stage_b = 0x25000003;
constexpr int32_t maze_stage = 0x25100009;

uint32_t word(uint32_t number, uint32_t type, uint32_t flags = 0) {
    return number | (type << 16) | flags;
}

class FloorProgression : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        btText::reset();
        SetVariables(std::vector<int32_t>(40, 0));
        info::reset_dungeon_style();
        SetFloors();
    }
    void TearDown() override {
        info::reset_dungeon_style();
        btText::reset();
        BattleBench::TearDown();
    }
    // Floors 1-3 of stage A (types 0, 2, 3), 5 of stage B, 104 and 105 of stage B, one of the maze stage.
    void SetFloors(const std::string& extra = "") {
        SetTable(u"btFloorVelmorra", "floor",
                 R"([{"id": 1, "floor_level": 11, "stage_id": 620756994, "floor_number": 1, "floor_kind": 0},
                     {"id": 2, "floor_level": 12, "stage_id": 620756994, "floor_number": 2, "floor_kind": 2},
                     {"id": 3, "floor_level": 13, "stage_id": 620756994, "floor_number": 3, "floor_kind": 3},
                     {"id": 5, "floor_level": 15, "stage_id": 620756995, "floor_number": 1, "floor_kind": 1},
                     {"id": 104, "floor_level": 20, "stage_id": 620756995, "floor_number": 2, "floor_kind": 0},
                     {"id": 105, "floor_level": 21, "stage_id": 620756995, "floor_number": 3, "floor_kind": 0},
                     {"id": 200, "floor_level": 30, "stage_id": 621805577, "floor_number": 1, "floor_kind": 2})" +
                     extra + "]");
    }
    void ServeTexts(const std::string& json) {
        files.set(u"btText", testsupport::tagged_from_json(json));
        btText::reset();
    }
    static int32_t V(uint32_t i) { return data::ivalue_at(i); }
};

TEST_F(FloorProgression, EnteringARowWritesTheVariablesAndAdjustsItsType) {
    struct Case {
        uint32_t row_word;
        int32_t maze_rank;
        uint32_t expected_word;
        bool keeps_22;
    };
    const Case cases[] = {
        {word(4, 3), 0, word(4, 2, 1u << 25), false},           // a type-3 row becomes a room of type 2
        {word(4, 3), 1, word(4, 3), false},                     // ... and back to 3 in a maze
        {word(4, 3, 1u << 26), 0, word(4, 3, 1u << 26), false}, // bit 26 keeps type 3
        {word(4, 2), 1, word(4, 3), false},                     // a type-2 row in a maze is type 3
        {word(4, 2, 1u << 25), 1, word(4, 3), false},           // ... with bit 25 cleared
        {word(4, 2), 0, word(4, 2), false},
        {word(4, 1), 0, word(4, 1), true}, // only type 1 keeps variable 22
        {word(4, 0, 1u << 24), 0, word(4, 0, 1u << 24), false},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 160> bytes{};
        put_le_i32(bytes.data(), 77);
        put_le_i32(bytes.data() + 4, 9);
        put_le_i32(bytes.data() + 8, stage_a);
        put_le_u32(bytes.data() + 12, c.row_word);
        info::set_dungeon_style(0, c.maze_rank, 0, false);
        data::set_ivalue(22, 5);
        EXPECT_TRUE(enter_floor_row(info::floorinf_t(bytes.data())));
        EXPECT_EQ(uint32_t(V(6)), c.expected_word) << std::hex << c.row_word << " rank " << c.maze_rank;
        EXPECT_EQ(V(7), 77);
        EXPECT_EQ(V(18), 9);
        EXPECT_EQ(V(22), c.keeps_22 ? 5 : 0) << std::hex << c.row_word;
    }
}

TEST_F(FloorProgression, InitFloorEntersAStageOrASerialAndSetsTheMazeContext) {
    EXPECT_EQ(init_floor(stage_a, 0, 0, false), stage_a);
    EXPECT_EQ(V(7), 1);
    EXPECT_EQ(V(18), 11);
    EXPECT_EQ(info::dungeon_style().style, 0);

    EXPECT_EQ(init_floor(3, 0, 0, false), stage_a);
    EXPECT_EQ(V(7), 3);

    // The maze stage: mode 1, rank 2 once the row is known.
    EXPECT_EQ(init_floor(200, 1, 7, true), maze_stage);
    EXPECT_EQ(info::dungeon_style().style, 1);
    EXPECT_EQ(info::dungeon_style().maze_like, 2);
    EXPECT_EQ(info::dungeon_style().maze_param, 7);
    EXPECT_TRUE(info::dungeon_style().maze_flag);
    EXPECT_EQ(uint32_t(V(6)), word(1, 3)); // a type-2 row in a maze
}

TEST_F(FloorProgression, AnUnknownFloorIsLoggedAndChangesNoVariable) {
    testsupport::LogCapture log;
    data::set_ivalue(7, 42);
    EXPECT_EQ(init_floor(0x2500ABCD, 0, 0, false), 0);
    EXPECT_TRUE(log.contains("battle/btSystem(6722): error: floor not found. 2500abcd")) << log.text();
    EXPECT_EQ(V(7), 42);
}

TEST_F(FloorProgression, NextFloorStepsByTypeAndChance) {
    struct Case {
        const char* name;
        uint32_t type;
        bool first, second, third;
        const char* chance; // btConfig 85, null: absent
        int32_t forced;     // variable 22
        uint32_t expected_type;
        int32_t expected_serial;
    };
    const Case cases[] = {
        {"third gives type 4", 2, false, false, true, nullptr, 0, 4, 1},
        {"type 3 with second stays", 3, false, true, false, nullptr, 3, 3, 1},
        {"type 0, chance 1", 0, false, true, false, "1.0", 0, 1, 1},
        {"type 0, chance 0", 0, false, true, false, "0.0", 0, 2, 2},
        {"type 0, chance 0 but forced", 0, false, true, false, "0.0", 1, 1, 1},
        {"type 0 without second", 0, false, false, false, "1.0", 0, 2, 2},
        {"type 2 becomes 3", 2, false, false, false, nullptr, 0, 3, 1},
        {"type 2 with first steps on", 2, true, false, false, nullptr, 0, 2, 2},
        {"type 4 becomes 0", 4, false, false, false, nullptr, 0, 0, 1},
        {"type 1 steps on", 1, false, false, false, nullptr, 0, 2, 2},
        {"type 5 steps on", 5, false, false, false, nullptr, 0, 2, 2},
    };
    for (const Case& c : cases) {
        if (c.chance)
            SetConfig({{85, c.chance}});
        else
            SetConfig({});
        data::set_ivalue(6, int32_t(word(1, c.type, c.type == 2 ? 1u << 25 : 0)));
        data::set_ivalue(7, 1);
        data::set_ivalue(18, 11);
        data::set_ivalue(22, c.forced);
        data::set_ivalue(33, 0);
        EXPECT_TRUE(next_floor(c.first, c.second, c.third)) << c.name;
        EXPECT_EQ((uint32_t(V(6)) >> 16) & 0xFF, c.expected_type) << c.name;
        EXPECT_EQ(V(7), c.expected_serial) << c.name;
        if (c.expected_type == 3 && c.type == 2) {
            EXPECT_EQ(uint32_t(V(6)) & (1u << 25), 0u) << c.name;
        }
    }
}

TEST_F(FloorProgression, AHalfChanceDrawsFromTheDungeonRecordsChanceStream) {
    SetConfig({{85, "0.5"}});
    for (uint32_t state : {1u, 2u, 3u, 0x12345678u, 0xCAFEBABEu, 99u}) {
        data::dungeon().edit().seed[26] = Xorshift::xorshift_t<32>(state);
        Xorshift::xorshift_t<32> copy(state);
        const bool expected = Xorshift::bernoulli32(copy, 0.5);
        data::set_ivalue(6, int32_t(word(1, 0)));
        data::set_ivalue(7, 1);
        data::set_ivalue(22, 0);
        EXPECT_TRUE(next_floor(false, true, false));
        EXPECT_EQ((uint32_t(V(6)) >> 16) & 0xFF, expected ? 1u : 2u) << state;
        EXPECT_EQ(data::dungeon().get().seed[26].x, copy.x) << "one draw";
        if (expected) {
            EXPECT_EQ(data::dungeon().get().after_byte_b[0], 1) << "the form's first serial";
        }
    }
}

TEST_F(FloorProgression, APendingJumpEntersItsSerialAndTheEndLeavesTheFloor) {
    data::set_ivalue(6, int32_t(word(1, 0)));
    data::set_ivalue(7, 1);
    data::set_ivalue(33, 105); // the first serial above 104
    data::dungeon().edit().byte_b = 1;
    data::dungeon().edit().after_byte_b[1] = 3;
    EXPECT_TRUE(next_floor(false, false, false));
    EXPECT_EQ(V(7), 105);
    EXPECT_EQ(V(18), 21);
    EXPECT_EQ(V(33), 0);
    EXPECT_EQ(data::dungeon().get().byte_b, 0);
    EXPECT_EQ(data::dungeon().get().after_byte_b[1], 0);

    // After the last row nothing changes but the pending jump.
    data::set_ivalue(7, 3);
    data::set_ivalue(33, 201);
    const int32_t w = V(6);
    EXPECT_FALSE(next_floor(false, false, false));
    EXPECT_EQ(V(6), w);
    EXPECT_EQ(V(7), 3);
    EXPECT_EQ(V(18), 21);
    EXPECT_EQ(V(33), 0);

    // No floor at all.
    data::set_ivalue(6, 0);
    data::set_ivalue(33, 5);
    EXPECT_FALSE(next_floor(false, false, true));
    EXPECT_EQ(V(6), 0);
    EXPECT_EQ(V(33), 0);
}

TEST_F(FloorProgression, EntryFloorOfAStageOrOfAnyOfItsFloors) {
    EXPECT_EQ(find_entry_floor_serial(stage_a), 1);
    EXPECT_EQ(find_entry_floor_serial(3), 1);
    EXPECT_EQ(find_entry_floor_serial(105), 5);
    EXPECT_EQ(find_entry_floor_serial(stage_b), 5);
    EXPECT_EQ(find_entry_floor_serial(0x25000099), 0);
    EXPECT_EQ(find_entry_floor_serial(4), 0);
}

TEST_F(FloorProgression, FloorNamesUseTheirFormatsAndKeepStrayPlaceholders) {
    SetFloors(R"(, {"id": 300, "stage_id": 620756994, "floor_number": 7, "floor_kind": 2, "floor_flags": 1},
                  {"id": 301, "stage_id": 620756994, "floor_number": 7, "floor_kind": 2, "floor_flags": 65},
                  {"id": 302, "stage_id": 620756999, "floor_number": 1})");
    ServeTexts(R"({"0": {"123": "%s %dF", "125": "%s, chamber %d", "127": "Deep %s"},
                   "1": {"620756994": "Moss Cave", "620756995": "Odd %n %s %s"}})");
    EXPECT_EQ(floor_name(1), u"Moss Cave");
    EXPECT_EQ(floor_name(300), u"Deep Moss Cave"); // bit 24: the stage-name format
    EXPECT_EQ(floor_name(301), u"Moss Cave");      // bit 30 keeps the bare name
    EXPECT_EQ(floor_name(302), u"");               // no stage name
    EXPECT_EQ(floor_name(9999), u"");

    data::set_ivalue(6, int32_t(word(7, 2)));
    EXPECT_EQ(floor_name_ex(300), u"Moss Cave, chamber 7");
    data::set_ivalue(6, int32_t(word(3, 0)));
    EXPECT_EQ(floor_name_ex(1), u"Moss Cave 3F");
    data::set_ivalue(6, int32_t(word(3, 1))); // no text 124: the bare name
    EXPECT_EQ(floor_name_ex(1), u"Moss Cave");
    // A stage name is a value: its placeholders stay as written.
    data::set_ivalue(6, int32_t(word(2, 0)));
    EXPECT_EQ(floor_name_ex(5), u"Odd %n %s %s 2F");

    ServeTexts(R"({"0": {"123": "%s %n %dF %s"}, "1": {"620756994": "Moss Cave"}})");
    data::set_ivalue(6, int32_t(word(4, 0)));
    EXPECT_EQ(floor_name_ex(1), u"Moss Cave %n 4F %s");
}

TEST_F(FloorProgression, TerrainOfAFloorIsItsStageUnlessTheStageNamesAFieldSet) {
    SetFloors(R"(, {"id": 400, "stage_id": 621805569, "field_set": "CAVE"})");
    SetTable(u"btField", "field", R"([{"id": 77, "name": "CAVE\\CAVE"}])");
    EXPECT_EQ(floor_terrain_id(1), stage_a);
    EXPECT_EQ(floor_terrain_id(400), 77);
    EXPECT_EQ(floor_terrain_id(12345), 0);
}

} // namespace

} // namespace FloorProgression_test
