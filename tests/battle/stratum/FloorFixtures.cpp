#include "tests/battle/stratum/FloorFixtures.h"

#include "battle/stratum/field_set.h"
#include "data/MasterTables.h"
#include "platform/win32/byteorder.h"
#include "qlib/btConfig.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace floortest {

using namespace quillon::stratum;

std::string source_file(const std::string& path) {
    const char* root = std::getenv("VELMORRA_TEST_SOURCE");
    std::ifstream in(std::string(root ? root : ".") + "/" + path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

RoomTable::RoomTable() {
    set_records({});
    set_field_rows("[]");
    set_one_room_bounds(10, 10, 20, 20);
}

RoomTable::~RoomTable() {
    quillon::info::room_table().invalidate();
    quillon::info::field_table().invalidate();
    quillon::stratum::clear_field_entry_cache();
    quillon::btConfig::reset();
}

void RoomTable::set_one_room_bounds(int32_t min_w, int32_t min_h, int32_t max_w, int32_t max_h) {
    std::vector<std::string> values(240, "0");
    for (uint32_t n : quillon::btConfig::checker_entries)
        values[n] = "{\"$uint\": " + std::to_string(quillon::btConfig::marker) + "}";
    values[87] = std::to_string(min_w);
    values[88] = std::to_string(min_h);
    values[89] = std::to_string(max_w);
    values[90] = std::to_string(max_h);
    std::string json = "[";
    for (size_t i = 0; i < values.size(); ++i)
        json += (i ? "," : "") + values[i];
    files_.set(u"btConfig", testsupport::tagged_from_json(json + "]"));
    quillon::btConfig::reset();
}

void RoomTable::set_rows(const std::string& rows_json) {
    files_.set(u"btRoom", testsupport::fld_from_json(source_file("demo/tables/layout/room.json"), rows_json));
    quillon::info::room_table().invalidate();
}

void RoomTable::set_field_rows(const std::string& rows_json) {
    files_.set(u"btField",
               testsupport::fld_from_json(source_file("demo/tables/layout/field.json"), rows_json));
    quillon::info::field_table().invalidate();
    quillon::stratum::clear_field_entry_cache();
}

void RoomTable::set_demo_rows() {
    set_rows(source_file("demo/tables/btRoom.json"));
}

void RoomTable::set_records(const std::vector<std::vector<int64_t>>& rows) {
    std::string records;
    for (const auto& row : rows)
        for (size_t k = 0; k < 17; ++k) {
            uint32_t v = k < row.size() ? uint32_t(row[k]) : 0;
            for (int i = 0; i < 4; ++i)
                records.push_back(char(v >> (8 * i)));
        }
    files_.set(u"btRoom", testsupport::fld_table({}, 68, records));
    quillon::info::room_table().invalidate();
}

floor_recipe_t picture_recipe(const std::vector<std::string>& rows) {
    return [rows](ROGUE::CRogueMap& map) {
        map.H = int32_t(rows.size());
        map.W = rows.empty() ? 0 : int32_t(rows[0].size());
        int32_t rooms = 0;
        for (const std::string& row : rows)
            for (char c : row)
                if (c >= '1' && c <= '9')
                    rooms = std::max(rooms, c - '0');
        map.nc = rooms;
        map.nr = 1;
        map.blocks.clear();
        map.rects.clear();
        for (int32_t k = 0; k < rooms; ++k) {
            map.blocks.emplace_back(ROGUE::block_room, k + 1);
            map.rects.push_back({k, 0, 1, 1});
            std::fill(std::begin(map.blocks.back().side), std::end(map.blocks.back().side),
                      ROGUE::side_closed);
        }
        map.cells.assign(size_t(map.W) * size_t(map.H), ROGUE::wall_cell());
        auto at = [&](int32_t x, int32_t y) -> char {
            if (y < 0 || y >= map.H || x < 0 || x >= int32_t(rows[size_t(y)].size()))
                return '#';
            return rows[size_t(y)][size_t(x)];
        };
        for (int32_t y = 0; y < map.H; ++y)
            for (int32_t x = 0; x < map.W; ++x) {
                char c = at(x, y);
                ROGUE::SCell& cell = map.cells[size_t(x) + size_t(y) * size_t(map.W)];
                if (c >= '1' && c <= '9')
                    cell = ROGUE::room_cell(c - '1', c - '0');
                else if (c == '.' || c == '+')
                    cell = ROGUE::passage_cell(0);
                if (c != '+')
                    continue;
                // The door's room lies on the opposite side of the door's side.
                const int32_t dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
                int found = 0;
                for (int32_t side = 0; side < 4; ++side) {
                    char r = at(x + dx[side], y + dy[side]);
                    if (r < '1' || r > '9')
                        continue;
                    ROGUE::SBlock& b = map.blocks[size_t(r - '1')];
                    if (b.side[side] != ROGUE::side_closed)
                        throw std::logic_error("two doors on one side of a room");
                    b.side[side] = ROGUE::block_junction;
                    b.tip[side][0] = x;
                    b.tip[side][1] = y;
                    ++found;
                }
                if (found != 1)
                    throw std::logic_error("a door must touch exactly one room cell");
            }
        map.room_rects.assign(size_t(rooms), {});
        for (int32_t k = 0; k < rooms; ++k) {
            int32_t x0, y0, x1, y1;
            if (map.GetRoomBounds(k + 1, x0, y0, x1, y1))
                map.room_rects[size_t(k)] = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
        }
    };
}

namespace {

bool updating() {
    const char* update = std::getenv("VELMORRA_UPDATE_GOLDEN");
    return update && std::string(update) == "1";
}

std::string golden_path(const std::string& name) {
    const char* root = std::getenv("VELMORRA_TEST_SOURCE");
    return std::string(root ? root : ".") + "/tests/battle/golden/" + name;
}

} // namespace

void ExpectGoldenText(const std::string& name, const std::string& text) {
    if (updating()) {
        std::ofstream out(golden_path(name), std::ios::binary);
        out << text;
        ASSERT_TRUE(bool(out)) << golden_path(name);
        return;
    }
    std::string expected = source_file("tests/battle/golden/" + name);
    ASSERT_FALSE(expected.empty()) << "missing reference " << golden_path(name);
    EXPECT_EQ(text, expected) << name;
}

void ExpectGoldenBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    if (updating()) {
        std::ofstream out(golden_path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_TRUE(bool(out)) << golden_path(name);
        return;
    }
    std::string expected = source_file("tests/battle/golden/" + name);
    ASSERT_FALSE(expected.empty()) << "missing reference " << golden_path(name);
    EXPECT_TRUE(std::vector<uint8_t>(expected.begin(), expected.end()) == bytes) << name << " differs";
}

void FloorTest::SetUp() {
    release_floor();
    clear_grid_size();
}

void FloorTest::TearDown() {
    release_floor();
    clear_grid_size();
}

floor_t& FloorTest::build_picture(const std::vector<std::string>& rows) {
    floor_seed_t seed{};
    if (!build_floor(seed, nullptr, nullptr, picture_recipe(rows)))
        throw std::logic_error("a floor is held already");
    return *held_floor();
}

floor_seed_t seed_of(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
    floor_seed_t seed{};
    put_le_u32(seed.data(), x);
    put_le_u32(seed.data() + 4, y);
    put_le_u32(seed.data() + 8, z);
    put_le_u32(seed.data() + 12, w);
    return seed;
}

} // namespace floortest
