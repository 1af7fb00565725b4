#include "script/scenario/Links.h"

#include "app/Cursor.h"
#include "app/DIApplication.h"
#include "app/MainWindow.h"
#include "app/WndProc.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/RecordedChoices.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/SceneObjects.h"

#include <climits>
#include <cmath>
#include <cwctype>

namespace scenario {

std::vector<ScenarioLink> links;
int32_t linksActive = 0;
BYTE linkCancelable = 0;
BYTE linkCancelLatch = 0;
int32_t hoveredLink = -1;
std::u16string linkCancelTarget;
int32_t linkWheelSum = 0;

namespace {

LinkSystem g_system;

constexpr DWORD kAnimateOnce = 9;
constexpr DWORD kLinksAnimateRepeat = 25;
constexpr LONG kNoPointer = (LONG)0x80000000;

// What a link sprite's end callback does; kept inside the sprite's callback so that ClearLinks can tell its
// own callbacks from others.
struct LinkEnd {
    enum Kind { kHover, kUnhover, kChosen } kind;
    ScenarioLink link;
    IScenarioSprite* sprite;
    void operator()() const;
};

bool IsLinkEnd(const IScenarioSprite* sprite, bool chosenToo) {
    const auto* end = sprite->endCallback.target<LinkEnd>();
    return end && (chosenToo || end->kind != LinkEnd::kChosen);
}

void StartState(IScenarioSprite* sprite, const ScenarioLink& link, int32_t state, DWORD flags) {
    auto it = link.animations.find(state);
    sprite->StartAnimation(it != link.animations.end() ? sprite->FindAnimation(it->second.c_str()) : -1,
                           flags);
}

void LinkEnd::operator()() const {
    if (kind == kChosen) {
        --scriptBusy;
        hoveredLink = -1;
        // An end callback that ran stays off: a later animation end must not lower scriptBusy again.
        sprite->endCallback = nullptr;
        return;
    }
    const int32_t next = kind == kHover ? 1 : 0;
    if (link.animations.count(next))
        StartState(sprite, link, next, kLinksAnimateRepeat);
    sprite->endCallback = nullptr;
}

// The link's object: a sprite of that name, else a layer.
struct LinkObject {
    IScenarioSprite* sprite = nullptr;
    CLayer* layer = nullptr;
    explicit operator bool() const { return sprite || layer; }
};

LinkObject FindLinkObject(const ScenarioLink& link) {
    LinkObject o;
    if (CSprite* s = FindSpriteByName(link.name); s && s->sprite)
        o.sprite = s->sprite.get();
    else
        o.layer = FindLayerByName(link.name);
    return o;
}

RECT LinkRect(const LinkObject& o) {
    if (o.sprite)
        return o.sprite->HasData() ? o.sprite->Bounds() : RECT{0, 0, 0, 0};
    const LONG left = (LONG)std::trunc(o.layer->x - o.layer->pivotX);
    const LONG top = (LONG)std::trunc(o.layer->y - o.layer->pivotY);
    return RECT{left, top, left + 2 * (LONG)std::trunc(o.layer->pivotX),
                top + 2 * (LONG)std::trunc(o.layer->pivotY)};
}

POINT LinkPoint(const LinkObject& o) {
    if (o.sprite) {
        const IScenarioSprite::Placement p = o.sprite->GetPlacement();
        return POINT{(LONG)std::trunc(p.x), (LONG)std::trunc(p.y)};
    }
    return POINT{(LONG)std::trunc(o.layer->x), (LONG)std::trunc(o.layer->y)};
}

bool LinksContains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool BacklogClosed() {
    return !BacklogOpen();
}

// The group of link `index` goes into (entering) or out of (leaving) the hovered state.
void ShiftGroup(int index, bool entering) {
    const int32_t code = links[(size_t)index].code;
    for (const ScenarioLink& link : links) {
        if (link.code != code)
            continue;
        const LinkObject o = FindLinkObject(link);
        if (o.sprite) {
            const int32_t once = entering ? 3 : 4, steady = entering ? 1 : 0;
            if (link.animations.count(once)) {
                StartState(o.sprite, link, once, kAnimateOnce);
                o.sprite->endCallback =
                    LinkEnd{entering ? LinkEnd::kHover : LinkEnd::kUnhover, link, o.sprite};
            } else if (link.animations.count(steady)) {
                StartState(o.sprite, link, steady, kLinksAnimateRepeat);
            }
        } else if (o.layer) {
            CLayer* layer = o.layer;
            layer->shakeX = layer->shakeY = entering ? 3.0f : 0.5f;
        }
    }
}

void SetCursorKind(int type) {
    ::SetCursorType(type);
}

void PostToMain(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_system.post)
        g_system.post(msg, wParam, lParam);
    else if (auto& postKey = GetScenarioHooks().postKey; postKey && msg == WM_KEYDOWN)
        postKey((UINT)wParam, lParam);
    else
        PostMessageA(GetMainWindow(), msg, wParam, lParam);
}

// The link under the pointer: a later layer hit wins over everything before it, a later sprite hit only by
// being nearer to its sprite's point than the nearest sprite so far.
int LinkUnder(POINT p) {
    int64_t best = INT32_MAX;
    int result = -1;
    for (size_t i = 0; i < links.size(); ++i) {
        const LinkObject o = FindLinkObject(links[i]);
        if (!o || !LinksContains(LinkRect(o), p))
            continue;
        if (o.layer) {
            result = (int)i;
            continue;
        }
        const POINT q = LinkPoint(o);
        const int64_t dx = (int64_t)p.x - q.x, dy = (int64_t)p.y - q.y;
        const int64_t d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            result = (int)i;
        }
    }
    return result;
}

bool SameTextIgnoringCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower((wint_t)a[i]) != std::towlower((wint_t)b[i]))
            return false;
    return true;
}

// Hint sprites ("_" + a link's name) show while the mouse moves and fade two seconds after it stops; the
// hovered link's hint stays hidden.
void UpdateHints() {
    const ScenarioLink* hovered =
        hoveredLink >= 0 && (size_t)hoveredLink < links.size() ? &links[(size_t)hoveredLink] : nullptr;
    const double madeBefore = TracksDuration; // hints are not part of a script command's timing
    for (const auto& object : SceneObjects()) {
        if (!object->sprite || !object->sprite->sprite || object->name.empty() || object->name[0] != u'_')
            continue;
        CSprite& cs = *object->sprite;
        const DWORD colour = cs.sprite->Colour() & 0x00FFFFFF;
        if (hovered && SameTextIgnoringCase(object->name.substr(1), hovered->name)) {
            cs.sprite->SetColour(colour);
            continue;
        }
        cs.sprite->SetColour(colour | 0xFF000000);
        cs.tracks.clear();
        cs.tracks.emplace_back(7, 0, 2.0);
        cs.tracks.emplace_back(Track::kAlpha, 0, 1.0);
    }
    TracksDuration = madeBefore;
}

void MouseMove() {
    SetCursorKind(1);
    if (!linksActive || !BacklogClosed() || links.empty())
        return;
    const int next = LinkUnder(LinkPointer());
    const int old = hoveredLink;
    if (old >= 0 && next != old &&
        (next < 0 || (size_t)old >= links.size() || links[(size_t)old].code != links[(size_t)next].code))
        UnhoverLinks();
    if (next >= 0) {
        if (old < 0 || (size_t)old >= links.size() || links[(size_t)old].code != links[(size_t)next].code)
            HoverLinks(next);
        SetCursorKind(2);
    }
    hoveredLink = next;
    UpdateHints();
}

void ArrowKey(UINT key) {
    const bool hoveredSprite = hoveredLink >= 0 && (size_t)hoveredLink < links.size() &&
                               FindLinkObject(links[(size_t)hoveredLink]).sprite;
    const POINT origin =
        hoveredSprite ? LinkPoint(FindLinkObject(links[(size_t)hoveredLink])) : LinkPointer();
    int winner = -1;
    double bestCost = 0;
    int nearest = -1;
    int64_t nearestD = 0;
    POINT winnerPoint{}, nearestPoint{};
    for (size_t i = 0; i < links.size(); ++i) {
        if ((int)i == hoveredLink)
            continue;
        const LinkObject o = FindLinkObject(links[i]);
        if (!o)
            continue;
        const POINT q = LinkPoint(o);
        const int64_t dxi = (int64_t)q.x - origin.x, dyi = (int64_t)q.y - origin.y;
        const int64_t d = dxi * dxi + dyi * dyi;
        if (nearest < 0 || d < nearestD) {
            nearest = (int)i;
            nearestD = d;
            nearestPoint = q;
        }
        // A candidate on the origin has no direction: it qualifies for no arrow.
        if (d == 0)
            continue;
        const double dx = (double)dxi, dy = (double)dyi, D = (double)d;
        const double ux = dx / std::sqrt(D), uy = dy / std::sqrt(D);
        double s = 0;
        bool qualifies = false;
        switch (key) {
        case VK_LEFT:
            qualifies = dx < 0, s = -ux;
            break;
        case VK_UP:
            qualifies = dy < 0, s = -uy;
            break;
        case VK_RIGHT:
            qualifies = dx > 0, s = ux;
            break;
        case VK_DOWN:
            qualifies = dy > 0, s = uy;
            break;
        }
        if (!qualifies)
            continue;
        const double cost = (1.01 - s * s) * D;
        if (winner < 0 || cost < bestCost) {
            winner = (int)i;
            bestCost = cost;
            winnerPoint = q;
        }
    }
    if (winner < 0) {
        if (hoveredLink >= 0 || nearest < 0)
            return;
        winner = nearest;
        winnerPoint = nearestPoint;
    }
    PutCursorOnClientPoint(winnerPoint);
    SetCursorKind(2);
}

} // namespace

void SetLinkSystem(LinkSystem system) {
    g_system = std::move(system);
}

POINT LinkPointer() {
    if (g_system.pointer)
        return g_system.pointer();
    HWND main = GetMainWindow();
    POINT p{};
    if (main && GetActiveWindow() == main && GetCursorPos(&p) && ScreenToClient(main, &p))
        return p;
    return POINT{kNoPointer, kNoPointer};
}

bool LinkVirtualCursorMode() {
    return g_system.virtualCursorMode && g_system.virtualCursorMode();
}

void PutCursorOnClientPoint(POINT point) {
    if (auto& move = GetScenarioHooks().movePointer) {
        move(point);
    } else if (HWND main = GetMainWindow()) {
        POINT screen = point;
        ClientToScreen(main, &screen);
        SetCursorPos(screen.x, screen.y);
    }
    ResetCursorAutoMove();
}

void HoverLinks(int index) {
    if (index < 0 || (size_t)index >= links.size())
        return;
    ShiftGroup(index, true);
}

void UnhoverLinks() {
    if (hoveredLink < 0 || (size_t)hoveredLink >= links.size())
        return;
    ShiftGroup(hoveredLink, false);
}

void ClearLinks() {
    for (const ScenarioLink& link : links)
        if (CSprite* s = FindSpriteByName(link.name); s && s->sprite && IsLinkEnd(s->sprite.get(), false))
            s->sprite->endCallback = nullptr;
    links.clear();
}

namespace {

void EndSelection() {
    ClearLinks();
    linkCancelTarget.clear();
    linksActive = 0;
    linkCancelable = 0;
    linkCancelLatch = 0;
    hoveredLink = -1;
}

} // namespace

void SelectLink(int index) {
    bool cancel = false;
    if (linkCancelable && index < 0) {
        cancel = true;
        if (hoveredLink >= 0)
            UnhoverLinks();
        int target = -1;
        if (!linkCancelTarget.empty())
            for (size_t i = 0; i < links.size() && target < 0; ++i)
                if (links[i].name == linkCancelTarget)
                    target = (int)i;
        if (target < 0) {
            EndSelection();
            PlaySound("se002");
            Script::SetWord("Code", index);
            if (!scenarioLoading)
                recordedChoices.push_back(RecordedChoice{index, Script::GetWord("Code")});
            return;
        }
        index = target;
    }
    if (index < 0 || (size_t)index >= links.size())
        return;
    const int32_t code = links[(size_t)index].code;
    for (size_t j = 0; j < links.size(); ++j) {
        const ScenarioLink& link = links[j];
        const LinkObject o = FindLinkObject(link);
        if (o.sprite) {
            o.sprite->endCallback = nullptr;
            if (link.code == code && link.animations.count(2)) {
                auto it = link.animations.find(2);
                if (o.sprite->StartAnimation(o.sprite->FindAnimation(it->second.c_str()), kAnimateOnce)) {
                    ++scriptBusy;
                    o.sprite->endCallback = LinkEnd{LinkEnd::kChosen, link, o.sprite};
                }
            }
        } else if (o.layer) {
            o.layer->shakeX = o.layer->shakeY = 0.5f;
        }
        if ((int)j == index)
            Script::SetWord("Code", link.code);
    }
    EndSelection();
    if (!cancel)
        --scriptBusy;
    SetCursorKind(0);
    PlaySound("se001");
    if (!scenarioLoading)
        recordedChoices.push_back(RecordedChoice{index, Script::GetWord("Code")});
}

int LinkMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool notRepeat = (lParam & (1 << 30)) == 0;
    switch (msg) {
    case WM_MOUSEMOVE:
        MouseMove();
        return 0;
    case WM_KEYDOWN:
        if (playerControlOff)
            return 0;
        switch (wParam) {
        case VK_RETURN:
            if (linksActive && BacklogClosed() && notRepeat && hoveredLink >= 0 &&
                (size_t)hoveredLink < links.size())
                SelectLink(hoveredLink);
            return 0;
        case VK_ESCAPE:
        case VK_SPACE:
            if (linksActive && BacklogClosed() && notRepeat && linkCancelable && !linkCancelLatch) {
                SelectLink(-1);
                --scriptBusy;
            }
            return 0;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (linksActive && BacklogClosed() && !links.empty())
                ArrowKey((UINT)wParam);
            return 0;
        default:
            return 1;
        }
    case WM_LBUTTONDOWN:
        if (!playerControlOff && linksActive && BacklogClosed() && hoveredLink >= 0 &&
            (size_t)hoveredLink < links.size())
            SelectLink(hoveredLink);
        return 0;
    case WM_RBUTTONDOWN:
        if (!playerControlOff && linksActive && BacklogClosed() && linkCancelable) {
            SelectLink(-1);
            --scriptBusy;
        }
        return 0;
    case WM_MOUSEWHEEL:
        // One key press per whole notch of 120; the remainder waits for the next turn.
        linkWheelSum += (int16_t)HIWORD(wParam);
        for (; linkWheelSum <= -120; linkWheelSum += 120)
            PostToMain(WM_KEYDOWN, VK_DOWN, 0);
        for (; linkWheelSum >= 120; linkWheelSum -= 120)
            PostToMain(WM_KEYDOWN, VK_UP, 0);
        return 0;
    default:
        return 1;
    }
}

void NotifyLinkedSpriteMoved(CSprite* sprite) {
    if (!sprite)
        return;
    for (const ScenarioLink& link : links) {
        ScenarioObject* object = FindObjectByPrefix(link.name);
        if (!object || object->sprite.get() != sprite)
            continue;
        const POINT p = LinkPointer();
        const LPARAM position = (LPARAM)(((DWORD)(WORD)p.y << 16) | (WORD)p.x);
        if (g_system.send)
            g_system.send(WM_MOUSEMOVE, GetMouseKeyFlags(), position);
        else if (HWND main = GetMainWindow())
            SendMessageA(main, WM_MOUSEMOVE, GetMouseKeyFlags(), position);
        return;
    }
}

void ResetLinkState() {
    ClearLinks();
    linksActive = 0;
    linkCancelable = 0;
    linkCancelLatch = 0;
    hoveredLink = -1;
    linkCancelTarget.clear();
    linkWheelSum = 0;
}

void InstallLinks() {
    ScenarioHooks& hooks = GetScenarioHooks();
    hooks.linkCount = [] { return (int)links.size(); };
    hooks.linkCancelLatch = [] { return linkCancelLatch != 0; };
    hooks.clearLinkCancelLatch = [] { linkCancelLatch = 0; };
    hooks.linkMessage = &LinkMessage;
    linkedSpriteMoved = &NotifyLinkedSpriteMoved;
}

} // namespace scenario
