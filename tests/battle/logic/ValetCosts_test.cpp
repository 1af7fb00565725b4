// A valet of the game's wiring pays for its skills from the party's TP: it uses a skill only while the
// player's TP reaches the skill's TP cost (or the player's passive spares the TP), whatever the player's MP,
// and otherwise falls back on its plain attack.
#include "battle/act/action_t.h"
#include "battle/api/BattleServices.h"
#include "battle/logic/ai_action.h"
#include "battle/logic/npc_decision.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/range_table.h"
#include "battle/logic/skill_usability.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/HookRegistry.h"
#include "script/LuaScript.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ValetCosts_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
namespace unit = quillon::battle::unit;

constexpr int32_t squire = 0x200010F2, plain_attack = 0x22000001, costly_strike = 0x22000081,
                  wild_strike = 0x22000082;
// The passive kind that spares the party's TP.
constexpr int32_t tp_spared = 68;

// The demo's table with more rows appended.
std::string DemoRowsAnd(const std::string& file, const std::string& rows) {
    std::string json = battletest::DemoTableFile(file);
    json.erase(json.find_last_of(']'));
    return json + ", " + rows + "]";
}

class ValetCosts : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables();
        // The squire strikes, or (always, when it may) uses a strike that costs 8 MP and 5 TP; its second
        // kind of row the strike that takes all the TP but at least 5 (a negative cost).
        SetTable(u"btUnit", "unit",
                 DemoRowsAnd("btUnit.json", R"({"id": 536875250, "type": 1, "placement": 1, "grow_id": 1,
                                                "stats": [30, 10, 8, 6]})"));
        SetTable(u"btSkill", "skill",
                 DemoRowsAnd("btSkill.json", R"({"id": 570425473, "skill_word": 570425601,
                                                 "cost_bytes": [8, 5], "kind": 2, "parameters": [120],
                                                 "flag_bytes": [0, 0, 0, 32]},
                                                {"id": 570425474, "skill_word": 570425601,
                                                 "cost_bytes": [0, -5], "kind": 2, "parameters": [120],
                                                 "flag_bytes": [0, 0, 0, 32]})"));
        UseDemoRanges();
        quillon::battle::install();
        // TP up to 30, so the cases start from the values given.
        SetConfig({{3, "30"}, {4, "30"}});
        data::status().get().hp = 30.0;
        UsePictureFloor({"#########", "#1111111#", "#1111111#", "#1111111#", "#########"});
        player = AddPlayer(0x20000001, 5, 2);
        enemy = AddEnemy(0x20001001, 3, 1, 2);
    }
    void TearDown() override {
        Script::SetBattleDataBinder(nullptr);
        quillon::hooks::reset_all_hooks_for_testing();
        rangeinf_t::reset_table();
        BattleBench::TearDown();
    }
    // The squire's skills: the plain attack and the given strike, the strike always chosen when it may be.
    void SquireUses(int32_t strike) {
        SetTable(u"btMaster", "master",
                 DemoRowsAnd("btMaster.json", R"({"unit_id": 536875250, "skill0": 570425345, "from0": 1,
                                                  "to0": 100, "skill1": )" +
                                                  std::to_string(strike) + R"(, "from1": 1, "to1": 100,
                                                  "rest1": "0000c842"})"));
    }

    // The valet's decision as the non-player phase asks for it: the skill it used (0 when it did not act).
    int32_t Decide(unit::valet_unit_t& valet) {
        npc_phase_t phase(Battle(), *player);
        const npc_call_t call{phase.orders, phase.act_action, valet, 0, &phase.reference, 2, true, true};
        dispatch_npc_action(call, false);
        int32_t skill = 0;
        for (const auto& o : phase.orders)
            if (const auto* a = dynamic_cast<const act::action_t*>(o.get()); a && a->user.id == valet.id)
                std::memcpy(&skill, a->skill_row.data(), 4);
        return skill;
    }

    std::shared_ptr<unit::player_unit_t> player;
    std::shared_ptr<unit::enemy_unit_t> enemy;
};

TEST_F(ValetCosts, AValetUsesASkillOnlyWhileThePartysTpPaysForIt) {
    struct case_t {
        const char* name;
        int32_t strike;
        int32_t tp;
        bool spared;
        int32_t used;
    } cases[] = {
        {"TP to spare", costly_strike, 12, false, costly_strike},
        {"TP just enough", costly_strike, 5, false, costly_strike},
        {"TP one short: the plain attack", costly_strike, 4, false, plain_attack},
        {"TP one short but spared", costly_strike, 4, true, costly_strike},
        {"all the TP, at least 5: enough", wild_strike, 5, false, wild_strike},
        {"all the TP, at least 5: one short", wild_strike, 4, false, plain_attack},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        SquireUses(c.strike);
        auto valet = AddValet(squire, 4, 2);
        Battle().register_object(valet);
        // The player's MP never reaches the strike's 8: a valet's use does not ask for it.
        data::status().get().mp = 0;
        data::status().get().tp = c.tp;
        player->conditions_mutable().clear();
        if (c.spared)
            player->conditions_mutable().emplace(tp_spared, data::condition_entry_t{});
        ASSERT_EQ(player->has_passive(tp_spared), c.spared);
        ASSERT_EQ(player->tp(), c.tp);
        EXPECT_EQ(Decide(*valet), c.used);
        Battle().units.erase(valet->id);
    }
}

TEST_F(ValetCosts, TheValetsCostQuestionAsksOnlyTheTp) {
    SquireUses(costly_strike);
    auto valet = AddValet(squire, 4, 2);
    const uint8_t* strike = first_skill_row(costly_strike);
    ASSERT_NE(strike, nullptr);
    data::status().get().mp = 0;
    data::status().get().tp = 5;
    EXPECT_TRUE(can_valet_afford_skill(*valet, strike));
    EXPECT_FALSE(can_afford_skill(*player, strike)) << "the player would pay the MP as well";
    data::status().get().tp = 4;
    EXPECT_FALSE(can_valet_afford_skill(*valet, strike));
}

} // namespace

} // namespace ValetCosts_test
