// The demo's master data, compiled into the game folder at build time, loads through the real file layer
// with every row of its source and without a diagnostic line.
#include "data/MasterTables.h"
#include "data/ParamSets.h"
#include "qlib/FileName.h"
#include "qlib/Json.h"
#include "qlib/btConfig.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

namespace DemoTables_test {

using namespace quillon::info;

namespace {

std::string source_dir() {
    const char* root = std::getenv("VELMORRA_TEST_SOURCE");
    return std::string(root ? root : ".") + "/demo/tables/";
}

// The number of rows (or entries) in a demo source file; -1 when there is none.
long long source_rows(const std::u16string& name) {
    std::ifstream in(source_dir() + std::string(name.begin(), name.end()) + ".json", std::ios::binary);
    if (!in)
        return -1;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    picojson::value value;
    if (!quillon::ParseJson(text, value) || !value.is<picojson::array>())
        return -1;
    return (long long)value.get<picojson::array>().size();
}

class DemoTables : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VELMORRA_PROGRAM_DIR", VELMORRA_GAME_DIR, 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        datatest::unload_all();
    }
    void TearDown() override {
        datatest::unload_all();
        unsetenv("VELMORRA_PROGRAM_DIR");
    }
};

} // namespace

TEST_F(DemoTables, EveryGameTableLoadsAllItsRows) {
    testsupport::LogCapture log;
    int checked = 0;
    for (const table_entry_t& entry : master_tables()) {
        long long expected = source_rows(entry.name);
        if (expected < 0)
            continue; // tables of other subsystems, and "btMaze", have no demo rows yet
        any_table_t& table = entry.table();
        table.ensure_loaded();
        size_t rows = size_t(table.last - table.first) / entry.row_size;
        EXPECT_EQ((long long)rows, expected)
            << std::string(entry.name, entry.name + std::char_traits<char16_t>::length(entry.name));
        EXPECT_GT(rows, 0u);
        ++checked;
    }
    // The game's 26 tables but "btMaze", the widgets' "btImage" and "btChCode", the floors' "btRoom" and
    // "btField", and the battle actors' "btActor", "btSingly" and "btEffect".
    EXPECT_EQ(checked, 32);
    ASSERT_NE(quillon::btConfig::at(0), nullptr);
    EXPECT_NE(quillon::btConfig::at(239), nullptr);
    EXPECT_EQ(quillon::btConfig::at(240), nullptr);
    EXPECT_EQ(quillon::btConfig::at(0)->as_int(0), 15);
    auto params = quillon::data::btparam_store_t::load();
    EXPECT_EQ(params->size(), 6u);
    EXPECT_EQ(quillon::data::param_number(*params->find(101), "life", -1), 0.3);
    EXPECT_EQ(log.text().find("error:"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("warning:"), std::string::npos) << log.text();
}

TEST_F(DemoTables, DemoRowsAnswerTheQueries) {
    testsupport::LogCapture log;
    EXPECT_EQ(raceno_lookup(0x20000003), 3);
    EXPECT_EQ(floor_row_of(0x25000003)->id(), 11);
    EXPECT_EQ(difficulty_row(9).id(), 2);
    EXPECT_EQ(unit_row(0x02000011)->category(), 1);
    EXPECT_EQ(room_table().size(), 4u);
    EXPECT_EQ(room_table().find(1000u)->one_room_width(), 15);
    EXPECT_EQ(room_table().find(3u)->rect_count_high(), 10);
    EXPECT_EQ(field_table().find(std::string_view("CAVE\\CAVE"))->value(), 1.0);
    EXPECT_EQ(log.text().find("error:"), std::string::npos) << log.text();
}

// The floor table's header row names the races of its floors in real columns: each id there reads back as
// itself, a unit row of the table, so no race turns into its neighbour.
TEST_F(DemoTables, TheFloorHeadersRaceColumnsNameUnitRowsExactly) {
    testsupport::LogCapture log;
    const std::optional<floorinf_t> header = floor_row(INT32_MIN);
    ASSERT_TRUE(header);
    std::set<int32_t> races;
    for (int k = 0; k < floorinf_t::weight_count; ++k) {
        const float column = header->weight(k);
        if (column == 0.0f)
            continue;
        const int32_t id = int32_t(column);
        EXPECT_EQ(float(id), column) << "column " << k;
        EXPECT_TRUE(unit_row(id)) << "column " << k << " names no unit row: " << id;
        races.insert(id);
    }
    // The hound and the four races of the deeper floors.
    EXPECT_EQ(races, (std::set<int32_t>{0x20001000, 0x20001040, 0x20001080, 0x200010C0, 0x20001100}));
    EXPECT_EQ(log.text().find("error:"), std::string::npos) << log.text();
}

} // namespace DemoTables_test
