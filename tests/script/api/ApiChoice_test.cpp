// The script functions of links and the choice menu: argument lists, the cursor hook named by "$" called
// from the menu with (row, data), an answer read back through the variables, and the next menu's place and
// colour.
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "script/api/ScriptApi.h"
#include "script/scenario/ChoiceCommands.h"
#include "script/scenario/Links.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/RecordedChoices.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/SelectMenu.h"
#include "tests/support/script/ScriptFixture.h"
#include "tests/support/ui/UiFixtures.h"

#include <cstdlib>

namespace scripttest::ApiChoice_test {
namespace {

using namespace scenario;

class ApiChoiceTest : public ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
        g_settings = GameSettings{};
        g_screen.width = 1280;
        g_screen.height = 720;
        g_picture = ComputePicturePlacement(1280, 720);
        g_settings.interfaceTextSize = 25;
        InstallScriptApi();
        Start({});
        ResetChoicesAndLinks();
        ResetRecordedChoices();
        menuPosition = MenuPosition{};
        menuColour = 0xFFFFFFFF;
    }
    void TearDown() override {
        ResetChoicesAndLinks();
        while (!CMenu::List().empty())
            delete CMenu::List().back();
        menuPositions.clear();
        ResetRecordedChoices();
        GetScenarioState().Clear();
        scriptBusy = 0;
        ScriptFixture::TearDown();
    }
    static CMenu* OnlyMenu() { return CMenu::List().size() == 1 ? CMenu::List()[0] : nullptr; }

    uitest::FixedTextEngine text;
};

TEST_F(ApiChoiceTest, TheCursorHookHearsEveryMoveAndTheAnswerReachesTheVariables) {
    ASSERT_TRUE(Run("moves = ''\n"
                    "function on_cursor(row, data) moves = moves .. row .. ':' .. data .. ' ' end\n"));
    ASSERT_EQ(Eval("_select(10, false, 0, '$on_cursor', 'Look at the garden', 'Stay in the room')"), "");
    CMenu* menu = OnlyMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 2u);
    EXPECT_EQ(menu->items[1].text, u" Stay in the room ");
    menu->MoveSelection(1);
    menu->MoveSelection(-1);
    EXPECT_EQ(String("moves"), "0:0 1:1 0:0 ") << "activation, then each move with (row, data)";
    menu->MoveSelection(1);
    menu->Report(1, 1);
    EXPECT_TRUE(CMenu::List().empty());
    EXPECT_EQ(Eval("return GetVar('Result'), GetVar('Code')"), "1,1");
    ASSERT_EQ(recordedChoices.size(), 1u);
}

TEST_F(ApiChoiceTest, ParamTakesItsDataAsANumberOrANumericTextAndSelectShowsTheMenu) {
    ASSERT_EQ(Eval("_param('&1first', 7) _param('second', '12') _param('third', '') "
                   "_select(3, true, 0)"),
              "");
    CMenu* menu = OnlyMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 3u);
    EXPECT_EQ(menu->items[0].text, u" first(1) ");
    EXPECT_EQ(menu->items[0].value, 7);
    EXPECT_EQ(menu->items[1].value, 12);
    EXPECT_EQ(menu->items[2].value, 0);
    EXPECT_EQ(CMenu::Active(), menu);
    EXPECT_EQ(choiceCancelable, 1);
}

TEST_F(ApiChoiceTest, MenuPositionColourAndClearLink) {
    ASSERT_EQ(Eval("_SetMenuPos(0.5, 0.25) _SetMenuColor(0xFF102030)"), "");
    EXPECT_EQ(menuPosition.y, 0.25f);
    EXPECT_EQ(menuColour, 0xFF102030u);
    links.push_back(ScenarioLink{u"door", 1, {}});
    ASSERT_EQ(Eval("_clearlink()"), "");
    EXPECT_TRUE(links.empty());
    ASSERT_EQ(Eval("_setlink('nothing', 1, 'idle') _startlink(true, '', 'nothing')"), "");
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(linksActive, 1);
    EXPECT_EQ(linkCancelTarget, u"nothing");
}

} // namespace
} // namespace scripttest::ApiChoice_test
