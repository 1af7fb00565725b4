// The saved form of battle units: the keys a unit writes, the construction record read back with its
// defaults, fresh ids, hugs re-made between the new ids, and the unit kind chosen by the type word.
#include "battle/system/btSystem.h"
#include "battle/unit/controllers.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/unit_restore.h"
#include "data/MasterTables.h"
#include "qlib/qdlDeserialize.h"
#include "qlib/qdlTaggedWriter.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/SavedForm.h"

#include <gtest/gtest.h>

namespace SavedObjects_test {

namespace {

using namespace quillon;
using namespace quillon::battle::unit;
using battletest::BenchUnit;

class SavedObjects : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit",
                 R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]}])");
        context.state = &Battle();
        context.id_counter = Battle().shared_counter.get();
        context.make_player = [this](const unit_init_t& init) { return Made("player", init); };
        context.make_valet = [this](const unit_init_t& init, const valet_saved_t& v) {
            valet = v;
            return Made("valet", init);
        };
        context.make_enemy = [this](const unit_init_t& init, const std::vector<uint8_t>& state) {
            npc_state = state;
            return Made("enemy", init);
        };
    }
    std::shared_ptr<unit_t> Made(const char* kind, const unit_init_t& init) {
        made.push_back(kind);
        auto unit = std::make_shared<BenchUnit>(init);
        Battle().units[unit->id] = unit;
        return unit;
    }
    // One saved unit object from JSON.
    data::tagged_value_t Object(const std::string& json) {
        saved = std::make_unique<battletest::SavedForm>(battletest::SavedForm::FromJson(json));
        return saved->root();
    }
    const uint8_t* Row() { return info::unit_row(0x20000011)->data(); }

    restore_context_t context;
    std::vector<std::string> made;
    valet_saved_t valet;
    std::vector<uint8_t> npc_state;
    std::unique_ptr<battletest::SavedForm> saved;
};

TEST_F(SavedObjects, MissingKeysTakeTheirDefaults) {
    int32_t counter = 5;
    const unit_init_t init =
        load_unit_init(&Battle(), counter, Row(), Object(R"({"unit": 3, "x": 4})"), 0x100);
    EXPECT_EQ(init.id, 0x20000005);
    EXPECT_EQ(counter, 6);
    EXPECT_EQ(init.position, (stratum::grid_point{4, 0}));
    EXPECT_EQ(init.dir, 4);
    EXPECT_EQ(init.seeds[0], 0u);
    EXPECT_EQ(init.seeds[1], 0x0139408Du);
    EXPECT_EQ(init.general, 0);
    EXPECT_FALSE(init.hug);
    EXPECT_FALSE(init.ai);

    const unit_init_t odd = load_unit_init(
        &Battle(), counter, Row(), Object(R"({"x": "7", "z": 2, "dir": 1.5, "seeds": [1], "general": [9],
                                                      "hug2": [1, 2, "x"]})"),
        0x100);
    EXPECT_EQ(odd.position, (stratum::grid_point{0, 2}));
    EXPECT_EQ(odd.dir, 4);
    EXPECT_EQ(odd.seeds[1], 0x0139408Du);
    EXPECT_EQ(odd.general, 9);
    ASSERT_TRUE(odd.hug);
    EXPECT_EQ(odd.hug->holder_id, 1);
    EXPECT_EQ(odd.hug->held_id, 2);
    EXPECT_EQ(odd.hug->dir, -1);
    EXPECT_EQ(odd.hug->pos_now, (stratum::grid_point{-1, -1}));
    EXPECT_EQ(odd.hug->pos_start, (stratum::grid_point{-2, -2}));
    EXPECT_EQ(odd.hug->holder_start, (stratum::grid_point{-1, -1}));
}

TEST_F(SavedObjects, TheTypeWordChoosesTheKind) {
    struct Case {
        uint32_t type;
        const char* kind;
    };
    for (const Case& c :
         {Case{0x100, "enemy"}, Case{0x2, "valet"}, Case{0x1, "player"}, Case{0x0, "enemy"}}) {
        made.clear();
        const std::string json = R"({"unit": 1, "type": )" + std::to_string(c.type) +
                                 R"(, "valet": [7, true, 3], "npc": {"$binary": "0102"}})";
        ASSERT_TRUE(restore_unit(context, Object(json), Row())) << c.type;
        EXPECT_EQ(made, std::vector<std::string>{c.kind}) << c.type;
    }
    EXPECT_EQ(npc_state, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(valet.order_key, 7u);
    EXPECT_TRUE(valet.panel_flag);
    EXPECT_EQ(valet.valet_key, 3);
    restore_unit(context, Object(R"({"type": 2})"), Row());
    EXPECT_EQ(valet.order_key, 0xFFFFFFFEu);
    EXPECT_FALSE(valet.panel_flag);
}

TEST_F(SavedObjects, ARoundTripGivesNewIdsAndReMakesTheHug) {
    auto holder = AddUnit(0x20000011, 4, 2, 0x100);
    auto held = AddUnit(0x20000011, 5, 2, 0x100);
    held->dir = 3;
    held->general = -4;
    held->get_ai()->word_9 = 12;
    make_hug(*holder, *held);
    held->hug->pos_now = {6, 2};
    const battletest::SavedForm saved_holder(*holder), saved_held(*held);
    EXPECT_EQ(saved_held.root().member("hug2").size(), 9u);
    EXPECT_TRUE(saved_holder.root().member("hug2").empty());

    auto new_held = restore_unit(context, saved_held.root(), Row());
    auto new_holder = restore_unit(context, saved_holder.root(), Row());
    ASSERT_TRUE(new_held && new_holder);
    EXPECT_NE(new_held->id, held->id);
    EXPECT_EQ(new_held->area, held->area);
    EXPECT_EQ(new_held->dir, 3);
    EXPECT_EQ(new_held->general, -4);
    EXPECT_EQ(new_held->seeds.state(), held->seeds.state());
    ASSERT_TRUE(new_held->ai);
    EXPECT_EQ(new_held->ai->word_9, 12);
    EXPECT_EQ(new_held->ai->unit, new_held.get());
    relink_all({new_held, new_holder}, {{held->id, new_held->id}, {holder->id, new_holder->id}});
    ASSERT_TRUE(new_held->hug);
    EXPECT_EQ(new_held->hug->holder_id, new_holder->id);
    EXPECT_EQ(new_held->hug->pos_now, (stratum::grid_point{6, 2}));
    EXPECT_EQ(chained_object(*new_holder), new_held);
    EXPECT_EQ(battletest::SavedForm(*new_held).bytes().size(), saved_held.bytes().size());
}

} // namespace

} // namespace SavedObjects_test
