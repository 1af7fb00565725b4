// The motion table "btMotion": reading motions into tracks, lookups with the any-type fallback, a missing or
// malformed file, and the game reset that frees the table.
#include "battle/act/motion_t.h"
#include "data/GameState.h"
#include "qlib/FileName.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace motion_table_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;

// The test's stand-in for a part kind: its arguments as read.
class ArgsPart : public part_t {
  public:
    void run(const node_pair_t&, context_t&, action_t&, double, timing_t&, const motion_t&, bool) override {}
    bool holds_timing() const override { return timing; }
    int32_t a = 0, b = 0;
    uint32_t code = 0;
    bool timing = false;
};

std::shared_ptr<part_t> MakeTwoInts(part_args_t& args, uint32_t code) {
    auto part = std::make_shared<ArgsPart>();
    part->a = args.integer(3);
    part->b = args.integer(0);
    part->code = code;
    return part;
}

std::shared_ptr<part_t> MakeTiming(part_args_t&, uint32_t) {
    auto part = std::make_shared<ArgsPart>();
    part->timing = true;
    return part;
}

const ArgsPart* Only(const motion_t::track_t& track, uint32_t anchor, double offset) {
    auto a = track.find(anchor);
    if (a == track.end())
        return nullptr;
    auto o = a->second.find(offset);
    if (o == a->second.end() || o->second.size() != 1)
        return nullptr;
    return dynamic_cast<const ArgsPart*>(o->second[0].get());
}

class BtMotionTable : public ::testing::Test {
  protected:
    void SetUp() override {
        free_motion_table();
        saved_step = part_maker(1);
        saved_damage = part_maker(2);
        part_maker(2) = &MakeTwoInts;
        part_maker(1) = &MakeTiming;
    }
    void TearDown() override {
        part_maker(1) = saved_step;
        part_maker(2) = saved_damage;
        free_motion_table();
    }
    void Serve(const std::string& json) { files.set(u"btMotion", testsupport::tagged_from_json(json)); }

    testsupport::FakeDataFiles files;
    part_maker_t saved_step = nullptr;
    part_maker_t saved_damage = nullptr;
};

TEST_F(BtMotionTable, ANumberANameAndAnAnchoredPart) {
    Serve(R"({"587202561": {"0": [5, "ATTACK0", [1024, 0.1], [2, 4]]}})");
    const motion_t* m = find_motion(587202561, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->number, 5);
    EXPECT_STREQ(m->name.c_str(), "ATTACK0");
    EXPECT_EQ(m->motion_param, -1);
    const ArgsPart* part = Only(m->always, 0x400, 0.1);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->a, 4);
    EXPECT_EQ(part->b, 0);
    EXPECT_FALSE(m->has_timing_part);
}

TEST_F(BtMotionTable, ALoneEntryStandsInTheNameSlot) {
    Serve(R"({"10": {"0": [[2]]}})");
    const motion_t* m = find_motion(10, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->always.empty());
    EXPECT_EQ(m->number, 0);
}

TEST_F(BtMotionTable, ANullNameAndAnEndMarker) {
    Serve(R"({"10": {"0": [null, [65664]]}})"); // 0x10080
    const motion_t* m = find_motion(10, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->name.empty());
    EXPECT_EQ(m->end_anchor, 0x100u);
    EXPECT_EQ(m->end_time, 0.0);
    EXPECT_EQ(m->end_flags, 0x10000);
}

TEST_F(BtMotionTable, PartsAreFiledInTheirTracks) {
    // 0x30002: multi and none; 0x80002 moved; 0x100002 stayed; 0x4080002 some only; 1 times the motion.
    Serve(
        R"({"10": {"0": ["X", [196610, 7], [524290, 8], [1048578, 9], [67633154, 10], [2048, 0.5], [1]]}})");
    const motion_t* m = find_motion(10, 0);
    ASSERT_NE(m, nullptr);
    const ArgsPart* multi = Only(m->multi, 0x100, 0.0);
    const ArgsPart* none = Only(m->none, 0x100, 0.0);
    ASSERT_TRUE(multi && none);
    EXPECT_NE(multi, none);
    EXPECT_EQ(multi->a, 7);
    EXPECT_EQ(none->a, 7);
    ASSERT_NE(Only(m->moved, 0x100, 0.0), nullptr);
    EXPECT_EQ(Only(m->moved, 0x100, 0.0)->a, 8);
    ASSERT_NE(Only(m->stayed, 0x100, 0.0), nullptr);
    EXPECT_EQ(Only(m->stayed, 0x100, 0.0)->a, 9);
    ASSERT_NE(Only(m->some, 0x100, 0.0), nullptr);
    EXPECT_EQ(Only(m->some, 0x100, 0.0)->a, 10);
    EXPECT_NE(Only(m->always, 0x800, 0.5), nullptr);
    EXPECT_TRUE(m->has_timing_part);
}

TEST_F(BtMotionTable, ArgumentsFallBackToTheirDefaults) {
    Serve(R"({"10": {"0": ["X", [2, "4", [1]], [2, 6.75]]}})");
    const motion_t* m = find_motion(10, 0);
    ASSERT_NE(m, nullptr);
    const auto& parts = m->always.at(0x100).at(0.0);
    ASSERT_EQ(parts.size(), 2u);
    const auto* texts = dynamic_cast<const ArgsPart*>(parts[0].get());
    const auto* real = dynamic_cast<const ArgsPart*>(parts[1].get());
    EXPECT_EQ(texts->a, 3);
    EXPECT_EQ(texts->b, 0);
    EXPECT_EQ(real->a, 6);
}

TEST_F(BtMotionTable, LookupsFallBackToAnyUnitType) {
    Serve(R"({"20": {"0": ["ANY"], "7": ["SEVEN"]}, "21": {"3": ["THREE"]}})");
    EXPECT_STREQ(find_motion(20, 7)->name.c_str(), "SEVEN");
    EXPECT_STREQ(find_motion(20, 8)->name.c_str(), "ANY");
    EXPECT_STREQ(find_motion(20, 0)->name.c_str(), "ANY");
    EXPECT_EQ(find_motion(21, 7), nullptr);
    EXPECT_EQ(find_motion(22, 0), nullptr);
    EXPECT_EQ(files.reads(u"btMotion"), 1);
}

TEST_F(BtMotionTable, ASecondArrayUnderOnePairAppends) {
    Serve(R"({"30": {"7": ["A", [2, 1]], "07": ["B", [2, 2]], "x": ["C"], "9": 5, "8": []}, "junk": 4})");
    const motion_table_t& table = load_motion_table();
    const motion_t* m = find_motion(30, 7);
    ASSERT_NE(m, nullptr);
    const auto& parts = m->always.at(0x100).at(0.0);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(dynamic_cast<const ArgsPart*>(parts[0].get())->a +
                  dynamic_cast<const ArgsPart*>(parts[1].get())->a,
              3);
    // A key without digits is type 0; values of the wrong kind and empty motions are skipped.
    EXPECT_STREQ(find_motion(30, 0)->name.c_str(), "C");
    EXPECT_EQ(table.size(), 2u);
}

TEST_F(BtMotionTable, AMissingOrMalformedFileLogsOnceAndLeavesTheTableEmpty) {
    {
        testsupport::LogCapture log;
        EXPECT_EQ(find_motion(10, 0), nullptr);
        EXPECT_EQ(find_motion(11, 0), nullptr);
        EXPECT_TRUE(log.contains("btMotion"));
        EXPECT_EQ(log.text().find("btMotion"), log.text().rfind("btMotion"));
    }
    free_motion_table();
    Serve("[1, 2]");
    testsupport::LogCapture log;
    EXPECT_TRUE(load_motion_table().empty());
    EXPECT_TRUE(log.contains("root is not an object"));
}

TEST_F(BtMotionTable, TheGameResetFreesTheTableAndTheNextUseReadsItAgain) {
    data::set_reset_hook(data::reset_hook_t::free_motion_table, &free_motion_table);
    Serve(R"({"10": {"0": ["OLD", [2, 1]]}})");
    const motion_t* m = find_motion(10, 0);
    ASSERT_NE(m, nullptr);
    // A part held across the reset outlives the table.
    std::shared_ptr<part_t> held = m->always.at(0x100).at(0.0)[0];
    Serve(R"({"10": {"0": ["NEW"]}})");
    data::run_reset_hook(data::reset_hook_t::free_motion_table);
    EXPECT_STREQ(find_motion(10, 0)->name.c_str(), "NEW");
    EXPECT_EQ(files.reads(u"btMotion"), 2);
    EXPECT_EQ(dynamic_cast<ArgsPart*>(held.get())->a, 1);
    data::set_reset_hook(data::reset_hook_t::free_motion_table, nullptr);
}

// The demo's table: the normal attack for any race and per race, and one skill motion, each with an end.
TEST(DemoMotionTable, TheDemoTableLoadsWithoutALine) {
    setenv("VELMORRA_PROGRAM_DIR", VELMORRA_GAME_DIR, 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    free_motion_table();
    testsupport::LogCapture log;
    for (int32_t race : {0, 1, 2, 3, 9}) {
        const motion_t* attack = find_motion(0x23000001, race);
        ASSERT_NE(attack, nullptr) << race;
        EXPECT_STREQ(attack->name.c_str(), "ATTACK0");
        EXPECT_EQ(attack->end_anchor, 0x1000u);
        EXPECT_FALSE(attack->always.empty());
    }
    const motion_t* skill = find_motion(0x23000006, 2);
    ASSERT_NE(skill, nullptr);
    EXPECT_STREQ(skill->name.c_str(), "SKILL0");
    EXPECT_FALSE(skill->multi.empty());
    EXPECT_FALSE(skill->none.empty());
    EXPECT_TRUE(log.text().empty()) << log.text();
    free_motion_table();
    unsetenv("VELMORRA_PROGRAM_DIR");
}

} // namespace

} // namespace motion_table_test
