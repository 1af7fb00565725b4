#include "script/scenario/ChoiceCommands.h"

#include "app/Cursor.h"
#include "app/Settings.h"
#include "qlib/log.h"
#include "script/LuaCall.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"
#include "script/SystemFlags.h"
#include "script/scenario/Links.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/RecordedChoices.h"
#include "script/scenario/SceneObjects.h"
#include "script/scenario/SelectMenu.h"
#include "script/scenario/TextPacing.h"

#include <cwctype>

namespace scenario {

int32_t rememberedCursor = -1;

namespace {

constexpr DWORD kChoiceCommandsAnimateRepeat = 25;
constexpr D3DCOLOR kMarkedColour = 0xFF0090FF;

bool MenuStillOpen() {
    return choiceMenu && CMenu::IsRegistered(choiceMenu);
}

// choiceMenu, made when there is none (a new menu forgets the remembered cursor).
CSelectMenu* MenuToFill() {
    if (MenuStillOpen())
        return choiceMenu;
    choiceMenu = CreateChoiceMenu();
    rememberedCursor = -1;
    return choiceMenu;
}

// Where the cursor goes when a link selection starts with a target: the destination of the target's first
// move track, else the sprite's position.
bool TargetPoint(const std::u16string& target, POINT* out) {
    if (ScenarioObject* object = FindObjectByPrefix(target);
        object && object->sprite && object->sprite->sprite) {
        CSprite& cs = *object->sprite;
        for (const Track& t : cs.tracks) {
            if (t.type != Track::kMoveTo && t.type != Track::kMoveBy)
                continue;
            const IScenarioSprite::Placement at = cs.sprite->GetPlacement();
            float x = t.from.f, y = t.to.f;
            if (t.type == Track::kMoveBy)
                x += at.x, y += at.y;
            *out = POINT{(LONG)x, (LONG)y};
            return true;
        }
    }
    if (CSprite* s = FindSpriteByName(target); s && s->sprite) {
        const IScenarioSprite::Placement at = s->sprite->GetPlacement();
        *out = POINT{(LONG)at.x, (LONG)at.y};
        return true;
    }
    return false;
}

} // namespace

void SetLinkCommand(const std::u16string& spriteName, int32_t code,
                    const std::vector<std::string>& animations) {
    ScenarioLink link;
    link.name = spriteName;
    link.code = code;
    for (size_t i = 0; i < animations.size() && i < 5 && !animations[i].empty(); ++i)
        link.animations[(int32_t)i] = animations[i];
    CSprite* sprite = FindSpriteByName(spriteName);
    if (!sprite || !sprite->sprite)
        return;
    linksActive = 0;
    linkCancelable = 0;
    auto state0 = link.animations.find(0);
    const std::string first = state0 != link.animations.end() ? state0->second : std::string();
    links.push_back(std::move(link));
    sprite->sprite->SetAnimation(first.c_str(), kChoiceCommandsAnimateRepeat);
}

void StartLinkCommand(bool cancelable, const std::u16string& target, const std::u16string& cancelTarget) {
    RequestSavePointSnapshot();
    if (scenarioLoading) {
        RecordedChoice answer;
        const bool have = TakeRecordedChoice(answer);
        if (have)
            Script::SetWord("Code", answer.second);
        else
            quillon::log_print("Script Loading Error. startlink");
        if (!(cancelable && have && answer.first < 0))
            ClearLinks();
        linkCancelTarget.clear();
        linksActive = 0;
        linkCancelable = linkCancelLatch = 0;
        hoveredLink = -1;
        return;
    }
    HideMessageWindows(true);
    SetEnterCursorVisible(false);
    ++scriptBusy;
    ::SetCursorType(1);
    POINT at{};
    if (!target.empty() && LinkVirtualCursorMode() && TargetPoint(target, &at))
        PutCursorOnClientPoint(at);
    hoveredLink = -1;
    linksActive = 1;
    linkCancelable = linkCancelLatch = cancelable ? 1 : 0;
    linkCancelTarget = cancelTarget;
}

void SelectCommand(int32_t choice, bool cancelable, int32_t defaultCursor,
                   const std::vector<std::u16string>& texts) {
    RequestSavePointSnapshot();
    if (scenarioLoading) {
        RecordedChoice answer;
        if (TakeRecordedChoice(answer)) {
            Script::SetWord("Result", answer.first);
            Script::SetWord("Code", answer.second);
        } else {
            quillon::log_print("Script Loading Error. select(%d)", choice);
        }
        return;
    }
    CSelectMenu* menu = MenuToFill();
    choiceCancelable = cancelable ? 1 : 0;
    choiceRunning = menu != nullptr; // a refused menu leaves nothing running

    size_t first = 0;
    if (!texts.empty() && !texts[0].empty() && texts[0][0] == u'$') {
        choiceCursorHook = ToMultiByteWork(texts[0].substr(1));
        first = 1;
    }
    for (size_t i = first; menu && i < texts.size() && i < 15 && !texts[i].empty(); ++i) {
        SMenuItem item;
        item.text = u" " + texts[i] + u" ";
        item.value = (int32_t)menu->items.size();
        menu->AddItem(std::move(item));
    }
    choiceId = choice;
    if (menu && menu->items.empty()) {
        // A question without answers could never be answered: it ends at once, as a cancel would.
        quillon::log_print("error: _select(%d): the choice has no answers; it ends with the result -1.",
                           choice);
        Script::SetWord("Result", -1);
        Script::SetWord("Code", -1);
        recordedChoices.push_back(RecordedChoice{-1, -1});
        if (CMenu::IsRegistered(menu))
            delete menu;
        menu = nullptr;
        choiceRunning = false;
    }
    if (menu) {
        PlaceChoiceMenu();
        const int32_t cursor = defaultCursor > 0 ? defaultCursor : rememberedCursor;
        if (cursor >= 0)
            menu->MoveSelection(cursor - menu->selection);
        if (CMenu::IsRegistered(menu))
            menu->SetActive();
    }
    rememberedCursor = -1;
    choiceMenu = nullptr;
    ShowMessageWindowsNow();
    if (!g_settings.msgSkipLowCancel) {
        skipMode = 0;
        skipActive = 0;
    }
    OutputQueuedLines();
}

void ParamCommand(const std::u16string& text, int32_t data) {
    if (scenarioLoading)
        return;
    CSelectMenu* menu = MenuToFill();
    if (!menu)
        return;
    SMenuItem item;
    bool remember = false, keyShown = false;
    char16_t key = 0;
    size_t i = 0;
    bool endedInMarkers = true;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c >= u'A') {
            endedInMarkers = false;
            break;
        }
        if (c == u'!') {
            remember = true;
            ++i;
        } else if (c == u'&') {
            ++i;
            bool shown = true;
            if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
                shown = text[i++] == u'+';
            if (i >= text.size())
                break;
            const char16_t k = text[i++];
            if (k < 128) {
                key = (char16_t)std::towupper(k);
                keyShown = shown;
            }
        } else if (c == u'*') {
            item.flags |= kMenuItemDisabled;
            item.colour = kMarkedColour;
            ++i;
        } else if (c == u'+') {
            item.flags |= kMenuItemCentred;
            ++i;
        } else if (c == u'@') {
            item.flags |= kMenuItemNoDecide;
            item.colour = kMarkedColour;
            ++i;
        } else {
            endedInMarkers = false;
            break;
        }
    }
    if (endedInMarkers) {
        DestroyChoiceMenu();
        return;
    }
    const std::u16string body = text.substr(i);
    if (key && keyShown && key > u' ' && key < 0x7F)
        item.text = u" " + body + u"(" + std::u16string(1, key) + u") ";
    else
        item.text = u" " + body + u" ";
    item.value = data;
    const int32_t index = menu->AddItem(std::move(item));
    if (remember)
        rememberedCursor = index;
    if (key) {
        if (!menu->keys)
            menu->keys = std::make_unique<std::map<BYTE, CSelectMenu::AnswerKey>>();
        (*menu->keys)[(BYTE)key] = CSelectMenu::AnswerKey{index, 0};
        if (key >= u'0' && key <= u'9')
            (*menu->keys)[(BYTE)(key + 0x30)] = CSelectMenu::AnswerKey{index, 0};
    }
    PlaceChoiceMenu();
}

void DestroyChoiceMenu() {
    if (MenuStillOpen())
        delete choiceMenu;
    rememberedCursor = -1;
    choiceMenu = nullptr;
}

void SetMenuPosCommand(float x, float y) {
    menuPosition = MenuPosition{x, y};
}

void SetMenuColorCommand(DWORD colour) {
    menuColour = colour;
}

void ResetChoicesAndLinks() {
    ResetLinkState();
    if (MenuStillOpen())
        delete choiceMenu;
    choiceMenu = nullptr;
    rememberedCursor = -1;
    choiceCursorHook.clear();
    choiceCancelable = 0;
    choiceRunning = false;
}

void InstallChoicesAndLinks() {
    InstallLinks();
}

} // namespace scenario
