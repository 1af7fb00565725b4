#include "menus/SystemMenu.h"
#include "menus/SaveSlotMenu.h"

#include "app/D3DApplication.h"
#include "app/D3DFont.h"
#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/ShellServices.h"
#include "app/WndProc.h"
#include "qlib/LocalText.h"
#include "qlib/log.h"

#include <algorithm>

namespace menus {

std::weak_ptr<SystemMenuState> g_systemMenuState;

namespace {

toplevel_t* g_toplevel = nullptr;
messagebox_t* g_quitBox = nullptr; // the open quit confirmation, or null

constexpr D3DCOLOR kShade = 0x80000000;
constexpr D3DCOLOR kBoxBack = 0xFF202028;
constexpr D3DCOLOR kBoxFrame = 0xFF808090;
constexpr D3DCOLOR kButton = 0xFF404050;
constexpr D3DCOLOR kButtonChosen = 0xFF3A5A9A;
constexpr D3DCOLOR kText = 0xFFFFFFFF;

constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 32;
constexpr int kPad = 24;

// The device painter: filled rectangles with D3D_ColorFill, text with a font made on first use.
class device_painter_t : public painter_t {
  public:
    void fill(const RECT& rect, D3DCOLOR colour) override { D3D_ColorFill(&rect, colour); }
    void text(int x, int y, const std::u16string& text, D3DCOLOR colour) override {
        if (D3DFont* f = font()) {
            f->defaultColour = colour;
            f->currentColour = colour;
            f->Draw(x, y, text.data(), text.data() + text.size());
        }
    }
    SIZE measure(const std::u16string& text) override {
        SIZE size{(LONG)text.size() * 10, 20};
        if (D3DFont* f = font())
            D3DFont::GetTextExtent(f->shared(), &size, text.data(), text.data() + text.size(), f->drawFlags,
                                   nullptr, f->icons);
        return size;
    }

    // Lets the font go; the next text makes it again.
    void release() {
        if (font_)
            font_->Release();
        font_ = nullptr;
    }

  private:
    D3DFont* font() {
        D3DApplication* app = D3DApplication::Get();
        if (!font_ && app && app->device) {
            LOGFONTW lf{};
            lf.lfHeight = -20;
            lf.lfWeight = 400; // normal weight
            lf.lfCharSet = 1;  // any character set
            if (FAILED(D3DFont::CreateInstance(lf, 0, 0, &font_)) && font_) {
                font_->Release();
                font_ = nullptr;
            }
        }
        return font_;
    }
    D3DFont* font_ = nullptr;
};

device_painter_t g_devicePainter;
painter_t* g_painter = &g_devicePainter;

bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

std::u16string SystemText(uint32_t id, const char16_t* fallback) {
    const char16_t* t = INTERNATIONAL::system_text.get(id);
    return t && *t ? std::u16string(t) : std::u16string(fallback);
}

} // namespace

void set_painter(painter_t* painter) {
    g_painter = painter ? painter : &g_devicePainter;
}

// --- toplevel_t

toplevel_t::toplevel_t() : CProcess("SystemMenu") {
    g_toplevel = this;
    AddPostDrawCallback(late_draw, this);
}

toplevel_t::~toplevel_t() {
    RemovePostDrawCallback(late_draw, this);
    if (g_toplevel == this)
        g_toplevel = nullptr;
}

void toplevel_t::late_draw(void* self) {
    auto* top = static_cast<toplevel_t*>(self);
    if (!top->drawn_)
        top->draw_menus();
    top->drawn_ = false;
}

void toplevel_t::draw_menus() {
    std::vector<std::shared_ptr<menu_t>> list = menus_;
    for (const auto& m : list)
        if (!m->closed())
            m->draw();
}

toplevel_t* toplevel_t::get() {
    return g_toplevel;
}

void toplevel_t::open(std::shared_ptr<menu_t> menu) {
    if (!menu)
        return;
    toplevel_t* top = g_toplevel ? g_toplevel : new toplevel_t;
    top->menus_.push_back(std::move(menu));
    NotifySystemMenuListeners(1);
}

bool toplevel_t::is_system_menu_open() {
    if (!g_toplevel)
        return false;
    const auto& list = g_toplevel->menus_;
    return std::any_of(list.begin(), list.end(),
                       [](const std::shared_ptr<menu_t>& m) { return !m->closed() && m->is_system_menu(); });
}

int32_t toplevel_t::open_count() {
    return g_toplevel ? (int32_t)g_toplevel->menus_.size() : 0;
}

void toplevel_t::drop_closed() {
    auto closed = std::remove_if(menus_.begin(), menus_.end(),
                                 [](const std::shared_ptr<menu_t>& m) { return !m || m->closed(); });
    const auto dropped = menus_.end() - closed;
    menus_.erase(closed, menus_.end());
    for (auto i = dropped; i > 0; --i)
        NotifySystemMenuListeners(0);
}

bool toplevel_t::Update(double dt) {
    drop_closed();
    if (menus_.empty()) {
        // The frame reads nothing of the process after its update: the process leaves the stack here and
        // the frame gives the new top its first update at once.
        delete this;
        return false;
    }
    // Only the top menu runs; the game behind the menus waits.
    std::shared_ptr<menu_t> top = menus_.back();
    top->update(dt);
    return false;
}

bool toplevel_t::Draw() {
    const auto& stack = GetProcessStack();
    auto self = std::find(stack.begin(), stack.end(), this);
    if (self != stack.end() && self != stack.begin()) {
        CProcess* below = *(self - 1);
        if (below && below->drawEnabled_)
            below->Draw();
    }
    draw_menus();
    drawn_ = true;
    return true;
}

int toplevel_t::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    for (auto it = menus_.rbegin(); it != menus_.rend(); ++it) {
        std::shared_ptr<menu_t> m = *it; // keeps the menu alive while it answers
        if (m->closed())
            continue;
        return m->handle_message(hwnd, msg, wParam, lParam);
    }
    return 1;
}

// --- messagebox_t

messagebox_t::messagebox_t(std::u16string text, std::function<void(int)> answered, bool yesFirst)
    : text_(std::move(text)), answered_(std::move(answered)), selected_(yesFirst ? IDYES : IDNO) {}

messagebox_t::layout_t messagebox_t::layout(int screenWidth, int screenHeight) const {
    SIZE t = g_painter->measure(text_);
    int width = std::max((int)t.cx + 2 * kPad, 2 * kButtonWidth + 3 * kPad);
    int height = (int)t.cy + kButtonHeight + 3 * kPad;
    int left = (screenWidth - width) / 2, top = (screenHeight - height) / 2;
    layout_t l;
    l.box = RECT{left, top, left + width, top + height};
    int buttonsTop = top + height - kPad - kButtonHeight;
    int mid = left + width / 2;
    l.yes = RECT{mid - kPad / 2 - kButtonWidth, buttonsTop, mid - kPad / 2, buttonsTop + kButtonHeight};
    l.no = RECT{mid + kPad / 2, buttonsTop, mid + kPad / 2 + kButtonWidth, buttonsTop + kButtonHeight};
    return l;
}

void messagebox_t::answer(int id) {
    if (closed_)
        return;
    closed_ = true;
    if (answered_)
        answered_(id);
    // The font lives only while a box is shown, so it never outlives the device (an answer may end the
    // program).
    if (!toplevel_t::get() ||
        std::all_of(toplevel_t::get()->menus().begin(), toplevel_t::get()->menus().end(),
                    [](const std::shared_ptr<menu_t>& m) { return m->closed(); }))
        g_devicePainter.release();
}

void messagebox_t::draw() {
    painter_t& p = *g_painter;
    layout_t l = layout(g_screen.width, g_screen.height);
    p.fill(RECT{0, 0, g_screen.width, g_screen.height}, kShade);
    p.fill(RECT{l.box.left - 1, l.box.top - 1, l.box.right + 1, l.box.bottom + 1}, kBoxFrame);
    p.fill(l.box, kBoxBack);
    SIZE t = p.measure(text_);
    p.text(l.box.left + (l.box.right - l.box.left - (int)t.cx) / 2, l.box.top + kPad, text_, kText);
    const std::pair<const RECT*, int> buttons[] = {{&l.yes, IDYES}, {&l.no, IDNO}};
    for (const auto& [rect, id] : buttons) {
        p.fill(*rect, id == selected_ ? kButtonChosen : kButton);
        std::u16string label = id == IDYES ? SystemText(INTERNATIONAL::SYSTEM_YES, u"Yes")
                                           : SystemText(INTERNATIONAL::SYSTEM_NO, u"No");
        SIZE s = p.measure(label);
        p.text(rect->left + (rect->right - rect->left - (int)s.cx) / 2,
               rect->top + (rect->bottom - rect->top - (int)s.cy) / 2, label, kText);
    }
}

int messagebox_t::handle_message(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT:
            selected_ = IDYES;
            break;
        case VK_RIGHT:
            selected_ = IDNO;
            break;
        case VK_RETURN:
        case VK_SPACE:
            answer(selected_);
            break;
        case VK_ESCAPE:
            answer(IDNO);
            break;
        default:
            break;
        }
        return 0;
    case WM_KEYUP:
    case WM_CHAR:
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        layout_t l = layout(g_screen.width, g_screen.height);
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        int hit = Inside(l.yes, x, y) ? IDYES : Inside(l.no, x, y) ? IDNO : 0;
        if (hit)
            selected_ = hit;
        if (msg == WM_LBUTTONUP && hit)
            answer(hit);
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
        return 0;
    default:
        return 1; // window events go on to the window procedure
    }
}

// --- Services

void RequestSaveLoad(int command, int direction, int quick) {
    (void)direction, (void)quick;
    RequestSlotSaveLoad(command);
}

void ConfirmReturnToTitle() {
    ShellServices().PlayMenuSound("se001");
    toplevel_t::open(std::make_shared<messagebox_t>(u"Return to the title screen?", [](int answer) {
        if (answer == IDYES)
            ShellServices().RestartGame();
    }));
}

void ConfirmQuit() {
    if (g_quitBox)
        return;
    ShellServices().PlayMenuSound("se001");
    auto box = std::make_shared<messagebox_t>(u"Quit the game?", [](int answer) {
        g_quitBox = nullptr;
        if (answer == IDYES)
            if (HWND w = GetMainWindow())
                PostMessageA(w, WM_APP_CLOSE_NOW, 0, 0);
    });
    g_quitBox = box.get();
    toplevel_t::open(box);
}

bool open_system_menu() {
    return false;
}

bool IsQuitConfirmationOpen() {
    return g_quitBox != nullptr;
}

bool CanOpenSystemMenu() {
    return false;
}

bool IsSaveLoadFree() {
    return true;
}

bool can_open_system_menu() {
    return CanOpenSystemMenu();
}

bool toggle_system_menu() {
    if (toplevel_t::is_system_menu_open())
        return close_system_menus();
    return can_open_system_menu() && open_system_menu();
}

bool close_system_menus() {
    // The system menu, its save and load screens do not exist yet, so none of them can be open.
    return false;
}

bool open_save_menu() {
    return false;
}

bool open_load_menu() {
    return false;
}

void run_save_load_command(int command, int a, int b) {
    RequestSaveLoad(command, a, b);
}

void InstallSystemMenus() {
    SystemMenuServices s;
    s.requestSaveLoad = RequestSaveLoad;
    s.confirmReturnToTitle = ConfirmReturnToTitle;
    s.confirmQuit = ConfirmQuit;
    s.openSystemMenu = open_system_menu;
    s.systemMenuOpen = toplevel_t::is_system_menu_open;
    s.quitConfirmationOpen = IsQuitConfirmationOpen;
    s.canOpenSystemMenu = CanOpenSystemMenu;
    s.saveLoadFree = IsSaveLoadFree;
    s.toggleSystemMenu = toggle_system_menu;
    s.closeSystemMenus = close_system_menus;
    s.openSaveMenu = open_save_menu;
    s.openLoadMenu = open_load_menu;
    s.runSaveLoadCommand = run_save_load_command;
    s.menuPopup = OnMenuPopup;
    SetSystemMenuServices(std::move(s));
}

} // namespace menus

std::shared_ptr<menus::SystemMenuState> menus::LockSystemMenuState() {
    return g_systemMenuState.lock();
}
