// The item change: the used item found at its place or, when the list moved, by its id; one step of the
// change stream per use picking among the rows that may come of a change; both kinds known afterwards; the
// log line naming the old item or only the new one; the refusals without an item or candidates.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/item_change.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/Items.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace ItemChange_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace btText = quillon::btText;
namespace data = quillon::data;
namespace info = quillon::info;

constexpr int32_t hero = 0x20000011;
constexpr int32_t pebble = 0x02000001, candy = 0x02000002, cake = 0x02000003, tart = 0x02000004;

class ItemChange : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        // Candy, cake and tart may come of a change (bit 1 of byte 74); the pebble may not.
        SetTable(u"btUnit", "unit", R"([
            {"id": 33554433, "type": 11, "stack_limit": 9},
            {"id": 33554434, "type": 6, "stack_limit": 9, "flags74": 2},
            {"id": 33554435, "type": 6, "stack_limit": 9, "flags74": 6},
            {"id": 33554436, "type": 6, "stack_limit": 9, "flags74": 2},
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 20, 10, 5], "flags70": 32}])");
        files.set(u"btText", testsupport::tagged_from_json(R"({
            "1": {"33554433": "Pebble", "33554434": "Candy", "33554435": "Cake", "33554436": "Tart"},
            "2": {"248": "It became <item>.", "249": "<item> became <item2>."}})"));
        btText::reset();
        btText::install_text_source();
        UsePictureFloor({"#####", "#111#", "#####"});
        record.state = &Battle();
        row_.fill(0);
        const int32_t kind = 78;
        std::memcpy(row_.data() + 28, &kind, 4);
    }
    void TearDown() override {
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    std::vector<data::item_t>& Items() {
        return data::item_section(data::item_list_id_t::items).edit().items;
    }
    void Hold(int32_t id, int32_t count, bool with_row = true) {
        data::item_t item;
        item.id = id;
        if (with_row)
            if (const auto row = info::unit_row(id))
                item.info = row->data();
        item.stack() = count;
        Items().push_back(item);
    }
    bool Use(int32_t item_id, int32_t index, std::set<int32_t>* scratch = nullptr) {
        auto player = players_.empty() ? players_.emplace_back(AddPlayer(hero, 1, 1)) : players_.back();
        fighter_t actor(player);
        exec_request_t request = exec_request_t::for_listed_item(index, row_.data(), 0);
        request.item_id = item_id;
        std::unique_ptr<action_t> a =
            make_action(&record, &actor, scratch ? scratch : &identified, &request, row_.data(), nullptr);
        auto* hook = dynamic_cast<sweets_t*>(a.get());
        EXPECT_NE(hook, nullptr);
        fighters_t fighters{&actor};
        return hook && hook->before_compute(fighters);
    }
    std::u16string LastLine() const {
        for (auto it = record.suborders.rbegin(); it != record.suborders.rend(); ++it)
            if (auto* line = dynamic_cast<act::show_log_t<4>*>(it->get()))
                return line->text.c_str();
        return {};
    }

    act::action_t record;
    std::set<int32_t> identified;
    std::array<uint8_t, 88> row_{};
    std::vector<std::shared_ptr<quillon::battle::unit::player_unit_t>> players_;
};

TEST_F(ItemChange, TheUsedItemTurnsIntoACandidateDrawnWithOneStepOfItsStream) {
    Hold(candy, 1);
    Hold(pebble, 3);
    data::dungeon().edit().seed[item_change_seed] = quillon::Xorshift::xorshift_t<32>(0x1234567u);
    quillon::Xorshift::xorshift_t<32> expected(0x1234567u);
    const uint32_t drawn = expected.next();
    const int32_t candidates[3] = {candy, cake, tart};
    const int32_t chosen = candidates[drawn % 3];

    // The list moved since the request: index 0 is the candy, the pebble is found by its id.
    std::set<int32_t> scratch;
    ASSERT_TRUE(Use(pebble, 0, &scratch));
    EXPECT_EQ(data::dungeon().get().seed[item_change_seed].x, expected.x) << "one step per use";
    ASSERT_EQ(Items().size(), 2u);
    EXPECT_EQ(Items()[0].id, candy) << "the candy at the stale place is left alone";
    EXPECT_EQ(Items()[1].id, chosen);
    ASSERT_NE(Items()[1].info, nullptr);
    EXPECT_EQ(info::unitinf_t(Items()[1].info).id(), chosen);
    EXPECT_TRUE(Items()[1].flags & data::item_flag::identified);
    EXPECT_FALSE(Items()[1].flags & data::item_flag::unidentified);
    EXPECT_TRUE(scratch.count(pebble) && scratch.count(chosen)) << "both kinds newly identified";
    const std::u16string line = LastLine();
    EXPECT_NE(line.find(u" became "), std::u16string::npos);
    EXPECT_NE(line.find(u" x3"), std::u16string::npos) << "the new name with its count";

    // A second use draws once more and no longer reports the kinds as new.
    scratch.clear();
    ASSERT_TRUE(Use(chosen, 1, &scratch));
    expected.next();
    EXPECT_EQ(data::dungeon().get().seed[item_change_seed].x, expected.x);
    EXPECT_FALSE(scratch.count(pebble));
}

TEST_F(ItemChange, AnItemWithoutARowLogsOnlyItsNewName) {
    Hold(pebble, 1, false);
    ASSERT_TRUE(Use(pebble, 0));
    EXPECT_EQ(LastLine().rfind(u"It became ", 0), 0u);
}

TEST_F(ItemChange, NothingChangesWithoutAnItemOrACandidate) {
    Hold(pebble, 1);
    const uint32_t before = data::dungeon().get().seed[item_change_seed].x;
    EXPECT_FALSE(Use(0, 0)) << "no item named";
    EXPECT_FALSE(Use(tart, 0)) << "not held";
    SetTable(u"btUnit", "unit", R"([{"id": 33554433, "type": 11},
        {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 20, 10, 5], "flags70": 32}])");
    EXPECT_FALSE(Use(pebble, 0)) << "no row may come of a change";
    EXPECT_EQ(Items()[0].id, pebble);
    EXPECT_EQ(data::dungeon().get().seed[item_change_seed].x, before);
    EXPECT_TRUE(record.suborders.empty());
}

} // namespace

} // namespace ItemChange_test
