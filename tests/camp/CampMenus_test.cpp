// The belongings' item command menu (its commands in and out of a battle, its lift, what each command asks of
// the game-state view) and the camp's command menu (the facility's column with the close row or button, the
// dispatch of the commands, a refused grey entry, load and save from the camp and from other facilities, and
// the return to the title).
#include "app/CommandIds.h"
#include "app/ShellServices.h"
#include "camp/belongings_menu.h"
#include "camp/command_menu.h"
#include "camp/viewers.h"
#include "data/CampIo.h"
#include "data/MasterTables.h"
#include "qlib/any.h"
#include "tests/support/camp/CampFixture.h"
#include "tests/support/camp/ItemFixtures.h"
#include "ui/widget/menu/menu.h"

#include <gtest/gtest.h>

#include <map>

namespace CampMenus_test {

namespace {

using namespace quillon;
using camptest::row_spec_t;

const row_spec_t kSword{0x02000011, 7, 0x100, 5, 1, 1};
const row_spec_t kHerb{0x02000001, 6, 0x400, 1, 9, 1, 2};

struct recording_io_t : camp::camp_io_t {
    bool is_battle() override { return battle; }
    bool can_equip(const int32_t&, bool) override { return allowed; }
    bool can_unequip(const int32_t&, bool) override { return allowed; }
    bool is_consumable_at(int32_t) override { return allowed; }
    bool item_usable_at(int32_t, bool) override { return allowed; }
    bool free_cell_for_item(int32_t) override { return allowed; }
    int32_t equip_item(const int32_t& index, int32_t) override { return note("equip", index, 0); }
    int32_t unequip_item(const int32_t& index) override { return note("unequip", index, 0); }
    int32_t use_item_on(int32_t index, const camp::action_context_t& context, int32_t kind) override {
        EXPECT_NE(context.input, nullptr);
        return note("throw", index, kind);
    }
    int32_t drop_item_at(int32_t index, bool*) override { return note("drop", index, 0); }
    int32_t consume_item_at(int32_t index, int32_t, const data::item_t*, const data::item_t*) override {
        return note("consume", index, 0);
    }
    int32_t note(const char* what, int32_t index, int32_t extra) {
        calls.push_back(std::string(what) + " " + std::to_string(index) + " " + std::to_string(extra));
        return answer;
    }
    bool battle = false, allowed = true;
    int32_t answer = 2;
    std::vector<std::string> calls;
};

class CampMenuTest : public camptest::CampTest {
  protected:
    void SetUp() override {
        CampTest::SetUp();
        io = std::make_shared<recording_io_t>();
        data::set_ivalue(0, 10);
    }
    void TearDown() override {
        system.reset();
        SetSystemMenuServices(SystemMenuServices{});
        CampTest::TearDown();
    }
    void MakeSystem(std::shared_ptr<camp::facilitator_t> facility) {
        system =
            pre_shared::make_pre_shared<camp::system_t>(camp::system_t::setup_t{std::move(facility), io});
    }
    std::shared_ptr<camp::belongings_menu_t> CommandsFor(const data::item_t& item) {
        if (!system)
            MakeSystem(std::make_shared<camptest::test_facility_t>());
        data::item_section(data::item_list_id_t::items).get_for_change().items = {item};
        camp::belongings_menu_t::data_t row(system.get(), item, 0);
        return pre_shared::make_pre_shared<camp::belongings_menu_t>(system.get(), camp::node_t::path_t{}, row,
                                                                    0.0f, 0);
    }
    std::shared_ptr<camp::command_menu_t> CommandMenu() {
        for (const auto& node : *system->owned)
            if (auto menu = std::dynamic_pointer_cast<camp::command_menu_t>(node))
                return menu;
        return nullptr;
    }
    static std::vector<int32_t> Values(widget::menu::menu_t& widget) {
        std::vector<int32_t> out;
        widget.for_each_row([&](const any::CAny& v, menu2::CMenu2Item&, menu2::CMenu2Item*) {
            int32_t id = 0;
            if (camp::int_of(&v, id))
                out.push_back(id);
            return true;
        });
        return out;
    }
    inputter::state_t Fresh() {
        inputter::state_t s;
        s.fresh_input = true;
        return s;
    }
    camptest::item_rows_t rows;
    std::shared_ptr<recording_io_t> io;
    std::shared_ptr<camp::system_t> system;
};

// ---- the item command menu ----

TEST_F(CampMenuTest, TheCommandsFollowTheItemAndTheBattle) {
    using list_t = std::vector<std::pair<int32_t, bool>>;
    EXPECT_EQ(CommandsFor(rows.unique(kSword, 10))->commands(), (list_t{{85, true}, {43, true}}));
    EXPECT_EQ(CommandsFor(rows.unique(kSword, 30))->commands(), (list_t{{84, true}, {43, true}}))
        << "worn by a valet: equip";
    EXPECT_EQ(CommandsFor(rows.unique(kSword))->commands(), (list_t{{84, true}, {43, true}}));
    io->allowed = false;
    EXPECT_EQ(CommandsFor(rows.stack(kHerb, 2))->commands(), (list_t{{83, false}, {43, true}}));
    io->allowed = true;
    io->battle = true;
    EXPECT_EQ(CommandsFor(rows.stack(kHerb, 2))->commands(),
              (list_t{{86, true}, {88, true}, {87, true}, {89, true}}));
    auto sword = CommandsFor(rows.unique(kSword));
    EXPECT_EQ(sword->commands(), (list_t{{84, true}, {86, true}, {88, true}, {87, true}, {89, true}}));
    EXPECT_EQ(Values(*sword->menu), (std::vector<int32_t>{84, 86, 88, 87, 89, 43}))
        << "the battle's back row";
}

TEST_F(CampMenuTest, TheCommandMenuRisesForLowRows) {
    EXPECT_FLOAT_EQ(camp::belongings_menu_t::lift(14, 4), 72.0f);
    EXPECT_FLOAT_EQ(camp::belongings_menu_t::lift(0, 4), 0.0f);
    EXPECT_FLOAT_EQ(camp::belongings_menu_t::lift(7, 3), 24.0f);
    EXPECT_FLOAT_EQ(camp::belongings_menu_t::lift(20, 2), 24.0f);
}

TEST_F(CampMenuTest, EachCommandAsksTheViewForItsAction) {
    struct case_t {
        int32_t id;
        const char* call;
        int32_t answer;
        const char16_t* sound;
    };
    const case_t cases[] = {
        {84, "equip 0 0", 2, u"se001"},    {85, "unequip 0 0", 2, u"se001"}, {86, "throw 0 0", 6, u"se001"},
        {87, "throw 0 1", 6, u"se001"},    {88, "throw 0 2", -1, u"se003"},  {89, "drop 0 0", 2, u"se001"},
        {83, "consume 0 0", -1, u"se003"},
    };
    for (const case_t& c : cases) {
        auto menu =
            CommandsFor(c.id == 83 ? rows.stack({0x02000002, 6, 0x400, 1, 9, 1, 2}, 1) : rows.unique(kSword));
        io->calls.clear();
        io->answer = c.answer;
        inputter::state_t state = Fresh();
        EXPECT_EQ(menu->make_command(c.id, state, false), c.answer) << c.id;
        EXPECT_EQ(io->calls, std::vector<std::string>{c.call}) << c.id;
        EXPECT_EQ(scenetest::recorded().sounds.back(), c.sound) << c.id;
    }
    auto menu = CommandsFor(rows.unique(kSword));
    inputter::state_t state = Fresh();
    EXPECT_EQ(menu->make_command(43, state, false), 2);
    EXPECT_EQ(scenetest::recorded().sounds.back(), u"se002");
    EXPECT_EQ(menu->make_command(60, state, false), -1);
}

TEST_F(CampMenuTest, ATargetScreenItemRefusesUntilItsScreenExists) {
    auto menu =
        CommandsFor(rows.stack({0x02000003, 6, 0x400, 1, 9, 1, 3}, 1)); // use kind 3: the extra screen
    inputter::state_t state = Fresh();
    EXPECT_EQ(menu->make_command(83, state, false), 0);
    EXPECT_TRUE(io->calls.empty());
    EXPECT_EQ(scenetest::recorded().sounds.back(), u"se003");
}

// ---- the command menu ----

struct column_facility_t : camp::command_facilitator_t {
    void fill_commands(camp::io_t&, bool, const add_entry_t& add) override {
        for (auto [id, enabled] : column)
            add(id, enabled, camp::command_colour);
    }
    std::vector<std::pair<int32_t, bool>> column{{34, true}, {37, false}, {40, true},
                                                 {41, true}, {42, true},  {43, true}};
};

TEST_F(CampMenuTest, TheColumnShowsGreyEntriesNegatedAndTheCloseRowOutsideABattle) {
    MakeSystem(std::make_shared<column_facility_t>());
    auto menu = CommandMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Values(*menu->menu), (std::vector<int32_t>{34, -37, 40, 41, 42, 43}));
    EXPECT_FALSE(menu->menu->button(widget::menu::menu_t::close_button));
    system.reset();
    io->battle = true;
    MakeSystem(std::make_shared<column_facility_t>());
    menu = CommandMenu();
    EXPECT_EQ(Values(*menu->menu), (std::vector<int32_t>{34, -37, 40, 41, 42}));
    EXPECT_TRUE(menu->menu->button(widget::menu::menu_t::close_button));
}

TEST_F(CampMenuTest, CommandsOpenRefuseOrClose) {
    texts.texts[37] = {u"Skills", u"help", u"", u"Not now."};
    MakeSystem(std::make_shared<column_facility_t>());
    auto menu = CommandMenu();
    struct case_t {
        int32_t value;
        const char16_t* sound;
        bool opened_list, closed;
    };
    const case_t cases[] = {
        {-37, u"se003", false, false}, {38, u"se001", true, false},  {50, u"se001", true, false},
        {69, u"se003", false, false},  {36, u"se003", false, false}, {34, u"se001", true, false},
        {43, u"se002", false, true},
    };
    for (const case_t& c : cases) {
        const size_t owned = system->owned->size();
        inputter::state_t state = Fresh();
        menu->on_decide(nullptr, any::CAny::scalar(2, c.value), state, false);
        EXPECT_EQ(scenetest::recorded().sounds.back(), c.sound) << c.value;
        EXPECT_EQ(system->owned->size() > owned, c.opened_list) << c.value;
        EXPECT_EQ(menu->owner == nullptr, c.closed) << c.value;
    }
    EXPECT_EQ(seams.notices, std::vector<std::u16string>{u"Not now."}) << "the grey entry's refusal text";
}

TEST_F(CampMenuTest, LoadAndSaveFromTheCampLeaveForTheScripts) {
    for (int32_t id : {40, 41}) {
        auto camp = std::make_shared<camp::camp_t>(false, true);
        MakeSystem(camp);
        auto menu = CommandMenu();
        ASSERT_TRUE(menu);
        seams.saves.clear();
        inputter::state_t state = Fresh();
        menu->on_decide(nullptr, any::CAny::scalar(2, id), state, false);
        EXPECT_EQ(camp->leave_mode, id == 40 ? 2 : 1);
        EXPECT_EQ(menu->owner, nullptr) << "the tree closed";
        EXPECT_EQ(seams.saves.size(), id == 41 ? 1u : 0u);
        if (id == 41) {
            EXPECT_EQ(seams.saves[0], (std::array<bool, 3>{true, false, true}));
        }
        system.reset();
    }
}

TEST_F(CampMenuTest, LoadElsewhereAsksTheSystemMenuAndARefusalSounds) {
    int opened = 0;
    SystemMenuServices services;
    services.openLoadMenu = [&] { return ++opened == 1; };
    SetSystemMenuServices(services);
    MakeSystem(std::make_shared<column_facility_t>());
    auto menu = CommandMenu();
    inputter::state_t state = Fresh();
    menu->on_decide(nullptr, any::CAny::scalar(2, int32_t(40)), state, false);
    EXPECT_EQ(scenetest::recorded().sounds.back(), u"se001");
    EXPECT_FALSE(state.fresh_input);
    inputter::state_t again = Fresh();
    menu->on_decide(nullptr, any::CAny::scalar(2, int32_t(40)), again, false);
    EXPECT_EQ(scenetest::recorded().sounds.back(), u"se003");
    EXPECT_NE(menu->owner, nullptr);
}

TEST_F(CampMenuTest, SaveElsewhereOpensTheSaveScreenOrWithoutOneSavesToTheFirstSlot) {
    // The battle's menu saves through the system menu's save screen; while this program has none, the game
    // goes to the first slot as the window's quick save sends it. A save screen that is open already refuses.
    struct case_t {
        const char* name;
        bool screen_opens, screen_open_already, with_command;
        const char16_t* sound;
        bool slot_saved;
    };
    const case_t cases[] = {
        {"the save screen opens", true, false, true, u"se001", false},
        {"no save screen: the first slot", false, false, true, u"se001", true},
        {"a save screen is open already", false, true, true, u"se003", false},
        {"no way to save at all", false, false, false, u"se003", false},
    };
    for (const case_t& c : cases) {
        std::vector<std::array<int, 3>> commands;
        SystemMenuServices services;
        services.openSaveMenu = [&] { return c.screen_opens; };
        services.saveLoadFree = [&] { return !c.screen_open_already; };
        if (c.with_command)
            services.runSaveLoadCommand = [&](int command, int a, int b) {
                commands.push_back({command, a, b});
            };
        SetSystemMenuServices(services);
        MakeSystem(std::make_shared<camp::camp_t>(true, false));
        auto menu = CommandMenu();
        ASSERT_TRUE(menu) << c.name;
        seams.saves.clear();
        inputter::state_t state = Fresh();
        menu->on_decide(nullptr, any::CAny::scalar(2, int32_t(41)), state, false);
        EXPECT_EQ(scenetest::recorded().sounds.back(), c.sound) << c.name;
        ASSERT_EQ(seams.saves.size(), 1u) << c.name << ": the automatic save step runs first";
        EXPECT_EQ(seams.saves[0], (std::array<bool, 3>{true, false, true})) << c.name;
        if (c.slot_saved) {
            EXPECT_EQ(commands, (std::vector<std::array<int, 3>>{{CMD_SAVE_SLOT_FIRST, -1, -1}})) << c.name;
            EXPECT_FALSE(state.fresh_input) << c.name;
        } else {
            EXPECT_TRUE(commands.empty()) << c.name;
        }
        EXPECT_NE(menu->owner, nullptr) << c.name << ": the battle's menu stays open";
        system.reset();
    }
}

TEST_F(CampMenuTest, ReturningToTheTitleAsksThenSavesNoticesAndRestarts) {
    texts.texts[31] = {u"Really?"};
    texts.texts[32] = {u"Yes, go"};
    texts.texts[33] = {u"Leaving."};
    MakeSystem(std::make_shared<column_facility_t>());
    auto menu = CommandMenu();
    inputter::state_t state = Fresh();
    menu->on_decide(nullptr, any::CAny::scalar(2, int32_t(42)), state, false);
    ASSERT_EQ(seams.queries.size(), 1u);
    EXPECT_EQ(seams.queries[0].question, u"Really?");
    EXPECT_EQ(seams.queries[0].yes, u"Yes, go");
    seams.queries[0].answer(false);
    EXPECT_TRUE(seams.notices.empty());
    EXPECT_NE(menu->owner, nullptr);

    seams.queries[0].answer(true);
    EXPECT_EQ(seams.interruption_saves, 1);
    ASSERT_EQ(seams.notices, std::vector<std::u16string>{u"Leaving."});
    MSG drained;
    while (PeekMessageW(&drained, nullptr, 0, 0, PM_REMOVE)) {
    }
    seams.notice_closers[0]();
    EXPECT_EQ(menu->owner, nullptr) << "every camp screen closed";
    MSG msg{};
    bool restart = false;
    while (PeekMessageW(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        restart = restart || msg.wParam == CMD_RESTART;
    EXPECT_TRUE(restart) << "without a script the restart command is posted";

    seams.make_boxes = false;
    MakeSystem(std::make_shared<column_facility_t>());
    inputter::state_t refused = Fresh();
    CommandMenu()->on_decide(nullptr, any::CAny::scalar(2, int32_t(42)), refused, false);
    EXPECT_EQ(scenetest::recorded().sounds.back(), u"se003");
}

TEST_F(CampMenuTest, TheRealBoxesStandInTheRunningCampAndNowhereElse) {
    camp::set_battle_seams_for_testing(nullptr);
    texts.texts[37] = {u"Skills", u"help", u"", u"Not now."};
    texts.texts[31] = {u"Really?"};
    EXPECT_EQ(camp::battle_seams().notice(u"No camp.", nullptr), nullptr);
    MakeSystem(std::make_shared<column_facility_t>());
    auto menu = CommandMenu();
    const size_t owned = system->owned->size();
    inputter::state_t grey = Fresh();
    menu->on_decide(nullptr, any::CAny::scalar(2, int32_t(-37)), grey, false);
    EXPECT_EQ(system->owned->size(), owned + 1) << "the refusal notice";
    EXPECT_EQ(camp::battle_seams().notice(u"", nullptr), nullptr) << "an empty text makes no box";
    inputter::state_t ask = Fresh();
    menu->on_decide(nullptr, any::CAny::scalar(2, int32_t(42)), ask, false);
    EXPECT_EQ(system->owned->size(), owned + 2) << "the question";
    EXPECT_EQ(scenetest::recorded().sounds.back(), u"se001");
}

} // namespace

} // namespace CampMenus_test
