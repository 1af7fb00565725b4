// The choice menu: its size and place against the interface, what an answer and a cancel write (script
// variables, the answer list, the backlog, the sound), answer keys that choose once per press, the item
// drawing's font flags and what the menu's end resets.
#include "app/Settings.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"
#include "script/LuaScript.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/RecordedChoices.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/SelectMenu.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/script/ScenarioFixture.h"
#include "tests/support/script/SceneFixture.h"
#include "tests/support/ui/UiFixtures.h"

#include <cstdlib>

namespace scripttest::SelectMenu_test {
namespace {

using namespace scenario;

class SelectMenuTest : public ScenarioFixture {
  protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        ScriptVariables.clear();
        ResetRecordedChoices();
        menuPosition = MenuPosition{};
        menuColour = 0xFFFFFFFF;
        choiceCancelable = 0;
        choiceRunning = false;
        SetChoiceKeyboardSource([this](BYTE keys[256], bool* inFront) {
            std::copy(std::begin(keyboard), std::end(keyboard), keys);
            *inFront = front;
            return true;
        });
    }
    void TearDown() override {
        while (!CMenu::List().empty())
            delete CMenu::List().back();
        choiceMenu = nullptr;
        menuPositions.clear();
        SetChoiceKeyboardSource({});
        ScriptVariables.clear();
        ResetRecordedChoices();
        ScenarioFixture::TearDown();
    }
    // A choice menu with the items (data = 10 x row + 7) placed as _select places it.
    CSelectMenu* Menu(int items) {
        CSelectMenu* menu = CreateChoiceMenu();
        EXPECT_NE(menu, nullptr);
        for (int i = 0; i < items; ++i) {
            SMenuItem item;
            item.text = u" answer " + std::u16string(1, char16_t(u'A' + i % 26)) + u" ";
            item.value = 10 * i + 7;
            menu->AddItem(item);
        }
        choiceMenu = menu;
        PlaceChoiceMenu();
        choiceMenu = nullptr;
        return menu;
    }

    testsupport::TempDir home;
    uitest::FixedTextEngine text;
    BYTE keyboard[256] = {};
    bool front = true;
};

TEST_F(SelectMenuTest, TheMenuAsksForTheRowsThatFitAboveTheMessageWindowLessFour) {
    g_settings.interfaceTextSize = 24; // h = 28, s = -28: 720 / 28 gives 25 rows, 21 once four are left
    struct Case {
        int items;
        int32_t height;
    } cases[] = {{30, 21 * 28}, {5, 5 * 28}, {25, 21 * 28}, {21, 21 * 28}, {22, 21 * 28}};
    for (const Case& c : cases) {
        CSelectMenu* menu = Menu(c.items);
        EXPECT_EQ(menu->rowHeight, 28);
        EXPECT_EQ(menu->height, c.height) << c.items << " items";
        EXPECT_EQ(menu->width, kMenuAuto);
        delete menu;
    }
}

TEST_F(SelectMenuTest, TheMenuIsCentredUnlessSetMenuPosMovedTheNextOneOnly) {
    g_settings.interfaceTextSize = 24;
    CSelectMenu* centred = Menu(2);
    EXPECT_EQ(centred->x, (1280 - centred->ViewWidth()) / 2);
    EXPECT_EQ(centred->y, (720 - centred->ViewHeight()) / 2);
    EXPECT_EQ(centred->content.left, centred->x);

    menuPosition = MenuPosition{0.25f, 0.75f};
    menuColour = 0xFF336699;
    CSelectMenu* moved = Menu(2);
    EXPECT_EQ(moved->x, (1280 - moved->ViewWidth()) / 2 - 320);
    EXPECT_EQ(moved->y, (720 - moved->ViewHeight()) / 2 + 180);
    EXPECT_EQ(moved->frameColour, 0xFF336699u);

    CSelectMenu* next = Menu(2);
    EXPECT_EQ(next->x, (1280 - next->ViewWidth()) / 2) << "the position applies to one menu";
    EXPECT_EQ(next->frameColour, 0xFF336699u) << "the colour stays for later menus";
    EXPECT_EQ(menuPositions.size(), 3u);
    delete moved;
    EXPECT_EQ(menuPositions.count(moved), 0u) << "a destroyed menu's position is forgotten";
}

TEST_F(SelectMenuTest, ChoosingARowWritesTheAnswerEverywhereAndClosesTheMenu) {
    CSelectMenu* menu = Menu(3);
    choiceRunning = true;
    CurrentWindow().lineCount = 2;
    CurrentWindow().speakerName = u"Ilsa";
    menu->selection = 1;
    EXPECT_EQ(menu->Report(1, 1), 1);
    EXPECT_FALSE(CMenu::IsRegistered(menu));
    EXPECT_EQ(Script::GetWord("Result"), 1);
    EXPECT_EQ(Script::GetWord("Code"), 17);
    ASSERT_EQ(recordedChoices.size(), 1u);
    EXPECT_EQ(recordedChoices[0].first, 1);
    EXPECT_EQ(recordedChoices[0].second, 17);
    ASSERT_EQ(GetScenarioState().log.size(), 1u);
    EXPECT_EQ(GetScenarioState().log[0].speaker, u"選択");
    ASSERT_FALSE(GetScenarioState().log[0].lines.empty());
    EXPECT_NE(GetScenarioState().log[0].lines[0].find(u"answer B"), std::u16string::npos);
    EXPECT_EQ(sounds, std::vector<std::string>{"se001"});
    // The menu's end: the choice and the page are over, the speaker is forgotten.
    EXPECT_FALSE(choiceRunning);
    EXPECT_EQ(CurrentWindow().lineCount, -1);
    EXPECT_TRUE(CurrentWindow().speakerName.empty());
    EXPECT_TRUE(menuPositions.empty());
}

TEST_F(SelectMenuTest, ANegativeRowChoosesNothing) {
    CSelectMenu* menu = Menu(2);
    EXPECT_EQ(menu->Report(1, -1), 0);
    EXPECT_TRUE(CMenu::IsRegistered(menu));
    EXPECT_TRUE(recordedChoices.empty());
    EXPECT_TRUE(sounds.empty());
}

TEST_F(SelectMenuTest, CancelIsIgnoredUnlessTheChoiceIsCancelable) {
    CSelectMenu* menu = Menu(2);
    EXPECT_EQ(menu->Report(2, 0), 0);
    EXPECT_TRUE(CMenu::IsRegistered(menu));
    EXPECT_TRUE(sounds.empty());

    choiceCancelable = 1;
    EXPECT_EQ(menu->Report(2, 0), 1);
    EXPECT_FALSE(CMenu::IsRegistered(menu));
    EXPECT_EQ(Script::GetWord("Result"), -1);
    EXPECT_EQ(Script::GetWord("Code"), -1);
    ASSERT_EQ(recordedChoices.size(), 1u);
    EXPECT_EQ(recordedChoices[0].first, -1);
    EXPECT_EQ(recordedChoices[0].second, -1);
    ASSERT_EQ(GetScenarioState().log.size(), 1u);
    EXPECT_EQ(GetScenarioState().log[0].speaker, u"選択");
    EXPECT_EQ(GetScenarioState().log[0].lines, std::vector<std::u16string>{u"キャンセル"});
    EXPECT_EQ(sounds, std::vector<std::string>{"se002"});
}

TEST_F(SelectMenuTest, AnAnswerKeyChoosesOncePerPressAndOnlyWithTheWindowInFront) {
    CSelectMenu* menu = Menu(3);
    menu->keys = std::make_unique<std::map<BYTE, CSelectMenu::AnswerKey>>();
    (*menu->keys)['Y'] = {2, 0};
    (*menu->keys)['N'] = {0, 0};
    menu->items[0].flags |= kMenuItemDisabled; // a key bound to an unchoosable item does nothing

    keyboard['N'] = 0x80;
    EXPECT_EQ(menu->Report(17, 0), 0);
    keyboard['Y'] = 0x80;
    front = false;
    EXPECT_EQ(menu->Report(17, 0), 0) << "the main window is not in front";
    front = true;
    EXPECT_EQ(menu->Report(17, 0), 0) << "held since the last check";
    keyboard['Y'] = 0;
    EXPECT_EQ(menu->Report(17, 0), 0);
    keyboard['Y'] = 0x81;
    EXPECT_EQ(menu->Report(17, 0), 1);
    EXPECT_FALSE(CMenu::IsRegistered(menu));
    EXPECT_EQ(Script::GetWord("Result"), 2);
    EXPECT_EQ(Script::GetWord("Code"), 27) << "the cursor moved to the key's item";
    EXPECT_EQ(recordedChoices.size(), 1u);
}

TEST_F(SelectMenuTest, AMenuWithoutKeysOrAPlainFrameMenuIgnoresTheKeyboard) {
    CSelectMenu* menu = Menu(2);
    keyboard['Y'] = 0x80;
    EXPECT_EQ(menu->Report(17, 0), 0);
    CMenu plain;
    plain.callback = &ChoiceMenuCallback;
    EXPECT_EQ(plain.Report(17, 0), 0);
}

TEST_F(SelectMenuTest, ANewMenuForgetsTheCursorHookAndHidesTheEnterCursor) {
    choiceCursorHook = "on_cursor";
    CSelectMenu* menu = CreateChoiceMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(choiceCursorHook.empty());
    EXPECT_EQ(menu->rowHeight, (int32_t)(g_settings.interfaceTextSize * 1.2));
    EXPECT_EQ(menu->fontDescription.logfont.lfHeight, g_settings.interfaceTextSize);
    EXPECT_EQ(menu->callback, &ChoiceMenuCallback);
    EXPECT_EQ(menu->flags & kMenuBackdrop, 0u) << "no battle shows";
    EXPECT_EQ(menu->Report(14, 1), 0) << "no hook: the cursor move is the menu's";
}

// Fonts need a device: the recording fake behind D3DApplication.
class SelectMenuFontTest : public SceneFixture {
  protected:
    void TearDown() override {
        while (!CMenu::List().empty())
            delete CMenu::List().back();
        menuPositions.clear();
        SceneFixture::TearDown();
    }
    uitest::FixedTextEngine text;
};

TEST_F(SelectMenuFontTest, ItemDrawingGreysUnchoosableItemsAndClearsTheLowFontFlags) {
    CSelectMenu* menu = CreateChoiceMenu();
    ASSERT_NE(menu, nullptr);
    menu->items.resize(2);
    ASSERT_TRUE(menu->font);
    menu->items[1].flags |= kMenuItemNoDecide;
    menu->font->drawFlags = 0x7;
    SMenuItemDraw first{0, menu->items[0]}, second{1, menu->items[1]};
    EXPECT_EQ(menu->Report(16, (intptr_t)&second), 0);
    EXPECT_EQ(menu->font->drawFlags, 0x800u);
    EXPECT_EQ(menu->Report(16, (intptr_t)&first), 0);
    EXPECT_EQ(menu->font->drawFlags, 0u);
    menu->font->drawFlags = 0x807;
    menu->Report(18, 0);
    EXPECT_EQ(menu->font->drawFlags, 0u);
    SMenuItemDraw past{5, menu->items[0]};
    menu->font->drawFlags = 0x3;
    menu->Report(16, (intptr_t)&past);
    EXPECT_EQ(menu->font->drawFlags, 0x3u) << "an item that does not exist leaves the font alone";
}

} // namespace
} // namespace scripttest::SelectMenu_test
