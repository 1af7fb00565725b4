#include "qlib/qdlFLD.h"

#include "qlib/FileName.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

namespace qdlFLD_test {

using quillon::fld_t;
using namespace quillon::fld_detail;
using testsupport::FakeDataFiles;
using testsupport::fld_table;
using testsupport::FldHeader;
using testsupport::LogCapture;

namespace {

// An 8-byte row: id, value.
struct pair_row_t {
    static constexpr size_t size = 8;
    explicit pair_row_t(const uint8_t* p) : p_(p) {}
    const uint8_t* data() const { return p_; }
    int32_t id() const { return le_i32(p_); }
    int32_t value() const { return le_i32(p_ + 4); }
    using fld_less = first_int32_less<pair_row_t>;

  private:
    const uint8_t* p_;
};

// Negates every value after loading.
struct negate_values_t {
    void operator()(uint8_t* first, size_t count) const {
        for (size_t i = 0; i < count; ++i) {
            uint8_t* v = first + i * pair_row_t::size + 4;
            uint32_t n = uint32_t(-le_i32(v));
            for (int k = 0; k < 4; ++k)
                v[k] = uint8_t(n >> (8 * k));
        }
    }
};

std::string rows(std::initializer_list<std::pair<int32_t, int32_t>> list) {
    std::vector<int32_t> values;
    for (auto [id, value] : list) {
        values.push_back(id);
        values.push_back(value);
    }
    return testsupport::int32_records(values);
}

std::vector<std::pair<int32_t, int32_t>> contents(fld_t<pair_row_t, pair_row_t::fld_less>& table) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (auto row : table)
        out.emplace_back(row.id(), row.value());
    return out;
}

FldHeader header(const char* magic, int64_t count = -1, int64_t element_size = -1, int64_t file_size = -1) {
    FldHeader h;
    h.magic = magic;
    h.element_count = count;
    h.element_size = element_size;
    h.file_size = file_size;
    return h;
}

using table_t = fld_t<pair_row_t, pair_row_t::fld_less>;

} // namespace

TEST(FldTable, ReadsEachHeaderCaseWithItsExactLogLine) {
    std::string three = rows({{3, 30}, {1, 10}, {2, 20}});
    struct case_t {
        const char* what;
        std::string file;
        size_t records;
        std::string log;
    } cases[] = {
        {"FLD0 with a partial record", fld_table(header("FLD0"), 8, rows({{2, 0}, {1, 0}}) + "xyz"), 2, ""},
        {"FLD1", fld_table(header("FLD1"), 8, three), 3, ""},
        {"FLD1 count above", fld_table(header("FLD1", 5), 8, three), 3,
         "qlib/qdlFLD(167): warning: element count. read count:3 recorded count:5 btTest\r\n"},
        {"FLD1 count below", fld_table(header("FLD1", 2), 8, three), 2,
         "qlib/qdlFLD(167): warning: element count. read count:3 recorded count:2 btTest\r\n"},
        {"FLD1 negative count", fld_table(header("FLD1", 0xFFFFFFFF), 8, three), 0,
         "qlib/qdlFLD(167): warning: element count. read count:3 recorded count:-1 btTest\r\n"},
        {"FLD1 element size", fld_table(header("FLD1", -1, 12), 8, three), 0,
         "qlib/qdlFLD(162): error: element size. request size:8 recorded size:12 btTest\r\n"},
        {"FLD1 element size and count", fld_table(header("FLD1", 4, 12), 8, three), 0,
         "qlib/qdlFLD(162): error: element size. request size:8 recorded size:12 btTest\r\n"
         "qlib/qdlFLD(167): warning: element count. read count:3 recorded count:4 btTest\r\n"},
        {"FLD1 no records, wrong element size", fld_table(header("FLD1", 0, 12), 8, ""), 0, ""},
        {"empty file", "", 0, ""},
        {"7 bytes", std::string("FLD0\x07\0\0", 7), 0,
         "qlib/qdlFLD(129): error: unknown file format. btTest\r\n"},
        {"size field", fld_table(header("FLD1", -1, -1, 41), 8, three), 0,
         "qlib/qdlFLD(134): error: file size. read size:40 wrote size:41 btTest\r\n"},
        {"other magic", fld_table(header("FLD2"), 8, three), 0,
         "qlib/qdlFLD(175): error: unknown file version. btTest\r\n"},
    };
    // A FLD1 file of 12 bytes whose size field is right gives the header-size error.
    std::string short_v1 = "FLD1" + std::string("\x0c\0\0\0", 4) + "abcd";
    FakeDataFiles files;
    for (const auto& c : cases) {
        files.set(u"btTest", c.file);
        LogCapture log;
        table_t table(u"btTest");
        EXPECT_EQ(table.size(), c.records) << c.what;
        EXPECT_EQ(log.text(), c.log) << c.what;
        EXPECT_EQ(table.block != nullptr, c.records > 0) << c.what;
    }
    files.set(u"btTest", short_v1);
    LogCapture log;
    table_t table(u"btTest");
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(log.text(), "qlib/qdlFLD(154): error: header size. read size:12 header size:16 btTest\r\n");
}

TEST(FldTable, AMissingFileGivesAnEmptyTableWithoutAHeaderLine) {
    FakeDataFiles files;
    LogCapture log;
    table_t table(u"btMissing");
    EXPECT_EQ(table.size(), 0u);
    EXPECT_FALSE(table.find(1).has_value());
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(files.reads(u"btMissing"), 1);
}

TEST(FldTable, SortsStablyAndFindsByBinarySearch) {
    FakeDataFiles files;
    files.set(u"btPassive",
              fld_table(header("FLD1"), 8, rows({{5, 1}, {-2, 2}, {5, 3}, {9, 4}, {5, 5}, {-2, 6}})));
    table_t table(u"btPassive");
    EXPECT_EQ(contents(table),
              (std::vector<std::pair<int32_t, int32_t>>{{-2, 2}, {-2, 6}, {5, 1}, {5, 3}, {5, 5}, {9, 4}}));
    ASSERT_TRUE(table.find(-2).has_value());
    EXPECT_EQ(table.find(-2)->value(), 2);
    EXPECT_EQ(table.find(5)->value(), 1);
    EXPECT_FALSE(table.find(6).has_value());
    EXPECT_FALSE(table.find(-3).has_value());
    EXPECT_FALSE(table.find(10).has_value());
    auto [b, e] = table.equal_range(5);
    ASSERT_EQ(e - b, 3);
    EXPECT_EQ(b[0].value(), 1);
    EXPECT_EQ(b[1].value(), 3);
    EXPECT_EQ(b[2].value(), 5);
    auto none = table.equal_range(7);
    EXPECT_EQ(none.first, none.second);
    // A record of the same kind works as a key too.
    EXPECT_EQ(table.find(*table.begin())->id(), -2);
}

TEST(FldTable, AppliesTheOperationAndKeepsFileOrderWithoutAnOrdering) {
    FakeDataFiles files;
    files.set(u"btLevel", fld_table(header("FLD0"), 8, rows({{3, 1}, {1, 2}})));
    fld_t<pair_row_t, no_operate, negate_values_t> table(u"btLevel");
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (auto row : table)
        seen.emplace_back(row.id(), row.value());
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{3, -1}, {1, -2}}));
}

TEST(FldTable, InvalidateMakesTheNextUseReadTheFileAgain) {
    FakeDataFiles files;
    files.set(u"btUnit", fld_table(header("FLD1"), 8, rows({{1, 10}})));
    table_t table(u"btUnit");
    EXPECT_EQ(table.find(1)->value(), 10);
    EXPECT_EQ(table.find(1)->value(), 10);
    EXPECT_EQ(files.reads(u"btUnit"), 1);
    files.set(u"btUnit", fld_table(header("FLD1"), 8, rows({{1, 11}, {2, 20}})));
    table.invalidate();
    EXPECT_TRUE(table.needs_load.load());
    EXPECT_EQ(table.block, nullptr);
    table.invalidate();
    EXPECT_EQ(table.find(1)->value(), 11);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(files.reads(u"btUnit"), 2);
    files.remove(u"btUnit");
    table.invalidate();
    EXPECT_EQ(table.size(), 0u);
}

TEST(FldTable, ThreadsArrivingTogetherLoadOnceAndSeeTheRecords) {
    FakeDataFiles files;
    std::vector<int32_t> values;
    for (int i = 0; i < 5000; ++i) {
        values.push_back(4999 - i);
        values.push_back(i);
    }
    files.set(u"btSkill", fld_table(header("FLD1"), 8, testsupport::int32_records(values)));
    for (int round = 0; round < 20; ++round) {
        table_t table(u"btSkill");
        std::atomic<int> found{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                auto row = table.find(t * 600);
                if (row && row->value() == 4999 - t * 600)
                    ++found;
            });
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(found.load(), 8);
    }
    EXPECT_EQ(files.reads(u"btSkill"), 20);
}

TEST(FldTableDeathTest, InvalidateOffTheWindowThreadIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            set_window_thread(std::this_thread::get_id());
            table_t table(u"btUnit");
            std::thread([&] { table.invalidate(); }).join();
        },
        "window thread");
}

TEST(FldTable, LoadsItsFileFromTheDataFolder) {
    testsupport::TempDir dir;
    setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    dir.write("data/btRoom.dat", fld_table(header("FLD1"), 8, rows({{2, 20}, {1, 10}})));
    table_t table(u"btRoom");
    EXPECT_EQ(table.find(1)->value(), 10);
    EXPECT_EQ(table.size(), 2u);
    unsetenv("VELMORRA_PROGRAM_DIR");
}

} // namespace qdlFLD_test
