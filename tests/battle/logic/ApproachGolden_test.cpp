// Fifty approach decisions of an enemy chasing the player across a generated floor: the result, the cell and
// facing after each decision and the enemy's first stream, in a stored list.
#include "battle/logic/area_approach.h"
#include "battle/stratum/grid.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace ApproachGolden_test {

namespace {

using namespace quillon::battle::logic;
namespace stratum = quillon::stratum;

constexpr int32_t walker = 0x20000011;

class ApproachGolden : public battletest::BattleBench {};

TEST_F(ApproachGolden, FiftyDecisionsOfAChasingEnemy) {
    SetTable(u"btUnit", "unit", R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]}])");
    testsupport::LogCapture quiet;
    UseSeedFloor(floortest::seed_of(0x9E3779B9u, 0x7F4A7C15u, 0xF39CC060u, 0x5CEDC834u), 0, 0);
    std::vector<int32_t> rooms;
    for (int32_t k = 0; k < 64 && !stratum::room_at(k).empty(); ++k)
        rooms.push_back(k);
    ASSERT_GE(rooms.size(), 2u);
    const stratum::grid_point start = stratum::cell_point(stratum::room_at(rooms.front()).front());
    const stratum::grid_point goal = stratum::cell_point(stratum::room_at(rooms.back()).back());
    auto player = AddPlayer(walker, goal.x, goal.y);
    auto enemy = AddUnit(walker, start.x, start.y, 0x100);
    enemy->ai = std::make_shared<ai_t>(*enemy);

    std::ostringstream text;
    text << "player " << goal.x << "," << goal.y << " enemy " << start.x << "," << start.y << "\n";
    for (int32_t step = 1; step <= 50; ++step) {
        order_list_t orders;
        const int32_t room = stratum::cell_link_at(enemy->area.low);
        const int32_t result =
            approach_unit(orders, *enemy, 1, false, false, false, room, *player, nullptr, nullptr);
        quillon::Xorshift::xorshift_t<64> copy = enemy->ai->streams[0];
        text << step << ": " << result << " at " << enemy->area.low.x << "," << enemy->area.low.y
             << " facing " << enemy->dir << " orders " << orders.size() << " stream " << copy.next() << "\n";
    }
    floortest::ExpectGoldenText("approach_decisions.txt", text.str());
}

} // namespace

} // namespace ApproachGolden_test
