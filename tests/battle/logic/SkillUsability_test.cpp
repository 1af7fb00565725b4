// Action bars and skill usability: what blocks every action, the kind-25 bars over moving, skills and the
// weapon, a skill row's own flags, the player's MP and TP with the difficulty's waiver, full life, and the
// valets and the DP gauge a command needs.
#include "battle/logic/skill_usability.h"
#include "battle/system/btSystem.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>

namespace SkillUsability_test {

namespace {

using namespace quillon::battle::logic;
namespace unit = quillon::battle::unit;

constexpr int32_t walker = 0x20000011, statue = 0x20000013;

class SkillUsability : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [100, 1, 1, 1]},
                                        {"id": 536870931, "type": 1, "placement": 1, "flags70": 2}])");
    }
    const uint8_t* Passive(int32_t kind, int32_t value) {
        auto& row = passives_.emplace_back();
        row.fill(0);
        std::memcpy(row.data() + 12, &kind, 4);
        std::memcpy(row.data() + 16, &value, 4);
        return row.data();
    }
    // A skill row of a kind with flag bytes set at their offsets.
    uint8_t* Skill(int32_t kind, std::initializer_list<std::pair<size_t, uint8_t>> bytes = {}) {
        auto& row = skills_.emplace_back();
        row.fill(0);
        const int32_t key = 0x22000100;
        std::memcpy(row.data(), &key, 4);
        std::memcpy(row.data() + 28, &kind, 4);
        for (auto [at, value] : bytes)
            row[at] = value;
        return row.data();
    }
    std::shared_ptr<battletest::BenchUnit> Barred(uint32_t bars) {
        auto u = AddUnit(walker, 1, 1, 0x02);
        u->skill_table.add({0, 0, Passive(25, int32_t(bars))}, 1);
        u->invalidate_caches();
        return u;
    }
    std::deque<std::array<uint8_t, 48>> passives_;
    std::deque<std::array<uint8_t, 88>> skills_;
};

TEST_F(SkillUsability, TheReasonsThatBlockEveryAction) {
    auto u = AddUnit(walker, 1, 1, 0x100);
    EXPECT_EQ(u->action_block_reason(), 0);
    u->skill_table.add({0, 0, Passive(54, 0)}, 1);
    u->invalidate_caches();
    EXPECT_EQ(u->action_block_reason(), 2);
    u->condition_list.insert({1, {0, 0x24000004}});
    EXPECT_EQ(u->action_block_reason(), 3);
    u->condition_list.insert({2, {0, 0x24000002}});
    EXPECT_EQ(u->action_block_reason(), 5);
    EXPECT_FALSE(u->can_move());
    EXPECT_FALSE(u->can_use_skills());
    Battle().condition_record.stw = std::make_unique<quillon::battle::condition_record_t::stop_world_t>();
    EXPECT_EQ(u->action_block_reason(), 6); // an enemy while the world is stopped
    EXPECT_EQ(AddUnit(walker, 2, 2, 0x02)->action_block_reason(), 0);
    EXPECT_EQ(AddUnit(statue, 3, 3, 0x02)->action_block_reason(), 1);
}

TEST_F(SkillUsability, BarsOverMovingSkillsAndTheWeapon) {
    EXPECT_FALSE(Barred(0x0F38)->can_use_skills());
    EXPECT_TRUE(Barred(0x0F30)->can_use_skills()); // 0x0008 remains
    auto still = Barred(0x0002);
    EXPECT_FALSE(still->can_move());
    EXPECT_TRUE(still->can_use_skills());
    EXPECT_TRUE(still->can_weapon_attack());
    auto unarmed = Barred(0x0100);
    EXPECT_FALSE(unarmed->can_weapon_attack());
    EXPECT_TRUE(unarmed->can_move());
    EXPECT_FALSE(can_use_skill(*unarmed, Skill(1)));
    EXPECT_TRUE(can_use_skill(*unarmed, Skill(3)));
    struct Case {
        uint32_t bars;
        std::pair<size_t, uint8_t> flag;
        int32_t kind;
        bool passes;
    };
    const Case cases[] = {
        {0x0008, {84, 0x80}, 3, false}, {0x0008, {85, 0x01}, 3, true}, {0x0010, {85, 0x01}, 3, false},
        {0x0020, {85, 0x08}, 3, false}, {0x0080, {0, 0}, 2, false},    {0x0080, {0, 0}, 3, true},
        {0x0100, {0, 0}, 1, false},     {0x0200, {85, 0x04}, 3, true}, {0, {84, 0x80}, 1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(skill_passes_bars(Skill(c.kind, {c.flag}), c.bars), c.passes)
            << std::hex << c.bars << " byte " << std::dec << c.flag.first << " kind " << c.kind;
}

TEST_F(SkillUsability, TheRowsOwnFlags) {
    auto u = AddUnit(walker, 1, 1, 0x02);
    EXPECT_FALSE(can_use_skill(*u, Skill(3, {{85, 0x80}}))); // needs a kind-40 passive
    EXPECT_TRUE(can_use_skill(*u, Skill(3, {{86, 0x01}})));
    u->skill_table.add({0, 0, Passive(40, 0)}, 1);
    u->invalidate_caches();
    EXPECT_TRUE(can_use_skill(*u, Skill(3, {{85, 0x80}})));
    EXPECT_FALSE(can_use_skill(*u, Skill(3, {{86, 0x01}})));
    // Full life only: 99.5 of 100 truncates to 99.
    const uint8_t* full = Skill(3, {{82, 0x40}});
    u->life_value = 99.5;
    EXPECT_FALSE(can_use_skill(*u, full));
    u->life_value = 100.0;
    EXPECT_TRUE(can_use_skill(*u, full));
}

TEST_F(SkillUsability, ThePlayersMpAndTp) {
    auto player = AddPlayer(walker, 1, 1);
    auto valet = AddValet(walker, 2, 1);
    quillon::data::set_ivalue(14, 50);
    quillon::data::status().get().mp = 4;
    const uint8_t* minus_five = Skill(3, {{4, uint8_t(int8_t(-5))}});
    const uint8_t* plus_five = Skill(3, {{4, 5}});
    EXPECT_FALSE(can_afford_skill(*valet, minus_five));
    EXPECT_FALSE(can_afford_skill(*valet, plus_five));
    quillon::data::status().get().mp = 5;
    EXPECT_TRUE(can_afford_skill(*valet, minus_five));
    EXPECT_TRUE(can_afford_skill(*player, plus_five));
    // TP counts only with target-mask bit 54 (byte 78 bit 6).
    EXPECT_TRUE(can_afford_skill(*player, Skill(3, {{5, 9}})));
    EXPECT_FALSE(can_afford_skill(*player, Skill(3, {{5, 9}, {78, 0x40}})));
    // The difficulty's flag waives the gauges.
    quillon::data::status().get().mp = 0;
    std::array<uint8_t, 196> difficulty{};
    difficulty[192] = 0x02;
    Battle().difficulty = quillon::info::difficultyinf_t(difficulty.data());
    EXPECT_TRUE(can_afford_skill(*valet, minus_five));
}

TEST_F(SkillUsability, UsableNowNeedsALivingValet) {
    auto player = AddPlayer(walker, 1, 1);
    const uint8_t* skill = Skill(3);
    EXPECT_FALSE(is_usable_now(*player, skill, false)); // no valet registered
    EXPECT_TRUE(is_usable_now(*player, skill, true));
    auto valet = AddValet(walker, 2, 1);
    valet->register_in_chain();
    EXPECT_TRUE(is_usable_now(*player, skill, false));
    // A DP requirement above the stored DP.
    const uint8_t* costly = Skill(3, {{6, 3}});
    quillon::data::status().get().carried = 2.0f;
    EXPECT_FALSE(is_usable_now(*player, costly, true));
    quillon::data::status().get().carried = 3.0f;
    EXPECT_TRUE(is_usable_now(*player, costly, true));
}

} // namespace

} // namespace SkillUsability_test
