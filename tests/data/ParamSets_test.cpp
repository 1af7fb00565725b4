// Parameter sets of "btParam": ids from keys, number reads, weighted deliveries.
#include "data/MasterTables.h"
#include "data/ParamSets.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ParamSets_test {

using namespace quillon::data;

namespace {

class ParamSetsTest : public datatest::MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        drop_btparam_store();
    }
    void TearDown() override {
        drop_btparam_store();
        MasterDataTest::TearDown();
    }
    void store(const std::string& json) {
        files.set(u"btParam", testsupport::tagged_from_json(json));
        drop_btparam_store();
    }
};

std::vector<std::pair<double, int32_t>> entries(const quillon::info::drop_candidates_t& list) {
    std::vector<std::pair<double, int32_t>> out;
    for (const auto& e : list.entries)
        out.emplace_back(e.weight, e.id);
    return out;
}

// A document whose members keep the written order (JSON objects would sort their keys).
std::string ordered(const std::vector<std::pair<std::string, int>>& sets) {
    auto root = tagged_writer_t::begin_root(tagged_writer_t::object);
    for (const auto& [key, life] : sets) {
        root.put_string(key.c_str());
        auto set = root.begin_child(tagged_writer_t::object);
        set.put_string("life");
        set.write_int(life);
        set.end();
    }
    std::vector<uint8_t> out;
    root.finish(out);
    return std::string(out.begin(), out.end());
}

} // namespace

TEST(ParamKeys, DecimalIdsAndWeights) {
    struct id_case_t {
        const char* key;
        int32_t id;
    } ids[] = {{"12", 12},
               {"0012", 12},
               {"x", 0},
               {"-7abc", -7},
               {"+3", 3},
               {"", 0},
               {"2147483647", INT32_MAX},
               {"-2147483648", INT32_MIN},
               {"2147483648", 0},
               {"99999999999999999999", 0},
               {" 5", 0}};
    for (const auto& c : ids)
        EXPECT_EQ(param_key_id(c.key), c.id) << c.key;
    struct weight_case_t {
        const char* key;
        double weight;
    } weights[] = {{"0.5", 0.5}, {"2", 2.0},   {"-1", -1.0},   {"abc", 0.0}, {"1e400", 0.0},
                   {"inf", 0.0}, {"nan", 0.0}, {"+2.5x", 2.5}, {"", 0.0}};
    for (const auto& c : weights)
        EXPECT_EQ(param_key_weight(c.key), c.weight) << c.key;
}

TEST_F(ParamSetsTest, SetsByIdAndOneSharedEmptySet) {
    store(R"({"12": {"life": 0.5}, "x": {"life": 1}, "0": {"life": 2}, "13": 5, "99999999999": {"life": 3},
              "-4": {"life": 4}})");
    EXPECT_EQ(param_number(btparam_entry(12), "life", -1), 0.5);
    EXPECT_EQ(param_number(btparam_entry(-4), "life", -1), 4);
    const tagged_value_t& unknown = btparam_entry(13);
    EXPECT_EQ(&unknown, &btparam_entry(77)); // the same empty set every time
    EXPECT_EQ(param_number(unknown, "life", -1), -1);
    EXPECT_EQ(files.reads(u"btParam"), 1);
    drop_btparam_store();
    btparam_entry(12);
    EXPECT_EQ(files.reads(u"btParam"), 2);

    for (const std::string& damaged :
         {testsupport::tagged_from_json("[1, 2]"), std::string(), std::string("\x0C")}) {
        files.set(u"btParam", damaged);
        drop_btparam_store();
        EXPECT_EQ(param_number(btparam_entry(12), "life", -1), -1);
    }
    files.remove(u"btParam");
    drop_btparam_store();
    EXPECT_EQ(param_number(btparam_entry(12), "life", -1), -1);
}

TEST_F(ParamSetsTest, TheFirstMemberOfAnIdWins) {
    files.set(u"btParam", ordered({{"12", 1}, {"0012", 2}, {"x", 3}, {"+12", 4}, {"13", 5}}));
    drop_btparam_store();
    EXPECT_EQ(param_number(btparam_entry(12), "life", -1), 1);
    EXPECT_EQ(param_number(btparam_entry(13), "life", -1), 5);
    files.set(u"btParam", ordered({{"0012", 2}, {"12", 1}}));
    drop_btparam_store();
    EXPECT_EQ(param_number(btparam_entry(12), "life", -1), 2);
}

TEST_F(ParamSetsTest, NumbersFromValuesAndArrays) {
    store(
        R"({"1": {"a": [1, "x", 3], "b": ["x"], "c": 7, "d": "8", "e": [], "f": {"$uint": 9}, "g": ["x", 2.5]}})");
    const tagged_value_t& set = btparam_entry(1);
    auto at = [&](const char* key, uint32_t i) {
        return param_number_at(
            set, key, [i] { return i; }, -1);
    };
    EXPECT_EQ(at("a", 1), 3);
    EXPECT_EQ(at("a", 5), 3); // past the end: the last element
    EXPECT_EQ(at("a", 0), 1);
    EXPECT_EQ(at("b", 5), -1);
    EXPECT_EQ(at("b", 0), -1);
    EXPECT_EQ(at("c", 4), 7);
    EXPECT_EQ(at("d", 0), -1); // text is not a number here
    EXPECT_EQ(at("e", 0), -1);
    EXPECT_EQ(at("missing", 0), -1);
    EXPECT_EQ(param_number(set, "f", -1), 9);
    EXPECT_EQ(param_number(set, "g", -1), 2.5);
    EXPECT_EQ(param_number(set, "b", -1), -1);
    EXPECT_THROW(param_number_at(set, "a", {}, -1), std::bad_function_call);
}

TEST_F(ParamSetsTest, DeliverableCandidates) {
    store(R"({"1": {"deliverable": [{"0.5": 17, "2": [3, 4], "-1": 9, "abc": 5, "1": [0, "x"], "3": []}, 5,
                                     {"7": 70}]},
              "2": {"deliverable": [{"1": 1}, 5]}, "3": {"deliverable": []}, "4": {"deliverable": 5}})");
    const tagged_value_t& set = btparam_entry(1);
    auto split = deliverable_candidates(set, 0, true);
    EXPECT_EQ(entries(split), (std::vector<std::pair<double, int32_t>>{{0.5, 17}, {1.0, 3}, {1.0, 4}}));
    EXPECT_DOUBLE_EQ(split.total, 2.5);
    auto whole = deliverable_candidates(set, 0, false);
    EXPECT_EQ(entries(whole), (std::vector<std::pair<double, int32_t>>{{0.5, 17}, {2.0, 3}, {2.0, 4}}));
    EXPECT_DOUBLE_EQ(whole.total, 4.5);
    EXPECT_EQ(entries(deliverable_candidates(set, 1, true)),
              (std::vector<std::pair<double, int32_t>>{{7, 70}}));
    EXPECT_EQ(entries(deliverable_candidates(set, 7, true)),
              (std::vector<std::pair<double, int32_t>>{{7, 70}}));
    EXPECT_TRUE(deliverable_candidates(btparam_entry(2), 1, true).entries.empty());
    EXPECT_TRUE(deliverable_candidates(btparam_entry(3), 0, true).entries.empty());
    EXPECT_TRUE(deliverable_candidates(btparam_entry(4), 0, true).entries.empty());
    EXPECT_EQ(deliverable_candidates(btparam_entry(99), 0, true).total, 0.0);
}

TEST_F(ParamSetsTest, PickedEntriesKeepOnlyUnitRows) {
    set_table(u"btUnit", "unit", R"([{"id": 3, "type": 6}, {"id": 17, "type": 7}])");
    store(R"({"1": {"deliverable": [{"0.5": 17, "2": [3, 4]}]}})");
    unit_candidates_t picked = pick_param_entries(btparam_entry(1), 0);
    ASSERT_EQ(picked.entries.size(), 2u);
    EXPECT_DOUBLE_EQ(picked.total, 2.5);
    std::vector<int32_t> ids;
    for (const auto& e : picked.entries)
        ids.push_back(e.row.id());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 17}));
}

} // namespace ParamSets_test
