// The camp's facility screens: the refine steps and the refine menu, the shop's sell and buy screens with
// their quantity menus and the money viewer, and the storage screens (moves, the delivery box's take-all
// row, their captions and places).
#include "camp/camp_globals.h"
#include "camp/command_menu.h"
#include "camp/counter_viewers.h"
#include "camp/facilities.h"
#include "camp/refine_menu.h"
#include "camp/storage_menus.h"
#include "camp/trade_menu.h"
#include "camp/viewers.h"
#include "data/CampIo.h"
#include "data/MasterTables.h"
#include "data/Valets.h"
#include "qlib/any.h"
#include "qlib/btConfig.h"
#include "tests/support/battle/ConfigStore.h"
#include "tests/support/camp/CampFixture.h"
#include "tests/support/camp/ItemFixtures.h"
#include "tests/support/qlib/DataFixtures.h"
#include "ui/widget/menu/menu.h"

#include <gtest/gtest.h>

#include <map>

namespace CampFacilities_test {

namespace {

using namespace quillon;
using camptest::row_spec_t;

const row_spec_t kSword{0x02000011, 7, 0x100, 5, 1, 1, 0, 10};
const row_spec_t kShield{0x02000021, 8, 0x200, 9, 0, 1, 0, 12};
const row_spec_t kHerb{0x02000001, 6, 0x400, 1, 9, 1, 0, 3};
const row_spec_t kTonic{0x02000002, 6, 0x400, 1, 5, 1, 0, 0}; // worth nothing

// A camp view that records what the screens ask of it.
struct recording_io_t : camp::camp_io_t {
    camp::item_code_t adjust_level(data::item_list_id_t section, int32_t index, int32_t delta) override {
        adjusted.push_back(delta);
        if (refuse_adjust)
            return {-1, 0};
        return camp_io_t::adjust_level(section, index, delta);
    }
    std::vector<int32_t> adjusted;
    bool refuse_adjust = false;
};

// A facility of the test's choice with the money viewer of the shops.
struct money_facility_t : camptest::test_facility_t {
    std::shared_ptr<camp::base_viewer_t> make_counter_viewer(camp::system_t& system) override {
        return std::make_shared<camp::dynamic_money_viewer_t>(system);
    }
};

class CampFacilityTest : public camptest::CampTest {
  protected:
    void SetUp() override {
        CampTest::SetUp();
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        Config({});
        io = std::make_shared<recording_io_t>();
        data::set_ivalue(0, 10);
        Items().limit = 15;
        texts.texts[43] = {u"Back"};
        texts.texts[119] = {u"%d pcs"};
        texts.texts[120] = {u"sell %d"};
        texts.texts[121] = {u"+%d"};
        texts.texts[170] = {u"Sell it"};
    }
    void TearDown() override {
        nodes.clear();
        owner.reset(); // before the system its nodes point to
        system.reset();
        btConfig::reset();
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        CampTest::TearDown();
    }
    // btConfig with plus levels up to 5 at 50 each, the usual money limit and the given entries.
    void Config(std::map<uint32_t, std::string> entries) {
        entries.emplace(9, "99999999");
        entries.emplace(10, "5");
        entries.emplace(11, "50");
        entries.emplace(12, "1.0");
        entries.emplace(13, "0");
        files.set(u"btConfig", testsupport::tagged_from_json(battletest::ConfigStoreJson(entries)));
        btConfig::reset();
    }
    void Start(std::shared_ptr<camp::facilitator_t> facility = std::make_shared<money_facility_t>()) {
        system =
            pre_shared::make_pre_shared<camp::system_t>(camp::system_t::setup_t{std::move(facility), io});
        owner = pre_shared::make_pre_shared<camptest::plain_node_t>(system.get(), camp::node_t::path_t{});
    }
    std::shared_ptr<camp::itemlike_menu_t> List(std::unique_ptr<camp::itemlike_plugin_t> plugin) {
        auto list = camp::make_item_list(system.get(), owner->path, std::move(plugin));
        nodes.push_back(list);
        return list;
    }
    static data::item_list_t& Items() {
        return data::item_section(data::item_list_id_t::items).get_for_change();
    }
    static data::item_list_t& Storage() {
        return data::item_section(data::item_list_id_t::strage).get_for_change();
    }
    static data::item_list_t& Box() {
        return data::item_section(data::item_list_id_t::delivery).get_for_change();
    }
    static int32_t Money() { return data::ivalues().size() > 3 ? data::ivalues()[3] : 0; }
    // The widget's rows: label and value (integers; 1000 for the back row, -1 for other kinds).
    static std::vector<std::pair<std::u16string, int32_t>> Rows(widget::menu::menu_t& widget) {
        std::vector<std::pair<std::u16string, int32_t>> out;
        widget.for_each_row([&](const any::CAny& v, menu2::CMenu2Item& first, menu2::CMenu2Item*) {
            int32_t id = -1;
            if (v.type() == 1)
                id = 1000;
            else
                camp::int_of(&v, id);
            std::u16string label = first.text;
            while (!label.empty() && label.front() == u' ')
                label.erase(0, 1);
            while (!label.empty() && label.back() == u' ')
                label.pop_back();
            out.push_back({label, id});
            return true;
        });
        return out;
    }
    // The data rows of a list.
    static std::vector<std::shared_ptr<const camp::itemlike_data_t>> DataRows(camp::itemlike_menu_t& list) {
        std::vector<std::shared_ptr<const camp::itemlike_data_t>> out;
        list.menu->for_each_row([&](const any::CAny& v, menu2::CMenu2Item&, menu2::CMenu2Item*) {
            if (const auto* row = v.as_object<camp::data_row_t>())
                out.push_back(row->row);
            return true;
        });
        return out;
    }
    static inputter::state_t Fresh() {
        inputter::state_t s;
        s.fresh_input = true;
        return s;
    }
    // The node on top of the camp's owned list of a kind.
    template <class T> std::shared_ptr<T> Top() {
        std::shared_ptr<T> found;
        for (const auto& node : *system->owned)
            if (auto t = std::dynamic_pointer_cast<T>(node))
                found = t;
        return found;
    }
    // Decides a data row of a list as the widget would.
    void Decide(camp::itemlike_menu_t& list, size_t index) {
        auto row = DataRows(list).at(index);
        inputter::state_t state = Fresh();
        list.on_decide(nullptr, any::CAny::object(camp::data_row_t{row, row->is_enabled()}), state, false);
    }
    const std::u16string& LastSound() { return scenetest::recorded().sounds.back(); }

    camptest::item_rows_t rows;
    testsupport::FakeDataFiles files;
    std::shared_ptr<recording_io_t> io;
    std::shared_ptr<camp::system_t> system;
    std::shared_ptr<camptest::plain_node_t> owner;
    std::vector<std::shared_ptr<camp::node_t>> nodes;
};

// ---- refine ----

TEST_F(CampFacilityTest, RefineStepsFollowTheMoneyAndTheLevel) {
    struct case_t {
        const char* what;
        int32_t level, money;
        bool exempt, raisable;
        std::map<int32_t, int32_t> steps;
    };
    const case_t cases[] = {
        {"below zero: the first paid price per step", -2, 150, false, true, {{1, -50}, {2, -100}, {3, -150}}},
        {"one below the top: one step", 4, 500, false, true, {{1, -50}}},
        {"at the top", 5, 500, false, false, {}},
        {"no money", 0, 0, false, true, {}},
        {"no money, the first step shown", 0, 0, true, true, {{1, -50}}},
        {"money for two of five", 0, 100, false, true, {{1, -50}, {2, -100}}},
    };
    for (const case_t& c : cases) {
        std::map<int32_t, int32_t> steps;
        EXPECT_EQ(camp::refine_steps(rows.unique(kSword, 0, c.level), c.money, c.exempt, steps), c.raisable)
            << c.what;
        EXPECT_EQ(steps, c.steps) << c.what;
    }
    data::item_t rowless;
    std::map<int32_t, int32_t> steps;
    EXPECT_FALSE(camp::refine_steps(rowless, 500, true, steps));
}

TEST_F(CampFacilityTest, TheRefineMenuOffersWhatTheMoneyBuysAndRaisesTheWeapon) {
    Start(std::make_shared<camp::refinery_t>());
    data::set_ivalue(3, 120);
    Items().items = {rows.unique(kSword, 0, 1)};
    auto list = List(std::make_unique<camp::refine_menu_t::plugin_t>(system.get()));
    ASSERT_TRUE(list);
    EXPECT_FLOAT_EQ(list->position_x, 422.0f);
    Decide(*list, 0);
    EXPECT_EQ(LastSound(), u"se001");
    auto menu = Top<camp::refine_menu_t>();
    ASSERT_TRUE(menu && menu->menu);
    EXPECT_EQ(Rows(*menu->menu),
              (std::vector<std::pair<std::u16string, int32_t>>{{u"+1", 1}, {u"+2", 2}, {u"Back", 1000}}));
    EXPECT_EQ(menu->menu->pendingRow, 1) << "the dearest affordable step";

    inputter::state_t state = Fresh();
    menu->on_decide(nullptr, any::CAny::scalar(2, int32_t(2)), state, false);
    EXPECT_EQ(Items().items[0].level(), 3);
    EXPECT_EQ(Money(), 20);
    EXPECT_TRUE(static_cast<camp::refinery_t*>(system->facility_ptr)->refined);
    EXPECT_EQ(LastSound(), u"ef228");
    EXPECT_EQ(menu->owner, nullptr) << "done closes the step menu";
    EXPECT_TRUE(Top<camp::solid_flash_t>()) << "the flash";
}

TEST_F(CampFacilityTest, ARefusedRaiseLeavesTheMoney) {
    Start(std::make_shared<camp::refinery_t>());
    data::set_ivalue(3, 120);
    Items().items = {rows.unique(kSword)};
    io->refuse_adjust = true;
    auto list = List(std::make_unique<camp::refine_menu_t::plugin_t>(system.get()));
    Decide(*list, 0);
    auto menu = Top<camp::refine_menu_t>();
    inputter::state_t state = Fresh();
    menu->on_decide(nullptr, any::CAny::scalar(2, int32_t(1)), state, false);
    EXPECT_EQ(io->adjusted, std::vector<int32_t>{1});
    EXPECT_EQ(Money(), 120);
    EXPECT_EQ(LastSound(), u"se003");
    EXPECT_NE(menu->owner, nullptr);
}

TEST_F(CampFacilityTest, TheRefineMenuSaysWhyNothingCanBeBought) {
    for (auto id : {114, 117, 118, 167})
        texts.texts[id] = {u"notice " + std::u16string(1, char16_t(u'0' + id % 10))};
    Start(std::make_shared<camp::refinery_t>());
    struct case_t {
        data::item_t item;
        int32_t money, notice;
    };
    data::item_t rowless = rows.unique(kSword);
    rowless.info = nullptr;
    const case_t cases[] = {
        {rowless, 500, 117},
        {rows.unique(kShield), 500, 167},
        {rows.unique(kSword, 0, 5), 500, 118},
        {rows.unique(kSword), 10, 114},
    };
    for (const case_t& c : cases) {
        data::set_ivalue(3, c.money);
        Items().items = {c.item};
        camp::refine_menu_t::data_t row(system.get(), c.item, 0);
        auto menu = pre_shared::make_pre_shared<camp::refine_menu_t>(system.get(), owner->path, row);
        ASSERT_TRUE(menu->menu);
        const auto shown = Rows(*menu->menu);
        ASSERT_EQ(shown.size(), 1u) << c.notice;
        EXPECT_EQ(shown[0].first, u"notice " + std::u16string(1, char16_t(u'0' + c.notice % 10)));
        EXPECT_EQ(camp::refine_list_flag(), 0);
        menu->suicide();
    }
    // The list row still shows what the next step costs.
    data::set_ivalue(3, 0);
    camp::parts_t parts;
    camp::refine_menu_t::data_t(system.get(), rows.unique(kSword), 0).describe(parts, 1);
    int32_t amount = 0, after = 0;
    camp::money_viewer(system.get())->figures(amount, after);
    EXPECT_EQ(after, -50);
}

// ---- sell ----

class ShopTest : public CampFacilityTest {
  protected:
    void OpenShop(std::vector<row_spec_t> goods, int32_t mode = 0) {
        auto shop = std::make_shared<camp::shop_t>(mode);
        shop->goods.clear();
        for (const row_spec_t& spec : goods)
            shop->goods.push_back(rows.row(spec));
        Start(shop);
    }
    camp::shop_t& Shop() { return *static_cast<camp::shop_t*>(system->facility_ptr); }
};

TEST_F(ShopTest, TheQuantitiesFollowMoneyAndRoomAndTheCursorStartsOnOne) {
    OpenShop({kShield, kHerb});
    data::set_ivalue(3, 95);
    auto list = List(std::make_unique<camp::sell_menu_t::plugin_t>(system.get(), 0));
    ASSERT_TRUE(list);
    EXPECT_FLOAT_EQ(list->position_x, 359.0f);
    auto goods = DataRows(*list);
    ASSERT_EQ(goods.size(), 2u);
    EXPECT_EQ(static_cast<const camp::trade_menu_t::data_t&>(*goods[1]).price, -30);
    std::u16string right;
    goods[1]->right_text(right);
    EXPECT_EQ(right, u"    0     30");
    Decide(*list, 1);
    auto menu = Top<camp::sell_menu_t>();
    ASSERT_TRUE(menu && menu->menu);
    EXPECT_EQ(Rows(*menu->menu), (std::vector<std::pair<std::u16string, int32_t>>{
                                     {u"3 pcs", 3}, {u"2 pcs", 2}, {u"1 pcs", 1}, {u"Back", 1000}}));
    EXPECT_EQ(menu->menu->pendingRow, 2);
    EXPECT_EQ(LastSound(), u"se001");
}

TEST_F(ShopTest, BuyingStopsAtTheFirstUnitThatDoesNotFitAndPaysForTheRest) {
    OpenShop({kHerb});
    data::set_ivalue(3, 1000);
    Items().limit = 1;
    Items().items = {rows.stack(kHerb, 6)};
    auto list = List(std::make_unique<camp::sell_menu_t::plugin_t>(system.get(), 0));
    Decide(*list, 0);
    auto menu = Top<camp::sell_menu_t>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Rows(*menu->menu).front().second, 3) << "room for three";
    inputter::state_t state = Fresh();
    menu->on_decide(nullptr, any::CAny::scalar(2, int32_t(5)), state, false);
    EXPECT_EQ(Items().items[0].stack(), 9);
    EXPECT_EQ(Money(), 1000 - 3 * 30);
    EXPECT_EQ(LastSound(), u"se087");
    EXPECT_TRUE(Shop().sold);
}

TEST_F(ShopTest, AFullListOrAnOwnedCollectionItemLeavesNoRoom) {
    texts.texts[116] = {u"No room."};
    const row_spec_t badge{0x02000009, 6, 0x400, 1, 1, 1, 5, 2};
    OpenShop({kShield, badge});
    data::set_ivalue(3, 1000);
    Items().limit = 1;
    Items().items = {rows.unique(kSword)};
    EXPECT_EQ(camp::sell_menu_t::room_for(rows.unique(kShield), 0), 0);
    Items().limit = 15;
    data::set_ivalue(17, 0x4);
    EXPECT_EQ(camp::sell_menu_t::room_for(rows.stack(badge, 1), 0x4), 0) << "owned";
    EXPECT_EQ(camp::sell_menu_t::room_for(rows.stack(badge, 1), 0x8), 1);
    data::set_ivalue(17, int32_t(0x80000000u));
    EXPECT_EQ(camp::sell_menu_t::room_for(rows.stack(badge, 1), 0x8), 0) << "the block flag";
}

TEST_F(ShopTest, GoodsArePagedByTen) {
    texts.texts[199] = {u"one %u/%u"};
    texts.texts[200] = {u"many %u/%u"};
    for (size_t n : {size_t(21), size_t(10)}) {
        OpenShop(std::vector<row_spec_t>(n, kHerb));
        auto list = List(std::make_unique<camp::sell_menu_t::plugin_t>(system.get(), 0));
        auto* plugin = static_cast<camp::sell_menu_t::plugin_t*>(list->plugin.get());
        std::u16string caption;
        plugin->caption_right(caption);
        EXPECT_EQ(caption, n == 21 ? u"many 1/3" : u"one 1/1");
        EXPECT_EQ(DataRows(*list).size(), 10u);
        list.reset();
        nodes.clear();
        owner.reset();
        system.reset();
    }
}

TEST_F(ShopTest, ModesOneAndTwoTakeTheSecondPrice) {
    row_spec_t charm = kShield;
    charm.price_word = (7u << 21) | 12u;
    OpenShop({charm}, 2);
    auto list = List(std::make_unique<camp::sell_menu_t::plugin_t>(system.get(), 0));
    EXPECT_EQ(static_cast<const camp::trade_menu_t::data_t&>(*DataRows(*list).at(0)).price, -7);
}

// ---- buy ----

TEST_F(ShopTest, SellingTwelveTakesEveryStackAndPaysForEachUnit) {
    Config({{15, "0.5"}});
    OpenShop({});
    data::set_ivalue(3, 0);
    Items().items = {rows.stack(kHerb, 5), rows.unique(kSword), rows.stack(kHerb, 5), rows.stack(kHerb, 2)};
    auto list = List(std::make_unique<camp::buy_menu_t::plugin_t>(system.get()));
    auto goods = DataRows(*list);
    ASSERT_EQ(goods.size(), 4u);
    std::u16string right;
    goods[0]->right_text(right);
    EXPECT_EQ(right, u"x5     15");
    Decide(*list, 0);
    auto menu = Top<camp::buy_menu_t>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Rows(*menu->menu).front().second, 12);
    inputter::state_t state = Fresh();
    menu->on_decide(nullptr, any::CAny::scalar(2, int32_t(12)), state, false);
    ASSERT_EQ(Items().items.size(), 1u);
    EXPECT_EQ(Items().items[0].id, kSword.id);
    EXPECT_EQ(Money(), 12 * 15);
    EXPECT_EQ(LastSound(), u"se087");
    EXPECT_TRUE(Shop().bought);
    EXPECT_EQ(menu->owner, nullptr);
}

TEST_F(ShopTest, TheMoneyLimitBoundsTheQuantitiesAndStopsASale) {
    Config({{9, "100"}, {15, "0.4"}});
    OpenShop({});
    data::set_ivalue(3, 90);
    Items().items = {rows.stack(kHerb, 9), rows.unique(kShield), rows.stack(kTonic, 2)};
    auto list = List(std::make_unique<camp::buy_menu_t::plugin_t>(system.get()));
    auto goods = DataRows(*list);
    EXPECT_EQ(static_cast<const camp::trade_menu_t::data_t&>(*goods[0]).price, 12);
    EXPECT_FALSE(goods[2]->is_enabled()) << "worth nothing";
    texts.texts[113] = {u"Full purse."};
    Decide(*list, 0);
    auto menu = Top<camp::buy_menu_t>();
    EXPECT_EQ(Rows(*menu->menu).size(), 1u) << "10 below the limit at 12 each: nothing";
    menu->suicide();

    Config({{9, "100"}, {15, "0.134"}});
    list->build();
    Decide(*list, 0);
    menu = Top<camp::buy_menu_t>();
    EXPECT_EQ(Rows(*menu->menu), (std::vector<std::pair<std::u16string, int32_t>>{
                                     {u"sell 2", 2}, {u"sell 1", 1}, {u"Back", 1000}}))
        << "10 below the limit at 4 each";
    menu->suicide();

    Config({{9, "1000"}, {14, "0.5"}});
    list->build();
    Decide(*list, 1);
    menu = Top<camp::buy_menu_t>();
    EXPECT_EQ(Rows(*menu->menu),
              (std::vector<std::pair<std::u16string, int32_t>>{{u"Sell it", 1}, {u"Back", 1000}}))
        << "a unique item";
}

// ---- storage ----

class StorageTest : public CampFacilityTest {
  protected:
    void SetUp() override {
        CampFacilityTest::SetUp();
        Start();
        Storage().limit = 2;
        texts.texts[144] = {u"bag %u/%u"};
        texts.texts[145] = {u"store %u/%u"};
        texts.texts[146] = {u"bag %u/%u store %u/%u"};
        texts.texts[52] = {u"Take all"};
        for (int32_t id = 180; id <= 185; ++id)
            texts.texts[id] = {u"text " + std::u16string(1, char16_t(u'0' + id % 10))};
    }
};

TEST_F(StorageTest, EntrustingMovesOneUnitAndAFullStorageRefuses) {
    Items().items = {rows.stack(kHerb, 3), rows.unique(kSword)};
    Storage().items = {rows.unique(kShield)};
    auto list = List(std::make_unique<camp::entrust_menu_t::plugin_t>(system.get()));
    ASSERT_TRUE(list);
    EXPECT_FLOAT_EQ(list->position_x, 422.0f);
    EXPECT_FLOAT_EQ(list->position_y, 133.0f);
    std::u16string info;
    list->plugin->info_line(info);
    EXPECT_EQ(info, u"store 1/2");
    Decide(*list, 0);
    EXPECT_EQ(LastSound(), u"se001");
    EXPECT_EQ(Items().items[0].stack(), 2);
    ASSERT_EQ(Storage().items.size(), 2u);
    Decide(*list, 1);
    EXPECT_EQ(LastSound(), u"se003") << "the storage is full and cannot stack a sword";
    EXPECT_EQ(Storage().items.size(), 2u);
    Decide(*list, 0);
    EXPECT_EQ(LastSound(), u"se001") << "herbs still stack";
    EXPECT_EQ(Storage().items[1].stack(), 2);
}

TEST_F(StorageTest, WithdrawingAndTheDeliveryBoxShowTheirCounts) {
    Items().items = {rows.stack(kHerb, 1)};
    Storage().items = {rows.unique(kShield)};
    auto withdraw = List(std::make_unique<camp::withdraw_menu_t::plugin_t>(system.get()));
    std::u16string info;
    withdraw->plugin->info_line(info);
    EXPECT_EQ(info, u"bag 1/15");
    Decide(*withdraw, 0);
    EXPECT_EQ(Items().items.size(), 2u);
    EXPECT_TRUE(Storage().items.empty());

    auto delivery = List(std::make_unique<camp::delivery_menu_t::plugin_t>(system.get()));
    EXPECT_FLOAT_EQ(delivery->position_x, 403.0f);
    delivery->plugin->info_line(info);
    EXPECT_EQ(info, u"bag 2/15 store 0/2");
}

TEST_F(StorageTest, TakeAllSaysWhyItCannotAndMovesWhatFits) {
    auto decide_take_all = [&](camp::itemlike_menu_t& list) {
        bool enabled = false;
        list.menu->for_each_row([&](const any::CAny& v, menu2::CMenu2Item&, menu2::CMenu2Item*) {
            if (const auto* row = v.as_object<camp::command_row_t>())
                enabled = row->enabled;
            return true;
        });
        inputter::state_t state = Fresh();
        list.on_decide(nullptr, any::CAny::object(camp::command_row_t{52, enabled}), state, false);
        return enabled;
    };
    auto list = List(std::make_unique<camp::delivery_menu_t::plugin_t>(system.get()));
    EXPECT_FALSE(decide_take_all(*list));
    EXPECT_EQ(seams.notices.back(), u"text 4") << "an empty box";

    Storage().items = {rows.unique(kShield), rows.unique(kShield)};
    Box().items = {rows.unique(kSword)};
    list->refresh();
    EXPECT_FALSE(decide_take_all(*list));
    EXPECT_EQ(seams.notices.back(), u"text 5") << "a blocked storage";

    Storage().items = {rows.unique(kShield)};
    Box().items = {rows.unique(kSword), rows.unique(kSword)};
    list->refresh();
    EXPECT_TRUE(decide_take_all(*list));
    ASSERT_EQ(seams.queries.size(), 1u);
    EXPECT_EQ(seams.queries[0].question, u"text 2") << "only part fits";
    seams.queries[0].answer(true);
    EXPECT_EQ(seams.notices.back(), u"text 3");
    EXPECT_EQ(Storage().items.size(), 2u);
    EXPECT_EQ(Box().items.size(), 1u) << "the rest stays in the box";
}

TEST_F(StorageTest, TheSwapInTheCampIsRefused) {
    Items().items = {rows.unique(kSword)};
    auto floor = std::make_shared<const data::item_t>(rows.unique(kShield));
    auto list = List(std::make_unique<camp::swap_menu_t::plugin_t>(system.get(), u"A shield", floor));
    camp::swap_menu_t::data_t row(system.get(), Items().items[0], 0, floor);
    menu2::CMenu2Item item;
    EXPECT_EQ(row.decide(*list, item, Fresh(), false), -1);
    EXPECT_EQ(LastSound(), u"se003");
}

TEST_F(StorageTest, TheBoxesOfAListThatIsGoneDoNothing) {
    Box().items = {rows.unique(kSword)};
    auto list = List(std::make_unique<camp::delivery_menu_t::plugin_t>(system.get()));
    inputter::state_t state = Fresh();
    list->on_decide(nullptr, any::CAny::object(camp::command_row_t{52, true}), state, false);
    ASSERT_EQ(seams.queries.size(), 1u);
    EXPECT_EQ(seams.queries[0].question, u"text 0") << "everything fits";
    list->suicide();
    nodes.clear();
    list.reset();
    seams.queries[0].answer(true);
    EXPECT_EQ(Storage().items.size(), 1u) << "the move still happens";
    ASSERT_EQ(seams.notices.back(), u"text 1");
    seams.notice_closers.back()();
    seams.queries[0].answer(false);
}

// A battle's view: the swap hands the action over and closes the screens down to the command menu.
struct battle_swap_io_t : recording_io_t {
    bool is_battle() override { return true; }
    bool item_free_at(int32_t) override { return true; }
    int32_t swap_with_floor_item(const data::item_t& floor, int32_t, int32_t index) override {
        swapped.push_back({floor.id, index});
        return 5;
    }
    std::vector<std::pair<int32_t, int32_t>> swapped;
};

struct column_facility_t : camp::command_facilitator_t {
    void fill_commands(camp::io_t&, bool, const add_entry_t& add) override { add(34, true, 0xffffffff); }
};

TEST_F(StorageTest, TheSwapInABattleClosesDownToTheCommandMenu) {
    auto battle_io = std::make_shared<battle_swap_io_t>();
    io = battle_io;
    nodes.clear();
    owner.reset();
    system = pre_shared::make_pre_shared<camp::system_t>(
        camp::system_t::setup_t{std::make_shared<column_facility_t>(), io});
    auto command = Top<camp::command_menu_t>();
    ASSERT_TRUE(command);
    Items().items = {rows.unique(kSword)};
    auto floor = std::make_shared<const data::item_t>(rows.unique(kShield));
    auto list =
        camp::make_item_list(system.get(), command->path,
                             std::make_unique<camp::swap_menu_t::plugin_t>(system.get(), u"A shield", floor));
    ASSERT_TRUE(list);
    Decide(*list, 0);
    EXPECT_EQ(battle_io->swapped, (std::vector<std::pair<int32_t, int32_t>>{{kShield.id, 0}}));
    EXPECT_EQ(LastSound(), u"se001");
    EXPECT_EQ(list->owner, nullptr);
    EXPECT_NE(command->owner, nullptr);
}

TEST_F(ShopTest, ExpansionGoodsFollowTheNextStepAndRaiseTheStorage) {
    files.set(u"btExpansion", testsupport::fld_table({}, 4, testsupport::int32_records({40, 60})));
    texts.texts[179] = {u"Storage %u"};
    const row_spec_t expansion{0x02000008, 11, 0x400, 1, 1, 1, 7, 0};
    OpenShop({expansion, kHerb});
    Shop().special = Shop().goods[0];
    Shop().expansion_limit = 1;
    data::set_ivalue(3, 500);
    auto list = List(std::make_unique<camp::sell_menu_t::plugin_t>(system.get(), 0));
    auto goods = DataRows(*list);
    ASSERT_EQ(goods.size(), 2u) << "step 0 is below the limit";
    const auto& special = static_cast<const camp::sell_menu_t::data_t&>(*goods[0]);
    EXPECT_EQ(special.mask, 1u << 12);
    EXPECT_EQ(special.price, -40);
    Decide(*list, 0);
    auto menu = Top<camp::sell_menu_t>();
    ASSERT_TRUE(menu);
    inputter::state_t state = Fresh();
    menu->on_decide(nullptr, any::CAny::scalar(2, int32_t(1)), state, false);
    EXPECT_EQ(data::ivalues()[17], 1 << 12);
    EXPECT_EQ(Money(), 460);
    ASSERT_FALSE(seams.notices.empty());
    EXPECT_EQ(seams.notices.back().substr(0, 8), u"Storage ");

    // The limit reached: no expansion is offered; with every step bought (no step: -1, unsigned) neither.
    list->build();
    EXPECT_EQ(DataRows(*list).size(), 1u);
    Shop().expansion_limit = 5;
    data::set_ivalue(17, 0x3000);
    list->build();
    EXPECT_EQ(DataRows(*list).size(), 1u) << "no step left";
}

// ---- counters and growth ----

TEST_F(CampFacilityTest, TheYoukonViewerShowsThePoolWithItsNewestLiveChange) {
    Start();
    camp::dynamic_youkon_viewer_t viewer(*system);
    data::set_ivalue(3, 80);
    data::set_ivalue(4, 12);
    int32_t amount = 0, after = 0;
    viewer.youkon_figures(amount, after);
    EXPECT_EQ(amount, 12);
    EXPECT_EQ(after, 12);
    auto first = viewer.change_youkon(-5);
    {
        auto second = viewer.change_youkon(-15);
        auto money = viewer.change(-30);
        viewer.youkon_figures(amount, after);
        EXPECT_EQ(after, -3) << "the newest change";
        viewer.figures(amount, after);
        EXPECT_EQ(amount, 80);
        EXPECT_EQ(after, 50);
    }
    viewer.youkon_figures(amount, after);
    EXPECT_EQ(after, 7) << "back to the change still held";
    first.reset();
    viewer.youkon_figures(amount, after);
    EXPECT_EQ(after, 12);
}

TEST_F(CampFacilityTest, AGrowthReportListsWhatRoseInOneNotice) {
    const row_spec_t valet{0x20000101, 1, 0, 0, 0, 1};
    rows.row(valet);
    files.set(u"btUnit", rows.unit_table());
    texts.texts[0x20000101] = {u"Ash"};
    ASSERT_TRUE(data::add_valet(valet.id, 1).record);
    data::find_valet(valet.id)->level.level = 2;
    const camp::growth_snapshot_t before(valet.id);
    EXPECT_EQ(before.level, 2);

    int ended = 0;
    camp::show_growth_report(before, [&] { ++ended; });
    EXPECT_EQ(ended, 1) << "nothing rose: the end comes at once";
    EXPECT_TRUE(seams.notices.empty());

    data::find_valet(valet.id)->level.level = 4;
    EXPECT_EQ(camp::growth_lines(before), std::vector<std::u16string>{u"Level 2 \u2192 4"});
    camp::show_growth_report(before, [&] { ++ended; });
    ASSERT_EQ(seams.notices.size(), 1u);
    EXPECT_NE(seams.notices[0].find(u"Level 2 \u2192 4"), std::u16string::npos);
    EXPECT_EQ(ended, 1);
    seams.notice_closers[0]();
    EXPECT_EQ(ended, 2);
}

TEST_F(CampFacilityTest, AGrowthReportKeepsItsPartsShownUntilItIsDismissed) {
    const row_spec_t valet{0x20000101, 1, 0, 0, 0, 1};
    rows.row(valet);
    files.set(u"btUnit", rows.unit_table());
    ASSERT_TRUE(data::add_valet(valet.id, 1).record);
    Start();
    const camp::growth_snapshot_t before(valet.id);
    auto part = std::make_shared<int32_t>(7);
    auto shown = [&] {
        return std::find(system->shown_parts.begin(), system->shown_parts.end(), part) !=
               system->shown_parts.end();
    };
    int ended = 0;
    camp::show_growth_report(
        before, system.get(), {part}, [&] { ++ended; }, -0.075);
    EXPECT_EQ(ended, 1) << "nothing rose";
    EXPECT_FALSE(shown());

    data::find_valet(valet.id)->level.level = 3;
    camp::show_growth_report(
        before, system.get(), {part}, [&] { ++ended; }, -0.075);
    ASSERT_EQ(seams.notices.size(), 1u) << "a negative offset opens the report at once";
    EXPECT_TRUE(shown()) << "the parts show beside the report";
    seams.notice_closers[0]();
    EXPECT_EQ(ended, 2);
    EXPECT_FALSE(shown());

    camp::show_growth_report(before, system.get(), {part}, nullptr, 0.5);
    EXPECT_EQ(seams.notices.size(), 1u) << "a later report waits for the next step";
    system->run_deferred();
    EXPECT_EQ(seams.notices.size(), 2u);
    system.reset();
    seams.notice_closers[1]();
}

TEST_F(CampFacilityTest, WhileABuildUpScreenIsOpenTheStatusViewerShowsTheBuildUpForm) {
    const row_spec_t valet{0x20000101, 1, 0, 0, 0, 1};
    rows.row(valet);
    files.set(u"btUnit", rows.unit_table());
    texts.grouped[{1, valet.id}] = {u"Ash"};
    texts.grouped[{1, 10}] = {u"Hero"};
    ASSERT_TRUE(data::add_valet(valet.id, 1).record);
    data::find_valet(valet.id)->level.level = 2;
    data::set_ivalue(0, 10);
    Start();
    camp::status_viewer_t viewer(*system);
    viewer.refresh();
    const int32_t none[4] = {0, 0, 0, 0}, extra[3] = {0, 0, 0};
    auto block = viewer.make_lines(valet.id, 0, 0, 0, 0, none, extra, 1);
    auto texts_of = [&] {
        std::vector<std::u16string> out;
        for (const camp::view_line_t& line : viewer.shown_lines())
            out.push_back(line.text);
        return out;
    };
    auto has = [](const std::vector<std::u16string>& lines, const std::u16string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    };
    const std::vector<std::u16string> plain = texts_of();
    EXPECT_TRUE(has(plain, u"Lv 1")) << "the player's status";
    {
        auto open = std::make_shared<bool>(true);
        camp::camp_globals().buildup_screen_flags.push_back(open);
        const std::vector<std::u16string> form = texts_of();
        EXPECT_FALSE(has(form, u"Lv 1")) << "no player status in the build-up form";
        ASSERT_GE(form.size(), 2u);
        EXPECT_EQ(form[1].substr(0, 5), u"Lv 2/") << "the valet's level against the cap";
        *open = false;
        EXPECT_EQ(texts_of(), plain) << "a closed screen's flag shows the plain form";
    }
    EXPECT_EQ(texts_of(), plain);
}

} // namespace

} // namespace CampFacilities_test
