// Where the player's view is brought up to date outside a move: the life gauge drawn again and the end of an
// item worn or used in place both refresh it first, so the player's own state bits reach the floor's union.
#include "battle/io/btIo.h"
#include "battle/logic/move_scope.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/ControllerBench.h"

#include <gtest/gtest.h>

#include <functional>

namespace btMarkerRefresh_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using battletest::hero_row;

class MarkerRefresh : public battletest::ControllerBench {
  protected:
    void SetUp() override {
        ControllerBench::SetUp();
        SetTable(u"btUnit", "unit",
                 R"([{"id": 536870913, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]}])");
    }
};

TEST_F(MarkerRefresh, TheGaugeAndTheItemEpilogueRefreshThePlayersView) {
    struct Case {
        const char* what;
        std::function<void(io_t&)> run;
    };
    const Case cases[] = {{"the life gauge", [](io_t& view) { view.refresh_life_gauge(); }},
                          {"the item epilogue", [](io_t& view) { view.item_epilogue(1, nullptr, 0); }}};
    AddPlayer(hero_row, 3, 3);
    io_t view(&Battle(), &Make());
    condition_record_t& record = Battle().condition_record;
    int32_t bits = 0x01;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data::status().edit().cache_b = bits;
        c.run(view);
        EXPECT_EQ(logic::player_state_word(record), bits);
        EXPECT_EQ(record.combined & uint32_t(bits), uint32_t(bits));
        bits <<= 1;
    }
}

} // namespace

} // namespace btMarkerRefresh_test
