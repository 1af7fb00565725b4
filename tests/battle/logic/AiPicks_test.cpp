// The target picks of the non-player action attempt: a stranger to the actor's family is taken without a
// draw, a pick among one family draws on the controller's first stream and repeats from the same state, a
// valet takes the best candidate unless that is itself, and the valet selector picks only among the valets
// nearest the actor; the judgement of a target by the skill's effect rows, the trap-seeding row included.
#include "battle/logic/ai_selectors.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace AiPicks_test {

namespace {

using namespace quillon::battle::logic;
namespace unit = quillon::battle::unit;
namespace Xorshift = quillon::Xorshift;
using unit_list = std::vector<std::shared_ptr<unit::unit_t>>;

// Unit ids 0x20000008 to 0x20000011 share a family (their id less 200, divided by 10); 0x20000012 and
// 0x20000013 belong to the next one.
constexpr int32_t kin_a = 0x20000008, kin_b = 0x20000009, kin_c = 0x2000000A, stranger_a = 0x20000012,
                  stranger_b = 0x20000013;

class AiPicks : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        std::string rows = "[";
        for (int32_t id : {kin_a, kin_b, kin_c, stranger_a, stranger_b})
            rows += (rows.size() > 1 ? ", " : "") + std::string(R"({"id": )") + std::to_string(id) +
                    R"(, "type": 1, "placement": 1, "stats": [50, 1, 1, 1]})";
        SetTable(u"btUnit", "unit", rows + "]");
        UsePictureFloor({"###########", "#111111111#", "#111111111#", "#111111111#", "#111111111#",
                         "#111111111#", "###########"});
    }
    static Xorshift::xorshift_t<64>& First(unit::npc_unit_t& u) { return u.get_ai()->streams[1]; }
    // The candidate the first stream's next state names.
    template <class U> static std::shared_ptr<unit::unit_t> Drawn(U& actor, const unit_list& candidates) {
        Xorshift::xorshift_t<64> copy = First(actor);
        copy.discard(1);
        return candidates[uint32_t(copy.state()) % candidates.size()];
    }
};

TEST_F(AiPicks, AStrangerIsTakenWithoutADrawAndOneFamilyDrawsOnTheFirstStream) {
    auto actor = AddEnemy(kin_a, 2, 2);
    auto kin1 = AddEnemy(kin_b, 3, 2), kin2 = AddEnemy(kin_c, 4, 2);
    auto stranger1 = AddEnemy(stranger_a, 2, 3), stranger2 = AddEnemy(stranger_b, 2, 4);
    const uint64_t start = First(*actor).state();

    EXPECT_EQ(pick_target(*actor, 0, {kin1, stranger1, kin2}), stranger1);
    EXPECT_EQ(pick_target(*actor, 0, {stranger1}), stranger1);
    EXPECT_TRUE(pick_target(*actor, 0, {}) == nullptr);
    EXPECT_EQ(First(*actor).state(), start) << "no draw for a single stranger";

    // Two strangers beside a kin: the draw is among the strangers only.
    const unit_list strangers{stranger1, stranger2};
    const auto expected = Drawn(*actor, strangers);
    EXPECT_EQ(pick_target(*actor, 0, {kin1, stranger1, stranger2}), expected);
    Xorshift::xorshift_t<64> once = Xorshift::xorshift_t<64>::from_state(start);
    once.discard(1);
    EXPECT_EQ(First(*actor).state(), once.state()) << "one step of the first stream, kept for good";

    // All of one family: a draw over all of them, the same again from the same state.
    const unit_list kin{kin1, kin2, actor};
    std::vector<std::shared_ptr<unit::unit_t>> picks;
    for (int round = 0; round < 2; ++round) {
        First(*actor) = Xorshift::xorshift_t<64>::from_state(0x1234567890ABCDEFull);
        for (int i = 0; i < 6; ++i)
            picks.push_back(pick_target(*actor, 0, kin));
    }
    EXPECT_TRUE(std::equal(picks.begin(), picks.begin() + 6, picks.begin() + 6));
    EXPECT_GT(std::set<std::shared_ptr<unit::unit_t>>(picks.begin(), picks.end()).size(), 1u);
}

TEST_F(AiPicks, AValetTakesTheBestCandidateUnlessItIsItself) {
    auto valet = AddValet(kin_a, 4, 4);
    auto east_far = AddEnemy(kin_b, 7, 4), east_near = AddEnemy(kin_c, 6, 4), north = AddEnemy(kin_b, 4, 2);
    const uint64_t start = First(*valet).state();
    // Facing east (2): the nearer unit to the east beats the farther one and the one to the north.
    EXPECT_EQ(pick_target(*valet, 2, {north, east_far, east_near}), east_near);
    // Facing north (0): the northern unit, though farther than the nearest eastern one.
    EXPECT_EQ(pick_target(*valet, 0, {east_near, north}), north);
    EXPECT_EQ(First(*valet).state(), start) << "the best candidate needs no draw";

    // Nobody lies in the direction: the valet itself is nearest, so the pick falls back to the draw.
    const unit_list with_self{east_far, valet};
    const auto expected = Drawn(*valet, with_self);
    EXPECT_EQ(pick_target(*valet, 6, with_self), expected);
    EXPECT_NE(First(*valet).state(), start);
}

TEST_F(AiPicks, TheValetSelectorPicksOnlyAmongTheNearestValets) {
    auto actor = AddEnemy(stranger_a, 5, 3);
    auto near_east = AddValet(kin_a, 6, 3), far = AddValet(kin_b, 8, 3), near_west = AddValet(kin_c, 4, 3);
    const direction_list_t entries{{2, {near_east, far, near_west}, {}}};
    std::set<unit::unit_t*> chosen;
    for (uint64_t seed = 1; seed <= 16; ++seed) {
        First(*actor) = Xorshift::xorshift_t<64>::from_state(seed * 0x9E3779B97F4A7C15ull);
        const direction_list_t kept = select_valet_directions(*actor, entries);
        ASSERT_EQ(kept.size(), 1u);
        chosen.insert(kept[0].chosen.lock().get());
    }
    EXPECT_EQ(chosen, (std::set<unit::unit_t*>{near_east.get(), near_west.get()}))
        << "the valet three cells away is never a candidate";
}

// An effect row of the given kind and target mask, judged (byte 85 bit 4) unless told otherwise.
std::array<uint8_t, 88> EffectRow(int32_t kind, uint32_t mask, bool judged = true) {
    std::array<uint8_t, 88> row{};
    std::memcpy(row.data() + 28, &kind, 4);
    std::memcpy(row.data() + 72, &mask, 4);
    row[85] = judged ? 0x10 : 0x00;
    return row;
}

TEST_F(AiPicks, ATrapSeedingRowFindsAUseOnEveryTargetItsMaskAdmits) {
    auto actor = AddEnemy(kin_a, 2, 2);
    auto target = AddEnemy(stranger_a, 3, 2);
    // Kind 29 judges an enemy of no use (judged, not marked): alone it refuses the target.
    const auto no_use = EffectRow(29, 0);
    struct case_t {
        const char* name;
        std::array<uint8_t, 88> seeding;
        bool accepted;
    };
    const std::vector<case_t> cases = {
        {"a seeding row for anybody marks the target", EffectRow(63, 0), true},
        {"a seeding row for the player only leaves it unjudged", EffectRow(63, 0x03), false},
        {"a seeding row that is not judged counts for nothing", EffectRow(63, 0, false), false},
    };
    for (const case_t& c : cases) {
        judgement_t judgement;
        judgement.on = true;
        judgement.rows = {no_use.data(), c.seeding.data()};
        judgement_scope_t judging(judgement);
        EXPECT_EQ(judge_target_use(*actor, target), c.accepted) << c.name;
        EXPECT_EQ(judgement.caches[c.seeding.data()].count(target.get()), c.accepted ? 1u : 0u) << c.name;
    }
    judgement_t off;
    off.rows = {no_use.data()};
    judgement_scope_t judging(off);
    EXPECT_TRUE(judge_target_use(*actor, target)) << "the switch off: every unit passes";
}

} // namespace

} // namespace AiPicks_test
