// Thirty turn starts of the demo party (the player and its valet from the demo's tables): hunger draining
// the TP, regeneration with the player's regeneration passive, and a poison on each for a few turns. Every
// turn's life, accumulators, TP, hunger and the kinds of the orders made, in a stored list.
#include "battle/act/order_t.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/turn_start.h"
#include "battle/system/btSystem.h"
#include "battle/unit/controllers.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>

namespace TurnStartGolden_test {

namespace {

using namespace quillon::battle::logic;
namespace data = quillon::data;

constexpr int32_t player_row = 10, valet_row = 0x20000001, poison = 0x24000001;

// An order's class name without its namespaces.
std::string KindOf(const quillon::battle::act::order_t& order) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(order).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(order).name();
    std::free(name);
    const size_t colon = text.rfind("::");
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

double Remaining(const quillon::battle::unit::unit_t& unit, int32_t id) {
    for (const auto& [kind, entry] : unit.conditions())
        if (entry.source == id)
            return entry.value;
    return 0.0;
}

class TurnStartGolden : public battletest::BattleBench {};

TEST_F(TurnStartGolden, ThirtyTurnStartsOfTheDemoParty) {
    UseDemoTables({{u"btUnit", "unit"},
                   {u"btMaster", "master"},
                   {u"btSkill", "skill"},
                   {u"btPassive", "passive"},
                   {u"btCondition", "condition"},
                   {u"btGrow", "grow"}});
    SetConfig({{3, "100"},
               {4, "100"},
               {107, "0.05"},
               {108, "20"},
               {109, "10"},
               {111, "200"},
               {112, "200"},
               {113, "1.0"},
               {114, "0.5"},
               {115, "10000"}});
    std::vector<int32_t> variables(40, 0);
    variables[0] = player_row; // the party's passives are the player's row's
    SetVariables(variables);
    UsePictureFloor({"#######", "#11111#", "#11111#", "#11111#", "#######"});
    data::add_valet(valet_row, 1);
    auto player = AddPlayer(player_row, 2, 2);
    auto valet = AddValet(valet_row, 3, 2);
    Battle().register_object(valet); // the party's valets are registered, as the valet call does
    data::status().edit().tp = 23;
    player->set_life(player->max_life() - 12.0, false);
    valet->set_life(valet->max_life() - 8.0, false);
    const std::optional<quillon::info::conditioninf_t> poisoned = quillon::info::condition_row(poison);
    ASSERT_TRUE(poisoned);

    std::ostringstream text;
    text << std::fixed << std::setprecision(4);
    text << "player max " << player->max_life() << " valet max " << valet->max_life() << "\n";
    for (int32_t turn = 1; turn <= 30; ++turn) {
        if (turn == 4)
            add_condition_to_unit(*player, poisoned->data(), 0, 5, 0, nullptr);
        if (turn == 12)
            add_condition_to_unit(*valet, poisoned->data(), 0, 4, 0, nullptr);
        order_list_t orders = begin_player_turn_full(Battle());
        process_valet_turn_start(*valet, orders, nullptr, true);
        text << turn << ": player " << player->life() << " store " << player->get_log().life_store << " tp "
             << data::status().get().tp << " hunger " << Battle().general.accumulator << " poison "
             << Remaining(*player, poison) << " | valet " << valet->life() << " store "
             << valet->get_log().life_store << " poison " << Remaining(*valet, poison) << " |";
        for (const auto& order : orders)
            text << " " << KindOf(*order);
        text << "\n";
    }
    floortest::ExpectGoldenText("turn_starts_demo_party.txt", text.str());
}

} // namespace

} // namespace TurnStartGolden_test
