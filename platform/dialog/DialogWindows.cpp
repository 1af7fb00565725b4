// The table of dialog and control windows and the window functions that act on them: handles, parents and
// children, placement, visibility, enabling, texts and the dialog-item helpers.
#include "platform/dialog/DialogInternal.h"
#include "platform/user/TimerQueue.h"
#include "platform/user/UserInternal.h"
#include "platform/win32/codepage.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/wstring.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace platform::dialog {

// The table and its lock (handles in creation order, so listing keeps the age order).
namespace {

// Handles are small numbers that no heap address of platform/user's windows can be, and are not reused
// soon, so a message posted to a destroyed dialog never reaches a new one.
constexpr uintptr_t kFirstHandle = 0x10000;
uintptr_t g_nextHandle = kFirstHandle;
std::recursive_mutex g_tableLock; // PostMessage asks IsWindow from other threads
std::map<HWND, std::unique_ptr<Win>> g_table;

class DialogWindows final : public platform::user::ForeignWindows {
  public:
    bool Owns(HWND hwnd) override { return Find(hwnd) != nullptr; }
    void DestroyOwned(HWND owner) override {
        std::vector<HWND> owned;
        {
            std::lock_guard<std::recursive_mutex> lk(g_tableLock);
            for (const auto& [handle, w] : g_table)
                if (w && !w->parent && w->owner == owner && !w->destroying)
                    owned.push_back(handle);
        }
        for (HWND h : owned)
            if (Find(h))
                DestroyWin(h);
    }
    BOOL Destroy(HWND hwnd) override {
        if (!Find(hwnd))
            return FALSE;
        DestroyWin(hwnd);
        return TRUE;
    }
    LONG_PTR GetLong(HWND hwnd, int index) override {
        Win* w = Find(hwnd);
        if (!w)
            return 0;
        switch (index) {
        case GWL_STYLE:
            return (LONG_PTR)(w->style | (w->visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED));
        case GWL_EXSTYLE:
            return (LONG_PTR)w->exStyle;
        case GWLP_WNDPROC:
            return (LONG_PTR)w->proc;
        case GWLP_USERDATA:
            return w->userData;
        case GWLP_ID:
            return w->id;
        case GWLP_HWNDPARENT:
            return (LONG_PTR)(w->parent ? w->parent : w->owner);
        case GCLP_HICON: // a dialog is its own class: its class icon is its title bar's icon
            return (LONG_PTR)w->icon;
        default:
            return 0;
        }
    }
    LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value) override {
        Win* w = Find(hwnd);
        if (!w)
            return 0;
        LONG_PTR old = GetLong(hwnd, index);
        switch (index) {
        case GWL_STYLE:
            w->style = (DWORD)value & ~(DWORD)(WS_VISIBLE | WS_DISABLED);
            break;
        case GWL_EXSTYLE:
            w->exStyle = (DWORD)value;
            break;
        case GWLP_WNDPROC:
            w->proc = (WNDPROC)value;
            break;
        case GWLP_USERDATA:
            w->userData = value;
            break;
        case GWLP_ID:
            w->id = (int)value;
            break;
        case GCLP_HICON:
            w->icon = (HICON)value;
            Changed(w, Change::Image);
            break;
        default:
            return 0;
        }
        return old;
    }
    BOOL Show(HWND hwnd, int cmdShow) override {
        Win* w = Find(hwnd);
        if (!w)
            return FALSE;
        BOOL was = w->visible ? TRUE : FALSE;
        bool show = cmdShow != SW_HIDE;
        if (show != w->visible) {
            w->visible = show;
            Changed(w, Change::Visible);
        }
        return was;
    }
    BOOL Visible(HWND hwnd) override {
        // Visible means shown with every window above it.
        for (Win* w = Find(hwnd); w; w = Find(w->parent))
            if (!w->visible)
                return FALSE;
        return Find(hwnd) ? TRUE : FALSE;
    }
    BOOL SetPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) override {
        Win* w = Find(hwnd);
        if (!w)
            return FALSE;
        RECT r = w->rect;
        if (!(flags & SWP_NOMOVE)) {
            r.right += x - r.left;
            r.bottom += y - r.top;
            r.left = x;
            r.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            r.right = r.left + std::max(cx, 0);
            r.bottom = r.top + std::max(cy, 0);
        }
        bool sized = (r.right - r.left) != (w->rect.right - w->rect.left) ||
                     (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
        bool moved = r.left != w->rect.left || r.top != w->rect.top;
        w->rect = r;
        if (sized || moved)
            Changed(w, Change::Rect);
        if (flags & SWP_SHOWWINDOW)
            Show(hwnd, SW_SHOWNA);
        if (flags & SWP_HIDEWINDOW)
            Show(hwnd, SW_HIDE);
        if (sized)
            SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right - r.left, r.bottom - r.top));
        return TRUE;
    }
    BOOL WindowRect(HWND hwnd, RECT* rect) override {
        Win* w = Find(hwnd);
        if (!w)
            return FALSE;
        POINT o = ClientOrigin(w);
        *rect = {o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
        return TRUE;
    }
    BOOL ClientRect(HWND hwnd, RECT* rect) override {
        Win* w = Find(hwnd);
        if (!w)
            return FALSE;
        *rect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        return TRUE;
    }
    BOOL SetText(HWND hwnd, LPCWSTR text) override {
        return SendMessageW(hwnd, WM_SETTEXT, 0, (LPARAM)text) ? TRUE : FALSE;
    }
    int GetText(HWND hwnd, LPWSTR text, int maxCount) override {
        return (int)SendMessageW(hwnd, WM_GETTEXT, (WPARAM)maxCount, (LPARAM)text);
    }
    void Focus(HWND hwnd) override {
        if (Win* w = Find(hwnd))
            Changed(w, Change::Focus);
    }
    UINT TrackMenu(HMENU menu, int x, int y, HWND owner) override {
        Win* w = Find(owner);
        if (!w)
            return 0;
        if (DialogAutomation* a = Automation())
            return a->ChooseMenuItem(menu, owner);
        View* v = Drawn(w) ? GtkView() : nullptr;
        return v ? v->PopupMenu(menu, x, y, RootDialog(w)) : 0;
    }
};

DialogWindows g_dialog_windows_windows;

void InstallTable() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        platform::user::SetForeignWindows(&g_dialog_windows_windows);
    }
}

} // namespace

Win* Find(HWND hwnd) {
    if (!hwnd)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_tableLock);
    auto it = g_table.find(hwnd);
    return it == g_table.end() ? nullptr : it->second.get();
}

Win* FindDialog(HWND hwnd) {
    Win* w = Find(hwnd);
    return w && w->kind == Kind::Dialog ? w : nullptr;
}

Win* NewWin(Kind kind) {
    InstallTable();
    auto w = std::make_unique<Win>();
    std::lock_guard<std::recursive_mutex> lk(g_tableLock);
    w->handle = (HWND)g_nextHandle;
    g_nextHandle += 4;
    w->kind = kind;
    w->proc = kind == Kind::Dialog ? DialogWindowProc : ControlProc(kind);
    Win* raw = w.get();
    g_table[raw->handle] = std::move(w);
    return raw;
}

void DestroyWin(HWND hwnd) {
    Win* w = Find(hwnd);
    if (!w || w->destroying)
        return;
    w->destroying = true;
    // The window hears of its end before its children do, as on Windows.
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        DestroyWin(c);
    if (Win* parent = Find(w->parent)) {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
    }
    // Tooltips forget the tools of a window that goes.
    {
        std::lock_guard<std::recursive_mutex> lk(g_tableLock);
        for (auto& [h, other] : g_table)
            if (other->kind == Kind::Tooltip && other.get() != w) {
                auto& tools = other->tools;
                tools.erase(std::remove_if(tools.begin(), tools.end(),
                                           [&](const Tool& t) { return t.owner == hwnd; }),
                            tools.end());
                if (other->tipTool == hwnd) {
                    other->tipTool = nullptr;
                    other->tipShown = false;
                }
            }
    }
    platform::user::GetTimerQueue().KillWindow(hwnd);
    if (GetFocus() == hwnd)
        SetFocus(nullptr);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (w->view)
        if (View* v = GtkView())
            v->Destroy(w);
    std::lock_guard<std::recursive_mutex> lk(g_tableLock);
    g_table.erase(hwnd);
}

bool KindOfClass(const char16_t* className, Kind* kind) {
    static const struct {
        const char16_t* name;
        Kind kind;
    } kClasses[] = {{WC_BUTTONW, Kind::Button},
                    {WC_STATICW, Kind::Static},
                    {WC_EDITW, Kind::Edit},
                    {WC_COMBOBOXW, Kind::ComboBox},
                    {WC_LISTBOXW, Kind::ListBox},
                    {WC_TABCONTROLW, Kind::Tab},
                    {TRACKBAR_CLASSW, Kind::Trackbar},
                    {PROGRESS_CLASSW, Kind::Progress},
                    {TOOLTIPS_CLASSW, Kind::Tooltip},
                    {WC_LINK, Kind::Link}};
    if (!className)
        return false;
    for (const auto& c : kClasses)
        if (Utf16EqualsIgnoreCaseAscii(c.name, className)) {
            *kind = c.kind;
            return true;
        }
    return false;
}

Win* FindChild(Win* dialog, int id) {
    if (!dialog)
        return nullptr;
    for (HWND c : dialog->children) {
        Win* w = Find(c);
        if (w && w->kind != Kind::Dialog && w->id == id)
            return w;
    }
    return nullptr;
}

Win* OwningDialog(Win* w) {
    while (w && w->kind != Kind::Dialog)
        w = Find(w->parent);
    return w;
}

Win* RootDialog(Win* w) {
    Win* root = nullptr;
    for (; w; w = Find(w->parent))
        if (w->kind == Kind::Dialog)
            root = w;
    return root;
}

POINT ClientOrigin(Win* w) {
    POINT p{0, 0};
    for (; w; w = Find(w->parent)) {
        p.x += w->rect.left;
        p.y += w->rect.top;
        if (!w->parent)
            break;
    }
    return p;
}

void NotifyCommand(Win* control, UINT code) {
    HWND handle = control->handle;
    HWND parent = control->parent;
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(control->id, code), (LPARAM)handle);
}

LRESULT NotifyParent(Win* control, UINT code, NMHDR* header) {
    NMHDR plain{};
    NMHDR* h = header ? header : &plain;
    h->hwndFrom = control->handle;
    h->idFrom = (UINT_PTR)control->id;
    h->code = code;
    return SendMessageW(control->parent, WM_NOTIFY, (WPARAM)control->id, (LPARAM)h);
}

std::u16string StripMnemonics(const std::u16string& text, bool keepUnderline) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'&' && i + 1 < text.size()) {
            c = text[++i];
            if (c == u'&') {
                out += u'&';
                continue;
            }
            if (keepUnderline)
                out += u'_';
        }
        if (keepUnderline && c == u'_')
            out += u'_';
        out += c;
    }
    return out;
}

void Changed(Win* w, Change change) {
    if (w->view)
        if (View* v = GtkView())
            v->Update(w, change);
}

bool Drawn(Win* w) {
    Win* root = RootDialog(w);
    return root && root->view;
}

} // namespace platform::dialog

using namespace platform::dialog;

HWND GetDlgItem(HWND dialog, int id) {
    Win* w = FindChild(Find(dialog), id);
    if (!w)
        SetLastError(1421); // ERROR_CONTROL_ID_NOT_FOUND
    return w ? w->handle : nullptr;
}

int GetDlgCtrlID(HWND control) {
    Win* w = Find(control);
    return w ? w->id : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessageW(dialog, id, msg, wParam, lParam);
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount) {
    if (!text || maxCount <= 0)
        return 0;
    text[0] = 0;
    HWND item = GetDlgItem(dialog, id);
    return item ? (UINT)GetWindowTextW(item, text, maxCount) : 0;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount) {
    if (!text || maxCount <= 0)
        return 0;
    text[0] = 0;
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return 0;
    std::u16string wide((size_t)GetWindowTextLengthW(item) + 1, u'\0');
    int n = GetWindowTextW(item, wide.data(), (int)wide.size());
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), n, nullptr, 0, nullptr, nullptr);
    std::string narrow((size_t)std::max(bytes, 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), n, narrow.data(), bytes, nullptr, nullptr);
    size_t keep = std::min(narrow.size(), (size_t)maxCount - 1);
    std::copy(narrow.begin(), narrow.begin() + (ptrdiff_t)keep, text);
    text[keep] = 0;
    return (UINT)keep;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    char16_t buf[32] = {};
    GetDlgItemTextW(dialog, id, buf, 32);
    long long v = 0;
    bool neg = false, any = false;
    const char16_t* p = buf;
    while (*p == u' ')
        ++p;
    if (isSigned && *p == u'-') {
        neg = true;
        ++p;
    }
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        any = true;
        v = v * 10 + (*p - u'0');
        if (v > 0xFFFFFFFFLL)
            break;
    }
    bool ok = any && *p == 0 && v <= (isSigned ? 0x7FFFFFFFLL + (neg ? 1 : 0) : 0xFFFFFFFFLL);
    if (translated)
        *translated = ok ? TRUE : FALSE;
    return ok ? (UINT)(neg ? -v : v) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? (UINT)SendMessageW(item, BM_GETCHECK, 0, 0) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id)
        if (HWND item = GetDlgItem(dialog, id))
            SendMessageW(item, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

int GetWindowTextLengthW(HWND hwnd) {
    if (Find(hwnd))
        return (int)SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    char16_t buf[1024];
    return GetWindowTextW(hwnd, buf, 1024);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Win* w = Find(hwnd);
    if (!w)
        return FALSE;
    BOOL wasDisabled = w->enabled ? FALSE : TRUE;
    if (w->enabled != (enable != FALSE)) {
        w->enabled = enable != FALSE;
        Changed(w, Change::Enabled);
        SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
        if (!w->enabled && GetFocus() == hwnd)
            SetFocus(nullptr);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Win* w = Find(hwnd);
    if (!w)
        return IsWindow(hwnd);
    return w->enabled ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
    Win* w = Find(hwnd);
    if (!w)
        return nullptr;
    // A top-level dialog's "parent" is its owner, as on Windows.
    return w->parent ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
    Win* w = Find(child);
    Win* p = Find(newParent);
    if (!w || !p || w == p)
        return nullptr;
    HWND old = w->parent;
    if (Win* op = Find(old)) {
        auto& list = op->children;
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
    }
    w->parent = newParent;
    p->children.push_back(child);
    Changed(w, Change::Parent);
    return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    Win* w = Find(hwnd);
    if (!w)
        return nullptr;
    if (flags == GA_PARENT)
        return w->parent;
    while (Find(w->parent))
        w = Find(w->parent);
    return w->handle;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    Win* w = FindDialog(hwnd);
    if (w) {
        if (index == DWLP_MSGRESULT)
            return w->msgResult;
        if (index == DWLP_DLGPROC)
            return (LONG_PTR)w->dlgProc;
        if (index == DWLP_USER)
            return w->dlgUser;
    }
    return GetWindowLongPtrA(hwnd, index);
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    Win* w = FindDialog(hwnd);
    if (w) {
        LONG_PTR old;
        switch (index) {
        case DWLP_MSGRESULT:
            old = w->msgResult;
            w->msgResult = value;
            return old;
        case DWLP_DLGPROC:
            old = (LONG_PTR)w->dlgProc;
            w->dlgProc = (DLGPROC)value;
            return old;
        case DWLP_USER:
            old = w->dlgUser;
            w->dlgUser = value;
            return old;
        default:
            break;
        }
    }
    return SetWindowLongPtrA(hwnd, index, value);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if (from)
        ClientToScreen(from, &a);
    if (to)
        ClientToScreen(to, &b);
    for (UINT i = 0; i < count; ++i) {
        points[i].x += a.x - b.x;
        points[i].y += a.y - b.y;
    }
    return MAKELONG((WORD)(a.x - b.x), (WORD)(a.y - b.y));
}

BOOL IsChild(HWND parent, HWND hwnd) {
    for (Win* w = Find(hwnd); w; w = Find(w->parent))
        if (w->parent == parent)
            return TRUE;
    return FALSE;
}

BOOL IsDialogWindow(HWND hwnd) {
    return FindDialog(hwnd) ? TRUE : FALSE;
}

HICON LoadIconW(HINSTANCE, LPCWSTR name) {
    UINT_PTR id = (UINT_PTR)name;
    return IS_INTRESOURCE(name) && id >= 100 && id <= 102 ? (HICON)id : nullptr;
}

namespace {

// Bitmap handles are their resource number above this base, apart from the icons' small numbers.
constexpr uintptr_t kBitmapBase = 0x20000;
std::map<WORD, platform::dialog::BitmapResource> g_bitmaps;

} // namespace

namespace platform::dialog {

const BitmapResource* FindBitmap(HANDLE bitmap) {
    const uintptr_t value = (uintptr_t)bitmap;
    if (value <= kBitmapBase || value > kBitmapBase + 0xFFFF)
        return nullptr;
    auto it = g_bitmaps.find((WORD)(value - kBitmapBase));
    return it == g_bitmaps.end() ? nullptr : &it->second;
}

} // namespace platform::dialog

void RegisterBitmapResource(WORD id, int width, int height, const uint32_t* argb) {
    if (!id || width <= 0 || height <= 0 || !argb)
        return;
    platform::dialog::BitmapResource& b = g_bitmaps[id];
    b.width = width;
    b.height = height;
    b.argb.assign(argb, argb + (size_t)width * height);
}

BOOL GetBitmapSize(HANDLE bitmap, SIZE* size) {
    const platform::dialog::BitmapResource* b = platform::dialog::FindBitmap(bitmap);
    if (!b || !size)
        return FALSE;
    *size = {b->width, b->height};
    return TRUE;
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int, int, UINT) {
    if (type == IMAGE_ICON)
        return (HANDLE)LoadIconW(instance, name);
    if (type != IMAGE_BITMAP || !IS_INTRESOURCE(name))
        return nullptr;
    const WORD id = (WORD)(uintptr_t)name;
    return g_bitmaps.count(id) ? (HANDLE)(kBitmapBase + id) : nullptr;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE, LPVOID) {
    Kind kind;
    if (!KindOfClass(className, &kind)) {
        SetLastError(1407); // ERROR_CANNOT_FIND_WND_CLASS
        return nullptr;
    }
    // Controls live inside a dialog; a tooltip may stand on its own.
    Win* p = Find(parent);
    if (!p && kind != Kind::Tooltip)
        return nullptr;
    Win* w = NewWin(kind);
    w->className = className;
    w->style = style & ~(DWORD)(WS_VISIBLE | WS_DISABLED);
    w->exStyle = exStyle;
    w->id = (int)(intptr_t)menu;
    w->text = windowName ? windowName : u"";
    w->enabled = !(style & WS_DISABLED);
    w->visible = kind != Kind::Tooltip && (style & WS_VISIBLE) != 0;
    if (kind == Kind::Tooltip) {
        // A tooltip is owned, not a child: it floats above its owner.
        w->owner = parent;
    } else {
        w->parent = parent;
        p->children.push_back(w->handle);
    }
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT)
        width = height = 0;
    w->rect = {x, y, x + width, y + height};
    if (Drawn(kind == Kind::Tooltip ? Find(parent) : w))
        if (View* v = GtkView())
            v->Create(w);
    return w->handle;
}

int ListDialogs(HWND* out, int capacity) {
    std::vector<HWND> found;
    {
        std::lock_guard<std::recursive_mutex> lk(g_tableLock);
        for (const auto& [h, w] : g_table)
            if (w->kind == Kind::Dialog && !w->parent)
                found.push_back(h);
    }
    int n = 0;
    for (HWND h : found)
        if (out && n < capacity)
            out[n++] = h;
    return n;
}
