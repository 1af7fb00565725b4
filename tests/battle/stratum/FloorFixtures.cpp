#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/FloorPicture.h"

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
    return battletest::picture_recipe(rows);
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
