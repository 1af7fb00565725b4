#include "qlib/btConfig.h"

#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace btConfig_test {

using quillon::btConfig;
using testsupport::FakeDataFiles;
using testsupport::LogCapture;

namespace {

// A store document of `count` entries: the marker at every checker entry, the entry's number elsewhere,
// with `overrides` (entry number, JSON value) applied.
std::string store_json(size_t count, std::vector<std::pair<size_t, std::string>> overrides = {}) {
    std::vector<std::string> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = std::to_string(i);
    for (uint32_t n : btConfig::checker_entries)
        if (n < count)
            values[n] = "{\"$uint\": " + std::to_string(btConfig::marker) + "}";
    for (const auto& [n, v] : overrides)
        values[n] = v;
    std::string json = "[";
    for (size_t i = 0; i < count; ++i)
        json += (i ? "," : "") + values[i];
    return json + "]";
}

std::string line(int number, const std::string& text) {
    return "battle/btConfig(" + std::to_string(number) + "): error: " + text + "\r\n";
}

std::string missing_checkers(uint32_t from_entry = 0) {
    std::string out;
    for (uint32_t i = 0; i < 17; ++i)
        if (btConfig::checker_entries[i] >= from_entry)
            out += line(241, "mismatch config id. #" + std::to_string(btConfig::checker_entries[i]) +
                                 " checker" + std::to_string(i));
    return out;
}

class BtConfigTest : public ::testing::Test {
  protected:
    void SetUp() override { btConfig::reset(); }
    void TearDown() override { btConfig::reset(); }
    void store(const std::string& json) { files.set(u"btConfig", testsupport::tagged_from_json(json)); }
    FakeDataFiles files;
};

} // namespace

TEST_F(BtConfigTest, MakesTypedEntriesAndLogsTheOnesItCannotHold) {
    store(R"([1, 2.5, 0.1, true, "x"])");
    LogCapture log;
    ASSERT_NE(btConfig::at(0), nullptr);
    EXPECT_EQ(log.text(), line(212, "unknown config type. 4:\"x\"") + missing_checkers());
    EXPECT_EQ(btConfig::at(0)->index(), 1);
    EXPECT_EQ(btConfig::at(1)->index(), 3);
    EXPECT_EQ(btConfig::at(2)->index(), 4);
    EXPECT_EQ(btConfig::at(3)->index(), 5);
    EXPECT_EQ(btConfig::at(4)->index(), 0);
    EXPECT_EQ(btConfig::at(5), nullptr);
    EXPECT_EQ(btConfig::at(0xFFFFFFFFu), nullptr);

    log.clear();
    EXPECT_EQ(btConfig::get_int_or(3, 9), 1);
    EXPECT_EQ(btConfig::get_int_or(5, 9), 9);
    EXPECT_EQ(btConfig::at(1)->as_int(0), 2);
    EXPECT_EQ(btConfig::at(2)->as_double(0), 0.1);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(btConfig::at(4)->as_double(7.0), 7.0);
    EXPECT_EQ(log.text(), line(120, "btConfig irregular value"));
    EXPECT_THROW(btConfig::at(4)->as_uint(), quillon::config::monostate_exception);
    EXPECT_EQ(files.reads(u"btConfig"), 1);
}

TEST_F(BtConfigTest, ConvertsEntriesByTheGetterTable) {
    using entry_t = btConfig::entry_t;
    entry_t s(int32_t(-7)), u(uint32_t(3000000000u)), f(2.75f), d(-2.75), b(true), e;
    EXPECT_EQ(s.as_int(0), -7);
    EXPECT_EQ(s.as_uint(), 0xFFFFFFF9u);
    EXPECT_EQ(s.as_float(0), -7.0f);
    EXPECT_EQ(u.as_int(0), int32_t(3000000000ll - 4294967296ll));
    EXPECT_EQ(u.as_double(0), 3000000000.0);
    EXPECT_EQ(u.as_uint(), 3000000000u);
    EXPECT_EQ(f.as_int(0), 2);
    EXPECT_EQ(f.as_double(0), 2.75);
    EXPECT_EQ(f.as_uint(), 2u);
    EXPECT_EQ(d.as_int(0), -2);
    EXPECT_EQ(d.as_float(0), -2.75f);
    EXPECT_EQ(entry_t(0.1).as_float(0), 0.1f);
    EXPECT_EQ(entry_t(1e300).as_int(0), INT32_MIN);
    EXPECT_EQ(b.as_int(0), 1);
    EXPECT_EQ(entry_t(false).as_double(5), 0.0);
    EXPECT_EQ(b.as_uint(), 1u);
    LogCapture log;
    EXPECT_EQ(e.as_int(-3), -3);
    EXPECT_EQ(e.as_float(1.5f), 1.5f);
    EXPECT_EQ(log.text(), line(120, "btConfig irregular value") + line(120, "btConfig irregular value"));

    std::u16string printed;
    for (const entry_t* x : {&s, &u, &f, &d, &b, &e})
        quillon::print(printed += u" ", *x);
    EXPECT_EQ(printed, u" -7 3000000000 2.75 -2.75 1 {btConfig irregular value}");
}

TEST_F(BtConfigTest, AFittingStoreLogsNothing) {
    store(store_json(240));
    LogCapture log;
    EXPECT_EQ(btConfig::get_int_or(10, -1), 10);
    EXPECT_EQ(btConfig::at(84)->as_uint(), btConfig::marker);
    EXPECT_EQ(btConfig::at(240), nullptr);
    EXPECT_EQ(log.text(), "");
}

TEST_F(BtConfigTest, ReportsEveryCheckerEntryThatDoesNotHoldTheMarker) {
    store(store_json(200, {{84, "5"}, {101, "\"x\""}, {106, "2.5"}, {116, R"({"$uint": 1})"}}));
    LogCapture log;
    btConfig::at(0);
    std::string expected = line(212, "unknown config type. 101:\"x\"") +
                           line(239, "mismatch config id. #84 checker0 is 5") +
                           line(105, "btConfig irregular value") +
                           line(239, "mismatch config id. #101 checker1 is {btConfig irregular value}") +
                           line(239, "mismatch config id. #106 checker2 is 2.5") +
                           line(239, "mismatch config id. #116 checker3 is 1") + missing_checkers(200);
    EXPECT_EQ(log.text(), expected);
    EXPECT_EQ(btConfig::get_int_or(150, 0), 150);
}

TEST_F(BtConfigTest, AMissingOrBrokenFileGivesAnEmptyStoreAndTheLoadError) {
    LogCapture log;
    EXPECT_EQ(btConfig::at(0), nullptr);
    EXPECT_EQ(log.text(),
              "qlib/qdlDeserialize(88): error: deserialize. not array \"btConfig\"\r\n" + missing_checkers());
    EXPECT_EQ(btConfig::get_int_or(0, 42), 42);
    EXPECT_EQ(files.reads(u"btConfig"), 1);

    btConfig::reset();
    log.clear();
    store(R"({"a": 1})");
    EXPECT_EQ(btConfig::at(0), nullptr);
    EXPECT_EQ(log.text(),
              "qlib/qdlDeserialize(88): error: deserialize. not array \"btConfig\"\r\n" + missing_checkers());
}

TEST_F(BtConfigTest, TheResetMakesTheNextReadLoadAndCheckAgain) {
    store(store_json(236));
    EXPECT_EQ(btConfig::get_int_or(1, 0), 1);
    store(store_json(236, {{1, "11"}, {84, "0"}}));
    EXPECT_EQ(btConfig::get_int_or(1, 0), 1);
    btConfig::reset();
    LogCapture log;
    EXPECT_EQ(btConfig::get_int_or(1, 0), 11);
    EXPECT_EQ(log.text(), line(239, "mismatch config id. #84 checker0 is 0"));
    EXPECT_EQ(files.reads(u"btConfig"), 2);
}

} // namespace btConfig_test
