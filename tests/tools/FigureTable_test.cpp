#include "tools/benchtable/FigureTable.h"

#include <gtest/gtest.h>

#include <string>

namespace FigureTable_test {

using benchtable::Figure;
using benchtable::FigureTable;

namespace {

// One iteration row of a benchmark program's JSON output.
std::string Row(const std::string& name, double time, const std::string& unit, int repetition = 0) {
    return R"({"name": ")" + name + R"(", "run_name": ")" + name +
           R"(", "run_type": "iteration", "repetitions": 3, "repetition_index": )" +
           std::to_string(repetition) + R"(, "iterations": 10, "real_time": )" + std::to_string(time) +
           R"(, "cpu_time": 1.0, "time_unit": ")" + unit + R"("})";
}

std::string Output(const std::string& figures, const std::string& rows) {
    return R"({"context": {"date": "today", "num_cpus": 8)" + figures + R"(}, "benchmarks": [)" + rows + "]}";
}

Figure Only(const FigureTable& table) {
    auto all = table.figures();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? Figure{} : all[0];
}

} // namespace

TEST(FigureTable, RatioIsThePeersMedianWallTimeOverOursAcrossUnits) {
    FigureTable table;
    std::string error;
    // Ours: 2, 1, 9 ms -> median 2 ms; peer: 1500, 1600, 1700 us -> median 1.6 ms.
    std::string rows =
        Row("Ours/1000/real_time", 2, "ms", 0) + "," + Row("Peer/1000/real_time", 1500, "us", 0) + "," +
        Row("Ours/1000/real_time", 1, "ms", 1) + "," + Row("Peer/1000/real_time", 1700, "us", 1) + "," +
        Row("Ours/1000/real_time", 9, "ms", 2) + "," + Row("Peer/1000/real_time", 1600, "us", 2);
    ASSERT_TRUE(
        table.addResults(Output(R"(, "figure:quads": "Ours/1000|Peer/1000/real_time|0.8")", rows), &error))
        << error;
    Figure f = Only(table);
    EXPECT_EQ(f.problem, "");
    EXPECT_DOUBLE_EQ(f.oursNs, 2e6);
    EXPECT_DOUBLE_EQ(f.peerNs, 1.6e6);
    EXPECT_EQ(f.repetitions, 3);
    EXPECT_DOUBLE_EQ(f.ratio(), 0.8);
    EXPECT_TRUE(f.met());
}

TEST(FigureTable, ALimitTimeStandsForThePeer) {
    struct Case {
        const char* limit;
        double ours;
        const char* unit;
        bool met;
    } cases[] = {{"200ms", 180, "ms", true},
                 {"200 ms", 210, "ms", false},
                 {"3ms", 2900, "us", true},
                 {"0.5s", 500, "ms", true},
                 {"250us", 251000, "ns", false}};
    for (const Case& c : cases) {
        FigureTable table;
        std::string error;
        ASSERT_TRUE(table.addResults(Output(std::string(R"(, "figure:start": "Start|)") + c.limit + R"(|1")",
                                            Row("Start", c.ours, c.unit)),
                                     &error));
        Figure f = Only(table);
        EXPECT_EQ(f.problem, "") << c.limit;
        EXPECT_EQ(f.met(), c.met) << c.limit << " against " << c.ours << " " << c.unit;
    }
}

TEST(FigureTable, FiguresAndRunsMayComeFromDifferentPrograms) {
    FigureTable table;
    std::string error;
    ASSERT_TRUE(table.addResults(Output(R"(, "figure:b": "Ours|Peer|1.5")", Row("Ours", 10, "us")), &error));
    ASSERT_TRUE(table.addResults(Output("", Row("Peer", 30, "us")), &error));
    Figure f = Only(table);
    EXPECT_DOUBLE_EQ(f.ratio(), 3.0);
    EXPECT_TRUE(f.met());
}

TEST(FigureTable, AReportedMedianStandsInWhenTheRunsWereLeftOut) {
    FigureTable table;
    std::string error;
    std::string rows =
        R"({"name": "Ours_median", "run_name": "Ours", "run_type": "aggregate", "aggregate_name": "median",
            "real_time": 4.0, "time_unit": "us"},
           {"name": "Ours_mean", "run_name": "Ours", "run_type": "aggregate", "aggregate_name": "mean",
            "real_time": 100.0, "time_unit": "us"},)" +
        Row("Peer", 2, "us");
    ASSERT_TRUE(table.addResults(Output(R"(, "figure:m": "Ours|Peer|1")", rows), &error));
    Figure f = Only(table);
    EXPECT_DOUBLE_EQ(f.oursNs, 4000);
    EXPECT_FALSE(f.met());
}

TEST(FigureTable, MissingRunsAndBadDeclarationsAreNamedNotCounted) {
    FigureTable table;
    std::string error;
    std::string figures = R"(, "figure:a no ours": "Gone|Peer|1", "figure:b no peer": "Ours|Gone|1",
                             "figure:c no target": "Ours|Peer|", "figure:d no bars": "Ours",
                             "figure:e failed": "Failed|Peer|1")";
    std::string rows =
        Row("Ours", 1, "us") + "," + Row("Peer", 1, "us") +
        R"(, {"name": "Failed", "run_name": "Failed", "run_type": "iteration", "error_occurred": true,
                            "error_message": "no device", "real_time": 0, "time_unit": "ns"})";
    ASSERT_TRUE(table.addResults(Output(figures, rows), &error));
    auto all = table.figures();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].problem, "no run \"Gone\"");
    EXPECT_EQ(all[1].problem, "no run \"Gone\"");
    EXPECT_EQ(all[2].problem, "bad target \"\"");
    EXPECT_EQ(all[3].problem, "bad declaration \"Ours\"");
    EXPECT_EQ(all[4].problem, "no run \"Failed\"");
    for (const Figure& f : all)
        EXPECT_FALSE(f.met()) << f.name;
    std::string text = table.format();
    EXPECT_NE(text.find("0 of 5 figures meet their target"), std::string::npos) << text;
}

// Runs named with how long they run ("/iterations:30") or how they are timed are found by the plain name, and
// a declaration may spell either.
TEST(FigureTable, RunNamesAreFoundWithoutTheirRunLengthAndTimingParts) {
    struct Case {
        const char* declared;
        const char* run;
    } cases[] = {{"Busiest/422", "Busiest/422/iterations:30"},
                 {"Busiest/422", "Busiest/422/iterations:30/real_time"},
                 {"Busiest/422/iterations:30", "Busiest/422/iterations:30"},
                 {"Busiest/422", "Busiest/422/min_time:0.500/repeats:3/manual_time"},
                 {"Busiest/422/real_time", "Busiest/422/iterations:30"}};
    for (const Case& c : cases) {
        FigureTable table;
        std::string error;
        ASSERT_TRUE(table.addResults(
            Output(std::string(R"(, "figure:f": ")") + c.declared + R"(|1ms|1")", Row(c.run, 400, "us")),
            &error));
        Figure f = Only(table);
        EXPECT_EQ(f.problem, "") << c.declared << " against " << c.run;
        EXPECT_DOUBLE_EQ(f.oursNs, 400e3) << c.declared << " against " << c.run;
    }
    // Another argument is another run.
    FigureTable table;
    std::string error;
    ASSERT_TRUE(table.addResults(
        Output(R"(, "figure:f": "Busiest/42|1ms|1")", Row("Busiest/422/iterations:30", 4, "us")), &error));
    EXPECT_EQ(Only(table).problem, "no run \"Busiest/42\"");
}

// A counter written as a bare nan or inf (not JSON) reads as nothing; the file's figures still count, and the
// same words inside names stay as they are. NaN is how the library writes the spread ("cv") of a counter that
// is 0 in every repetition.
TEST(FigureTable, CountersThatAreNotNumbersDoNotCostTheFile) {
    FigureTable table;
    std::string error;
    std::string row = Row("Field/nan-inf", 2, "ms");
    row.insert(row.size() - 1,
               R"(, "a": nan, "b": -nan, "c": inf, "d": -inf, "e": NaN, "f": Infinity, "g": -Infinity)");
    ASSERT_TRUE(table.addResults(Output(R"(, "figure:f": "Field/nan-inf|4ms|1")", row), &error)) << error;
    Figure f = Only(table);
    EXPECT_EQ(f.problem, "");
    EXPECT_DOUBLE_EQ(f.ratio(), 2.0);
}

TEST(FigureTable, OutputsThatAreNotBenchmarkResultsAreRefused) {
    for (const char* bad : {"", "{", "[]", R"({"context": {}})", R"({"benchmarks": 3})"}) {
        FigureTable table;
        std::string error;
        EXPECT_FALSE(table.addResults(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST(FigureTable, TheTableHasOneLinePerFigureWithTimesRatioAndTarget) {
    FigureTable table;
    std::string error;
    ASSERT_TRUE(table.addResults(Output(R"(, "figure:glyphs cold": "Cold|19.4ms|5")", Row("Cold", 3.2, "ms")),
                                 &error));
    std::string text = table.format();
    EXPECT_NE(text.find("glyphs cold"), std::string::npos) << text;
    EXPECT_NE(text.find("3.20 ms"), std::string::npos) << text;
    EXPECT_NE(text.find("19.4 ms"), std::string::npos) << text;
    EXPECT_NE(text.find("6.06"), std::string::npos) << text;
    EXPECT_NE(text.find(">= 5.00"), std::string::npos) << text;
    EXPECT_NE(text.find("1 of 1 figures meet"), std::string::npos) << text;
}

TEST(FigureTable, TimesAreWrittenWithThreeDigitsInTheirUnit) {
    EXPECT_EQ(benchtable::FormatTime(812), "812 ns");
    EXPECT_EQ(benchtable::FormatTime(1234), "1.23 us");
    EXPECT_EQ(benchtable::FormatTime(45600000), "45.6 ms");
    EXPECT_EQ(benchtable::FormatTime(2.5e9), "2.50 s");
    double ns = 0;
    EXPECT_FALSE(benchtable::ParseLimit("fast", &ns));
    EXPECT_FALSE(benchtable::ParseLimit("3 weeks", &ns));
    EXPECT_FALSE(benchtable::ParseLimit("-1ms", &ns));
}

} // namespace FigureTable_test
