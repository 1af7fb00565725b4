// Input of the frame menus: keys, pad, mouse buttons and wheel for the active menu once per frame; pointer
// movement that moves the selection and the activation between menus.
#include "ui/framemenu/FrameMenu.h"

#include "app/Cursor.h"
#include "app/DIApplication.h"
#include "app/Settings.h"
#include "scene/system_hooks.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr int kPadDecide = 0xC3;

bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The pointer in client pixels; outside every rectangle while another window is active.
POINT Pointer() {
    POINT p{INT_MIN, INT_MIN};
    const auto& system = quillon::scene_system::hooks();
    POINT client{};
    if (system.main_window_active && system.main_window_active() && system.cursor_position &&
        system.cursor_position(&client))
        p = client;
    return p;
}

void SetCursorKind(int type) {
    if (const auto& set = quillon::scene_system::hooks().set_cursor_type)
        set(type);
}

bool KeyHeld(const DIApplication* in, int vk) {
    return in && (in->keys_[vk] & 0x80) != 0;
}

bool KeyPressed(const DIApplication* in, int vk) {
    return in && (in->keys_[vk] & (in->keys_[vk] ^ in->previousKeys_[vk]) & 0x80) != 0;
}

bool PadPressed(const DIApplication* in, int b) {
    const BYTE now = in->pad_state_.js.rgbButtons[b], before = in->previousPad_.js.rgbButtons[b];
    return (now & (now ^ before) & 0x80) != 0;
}

bool MouseHeld(const DIApplication* in, int b) {
    return in && (in->mouse_state_.buttons[b] & 0x80) != 0;
}

bool MousePressed(const DIApplication* in, int b) {
    if (!in)
        return false;
    const BYTE now = in->mouse_state_.buttons[b], before = in->previousMouse_.buttons[b];
    return (now & (now ^ before) & 0x80) != 0;
}

// The mouse part under the pointer: 1 up arrow, 2 down arrow, 3 thumb (the later test wins).
int PartAt(const CMenu* m, POINT p) {
    int part = 0;
    if (Inside(m->upArrow, p))
        part = 1;
    if (Inside(m->downArrow, p))
        part = 2;
    if (Inside(m->thumb, p))
        part = 3;
    return part;
}

void ClampScroll(CMenu* m) {
    const int32_t most = std::max(0, m->contentHeight - m->ViewHeight());
    m->scroll = std::clamp(m->scroll, 0, most);
}

// The key from the keyboard table (the first one down wins); up and down ask for the pointer to follow.
int KeyboardKey(const DIApplication* in, CMenu* m) {
    if (KeyHeld(in, VK_UP) || KeyHeld(in, VK_NUMPAD8)) {
        m->flags |= kMenuFollowPending;
        return VK_UP;
    }
    if (KeyHeld(in, VK_DOWN) || KeyHeld(in, VK_NUMPAD2)) {
        m->flags |= kMenuFollowPending;
        return VK_DOWN;
    }
    if (KeyHeld(in, VK_LEFT) || KeyHeld(in, VK_NUMPAD4))
        return VK_LEFT;
    if (KeyHeld(in, VK_RIGHT) || KeyHeld(in, VK_NUMPAD6))
        return VK_RIGHT;
    if (KeyHeld(in, VK_PRIOR))
        return VK_PRIOR;
    if (KeyHeld(in, VK_NEXT))
        return VK_NEXT;
    for (int vk : {VK_RETURN, kPadDecide, VK_ESCAPE, VK_BACK, VK_SPACE})
        if (KeyPressed(in, vk))
            return vk;
    return 0;
}

// The pad's stick and buttons replace the key.
int PadKey(const DIApplication* in, CMenu* m, int key) {
    if (!in || !in->pad_)
        return key;
    int64_t sx = in->pad_state_.combinedX, sy = in->pad_state_.combinedY;
    const int64_t d = (int64_t)in->rangeMax_ * 9 / 10;
    if (std::llabs(sx) < d / 2)
        sx = 0;
    if (std::llabs(sy) < d / 2)
        sy = 0;
    if (sx != 0 && sy != 0) {
        if (std::llabs(sy) > std::llabs(sx))
            sx = 0;
        else
            sy = 0;
    }
    if (key == 0) {
        if (sx < -d)
            key = VK_LEFT;
        else if (sx > d)
            key = VK_RIGHT;
    }
    if (sy < -d || sy > d) {
        key = sy < -d ? VK_UP : VK_DOWN;
        m->flags |= kMenuFollowPending;
    }
    if (PadPressed(in, 0) || PadPressed(in, 3))
        key = VK_RETURN;
    if (PadPressed(in, 1) || PadPressed(in, 2))
        key = VK_ESCAPE;
    if (PadPressed(in, 4) || PadPressed(in, 6)) {
        key = VK_PRIOR;
        m->flags |= kMenuFollowPending;
    }
    if (PadPressed(in, 5) || PadPressed(in, 7)) {
        key = VK_NEXT;
        m->flags |= kMenuFollowPending;
    }
    return key;
}

// The least number of rows that brings the selection inside the view at the scroll offset.
int32_t RowsIntoView(const CMenu* m) {
    if (m->rowHeight <= 0)
        return 0;
    const int64_t top = (int64_t)m->selection * m->rowHeight, bottom = top + m->rowHeight;
    const int64_t viewTop = m->scroll, viewBottom = (int64_t)m->scroll + m->ViewHeight();
    if (top < viewTop)
        return (int32_t)((viewTop - top + m->rowHeight - 1) / m->rowHeight);
    if (bottom > viewBottom)
        return -(int32_t)((bottom - viewBottom + m->rowHeight - 1) / m->rowHeight);
    return 0;
}

} // namespace

void CMenu::Update(double dt) {
    if (List().empty())
        return;
    SMenuInputState& s = InputState();
    s.hoverTime += dt;
    s.balloonCountdown = std::max(0, s.balloonCountdown - (int32_t)(dt * 1000));
    for (CMenu* menu : List())
        menu->flags &= ~kMenuDrawn;
    CMenu* m = Active();
    if (!m)
        return;
    const DIApplication* in = DIApplication::Get();

    int key = PadKey(in, m, KeyboardKey(in, m));
    if (key == 0)
        s.lockout = 0;
    else if (s.lockout)
        return;
    int cursorType = key ? 0 : 1;

    const POINT p = Pointer();
    const bool wheelOn = g_settings.wheelEnable && in && in->halfWheelStep_ > 0;
    const int32_t rest = in ? in->halfWheelStepMinusOne_ : 0;
    if (wheelOn) {
        if (!(m->flags & (kMenuPassive | kMenuHidden | kMenuSuspended)))
            m->wheel += in->mouse_state_.wheel;
        else
            m->wheel = rest;
    }

    const int part = PartAt(m, p);
    RECT selected{};
    const bool overSelected = m->GetItemRect(&selected, -1) && Inside(selected, p);
    if (part || overSelected)
        cursorType = 2;

    bool fromArrows = false;
    auto arrowRule = [&] {
        if (MouseHeld(in, 0)) {
            if (part != 0 && part == s.mousePart && (part == 1 || part == 2)) {
                key = part == 1 ? VK_UP : VK_DOWN;
                fromArrows = true;
            }
        } else {
            s.mousePart = 0;
        }
    };
    if (MousePressed(in, 0) && !m->items.empty()) {
        s.dragAnchor = (int32_t)std::clamp<int64_t>((int64_t)p.y - m->thumb.top, INT_MIN / 2, INT_MAX / 2);
        s.mousePart = part;
        const bool valid = m->selection >= 0 && m->selection < (int32_t)m->items.size();
        const bool decidable =
            valid && !(m->items[(size_t)m->selection].flags & (kMenuItemDisabled | kMenuItemNoDecide));
        if (!overSelected || !decidable) {
            if ((m->flags & (kMenuModal | kMenuPassive)) && !(m->flags & kMenuSuspended) && m->callback) {
                const int answer = m->Report(1, -1);
                if (answer != 0 || !IsRegistered(m))
                    return;
            }
            arrowRule();
        } else {
            key = VK_RETURN;
        }
    } else {
        arrowRule();
    }

    if (MousePressed(in, 1))
        key = VK_ESCAPE;

    int32_t moveCount = 0;
    if (wheelOn && in->wheelStep_ > 0) {
        const int32_t t = in->halfWheelStep_, a = m->wheel;
        if (a < -t || a > t) {
            int32_t n = std::max<int32_t>(1, (std::abs(a) + t) / in->wheelStep_);
            if (a > t)
                n = -n;
            const int answer = m->Report(13, n);
            if (!IsRegistered(m))
                return;
            if (answer == 0) {
                m->scroll += m->rowHeight * n;
                m->flags |= kMenuFollowPending;
                moveCount = n;
            }
            m->wheel = a > t ? -rest : rest;
        }
    }
    ClampScroll(m);

    if (s.mousePart == 3) {
        const int64_t thumbHeight = (int64_t)m->thumb.bottom - m->thumb.top;
        const int64_t track = (int64_t)m->outer.bottom - m->outer.top - thumbHeight;
        const int64_t pos =
            std::clamp<int64_t>((int64_t)p.y - m->outer.top - s.dragAnchor, 0, std::max<int64_t>(track, 0));
        const int64_t range = (int64_t)m->contentHeight - m->ViewHeight();
        int32_t offset = track > 0 ? (int32_t)(pos * range / track) : 0;
        if (!(m->flags & kMenuFreeScroll) && m->rowHeight > 0)
            offset = (int32_t)((int64_t)(offset / (double)m->rowHeight + 0.5) * m->rowHeight);
        m->scroll = offset;
        ClampScroll(m);
        moveCount = RowsIntoView(m);
        key = 0;
    }

    if (key != 0 && key == s.lastKey) {
        if (key == VK_RETURN || key == kPadDecide) {
            key = 0;
        } else {
            s.repeat -= dt;
            if (s.repeat > 0) {
                key = 0;
            } else {
                const double interval = in ? in->repeatInterval_ : 0.04;
                if (interval > 0)
                    while (s.repeat <= 0)
                        s.repeat += interval;
            }
        }
    } else {
        s.repeat = in ? in->repeatDelay_ : 0.5;
        s.lastKey = key;
    }

    SetCursorKind(cursorType);

    if (!(m->flags & (kMenuPointerFollows | kMenuFollowPending)) || s.mousePart != 0) {
        if (key != 0)
            ResetCursorAutoMove();
    } else if (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT) {
        m->flags |= kMenuDrawRequest;
    }

    const int32_t sel = m->selection;
    const int32_t rows = m->rowHeight > 0 ? m->rowHeight : 1;
    int32_t delta = moveCount;
    switch (key) {
    case VK_ESCAPE:
    case VK_BACK:
    case VK_SPACE:
        if (!(m->flags & kMenuSuspended))
            m->Report(2, sel);
        break;
    case VK_RETURN:
    case kPadDecide:
        if (!m->items.empty() && sel >= 0 && sel < (int32_t)m->items.size() &&
            !(m->items[(size_t)sel].flags & (kMenuItemDisabled | kMenuItemNoDecide)) &&
            !(m->flags & kMenuSuspended))
            m->Report(1, sel);
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        const bool up = key == VK_PRIOR;
        // Read nothing of a menu its callback destroyed.
        if (m->Report(up ? 5 : 6, sel) == 0 && IsRegistered(m))
            delta = (up ? -1 : 1) * ((m->content.bottom - m->content.top) / rows);
        break;
    }
    case VK_LEFT:
        m->Report(7, sel);
        break;
    case VK_RIGHT:
        m->Report(8, sel);
        break;
    case VK_UP:
        if (fromArrows && (m->Report(11, sel) != 0 || !IsRegistered(m)))
            break;
        if (m->Report(9, sel) != 0 || !IsRegistered(m))
            break;
        delta = (m->flags & kMenuPageMove) ? m->scroll / rows - sel - 1 : -1;
        break;
    case VK_DOWN:
        if (fromArrows && (m->Report(12, sel) != 0 || !IsRegistered(m)))
            break;
        if (m->Report(10, sel) != 0 || !IsRegistered(m))
            break;
        delta = (m->flags & kMenuPageMove) ? m->scroll / rows + m->ViewHeight() / rows - sel : 1;
        break;
    default:
        break;
    }
    if (!IsRegistered(m))
        return;

    if (delta != 0) {
        const int32_t before = m->selection;
        m->MoveSelection(delta);
        if (!IsRegistered(m))
            return;
        if (m->selection == before) {
            m->scroll += m->rowHeight * delta;
            ClampScroll(m);
        }
    }

    const FrameMenuHooks& hooks = FrameMenuHooksInUse();
    if (!s.balloon) {
        const int32_t i = m->selection;
        if (g_settings.balloonEnable && !m->items.empty() && s.balloonCountdown == 0 && i >= 0 &&
            i < (int32_t)m->items.size() && !m->items[(size_t)i].balloon.empty() &&
            m->content.right > m->content.left && !(m->flags & (kMenuHidden | kMenuSuspended)) &&
            hooks.openBalloon)
            s.balloon = hooks.openBalloon((m->content.left + m->content.right) / 2,
                                          m->content.top + i * m->rowHeight - m->scroll,
                                          m->items[(size_t)i].balloon.c_str());
    } else if (!g_settings.balloonEnable || (m->flags & (kMenuHidden | kMenuSuspended))) {
        CBalloon* balloon = s.balloon;
        s.balloon = nullptr;
        if (hooks.closeBalloon)
            hooks.closeBalloon(balloon);
    }

    m->frameTime = dt;
    if (m->Report(17, m->selection) == 0 && IsRegistered(m))
        m->frameTime = 0;
}

LRESULT CMenu::OnWindowMessage(UINT msg, WPARAM, LPARAM) {
    if (msg == WM_DESTROY) {
        ReleaseSharedFrames();
    } else if (msg == WM_MOUSEMOVE && !List().empty()) {
        SetCursorKind(1);
        OnMouseMove();
    }
    return 0;
}

void CMenu::OnMouseMove() {
    if (List().empty())
        return;
    const POINT p = Pointer();
    auto overParts = [&](const CMenu* m) {
        return Inside(m->upArrow, p) || Inside(m->downArrow, p) || Inside(m->thumb, p);
    };
    CMenu* active = Active();
    CMenu* target = nullptr;
    bool outside = false;
    if (active && !(active->flags & kMenuHidden)) {
        if (Inside(active->outer, p)) {
            target = active;
        } else if (overParts(active)) {
            target = active;
            outside = true;
        }
    }
    if (!target) {
        const int32_t level = active ? active->hitLevel : 0;
        for (CMenu* m : List()) {
            if (m->hitLevel < level || (m->flags & (kMenuPassive | kMenuSuspended | kMenuHidden)))
                continue;
            if (Inside(m->outer, p)) {
                target = m;
                break;
            }
            if (overParts(m)) {
                target = m;
                outside = true;
                break;
            }
        }
    }
    if (target) {
        const uint32_t packed = ((uint32_t)p.y << 16) | ((uint32_t)p.x & 0xFFFF);
        target->Report(outside ? 4 : 3, (intptr_t)(int32_t)packed);
        if (!IsRegistered(target))
            return;
    }
    active = Active();
    if (!active || !target || (target->flags & (kMenuPassive | kMenuSuspended)) ||
        (target != active && (active->flags & kMenuModal)) || target->items.empty())
        return;

    const int32_t previous = target->selection;
    if (Inside(target->content, p) && target->rowHeight > 0) {
        const int64_t row = ((int64_t)target->scroll + p.y - target->content.top) / target->rowHeight;
        if (row >= 0 && row < (int64_t)target->items.size()) {
            if (target->items[(size_t)row].flags & kMenuItemDisabled)
                return;
            target->selection = (int32_t)row;
        }
    }
    if (target != active) {
        active->Report(14, -1);
        if (!IsRegistered(target))
            return;
        target->SetActive();
        if (!IsRegistered(target))
            return;
        target->Report(14, target->selection);
        ResetHover();
    } else if (target->selection != previous) {
        target->Report(14, target->selection);
        ResetHover();
    }
}

bool CMenu::MoveSelection(int32_t delta) {
    if (flags & (kMenuPassive | kMenuSuspended))
        return false;
    const int32_t n = (int32_t)items.size();
    if (n == 0) {
        selection = 0;
        return false;
    }
    const int32_t previous = selection;
    int64_t target = (int64_t)previous + delta;
    if (!(flags & kMenuWrap))
        target = std::clamp<int64_t>(target, 0, n - 1);
    else
        target = ((target % n) + n) % n;
    int32_t s = (int32_t)target;
    if (items[(size_t)s].flags & kMenuItemDisabled) {
        // Walk on to an enabled item: at an end jump round once (wrapping single steps) or turn back once.
        const int32_t start = s;
        int32_t dir = delta >= 0 ? 1 : -1;
        bool jumped = false, reversed = false;
        for (int32_t steps = 0; (items[(size_t)s].flags & kMenuItemDisabled) && steps <= 2 * n + 2; ++steps) {
            int32_t next = s + dir;
            if (next < 0 || next >= n) {
                if ((flags & kMenuWrap) && std::abs(delta) == 1 && !jumped) {
                    jumped = true;
                    next = dir > 0 ? 0 : n - 1;
                } else if (!reversed) {
                    reversed = true;
                    dir = -dir;
                    next = start + dir;
                    if (next < 0 || next >= n)
                        break;
                } else {
                    break;
                }
            }
            s = next;
            if (s == previous)
                break;
        }
        if (items[(size_t)s].flags & kMenuItemDisabled)
            s = previous;
    }
    ResetHover();
    const int32_t view = ViewHeight();
    const int64_t top = (int64_t)s * rowHeight;
    if (top < scroll)
        scroll = (int32_t)top;
    if (top + rowHeight > (int64_t)scroll + view)
        scroll = (int32_t)(top + rowHeight - view);
    if ((int64_t)n * rowHeight <= view && rowHeight > 0 && scroll >= rowHeight)
        scroll = 0;
    selection = s;
    if (s != previous) {
        Report(14, s);
        if (!IsRegistered(this))
            return true;
    }
    if ((flags & (kMenuPointerFollows | kMenuFollowPending)) && InputState().mousePart == 0)
        flags |= kMenuDrawRequest;
    return true;
}
