// The camp's item-target screens over the recording device: finding the used item from its hint, the
// appraisal that identifies and then spends, the extra screen's enhancement preview and refusals, the
// transfer rows outside and inside a battle with their dimmed labels, and the food-to-sweets rows.
#include "camp/target_menus.h"
#include "data/CampIo.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "platform/win32/byteorder.h"
#include "qlib/any.h"
#include "tests/support/camp/CampFixture.h"
#include "tests/support/camp/ItemFixtures.h"
#include "tests/support/qlib/DataFixtures.h"
#include "ui/widget/menu/menu.h"

#include <gtest/gtest.h>

namespace TargetScreens_test {

namespace {

using namespace quillon;
using camptest::row_spec_t;

const row_spec_t kLens{0x06200008, 6, 0x400, 1, 9, 1, 1}; // use kind 1: appraisal
const row_spec_t kStone{0x06200009, 6, 0x400, 2, 9, 1, 3};
const row_spec_t kHerb{0x02000001, 6, 0x400, 3, 9, 1};
const row_spec_t kSword{0x02000011, 7, 0x100, 5, 1, 1};
const row_spec_t kRing{0x02000031, 9, 0x300, 2, 0, 0};

// A camp view that records what the screens spend and may say a battle runs.
struct spending_io_t : camp::camp_io_t {
    bool is_battle() override { return battle; }
    // Each use is noted with whether it named the item before and after the change.
    int32_t consume_item_at(int32_t index, int32_t a, const data::item_t* b, const data::item_t* c) override {
        spent.push_back({index, b ? 1 : 0, c ? 1 : 0});
        return answer == 0 ? camp_io_t::consume_item_at(index, a, b, c) : answer;
    }
    int32_t use_skill_at(const data::item_t& floor, int32_t, const data::item_t* b,
                         const data::item_t* c) override {
        spent.push_back({-floor.id, b ? 1 : 0, c ? 1 : 0});
        return 6;
    }
    void identify_item(data::item_t& item) override { item.set_identified(true); }
    void notice(int32_t a, int32_t) override { notices.push_back(a); }
    bool battle = false;
    int32_t answer = 0;
    std::vector<std::array<int32_t, 3>> spent;
    std::vector<int32_t> notices;
};

class TargetScreenTest : public camptest::CampTest {
  protected:
    void SetUp() override {
        CampTest::SetUp();
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        for (const row_spec_t& r : {kLens, kStone, kHerb, kSword, kRing})
            rows.row(r);
        files.set(u"btUnit", rows.unit_table());
        // The stone raises a weapon's enhancement by two.
        files.set(u"btSkill", camptest::skill_table({{kStone.id, 14, {7, 2, 0}, {0, 0, 0}}}));
        io = std::make_shared<spending_io_t>();
        system = pre_shared::make_pre_shared<camp::system_t>(
            camp::system_t::setup_t{std::make_shared<camptest::test_facility_t>(), io});
        owner = pre_shared::make_pre_shared<camptest::plain_node_t>(system.get(), camp::node_t::path_t{});
    }
    void TearDown() override {
        nodes.clear();
        owner.reset();
        system.reset();
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        CampTest::TearDown();
    }
    data::item_list_t& Items() { return data::item_section(data::item_list_id_t::items).get_for_change(); }
    std::shared_ptr<camp::itemlike_menu_t> List(std::unique_ptr<camp::itemlike_plugin_t> plugin) {
        auto list = camp::make_item_list(system.get(), owner->path, std::move(plugin));
        nodes.push_back(list);
        return list;
    }
    static std::vector<std::shared_ptr<const camp::itemlike_data_t>> DataRows(camp::itemlike_menu_t& list) {
        std::vector<std::shared_ptr<const camp::itemlike_data_t>> out;
        list.menu->for_each_row([&](const any::CAny& v, menu2::CMenu2Item&, menu2::CMenu2Item*) {
            if (const auto* row = v.as_object<camp::data_row_t>())
                out.push_back(row->row);
            return true;
        });
        return out;
    }
    int32_t Decide(const camp::itemlike_data_t& row) {
        inputter::state_t state;
        state.fresh_input = true;
        static menu2::CMenu2Item item;
        return row.decide(*std::static_pointer_cast<camp::itemlike_menu_t>(nodes.back()), item, state, false);
    }
    std::vector<std::u16string>& Sounds() { return scenetest::recorded().sounds; }

    camptest::item_rows_t rows;
    testsupport::FakeDataFiles files;
    std::shared_ptr<spending_io_t> io;
    std::shared_ptr<camp::system_t> system;
    std::shared_ptr<camptest::plain_node_t> owner;
    std::vector<std::shared_ptr<camp::node_t>> nodes;
};

TEST(TargetScreens, ColourTagsAreDimmed) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"[ffff40]Herb", u"[888820]Herb"},
        {u"[FF0000]a[00ff00]b", u"[880000]a[008800]b"},
        {u"[]x", u"[]x"},
        {u"[ffg]x", u"[ffg]x"},
        {u"[12", u"[12"},
        {u"no tags", u"no tags"},
    };
    for (const auto& [text, dimmed] : cases)
        EXPECT_EQ(camp::dim_colour_tags(text), dimmed);
}

TEST_F(TargetScreenTest, TheUsedItemIsFoundFromItsHint) {
    Items().items = {rows.stack(kHerb, 1), rows.stack(kLens, 1), rows.stack(kHerb, 2), rows.stack(kLens, 1)};
    data::item_t floor = rows.stack(kLens, 1);
    EXPECT_EQ(camp::find_source_item(kLens.id, 2, nullptr), 3) << "from the hint on";
    EXPECT_EQ(camp::find_source_item(kLens.id, 1, nullptr), 1);
    EXPECT_EQ(camp::find_source_item(kLens.id, 9, nullptr), 1)
        << "a hint past the end searches from the start";
    EXPECT_EQ(camp::find_source_item(kStone.id, 0, nullptr), std::nullopt) << "gone";
    EXPECT_EQ(camp::find_source_item(0, 0, nullptr), std::nullopt);
    EXPECT_EQ(camp::find_source_item(0, 0, &floor), -1) << "an attached floor item";
}

TEST_F(TargetScreenTest, AnAppraisalIdentifiesAndThenSpends) {
    Items().items = {rows.unique(kRing, 0, 0, data::item_flag::unidentified), rows.stack(kLens, 1),
                     rows.unique(kSword)};
    auto list = List(std::make_unique<camp::appraise_menu_t::plugin_t>(system.get(), kLens.id, 1));
    auto shown = DataRows(*list);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[0]->is_enabled());
    EXPECT_FALSE(shown[1]->is_enabled()) << "known";
    EXPECT_FALSE(shown[0]->is_known_equipment()) << "no shortcut from a target screen";
    // The camp's view refuses to spend an appraisal item: the target stays identified.
    Sounds().clear();
    EXPECT_EQ(Decide(*shown[0]), -1);
    EXPECT_TRUE(Items().items[0].is_identified());
    EXPECT_EQ(Items().items.size(), 3u);
    EXPECT_EQ(Sounds(), std::vector<std::u16string>{u"se003"});
    ASSERT_EQ(io->spent.size(), 1u);
    EXPECT_EQ(io->spent[0], (std::array<int32_t, 3>{1, 0, 1}));
    // A view that spends it: the answer is the view's.
    Items().items[0].set_identified(false);
    io->answer = 4;
    Items().items.erase(Items().items.begin() + 1);
    Items().items.insert(Items().items.begin(), rows.stack(kLens, 1));
    EXPECT_EQ(Decide(*shown[0]), 4) << "the moved lens is still found";
    EXPECT_EQ(io->spent.back()[0], 0);
    Items().items.erase(Items().items.begin());
    EXPECT_EQ(Decide(*shown[0]), -1) << "the lens is gone";
}

TEST_F(TargetScreenTest, AFloorItemIsSpentThroughTheFloor) {
    Items().items = {rows.unique(kRing, 0, 0, data::item_flag::unidentified)};
    auto plugin = std::make_unique<camp::appraise_menu_t::plugin_t>(system.get(), 0, 0);
    plugin->attach_floor_item(rows.stack(kLens, 1));
    std::u16string caption;
    texts.grouped[{1, kLens.id}] = {u"Lens"};
    plugin->caption(caption);
    EXPECT_EQ(caption, u"Lens");
    auto list = List(std::move(plugin));
    EXPECT_EQ(Decide(*DataRows(*list)[0]), 6);
    EXPECT_EQ(io->spent.back(), (std::array<int32_t, 3>{-kLens.id, 0, 1}));
}

TEST_F(TargetScreenTest, TheExtraScreenPreviewsTheRaiseUpToTheLimit) {
    Items().items = {rows.unique(kSword, 0, 3), rows.unique(kSword, 0, 98), rows.unique(kRing),
                     rows.stack(kStone, 1)};
    auto list = List(std::make_unique<camp::extra_menu_t::plugin_t>(system.get(), kStone.id, 3));
    auto shown = DataRows(*list);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_TRUE(shown[0]->is_enabled());
    EXPECT_FALSE(shown[2]->is_enabled()) << "not a weapon";
    int32_t mode = 3;
    shown[0]->adjust_mode(mode);
    EXPECT_EQ(mode, -2);
    mode = 3;
    shown[1]->adjust_mode(mode);
    EXPECT_EQ(mode, -1) << "clamped at 99";
    Items().items[1].level() = 99;
    auto again = DataRows(*List(std::make_unique<camp::extra_menu_t::plugin_t>(system.get(), kStone.id, 3)));
    EXPECT_FALSE(again[1]->is_enabled()) << "already at the limit";
    mode = 3;
    again[1]->adjust_mode(mode);
    EXPECT_EQ(mode, 1) << "no raised preview";
    io->answer = 1;
    EXPECT_EQ(Decide(*again[0]), 1);
    EXPECT_EQ(Items().items[0].level(), 5);
    EXPECT_EQ(io->spent.back(), (std::array<int32_t, 3>{3, 1, 1}));
}

TEST_F(TargetScreenTest, TransferRowsAreGreyOutsideABattleAndRefuseTheLastUsedItem) {
    Items().items = {rows.stack(kHerb, 1), rows.stack(kLens, 1), rows.stack(kLens, 2)};
    texts.grouped[{1, kHerb.id}] = {u"Herb"};
    auto camp_list = List(std::make_unique<camp::transfer_menu_t::plugin_t>(system.get(), kLens.id, 1));
    for (const auto& row : DataRows(*camp_list))
        EXPECT_FALSE(row->is_enabled());
    io->battle = true;
    auto list = List(std::make_unique<camp::transfer_menu_t::plugin_t>(system.get(), kLens.id, 1));
    auto shown = DataRows(*list);
    EXPECT_TRUE(shown[0]->is_enabled());
    EXPECT_FALSE(shown[1]->is_enabled()) << "the used item itself, a single one";
    auto from_stack =
        DataRows(*List(std::make_unique<camp::transfer_menu_t::plugin_t>(system.get(), kLens.id, 2)));
    EXPECT_TRUE(from_stack[2]->is_enabled()) << "a stack of two gives one";
    data::item_section(data::item_list_id_t::strage).get_for_change().limit = 0;
    Sounds().clear();
    EXPECT_EQ(Decide(*shown[0]), 6) << "a full storage closes the chain";
    EXPECT_EQ(io->notices, std::vector<int32_t>{176});
    EXPECT_EQ(Sounds(), std::vector<std::u16string>{u"se001"});
    EXPECT_TRUE(io->spent.empty());
    data::item_section(data::item_list_id_t::strage).get_for_change().limit = 10;
    io->answer = 2;
    EXPECT_EQ(Decide(*shown[0]), 2);
    EXPECT_EQ(data::item_section(data::item_list_id_t::strage).get().size(), 1u);
    ASSERT_EQ(Items().items.size(), 2u);
    EXPECT_EQ(io->spent.back()[0], 0) << "the used item moved up with the herb gone";
}

} // namespace

} // namespace TargetScreens_test
