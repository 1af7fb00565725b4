// The DP gauge: a gain by the rate of the next threshold up to the maximum, the deviltry skills it opens, a
// negative DP counting 0, the decay that needs a reference unit and sends the reference units away below 1,
// and a gain shown inside an action or as orders.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/suborders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/dp_gauge.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DpGauge_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
namespace act = quillon::battle::act;

constexpr int32_t flame = 0x23000001, frost = 0x23000002, storm = 0x23000003;

std::string Narrow(const basic_string_t<char16_t>& text) {
    std::string out;
    for (const char16_t* p = text.c_str(); p && *p; ++p)
        out.push_back(char(*p));
    return out;
}

class DpGauge : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        data::status();
        SetTable(u"btUnit", "unit", R"([{"id": 10, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 120, "type": 2, "placement": 1, "stats": [10, 1, 1, 1]}])");
        // Costs 10, 20 and 30 reached at 5, 10 and 20: rates 2, 2 and 1.
        SetTable(u"btSkill", "skill", R"([{"id": 587202561, "cost": 10, "record_order": 1},
            {"id": 587202562, "cost": 20, "record_order": 2}, {"id": 587202563, "cost": 30, "record_order": 3}])");
        SetTable(u"btDeviltry", "deviltry",
                 R"([{"skill_id": 587202561, "threshold": 1, "second_threshold": 5},
            {"skill_id": 587202562, "threshold": 1, "second_threshold": 10},
            {"skill_id": 587202563, "threshold": 1, "second_threshold": 20}])");
        files.set(u"btText", testsupport::tagged_from_json(R"({"1": {"587202561": "Flame",
            "587202562": "Frost", "587202563": "Storm"}, "2": {"140": "<skill> is ready."}})"));
        btText::reset();
        btText::install_text_source();
        battle::battle_globals().drop_caches();
        player = AddPlayer(10, 2, 2);
        Battle().register_object(player);
    }
    void TearDown() override {
        battle::battle_globals().drop_caches();
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    static void SetDp(float dp) { data::status().edit().carried = dp; }
    static float Dp() { return data::status().get().carried; }

    std::shared_ptr<battle::unit::player_unit_t> player;
};

TEST_F(DpGauge, GainsByTheNextThresholdsRateUpToTheMaximum) {
    struct Case {
        const char* what;
        float before;
        int32_t amount;
        bool changed;
        int32_t after;
        std::vector<int32_t> opened;
    };
    const Case cases[] = {
        {"below the first threshold", 0.0f, 3, true, 6, {}},
        {"crossing two thresholds", 8.0f, 8, true, 24, {flame, frost}},
        {"a negative DP counts 0", -5.0f, 1, true, 2, {}},
        {"past the last threshold, at its rate", 25.0f, 2, true, 27, {}},
        {"held at the maximum", 28.0f, 9, true, 30, {storm}},
        {"at the maximum nothing changes", 30.0f, 5, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDp(c.before);
        const dp_result_t r = add_dp(*player, c.amount);
        EXPECT_EQ(r.changed, c.changed);
        EXPECT_EQ(r.dp, c.after);
        EXPECT_EQ(r.opened, c.opened);
        if (c.changed) {
            EXPECT_EQ(int32_t(Dp()), c.after);
        }
    }
}

TEST_F(DpGauge, DecayNeedsAReferenceUnitAndSendsThemAwayBelowOne) {
    auto ally = AddUnit<battletest::BenchUnit>(120, 3, 2, 0x02);
    Battle().register_object(ally);
    SetDp(1.5f);
    auto [gone, ran] = decay_dp(Battle());
    EXPECT_FALSE(ran);
    EXPECT_FLOAT_EQ(Dp(), 1.5f) << "no reference unit: unchanged";
    ally->data_flag = true;
    SetDp(2.5f);
    std::tie(gone, ran) = decay_dp(Battle());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(gone.empty());
    EXPECT_FLOAT_EQ(Dp(), 1.5f);
    std::tie(gone, ran) = decay_dp(Battle());
    EXPECT_FLOAT_EQ(Dp(), 0.5f);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].get(), ally.get());
    std::tie(gone, ran) = decay_dp(Battle());
    EXPECT_FLOAT_EQ(Dp(), 0.0f) << "never below 0";
    EXPECT_EQ(gone.size(), 1u);
}

TEST_F(DpGauge, AGainShownInsideAnActionAndAsOrders) {
    SetDp(8.0f);
    act::action_t outside;
    show_dp_gain(outside, 8);
    EXPECT_TRUE(outside.suborders.empty()) << "an action of no battle shows nothing";
    EXPECT_FLOAT_EQ(Dp(), 8.0f);
    act::action_t action;
    action.state = &Battle();
    show_dp_gain(action, 8);
    ASSERT_EQ(action.suborders.size(), 4u) << "the gauge, two lines and one flash";
    auto* gauge = dynamic_cast<act::show_dp_t*>(action.suborders[0].get());
    ASSERT_TRUE(gauge);
    EXPECT_EQ(gauge->dp, 24);
    auto* line = dynamic_cast<act::show_log_t<8>*>(action.suborders[1].get());
    ASSERT_TRUE(line);
    EXPECT_EQ(Narrow(line->text), "[ff80ff]Flame[] is ready.");
    EXPECT_TRUE(dynamic_cast<act::flash_unit_so*>(action.suborders[3].get()));
    // At the maximum nothing shows.
    SetDp(30.0f);
    act::action_t full;
    full.state = &Battle();
    show_dp_gain(full, 8);
    EXPECT_TRUE(full.suborders.empty());

    SetDp(25.0f);
    order_list_t orders;
    change_dp_gain(orders, *player, 5, nullptr);
    ASSERT_EQ(orders.size(), 3u) << "the gauge order, a free line and one flash";
    auto* change = dynamic_cast<act::change_dp_t*>(orders[0].get());
    ASSERT_TRUE(change);
    EXPECT_EQ(change->dp, 30);
    EXPECT_EQ(change->unit, player->id);
    EXPECT_TRUE(dynamic_cast<act::log_t*>(orders[1].get()));
    EXPECT_TRUE(dynamic_cast<act::flash_unit_t*>(orders[2].get()));

    // The gauge order of a pair lists both units.
    order_list_t pair;
    make_change_dp(*player, player.get(), -3, pair);
    auto* both = dynamic_cast<act::change_dp_t*>(pair[0].get());
    EXPECT_EQ(both->unit, 0);
    EXPECT_EQ(both->units, (std::vector<int32_t>{player->id, player->id}));
    EXPECT_EQ(both->dp, 0);
}

} // namespace

} // namespace DpGauge_test
