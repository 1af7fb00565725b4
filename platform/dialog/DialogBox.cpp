// Dialogs from templates: the template table, making a dialog with its controls, the dialog manager's
// default handling, the modal loop (GTK's loop, the program's messages and timers), the automation hook and
// the answers of automated runs.
#include "platform/dialog/DialogInternal.h"
#include "platform/user/TimerQueue.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/wstring.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace platform::dialog {

namespace {

struct Registered {
    const DialogTemplate* dialog;
    int language;
};
std::map<WORD, Registered>& DialogBoxTemplates() {
    static std::map<WORD, Registered> table;
    return table;
}

DialogAutomation* g_automation = nullptr;
bool g_automationShows = false;

std::u16string Pick(const DialogText& text, int language) {
    const char16_t* first = language == 1 ? text.japanese : text.english;
    const char16_t* second = language == 1 ? text.english : text.japanese;
    return first ? first : second ? second : u"";
}

// The height a closed drop-down list shows, whatever height its template gives the open list.
constexpr int kComboHeight = 23;

Win* MakeFromTemplate(const DialogTemplate* t, int language, int templateId, HWND parent, DLGPROC proc) {
    Win* p = Find(parent);
    bool child = (t->style & WS_CHILD) && p;
    Win* d = NewWin(Kind::Dialog);
    d->tmpl = t;
    d->templateId = templateId;
    d->language = language;
    d->dlgProc = proc;
    d->style = t->style & ~(DWORD)(WS_VISIBLE | WS_DISABLED);
    d->enabled = !(t->style & WS_DISABLED);
    d->text = Pick(t->caption, language);
    const int cx = DialogUnitsToPixelsX(t->cx), cy = DialogUnitsToPixelsY(t->cy);
    if (child) {
        d->parent = parent;
        p->children.push_back(d->handle);
        const int x = DialogUnitsToPixelsX(t->x), y = DialogUnitsToPixelsY(t->y);
        d->rect = {x, y, x + cx, y + cy};
    } else {
        d->owner = parent;
        // Centred on the first display, as the dialog manager places a dialog without a position.
        int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        if (sw <= 0 || sh <= 0)
            sw = 1280, sh = 720;
        const int x = std::max(0, (sw - cx) / 2), y = std::max(0, (sh - cy) / 2);
        d->rect = {x, y, x + cx, y + cy};
    }
    for (const DialogControlTemplate& c : t->controls) {
        Kind kind;
        if (!KindOfClass(c.className, &kind) || kind == Kind::Tooltip)
            continue;
        Win* w = NewWin(kind);
        w->className = c.className;
        w->id = c.id;
        w->style = c.style & ~(DWORD)(WS_VISIBLE | WS_DISABLED);
        w->enabled = !(c.style & WS_DISABLED);
        w->visible = (c.style & WS_VISIBLE) != 0;
        w->text = Pick(c.text, language);
        w->parent = d->handle;
        int x = DialogUnitsToPixelsX(c.x), y = DialogUnitsToPixelsY(c.y);
        int wcx = DialogUnitsToPixelsX(c.cx), wcy = DialogUnitsToPixelsY(c.cy);
        if (kind == Kind::ComboBox)
            wcy = std::min(wcy, kComboHeight);
        w->rect = {x, y, x + wcx, y + wcy};
        if (kind == Kind::Edit && (c.style & ES_READONLY))
            w->readOnly = true;
        // An icon static names its icon resource by number in its text.
        if (kind == Kind::Static && (c.style & SS_TYPEMASK) == SS_ICON) {
            int icon = 0;
            for (char16_t ch : w->text)
                icon = ch >= u'0' && ch <= u'9' ? icon * 10 + (ch - u'0') : icon;
            w->image = (HANDLE)LoadIconW(nullptr, MAKEINTRESOURCEW(icon));
            w->text.clear();
        }
        d->children.push_back(w->handle);
    }
    return d;
}

// The first control that takes the focus.
HWND FirstTabStop(Win* d) {
    for (HWND c : d->children)
        if (Win* w = Find(c))
            if ((w->style & WS_TABSTOP) && w->visible && w->enabled)
                return c;
    return nullptr;
}

// The answers of automated runs, read from the environment each time (a run sets them before it starts).
std::map<std::string, int> AnswerTable() {
    std::map<std::string, int> t;
    const char* env = std::getenv("VELMORRA_DIALOG_ANSWERS");
    std::string all = env ? env : "";
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find(',', at);
        if (end == std::string::npos)
            end = all.size();
        std::string pair = all.substr(at, end - at);
        size_t eq = pair.find('=');
        if (eq != std::string::npos && eq > 0)
            t[pair.substr(0, eq)] = std::atoi(pair.c_str() + eq + 1);
        at = end + 1;
    }
    return t;
}

// Acts on a dialog that an automated run answers: clicks the answer's control once a person could, or sends
// the command when the dialog has no such control.
void ApplyAnswer(HWND dialog, int answer, bool* done) {
    Win* d = FindDialog(dialog);
    if (!d || *done || d->ended)
        return;
    Win* c = FindChild(d, answer);
    if (!c) {
        for (HWND h : d->children)
            if (Win* page = FindDialog(h))
                if ((c = FindChild(page, answer)) != nullptr)
                    break;
    }
    if (!c) {
        *done = true;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
        return;
    }
    if (IsWindowVisible(c->handle) && c->enabled) {
        *done = true;
        UserClick(c);
    }
}

bool IsInputMessage(UINT msg) {
    return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) ||
           msg == WM_INPUT;
}

void ShowDrawn(Win* d) {
    Win* root = RootDialog(d);
    bool drawn = root && (root == d ? root->drawRequested : root->view != nullptr);
    if (!drawn)
        return;
    if (View* v = GtkView())
        v->Create(d);
}

} // namespace

const char16_t* DialogFace(int language) {
    static const char16_t* const kFaces[4] = {u"Segoe UI", u"Meiryo UI", u"Microsoft YaHei UI",
                                              u"Microsoft JhengHei UI"};
    return kFaces[std::clamp(language, 0, 3)];
}

DialogAutomation* Automation() {
    return g_automation;
}

bool AutomationShowsWindows() {
    return g_automationShows;
}

bool Answers::Find(const char* name, int* answer) {
    const auto table = AnswerTable();
    auto it = table.find(name ? name : "");
    if (it == table.end())
        return false;
    if (answer)
        *answer = it->second;
    return true;
}

LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win* w = FindDialog(hwnd);
    if (!w)
        return 0;
    if (DLGPROC proc = w->dlgProc) {
        w->msgResult = 0;
        INT_PTR handled = proc(hwnd, msg, wParam, lParam);
        w = FindDialog(hwnd);
        if (handled) {
            switch (msg) {
            case WM_INITDIALOG:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORLISTBOX:
                return handled;
            default:
                return w ? w->msgResult : 0;
            }
        }
        if (!w)
            return 0;
    }
    switch (msg) {
    case WM_CLOSE: {
        // The close box is the cancel button, unless that button is disabled.
        Win* cancel = FindChild(w, IDCANCEL);
        if (!cancel || cancel->enabled)
            SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         (LPARAM)(cancel ? cancel->handle : 0));
        return 0;
    }
    case WM_SETICON: {
        HICON old = w->icon;
        w->icon = (HICON)lParam;
        return (LRESULT)old;
    }
    case WM_GETFONT:
        if (!w->font && !w->ownFont) {
            LOGFONTW lf{};
            lf.lfHeight = -(kDialogPointSize * 96 / 72);
            lf.lfWeight = FW_NORMAL;
            const char16_t* face = DialogFace(w->language);
            for (int i = 0; face[i] && i < 31; ++i)
                lf.lfFaceName[i] = face[i];
            w->ownFont = CreateFontIndirectW(&lf);
        }
        return (LRESULT)(w->font ? w->font : w->ownFont);
    case WM_DESTROY:
        if (w->ownFont) {
            DeleteObject(w->ownFont);
            w->ownFont = nullptr;
        }
        return 0;
    default: {
        LRESULT r = 0;
        switch (msg) {
        case WM_SETTEXT:
            w->text = lParam ? (const char16_t*)lParam : u"";
            Changed(w, Change::Text);
            return TRUE;
        case WM_GETTEXT: {
            auto* out = (char16_t*)lParam;
            if (!out || wParam == 0)
                return 0;
            size_t n = std::min(w->text.size(), (size_t)wParam - 1);
            std::copy(w->text.begin(), w->text.begin() + (ptrdiff_t)n, out);
            out[n] = 0;
            return (LRESULT)n;
        }
        case WM_GETTEXTLENGTH:
            return (LRESULT)w->text.size();
        case WM_SETFONT:
            w->font = (HFONT)wParam;
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        default:
            return r;
        }
    }
    }
}

void UserKey(Win* dialog, int vk) {
    Win* root = RootDialog(dialog);
    if (!root)
        return;
    HWND h = root->handle;
    if (vk == VK_ESCAPE) {
        Win* cancel = FindChild(root, IDCANCEL);
        if (!cancel || cancel->enabled)
            SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         (LPARAM)(cancel ? cancel->handle : 0));
        return;
    }
    if (vk != VK_RETURN)
        return;
    // Enter presses the default button of the dialog or of one of its pages, else OK.
    std::vector<Win*> search{root};
    for (size_t i = 0; i < search.size(); ++i)
        for (HWND c : search[i]->children)
            if (Win* w = Find(c)) {
                if (w->kind == Kind::Dialog && w->visible) {
                    search.push_back(w);
                } else if (w->kind == Kind::Button && ((w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ||
                                                       (w->style & BS_TYPEMASK) == BS_DEFSPLITBUTTON)) {
                    if (w->enabled && IsWindowVisible(c))
                        UserClick(w);
                    return;
                }
            }
    Win* ok = FindChild(root, IDOK);
    if (!ok || ok->enabled)
        SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)(ok ? ok->handle : 0));
}

void UserClose(Win* dialog) {
    SendMessageW(dialog->handle, WM_CLOSE, 0, 0);
}

void RegisterTemplate(const DialogTemplate* dialog, const WORD (&ids)[4]) {
    for (int language = 0; language < 4; ++language)
        if (ids[language])
            DialogBoxTemplates()[ids[language]] = {dialog, language};
}

const DialogTemplate* LookupTemplate(WORD id, int* language) {
    auto it = DialogBoxTemplates().find(id);
    if (it == DialogBoxTemplates().end())
        return nullptr;
    if (language)
        *language = it->second.language;
    return it->second.dialog;
}

} // namespace platform::dialog

using namespace platform::dialog;

void RegisterDialogTemplate(const DialogTemplate* dialog, const WORD (&ids)[4]) {
    RegisterTemplate(dialog, ids);
}

const DialogTemplate* FindDialogTemplate(WORD id, int* language) {
    return LookupTemplate(id, language);
}

INT_PTR DialogBoxParamW(HINSTANCE, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    const WORD id = IS_INTRESOURCE(templateName) ? (WORD)(UINT_PTR)templateName : 0;
    int language = 0;
    const DialogTemplate* t = LookupTemplate(id, &language);
    if (!t) {
        SetLastError(1814); // ERROR_RESOURCE_NAME_NOT_FOUND
        return -1;
    }
    int answer = 0;
    const bool answered = Answers::Find(t->name, &answer);
    bool draw = !answered && (!g_automation || g_automationShows);
    if (draw && !GtkView()) {
        if (!g_automation) {
            SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE: nothing to show it on
            return -1;
        }
        draw = false;
    }
    Win* d = MakeFromTemplate(t, language, id, owner, proc);
    d->style &= ~(DWORD)WS_CHILD;
    d->modal = true;
    d->drawRequested = draw;
    const HWND h = d->handle;
    LRESULT focus = SendMessageW(h, WM_INITDIALOG, (WPARAM)FirstTabStop(d), param);
    if (Win* again = FindDialog(h); again && !again->ended) {
        again->visible = true;
        ShowDrawn(again);
        if (focus)
            if (HWND f = FirstTabStop(again))
                SetFocus(f);
        if (g_automation)
            g_automation->Opened(h, t->name, id);
    }
    bool answerDone = false;
    for (;;) {
        Win* w = FindDialog(h);
        if (!w || w->ended)
            break;
        bool busy = false;
        if (View* v = w->view ? GtkView() : nullptr)
            v->Pump(0);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            busy = true;
            if (m.message == WM_QUIT) {
                // The program is asked to end: the dialog ends as cancelled and the request stays for the
                // loop outside.
                PostQuitMessage((int)m.wParam);
                if (Win* again = FindDialog(h); again && !again->ended) {
                    again->ended = true;
                    again->result = IDCANCEL;
                }
                break;
            }
            // The owner takes no input while the dialog runs.
            if (IsInputMessage(m.message) && !Find(m.hwnd))
                continue;
            TranslateMessage(&m);
            DispatchMessageW(&m);
            Win* again = FindDialog(h);
            if (!again || again->ended)
                break;
        }
        w = FindDialog(h);
        if (!w || w->ended)
            break;
        if (answered)
            ApplyAnswer(h, answer, &answerDone);
        if (g_automation && FindDialog(h) && !FindDialog(h)->ended)
            g_automation->Idle(h);
        w = FindDialog(h);
        if (!w || w->ended || busy)
            continue;
        int64_t next = platform::user::GetTimerQueue().MillisecondsToNextDue();
        int waitMs = next < 0 ? 10 : (int)std::min<int64_t>(next, 10);
        if (View* v = w->view ? GtkView() : nullptr)
            v->Pump(waitMs);
        else if (waitMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(waitMs, 2)));
    }
    INT_PTR result = IDCANCEL;
    if (Win* w = FindDialog(h)) {
        result = w->result;
        if (g_automation)
            g_automation->Closed(h, result);
        DestroyWindow(h);
    }
    return result;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    if (!IS_INTRESOURCE(templateName))
        return -1;
    return DialogBoxParamW(instance, (LPCWSTR)templateName, owner, proc, param);
}

HWND CreateDialogParamW(HINSTANCE, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    const WORD id = IS_INTRESOURCE(templateName) ? (WORD)(UINT_PTR)templateName : 0;
    int language = 0;
    const DialogTemplate* t = LookupTemplate(id, &language);
    if (!t) {
        SetLastError(1814);
        return nullptr;
    }
    Win* d = MakeFromTemplate(t, language, id, parent, proc);
    const HWND h = d->handle;
    if (!d->parent) {
        int answer = 0;
        d->drawRequested =
            !Answers::Find(t->name, &answer) && (!g_automation || g_automationShows) && GtkView();
    }
    SendMessageW(h, WM_INITDIALOG, (WPARAM)FirstTabStop(d), param);
    Win* again = FindDialog(h);
    if (!again)
        return nullptr;
    if (t->style & WS_VISIBLE)
        again->visible = true;
    ShowDrawn(again);
    if (g_automation)
        g_automation->Opened(h, t->name, id);
    return h;
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    if (!IS_INTRESOURCE(templateName))
        return nullptr;
    return CreateDialogParamW(instance, (LPCWSTR)templateName, parent, proc, param);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    Win* d = FindDialog(dialog);
    if (!d)
        return FALSE;
    d->ended = true;
    d->result = result;
    if (!d->modal)
        ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

void SetDialogAutomation(DialogAutomation* automation, bool showWindows) {
    g_automation = automation;
    g_automationShows = automation && showWindows;
}

namespace {

// A person can act on a control that is shown and enabled, with every window above it.
Win* Actionable(HWND hwnd) {
    Win* w = Find(hwnd);
    if (!w || !IsWindowVisible(hwnd))
        return nullptr;
    for (Win* up = w; up; up = Find(up->parent))
        if (!up->enabled)
            return nullptr;
    return w;
}

} // namespace

BOOL DialogClick(HWND control) {
    Win* w = Actionable(control);
    if (!w || w->kind == Kind::Dialog)
        return FALSE;
    UserClick(w);
    return TRUE;
}

BOOL DialogSelect(HWND control, int index) {
    Win* w = Actionable(control);
    return w && UserSelect(w, index) ? TRUE : FALSE;
}

BOOL DialogType(HWND edit, LPCWSTR text) {
    Win* w = Actionable(edit);
    if (!w || w->kind != Kind::Edit || w->readOnly)
        return FALSE;
    SetFocus(edit);
    UserSetText(w, text ? text : u"");
    if ((w = Find(edit)) != nullptr) {
        SetFocus(nullptr);
        UserLeave(w);
    }
    return TRUE;
}

BOOL DialogSlide(HWND trackbar, int position) {
    Win* w = Actionable(trackbar);
    if (!w || w->kind != Kind::Trackbar)
        return FALSE;
    UserSlide(w, position, false);
    if ((w = Find(trackbar)) != nullptr)
        UserSlide(w, position, true);
    return TRUE;
}

BOOL DialogDropDown(HWND button) {
    Win* w = Actionable(button);
    if (!w || w->kind != Kind::Button ||
        ((w->style & BS_TYPEMASK) != BS_SPLITBUTTON && (w->style & BS_TYPEMASK) != BS_DEFSPLITBUTTON))
        return FALSE;
    UserDropDown(w);
    return TRUE;
}

BOOL DialogPressKey(HWND dialog, int vk) {
    Win* d = FindDialog(dialog);
    if (!d || !IsWindowVisible(dialog))
        return FALSE;
    UserKey(d, vk);
    return TRUE;
}

BOOL DialogCloseBox(HWND dialog) {
    Win* d = FindDialog(dialog);
    if (!d || d->parent)
        return FALSE;
    UserClose(d);
    return TRUE;
}

BOOL DialogPointerMove(HWND control, int x, int y) {
    if (!Find(control))
        return FALSE;
    SendMessageW(control, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    return TRUE;
}

BOOL DialogPointerLeave(HWND control) {
    if (!Find(control))
        return FALSE;
    // Outside the client area: a control that holds the capture sees the pointer go.
    SendMessageW(control, WM_MOUSEMOVE, 0, MAKELPARAM(-1, -1));
    SendMessageW(control, WM_MOUSELEAVE, 0, 0);
    return TRUE;
}

const char* DialogName(HWND dialog) {
    Win* d = FindDialog(dialog);
    return d && d->tmpl ? d->tmpl->name : "";
}

int DialogTemplateId(HWND dialog) {
    Win* d = FindDialog(dialog);
    return d ? d->templateId : 0;
}

int ListChildWindows(HWND parent, HWND* out, int capacity) {
    Win* p = Find(parent);
    if (!p)
        return 0;
    const std::vector<HWND> children = p->children;
    int n = 0;
    for (HWND c : children)
        if (Find(c)) {
            if (out && n < capacity)
                out[n] = c;
            ++n;
        }
    return n;
}

const char16_t* DialogClassName(HWND hwnd) {
    Win* w = Find(hwnd);
    return w ? w->className.c_str() : u"";
}

BOOL SaveDialogPicture(HWND dialog, const char* path) {
    Win* d = FindDialog(dialog);
    View* v = d && d->view ? GtkView() : nullptr;
    return v && path && v->SavePicture(RootDialog(d), path) ? TRUE : FALSE;
}

BOOL TooltipShowing(HWND tooltip) {
    Win* w = Find(tooltip);
    return w && w->kind == Kind::Tooltip && w->tipShown ? TRUE : FALSE;
}

bool FindDialogAnswer(const char* name, int* answer) {
    return Answers::Find(name, answer);
}
