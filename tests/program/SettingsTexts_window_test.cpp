// Every page of the settings sheet in the running demo with the English interface, as the player reads it:
// no text shows a raw format placeholder, none is in another language than the interface's, every text fits
// the box it is drawn in (measured in the dialogs' font), and every control lies inside its page without
// covering another.
#include "launcher/settings/SettingsSheet.h"
#include "platform/dialog/commctrl.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialogtest.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/win32/wstring.h"
#include "tests/program/DemoRun.h"

#include <map>

namespace SettingsTexts_window_test {

using namespace demorun;

class SettingsTextsTest : public DemoGameTest {
  protected:
    DWORD Language() const override { return 1033; }
};

HWND FindSheet() {
    HWND dialogs[16];
    const int n = ListDialogs(dialogs, 16);
    for (int i = 0; i < n; ++i)
        if (DialogName(dialogs[i]) == std::string("sheet"))
            return dialogs[i];
    return nullptr;
}

std::u16string TextOf(HWND w) {
    char16_t buffer[1024] = {};
    GetWindowTextW(w, buffer, 1024);
    return buffer;
}

// Its text as shown: "&x" marks a mnemonic, "&&" is one ampersand; a link's text without its markup.
std::u16string Shown(std::u16string text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    for (const char16_t* tag : {u"<a>", u"</a>"})
        for (size_t at; (at = out.find(tag)) != std::u16string::npos;)
            out.erase(at, std::char_traits<char16_t>::length(tag));
    return out;
}

SIZE Measure(HWND control, const std::u16string& text) {
    SIZE size{0, 0};
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageW(control, WM_GETFONT, 0, 0));
    GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size;
}

// A printf placeholder: '%', flags, width, precision, size, conversion.
bool RawFormat(const std::u16string& t) {
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != u'%')
            continue;
        size_t j = i + 1;
        while (j < t.size() &&
               std::u16string_view(u"-+ #0123456789.hlLI").find(t[j]) != std::u16string_view::npos)
            ++j;
        if (j < t.size() && std::u16string_view(u"sSdiuxXcfgeEpo").find(t[j]) != std::u16string_view::npos)
            return true;
    }
    return false;
}

bool OutsideEnglish(const std::u16string& t) {
    for (char16_t c : t)
        if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF))
            return true;
    return false;
}

// Room the box leaves its text, as the dialogs draw each kind: a check box's mark, a button's and a combo
// box's padding (and its arrow), a group box's caption inset.
int TextRoom(HWND control, const RECT& r) {
    const std::u16string kind = DialogClassName(control);
    const DWORD style = (DWORD)GetWindowLongPtrW(control, GWL_STYLE);
    const int width = r.right - r.left;
    if (kind == WC_BUTTONW) {
        const DWORD type = style & BS_TYPEMASK;
        if (type == BS_GROUPBOX)
            return width - 16;
        if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
            type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
            return width - 24;
        return width - 20;
    }
    if (kind == WC_COMBOBOXW)
        return width - 44;
    return width;
}

std::string Name(HWND control) {
    return std::to_string((int)GetWindowLongPtrW(control, GWLP_ID)) + " \"" + Utf16ToUtf8(TextOf(control)) +
           "\"";
}

// What is wrong with one page's controls, one line each.
std::vector<std::string> Check(HWND page) {
    std::vector<std::string> faults;
    RECT client{};
    GetClientRect(page, &client);
    HWND children[128];
    const int n = std::min(ListChildWindows(page, children, 128), 128);
    std::vector<std::pair<HWND, RECT>> shown;
    for (int i = 0; i < n; ++i) {
        HWND c = children[i];
        if (!IsWindowVisible(c))
            continue;
        RECT r{};
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
        const std::u16string kind = DialogClassName(c);
        std::vector<std::u16string> texts;
        if (kind == WC_COMBOBOXW) {
            const int count = (int)SendMessageW(c, CB_GETCOUNT, 0, 0);
            for (int k = 0; k < count; ++k) {
                char16_t item[512] = {};
                if (SendMessageW(c, CB_GETLBTEXTLEN, (WPARAM)k, 0) < 511) {
                    SendMessageW(c, CB_GETLBTEXT, (WPARAM)k, (LPARAM)item);
                    texts.push_back(item);
                }
            }
        } else if (kind != WC_EDITW) {
            texts.push_back(Shown(TextOf(c)));
        }
        for (const std::u16string& t : texts) {
            if (RawFormat(t))
                faults.push_back(Name(c) + ": a raw format placeholder");
            if (OutsideEnglish(t))
                faults.push_back(Name(c) + ": text outside the English interface: " + Utf16ToUtf8(t));
            // Single lines only; a box two lines high or more may wrap.
            const SIZE size = Measure(c, t);
            const bool oneLine = size.cy > 0 && (r.bottom - r.top) < 2 * size.cy;
            if (oneLine && t.find(u'\n') == std::u16string::npos && size.cx > TextRoom(c, r))
                faults.push_back(Name(c) + ": \"" + Utf16ToUtf8(t) + "\" is " + std::to_string(size.cx) +
                                 " pixels wide in a box that has room for " + std::to_string(TextRoom(c, r)));
        }
        if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom)
            faults.push_back(Name(c) + ": reaches out of its page");
        const bool frame =
            kind == WC_BUTTONW && ((DWORD)GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
        if (!frame && r.bottom - r.top > 1)
            shown.emplace_back(c, r);
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t k = i + 1; k < shown.size(); ++k) {
            const RECT& a = shown[i].second;
            const RECT& b = shown[k].second;
            if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                faults.push_back(Name(shown[i].first) + " and " + Name(shown[k].first) + " overlap");
        }
    return faults;
}

TEST_F(SettingsTextsTest, EveryPageShowsItsTextsWholeInEnglishInsideItsPage) {
    std::map<std::string, std::vector<std::string>> faults;
    std::vector<std::string> seen;
    RunActions({WaitFor("[demo] top"), Press(SDL_SCANCODE_F8, SDLK_F8),
                When([] { return FindSheet() != nullptr; }), WaitTicks(3), Do([&] {
                    HWND sheet = FindSheet();
                    HWND tab = GetDlgItem(sheet, 1270);
                    const int tabs = (int)SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0);
                    // The tab row: every tab's text in English, all of them side by side within the control.
                    RECT r{};
                    GetClientRect(tab, &r);
                    int row = 0;
                    for (int i = 0; i < tabs; ++i) {
                        char16_t text[128] = {};
                        TCITEMW item{};
                        item.mask = TCIF_TEXT;
                        item.pszText = text;
                        item.cchTextMax = 128;
                        SendMessageW(tab, TCM_GETITEMW, (WPARAM)i, (LPARAM)&item);
                        if (OutsideEnglish(text) || RawFormat(text))
                            faults["tabs"].push_back(Utf16ToUtf8(text));
                        row += Measure(tab, text).cx + 20;
                    }
                    if (row > r.right - r.left)
                        faults["tabs"].push_back("the tabs need " + std::to_string(row) + " pixels");
                    for (int i = 0; i < tabs; ++i) {
                        DialogSelect(tab, i);
                        HWND page = launcher::CurrentSettingsPage();
                        seen.push_back(DialogName(page));
                        faults[DialogName(page)] = Check(page);
                    }
                    DialogClick(GetDlgItem(sheet, 1432));
                }),
                WaitUntil([] { return FindSheet() == nullptr; })});
    EXPECT_EQ(seen, (std::vector<std::string>{"sound", "message", "voice", "other", "environment"}));
    for (const auto& [page, list] : faults) {
        std::string all;
        for (const std::string& f : list)
            all += "\n  " + f;
        EXPECT_TRUE(list.empty()) << page << ":" << all;
    }
}

} // namespace SettingsTexts_window_test
