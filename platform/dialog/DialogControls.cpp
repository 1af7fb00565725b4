// The controls' window procedures (the messages of buttons, statics, edits, combo and list boxes, tabs,
// trackbars, progress bars, links and tooltips) and the user's actions on them, which the GTK view and the
// automation both go through.
#include "platform/dialog/DialogInternal.h"
#include "platform/win32/wstring.h"

#include <algorithm>
#include <cstring>

namespace platform::dialog {

namespace {

constexpr UINT_PTR kTipShowTimer = 1;
constexpr UINT_PTR kTipHideTimer = 2;

LRESULT CopyText(const std::u16string& text, WPARAM capacity, LPARAM out) {
    auto* dst = (char16_t*)out;
    if (!dst || capacity == 0)
        return 0;
    size_t n = std::min(text.size(), (size_t)capacity - 1);
    std::copy(text.begin(), text.begin() + (ptrdiff_t)n, dst);
    dst[n] = 0;
    return (LRESULT)n;
}

// Messages every window of the layer answers the same way.
bool CommonMessage(Win* w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_SETTEXT:
        w->text = lParam ? (const char16_t*)lParam : u"";
        Changed(w, Change::Text);
        *result = TRUE;
        return true;
    case WM_GETTEXT:
        *result = CopyText(w->text, wParam, lParam);
        return true;
    case WM_GETTEXTLENGTH:
        *result = (LRESULT)w->text.size();
        return true;
    case WM_SETFONT:
        w->font = (HFONT)wParam;
        Changed(w, Change::Font);
        *result = 0;
        return true;
    case WM_GETFONT: {
        HFONT f = w->font;
        if (!f)
            if (Win* d = OwningDialog(Find(w->parent) ? Find(w->parent) : w))
                f = (HFONT)SendMessageW(d->handle, WM_GETFONT, 0, 0);
        *result = (LRESULT)f;
        return true;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(w->handle, &ps);
        EndPaint(w->handle, &ps);
        *result = 0;
        return true;
    }
    default:
        return false;
    }
}

int ClampIndex(const Win* w, int index) {
    return index >= 0 && index < (int)w->items.size() ? index : -1;
}

// The list messages of combo and list boxes, mapped onto one set of operations.
struct ListMessages {
    UINT add, insert, remove, reset, count, getSel, setSel, getText, getTextLen, getData, setData, findExact;
};
constexpr ListMessages kComboMessages{CB_ADDSTRING,    CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,
                                      CB_GETCOUNT,     CB_GETCURSEL,    CB_SETCURSEL,    CB_GETLBTEXT,
                                      CB_GETLBTEXTLEN, CB_GETITEMDATA,  CB_SETITEMDATA,  CB_FINDSTRINGEXACT};
constexpr ListMessages kListMessages{LB_ADDSTRING,  LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT,
                                     LB_GETCOUNT,   LB_GETCURSEL,    LB_SETCURSEL,    LB_GETTEXT,
                                     LB_GETTEXTLEN, LB_GETITEMDATA,  LB_SETITEMDATA,  LB_FINDSTRINGEXACT};

bool ListMessage(Win* w, const ListMessages& m, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const int count = (int)w->items.size();
    const int index = (int)(intptr_t)wParam;
    if (msg == m.add || msg == m.insert) {
        int at = msg == m.add || index < 0 || index > count ? count : index;
        w->items.insert(w->items.begin() + at, ListItem{lParam ? (const char16_t*)lParam : u"", 0});
        if (w->selection >= at)
            ++w->selection;
        Changed(w, Change::Items);
        *result = at;
    } else if (msg == m.remove) {
        if (ClampIndex(w, index) < 0) {
            *result = -1;
        } else {
            w->items.erase(w->items.begin() + index);
            if (w->selection == index)
                w->selection = -1;
            else if (w->selection > index)
                --w->selection;
            Changed(w, Change::Items);
            *result = (LRESULT)w->items.size();
        }
    } else if (msg == m.reset) {
        w->items.clear();
        w->selection = -1;
        Changed(w, Change::Items);
        *result = 0;
    } else if (msg == m.count) {
        *result = count;
    } else if (msg == m.getSel) {
        *result = w->selection;
    } else if (msg == m.setSel) {
        w->selection = ClampIndex(w, index);
        Changed(w, Change::Selection);
        *result = w->selection < 0 && index != -1 ? -1 : w->selection;
    } else if (msg == m.getText) {
        if (ClampIndex(w, index) < 0) {
            *result = -1;
        } else {
            const std::u16string& t = w->items[(size_t)index].text;
            if (lParam) {
                std::copy(t.begin(), t.end(), (char16_t*)lParam);
                ((char16_t*)lParam)[t.size()] = 0;
            }
            *result = (LRESULT)t.size();
        }
    } else if (msg == m.getTextLen) {
        *result = ClampIndex(w, index) < 0 ? -1 : (LRESULT)w->items[(size_t)index].text.size();
    } else if (msg == m.getData) {
        *result = ClampIndex(w, index) < 0 ? -1 : w->items[(size_t)index].data;
    } else if (msg == m.setData) {
        if (ClampIndex(w, index) < 0) {
            *result = -1;
        } else {
            w->items[(size_t)index].data = lParam;
            *result = 0;
        }
    } else if (msg == m.findExact) {
        // From the item after wParam, wrapping around, ignoring case.
        *result = -1;
        const char16_t* want = (const char16_t*)lParam;
        for (int i = 0; want && i < count; ++i) {
            int at = (index + 1 + i) % count;
            if (at < 0)
                at += count;
            if (Utf16CompareIgnoreCaseAscii(w->items[(size_t)at].text.c_str(), want) == 0) {
                *result = at;
                break;
            }
        }
    } else {
        return false;
    }
    return true;
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win* w = Find(hwnd);
    if (!w)
        return 0;
    LRESULT r = 0;
    switch (msg) {
    case BM_GETCHECK:
        return w->check;
    case BM_SETCHECK:
        if (w->check != (int)wParam) {
            w->check = (int)wParam;
            Changed(w, Change::Check);
        }
        return 0;
    case BM_GETSTATE:
        return w->check;
    case BM_CLICK:
        if (w->enabled)
            UserClick(w);
        return 0;
    case BM_SETSTYLE:
        w->style = (w->style & 0xFFFF0000u) | LOWORD(wParam);
        Changed(w, Change::Text);
        return 0;
    case BM_SETIMAGE: {
        HANDLE old = w->image;
        w->image = (HANDLE)lParam;
        Changed(w, Change::Image);
        return (LRESULT)old;
    }
    case BM_GETIMAGE:
        return (LRESULT)w->image;
    default:
        return CommonMessage(w, msg, wParam, lParam, &r) ? r : 0;
    }
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win* w = Find(hwnd);
    if (!w)
        return 0;
    LRESULT r = 0;
    switch (msg) {
    case STM_SETIMAGE:
    case STM_SETICON: {
        HANDLE old = w->image;
        w->image = (HANDLE)(msg == STM_SETICON ? wParam : lParam);
        Changed(w, Change::Image);
        return (LRESULT)old;
    }
    case STM_GETIMAGE:
    case STM_GETICON:
        return (LRESULT)w->image;
    default:
        return CommonMessage(w, msg, wParam, lParam, &r) ? r : 0;
    }
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win* w = Find(hwnd);
    if (!w)
        return 0;
    LRESULT r = 0;
    switch (msg) {
    case WM_SETTEXT:
        CommonMessage(w, msg, wParam, lParam, &r);
        NotifyCommand(w, EN_CHANGE);
        return r;
    case EM_LIMITTEXT:
        w->limit = wParam ? (int)std::min<WPARAM>(wParam, 0x7FFFFFFE) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return w->limit;
    case EM_SETREADONLY:
        w->readOnly = wParam != 0;
        Changed(w, Change::ReadOnly);
        return TRUE;
    case EM_SETPASSWORDCHAR:
        if (wParam)
            w->style |= ES_PASSWORD;
        else
            w->style &= ~(DWORD)ES_PASSWORD;
        Changed(w, Change::Text);
        return 0;
    case EM_SETSEL:
    case EM_GETSEL:
        return 0;
    case EM_REPLACESEL: {
        // The caret stays at the end: the replacement is appended.
        w->text += lParam ? (const char16_t*)lParam : u"";
        Changed(w, Change::Text);
        NotifyCommand(w, EN_CHANGE);
        return 0;
    }
    default:
        return CommonMessage(w, msg, wParam, lParam, &r) ? r : 0;
    }
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win* w = Find(hwnd);
    if (!w)
        return 0;
    LRESULT r = 0;
    if (ListMessage(w, kComboMessages, msg, wParam, lParam, &r))
        return r;
    switch (msg) {
    case CB_GETDROPPEDWIDTH:
        return std::max<LONG>(w->droppedWidth, w->rect.right - w->rect.left);
    case CB_SETDROPPEDWIDTH:
        w->droppedWidth = std::max<int>((int)wParam, w->rect.right - w->rect.left);
        Changed(w, Change::Items);
        return w->droppedWidth;
    case CB_SHOWDROPDOWN:
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return FALSE;
    case WM_GETTEXT:
        return CopyText(w->selection >= 0 ? w->items[(size_t)w->selection].text : std::u16string(), wParam,
                        lParam);
    case WM_GETTEXTLENGTH:
        return w->selection >= 0 ? (LRESULT)w->items[(size_t)w->selection].text.size() : 0;
    default:
        return CommonMessage(w, msg, wParam, lParam, &r) ? r : 0;
    }
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win* w = Find(hwnd);
    if (!w)
        return 0;
    LRESULT r = 0;
    if (ListMessage(w, kListMessages, msg, wParam, lParam, &r))
        return r;
    return CommonMessage(w, msg, wParam, lParam, &r) ? r : 0;
}

// Height of the tab strip above a tab control's display area, and the frame around that area.
constexpr int kTabStrip = 21;
constexpr int kTabFrame = 2;

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win* w = Find(hwnd);
    if (!w)
        return 0;
    LRESULT r = 0;
    const int index = (int)(intptr_t)wParam;
    switch (msg) {
    case TCM_INSERTITEMW: {
        auto* item = (const TCITEMW*)lParam;
        if (!item)
            return -1;
        int at = std::clamp(index, 0, (int)w->items.size());
        ListItem li;
        if ((item->mask & TCIF_TEXT) && item->pszText)
            li.text = item->pszText;
        if (item->mask & TCIF_PARAM)
            li.data = item->lParam;
        w->items.insert(w->items.begin() + at, li);
        if (w->selection < 0)
            w->selection = 0;
        else if (w->selection >= at && w->items.size() > 1)
            ++w->selection;
        Changed(w, Change::Items);
        return at;
    }
    case TCM_SETITEMW: {
        auto* item = (const TCITEMW*)lParam;
        if (!item || ClampIndex(w, index) < 0)
            return FALSE;
        if ((item->mask & TCIF_TEXT) && item->pszText)
            w->items[(size_t)index].text = item->pszText;
        if (item->mask & TCIF_PARAM)
            w->items[(size_t)index].data = item->lParam;
        Changed(w, Change::Items);
        return TRUE;
    }
    case TCM_GETITEMW: {
        auto* item = (TCITEMW*)lParam;
        if (!item || ClampIndex(w, index) < 0)
            return FALSE;
        if ((item->mask & TCIF_TEXT) && item->pszText)
            CopyText(w->items[(size_t)index].text, (WPARAM)item->cchTextMax, (LPARAM)item->pszText);
        if (item->mask & TCIF_PARAM)
            item->lParam = w->items[(size_t)index].data;
        return TRUE;
    }
    case TCM_DELETEITEM:
        if (ClampIndex(w, index) < 0)
            return FALSE;
        w->items.erase(w->items.begin() + index);
        if (w->selection >= (int)w->items.size())
            w->selection = (int)w->items.size() - 1;
        Changed(w, Change::Items);
        return TRUE;
    case TCM_DELETEALLITEMS:
        w->items.clear();
        w->selection = -1;
        Changed(w, Change::Items);
        return TRUE;
    case TCM_GETITEMCOUNT:
        return (LRESULT)w->items.size();
    case TCM_GETCURSEL:
        return w->selection;
    case TCM_SETCURSEL: {
        int old = w->selection;
        if (ClampIndex(w, index) < 0)
            return -1;
        w->selection = index;
        Changed(w, Change::Selection);
        return old;
    }
    case TCM_ADJUSTRECT: {
        auto* rect = (RECT*)lParam;
        if (!rect)
            return 0;
        int d = wParam ? -1 : 1;
        rect->left += d * kTabFrame;
        rect->right -= d * kTabFrame;
        rect->top += d * (kTabStrip + kTabFrame);
        rect->bottom -= d * kTabFrame;
        return 0;
    }
    case TCM_GETITEMRECT: {
        auto* rect = (RECT*)lParam;
        if (!rect || ClampIndex(w, index) < 0)
            return FALSE;
        *rect = {index * 80, 0, index * 80 + 80, kTabStrip};
        return TRUE;
    }
    default:
        return CommonMessage(w, msg, wParam, lParam, &r) ? r : 0;
    }
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win* w = Find(hwnd);
    if (!w)
        return 0;
    LRESULT r = 0;
    auto setPos = [&](int p) {
        p = std::clamp(p, w->rangeMin, std::max(w->rangeMin, w->rangeMax));
        if (p != w->position) {
            w->position = p;
            Changed(w, Change::Position);
        }
    };
    switch (msg) {
    case TBM_GETPOS:
        return w->position;
    case TBM_SETPOS:
        setPos((int)lParam);
        return 0;
    case TBM_SETRANGE:
        w->rangeMin = (short)LOWORD(lParam);
        w->rangeMax = (short)HIWORD(lParam);
        Changed(w, Change::Range);
        setPos(w->position);
        return 0;
    case TBM_SETRANGEMIN:
        w->rangeMin = (int)lParam;
        Changed(w, Change::Range);
        setPos(w->position);
        return 0;
    case TBM_SETRANGEMAX:
        w->rangeMax = (int)lParam;
        Changed(w, Change::Range);
        setPos(w->position);
        return 0;
    case TBM_GETRANGEMIN:
        return w->rangeMin;
    case TBM_GETRANGEMAX:
        return w->rangeMax;
    case TBM_SETTICFREQ:
        return 0;
    case TBM_SETPAGESIZE: {
        int old = w->pageSize;
        w->pageSize = (int)lParam;
        return old;
    }
    case TBM_GETPAGESIZE:
        return w->pageSize;
    case TBM_SETLINESIZE: {
        int old = w->lineSize;
        w->lineSize = (int)lParam;
        return old;
    }
    case TBM_GETLINESIZE:
        return w->lineSize;
    default:
        return CommonMessage(w, msg, wParam, lParam, &r) ? r : 0;
    }
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win* w = Find(hwnd);
    if (!w)
        return 0;
    LRESULT r = 0;
    auto setPos = [&](int p) {
        int old = w->position;
        p = std::clamp(p, w->rangeMin, std::max(w->rangeMin, w->rangeMax));
        if (p != w->position) {
            w->position = p;
            Changed(w, Change::Position);
        }
        return old;
    };
    switch (msg) {
    case PBM_SETRANGE: {
        LRESULT old = MAKELONG(w->rangeMin, w->rangeMax);
        w->rangeMin = LOWORD(lParam);
        w->rangeMax = HIWORD(lParam);
        Changed(w, Change::Range);
        setPos(w->position);
        return old;
    }
    case PBM_SETRANGE32: {
        LRESULT old = MAKELONG(w->rangeMin, w->rangeMax);
        w->rangeMin = (int)wParam;
        w->rangeMax = (int)lParam;
        Changed(w, Change::Range);
        setPos(w->position);
        return old;
    }
    case PBM_GETRANGE:
        return wParam ? w->rangeMin : w->rangeMax;
    case PBM_SETPOS:
        return setPos((int)wParam);
    case PBM_DELTAPOS:
        return setPos(w->position + (int)wParam);
    case PBM_SETSTEP: {
        int old = w->step;
        w->step = (int)wParam;
        return old;
    }
    case PBM_STEPIT: {
        // Stepping past the end wraps to the start, as the control does.
        int next = w->position + w->step;
        if (next > w->rangeMax)
            next = w->rangeMin + (next - w->rangeMax);
        return setPos(next);
    }
    case PBM_GETPOS:
        return w->position;
    case PBM_SETMARQUEE:
        w->marquee = wParam != 0;
        Changed(w, Change::Position);
        return TRUE;
    default:
        return CommonMessage(w, msg, wParam, lParam, &r) ? r : 0;
    }
}

LRESULT CALLBACK LinkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win* w = Find(hwnd);
    LRESULT r = 0;
    return w && CommonMessage(w, msg, wParam, lParam, &r) ? r : 0;
}

void RestartTipDelay(Win* w) {
    if (w->tipShown || !w->active || w->tools.empty())
        return;
    SetTimer(w->handle, kTipShowTimer, (UINT)std::max(w->delayInitial, 1), nullptr);
}

LRESULT CALLBACK TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win* w = Find(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case TTM_ADDTOOLW: {
        auto* info = (const TOOLINFOW*)lParam;
        if (!info)
            return FALSE;
        Tool t;
        t.owner = info->hwnd;
        t.id = info->uId;
        t.flags = info->uFlags;
        t.rect = info->rect;
        if (info->lpszText)
            t.text = info->lpszText;
        w->tools.push_back(t);
        // The pointer rests on the tool that is being added: the tip is due after the initial delay.
        w->tipTool = (t.flags & TTF_IDISHWND) ? (HWND)t.id : t.owner;
        RestartTipDelay(w);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        auto* info = (const TOOLINFOW*)lParam;
        if (!info)
            return 0;
        auto& tools = w->tools;
        tools.erase(std::remove_if(tools.begin(), tools.end(),
                                   [&](const Tool& t) { return t.owner == info->hwnd && t.id == info->uId; }),
                    tools.end());
        if (tools.empty() && w->tipShown) {
            w->tipShown = false;
            Changed(w, Change::Tooltip);
        }
        return 0;
    }
    case TTM_UPDATETIPTEXTW: {
        auto* info = (const TOOLINFOW*)lParam;
        for (Tool& t : w->tools)
            if (info && t.owner == info->hwnd && t.id == info->uId)
                t.text = info->lpszText ? info->lpszText : u"";
        Changed(w, Change::Tooltip);
        return 0;
    }
    case TTM_SETMAXTIPWIDTH: {
        int old = w->maxTipWidth;
        w->maxTipWidth = (int)lParam;
        return old;
    }
    case TTM_SETDELAYTIME: {
        int ms = (int)(short)LOWORD(lParam);
        if (wParam == TTDT_INITIAL || wParam == TTDT_AUTOMATIC) {
            w->delayInitial = ms < 0 ? 500 : ms;
            RestartTipDelay(w);
        }
        if (wParam == TTDT_AUTOPOP || wParam == TTDT_AUTOMATIC)
            w->delayAutoPop = ms < 0 ? 5000 : (wParam == TTDT_AUTOMATIC ? ms * 10 : ms);
        return 0;
    }
    case TTM_GETDELAYTIME:
        return wParam == TTDT_AUTOPOP ? w->delayAutoPop : w->delayInitial;
    case TTM_ACTIVATE:
        w->active = wParam != 0;
        if (!w->active && w->tipShown) {
            w->tipShown = false;
            Changed(w, Change::Tooltip);
        }
        return 0;
    case TTM_POP:
        KillTimer(hwnd, kTipShowTimer);
        KillTimer(hwnd, kTipHideTimer);
        if (w->tipShown) {
            w->tipShown = false;
            Changed(w, Change::Tooltip);
        }
        return 0;
    case WM_TIMER:
        KillTimer(hwnd, wParam);
        if (wParam == kTipShowTimer && w->active && !w->tools.empty()) {
            w->tipShown = true;
            Changed(w, Change::Tooltip);
            SetTimer(hwnd, kTipHideTimer, (UINT)std::max(w->delayAutoPop, 1), nullptr);
        } else if (wParam == kTipHideTimer && w->tipShown) {
            w->tipShown = false;
            Changed(w, Change::Tooltip);
        }
        return 0;
    default: {
        LRESULT r = 0;
        return CommonMessage(w, msg, wParam, lParam, &r) ? r : 0;
    }
    }
}

// Unchecks the other automatic radio buttons of the button's group (WS_GROUP starts a group).
void CheckRadioInGroup(Win* button) {
    Win* parent = Find(button->parent);
    if (!parent)
        return;
    const auto& list = parent->children;
    auto at = std::find(list.begin(), list.end(), button->handle);
    if (at == list.end())
        return;
    auto first = at;
    while (first != list.begin()) {
        Win* w = Find(*first);
        if (w && (w->style & WS_GROUP))
            break;
        --first;
    }
    for (auto it = first; it != list.end(); ++it) {
        Win* w = Find(*it);
        if (!w)
            continue;
        if (it != first && (w->style & WS_GROUP))
            break;
        if (w->kind == Kind::Button && (w->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageW(w->handle, BM_SETCHECK, w == button ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

} // namespace

WNDPROC ControlProc(Kind kind) {
    switch (kind) {
    case Kind::Button:
        return ButtonProc;
    case Kind::Static:
        return StaticProc;
    case Kind::Edit:
        return EditProc;
    case Kind::ComboBox:
        return ComboProc;
    case Kind::ListBox:
        return ListProc;
    case Kind::Tab:
        return TabProc;
    case Kind::Trackbar:
        return TrackbarProc;
    case Kind::Progress:
        return ProgressProc;
    case Kind::Link:
        return LinkProc;
    case Kind::Tooltip:
        return TooltipProc;
    case Kind::Dialog:
        return DialogWindowProc;
    }
    return StaticProc;
}

void UserClick(Win* w) {
    HWND handle = w->handle;
    switch (w->kind) {
    case Kind::Button:
        switch (w->style & BS_TYPEMASK) {
        case BS_AUTOCHECKBOX:
            SendMessageW(handle, BM_SETCHECK, w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
            break;
        case BS_AUTO3STATE:
            SendMessageW(handle, BM_SETCHECK, (WPARAM)((w->check + 1) % 3), 0);
            break;
        case BS_AUTORADIOBUTTON:
            CheckRadioInGroup(w);
            break;
        case BS_GROUPBOX:
            return;
        default:
            break;
        }
        if (Win* again = Find(handle))
            NotifyCommand(again, BN_CLICKED);
        break;
    case Kind::Static:
        if (w->style & SS_NOTIFY)
            NotifyCommand(w, 0 /* STN_CLICKED */);
        break;
    case Kind::Link:
        NotifyParent(w, NM_CLICK);
        break;
    default:
        break;
    }
}

bool UserSelect(Win* w, int index) {
    switch (w->kind) {
    case Kind::ComboBox:
        if (ClampIndex(w, index) < 0)
            return false;
        w->selection = index;
        Changed(w, Change::Selection);
        NotifyCommand(w, CBN_SELCHANGE);
        return true;
    case Kind::ListBox:
        if (ClampIndex(w, index) < 0)
            return false;
        w->selection = index;
        Changed(w, Change::Selection);
        if (w->style & LBS_NOTIFY)
            NotifyCommand(w, LBN_SELCHANGE);
        return true;
    case Kind::Tab: {
        if (ClampIndex(w, index) < 0)
            return false;
        HWND handle = w->handle;
        if (NotifyParent(w, TCN_SELCHANGING))
            return false; // the parent keeps the current tab
        w = Find(handle);
        if (!w)
            return false;
        w->selection = index;
        Changed(w, Change::Selection);
        NotifyParent(w, TCN_SELCHANGE);
        return true;
    }
    default:
        return false;
    }
}

void UserSetText(Win* w, const std::u16string& text) {
    std::u16string t = text.substr(0, (size_t)std::max(w->limit, 0));
    if (t == w->text)
        return;
    w->text = t;
    Changed(w, Change::Text);
    NotifyCommand(w, EN_CHANGE);
}

void UserLeave(Win* w) {
    if (w->kind == Kind::Edit)
        NotifyCommand(w, EN_KILLFOCUS);
}

void UserSlide(Win* w, int position, bool released) {
    position = std::clamp(position, w->rangeMin, std::max(w->rangeMin, w->rangeMax));
    if (position != w->position) {
        w->position = position;
        Changed(w, Change::Position);
    }
    UINT scroll = (w->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessageW(w->parent, scroll, MAKEWPARAM(released ? TB_THUMBPOSITION : TB_THUMBTRACK, position),
                 (LPARAM)w->handle);
}

void UserDropDown(Win* w) {
    NMBCDROPDOWN drop{};
    GetClientRect(w->handle, &drop.rcButton);
    NotifyParent(w, BCN_DROPDOWN, &drop.hdr);
}

} // namespace platform::dialog
