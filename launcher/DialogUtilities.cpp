#include "launcher/DialogUtilities.h"

#include "app/Settings.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/win32/codepage.h"
#include "qlib/SystemServices.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// One per control that has a hint; owned by the hint procedure from the attachment on.
struct HintTextRecord {
    int32_t active = 1;
    WNDPROC previous = nullptr;
    HWND tooltip = nullptr;
    std::u16string text;
};

HintTextRecord* RecordOf(HWND control) {
    if ((WNDPROC)GetWindowLongPtrW(control, GWLP_WNDPROC) != HintWindowProc)
        return nullptr;
    return reinterpret_cast<HintTextRecord*>(GetWindowLongPtrW(control, GWLP_USERDATA));
}

void CloseTooltip(HintTextRecord* record) {
    if (record->tooltip) {
        DestroyWindow(record->tooltip);
        record->tooltip = nullptr;
    }
}

void OpenTooltip(HWND control, HintTextRecord* record) {
    record->tooltip = CreateWindowExW(
        WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, control, nullptr, nullptr, nullptr);
    if (!record->tooltip)
        return;
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_SUBCLASS;
    info.hwnd = control;
    GetClientRect(control, &info.rect);
    info.lpszText = record->text.data();
    SendMessageW(record->tooltip, TTM_ADDTOOLW, 0, (LPARAM)&info);
    SendMessageW(record->tooltip, TTM_SETMAXTIPWIDTH, 0, 1280);
    SendMessageW(record->tooltip, TTM_SETDELAYTIME, TTDT_INITIAL, (LPARAM)(g_settings.balloonTime & 0xFFFF));
    SendMessageW(record->tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 32767);
    SetCapture(control);
}

} // namespace

uint32_t HsvToArgb(const HsvColour& c) {
    const int32_t h = c.hue, s = c.saturation, v = c.value;
    int32_t r, g, b;
    if (s == 0) {
        r = g = b = v;
    } else {
        const int32_t i = h / 60;
        const int32_t f = h % 60;
        const int32_t p = (255 - s) * v / 255;
        const int32_t q = (15300 - f * s) * v / 15300;
        const int32_t t = (15300 - (60 - f) * s) * v / 15300;
        switch (i < 0 ? 5 : i % 6) {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        default:
            r = v, g = p, b = q;
            break;
        }
    }
    return ((uint32_t)c.alpha << 24) | (((uint32_t)r & 0xFF) << 16) | (((uint32_t)g & 0xFF) << 8) |
           ((uint32_t)b & 0xFF);
}

WNDPROC AttachHintText(HWND control, const WCHAR* text) {
    auto previous = (WNDPROC)GetWindowLongPtrW(control, GWLP_WNDPROC);
    if (!previous || previous == HintWindowProc)
        return nullptr;
    auto* record = new HintTextRecord;
    record->previous = previous;
    record->text = text ? text : u"";
    SetWindowLongPtrW(control, GWLP_USERDATA, (LONG_PTR)record);
    SetWindowLongPtrW(control, GWLP_WNDPROC, (LONG_PTR)HintWindowProc);
    return previous;
}

LRESULT CALLBACK HintWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* record = reinterpret_cast<HintTextRecord*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!record)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    WNDPROC previous = record->previous;
    switch (msg) {
    case WM_MOUSEMOVE: {
        const int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
        POINT pt{x, y};
        ClientToScreen(hwnd, &pt);
        RECT window;
        GetWindowRect(hwnd, &window);
        const bool inside =
            pt.x >= window.left && pt.x < window.right && pt.y >= window.top && pt.y < window.bottom;
        if (!inside) {
            CloseTooltip(record);
            ReleaseCapture();
        } else if (!record->tooltip && g_settings.balloonEnable && !(wParam & MK_LBUTTON)) {
            OpenTooltip(hwnd, record);
        }
        break;
    }
    case WM_LBUTTONDOWN:
        ReleaseCapture();
        break;
    case WM_DESTROY:
        CloseTooltip(record);
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, (LONG_PTR)previous);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete record;
        break;
    default:
        break;
    }
    return CallWindowProcW(previous, hwnd, msg, wParam, lParam);
}

HWND HintTooltipOf(HWND control) {
    HintTextRecord* record = RecordOf(control);
    return record ? record->tooltip : nullptr;
}

LRESULT ReparentSettingsPage(HWND page) {
    RECT r;
    GetWindowRect(page, &r);
    POINT corner{r.left, r.top};
    HWND holder = GetParent(GetParent(page));
    if (holder) {
        SetParent(page, holder);
        ScreenToClient(holder, &corner);
        SetWindowPos(page, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    // The page keeps the dialog's background: there is no theme library to give it the tab's texture, and
    // looking for one would only log its absence at every start.
    return 0;
}

int FitComboDropWidth(HWND combo) {
    const int count = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
    if (count == -1 || count <= 0)
        return count;
    int longest = 0;
    for (int i = 0; i < count; ++i) {
        int length = (int)SendMessageW(combo, CB_GETLBTEXTLEN, (WPARAM)i, 0);
        if (length != CB_ERR)
            longest = std::max(longest, length);
    }
    int widest = 0;
    if (HDC dc = GetDC(combo)) {
        HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageW(combo, WM_GETFONT, 0, 0));
        std::u16string item((size_t)longest + 1, u'\0');
        for (int i = 0; i < count; ++i) {
            int length = (int)SendMessageW(combo, CB_GETLBTEXTLEN, (WPARAM)i, 0);
            if (length == CB_ERR || length > longest)
                continue;
            SendMessageW(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)item.data());
            // The item in the system code page, as the list measures it.
            int bytes = WideCharToMultiByte(CP_ACP, 0, item.c_str(), length, nullptr, 0, nullptr, nullptr);
            std::string narrow((size_t)std::max(bytes, 0), '\0');
            if (bytes > 0)
                WideCharToMultiByte(CP_ACP, 0, item.c_str(), length, narrow.data(), bytes, nullptr, nullptr);
            SIZE extent{};
            if (GetTextExtentPoint32A(dc, narrow.c_str(), (int)narrow.size(), &extent))
                widest = std::max(widest, (int)extent.cx);
        }
        SelectObject(dc, old);
        ReleaseDC(combo, dc);
    }
    const int needed = widest + GetSystemMetrics(SM_CYVSCROLL);
    int width = (int)SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0);
    if (width < needed)
        width = (int)SendMessageW(combo, CB_SETDROPPEDWIDTH, (WPARAM)needed, 0);
    return width;
}

FontKeeper::~FontKeeper() {
    ReleaseAll();
}

void FontKeeper::Release(HWND control) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->control == control) {
            if (IsWindow(control) && (HFONT)SendMessageW(control, WM_GETFONT, 0, 0) == it->font)
                SendMessageW(control, WM_SETFONT, 0, FALSE);
            DeleteObject(it->font);
            entries_.erase(it);
            return;
        }
}

void FontKeeper::ReleaseAll() {
    while (!entries_.empty())
        Release(entries_.back().control);
}

HFONT FontKeeper::FontOf(HWND control) const {
    for (const Entry& e : entries_)
        if (e.control == control)
            return e.font;
    return nullptr;
}

HFONT SetControlFont(FontKeeper& keeper, HWND control, const LOGFONTW& font, int height) {
    if (!IsWindow(control))
        return nullptr;
    keeper.Release(control);
    LOGFONTW lf = font;
    const DpiScale scale = GetWindowDpiScale(control);
    lf.lfHeight = (LONG)std::lround(height * scale.y);
    lf.lfWidth = 0;
    HFONT made = CreateFontIndirectW(&lf);
    if (!made)
        return nullptr;
    SendMessageW(control, WM_SETFONT, (WPARAM)made, TRUE);
    keeper.entries_.push_back({control, made});
    return made;
}

bool SyncSliderAndEdit(HWND dialog, int slider, int edit, int32_t* value, int32_t newValue, int32_t maximum) {
    const int32_t v = std::clamp(newValue, 0, std::max(0, maximum));
    if (HWND s = GetDlgItem(dialog, slider))
        if ((int32_t)SendMessageW(s, TBM_GETPOS, 0, 0) != v)
            SendMessageW(s, TBM_SETPOS, TRUE, v);
    if (HWND e = GetDlgItem(dialog, edit)) {
        WCHAR text[16] = {};
        GetWindowTextW(e, text, 16);
        int32_t shown = 0;
        for (const WCHAR* p = text; *p >= u'0' && *p <= u'9' && shown < 100000; ++p)
            shown = shown * 10 + (*p - u'0');
        const bool readsZero = text[0] == u'0' && text[1] == u'\0';
        if ((shown != v || text[0] < u'0' || text[0] > u'9') && !(readsZero && v == 0)) {
            const std::string digits = std::to_string(v);
            const std::u16string wide(digits.begin(), digits.end());
            SetWindowTextW(e, wide.c_str());
        }
    }
    const bool changed = *value != v;
    *value = v;
    return changed;
}
