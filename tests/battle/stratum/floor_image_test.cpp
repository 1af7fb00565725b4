// The saved floor image: its byte layout, the round trip through restore, and images that restore refuses.
#include "platform/win32/byteorder.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

namespace floor_image_test {

using namespace quillon::stratum;

namespace {

class FloorImageTest : public floortest::FloorTest {
  protected:
    std::vector<uint8_t> image_of(const floor_t& floor) {
        std::vector<uint8_t> out;
        EXPECT_TRUE(floor.map.WriteImage(out));
        return out;
    }
    // A held one-room floor of 3 x 2 cells (7 x 7 with its walls): an image of every section, short enough
    // to cut at every length.
    floor_t& small_floor() {
        rooms.set_records({{1, 5, 5, 1, 1, 2, 2, 9, 9, 10, 10, 13, 13, 6, 6, 3, 2}});
        EXPECT_TRUE(make_floor(floortest::seed_of(1, 2, 3, 4), nullptr, nullptr, 1, 1));
        return *held_floor();
    }
};

} // namespace

TEST_F(FloorImageTest, FieldsAreWrittenInOrderLittleEndian) {
    floor_t& floor = small_floor();
    floor.map.cells[8].radar = 0x01020304;
    floor.map.cells[8].spare1 = 77;
    floor.map.cells[8].spare2 = -1;
    const std::vector<uint8_t> image = image_of(floor);
    const size_t blocks_at = 16, rects_at = blocks_at + 60 + 4, grid_at = rects_at + 16;
    const size_t cells_at = grid_at + 12, rooms_at = cells_at + 49 * 25;
    ASSERT_EQ(image.size(), rooms_at + 4 + 16);
    EXPECT_EQ(le_i32(&image[0]), 1);
    EXPECT_EQ(le_i32(&image[4]), 1);               // block columns
    EXPECT_EQ(le_i32(&image[8]), 1);               // block rows
    EXPECT_EQ(le_i32(&image[12]), 1);              // blocks
    EXPECT_EQ(le_i32(&image[blocks_at]), 3);       // room block
    EXPECT_EQ(le_i32(&image[blocks_at + 4]), 1);   // its rectangle
    EXPECT_EQ(le_i32(&image[blocks_at + 28]), -1); // left tip x, unset
    EXPECT_EQ(le_i32(&image[rects_at - 4]), 1);
    EXPECT_EQ(le_i32(&image[rects_at + 8]), 1); // width
    EXPECT_EQ(le_i32(&image[grid_at]), 7);
    EXPECT_EQ(le_i32(&image[grid_at + 4]), 7);
    EXPECT_EQ(le_i32(&image[grid_at + 8]), 49);
    const uint8_t* wall = &image[cells_at];
    EXPECT_EQ(le_i32(wall), -1);
    EXPECT_EQ(le_i32(wall + 4), 1);
    EXPECT_EQ(le_i32(wall + 8), 0);
    const uint8_t* room = &image[cells_at + 16 * 25]; // (2, 2)
    EXPECT_EQ(le_i32(room), 1);
    EXPECT_EQ(le_i32(room + 4), 3);
    EXPECT_EQ(le_i32(room + 8), 1);
    EXPECT_EQ(room[12], 1);
    const uint8_t* marked = &image[cells_at + 8 * 25];
    EXPECT_EQ(le_i32(marked + 13), 0x01020304);
    EXPECT_EQ(le_i32(marked + 17), 0); // the spare words are written as zero
    EXPECT_EQ(le_i32(marked + 21), 0);
    EXPECT_EQ(le_i32(&image[rooms_at]), 1);
    EXPECT_EQ(le_i32(&image[rooms_at + 12]), 7); // the room rectangle covers the grid
}

TEST_F(FloorImageTest, RestoreGivesBackTheSavedFloorByteForByte) {
    ASSERT_TRUE(make_floor(floortest::seed_of(9, 8, 7, 6), nullptr, nullptr, 0, 0));
    floor_t& floor = *held_floor();
    floor.map.cells[100].radar = 7;
    const std::vector<uint8_t> saved = image_of(floor);
    const grid_rect bounds = floor.room_bounds(0);
    const size_t links = floor.links.size();

    for (ROGUE::SCell& c : floor.map.cells) {
        c.radar = 3;
        c.spare1 = 5;
    }
    floor.map.blocks[0].label = 1234;
    set_grid_size(3, 3);
    ASSERT_TRUE(floor.restore(saved));
    EXPECT_EQ(image_of(floor), saved);
    EXPECT_EQ(floor.map.cells[100].radar, 7);
    EXPECT_EQ(floor.map.cells[100].spare1, 0);
    EXPECT_EQ(grid_width, uint32_t(floor.width));
    EXPECT_EQ(grid_height, uint32_t(floor.height));
    // Rooms, links and graph stay as built.
    EXPECT_EQ(floor.room_bounds(0), bounds);
    EXPECT_EQ(floor.links.size(), links);
}

TEST_F(FloorImageTest, DamagedImagesLeaveTheFloorAsItIs) {
    floor_t& floor = small_floor();
    floor.map.cells[10].radar = 2;
    const std::vector<uint8_t> good = image_of(floor);
    floor.map.cells[10].radar = 4;
    const std::vector<uint8_t> held = image_of(floor);
    auto with_word = [&](size_t at, int32_t value) {
        std::vector<uint8_t> bad = good;
        put_le_i32(&bad[at], value);
        return bad;
    };
    const size_t grid_at = 16 + 60 + 4 + 16;
    const struct {
        const char* what;
        std::vector<uint8_t> image;
        const char* reason;
    } cases[] = {
        {"empty", {}, "block list"},
        {"blocks past the end", with_word(12, 1000), "block list"},
        {"negative block count", with_word(12, -1), "block list"},
        {"blocks not columns x rows", with_word(4, 2), "columns x rows"},
        {"negative columns", with_word(4, -1), "columns x rows"},
        {"rectangles past the end", with_word(grid_at - 20, 0x7FFFFFFF), "rectangle list"},
        {"cells past the end", with_word(grid_at + 8, 50), "cell list"},
        {"cells not W x H", with_word(grid_at + 8, 48), "W x H"},
        {"another width", with_word(grid_at, 49), "W x H"},
        {"rooms past the end", with_word(good.size() - 20, 2), "room list"},
    };
    for (const auto& c : cases) {
        testsupport::LogCapture log;
        EXPECT_FALSE(floor.restore(c.image)) << c.what;
        EXPECT_TRUE(log.contains(c.reason)) << c.what << ": " << log.text();
        EXPECT_EQ(image_of(floor), held) << c.what;
    }
    // Another floor's image of the same layout but another size.
    {
        std::vector<uint8_t> other;
        ROGUE::CRogueMap map;
        one_room_recipe_t{4, 2}(map);
        map.WriteImage(other);
        testsupport::LogCapture log;
        EXPECT_FALSE(floor.restore(other));
        EXPECT_TRUE(log.contains("is not the floor's 7 x 7")) << log.text();
    }
    // Every cut short of the whole image is refused; the whole image is taken.
    for (size_t length = 0; length < good.size(); ++length) {
        testsupport::LogCapture log;
        ASSERT_FALSE(floor.restore(std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(length))))
            << length;
    }
    EXPECT_EQ(image_of(floor), held);
    EXPECT_TRUE(floor.restore(good));
    EXPECT_EQ(floor.map.cells[10].radar, 2);
}

} // namespace floor_image_test
