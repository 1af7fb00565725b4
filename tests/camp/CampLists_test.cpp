// The camp's item lists: item rows (labels with the equipper's icon, counts, what the viewers get for known,
// unknown and enhancing items, the comparison mode), the paged plug-in (pages of ten, turning, buttons,
// captions, a shrunk list), the organise offer, organising at every build and the list's decide results.
#include "app/Settings.h"
#include "camp/belongings_menu.h"
#include "camp/item_rows.h"
#include "camp/viewers.h"
#include "data/CampIo.h"
#include "data/MasterTables.h"
#include "qlib/any.h"
#include "tests/support/camp/CampFixture.h"
#include "tests/support/camp/ItemFixtures.h"
#include "tests/support/qlib/DataFixtures.h"
#include "ui/widget/menu/aux_button.h"
#include "ui/widget/menu/menu.h"

#include <gtest/gtest.h>

namespace CampLists_test {

namespace {

using namespace quillon;
using camptest::row_spec_t;

const row_spec_t kSword{0x02000011, 7, 0x100, 5, 1, 1};
const row_spec_t kShield{0x02000021, 8, 0x200, 9, 0, 1};
const row_spec_t kRing{0x02000031, 9, 0x300, 2, 0, 1};
const row_spec_t kHerb{0x02000001, 6, 0x400, 1, 9, 1};
const row_spec_t kPebble{0x02000003, 11, 0x400, 1, 1, 1}; // stacks of one

// A camp view that records the comparisons it is asked for.
struct recording_io_t : camp::camp_io_t {
    data::equipment_stats_t equipment_stats_of(int32_t unit, const data::item_t* candidate, bool replace,
                                               uint32_t colour) override {
        compared.push_back({unit, candidate ? candidate->id : 0, candidate ? candidate->level() : 0,
                            replace ? 1 : 0, int32_t(colour)});
        return {};
    }
    bool is_battle() override { return battle; }
    std::vector<std::array<int32_t, 5>> compared;
    bool battle = false;
};

// An item row of a list that holds no items of its own.
struct plain_item_row_t : camp::item_data_t {
    using item_data_t::item_data_t;
    bool is_enabled() const override { return true; }
    void on_cursor(camp::parts_t& parts) const override { describe(parts, 1); }
    int32_t decide(camp::itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t&,
                   bool) const override {
        return 0;
    }
    std::unique_ptr<itemlike_data_t> clone() const override {
        return std::make_unique<plain_item_row_t>(*this);
    }
};

struct viewing_facility_t : camptest::test_facility_t {
    std::shared_ptr<camp::status_viewer_t> make_status_viewer(camp::system_t& system) override {
        return std::make_shared<camp::status_viewer_t>(system);
    }
};

class CampListTest : public camptest::CampTest {
  protected:
    void SetUp() override {
        CampTest::SetUp();
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        sort_mode = g_settings.btlSortMode;
        io = std::make_shared<recording_io_t>();
        system = pre_shared::make_pre_shared<camp::system_t>(
            camp::system_t::setup_t{std::make_shared<viewing_facility_t>(), io});
        data::set_ivalue(0, 10);
    }
    void TearDown() override {
        system.reset();
        g_settings.btlSortMode = sort_mode;
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        CampTest::TearDown();
    }
    data::item_list_t& Items() { return data::item_section(data::item_list_id_t::items).get_for_change(); }
    std::shared_ptr<camp::itemlike_menu_t> Belongings() {
        auto owner =
            pre_shared::make_pre_shared<camptest::plain_node_t>(system.get(), camp::node_t::path_t{});
        nodes.push_back(owner);
        return camp::make_item_list(system.get(), owner->path,
                                    std::make_unique<camp::belongings_menu_t::plugin_t>(system.get(), 34));
    }
    static int DataRows(camp::itemlike_menu_t& list) {
        int n = 0;
        list.menu->for_each_row([&](const any::CAny& v, menu2::CMenu2Item&, menu2::CMenu2Item*) {
            n += v.as_object<camp::data_row_t>() != nullptr;
            return true;
        });
        return n;
    }
    inputter::state_t Fresh() {
        inputter::state_t s;
        s.fresh_input = true;
        return s;
    }

    camptest::item_rows_t rows;
    testsupport::FakeDataFiles files;
    std::shared_ptr<recording_io_t> io;
    std::shared_ptr<camp::system_t> system;
    std::vector<std::shared_ptr<camp::node_t>> nodes;
    DWORD sort_mode = 2;
};

// ---- rows ----

TEST_F(CampListTest, LabelsCarryTheEquippersIconAndCountsFollowTheRow) {
    std::string images(64, '\0');
    put_le_i32(reinterpret_cast<uint8_t*>(images.data()), 0x2110000A);
    put_le_i32(reinterpret_cast<uint8_t*>(images.data()) + 4, 7);
    files.set(u"btImage", testsupport::fld_table({}, 64, images));
    auto label = [&](const data::item_t& item) {
        std::u16string out;
        plain_item_row_t(system.get(), item).label(out);
        return out.substr(0, 4);
    };
    auto right = [&](const data::item_t& item) {
        std::u16string out;
        plain_item_row_t(system.get(), item).right_text(out);
        return out;
    };
    EXPECT_EQ(label(rows.unique(kSword)), u"{00}");
    EXPECT_EQ(label(rows.unique(kSword, 10)), u"{07}");
    EXPECT_EQ(label(rows.unique(kSword, 30)), u"{00}") << "no image row for that unit";
    EXPECT_EQ(right(rows.stack(kHerb, 1)), u"x1") << "the row stacks";
    EXPECT_EQ(right(rows.stack(kHerb, 3)), u"x3");
    EXPECT_EQ(right(rows.stack(kPebble, 1)), u"");
    EXPECT_EQ(right(rows.stack(kPebble, 2)), u"x2");
    EXPECT_EQ(right(rows.unique(kSword)), u"");
}

TEST_F(CampListTest, AnUnknownItemGetsOnlyItsDescription) {
    camp::parts_t parts;
    plain_item_row_t(system.get(), rows.unique(kShield, 0, 0, data::item_flag::unidentified))
        .describe(parts, 1);
    EXPECT_EQ(parts.size(), 1u);
    EXPECT_TRUE(io->compared.empty());
    camp::parts_t known;
    plain_item_row_t(system.get(), rows.unique(kShield)).describe(known, 1);
    EXPECT_EQ(known.size(), 2u) << "a comparison and the description";
}

TEST_F(CampListTest, AnEnhancementPreviewNeedsAChange) {
    const row_spec_t whetstone{0x02000005, 10, 0x400, 1, 9, 1};
    rows.row(kSword);
    files.set(u"btUnit", rows.unit_table());
    files.set(u"btSkill", camptest::skill_table({{0x02000005, 14, {7, 5, 0}, {0, 0, 0}}}));
    data::item_t worn = rows.unique(kSword, 10, 97);
    Items().items = {worn};
    camp::parts_t parts;
    plain_item_row_t(system.get(), rows.stack(whetstone, 1)).describe(parts, 1);
    ASSERT_EQ(io->compared.size(), 1u);
    EXPECT_EQ(io->compared[0][2], 99) << "clamped to btConfig 10's default";
    EXPECT_EQ(io->compared[0][4], int32_t(0xff6ab5ff));
    io->compared.clear();
    Items().items[0].level() = 99;
    camp::parts_t none;
    plain_item_row_t(system.get(), rows.stack(whetstone, 1)).describe(none, 1);
    EXPECT_TRUE(io->compared.empty());
}

struct mode_case_t {
    const char* what;
    int32_t mode;
    bool held, worn;
    int32_t unit;
    int comparisons;
    int32_t level;   // of the compared item
    int32_t replace; // the equip flag
};

class ComparisonModeTest : public CampListTest, public ::testing::WithParamInterface<mode_case_t> {};

TEST_P(ComparisonModeTest, ResolvesTheMode) {
    const mode_case_t c = GetParam();
    data::item_t shield = rows.unique(kShield, c.worn ? 10 : 0, 1);
    Items().items = {shield};
    camp::parts_t parts;
    if (c.held)
        camp::belongings_menu_t::data_t(system.get(), shield, 0).compare_equipment(parts, c.mode, c.unit);
    else
        plain_item_row_t(system.get(), shield).compare_equipment(parts, c.mode, c.unit);
    ASSERT_EQ(int(io->compared.size()), c.comparisons) << c.what;
    if (c.comparisons) {
        EXPECT_EQ(io->compared[0][2], c.level) << c.what;
        EXPECT_EQ(io->compared[0][3], c.replace) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ComparisonModeTest,
    ::testing::Values(mode_case_t{"held and worn: 3 becomes 2", 3, true, true, 0, 1, 1, 0},
                      mode_case_t{"held, not worn: 3 becomes 1", 3, true, false, 0, 1, 1, 1},
                      mode_case_t{"not held: the item's own test", 1, false, false, 0, 1, 1, 1},
                      mode_case_t{"another unit: nothing", 1, false, false, 30, 0, 0, 0},
                      mode_case_t{"2 needs the holding", 2, false, true, 0, 0, 0, 0},
                      mode_case_t{"an upgrade preview", -2, false, false, 0, 1, 3, 1},
                      mode_case_t{"other modes: nothing", 5, false, false, 0, 0, 0, 0}));

// ---- paging ----

TEST_F(CampListTest, TwentyFiveItemsMakeThreePagesThatWrapUnlessHeld) {
    texts.texts[200] = {u"%u/%u"};
    Items().items.assign(25, rows.stack(kHerb, 1));
    auto list = Belongings();
    ASSERT_TRUE(list);
    auto* plugin = static_cast<camp::packed_itemlike_plugin_t*>(list->plugin.get());
    EXPECT_EQ(plugin->page_count(), 3);
    EXPECT_EQ(DataRows(*list), 10);
    EXPECT_TRUE(list->menu->button(widget::menu::menu_t::left_button));
    std::u16string caption;
    plugin->caption_right(caption);
    EXPECT_EQ(caption, u"1/3");
    EXPECT_EQ(list->on_input(3, false, false), -1) << "left turns back to the last page";
    EXPECT_EQ(plugin->current_page(), 2);
    EXPECT_EQ(DataRows(*list), 5);
    EXPECT_EQ(list->on_input(4, true, false), -1) << "held: no wrap";
    EXPECT_EQ(plugin->current_page(), 2);
    EXPECT_EQ(list->on_input(4, false, false), -1);
    EXPECT_EQ(plugin->current_page(), 0);
    EXPECT_EQ(list->on_input(4, false, false), -1);
    EXPECT_EQ(DataRows(*list), 10);

    // The list shrinks below the page shown: the last page comes up.
    plugin->page = 2;
    Items().items.resize(12);
    list->build();
    EXPECT_EQ(plugin->current_page(), 1);
    EXPECT_EQ(DataRows(*list), 2);
}

TEST_F(CampListTest, OnePageHasNoButtonsAndTheSinglePageCaption) {
    texts.texts[199] = {u"page %u of %u"};
    Items().items.assign(4, rows.stack(kHerb, 1));
    auto list = Belongings();
    auto* plugin = static_cast<camp::packed_itemlike_plugin_t*>(list->plugin.get());
    EXPECT_EQ(plugin->page_count(), 1);
    EXPECT_FALSE(list->menu->button(widget::menu::menu_t::left_button));
    EXPECT_FALSE(list->menu->button(widget::menu::menu_t::right_button));
    EXPECT_EQ(list->on_input(4, false, false), 0) << "one page: the sideways inputs are the widget's";
    std::u16string caption;
    plugin->caption_right(caption);
    EXPECT_EQ(caption, u"page 1 of 1");
}

TEST_F(CampListTest, PageButtonsSitBesideThePageNumbers) {
    const camp::page_button_span_t first = camp::page_button_span(0, 3);
    EXPECT_FLOAT_EQ(first.left_from, -11.75f);
    EXPECT_FLOAT_EQ(first.left_to, -8.25f);
    EXPECT_FLOAT_EQ(first.right_from, -4.75f);
    EXPECT_FLOAT_EQ(first.right_to, -1.25f);
    const camp::page_button_span_t wide = camp::page_button_span(9, 12);
    EXPECT_FLOAT_EQ(wide.left_to, -(4 + 6.25f));
}

// ---- the list ----

TEST_F(CampListTest, TheOrganiseOfferFollowsTheSettingShiftAndBattle) {
    struct offer_t {
        int32_t mode;
        bool shift, battle, now, offer;
    };
    const offer_t cases[] = {
        {0, false, false, false, false}, {0, true, false, false, true},  {1, false, false, false, true},
        {1, false, true, false, false},  {1, true, true, false, true},   {2, false, true, false, true},
        {3, false, false, true, false},  {3, false, false, false, true}, {3, true, false, true, true},
    };
    for (const offer_t& c : cases)
        EXPECT_EQ(camp::organize_offer(c.mode, c.shift, c.battle, c.now), c.offer)
            << c.mode << " " << c.shift << " " << c.battle << " " << c.now;
}

TEST_F(CampListTest, ModeThreeOrganisesAtEveryBuildAndOffersNothing) {
    g_settings.btlSortMode = 3;
    Items().items = {rows.unique(kShield), rows.stack(kHerb, 1), rows.unique(kSword, 10)};
    auto list = Belongings();
    EXPECT_FALSE(list->organize_offered);
    EXPECT_EQ(Items().items[0].id, kSword.id) << "the worn sword first";
    EXPECT_EQ(Items().items[1].id, kHerb.id);
    Items().items = {rows.unique(kShield), rows.stack(kHerb, 1)};
    list->build();
    EXPECT_EQ(Items().items[0].id, kHerb.id);
}

TEST_F(CampListTest, TheOrganiseRowOrganisesAndTheCloseRowCloses) {
    g_settings.btlSortMode = 2;
    Items().items = {rows.unique(kShield), rows.stack(kHerb, 1)};
    auto list = Belongings();
    ASSERT_TRUE(list->organize_offered);
    inputter::state_t state = Fresh();
    list->on_decide(nullptr, any::CAny::scalar(2, int32_t(51)), state, false);
    EXPECT_EQ(Items().items[0].id, kHerb.id);
    EXPECT_EQ(scenetest::recorded().sounds.back(), u"se001");
    EXPECT_NE(list->owner, nullptr);
    list->on_decide(nullptr, any::CAny::scalar(2, int32_t(43)), state, false);
    EXPECT_EQ(list->owner, nullptr);
    EXPECT_EQ(scenetest::recorded().sounds.back(), u"se002");
}

struct answering_row_t : camp::itemlike_data_t {
    answering_row_t(camp::system_t* system, int32_t answer, bool enabled)
        : itemlike_data_t(system), answer(answer), enabled(enabled) {}
    void key(std::pair<int32_t, int32_t>& out) const override { out = {0, 0}; }
    void label(std::u16string& out) const override { out = u"row"; }
    void right_text(std::u16string& out) const override { out.clear(); }
    bool is_enabled() const override { return enabled; }
    void describe(camp::parts_t&, int32_t) const override {}
    void on_cursor(camp::parts_t&) const override {}
    int32_t decide(camp::itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t&,
                   bool) const override {
        return answer;
    }
    std::unique_ptr<itemlike_data_t> clone() const override {
        return std::make_unique<answering_row_t>(*this);
    }
    int32_t answer;
    bool enabled;
};

struct answering_plugin_t : camp::itemlike_plugin_t {
    using itemlike_plugin_t::itemlike_plugin_t;
    void caption(std::u16string& out) override { out = u"Rows"; }
    void add_rows(widget::menu::menu_t& widget, camp::itemlike_menu_t&) override {
        camp::itemlike_menu_t::add_row(widget, std::make_unique<answering_row_t>(system, answer, enabled));
    }
    bool has_alt_decide() override { return true; }
    int32_t cancel_command(const inputter::state_t&) override { return cancel; }
    int32_t answer = 0, cancel = -2;
    bool enabled = true;
};

TEST_F(CampListTest, DecideResultsRunAsNodeCommands) {
    struct case_t {
        int32_t answer, cancel;
        bool enabled, open;
        int repeat_limit;
    };
    const case_t cases[] = {
        {1, -2, true, true, 19},  // refreshed, the alternate decide allowed
        {0, -2, true, true, 19},  // nothing: the list's alternate decide stays
        {2, -2, true, false, 18}, // closed
        {5, 0, true, true, 19},   // the cancel command (0) replaces a closing answer
        {9, -2, true, true, 18},  // no node command: the alternate decide goes
        {1, -2, false, true, 18}, // a disabled row: refused
    };
    for (const case_t& c : cases) {
        auto owner =
            pre_shared::make_pre_shared<camptest::plain_node_t>(system.get(), camp::node_t::path_t{});
        auto plugin = std::make_unique<answering_plugin_t>(system.get());
        plugin->answer = c.answer;
        plugin->cancel = c.cancel;
        plugin->enabled = c.enabled;
        auto list = camp::make_item_list(system.get(), owner->path, std::move(plugin));
        const any::CAny* value = list->menu->row_value_at(0);
        ASSERT_TRUE(value && value->as_object<camp::data_row_t>());
        const any::CAny copy = *value;
        inputter::state_t state = Fresh();
        list->on_decide(list->menu->raw()->GetItemAt(0, 0), copy, state, false);
        EXPECT_EQ(list->owner != nullptr, c.open) << c.answer;
        if (c.open) {
            EXPECT_EQ(list->menu->raw()->repeatLimit, c.repeat_limit) << c.answer;
        }
        if (!c.enabled) {
            EXPECT_EQ(scenetest::recorded().sounds.back(), u"se003");
        }
    }
}

} // namespace

} // namespace CampLists_test
