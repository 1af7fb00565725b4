// The commands that ask the player something: _setlink and _startlink, _select and _param with their
// markers, and both while a saved game is replayed (the answers come from the recorded list).
#include "app/Cursor.h"
#include "qlib/FileName.h"
#include "script/LuaCall.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/ChoiceCommands.h"
#include "script/scenario/Links.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/RecordedChoices.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/SelectMenu.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/script/SceneFixture.h"
#include "tests/support/ui/UiFixtures.h"

#include <cstdlib>

namespace scripttest::ChoiceCommands_test {
namespace {

using namespace scenario;

class ChoiceCommandsTest : public SceneFixture {
  protected:
    void SetUp() override {
        SceneFixture::SetUp();
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        ResetChoicesAndLinks();
        ResetRecordedChoices();
        ScriptVariables.clear();
        scriptBusy = 0;
        snapshotRequest = 0;
        snapshotLocked = 0;
        savePointDisabled = 0;
        auto data = std::make_shared<FakeSpriteData>();
        data->animations = {"idle", "lit", "picked"};
        sprites.files[u"LINK"] = data;
    }
    void TearDown() override {
        ResetChoicesAndLinks();
        while (!CMenu::List().empty())
            delete CMenu::List().back();
        menuPositions.clear();
        ResetRecordedChoices();
        ScriptVariables.clear();
        scriptBusy = 0;
        scenarioLoading = 0;
        SceneFixture::TearDown();
    }
    static CMenu* OnlyMenu() { return CMenu::List().size() == 1 ? CMenu::List()[0] : nullptr; }

    testsupport::TempDir home;
    testsupport::LogCapture log;
    uitest::FixedTextEngine text;
};

TEST_F(ChoiceCommandsTest, SetLinkDeclaresOnlyExistingSpritesAndShowsTheirFirstState) {
    CSprite* door = CreateSpriteObject(u"door", u"LINK");
    ASSERT_NE(door, nullptr);
    linksActive = 1;
    linkCancelable = 1;
    SetLinkCommand(u"door", 4, {"idle", "lit", "", "rise", "fall"});
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].code, 4);
    EXPECT_EQ(links[0].animations, (std::map<int32_t, std::string>{{0, "idle"}, {1, "lit"}}))
        << "the states stop at the first empty name";
    auto* sprite = static_cast<FakeSprite*>(door->sprite.get());
    EXPECT_EQ(sprite->current, "idle");
    EXPECT_EQ(sprite->lastFlags, 25u);
    EXPECT_EQ(linksActive, 0);
    EXPECT_EQ(linkCancelable, 0);

    SetLinkCommand(u"nothing", 5, {"idle"});
    EXPECT_EQ(links.size(), 1u) << "no sprite, no link";
}

TEST_F(ChoiceCommandsTest, StartLinkHoldsTheScriptAndArmsTheSelection) {
    CreateSpriteObject(u"door", u"LINK");
    SetLinkCommand(u"door", 4, {"idle"});
    StartLinkCommand(true, u"", u"door");
    EXPECT_EQ(scriptBusy, 1);
    EXPECT_EQ(linksActive, 1);
    EXPECT_EQ(linkCancelable, 1);
    EXPECT_EQ(linkCancelLatch, 1);
    EXPECT_EQ(hoveredLink, -1);
    EXPECT_EQ(linkCancelTarget, u"door");
    EXPECT_EQ(g_cursor.requested, 1);
    EXPECT_EQ(snapshotRequest, 1) << "a selection is a save-point snapshot";
}

TEST_F(ChoiceCommandsTest, WhileReplayingStartLinkTakesTheRecordedCode) {
    scenarioLoading = 1;
    recordedChoices = {{0, 12}, {-1, -1}};
    struct Case {
        bool cancelable;
        int32_t code;
        bool linksKept;
    } cases[] = {{false, 12, false}, {true, -1, true}};
    for (const Case& c : cases) {
        CreateSpriteObject(u"door", u"LINK");
        SetLinkCommand(u"door", 4, {"idle"});
        StartLinkCommand(c.cancelable, u"", u"");
        EXPECT_EQ(Script::GetWord("Code"), c.code);
        EXPECT_EQ(links.empty(), !c.linksKept) << "a cancel of a cancelable selection keeps the links";
        EXPECT_EQ(linksActive, 0);
        EXPECT_EQ(scriptBusy, 0);
        ClearLinks();
    }
    EXPECT_EQ(replayChoiceIndex, 2u);
    Script::SetWord("Code", 77);
    StartLinkCommand(false, u"", u"");
    EXPECT_EQ(Script::GetWord("Code"), 77) << "the list is used up";
    EXPECT_EQ(replayChoiceIndex, 3u);
    EXPECT_NE(log.text().find("Script Loading Error. startlink"), std::string::npos);
}

TEST_F(ChoiceCommandsTest, SelectWithACursorHookMakesTwoPaddedItemsAndShowsTheMenu) {
    choiceCursorHook = "earlier";
    SelectCommand(10, true, 0, {u"$on_cursor", u"Look at the garden", u"Stay in the room", u"", u"never"});
    CMenu* menu = OnlyMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 2u);
    EXPECT_EQ(menu->items[0].text, u" Look at the garden ");
    EXPECT_EQ(menu->items[1].text, u" Stay in the room ");
    EXPECT_EQ(menu->items[0].value, 0);
    EXPECT_EQ(menu->items[1].value, 1);
    EXPECT_EQ(choiceCursorHook, "on_cursor");
    EXPECT_EQ(choiceId, 10);
    EXPECT_EQ(choiceCancelable, 1);
    EXPECT_TRUE(choiceRunning);
    EXPECT_EQ(choiceMenu, nullptr) << "handed over to the frame menus";
    EXPECT_EQ(CMenu::Active(), menu);
    EXPECT_EQ(menu->selection, 0);
    EXPECT_EQ(snapshotRequest, 1);
}

TEST_F(ChoiceCommandsTest, ASelectWithoutAnswersEndsAtOnceWithALine) {
    const std::vector<std::vector<std::u16string>> questions = {{}, {u""}, {u"$on_cursor"}, {u"", u"later"}};
    for (const auto& texts : questions) {
        log.clear();
        ResetRecordedChoices();
        Script::SetWord("Result", 5);
        SelectCommand(12, false, 0, texts);
        EXPECT_TRUE(CMenu::List().empty()) << texts.size();
        EXPECT_FALSE(choiceRunning) << texts.size();
        EXPECT_EQ(Script::GetWord("Result"), -1) << texts.size();
        EXPECT_EQ(Script::GetWord("Code"), -1) << texts.size();
        ASSERT_EQ(recordedChoices.size(), 1u) << "a replay meets the same answer";
        EXPECT_EQ(recordedChoices[0].first, -1);
        EXPECT_NE(log.text().find("_select(12): the choice has no answers"), std::string::npos) << log.text();
    }
}

TEST_F(ChoiceCommandsTest, SelectPlacesTheCursorOnTheDefaultElseOnTheRememberedItem) {
    SelectCommand(1, false, 2, {u"a", u"b", u"c"});
    EXPECT_EQ(OnlyMenu()->selection, 2);
    delete OnlyMenu();
    ParamCommand(u"a", 0);
    ParamCommand(u"!b", 0);
    SelectCommand(1, false, 0, {u"c"});
    ASSERT_NE(OnlyMenu(), nullptr);
    EXPECT_EQ(OnlyMenu()->items.size(), 3u);
    EXPECT_EQ(OnlyMenu()->selection, 1);
    EXPECT_EQ(rememberedCursor, -1);
}

TEST_F(ChoiceCommandsTest, ParamMarkersSetColourFlagsKeyAndTheRememberedCursor) {
    struct Case {
        const char16_t* text;
        const char16_t* shown;
        int32_t flags;
        D3DCOLOR colour;
        std::vector<BYTE> keys;
        bool remembered;
    } cases[] = {
        {u"!*&+yYes", u" Yes(Y) ", kMenuItemDisabled, 0xFF0090FF, {'Y'}, true},
        {u"&-nNo", u" No ", 0, 0xFFFFFFFF, {'N'}, false},
        {u"&1One", u" One(1) ", 0, 0xFFFFFFFF, {'1', VK_NUMPAD1}, false},
        {u"+@Centre", u" Centre ", kMenuItemCentred | kMenuItemNoDecide, 0xFF0090FF, {}, false},
        {u"&\u00e9Wide", u" Wide ", 0, 0xFFFFFFFF, {}, false},
        {u"Plain", u" Plain ", 0, 0xFFFFFFFF, {}, false},
    };
    for (const Case& c : cases) {
        ParamCommand(c.text, 42);
        ASSERT_NE(choiceMenu, nullptr);
        const SMenuItem& item = choiceMenu->items.back();
        EXPECT_EQ(item.text, c.shown);
        EXPECT_EQ(item.flags, c.flags);
        EXPECT_EQ(item.colour, c.colour);
        EXPECT_EQ(item.value, 42);
        std::vector<BYTE> keys;
        if (choiceMenu->keys)
            for (const auto& [key, entry] : *choiceMenu->keys)
                if (entry.item == (int32_t)choiceMenu->items.size() - 1)
                    keys.push_back(key);
        EXPECT_EQ(keys, c.keys) << (const char*)ToMultiByteWork(c.text);
        EXPECT_EQ(rememberedCursor >= 0, c.remembered);
        DestroyChoiceMenu();
    }
}

TEST_F(ChoiceCommandsTest, AnEmptyParamClosesTheMenuBeingFilled) {
    for (const char16_t* text : {u"", u"!*", u"&+"}) {
        ParamCommand(u"first", 0);
        CSelectMenu* menu = choiceMenu;
        ASSERT_NE(menu, nullptr);
        ParamCommand(text, 0);
        EXPECT_FALSE(CMenu::IsRegistered(menu));
        EXPECT_EQ(choiceMenu, nullptr);
        EXPECT_EQ(rememberedCursor, -1);
    }
}

TEST_F(ChoiceCommandsTest, WhileReplayingSelectTakesTheRecordedPairsAndShowsNothing) {
    scenarioLoading = 1;
    recordedChoices = {{1, 8}};
    SelectCommand(10, false, 0, {u"a", u"b"});
    ParamCommand(u"c", 3);
    EXPECT_TRUE(CMenu::List().empty());
    EXPECT_EQ(Script::GetWord("Result"), 1);
    EXPECT_EQ(Script::GetWord("Code"), 8);
    SelectCommand(11, false, 0, {u"a"});
    EXPECT_EQ(Script::GetWord("Result"), 1) << "no answer left: the variables stay";
    EXPECT_EQ(replayChoiceIndex, 2u);
    EXPECT_NE(log.text().find("Script Loading Error. select(11)"), std::string::npos);
    EXPECT_EQ(recordedChoices.size(), 1u);
}

TEST_F(ChoiceCommandsTest, MenuPositionAndColourGoToTheNextMenu) {
    SetMenuPosCommand(0.5f, 0.25f);
    SetMenuColorCommand(0x80FF0000);
    SelectCommand(1, false, 0, {u"a"});
    CMenu* menu = OnlyMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->frameColour, 0x80FF0000u);
    EXPECT_EQ(menu->y, (720 - menu->ViewHeight()) / 2 - 180);
    EXPECT_EQ(menuPosition.x, 0.5f);
    EXPECT_EQ(menuPosition.y, 0.5f);
}

TEST_F(ChoiceCommandsTest, ResetForgetsTheMenuBeingFilledAndTheLinks) {
    CreateSpriteObject(u"door", u"LINK");
    SetLinkCommand(u"door", 4, {"idle"});
    StartLinkCommand(true, u"", u"door");
    ParamCommand(u"!a", 1);
    choiceCursorHook = "hook";
    CSelectMenu* menu = choiceMenu;
    ResetChoicesAndLinks();
    EXPECT_FALSE(CMenu::IsRegistered(menu));
    EXPECT_EQ(choiceMenu, nullptr);
    EXPECT_EQ(rememberedCursor, -1);
    EXPECT_TRUE(choiceCursorHook.empty());
    EXPECT_FALSE(choiceRunning);
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(linksActive, 0);
    EXPECT_EQ(linkCancelable, 0);
    EXPECT_TRUE(linkCancelTarget.empty());
}

} // namespace
} // namespace scripttest::ChoiceCommands_test
