// The refine and the append on the acting unit's equipped items: a refine past the cap stores the cap, an
// item at the cap logs and touches nothing, a negative refine lowers it silently, no matching item answers
// false; the append rolls onto every equipped weapon with a line each and does nothing when switched off.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/btText.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/item_actions.h"
#include "battle/logic/fighter_t.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
namespace btText = quillon::btText;

constexpr int32_t wearer = 0x20000011, sword = 0x23000101, mail = 0x23000102;

class ItemActions : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 587202817, "type": 7}, {"id": 587202818, "type": 8}])");
        files.set(u"btText",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btText.json")));
        btText::reset();
        UsePictureFloor({"#####", "#111#", "#####"});
        data::item_section(data::item_list_id_t::items).get_for_change().items.clear();
        unit = AddUnit(wearer, 1, 1, 0x01);
    }
    void TearDown() override {
        data::item_section(data::item_list_id_t::items).get_for_change().items.clear();
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    data::item_t& Give(int32_t id, int32_t owner, int32_t level) {
        data::item_t item;
        item.id = id;
        item.info = data::item_row_of(id);
        item.flags = data::item_flag::unique | data::item_flag::identified;
        item.owner() = owner;
        item.level() = level;
        auto& items = data::item_section(data::item_list_id_t::items).get_for_change().items;
        items.push_back(item);
        return items.back();
    }
    bool Run(int32_t kind, int32_t word32, int32_t word36) {
        fighter_t actor(unit);
        std::array<uint8_t, 88> row{};
        std::memcpy(row.data() + 28, &kind, 4);
        std::memcpy(row.data() + 32, &word32, 4);
        std::memcpy(row.data() + 36, &word36, 4);
        auto action = make_action(&record, &actor, &identified, nullptr, row.data(), nullptr);
        fighters_t none;
        return dynamic_cast<has_global_before_compute_t&>(*action).before_compute(none);
    }
    size_t Lines() {
        size_t n = 0;
        for (const auto& order : record.suborders)
            n += dynamic_cast<act::show_log_t<4>*>(order.get()) != nullptr;
        return n;
    }
    const data::item_t& At(size_t i) {
        return data::item_section(data::item_list_id_t::items).get().items.at(i);
    }

    std::shared_ptr<battletest::BenchUnit> unit;
    act::action_t record;
    std::set<int32_t> identified;
};

TEST_F(ItemActions, ARefineStopsAtTheCapAndSaysByHowMuch) {
    SetConfig({{10, "12"}});
    Give(mail, wearer, 3);
    Give(sword, 0, 3); // not worn
    Give(sword, wearer, 9);
    EXPECT_TRUE(Run(14, 5, 7));
    EXPECT_EQ(At(2).level(), 12) << "9 + 5 stops at the cap";
    EXPECT_EQ(At(1).level(), 3);
    EXPECT_EQ(Lines(), 1u);

    struct case_t {
        int32_t amount, start, end;
        size_t lines;
        const char* why;
    } cases[] = {{4, 12, 12, 0, "at the cap: nothing to say"}, {-4, 12, 8, 0, "lowered silently"}};
    for (const case_t& c : cases) {
        record.suborders.clear();
        data::item_section(data::item_list_id_t::items).get_for_change().items[2].level() = c.start;
        const uint32_t before = data::revision();
        EXPECT_TRUE(Run(14, c.amount, 7)) << c.why;
        EXPECT_EQ(At(2).level(), c.end) << c.why;
        EXPECT_EQ(Lines(), c.lines) << c.why;
        EXPECT_EQ(data::revision() != before, c.start != c.end) << c.why;
    }
    EXPECT_FALSE(Run(14, 1, 9)) << "no worn item of the type";
}

TEST_F(ItemActions, TheAppendRollsOntoEveryWornWeapon) {
    Give(sword, wearer, 0);
    Give(mail, wearer, 0);
    Give(sword, wearer, 0);
    EXPECT_TRUE(Run(15, 41, 0));
    EXPECT_EQ(Lines(), 0u) << "switched off";
    EXPECT_TRUE(Run(15, 41, 1));
    EXPECT_EQ(Lines(), 2u) << "one line per weapon";
    EXPECT_TRUE(At(0).has_append(41) || (At(0).flags & data::item_flag::lock));
}

} // namespace
