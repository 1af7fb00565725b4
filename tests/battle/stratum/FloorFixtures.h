// Fixtures of the floor tests: "btRoom" tables served from memory, maps drawn as text pictures, the text and
// byte goldens of tests/battle/golden, and a held floor dropped at the end of each test.
#pragma once

#include "battle/stratum/floor_t.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace floortest {

// A file of the source tree (under VELMORRA_TEST_SOURCE), whole; empty when missing.
std::string source_file(const std::string& path);

// Serves "btRoom", "btField" and "btConfig" from memory while it lives (no rows until set); the table is
// reloaded on every change.
class RoomTable {
  public:
    RoomTable();
    ~RoomTable();
    // Rows in the demo's row layout (demo/tables/layout/room.json), as a JSON array.
    void set_rows(const std::string& rows_json);
    // The demo's own rows (demo/tables/btRoom.json).
    void set_demo_rows();
    // Rows of 17 words each, as raw records.
    void set_records(const std::vector<std::vector<int64_t>>& rows);
    // "btField" rows in the demo's row layout (demo/tables/layout/field.json), as a JSON array.
    void set_field_rows(const std::string& rows_json);
    // A configuration store whose one-room bounds (least and greatest width, entries 87 and 89; height, 88
    // and 90) are given; the fixture starts with 10, 10, 20, 20.
    void set_one_room_bounds(int32_t min_w, int32_t min_h, int32_t max_w, int32_t max_h);

  private:
    testsupport::FakeDataFiles files_;
};

// A recipe drawing a map from text rows: '#' wall, '.' passage, '1'..'9' a cell of that room, '+' a door: a
// passage cell beside exactly one room cell, which becomes that room's exit on the side it lies (at most one
// door per side of a room). Each room gets a block of its own.
quillon::stratum::floor_recipe_t picture_recipe(const std::vector<std::string>& rows);

// Compares a text, or bytes, with the reference file tests/battle/golden/<name>; VELMORRA_UPDATE_GOLDEN=1
// writes it instead.
void ExpectGoldenText(const std::string& name, const std::string& text);
void ExpectGoldenBytes(const std::string& name, const std::vector<uint8_t>& bytes);

// Drops the held floor and the grid size before and after each test; serves an empty "btRoom".
class FloorTest : public ::testing::Test {
  protected:
    RoomTable rooms;
    void SetUp() override;
    void TearDown() override;
    // Builds and holds a floor from a picture.
    quillon::stratum::floor_t& build_picture(const std::vector<std::string>& rows);
};

// A seed from four words (x, y, z, w).
quillon::stratum::floor_seed_t seed_of(uint32_t x, uint32_t y, uint32_t z, uint32_t w);

} // namespace floortest
