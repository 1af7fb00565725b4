#include "tools/fldc/FldcTable.h"

#include "qlib/qdlFLD.h"

#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace fldc_test {

namespace {

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Runs fldc; its error stream is dropped unless args redirect it.
int run(const std::string& args) {
    auto bin = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "fldc";
    const bool redirected = args.find(" 2>") != std::string::npos;
    int status = std::system((bin.string() + " " + args + (redirected ? "" : " 2>/dev/null")).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* layout = R"({"version": "FLD1", "record_size": 24, "fields": [
    {"name": "id", "type": "i32"},
    {"name": "flags", "type": "u8"},
    {"name": "level", "type": "i16", "offset": 6},
    {"name": "rate", "type": "f32"},
    {"name": "code", "type": "char[4]"},
    {"name": "stats", "type": "u16", "count": 2},
    {"name": "tag", "type": "wchar[1]"}]})";

} // namespace

TEST(Fldc, LaysOutRecordsByExplicitOffsetsAndSizes) {
    std::string table = testsupport::fld_from_json(
        layout,
        R"([{"id": -2, "flags": 255, "level": -300, "rate": 0.5, "code": "ab", "stats": [1, 513], "tag": "é"},
                    [7]])");
    EXPECT_EQ(hex(table), "464c4431"
                          "40000000"
                          "18000000"
                          "02000000"
                          "feffffff"
                          "ff00d4fe"
                          "0000003f"
                          "61620000"
                          "01000102"
                          "e9000000"
                          "07000000"
                          "00000000"
                          "00000000"
                          "00000000"
                          "00000000"
                          "00000000");
    std::string v0 = testsupport::fld_from_json(
        R"({"version": "FLD0", "fields": [{"name": "id", "type": "i32"}]})", "[[1], [2]]");
    EXPECT_EQ(hex(v0), "464c4430"
                       "10000000"
                       "01000000"
                       "02000000");
}

TEST(Fldc, RealFieldsTakeNaNAsTextAndRefuseOtherTexts) {
    const char* reals = R"({"record_size": 12, "fields": [
        {"name": "x", "type": "f32"}, {"name": "y", "type": "f64"}]})";
    std::string table = testsupport::fld_from_json(reals, R"([{"x": "NaN", "y": "NaN"}])");
    ASSERT_EQ(table.size(), 16u + 12u);
    EXPECT_TRUE(std::isnan(le_f32(reinterpret_cast<const uint8_t*>(table.data()) + 16)));
    EXPECT_TRUE(std::isnan(le_f64(reinterpret_cast<const uint8_t*>(table.data()) + 20)));
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(fldctool::build_table(reals, R"([{"x": "nan"}])", out, error));
    EXPECT_NE(error.find("not a number"), std::string::npos);
}

TEST(Fldc, WritesDamagedHeadersForFixtures) {
    testsupport::FldHeader header;
    header.element_count = 5;
    header.file_size = 99;
    std::string table = testsupport::fld_table(header, 4, testsupport::int32_records({1, 2}) + "xyz");
    EXPECT_EQ(hex(table.substr(0, 16)), "464c4431"
                                        "63000000"
                                        "04000000"
                                        "05000000");
    EXPECT_EQ(table.size(), 16u + 8 + 3);
}

TEST(Fldc, RefusesValuesAndLayoutsThatDoNotFit) {
    std::vector<uint8_t> out;
    std::string error;
    const char* small = R"({"fields": [{"name": "a", "type": "u8"}, {"name": "t", "type": "char[2]"}]})";
    struct {
        const char* layout;
        const char* rows;
    } bad[] = {
        {small, R"([{"a": 256}])"},
        {small, R"([{"a": -1}])"},
        {small, R"([{"a": 1.5}])"},
        {small, R"([{"t": "abc"}])"},
        {small, R"([{"b": 1}])"},
        {small, R"([[1, "a", 3]])"},
        {small, R"({"a": 1})"},
        {small, "[1]"},
        {"[]", "[]"},
        {R"({"fields": [{"name": "a", "type": "i24"}]})", "[]"},
        {R"({"version": "FLD2", "fields": [{"name": "a", "type": "u8"}]})", "[]"},
        {R"({"record_size": 1, "fields": [{"name": "a", "type": "u16"}]})", "[]"},
        {small, "[{"},
        {small, "[[1]] [[2]]"},
    };
    for (const auto& b : bad) {
        error.clear();
        EXPECT_FALSE(fldctool::build_table(b.layout, b.rows, out, error)) << b.layout << " " << b.rows;
        EXPECT_FALSE(error.empty());
    }
}

// A whole number in a 32-bit real column is written only when it reads back unchanged: a unit id above 2^24
// would otherwise come back as its neighbour. Fractions round as reals do.
TEST(Fldc, RealColumnsRefuseWholeNumbersTheyWouldRound) {
    const char* reals = R"({"fields": [{"name": "x", "type": "f32"}, {"name": "y", "type": "f64"}]})";
    struct {
        const char* rows;
        bool fits;
        float x;
    } cases[] = {
        {R"([{"x": 536875008}])", true, 536875008.0f},
        {R"([{"x": 16777216}])", true, 16777216.0f},
        {R"([{"x": -536875072}])", true, -536875072.0f},
        {R"([{"x": 0.3}])", true, 0.3f},
        {R"([{"x": 536875009}])", false, 0},
        {R"([{"x": 16777217}])", false, 0},
        {R"([{"x": -536875010}])", false, 0},
        {R"([{"x": 1, "y": 536875009}])", true, 1.0f},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_EQ(fldctool::build_table(reals, c.rows, out, error), c.fits) << c.rows;
        if (c.fits) {
            EXPECT_EQ(le_f32(out.data() + 16), c.x) << c.rows;
        } else {
            EXPECT_NE(error.find("not exact as a 32-bit real"), std::string::npos) << error;
        }
    }
}

TEST(Fldc, CommandLineWritesTheTableAndFailsWithStatusOne) {
    testsupport::TempDir dir;
    auto l = dir.write("layout.json", R"({"fields": [{"name": "id", "type": "i32"}]})");
    auto r = dir.write("rows.json", "[[3], [1]]");
    auto out = dir.path() / "btTest.dat";
    ASSERT_EQ(run(l.string() + " " + r.string() + " " + out.string()), 0);
    std::ifstream in(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, testsupport::fld_table({}, 4, testsupport::int32_records({3, 1})));
    auto bad = dir.write("bad.json", R"([{"id": "x"}])");
    EXPECT_EQ(run(l.string() + " " + bad.string() + " " + out.string()), 1);
    EXPECT_EQ(run(l.string() + " " + r.string()), 1);
}

TEST(Fldc, HostileInputIsRefusedWithAMessageAndStatusOne) {
    testsupport::TempDir dir;
    auto out = dir.path() / "out.dat";
    auto err = dir.path() / "stderr.txt";
    auto l = dir.write("layout.json", R"({"fields": [{"name": "id", "type": "f64"}]})");
    std::string deep_objects;
    for (int i = 0; i < 60000; ++i)
        deep_objects += "{\"id\":";
    deep_objects = "[" + deep_objects + "1" + std::string(60000, '}') + "]";
    // 2,000 rows of a 1 MiB record would need 2 GiB; the JSON that asks for it is tiny.
    std::string huge = "[";
    for (int i = 0; i < 2000; ++i)
        huge += i ? ",[]" : "[]";
    huge += "]";
    const struct {
        std::string layout, rows, message;
    } cases[] = {
        {l.string(), "[[1e400]]", "rows: bad JSON: A number is out of range."},
        {l.string(), deep_objects, "rows: bad JSON: nesting deeper than 100 levels at line 1"},
        {dir.write("deep.json", deep_objects).string(), "[]",
         "layout: bad JSON: nesting deeper than 100 levels"},
        {dir.write("big.json", R"({"record_size": 1048576, "fields": [{"name": "id", "type": "u8"}]})")
             .string(),
         huge,
         "rows: 2000 rows of 1048576 bytes make 2097152000 bytes, more than a table may hold (268435456)"},
    };
    for (const auto& c : cases) {
        auto rows = dir.write("rows.json", c.rows);
        EXPECT_EQ(run(c.layout + " " + rows.string() + " " + out.string() + " 2>" + err.string()), 1);
        std::ifstream in(err);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

namespace {
struct unit_row_t {
    static constexpr size_t size = 12;
    explicit unit_row_t(const uint8_t* p) : p_(p) {}
    const uint8_t* data() const { return p_; }
    int32_t id() const { return quillon::fld_detail::le_i32(p_); }
    float rate() const { return quillon::fld_detail::le_f32(p_ + 4); }
    uint16_t level() const { return quillon::fld_detail::le_u16(p_ + 10); }
    using fld_less = quillon::fld_detail::first_int32_less<unit_row_t>;
    const uint8_t* p_;
};
} // namespace

TEST(Fldc, TablesItWritesLoadThroughTheTableReader) {
    testsupport::FakeDataFiles files;
    files.set(u"btUnit", testsupport::fld_from_json(
                             R"({"record_size": 12, "fields": [
        {"name": "id", "type": "i32"}, {"name": "rate", "type": "f32"}, {"name": "level", "type": "u16", "offset": 10}]})",
                             R"([{"id": 30, "rate": 1.5, "level": 7}, {"id": -4, "level": 65535}])"));
    testsupport::LogCapture log;
    quillon::fld_t<unit_row_t, unit_row_t::fld_less> table(u"btUnit");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ((*table.begin()).id(), -4);
    EXPECT_EQ(table.find(-4)->level(), 65535);
    EXPECT_EQ(table.find(30)->rate(), 1.5f);
    EXPECT_EQ(log.text(), "");
}

} // namespace fldc_test
