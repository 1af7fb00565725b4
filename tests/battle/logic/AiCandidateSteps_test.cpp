// The candidate steps of the non-player action attempt: a skill family widened into its members with scaled
// rates, the orderings by passive 93 and row byte 74 bit 4, the use rate under passives 103 and 93, and the
// skills passive 141 lets a unit use only once.
#include "battle/logic/ai_candidate_steps.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "data/Passives.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace AiCandidateSteps_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;

constexpr int32_t family_unit = 0x20000010, sorted_unit = 0x20000011, plain_unit = 0x20000012;
constexpr int32_t family = 0x22000030, member_a = 0x22000031, member_b = 0x22000032, lunge = 0x22000033,
                  strike = 0x22000034, bash = 0x22000035, mend = 0x22000036;
constexpr int32_t boost_103 = 0x11000001, rates_93 = 0x11000002, once_141 = 0x11000003,
                  guarded_93 = 0x11000004, poison = 0x24000001, swap_123 = 0x11000005, stage_123 = 0x11000006,
                  present_123 = 0x11000007, absent_123 = 0x11000008;

constexpr const char* passive_layout = R"({"record_size": 48, "fields": [
    {"name": "source_id", "type": "i32", "offset": 0}, {"name": "kind", "type": "i32", "offset": 12},
    {"name": "subject", "type": "i32", "offset": 16}, {"name": "p1", "type": "i32", "offset": 20},
    {"name": "p2", "type": "i32", "offset": 24}, {"name": "p3", "type": "i32", "offset": 28},
    {"name": "levels", "type": "i16", "offset": 28, "count": 2}, {"name": "r1", "type": "f32", "offset": 32},
    {"name": "r2", "type": "f32", "offset": 36}]})";

class AiCandidateSteps : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UsePictureFloor({"######", "#1111#", "#1111#", "######"});
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870928, "type": 1, "placement": 1, "stats": [50, 1, 1, 1], "item_flags2": 128},
            {"id": 536870929, "type": 1, "placement": 1, "stats": [50, 1, 1, 1], "flags74": 16},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [50, 1, 1, 1]}])");
        // The family: members a (factor 0.5), none, empty and b (NaN factor). Lunge and bash attack with
        // parameter bit 1 set and clear (rate classes A and B); strike and bash carry the normal-attack
        // marks; mend repairs with class word 4.
        SetTable(u"btSkill", "skill", R"([
            {"id": 570425392, "kind": 40, "effect_words": [570425393, 0, -2147483648, 570425394],
             "rates": [0.5, 1.0, 1.0, "NaN"]},
            {"id": 570425393, "kind": 2, "flag_bytes": [0, 0, 0, 32]},
            {"id": 570425394, "kind": 2, "flag_bytes": [0, 0, 0, 32]},
            {"id": 570425395, "kind": 2, "effect_words": [2], "flag_bytes": [0, 0, 0, 32]},
            {"id": 570425396, "kind": 2, "flag_bytes": [0, 0, 0, 128]},
            {"id": 570425397, "kind": 2, "skill_flags": 64},
            {"id": 570425398, "kind": 3, "effect_words": [0, 0, 4], "flag_bytes": [0, 0, 0, 32, 0, 0, 16]}])");
        files.set(u"btPassive", testsupport::fld_from_json(passive_layout, R"([
            {"source_id": 285212673, "kind": 103, "subject": 570425395, "r1": 0.25},
            {"source_id": 285212674, "kind": 93, "subject": 0, "p1": 50, "p2": 200, "p3": 0},
            {"source_id": 285212675, "kind": 141, "subject": 570425395},
            {"source_id": 285212676, "kind": 93, "subject": 603979777, "p1": 0, "p2": 0, "p3": 0},
            {"source_id": 603979777, "kind": 200},
            {"source_id": 285212677, "kind": 123, "subject": 0, "p1": 570425395, "p2": 570425393,
             "levels": [2, 50], "r1": 30.0, "r2": 0.0},
            {"source_id": 285212678, "kind": 123, "subject": 259, "p2": 570425394, "r1": 10.0, "r2": 1.0},
            {"source_id": 285212679, "kind": 123, "subject": 536870930, "p1": 570425396, "r2": 2.0},
            {"source_id": 285212680, "kind": 123, "subject": 536870930, "p2": 570425397, "r2": 3.0}])"));
        SetTable(u"btCondition", "condition", R"([{"id": 603979777}])");
    }
    std::shared_ptr<battletest::BenchUnit> Unit(int32_t row, uint32_t type = 0x100) {
        auto u = AddUnit<battletest::BenchUnit>(row, 1, 1, type);
        Battle().register_object(u);
        return u;
    }
    static std::vector<skill_candidate_t> List(std::initializer_list<std::pair<int32_t, float>> slots) {
        std::vector<skill_candidate_t> out;
        for (const auto& [id, rate] : slots)
            out.push_back({{id, 3, 9, rate}, 0, 0});
        return out;
    }
    static std::vector<int32_t> Ids(const std::vector<skill_candidate_t>& list) {
        std::vector<int32_t> out;
        for (const auto& c : list)
            out.push_back(c.slot.skill_id);
        return out;
    }
};

TEST_F(AiCandidateSteps, AFamilyGivesWayToItsMembersAtTheEndWithScaledRates) {
    auto u = Unit(family_unit);
    std::vector<skill_candidate_t> list = List({{family, 40.0f}, {lunge, 10.0f}, {family, 30.0f}});
    expand_skill_family(*u, list);
    ASSERT_EQ(Ids(list), (std::vector<int32_t>{lunge, family, member_a, member_b}))
        << "only the first family";
    EXPECT_FLOAT_EQ(list[2].slot.rate, 20.0f);
    EXPECT_FLOAT_EQ(list[3].slot.rate, 40.0f) << "a NaN factor keeps the rate";
    EXPECT_EQ(list[3].slot.low, 3);
    EXPECT_EQ(list[3].slot.high, 9);
    // Without byte 69 bit 7 the family stays a candidate of its own.
    std::vector<skill_candidate_t> kept = List({{family, 40.0f}});
    expand_skill_family(*Unit(plain_unit), kept);
    EXPECT_EQ(Ids(kept), (std::vector<int32_t>{family}));
}

TEST_F(AiCandidateSteps, OrderingsByPassive93AndTheNormalAttackMarks) {
    struct case_t {
        int32_t row;
        int32_t source;
        std::vector<int32_t> before, after;
    } cases[] = {
        {plain_unit, 0, {strike, lunge, bash}, {strike, lunge, bash}},
        {plain_unit, rates_93, {strike, lunge, bash, mend}, {lunge, bash, mend, strike}},
        // Byte 74 bit 4: each skill marked by byte 80 bit 6 alone trades places with the strike,
        // which moves on to where it came from.
        {sorted_unit, 0, {lunge, strike, mend, bash, bash}, {lunge, bash, mend, bash, strike}},
        {sorted_unit, 0, {bash, strike}, {bash, strike}},
    };
    for (const case_t& c : cases) {
        auto u = Unit(c.row);
        if (c.source)
            u->GrantSource(c.source);
        std::vector<skill_candidate_t> list;
        for (int32_t id : c.before)
            list.push_back({{id, 1, 99, 50.0f}, 0, 0});
        order_by_class(*u, list);
        EXPECT_EQ(Ids(list), c.after) << std::hex << c.row << " " << c.source;
    }
}

TEST_F(AiCandidateSteps, TheUseRateUnderPassives103And93) {
    struct case_t {
        std::vector<int32_t> sources;
        int32_t skill;
        float rate;
        bool condition;
        double p;
        const char* why;
    } cases[] = {
        {{}, lunge, 40.0f, false, 0.4, "the slot's rate"},
        {{boost_103}, lunge, 40.0f, false, 0.65, "passive 103 adds its share"},
        {{rates_93}, lunge, 40.0f, false, 0.2, "class A takes parameter 1"},
        {{rates_93}, mend, 40.0f, false, 0.8, "class B takes parameter 2"},
        {{rates_93}, strike, 40.0f, false, 0.4, "not for the normal-attack class"},
        {{rates_93, guarded_93}, lunge, 40.0f, false, 0.2, "a row whose condition is missing is skipped"},
        {{rates_93, guarded_93}, lunge, 40.0f, true, 0.2, "the largest of the rows"},
        {{guarded_93}, lunge, 40.0f, true, 0.0, "the first row sets 0"},
    };
    for (const case_t& c : cases) {
        auto u = Unit(plain_unit);
        for (int32_t s : c.sources)
            u->GrantSource(s);
        if (c.condition)
            u->GiveCondition(poison);
        const std::vector<skill_candidate_t> list = List({{c.skill, c.rate}});
        const double p = candidate_use_rate(*u, *u->get_ai(), list[0], first_skill_row(c.skill), 5);
        EXPECT_NEAR(p, c.p, 1e-6) << c.why;
    }
}

TEST_F(AiCandidateSteps, Passive123RowsReplaceRemoveAndAddSlotsByTheirMode) {
    struct case_t {
        int32_t source;
        int32_t stage;
        bool plain_present;
        std::vector<std::pair<int32_t, uint8_t>> before, after;
        const char* why;
    } cases[] = {
        {swap_123,
         0,
         false,
         {{lunge, 1}, {strike, 0}},
         {{strike, 0}, {member_a, 1}},
         "a flagged lunge gives way"},
        {swap_123, 0, false, {{lunge, 0}}, {{member_a, 0}}, "an unflagged one"},
        {swap_123, 0, false, {{strike, 0}}, {{strike, 0}, {member_a, 1}}, "nothing replaced: flagged"},
        {stage_123, 3, false, {{strike, 0}}, {{strike, 0}, {member_b, 1}}, "on a stage of kind 3"},
        {stage_123, 2, false, {{strike, 0}}, {{strike, 0}}, "on another stage"},
        {present_123, 0, true, {{strike, 0}, {lunge, 0}}, {{lunge, 0}}, "while the unit is there"},
        {present_123, 0, false, {{strike, 0}}, {{strike, 0}}, "without it"},
        {absent_123, 0, false, {{strike, 0}}, {{strike, 0}, {bash, 1}}, "while it is missing"},
        {absent_123, 0, true, {{strike, 0}}, {{strike, 0}}, "not while it is there"},
    };
    for (const case_t& c : cases) {
        Battle().units.clear();
        Battle().stage_record =
            std::make_unique<std::array<int32_t, 7>>(std::array<int32_t, 7>{0, 0, 0, c.stage});
        auto u = Unit(family_unit);
        u->GrantSource(c.source);
        if (c.plain_present)
            Unit(plain_unit);
        std::vector<skill_candidate_t> list;
        for (const auto& [id, flag] : c.before)
            list.push_back({{id, 1, 99, 50.0f}, 0, flag});
        add_passive_123_slots(*u, list);
        std::vector<std::pair<int32_t, uint8_t>> got;
        for (const auto& k : list)
            got.emplace_back(k.slot.skill_id, k.flag);
        EXPECT_EQ(got, c.after) << c.why;
        if (c.source == swap_123 && !list.empty() && list.back().slot.skill_id == member_a) {
            EXPECT_EQ(list.back().slot.low, 2);
            EXPECT_EQ(list.back().slot.high, 50);
            EXPECT_FLOAT_EQ(list.back().slot.rate, 30.0f);
        }
    }
}

TEST_F(AiCandidateSteps, APassive141SkillIsUsedOnceWhileTheControllerLives) {
    auto u = Unit(plain_unit, 0x200);
    u->GrantSource(once_141);
    ai_t& ai = *u->get_ai();
    std::vector<skill_candidate_t> list = List({{lunge, 50.0f}, {strike, 50.0f}});
    restrict_by_passives(*u, &ai, list);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{lunge, strike})) << "not used yet";
    EXPECT_TRUE(ai.set_used);
    note_used_skill(ai, lunge);
    restrict_by_passives(*u, &ai, list);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{strike}));
    // Without enemy bit 1 the passive does not count.
    auto plain = Unit(plain_unit, 0x100);
    plain->GrantSource(once_141);
    std::vector<skill_candidate_t> all = List({{lunge, 50.0f}});
    plain->get_ai()->ai_set.insert(uint32_t(lunge));
    restrict_by_passives(*plain, plain->get_ai().get(), all);
    EXPECT_EQ(Ids(all), (std::vector<int32_t>{lunge}));
}

} // namespace

} // namespace AiCandidateSteps_test
