// The grid menu's input: pointer hovering, presses and releases of the two mouse buttons (decide, cancel,
// arrow buttons, scroll bar track and thumb dragging), the wheel and the virtual inputs, the two input hooks
// and ProcessInput, which turns a virtual input into cursor movement, focus changes and onSelect.
#include "ui/menu2/Menu2.h"

#include "app/DIApplication.h"
#include "platform/windows.h"
#include "scene/screen_geometry.h"
#include "scene/system_hooks.h"
#include "ui/menu2/MenuLock.h"
#include "ui/menu2/Widgets.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace menu2 {

namespace {

constexpr uint32_t kPressed = 0x10000, kRepeatBit = 0x20000, kResent = 0x40000;
constexpr float kThumbStray = 96.0f;

double Menu2InputNow() {
    return quillon::scene_system::hooks().clock();
}

bool KeyDown(int vk) {
    DIApplication* in = DIApplication::Get();
    return in && (in->keys_[vk] & 0x80) != 0;
}

bool PadDown(int button) {
    DIApplication* in = DIApplication::Get();
    return in && in->pad_ && (in->pad_state_.js.rgbButtons[button] & 0x80) != 0;
}

int HitKind(const Grid& hit) {
    if (hit.x == -1 || hit.x < -5)
        return 0;
    return hit.x < 0 ? 2 : 1;
}

} // namespace

bool CMenu2::ProcessInput(int id, bool repeat, bool fromPointer) {
    const bool warp = !fromPointer;
    switch (id) {
    case Up:
        if (!repeat && wrapRows)
            return MoveUpWrap(1, warp, false, true);
        return MoveUp(1, warp, false, true);
    case Down:
        return MoveVertical(1, false, !repeat, warp, true);
    case Left:
    case Right:
        return MoveHorizontal(id == Left ? -1 : 1, false, !repeat, warp, true);
    case ScrollUp:
    case ScrollDown:
        return MoveVertical(id == ScrollUp ? -1 : 1, true, false, warp, true);
    case ScrollLeft:
    case ScrollRight:
        return MoveHorizontal(id == ScrollLeft ? -1 : 1, true, false, warp, true);
    case PageUp:
    case PageDown: {
        const int rows = GetPageSize().y;
        return MoveVertical(id == PageUp ? -rows : rows, true, false, warp, true);
    }
    case PageLeft:
    case PageRight: {
        const int columns = GetPageSize().x;
        return MoveHorizontal(id == PageLeft ? -columns : columns, true, false, warp, true);
    }
    case Top:
    case Bottom: {
        const int rows = GetRowCount();
        return MoveVerticalNoWrap(id == Top ? -rows : rows, warp);
    }
    case First:
    case Last: {
        const int columns = GetColumnCount();
        return MoveHorizontalNoWrap(id == First ? -columns : columns, warp);
    }
    case PrevMenu:
    case NextMenu: {
        CWidgets& registry = CWidgets::GetInstance();
        CWidget* next = id == PrevMenu ? registry.FocusPrevMenu(this) : registry.FocusNextMenu(this);
        auto* menu = dynamic_cast<CMenu2*>(next);
        if (!menu)
            return false;
        if (!fromPointer)
            menu->PlaceMouse(false, true);
        return true;
    }
    case Decide:
    case Cancel: {
        const bool without = id == Decide ? decideWithoutPosition : cancelWithoutPosition;
        if (without) {
            NotifySelect(id == Decide, nullptr, fromPointer);
        } else {
            const Grid pos = GetCursor();
            NotifySelect(id == Decide, &pos, fromPointer);
        }
        return false;
    }
    default:
        return false;
    }
}

void CMenu2::NotifySelect(bool decided, const Grid* pos, bool fromPointer) {
    if (!onSelect)
        return;
    auto keep = weak_from_this().lock();
    if (pos) {
        changeFlags |= 0xC000000u;
        Refresh();
        (void)GetItemAt(*pos);
    }
    onSelect(*this, decided, pos, fromPointer);
}

void CMenu2::DropPress(bool scrollIntoViewAfterThumb) {
    if (press && scrollIntoViewAfterThumb && press->hit.x == kHitThumb)
        ScrollIntoView(Grid{cursorX, cursorY});
    press.reset();
}

uint32_t CMenu2::Input(const SInputEvent& event, uint32_t in) {
    auto keep = weak_from_this().lock();
    CWidgets& registry = CWidgets::GetInstance();
    const bool resent = (event.flags & kResent) != 0;
    if (event.code == kCodePointer) {
        if ((!(in & kInputDelivered) || resent) && onBalloon)
            UpdateHoverBalloon(HitTest(float(event.x), float(event.y), false));
        if (onPointer) {
            const Grid hit = HitTest(float(event.x), float(event.y), false);
            if (!onPointer(*this, POINT{event.x, event.y}, hit, HitKind(hit))) {
                DropPress(true);
                registry.lastX = registry.lastY = INT_MIN;
                return in;
            }
        }
    }
    if (in & 0x2) {
        press.reset();
        return event.code == kCodePointer ? in : in | 0x3;
    }
    if (event.code == kCodePointer)
        return PointerInput(event, in);
    return ButtonInput(event, in);
}

uint32_t CMenu2::PointerInput(const SInputEvent& event, uint32_t in) {
    CWidgets& registry = CWidgets::GetInstance();
    const bool resent = (event.flags & kResent) != 0;
    if (press && !IsTop())
        press.reset();
    if (!press || resent) {
        Grid hit = HitTest(float(event.x), float(event.y), false);
        if (hit.x == kHitNothing)
            return in;
        if ((in & kInputDelivered) && !resent) {
            registry.RaiseGroup(this);
            registry.resendPointer = true;
            hit = HitTest(float(event.x), float(event.y), false);
            if (hit.x == kHitNothing)
                return in;
        }
        if (hit.x < 0)
            return in | kInputOver;
        const CMenu2Item* item = GetItemAt(hit);
        if (item && (item->flags & kItemUnselectable))
            return in;
        if (!resent)
            SetCursor(hit, true);
        return item && !(item->flags & kItemNotActive) ? in | kInputOver : in;
    }
    if (press->hit.x != kHitThumb) {
        const Grid hit = HitTest(float(event.x), float(event.y), false);
        if (hit == press->hit) {
            if (cursorAppearance)
                cursorAppearance->Restart();
            if (press->hit.x == kHitNothing)
                return in;
            const CMenu2Item* item = press->hit.x >= 0 ? GetItemAt(press->hit) : nullptr;
            if (item && (item->flags & kItemNotActive))
                return in;
            return in | kInputOver;
        }
        return in | 0x2;
    }
    uint32_t out = in;
    ThumbDragStep(event, in, &out);
    return out;
}

bool CMenu2::ThumbDragStep(const SInputEvent& event, uint32_t in, uint32_t* out) {
    const int b = press->hit.y;
    if (b < 0 || b > 1 || !bars[b].appearance) {
        *out = in | 0x2;
        return false;
    }
    CScrollBarAppearance& bar = *bars[b].appearance;
    const bool vertical = b == 0;
    const float scale = float(quillon::screen_geometry::interface_scale());
    const SRect track = bar.GetTrackRect(&bars[b].transform);
    const float trackLength = vertical ? track.bottom - track.top : track.right - track.left;
    const float travel = trackLength * (1.0f - bar.pageFraction) * bar.GetFactor() * scale;
    const float centre = vertical ? (track.left + track.right) * 0.5f : (track.top + track.bottom) * 0.5f;
    const float across = vertical ? float(event.x) : float(event.y);
    auto goBack = [&] {
        SetCursor(Grid{press->cursorX, press->cursorY}, false);
        SetScroll(press->scrollX, press->scrollY);
        *out = in | 0x2;
        return false;
    };
    if (std::fabs(across - centre) > kThumbStray)
        return goBack();
    const float along = vertical ? float(event.y - press->pressY) : float(event.x - press->pressX);
    const float range = vertical ? contentHeight - viewHeight : contentWidth - viewWidth;
    float delta = travel <= 0 ? 0.0f : along * range / travel;
    const float cell = vertical ? cellHeight : cellWidth;
    InputHook& hook = onInput ? onInput : onInputFilter;
    if (hook && cell != 0) {
        const int whole = int(delta / cell);
        const float remainder = delta - float(whole) * cell;
        int counted = 0;
        const int forward = vertical ? Down : Right, backward = vertical ? Up : Left;
        for (int i = 0; i < std::abs(whole); ++i) {
            const int id = whole > 0 ? forward : backward;
            const int answer = hook(*this, id, false, true, true);
            if (answer == 0 || answer == id)
                counted += whole > 0 ? 1 : -1;
        }
        delta = counted == 0 ? 0.0f : float(counted) * cell + remainder;
        if (Round(delta / cell) == 0)
            return goBack();
    }
    const int steps = cell != 0 ? int(Round(delta / cell)) : 0;
    const Grid cursor = vertical ? Grid{press->cursorX, press->cursorY + steps}
                                 : Grid{press->cursorX + steps, press->cursorY};
    SetCursor(cursor, false);
    if (vertical)
        SetScroll(press->scrollX, press->scrollY + delta);
    else
        SetScroll(press->scrollX + delta, press->scrollY);
    if (cursorAppearance)
        cursorAppearance->Restart();
    *out = in | 0xB;
    return true;
}

uint32_t CMenu2::ButtonInput(const SInputEvent& event, uint32_t in) {
    CWidgets& registry = CWidgets::GetInstance();
    const int code = event.code;
    const bool pressed = (event.flags & kPressed) != 0, repeat = (event.flags & kRepeatBit) != 0;
    if (press && !press->moved &&
        (std::abs(event.x - press->pressX) > GetSystemMetrics(SM_CXDRAG) ||
         std::abs(event.y - press->pressY) > GetSystemMetrics(SM_CYDRAG)))
        press->moved = true;
    if (code == kCodeMouseLeft || code == kCodeMouseRight) {
        const bool without = code == kCodeMouseLeft ? decideWithoutPosition : cancelWithoutPosition;
        const Grid hit = HitTest(float(event.x), float(event.y), without);
        if (pressed) {
            if (!repeat && press && (press->hit != hit || press->button != code || !IsTop()))
                press.reset();
            if (repeat) {
                if (hit.x >= 0 || hit.x == kHitNothing)
                    return in | 0x3;
                if (!press || press->hit != hit || press->button != code)
                    return in | 0x3;
            } else if (!press) {
                press = std::make_unique<SPress>();
                press->onCell = hit.x >= 0;
                press->cellX = hit.x >= 0 ? hit.x : -1;
                press->cellY = hit.x >= 0 ? hit.y : -1;
                press->pressX = event.x;
                press->pressY = event.y;
                press->menu = this;
                press->hit = hit;
                press->button = code;
                press->cursorX = cursorX;
                press->cursorY = cursorY;
                press->scrollX = scrollX;
                press->scrollY = scrollY;
            }
            if (code != kCodeMouseLeft)
                return in | 0x3;
            int id = 0;
            if (hit.x == kHitButton) {
                static const int kArrows[4] = {Up, Left, Down, Right};
                id = hit.y >= 0 && hit.y < 4 ? kArrows[hit.y] : 0;
            } else if (hit.x == kHitTrackAfter) {
                id = hit.y == 0 ? PageDown : PageRight;
            } else if (hit.x == kHitTrackBefore) {
                id = hit.y == 0 ? PageUp : PageLeft;
            }
            if (id == 0)
                return in | 0x3;
            return Translate(id, repeat, true, in);
        }
        // Release.
        if (press && !IsTop())
            press.reset();
        bool select = false;
        if (press) {
            if (press->hit.x == kHitThumb && press->button == code) {
                ScrollIntoView(Grid{cursorX, cursorY});
            } else if (press->button == code) {
                if (!without && hit.x >= 0 && hit == press->hit) {
                    const bool rowCursor = cursorAppearance && cursorAppearance->custom;
                    const bool onCursor =
                        rowCursor ? cursorY == hit.y : (cursorX == hit.x && cursorY == hit.y);
                    select = onCursor && GetItemAt(hit) != nullptr;
                }
                if (without && !press->moved)
                    select = code == kCodeMouseRight || (hit.x >= 0 || hit.x == kHitOutside);
            }
            press.reset();
        }
        registry.lastX = registry.lastY = INT_MIN;
        if (!select)
            return in | 0x3;
        return Translate(code == kCodeMouseLeft ? Decide : Cancel, false, true, in);
    }
    if ((code == kCodeWheelPositive || code == kCodeWheelNegative) && pressed)
        return Translate(code, repeat, true, in);
    if (code >= 1 && code <= 20 && pressed)
        return Translate(code, repeat, false, in);
    return in | 0x3;
}

uint32_t CMenu2::Translate(int id, bool repeat, bool fromPointer, uint32_t in) {
    if (repeat) {
        if (id < 1 || id > repeatLimit)
            return in | 0x3;
        if (id == Decide) {
            const CMenu2Item* item = GetItemAtCursor();
            if (item && (item->flags & kItemNoRepeatDecide))
                return in | 0x3;
        }
    }
    if (!fromPointer) {
        if (id == Decide && decideKeysOnly && !KeyDown(0x0D) && !KeyDown(0xC3) && !PadDown(0))
            id = -1;
        if (id == Cancel && cancelKeysOnly && !KeyDown(0x1B) && !KeyDown(0x08) && !KeyDown(0x20) &&
            !PadDown(1))
            id = -1;
    }
    bool remap = true;
    if (onInputFilter) {
        const int answer = onInputFilter(*this, id, repeat, fromPointer, false);
        if (answer != 0) {
            id = answer;
            remap = false;
        }
    }
    if (remap && GetColumnCount() <= 1) {
        switch (id) {
        case Left:
        case PageLeft:
            id = PageUp;
            break;
        case Right:
        case PageRight:
            id = PageDown;
            break;
        case ScrollLeft:
            id = ScrollUp;
            break;
        case ScrollRight:
            id = ScrollDown;
            break;
        case First:
            id = Top;
            break;
        case Last:
            id = Bottom;
            break;
        default:
            break;
        }
    }
    if (id == kCodeWheelPositive || id == kCodeWheelNegative) {
        const bool upward = id == kCodeWheelPositive;
        const double now = Menu2InputNow();
        const bool atEnd = upward ? cursorY == 0 : cursorY == GetRowCount() - 1;
        const bool sameWay = upward ? wheelTime < 0 : wheelTime > 0;
        const bool recent = sameWay && now - std::fabs(wheelTime) <= 0.3;
        if (!(wrapRows && atEnd && recent)) {
            id = upward ? Up : Down;
            fromPointer = false;
        }
        wheelTime = upward ? -now : now;
    }
    if (onInput) {
        const int answer = onInput(*this, id, repeat, fromPointer, false);
        if (answer != 0)
            id = answer;
    }
    ProcessInput(id, repeat, fromPointer);
    return in | 0x3;
}

} // namespace menu2
