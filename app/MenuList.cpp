#include "app/MenuList.h"

#include "app/D3DApplication.h"
#include "app/D3DFont.h"
#include "app/MainLoop.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int kPadX = 10;
constexpr int kPadY = 4;
constexpr int kSeparatorHeight = 9;
constexpr int kKeyGap = 24;
constexpr int kArrowWidth = 16;
constexpr int kMinWidth = 120;

constexpr D3DCOLOR kBack = 0xFF202028;
constexpr D3DCOLOR kFrame = 0xFF808090;
constexpr D3DCOLOR kHighlight = 0xFF3A5A9A;
constexpr D3DCOLOR kTextColour = 0xFFFFFFFF;
constexpr D3DCOLOR kGreyColour = 0xFF808080;

SIZE DefaultMeasure(const std::u16string& text) {
    return SIZE{(LONG)text.size() * 8, 16};
}

void Shift(RECT* r, int dx) {
    r->left += dx;
    r->right += dx;
}

bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

void MenuList::SplitText(const std::u16string& text, std::u16string* label, std::u16string* key) {
    label->clear();
    key->clear();
    size_t tab = text.find(u'\t');
    std::u16string head = text.substr(0, tab);
    if (tab != std::u16string::npos)
        *key = text.substr(tab + 1);
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == u'&') {
            if (i + 1 < head.size() && head[i + 1] == u'&')
                *label += u'&';
            ++i;
            if (i < head.size() && head[i] != u'&')
                *label += head[i];
            continue;
        }
        *label += head[i];
    }
}

void MenuList::Open(HMENU menu, int x, int y, const RECT& bounds, HWND owner, Measure measure) {
    levels_.clear();
    result_ = 0;
    owner_ = owner;
    bounds_ = bounds;
    measure_ = measure ? std::move(measure) : Measure(DefaultMeasure);
    open_ = IsMenu(menu) && GetMenuItemCount(menu) > 0;
    if (open_)
        OpenLevel(menu, x, y);
}

void MenuList::Cancel() {
    open_ = false;
    result_ = 0;
    levels_.clear();
}

void MenuList::OpenLevel(HMENU menu, int x, int y) {
    if (owner_ && levels_.size() > 0)
        SendMessageW(owner_, WM_INITMENUPOPUP, (WPARAM)menu, (LPARAM)levels_.back().selected);
    Level level;
    level.menu = menu;
    int n = GetMenuItemCount(menu);
    int labelWidth = 0, keyWidth = 0, height = 0;
    std::vector<int> heights;
    for (int i = 0; i < n; ++i) {
        MenuItemView v;
        GetMenuItemView(menu, i, &v);
        if (v.flags & MF_SEPARATOR) {
            heights.push_back(kSeparatorHeight);
        } else {
            std::u16string label, key;
            SplitText(v.text, &label, &key);
            SIZE ls = measure_(label), ks = key.empty() ? SIZE{0, 0} : measure_(key);
            labelWidth = std::max(labelWidth, (int)ls.cx);
            keyWidth = std::max(keyWidth, (int)ks.cx);
            heights.push_back((int)std::max(ls.cy, ks.cy) + 2 * kPadY);
        }
        height += heights.back();
    }
    int width =
        std::max(kMinWidth, 2 * kPadX + labelWidth + (keyWidth ? kKeyGap + keyWidth : 0) + kArrowWidth);
    // Keep the list inside the picture: shift it left or up when it would leave it.
    x = std::max((int)bounds_.left, std::min(x, (int)bounds_.right - width));
    y = std::max((int)bounds_.top, std::min(y, (int)bounds_.bottom - height));
    level.rect = RECT{x, y, x + width, y + height};
    int top = y;
    for (int h : heights) {
        level.items.push_back(RECT{x, top, x + width, top + h});
        top += h;
    }
    levels_.push_back(std::move(level));
}

bool MenuList::Selectable(const Level& level, int index) const {
    MenuItemView v;
    return GetMenuItemView(level.menu, index, &v) && !(v.flags & MF_SEPARATOR);
}

bool MenuList::Choosable(const Level& level, int index) const {
    MenuItemView v;
    return GetMenuItemView(level.menu, index, &v) && !(v.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

void MenuList::OpenSubMenu() {
    Level& level = levels_.back();
    MenuItemView v;
    if (level.selected < 0 || !GetMenuItemView(level.menu, level.selected, &v) || !v.subMenu ||
        !Choosable(level, level.selected))
        return;
    // Copies: opening the level below may move the levels in memory.
    const RECT item = level.items[(size_t)level.selected];
    const LONG parentLeft = level.rect.left;
    int x = item.right;
    OpenLevel(v.subMenu, x, item.top);
    // A sub-menu that does not fit on the right opens on the left of its parent.
    Level& sub = levels_.back();
    if (sub.rect.left < x) {
        int width = sub.rect.right - sub.rect.left;
        int left = std::max((int)bounds_.left, (int)parentLeft - width);
        int dx = left - sub.rect.left;
        Shift(&sub.rect, dx);
        for (RECT& r : sub.items)
            Shift(&r, dx);
    }
}

void MenuList::Choose() {
    Level& level = levels_.back();
    if (level.selected < 0 || !Choosable(level, level.selected))
        return;
    MenuItemView v;
    GetMenuItemView(level.menu, level.selected, &v);
    if (v.subMenu) {
        OpenSubMenu();
        Level& sub = levels_.back();
        if (sub.menu == v.subMenu)
            Move(1);
        return;
    }
    result_ = v.id;
    open_ = false;
}

void MenuList::Move(int direction) {
    Level& level = levels_.back();
    int n = (int)level.items.size();
    for (int step = 1; step <= n; ++step) {
        int i = ((level.selected < 0 ? (direction > 0 ? -1 : 0) : level.selected) + direction * step) % n;
        if (i < 0)
            i += n;
        if (Selectable(level, i)) {
            level.selected = i;
            return;
        }
    }
}

bool MenuList::Key(int vk) {
    if (!open_)
        return false;
    switch (vk) {
    case VK_UP:
        Move(-1);
        return true;
    case VK_DOWN:
        Move(1);
        return true;
    case VK_HOME:
        levels_.back().selected = -1;
        Move(1);
        return true;
    case VK_END:
        levels_.back().selected = 0;
        Move(-1);
        return true;
    case VK_RIGHT: {
        size_t before = levels_.size();
        OpenSubMenu();
        if (levels_.size() > before)
            Move(1);
        return true;
    }
    case VK_LEFT:
        if (levels_.size() > 1)
            levels_.pop_back();
        return true;
    case VK_ESCAPE:
        if (levels_.size() > 1)
            levels_.pop_back();
        else
            Cancel();
        return true;
    case VK_RETURN:
    case VK_SPACE:
        Choose();
        return true;
    case VK_F10:
    case VK_APPS:
    case VK_MENU:
        Cancel();
        return true;
    default:
        return true; // the game does not see keys while the list is open
    }
}

bool MenuList::HitTest(int x, int y, int* level, int* index) const {
    for (int l = (int)levels_.size() - 1; l >= 0; --l) {
        const Level& lv = levels_[(size_t)l];
        if (!Inside(lv.rect, x, y))
            continue;
        for (size_t i = 0; i < lv.items.size(); ++i) {
            if (Inside(lv.items[i], x, y)) {
                *level = l;
                *index = (int)i;
                return true;
            }
        }
    }
    return false;
}

bool MenuList::MouseMove(int x, int y) {
    if (!open_)
        return false;
    int l = 0, i = 0;
    if (!HitTest(x, y, &l, &i))
        return true;
    // Pointing at a level closes the levels opened above it, unless it points at the item that opened them.
    if (l + 1 < (int)levels_.size() && levels_[(size_t)l].selected == i)
        return true;
    levels_.resize((size_t)l + 1);
    levels_.back().selected = Selectable(levels_.back(), i) ? i : -1;
    MenuItemView v;
    if (levels_.back().selected >= 0 && GetMenuItemView(levels_.back().menu, i, &v) && v.subMenu)
        OpenSubMenu();
    return true;
}

bool MenuList::Click(int x, int y) {
    if (!open_)
        return false;
    int l = 0, i = 0;
    if (!HitTest(x, y, &l, &i)) {
        Cancel(); // a click outside every list closes the menu
        return true;
    }
    levels_.resize((size_t)l + 1);
    levels_.back().selected = Selectable(levels_.back(), i) ? i : -1;
    MenuItemView v;
    if (levels_.back().selected >= 0 && GetMenuItemView(levels_.back().menu, i, &v) && v.subMenu)
        OpenSubMenu();
    else
        Choose();
    return true;
}

bool MenuList::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return Key((int)wParam);
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
        return open_;
    case WM_MOUSEMOVE:
        return MouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    case WM_LBUTTONDOWN:
        return open_;
    case WM_LBUTTONUP:
        return Click(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    case WM_RBUTTONDOWN:
        if (open_)
            Cancel();
        return true;
    default:
        return false;
    }
}

void MenuList::Draw(Painter& painter) const {
    for (const Level& level : levels_) {
        RECT frame{level.rect.left - 1, level.rect.top - 1, level.rect.right + 1, level.rect.bottom + 1};
        painter.Fill(frame, kFrame);
        painter.Fill(level.rect, kBack);
        for (size_t i = 0; i < level.items.size(); ++i) {
            MenuItemView v;
            if (!GetMenuItemView(level.menu, (int)i, &v))
                continue;
            const RECT& r = level.items[i];
            if (v.flags & MF_SEPARATOR) {
                int mid = (r.top + r.bottom) / 2;
                painter.Fill(RECT{r.left + kPadX / 2, mid, r.right - kPadX / 2, mid + 1}, kFrame);
                continue;
            }
            if ((int)i == level.selected)
                painter.Fill(r, kHighlight);
            D3DCOLOR colour = (v.flags & (MF_GRAYED | MF_DISABLED)) ? kGreyColour : kTextColour;
            std::u16string label, key;
            SplitText(v.text, &label, &key);
            if (v.flags & MF_CHECKED)
                painter.Fill(RECT{r.left + 3, r.top + (r.bottom - r.top) / 2 - 2, r.left + 7,
                                  r.top + (r.bottom - r.top) / 2 + 2},
                             colour);
            painter.Text(r.left + kPadX, r.top + kPadY, label, colour);
            if (!key.empty()) {
                SIZE ks = measure_(key);
                painter.Text(r.right - kArrowWidth - (int)ks.cx, r.top + kPadY, key, colour);
            }
            if (v.subMenu)
                painter.Text(r.right - kArrowWidth + 2, r.top + kPadY, u">", colour);
        }
    }
}

INTERNATIONAL::font_description MenuListFontDescription() {
    LOGFONTW lf{};
    lf.lfHeight = -16;
    lf.lfWeight = 400; // normal weight
    lf.lfCharSet = 1;  // any character set
    // Menu texts are ordinary text: a variable-pitch face advances each glyph by its own width (a fixed half
    // cell per Latin letter runs wide letters into their neighbours).
    return INTERNATIONAL::font_description{lf, D3DFont::FLAG_DETECT_PITCH};
}

// --- The chooser over the running game
// ----------------------------------------------------------------------

namespace {

// The list's font lives while a list is shown (fonts of one description share their textures).
D3DFont* g_font = nullptr;

D3DFont* MenuFont() {
    return g_font;
}

void AcquireMenuFont() {
    D3DApplication* app = D3DApplication::Get();
    if (g_font || !app || !app->device)
        return;
    if (FAILED(D3DFont::CreateInstance(MenuListFontDescription(), 0, &g_font)) && g_font) {
        g_font->Release();
        g_font = nullptr;
    }
}

void ReleaseMenuFont() {
    if (g_font)
        g_font->Release();
    g_font = nullptr;
}

struct DevicePainter : MenuList::Painter {
    void Fill(const RECT& rect, D3DCOLOR colour) override { D3D_ColorFill(&rect, colour); }
    void Text(int x, int y, const std::u16string& text, D3DCOLOR colour) override {
        if (D3DFont* font = MenuFont()) {
            font->defaultColour = colour;
            font->currentColour = colour;
            font->Draw(x, y, text.data(), text.data() + text.size());
        }
    }
};

SIZE FontMeasure(const std::u16string& text) {
    D3DFont* font = MenuFont();
    if (!font)
        return SIZE{(LONG)text.size() * 8, 16};
    SIZE size{};
    D3DFont::GetTextExtent(font->shared(), &size, text.data(), text.data() + text.size(), font->drawFlags,
                           nullptr, font->icons);
    return size;
}

MenuList* g_shown = nullptr;

void DrawShownList(void*) {
    if (g_shown && g_shown->IsOpen()) {
        DevicePainter painter;
        g_shown->Draw(painter);
    }
}

} // namespace

UINT RunMenuList(HMENU menu, int x, int y, HWND owner) {
    if (g_shown)
        return 0; // one list at a time
    RECT bounds{0, 0, 1280, 720};
    if (owner)
        GetClientRect(owner, &bounds);
    POINT at{x, y};
    if (owner)
        ScreenToClient(owner, &at);
    AcquireMenuFont();
    MenuList list;
    list.Open(menu, at.x, at.y, bounds, owner, FontMeasure);
    g_shown = &list;
    SetWindowLayerCallback(DrawShownList, nullptr);
    while (list.IsOpen()) {
        MSG msg;
        while (list.IsOpen() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage((int)msg.wParam);
                list.Cancel();
                break;
            }
            if (msg.hwnd == owner && list.HandleMessage(msg.message, msg.wParam, msg.lParam))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!owner || !IsWindow(owner)) {
            list.Cancel();
            break;
        }
        if (list.IsOpen()) {
            RunFrameOnce(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }
    SetWindowLayerCallback(nullptr, nullptr);
    g_shown = nullptr;
    ReleaseMenuFont();
    return list.Result();
}

void InstallMenuListChooser() {
    SetMenuChooser(RunMenuList);
}
