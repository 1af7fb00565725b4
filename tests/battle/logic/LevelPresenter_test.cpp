// How a level change after a defeat is shown: nothing for an unchanged level, the level-up record and the
// gain or loss text inside an action, and the level change and log orders outside one.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/hit_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/level_presenter.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LevelPresenter_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
namespace act = quillon::battle::act;

std::string Narrow(const basic_string_t<char16_t>& text) {
    std::string out;
    for (const char16_t* p = text.c_str(); p && *p; ++p)
        out.push_back(char(*p));
    return out;
}

class LevelPresenter : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        data::status();
        SetTable(u"btUnit", "unit", R"([{"id": 120, "type": 2, "placement": 1, "stats": [10, 1, 1, 1]}])");
        files.set(u"btText", testsupport::tagged_from_json(R"({"1": {"120": "Slime"},
            "2": {"3": "<unit> grew stronger.", "4": "<unit> grew weaker."}})"));
        btText::reset();
        btText::install_text_source();
    }
    void TearDown() override {
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
};

TEST_F(LevelPresenter, AnUnchangedLevelShowsNothing) {
    auto u = AddUnit<battletest::BenchUnit>(120, 2, 2, 0x100);
    act::action_t action;
    present_level(action, *u, {0, 1, 1}, 1, true, nullptr);
    EXPECT_TRUE(action.suborders.empty());
    order_list_t orders;
    subject_slot_t subject = nullptr;
    present_level_orders(orders, *u, {0, 1, 1}, subject, 1, true);
    EXPECT_TRUE(orders.empty());
}

TEST_F(LevelPresenter, GainsAndLossesInsideAnAction) {
    auto u = AddUnit<battletest::BenchUnit>(120, 2, 2, 0x100);
    u->level_value = 3;
    struct Case {
        int32_t kind;
        const char* text;
    };
    for (const Case c : {Case{1, "[ff8000]Slime[] grew stronger."}, Case{2, "[ff8000]Slime[] grew stronger."},
                         Case{-1, "[ff8000]Slime[] grew weaker."}}) {
        act::action_t action;
        present_level(action, *u, {c.kind, 3, 3}, 2, c.kind == 2, nullptr);
        ASSERT_EQ(action.suborders.size(), 2u) << c.kind;
        auto* record = dynamic_cast<act::show_levelup_t*>(action.suborders[0].get());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->unit, u->id);
        EXPECT_EQ(record->level, 3);
        EXPECT_EQ(record->levels, c.kind);
        EXPECT_EQ(record->pop_flag, c.kind == 2);
        EXPECT_EQ(record->pop_area, u->area);
        auto* line = dynamic_cast<act::show_log_t<8>*>(action.suborders[1].get());
        ASSERT_TRUE(line);
        EXPECT_EQ(Narrow(line->text), c.text);
    }
}

TEST_F(LevelPresenter, OutsideAnActionTheOrdersFollowTheSubjectRule) {
    auto u = AddUnit<battletest::BenchUnit>(120, 2, 2, 0x100);
    auto acting = AddUnit<battletest::BenchUnit>(120, 3, 2, 0x100);
    u->level_value = 4;
    order_list_t orders;
    subject_slot_t subject = acting.get();
    present_level_orders(orders, *u, {1, 4, 4}, subject, 3, false);
    ASSERT_EQ(orders.size(), 2u);
    auto* change = dynamic_cast<act::change_lv_t*>(orders[0].get());
    ASSERT_TRUE(change);
    EXPECT_EQ(change->level, 4);
    EXPECT_EQ(change->units, (std::vector<int32_t>{u->id, acting->id}));
    auto* log = dynamic_cast<act::log_t*>(orders[1].get());
    ASSERT_TRUE(log);
    EXPECT_EQ(Narrow(log->text), "[ff8000]Slime[] grew stronger.");
}

} // namespace

} // namespace LevelPresenter_test
