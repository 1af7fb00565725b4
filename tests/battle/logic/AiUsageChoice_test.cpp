// An enemy of the game's wiring chooses by the usage rules of its skills' effects: a curse it would cast on
// somebody who already carries the curse is worth nothing, so it turns the curse on somebody else or strikes
// instead; a thief that would reach a valet beside the player (whom it may not rob) leaves the coins alone;
// every effect kind with a usage rule is judged, the others are not.
#include "battle/act/action_t.h"
#include "battle/api/BattleServices.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/ai_action.h"
#include "battle/logic/ai_usefulness.h"
#include "battle/logic/npc_decision.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/range_table.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/HookRegistry.h"
#include "script/LuaScript.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>

namespace AiUsageChoice_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
namespace unit = quillon::battle::unit;

constexpr int32_t hexer = 0x200010F0, snatcher = 0x200010F1, hex = 0x22000080, take_coins = 0x22000013,
                  plain_attack = 0x22000001, poison = 0x24000001;

quillon::stratum::grid_rect cell_area(int32_t x, int32_t y) {
    return {{x, y}, {x + 1, y + 1}};
}

// The demo's table with more rows appended.
std::string DemoRowsAnd(const std::string& file, const std::string& rows) {
    std::string json = battletest::DemoTableFile(file);
    json.erase(json.find_last_of(']'));
    return json + ", " + rows + "]";
}

class AiUsageChoice : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables();
        // The hexer strikes, or curses a unit beside it with poison (always, when it finds the curse worth
        // casting): a judged row of AI class B. The snatcher strikes, or takes the party's coins
        // (always, when it finds them worth taking) with the demo's judged row.
        SetTable(u"btUnit", "unit",
                 DemoRowsAnd("btUnit.json", R"({"id": 536875248, "type": 1, "placement": 1, "grow_id": 2,
                                                "stats": [28, 8, 7, 6]},
                                               {"id": 536875249, "type": 1, "placement": 1, "grow_id": 1,
                                                "stats": [24, 0, 6, 5]})"));
        SetTable(u"btMaster", "master",
                 DemoRowsAnd("btMaster.json", R"({"unit_id": 536875248, "skill0": 570425345, "from0": 1,
                                                  "to0": 100, "skill1": 570425472, "from1": 1, "to1": 100,
                                                  "rest1": "0000c842"},
                                                 {"unit_id": 536875249, "skill0": 570425345, "from0": 1,
                                                  "to0": 100, "skill1": 570425363, "from1": 1, "to1": 100,
                                                  "rest1": "0000c842"})"));
        SetTable(u"btSkill", "skill",
                 DemoRowsAnd("btSkill.json", R"({"id": 570425472, "skill_word": 570425601, "kind": 4,
                                                 "effect_words": [603979777, 5, 5, 5, 0],
                                                 "rates": [100.0, "NaN", 0.0], "flag_bytes": [0, 0, 0, 32, 16]})"));
        UseDemoRanges();
        quillon::battle::install();
        data::status().get().hp = 30.0;
        UsePictureFloor({"#########", "#1111111#", "#1111111#", "#1111111#", "#########"});
        player = AddPlayer(0x20000001, 5, 2);
        valet = AddValet(0x20000001, 3, 2);
    }
    void TearDown() override {
        data::set_ivalue(3, 0);
        Script::SetBattleDataBinder(nullptr);
        quillon::hooks::reset_all_hooks_for_testing();
        rangeinf_t::reset_table();
        BattleBench::TearDown();
    }
    static void Poison(unit::unit_t& u) {
        data::condition_entry_t entry;
        entry.source = poison;
        entry.condition_row = quillon::info::condition_row(poison)->data();
        entry.value = 5;
        u.conditions_mutable().emplace(entry.source, entry);
    }

    // The enemy's decision as the non-player phase asks for it: the skill it used and whom it struck first.
    struct used_t {
        int32_t skill = 0;
        decltype(unit::unit_t::id) struck = 0;
    };
    used_t Decide(unit::enemy_unit_t& enemy) {
        npc_phase_t phase(Battle(), *player);
        const npc_call_t call{phase.orders, phase.act_action, enemy, 0, &phase.reference, 2, true, true};
        EXPECT_GT(dispatch_npc_action(call, false), 0);
        used_t used;
        for (const auto& o : phase.orders)
            if (const auto* a = dynamic_cast<const act::action_t*>(o.get()); a && a->user.id == enemy.id) {
                std::memcpy(&used.skill, a->skill_row.data(), 4);
                used.struck = a->subjects.empty() ? 0 : a->subjects[0].id;
            }
        return used;
    }

    std::shared_ptr<unit::player_unit_t> player;
    std::shared_ptr<unit::valet_unit_t> valet;
};

TEST_F(AiUsageChoice, AnEnemyCursesOnlyWhereTheCurseIsMissingAndStrikesWhereEveryoneCarriesIt) {
    struct case_t {
        const char* name;
        bool player_poisoned;
        bool valet_poisoned;
        int32_t skill;
        const char* struck;
    } cases[] = {
        {"nobody cursed: the player first", false, false, hex, "player"},
        {"the valet cursed: still the player", false, true, hex, "player"},
        {"the player cursed: the valet behind", true, false, hex, "valet"},
        {"both cursed: a strike at the player", true, true, plain_attack, "player"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        player->conditions_mutable().clear();
        valet->conditions_mutable().clear();
        if (c.player_poisoned)
            Poison(*player);
        if (c.valet_poisoned)
            Poison(*valet);
        auto enemy = AddEnemy(hexer, 4, 2);
        const used_t used = Decide(*enemy);
        Battle().units.erase(enemy->id);
        EXPECT_EQ(used.skill, c.skill);
        EXPECT_EQ(used.struck, std::string(c.struck) == "player" ? player->id : valet->id);
    }
}

TEST_F(AiUsageChoice, AThiefTakesNoCoinsWhileAValetStandsWithinItsReach) {
    for (const bool valet_beside : {true, false}) {
        SCOPED_TRACE(valet_beside ? "a valet beside the thief" : "the valet away");
        valet->area = valet_beside ? cell_area(3, 2) : cell_area(1, 1);
        data::set_ivalue(3, 50);
        auto thief = AddEnemy(snatcher, 4, 2);
        const used_t used = Decide(*thief);
        Battle().units.erase(thief->id);
        EXPECT_EQ(used.skill, valet_beside ? plain_attack : take_coins);
        EXPECT_EQ(used.struck, player->id);
        if (valet_beside)
            EXPECT_EQ(data::ivalue_at(3), 50);
        else
            EXPECT_LT(data::ivalue_at(3), 50);
    }
}

TEST_F(AiUsageChoice, AKindsRuleHearsTheGroupsVerdictAndAnEmptyCandidateIsNotJudged) {
    // A thief of special rules does not object to a valet it may not rob once somebody of the same group was
    // worth robbing; an ordinary thief objects whatever the group said.
    data::set_ivalue(3, 50);
    const uint8_t* steal = first_skill_row(0x22000012);
    ASSERT_NE(steal, nullptr);
    const usefulness_test_t test = usefulness_test_of(37);
    struct case_t {
        uint32_t type;
        int32_t verdict;
        int32_t answer;
    } cases[] = {{0x300, 1, no_use}, {0x300, 0, objection}, {0x300, 2, objection}, {0x100, 1, objection}};
    for (const case_t& c : cases) {
        auto thief = AddEnemy(snatcher, 4, 2, 1, c.type);
        EXPECT_EQ(test(*thief, valet.get(), steal, c.verdict), c.answer)
            << std::hex << c.type << " " << c.verdict;
        EXPECT_EQ(test(*thief, nullptr, steal, c.verdict), not_judged);
        Battle().units.erase(thief->id);
    }
}

TEST(UsefulnessTests, EveryKindWithAUsageRuleIsJudgedAndNoOther) {
    const std::set<int32_t> judged = {2,  3,  4,  5,  7,  9,  16, 21, 22, 23, 29, 31, 32, 37,
                                      41, 45, 49, 52, 56, 59, 61, 62, 65, 73, 77, 81, 82};
    std::array<uint8_t, 88> row{};
    for (int32_t kind = 0; kind < 128; ++kind) {
        const bool expected = judged.count(kind) != 0;
        EXPECT_EQ(has_usefulness_test(kind), expected) << kind;
        EXPECT_EQ(bool(usefulness_test_of(kind)), expected) << kind;
        EXPECT_EQ(kind == 65 || usage_rule_of(kind) != nullptr, expected) << kind;
        std::memcpy(row.data() + 28, &kind, 4);
        row[85] = 0x10;
        row[86] = 0;
        EXPECT_EQ(judged_record(row.data()), expected) << kind;
        row[86] = 0x20;
        EXPECT_FALSE(judged_record(row.data())) << kind << ": byte 86 bit 5";
        row[85] = 0;
        row[86] = 0;
        EXPECT_FALSE(judged_record(row.data())) << kind << ": byte 85 bit 4 clear";
    }
}

} // namespace

} // namespace AiUsageChoice_test
