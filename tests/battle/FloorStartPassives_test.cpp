// Items in the party's bag that the player's passives turn into other items at a floor's start: the change
// drawn on the item stream by each item's chance (certain and impossible chances draw nothing), a missing
// target row that changes nothing, an identified change logged with the first one's sound, an unidentified
// one changed silently, and the chance growing for the next floor up to its cap.
#include "battle/api/BattleServices.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/logic/btFloorStart.h"
#include "battle/logic/btPlayerSetup.h"
#include "battle/state/btText.h"
#include "battle/system/btOpening.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace FloorStartPassives_test {

namespace {

using namespace quillon;
using namespace quillon::battle;

class FloorStartPassives : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        SetTable(u"btUnit", "unit", R"([
            {"id": 10, "type": 1, "placement": 1, "stats": [30, 10, 8, 6]},
            {"id": 201, "type": 6, "item_flags": 1}, {"id": 202, "type": 6, "item_flags": 1},
            {"id": 204, "type": 6, "item_flags": 1}, {"id": 205, "type": 6},
            {"id": 206, "type": 6, "item_flags": 1}, {"id": 207, "type": 6, "item_flags": 1}])");
        // The party's passives: 201 and 205 and 206 turn into 202; 204 into a row that does not exist; one
        // without a subject.
        SetTable(u"btPassive", "passive", R"([
            {"source_id": 738197505, "passive_id": 1, "kind": 110, "target": 201, "second": 202, "add": 5, "multiply": 30},
            {"source_id": 738197505, "passive_id": 2, "kind": 110, "target": 204, "second": 999, "add": 5, "multiply": 30},
            {"source_id": 738197505, "passive_id": 3, "kind": 110, "target": 205, "second": 202, "add": 5, "multiply": 30},
            {"source_id": 738197505, "passive_id": 4, "kind": 110, "target": 206, "second": 202, "add": 5, "multiply": 30},
            {"source_id": 738197505, "passive_id": 5, "kind": 110, "target": 0, "second": 202, "add": 5, "multiply": 30}])");
        files.set(u"btText", testsupport::tagged_from_json(R"({"2": {"209": "<item> changed."}})"));
        btText::reset();
        btText::install_text_source();
        Script::SetBattleDataBinder(&bind_battle_script);
        Start({});
        UsePictureFloor({"######", "#1111#", "#1111#", "######"});
        data::set_ivalue(0, 10);
        ASSERT_TRUE(create_battle(false, false));
        logic::create_player(*current_battle(), 10, {2, 1}, 4, 5);
    }
    void TearDown() override {
        release_battle_process();
        Script::SetBattleDataBinder(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    static data::item_t Stack(int32_t id, int32_t count, float chance) {
        data::item_t item;
        item.id = id;
        item.info = data::item_row_of(id);
        item.stack() = count;
        item.set_rot(chance);
        return item;
    }
    void Step(int n) {
        for (int i = 0; i < n; ++i) {
            system_t& b = *current_battle();
            inputter::state_t step;
            step.running = true;
            step.dt = step.running_dt = 0.1;
            b.advancers->sort_if_stale();
            b.advancers->for_each(step);
        }
    }
    std::vector<std::u16string> Logged() {
        std::vector<std::u16string> out;
        for (const auto& entry : current_battle()->presentation->implement->cockpit_raw->log_history())
            out.emplace_back(entry.text.c_str());
        return out;
    }
};

TEST_F(FloorStartPassives, ItemsChangeByTheirChanceAndTheChanceGrows) {
    struct Case {
        data::item_t item;
        int32_t id_after;
        float chance_after;
    };
    const std::vector<Case> cases = {
        {Stack(201, 1, 100.0f), 202, 0.0f},  // certain: changes, logged
        {Stack(201, 1, 0.0f), 201, 5.0f},    // impossible: stays, grows by 5
        {Stack(204, 1, 100.0f), 204, 30.0f}, // no target row: stays; 105 capped at 30
        {Stack(204, 1, 10.0f), 204, 15.0f},  // 10 may draw but nothing changes
        {Stack(204, 1, 0.5f), 204, 5.5f},
        {Stack(205, 2, 150.0f), 202, 0.0f}, // unidentified: changes silently
        {Stack(206, 3, 100.0f), 202, 0.0f}, // two identified stacks: two lines, one sound
        {Stack(206, 1, 100.0f), 202, 0.0f},
        {Stack(207, 1, 100.0f), 207, 100.0f}, // no passive names it
    };
    data::item_list_t& bag = data::sections().items.edit();
    bag.items.clear();
    for (const Case& c : cases)
        bag.items.push_back(c.item);
    const uint64_t item_stream = current_battle()->rng_item.state();

    EXPECT_TRUE(logic::floor_start_passives(*current_battle()));
    const data::item_list_t& after = data::sections().items.get();
    ASSERT_EQ(after.items.size(), cases.size());
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(after.items[k].id, cases[k].id_after);
        EXPECT_EQ(after.items[k].rot(), cases[k].chance_after);
        EXPECT_EQ(after.items[k].stack(), cases[k].item.stack()) << "a stack changes whole";
    }
    EXPECT_EQ(after.items[0].info, data::item_row_of(202));
    EXPECT_NE(current_battle()->rng_item.state(), item_stream) << "only the 10 percent chance drew";
    Step(5);
    const std::vector<std::u16string> lines = Logged();
    ASSERT_EQ(lines.size(), 3u);
    const auto with_count = std::count_if(lines.begin(), lines.end(),
                                          [](const std::u16string& l) { return l.find(u" x3") != l.npos; });
    EXPECT_EQ(with_count, 1) << "the stack of three names its count";
}

TEST_F(FloorStartPassives, NothingChangesWithoutAPlayerOrWithTheFloorFlag) {
    data::item_list_t& bag = data::sections().items.edit();
    bag.items = {Stack(201, 1, 100.0f)};
    *current_battle()->saved_value = 1 << 10;
    EXPECT_FALSE(logic::floor_start_passives(*current_battle()));
    EXPECT_EQ(data::sections().items.get().items[0].id, 201);
    *current_battle()->saved_value = 0;
    current_battle()->units.clear();
    current_battle()->cached_player.reset();
    EXPECT_FALSE(logic::floor_start_passives(*current_battle()));
    EXPECT_EQ(Eval("return BTL_OnInitializedFloor()"), "");
}

} // namespace

} // namespace FloorStartPassives_test
