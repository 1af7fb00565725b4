#include "script/scenario/SelectMenu.h"

#include "app/MainWindow.h"
#include "app/WndProc.h"
#include "app/Process.h"
#include "app/ShellServices.h"
#include "qlib/FontDesc.h"
#include "qlib/LocalText.h"
#include "qlib/SystemTextIds.h"
#include "script/LuaScript.h"
#include "script/scenario/FrameInput.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ReadFlags.h"
#include "script/scenario/RecordedChoices.h"
#include "script/scenario/SavePointCommands.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/TextPacing.h"

#include <cmath>
#include <stdexcept>

CSelectMenu::~CSelectMenu() = default;

namespace scenario {

CSelectMenu* choiceMenu = nullptr;
int32_t choiceCancelable = 0;
int32_t choiceId = 0;
std::string choiceCursorHook;
MenuPosition menuPosition;
DWORD menuColour = 0xFFFFFFFF;
std::map<const CMenu*, MenuPosition> menuPositions;

namespace {

KeyboardSource g_keyboard;

// Item flags that keep an answer from being chosen by its key (and draw it in the greyed style).
constexpr int32_t kUnchoosable = 0x1 | kMenuItemDisabled | kMenuItemNoDecide;
// Font flags the item drawing sets: the greyed style, and the three low style bits it clears.
constexpr uint32_t kGreyedFont = 0x800;
constexpr uint32_t kLowFontFlags = 0x7;

bool DefaultKeyboard(BYTE keys[256], bool* inFront) {
    HWND main = GetMainWindow();
    *inFront = main && GetForegroundWindow() == main;
    return GetKeyboardState(keys) != FALSE;
}

bool BattleShowing() {
    if (!battleVisible)
        return false;
    for (const CProcess* p : GetProcessStack())
        if (quillon::process_name_compare(p, "Battle"))
            return true;
    return false;
}

// The data of the menu's cursor item (0 when the cursor is on no item).
int32_t CursorData(CMenu* menu) {
    if (menu->selection < 0 || (size_t)menu->selection >= menu->items.size())
        return 0;
    return menu->items[(size_t)menu->selection].value;
}

std::u16string SelectMenuSystemText(uint32_t id) {
    return INTERNATIONAL::system_text.get(id);
}

void RecordAnswer() {
    recordedChoices.push_back(RecordedChoice{Script::GetWord("Result"), Script::GetWord("Code")});
}

void AfterMenuGone() {
    wheelAccum = Input().wheelRest;
    ShellServices().InputRefresh(Input().paused);
}

int Chosen(CMenu* menu, intptr_t argument) {
    if (argument < 0)
        return 0;
    const int32_t row = (int32_t)argument;
    const int32_t data = CursorData(menu);
    const char16_t* script = Script::GetStackName(0);
    RememberChoice(script ? script : u"", choiceId, data);
    Script::SetWord("Result", row);
    Script::SetWord("Code", data);
    RecordAnswer();
    if ((size_t)row < menu->items.size() && !menu->items[(size_t)row].text.empty()) {
        const std::u16string speaker = SelectMenuSystemText(INTERNATIONAL::SYSTEM_CHOICE_SPEAKER);
        GetScenarioState().RecordLog(menu->items[(size_t)row].text.c_str(), speaker.c_str(), nullptr,
                                     nullptr);
    }
    PlaySound("se001");
    if (CMenu::IsRegistered(menu))
        delete menu; // freed once the outermost callback has returned
    return 1;
}

int Cancelled(CMenu* menu) {
    if (!choiceCancelable)
        return 0;
    Script::SetWord("Result", -1);
    Script::SetWord("Code", -1);
    RecordAnswer();
    const std::u16string speaker = SelectMenuSystemText(INTERNATIONAL::SYSTEM_CHOICE_SPEAKER);
    const std::u16string text = SelectMenuSystemText(INTERNATIONAL::SYSTEM_CHOICE_CANCELLED);
    GetScenarioState().RecordLog(text.c_str(), speaker.c_str(), nullptr, nullptr);
    PlaySound("se002");
    if (CMenu::IsRegistered(menu))
        delete menu;
    AfterMenuGone();
    return 1;
}

int CheckAnswerKeys(CMenu* menu) {
    auto* select = dynamic_cast<CSelectMenu*>(menu);
    if (!select || !select->keys)
        return 0;
    BYTE state[256] = {};
    bool inFront = false;
    if (!(g_keyboard ? g_keyboard(state, &inFront) : DefaultKeyboard(state, &inFront)))
        return 0;
    int32_t match = -1;
    for (auto& [key, entry] : *select->keys) {
        const BYTE s = state[key];
        if (match < 0 && inFront && (s & 0x80) && !(entry.lastState & 0x80)) {
            const int32_t index = entry.item < 0 ? menu->selection : entry.item;
            if (index >= 0 && (size_t)index < menu->items.size() &&
                !(menu->items[(size_t)index].flags & kUnchoosable))
                match = index;
        }
        entry.lastState = s;
    }
    if (match < 0)
        return 0;
    menu->MoveSelection(match - menu->selection);
    if (!CMenu::IsRegistered(menu))
        return 1;
    return ChoiceMenuCallback(menu, 1, match, nullptr);
}

} // namespace

void SetChoiceKeyboardSource(KeyboardSource source) {
    g_keyboard = std::move(source);
}

CSelectMenu* CreateChoiceMenu() {
    choiceCursorHook.clear();
    const int size = MessageFontSize();
    const int32_t rowHeight = (int32_t)std::trunc(size * 1.2);
    auto* menu = static_cast<CSelectMenu*>(
        (new CSelectMenu)->Setup(kMenuAuto, 0, 0, rowHeight, &ChoiceMenuCallback, nullptr, 0));
    if (!menu) {
        menuPosition = MenuPosition{};
        menuColour = 0xFFFFFFFF;
        return nullptr;
    }
    if (BattleShowing())
        menu->flags |= kMenuBackdrop;
    menuPositions[menu] = menuPosition;
    menuPosition = MenuPosition{};
    INTERNATIONAL::font_description font = INTERNATIONAL::message_font().records[0];
    font.logfont.lfHeight = size;
    menu->SetFont(font);
    menu->frameColour = menuColour;
    SetEnterCursorVisible(false);
    return menu;
}

void PlaceChoiceMenu() {
    CSelectMenu* menu = choiceMenu;
    if (!menu)
        return;
    if (CurrentWindow().layoutPoints[2].y == 0)
        BuildMessageFrame();
    const int size = MessageFontSize();
    const int32_t h = (int32_t)std::trunc(size * 1.2);
    const int32_t s = (int32_t)std::trunc(size * -1.2);
    const RECT area = InterfaceRect();
    const int32_t bottom = IsFrameActive() ? choiceBottom : area.bottom;
    const int32_t top = area.top;
    const int32_t n = (int32_t)menu->items.size();
    // The rows that fit between the top and the message window, less four.
    const int32_t rows = s != 0 ? -4 - (bottom - top) / s : 0;
    menu->width = kMenuAuto;
    menu->height = bottom < top - (n + 1) * s ? rows * h : std::min(rows, n) * h;
    menu->Layout();

    MenuPosition at;
    if (auto it = menuPositions.find(menu); it != menuPositions.end())
        at = it->second;
    const int32_t areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    menu->x = (ScreenWidth() - menu->ViewWidth()) / 2 + (int32_t)std::trunc(areaWidth * (at.x - 0.5));
    menu->y = (ScreenHeight() - menu->ViewHeight()) / 2 + (int32_t)std::trunc(areaHeight * (at.y - 0.5));
    menu->Layout();
}

int ChoiceMenuCallback(CMenu* menu, int code, intptr_t argument, void*) {
    switch (code) {
    case 1:
        return Chosen(menu, argument);
    case 2:
        return Cancelled(menu);
    case 14:
        if (choiceCursorHook.empty())
            return 0;
        {
            ScriptValues arguments;
            arguments.AddNumber((double)argument);
            arguments.AddNumber(CursorData(menu));
            Script::CallFunction(choiceCursorHook.c_str(), nullptr, 0, &arguments);
        }
        return 1;
    case 16: {
        const auto* draw = reinterpret_cast<const SMenuItemDraw*>(argument);
        if (draw && draw->index >= 0 && (size_t)draw->index < menu->items.size() && menu->font) {
            uint32_t& flags = menu->font->drawFlags;
            if (menu->items[(size_t)draw->index].flags & kUnchoosable)
                flags |= kGreyedFont;
            else
                flags &= ~kGreyedFont;
            flags &= ~kLowFontFlags;
        }
        return 0;
    }
    case 17:
        return CheckAnswerKeys(menu);
    case 18:
        if (menu->font)
            menu->font->drawFlags &= ~(kGreyedFont | kLowFontFlags);
        return 0;
    case 20:
        choiceRunning = false;
        CurrentWindow().lineCount = -1;
        menuPositions.erase(menu);
        if (choiceMenu == menu)
            choiceMenu = nullptr; // never keep the address of a menu that is gone
        AfterMenuGone();
        CurrentWindow().speakerName.clear();
        return 0;
    default:
        return 0;
    }
}

} // namespace scenario
