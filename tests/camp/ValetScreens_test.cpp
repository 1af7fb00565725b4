// The camp's valet screens over the recording device and fake texts: the valet rows and their order, the
// youkon list with its sub-menu (reset, placement, the viewer override), the distribute screen's refusals,
// price and apply, the build-up effect and its layer, the build-up options, the youriki ranks and the record
// lists.
#include "camp/buildup_effect.h"
#include "camp/buildup_menu.h"
#include "camp/camp_globals.h"
#include "camp/counter_viewers.h"
#include "camp/distribute_menu.h"
#include "camp/record_menu.h"
#include "camp/valet_menus.h"
#include "camp/youriki_menu.h"
#include "data/CampIo.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/Valets.h"
#include "effects/Effect.h"
#include "platform/win32/byteorder.h"
#include "qlib/any.h"
#include "qlib/btConfig.h"
#include "tests/support/battle/ConfigStore.h"
#include "tests/support/camp/CampFixture.h"
#include "tests/support/camp/ItemFixtures.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/scene/SceneFixtures.h"
#include "tests/support/ui/UiFixtures.h"
#include "ui/widget/menu/menu.h"

#include <gtest/gtest.h>

#include <map>

namespace ValetScreens_test {

namespace {

using namespace quillon;
using camptest::row_spec_t;

constexpr int32_t kMirelle = 0x20000101, kIlsa = 0x20000102, kBram = 0x20000103, kStray = 0x20000199;
constexpr int32_t kRankSkill = 0x22000007;
constexpr uint32_t kWhite = 0xffffffff, kGrey = 0xff808080, kYellow = 0xffffff00;

// A camp view that may say a battle runs.
struct battle_io_t : camp::camp_io_t {
    bool is_battle() override { return battle; }
    bool battle = false;
};

// The camp facility's viewers: status, balloon and the youkon counter.
struct valet_facility_t : camptest::test_facility_t {
    std::shared_ptr<camp::status_viewer_t> make_status_viewer(camp::system_t& system) override {
        return std::make_shared<camp::status_viewer_t>(system);
    }
    std::shared_ptr<camp::base_viewer_t> make_counter_viewer(camp::system_t& system) override {
        return std::make_shared<camp::dynamic_youkon_viewer_t>(system);
    }
};

// An effect that lives until told.
struct lasting_effect_t : CEffect {
    lasting_effect_t() : CEffect(2, 0, -1, 0.0, 3) {}
    bool Update(double) override { return true; }
};

std::string master_table(const std::vector<std::pair<int32_t, std::vector<std::array<int32_t, 3>>>>& rows) {
    std::string records(rows.size() * 128, '\0');
    for (size_t i = 0; i < rows.size(); ++i) {
        uint8_t* r = reinterpret_cast<uint8_t*>(records.data()) + i * 128;
        put_le_i32(r, rows[i].first);
        for (size_t k = 0; k < rows[i].second.size(); ++k) {
            put_le_i32(r + 8 + 12 * k, rows[i].second[k][0]);
            put_le_i16(r + 12 + 12 * k, int16_t(rows[i].second[k][1]));
            put_le_i16(r + 14 + 12 * k, int16_t(rows[i].second[k][2]));
        }
    }
    return testsupport::fld_table({}, 128, records);
}

// Level n needs 30 * (n - 1) * n / 2 experience.
std::string level_table() {
    std::string records(12 * 12, '\0');
    for (int i = 0; i < 12; ++i)
        put_le_i32(reinterpret_cast<uint8_t*>(records.data()) + i * 12 + 8, i < 2 ? 0 : 15 * (i - 1) * i);
    return testsupport::fld_table({}, 12, records);
}

std::string raceno_table(const std::vector<std::array<uint32_t, 3>>& rows) {
    std::string records(rows.size() * 12, '\0');
    for (size_t i = 0; i < rows.size(); ++i) {
        uint8_t* r = reinterpret_cast<uint8_t*>(records.data()) + i * 12;
        put_le_u32(r, rows[i][0]);
        put_le_u32(r + 4, rows[i][1]);
        put_le_u32(r + 8, rows[i][2]);
    }
    return testsupport::fld_table({}, 12, records);
}

class ValetScreenTest : public camptest::CampTest {
  protected:
    void SetUp() override {
        CampTest::SetUp();
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        data::reset_max_level_for_testing();
        data::clear_buildup_cost_table();
        Config({});
        // Ilsa comes first in the unit table, then Mirelle; Bram stays off the lists.
        rows.row(row_spec_t{kIlsa, 1, 0, 0, 0, 1, 0, 0, 0, 3});
        rows.row(row_spec_t{kMirelle, 1, 0, 0, 0, 1, 0, 0, 0, 1});
        rows.row(row_spec_t{kBram, 1, 0, 0, 0, 1, 0, 0, 4, 1});
        files.set(u"btUnit", rows.unit_table());
        files.set(u"btLevel", level_table());
        files.set(u"btMaster", master_table({{kMirelle, {{kRankSkill, 32767, 2}, {0x22000001, 1, 100}}},
                                             {kIlsa, {{0x22000002, 1, 100}}}}));
        io = std::make_shared<battle_io_t>();
        for (auto& [id, text] : std::map<int32_t, std::u16string>{{43, u"Back"},
                                                                  {9, u"+"},
                                                                  {12, u"-"},
                                                                  {57, u"Confirm"},
                                                                  {58, u"Reset"},
                                                                  {59, u"Distribute"},
                                                                  {62, u"Reset ranks"},
                                                                  {114, u"Too dear"},
                                                                  {121, u"Up %d"},
                                                                  {132, u"Nobody"},
                                                                  {152, u"Settle %s?"},
                                                                  {153, u"Refund %s?"},
                                                                  {157, u"No youkon"},
                                                                  {158, u"Pool too small"},
                                                                  {159, u"Full"},
                                                                  {160, u"Nothing pending"},
                                                                  {161, u"None of this kind"},
                                                                  {162, u"Nothing chosen"},
                                                                  {164, u"Reached"},
                                                                  {165, u"Youriki too low"},
                                                                  {166, u"At the cap"},
                                                                  {186, u"Reset %s?"},
                                                                  {187, u"%s reset"},
                                                                  {188, u"No rank"},
                                                                  {189, u"Learn %s"},
                                                                  {190, u"(%s)"},
                                                                  {191, u"Learned %s"},
                                                                  {192, u"???"}})
            texts.texts[id] = {text};
        texts.grouped[{1, kMirelle}] = {u"Mirelle"};
        texts.grouped[{1, kIlsa}] = {u"Ilsa"};
        texts.grouped[{1, kRankSkill}] = {u"Ember Rain"};
    }
    void TearDown() override {
        nodes.clear();
        owner.reset(); // before the system its nodes point to
        system.reset();
        btConfig::reset();
        data::reset_max_level_for_testing();
        data::clear_buildup_cost_table();
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        CampTest::TearDown();
    }
    // Build-up levels of 50 each up to level 5; youkon at 1 a point; two youriki ranks (youriki 10 and 30,
    // money 5 and 10); the given entries on top.
    void Config(std::map<uint32_t, std::string> entries) {
        for (auto [n, v] : std::map<uint32_t, std::string>{{6, "100"},
                                                           {7, "5"},
                                                           {9, "99999999"},
                                                           {10, "5"},
                                                           {11, "50"},
                                                           {12, "1.0"},
                                                           {13, "0"},
                                                           {186, "999"},
                                                           {187, "50"},
                                                           {188, "1"},
                                                           {197, "2"},
                                                           {198, "10"},
                                                           {199, "5"},
                                                           {200, "30"},
                                                           {201, "10"}})
            entries.emplace(n, v);
        files.set(u"btConfig", testsupport::tagged_from_json(battletest::ConfigStoreJson(entries)));
        btConfig::reset();
    }
    void Start() {
        system = pre_shared::make_pre_shared<camp::system_t>(
            camp::system_t::setup_t{std::make_shared<valet_facility_t>(), io});
        owner = pre_shared::make_pre_shared<camptest::plain_node_t>(system.get(), camp::node_t::path_t{});
    }
    void Valets() {
        ASSERT_TRUE(data::add_valet(kMirelle, 1).record);
        ASSERT_TRUE(data::add_valet(kIlsa, 3).record);
        ASSERT_TRUE(data::add_valet(kBram, 1).record);
    }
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
    static std::vector<std::u16string> Texts(widget::menu::menu_t& widget) {
        std::vector<std::u16string> out;
        menu2::CMenu2& grid = *widget.raw();
        for (int r = 0; r < grid.GetItemCount(); ++r) {
            std::u16string t = grid.GetItemAt(0, r)->text;
            while (!t.empty() && t.front() == u' ')
                t.erase(0, 1);
            while (!t.empty() && t.back() == u' ')
                t.pop_back();
            out.push_back(t);
        }
        return out;
    }
    static inputter::state_t Fresh() {
        inputter::state_t s;
        s.fresh_input = true;
        return s;
    }
    template <class T> std::shared_ptr<T> Top() {
        std::shared_ptr<T> found;
        for (const auto& node : *system->owned)
            if (auto t = std::dynamic_pointer_cast<T>(node))
                found = t;
        return found;
    }
    void Decide(camp::itemlike_menu_t& list, size_t index) {
        auto row = DataRows(list).at(index);
        inputter::state_t state = Fresh();
        list.on_decide(nullptr, any::CAny::object(camp::data_row_t{row, row->is_enabled()}), state, false);
    }
    template <class T> void DecideValue(T& node, const any::CAny& value) {
        inputter::state_t state = Fresh();
        node.on_decide(nullptr, value, state, false);
    }
    static int32_t Money() { return data::ivalues().size() > 3 ? data::ivalues()[3] : 0; }
    static int32_t Pool() { return data::ivalues().size() > 4 ? data::ivalues()[4] : 0; }
    const std::u16string& LastSound() { return scenetest::recorded().sounds.back(); }

    camptest::item_rows_t rows;
    testsupport::FakeDataFiles files;
    std::shared_ptr<battle_io_t> io;
    std::shared_ptr<camp::system_t> system;
    std::shared_ptr<camptest::plain_node_t> owner;
    std::vector<std::shared_ptr<camp::node_t>> nodes;
};

// ---- rows ----

TEST_F(ValetScreenTest, ValetsListInUnitTableOrderWithRowlessOnesLastAndMarkedOnesLeftOut) {
    Valets();
    data::valet_t stray;
    stray.unit = kStray;
    data::dvalet_for_change()[kStray] = stray;
    EXPECT_EQ(camp::listed_valets(), (std::vector<int32_t>{kIlsa, kMirelle, kStray}));

    Start();
    auto list = List(std::make_unique<camp::youkon_menu_t::plugin_t>(system.get()));
    ASSERT_TRUE(list && list->menu);
    EXPECT_FLOAT_EQ(list->position_x, 422.0f);
    EXPECT_FLOAT_EQ(list->position_y, 133.0f);
    auto valet_rows = DataRows(*list);
    ASSERT_EQ(valet_rows.size(), 3u);
    std::u16string text;
    valet_rows[0]->label(text);
    EXPECT_EQ(text, u"Ilsa");
    valet_rows[2]->label(text);
    EXPECT_EQ(text, u"") << "a unit without a name";

    // A record gone at draw time: the build-up row's level is empty, not 0.
    camp::buildup_menu_t::data_t row(system.get(), list, kStray);
    data::dvalet_for_change().erase(kStray);
    row.right_text(text);
    EXPECT_EQ(text, u"");
}

TEST_F(ValetScreenTest, WithoutValetsTheListShowsOneGreyLine) {
    Start();
    auto list = List(std::make_unique<camp::buildup_menu_t::plugin_t>(system.get()));
    ASSERT_TRUE(list && list->menu);
    EXPECT_TRUE(DataRows(*list).empty());
    const std::vector<std::u16string> texts = Texts(*list->menu);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], u"Nobody");
    EXPECT_NE(list->menu->raw()->GetItemAt(0, 0)->normalColor, kWhite);
}

TEST_F(ValetScreenTest, TheStatusViewerShowsOnlyTheNewestBlockOfEachValet) {
    Valets();
    Start();
    camp::status_viewer_t& viewer = *system->status_viewer;
    const size_t base = viewer.shown_lines().size();
    auto lower = camp::status_line_builder(&viewer, kMirelle, 2);
    auto other = camp::status_line_builder(&viewer, kIlsa, 2);
    auto upper = camp::status_lines_with_change(&viewer, kMirelle, 5, 0, 0);
    std::vector<std::u16string> texts;
    for (const camp::view_line_t& line : viewer.shown_lines())
        texts.push_back(line.text);
    texts.erase(texts.begin(), texts.begin() + std::ptrdiff_t(base));
    ASSERT_EQ(texts.size(), 3u) << "Ilsa's block, then Mirelle's newest with its change";
    EXPECT_EQ(texts[2], u"+5");
    upper.reset();
    EXPECT_EQ(viewer.shown_lines().size(), base + 2) << "the lower block shows again";
}

// ---- youkon ----

TEST_F(ValetScreenTest, TheYoukonListHidesNothingButHoldsItsViewerOverrideWhileItLives) {
    Valets();
    Start();
    auto* viewer = dynamic_cast<camp::dynamic_youkon_viewer_t*>(system->counter_viewer.get());
    ASSERT_NE(viewer, nullptr);
    data::set_ivalue(3, 70);
    {
        camp::youkon_menu_t::plugin_t plugin(system.get());
        ASSERT_TRUE(plugin.money_override);
        EXPECT_EQ(*std::static_pointer_cast<int32_t>(plugin.money_override), -2);
        int32_t amount = 0, after = 0;
        viewer->figures(amount, after);
        EXPECT_EQ(amount, 70) << "the mode value is no amount: the money shows as it is";
    }
    auto plugin = std::make_unique<camp::youkon_menu_t::plugin_t>(system.get());
    std::weak_ptr<void> held = plugin->money_override;
    plugin.reset();
    EXPECT_TRUE(held.expired()) << "released with the plug-in";
}

TEST_F(ValetScreenTest, ResetRefusesWithoutPointsAndRefundsUpToThePoolLimit) {
    Valets();
    Config({{186, "30"}});
    Start();
    auto list = List(std::make_unique<camp::youkon_menu_t::plugin_t>(system.get()));
    Decide(*list, 1); // Mirelle
    EXPECT_EQ(LastSound(), u"se001");
    auto sub = Top<camp::youkon_sub_menu_t>();
    ASSERT_TRUE(sub && sub->menu);
    EXPECT_EQ(sub->menu->raw()->GetItemAt(0, 1)->normalColor, kGrey) << "no points: the reset line is grey";
    DecideValue(*sub, any::CAny::scalar(2, 58));
    ASSERT_EQ(seams.notices.size(), 1u);
    EXPECT_EQ(seams.notices[0], u"No youkon");
    EXPECT_EQ(LastSound(), u"se003");

    data::valet_t* record = data::find_valet(kMirelle);
    record->youkon_points[1] = 10;
    record->youkon_points[2] = 5;
    record->youkon_points[3] = 3;
    data::set_youkon(20);
    sub->build();
    EXPECT_EQ(sub->menu->raw()->GetItemAt(0, 1)->normalColor, kWhite);
    DecideValue(*sub, any::CAny::scalar(2, 58));
    ASSERT_EQ(seams.queries.size(), 1u);
    EXPECT_EQ(seams.queries[0].question, u"Refund Mirelle?");
    seams.queries[0].answer(true);
    EXPECT_EQ(data::valet_youkon_points(kMirelle, 4), 0);
    EXPECT_EQ(Pool(), 30) << "20 + 18 capped by the pool's limit; the rest is lost";
    EXPECT_NE(sub->owner, nullptr) << "the sub-menu stays";
}

TEST_F(ValetScreenTest, TheSubMenuOpensBesideTheShownCursorLine) {
    Valets();
    Start();
    auto list = List(std::make_unique<camp::youkon_menu_t::plugin_t>(system.get()));
    list->menu->prepare(uitest::context());
    list->menu->raw()->SetCursor(menu2::Grid{list->menu->raw()->GetColumnCount() - 1, 1}, true);
    Decide(*list, 1);
    auto sub = Top<camp::youkon_sub_menu_t>();
    ASSERT_TRUE(sub);
    const widget::menu::menu_t& widget = *list->menu;
    EXPECT_FLOAT_EQ(sub->place_x, std::nearbyint(widget.position().x + widget.current_width() - 47.0f));
    const float captions = list->menu->raw()->HasColumnCaptions() ? 24.0f : 0.0f;
    EXPECT_FLOAT_EQ(sub->place_y, widget.position().y + captions + 24.0f);
}

// ---- distribute ----

class DistributeTest : public ValetScreenTest {
  protected:
    std::shared_ptr<camp::distribute_menu_t> Open() {
        Valets();
        Start();
        auto screen =
            pre_shared::make_pre_shared<camp::distribute_menu_t>(system.get(), owner->path, kMirelle);
        nodes.push_back(screen);
        return screen;
    }
    static int32_t State(camp::distribute_menu_t& d, int c, int r) { return d.datum_at(c, r)->state; }
};

TEST_F(DistributeTest, EachCellSaysWhyItIsRefused) {
    struct {
        const char* what;
        int32_t pool, held1, held2, pending1;
        int32_t raise, lower1, lower2, confirm;
    } cases[] = {
        {"a pool of 4 cannot pay five", 4, 0, 0, 0, 1, 4, 4, 5},
        {"held points at the limit less 3", 99, 30, 17, 0, 2, 3, 3, 5},
        {"a pending step may be taken back", 99, 0, 0, 5, -1, -1, 4, -1},
        {"the pool counts pending steps", 9, 0, 0, 5, 1, -1, 4, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        data::dvalet_for_change().clear();
        nodes.clear();
        owner.reset();
        system.reset();
        auto d = Open();
        data::set_youkon(c.pool);
        data::valet_t* record = data::find_valet(kMirelle);
        record->youkon_points[1] = c.held1;
        record->youkon_points[2] = c.held2;
        d->pending[1] = c.pending1;
        d->refresh_values(false);
        EXPECT_EQ(State(*d, 4, 0), c.raise);
        EXPECT_EQ(State(*d, 7, 0), c.lower1);
        EXPECT_EQ(State(*d, 7, 1), c.lower2);
        EXPECT_EQ(State(*d, 4, 3), c.confirm);
        EXPECT_EQ(d->menu->raw()->GetItemAt(4, 0)->normalColor, c.raise == -1 ? kWhite : kGrey);
    }
}

TEST_F(DistributeTest, RefusedEventsShowTheFirstReasonAndUsableOnesStep) {
    auto d = Open();
    data::set_youkon(4);
    d->refresh_values(false);
    d->on_select(true, nullptr, true);
    EXPECT_EQ(LastSound(), u"se003") << "a decide off the cells";
    const menu2::Grid raise{4, 0}, lower{7, 0}, confirm{4, 3};
    d->on_select(true, &lower, true);
    d->on_select(true, &raise, true);
    d->input(Fresh());
    ASSERT_EQ(seams.notices.size(), 1u);
    EXPECT_EQ(seams.notices[0], u"None of this kind") << "the first reason wins";
    EXPECT_TRUE(d->queue.empty());

    d->on_select(true, &confirm, true);
    d->input(Fresh());
    ASSERT_EQ(seams.notices.size(), 2u);
    EXPECT_EQ(seams.notices[1], u"Nothing chosen");
    d->on_select(true, &lower, false); // a click on a grey cell
    d->input(Fresh());
    EXPECT_EQ(seams.notices.size(), 2u) << "a click on a grey cell says nothing";

    data::set_youkon(40);
    d->refresh_values(false);
    d->on_select(true, &raise, false);
    d->input(Fresh());
    EXPECT_EQ(d->pending[1], 5);
    EXPECT_EQ(LastSound(), u"se004");
    EXPECT_EQ(seams.notices.size(), 2u);
}

TEST_F(DistributeTest, ThePriceCountsOnlyUpToEachKindsLimit) {
    auto d = Open();
    Config({{188, "3"}});
    data::valet_t* record = data::find_valet(kMirelle);
    record->youkon_points[2] = 40;
    EXPECT_EQ(d->price_of({0, 5, 0, 0}), 15);
    EXPECT_EQ(d->price_of({0, 15, 0, 0}), 30) << "kind 1 can take 10 more below the limit of 50";
    EXPECT_EQ(d->price_of({0, 5, 0, 5}), 30);
}

TEST_F(DistributeTest, ConfirmAsksWithTheMoneyItReadAndApplies) {
    auto d = Open();
    data::set_youkon(40);
    data::set_ivalue(3, 4);
    d->pending = {0, 5, 0, 0};
    d->refresh_values(false);
    const menu2::Grid confirm{4, 3};
    d->on_select(true, &confirm, false);
    d->input(Fresh());
    ASSERT_EQ(seams.notices.size(), 1u);
    EXPECT_EQ(seams.notices[0], u"Too dear") << "five points at one each";
    EXPECT_TRUE(seams.queries.empty());

    data::set_ivalue(3, 50);
    d->on_select(true, &confirm, false);
    d->input(Fresh());
    ASSERT_EQ(seams.queries.size(), 1u);
    EXPECT_EQ(seams.queries[0].question, u"Settle Mirelle?");
    data::set_ivalue(3, 2); // spent meanwhile: the money read at confirm counts
    seams.queries[0].answer(true);
    EXPECT_EQ(data::valet_youkon_points(kMirelle, 1), 5);
    EXPECT_EQ(Pool(), 35);
    EXPECT_EQ(Money(), 45);
    EXPECT_EQ(d->owner, nullptr) << "the screen closes after a confirmed apply";
    EXPECT_TRUE(Top<camp::solid_flash_t>()) << "the build-up flash";
}

TEST_F(DistributeTest, KeysStepThroughTheGroupsAndFillARow) {
    auto d = Open();
    data::set_youkon(12);
    d->place_cursor = true;
    d->refresh_values(false);
    menu2::CMenu2& grid = *d->menu->raw();
    EXPECT_EQ(grid.GetCursor(), (menu2::Grid{4, 0})) << "the first usable increase";
    EXPECT_EQ(d->on_key(4, false, false), 4) << "right from the increase group enters the decrease group";
    EXPECT_EQ(grid.GetCursor(), (menu2::Grid{6, 0}));
    EXPECT_EQ(d->on_key(13, false, false), 3) << "the top key fills the row";
    EXPECT_EQ(d->pending[1], 10) << "as far as the pool of 12 allows";
    EXPECT_EQ(grid.GetCursor(), (menu2::Grid{5, 0}));
    EXPECT_EQ(d->on_key(24, false, false), -1);
    EXPECT_EQ(d->pending[1], 5);
    EXPECT_EQ(d->on_key(19, false, false), -1) << "decide on a point row acts";
    EXPECT_EQ(d->queue.size(), 1u);
    grid.SetCursor(menu2::Grid{4, 3}, true);
    EXPECT_EQ(d->on_key(19, false, false), 0) << "on a command row the widget decides";
    EXPECT_EQ(d->on_key(3, false, false), -1);
}

TEST_F(DistributeTest, TheGroupCursorSpansThreeCells) {
    camp::distribute_menu_t::CCursorAppearance cursor(40.0f, 24.0f);
    struct {
        int column, row;
        float left, right;
    } cases[] = {{4, 0, -40.5f, 79.5f},
                 {3, 1, -0.5f, 119.5f},
                 {8, 2, -80.5f, 39.5f},
                 {4, 3, -160.5f, 199.5f},
                 {0, 0, -0.5f, 39.5f}};
    for (const auto& c : cases) {
        cursor.cellColumn = c.column;
        cursor.cellRow = c.row;
        menu2::SDrawTransform t(100, 100, 1, 1);
        cursor.Draw(&t);
        EXPECT_FLOAT_EQ(cursor.corners[0].x, c.left) << c.column << "," << c.row;
        EXPECT_FLOAT_EQ(cursor.corners[1].x, c.right) << c.column << "," << c.row;
    }
}

// ---- the build-up effect ----

TEST_F(ValetScreenTest, InBattleTheEffectIsTheFlashAndThreeSounds) {
    io->battle = true;
    Start();
    camp::buildup_effect_t effect;
    effect.play_buildup_effect(*system);
    EXPECT_TRUE(Top<camp::solid_flash_t>());
    const auto& sounds = scenetest::recorded().sounds;
    ASSERT_GE(sounds.size(), 3u);
    EXPECT_EQ(std::vector<std::u16string>(sounds.end() - 3, sounds.end()),
              (std::vector<std::u16string>{u"ef064", u"ef109", u"ef802"}));
    EXPECT_FALSE(Top<camp::effects_t>()) << "no effect layer";
    EXPECT_EQ(system->effects_used, 0);
}

TEST_F(ValetScreenTest, EffectsShareOneLayerThatWaitsForLiveEffects) {
    Start();
    camp::buildup_effect_t effect;
    effect.play_buildup_effect(*system);
    auto layer = camp::camp_globals().effect_layer.lock();
    ASSERT_TRUE(layer);
    EXPECT_EQ(system->effects_used, 1);
    EXPECT_DOUBLE_EQ(layer->remaining, 10.0);
    inputter::state_t running;
    running.running = true;
    running.dt = 4.0;
    layer->advance(running);
    effect.play_buildup_effect(*system);
    EXPECT_EQ(camp::camp_globals().effect_layer.lock(), layer) << "one layer";
    EXPECT_DOUBLE_EQ(layer->remaining, 10.0);

    auto* still = new lasting_effect_t();
    running.dt = 10.0;
    layer->advance(running);
    EXPECT_NE(layer->owner, nullptr) << "an effect lives: one more second";
    EXPECT_DOUBLE_EQ(layer->remaining, 1.0);
    delete still;
    layer->advance(running);
    layer->advance(running);
    EXPECT_EQ(layer->owner, nullptr) << "gone once the effects are";
}

TEST_F(ValetScreenTest, TheEffectLayerDrawsInItsCameraAndPutsEveryStateBack) {
    Start();
    auto layer = camp::effects_t::ensure(*system, 10.0);
    device().SetRenderState(D3DRS_ZENABLE, FALSE);
    device().SetRenderState(D3DRS_FOGENABLE, TRUE);
    device().SetRenderState(D3DRS_LIGHTING, TRUE);
    device().SetRenderState(D3DRS_ALPHAREF, 3);
    D3DMATRIX view{};
    view._11 = view._22 = view._33 = view._44 = 2.0f;
    device().SetTransform(D3DTS_VIEW, &view);
    D3DVIEWPORT9 viewport{10, 20, 300, 200, 0.0f, 1.0f};
    device().SetViewport(&viewport);
    const scenetest::DeviceSnapshot before(device());
    device().ClearCalls();
    layer->draw(uitest::context());
    EXPECT_GT(device().Count("SetTransform"), 0u);
    const scenetest::DeviceSnapshot after(device());
    EXPECT_EQ(after, before) << after.Diff(before);
    D3DVIEWPORT9 now{};
    device().GetViewport(&now);
    EXPECT_EQ(now.X, 10u);
    EXPECT_EQ(now.Width, 300u);
}

// ---- build-up ----

TEST_F(ValetScreenTest, BuildUpOffersWhatTheMoneyBuysAndSaysWhyNot) {
    Valets();
    Start();
    auto list = List(std::make_unique<camp::buildup_menu_t::plugin_t>(system.get()));
    EXPECT_TRUE(camp::buildup_screen_open());
    struct {
        int32_t money;
        std::vector<std::u16string> texts;
        int32_t cursor;
        const char* sound;
    } cases[] = {
        {160, {u"Up 3", u"Up 2", u"Up 1", u"Back"}, 2, "se001"},
        {40, {u"Too dear"}, -1, "se003"},
    };
    for (const auto& c : cases) {
        data::set_ivalue(3, c.money);
        Decide(*list, 1); // Mirelle at level 1
        EXPECT_EQ(LastSound(), std::u16string(c.sound, c.sound + std::strlen(c.sound)));
        auto sub = Top<camp::buildup_menu_t>();
        ASSERT_TRUE(sub && sub->menu);
        EXPECT_EQ(Texts(*sub->menu), c.texts);
        if (c.cursor >= 0) {
            EXPECT_EQ(sub->menu->pendingRow, c.cursor) << "the option of one level";
        }
        sub->suicide();
    }

    data::set_ivalue(3, 160);
    Decide(*list, 1);
    auto sub = Top<camp::buildup_menu_t>();
    DecideValue(*sub, any::CAny::scalar(2, 2));
    EXPECT_EQ(data::valet_best_level(kMirelle), 3);
    EXPECT_EQ(Money(), 60);
    int32_t amount = 0, after = 0;
    camp::money_viewer(system.get())->figures(amount, after);
    EXPECT_EQ(amount, 60) << "the money shown is the new one";
    EXPECT_EQ(sub->owner, nullptr);
    ASSERT_FALSE(seams.notices.empty());
    EXPECT_NE(seams.notices.back().find(u"Level 1 \u2192 3"), std::u16string::npos);
}

TEST_F(ValetScreenTest, AValetAtTheCapIsGreyAndSaysSo) {
    Valets();
    Config({{7, "3"}});
    data::reset_max_level_for_testing();
    Start();
    auto list = List(std::make_unique<camp::buildup_menu_t::plugin_t>(system.get()));
    auto valet_rows = DataRows(*list);
    EXPECT_EQ(valet_rows[0]->text_colour(true), kGrey) << "Ilsa at level 3";
    EXPECT_EQ(valet_rows[1]->text_colour(true), kWhite);
    data::set_ivalue(3, 500);
    Decide(*list, 0);
    EXPECT_EQ(LastSound(), u"se003");
    auto sub = Top<camp::buildup_menu_t>();
    ASSERT_TRUE(sub && sub->menu);
    EXPECT_EQ(Texts(*sub->menu), std::vector<std::u16string>{u"At the cap"});
}

// ---- youriki ----

TEST_F(ValetScreenTest, YourikiRowsAreColouredByRankAndYouriki) {
    Valets();
    Start();
    camp::youriki_menu_t::data_t row(system.get(), {}, kMirelle);
    EXPECT_EQ(row.text_colour(true), kGrey) << "rank 0 without the youriki for rank 1";
    data::set_valet_youriki(kMirelle, 0, 10);
    EXPECT_EQ(row.text_colour(true), kWhite);
    data::set_valet_youriki(kMirelle, 10, 0);
    data::set_valet_youriki_rank(kMirelle, 1);
    EXPECT_EQ(row.text_colour(true), kWhite);
    data::set_valet_youriki_rank(kMirelle, 2);
    EXPECT_EQ(row.text_colour(true), kYellow) << "at the highest rank, with no youriki left";
    EXPECT_EQ(row.text_colour(false), kGrey);
}

TEST_F(ValetScreenTest, TheRankScreenBuysEveryRankUpToTheChosenOne) {
    Valets();
    Start();
    data::set_valet_youriki(kMirelle, 0, 30);
    data::set_ivalue(3, 15);
    auto list = List(std::make_unique<camp::youriki_menu_t::plugin_t>(system.get()));
    Decide(*list, 1);
    EXPECT_EQ(LastSound(), u"se001");
    auto screen = Top<camp::youriki_menu_t>();
    ASSERT_TRUE(screen && screen->menu);
    EXPECT_EQ(Texts(*screen->menu), (std::vector<std::u16string>{u"Mirelle", u"Learn", u"Learn Ember Rain",
                                                                 u"Reset ranks", u"Back"}));
    ASSERT_EQ(screen->ranks.size(), 2u);
    EXPECT_EQ(screen->ranks[1].cost, 15);
    EXPECT_EQ(screen->menu->pendingRow, 2) << "the last rank that can be bought";
    EXPECT_EQ(screen->menu->raw()->GetItemAt(0, 3)->normalColor, kGrey) << "nothing to reset at rank 0";

    DecideValue(*screen, any::CAny::scalar(2, 188));
    ASSERT_EQ(seams.notices.size(), 1u);
    EXPECT_EQ(seams.notices[0], u"No rank");

    DecideValue(*screen, any::CAny::object(screen->ranks[1]));
    EXPECT_EQ(data::valet_youriki_rank(kMirelle), 2) << "two ranks at once";
    EXPECT_EQ(Money(), 0);
    EXPECT_EQ(screen->owner, nullptr);
}

TEST_F(ValetScreenTest, ReachedRanksAreGreyAndTheCursorFallsToTheCloseRow) {
    Valets();
    Start();
    data::set_valet_youriki(kMirelle, 0, 30);
    data::set_valet_youriki_rank(kMirelle, 1);
    data::set_ivalue(3, 0);
    auto list = List(std::make_unique<camp::youriki_menu_t::plugin_t>(system.get()));
    Decide(*list, 1);
    auto screen = Top<camp::youriki_menu_t>();
    ASSERT_TRUE(screen && screen->menu);
    EXPECT_EQ(Texts(*screen->menu)[1], u"Learned");
    EXPECT_EQ(screen->ranks[0].status, 2);
    EXPECT_EQ(screen->ranks[0].cost, 5) << "a reached rank shows its cost from rank 0";
    EXPECT_EQ(screen->ranks[1].status, 4);
    EXPECT_EQ(screen->menu->pendingRow, 4) << "nothing to buy: the close row";
    DecideValue(*screen, any::CAny::object(screen->ranks[0]));
    ASSERT_EQ(seams.notices.size(), 1u);
    EXPECT_EQ(seams.notices[0], u"Reached");
    EXPECT_EQ(LastSound(), u"se003");

    // The reset asks, and its answer after the screen is gone only lets go of its copies.
    DecideValue(*screen, any::CAny::scalar(2, 62));
    ASSERT_EQ(seams.queries.size(), 1u);
    EXPECT_EQ(seams.queries[0].question, u"Reset Mirelle?");
    auto answer = seams.queries[0].answer;
    std::weak_ptr<camp::youriki_menu_t> gone = screen;
    screen.reset();
    list.reset();
    nodes.clear();
    owner.reset();
    system.reset();
    ASSERT_TRUE(gone.expired()) << "the screen is gone with its camp";
    answer(true);
    EXPECT_EQ(data::valet_youriki_rank(kMirelle), 1);
    seams.notice_closers[0]();
}

TEST_F(ValetScreenTest, TheResetTakesTheValetBackToRankZero) {
    Valets();
    Start();
    data::set_valet_youriki(kMirelle, 0, 30);
    data::set_valet_youriki_rank(kMirelle, 2);
    auto list = List(std::make_unique<camp::youriki_menu_t::plugin_t>(system.get()));
    Decide(*list, 1);
    auto screen = Top<camp::youriki_menu_t>();
    DecideValue(*screen, any::CAny::scalar(2, 62));
    ASSERT_EQ(seams.queries.size(), 1u);
    seams.queries[0].answer(true);
    EXPECT_EQ(data::valet_youriki_rank(kMirelle), 0);
    EXPECT_EQ(LastSound(), u"ef098");
    ASSERT_EQ(seams.notices.size(), 1u);
    EXPECT_EQ(seams.notices[0], u"Mirelle reset");
    EXPECT_NE(screen->owner, nullptr) << "a reset keeps the screen open";
}

// ---- record ----

TEST_F(ValetScreenTest, TheRecordListsUnitsInOrderAndValetsByName) {
    files.set(u"btRaceNo", raceno_table({{0x20020, uint32_t(kMirelle), 1},
                                         {0x20020, uint32_t(kIlsa), 2},
                                         {0x20020, uint32_t(kBram), 3},
                                         {0x20020, 0x20000104, 4}}));
    ASSERT_TRUE(data::add_valet(kMirelle, 1).record);
    data::valet_t stray;
    stray.unit = kStray;
    data::dvalet_for_change()[kStray] = stray;
    data::build()[4] = data::valet_build_t{0, 7, 0, 0, {1, 2, 3}};
    texts.grouped[{1, kMirelle}] = {u"Mirelle", u"", u"mirelle"};
    texts.grouped[{1, kStray}] = {u"Zed", u"", u"a"};
    texts.grouped[{9, 2}] = {u"Ilsa kin", u"", u"ilsa"};
    texts.grouped[{9, 3}] = {u"Bram kin", u"", u"bram"};
    texts.grouped[{9, 4}] = {u"Wisp kin", u"", u"mir"};
    Start();

    camp::record_menu_t::plugin_t by_kind(system.get(), false);
    ASSERT_EQ(by_kind.rows.size(), 4u);
    EXPECT_EQ(by_kind.rows[0]->id, kMirelle);
    EXPECT_EQ(by_kind.rows[0]->text_colour(true), kWhite);
    EXPECT_EQ(by_kind.rows[1]->text_colour(true), kGrey) << "not a valet of the party";
    EXPECT_EQ(by_kind.rows[1]->right, std::u16string(13, u' ') + u"???" + std::u16string(8, u' '));
    EXPECT_EQ(by_kind.rows[0]->right, u"       1       0       0");

    camp::record_menu_t::plugin_t by_name(system.get(), true);
    std::vector<std::u16string> labels;
    for (const auto& row : by_name.rows) {
        std::u16string label;
        row->label(label);
        labels.push_back(label);
    }
    EXPECT_EQ(labels,
              (std::vector<std::u16string>{u"Zed", u"Bram kin", u"Ilsa kin", u"Wisp kin", u"Mirelle"}))
        << "by key, a prefix first; the stray valet without a catalogue row too";
    EXPECT_EQ(by_name.rows[0]->text_colour(true), kYellow);
    EXPECT_EQ(by_name.rows[1]->text_colour(true), kGrey);
    EXPECT_EQ(by_name.rows[3]->text_colour(true), kWhite) << "a stored build";
    EXPECT_EQ(by_name.rows[3]->values(), (std::array<int32_t, 3>{1, 7, 6}));
    EXPECT_EQ(by_name.rows[4]->text_colour(true), kYellow);

    auto record = pre_shared::make_pre_shared<camp::record_menu_t>(system.get(), owner->path);
    nodes.push_back(record);
    DecideValue(*record, any::CAny::scalar(2, 77));
    EXPECT_EQ(LastSound(), u"se001");
    auto list = Top<camp::itemlike_menu_t>();
    ASSERT_TRUE(list);
    Decide(*list, 0);
    EXPECT_EQ(LastSound(), u"se001");
    EXPECT_EQ(list->owner, nullptr) << "any row closes the list";
}

} // namespace

} // namespace ValetScreens_test
