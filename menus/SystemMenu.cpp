#include "menus/SystemMenu.h"

#include "menus/Gallery.h"
#include "menus/SaveSlotMenu.h"

#include "app/D3DApplication.h"
#include "app/D3DFont.h"
#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/ShellServices.h"
#include "app/WndProc.h"
#include "data/SaveSlots.h"
#include "qlib/LocalText.h"
#include "qlib/log.h"
#include "scene/screen_geometry.h"

#include <algorithm>

namespace menus {

std::weak_ptr<SystemMenuState> g_systemMenuState;

namespace {

toplevel_t* g_toplevel = nullptr;
messagebox_t* g_quitBox = nullptr; // the open quit confirmation, or null

std::u16string SystemText(uint32_t id, const char16_t* fallback) {
    const char16_t* t = INTERNATIONAL::system_text.get(id);
    return t && *t ? std::u16string(t) : std::u16string(fallback);
}

} // namespace

std::u16string SaveLoadText(uint32_t id) {
    const char16_t* t = INTERNATIONAL::saveload_text.get(id);
    return t ? std::u16string(t) : std::u16string();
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
    : answered_(std::move(answered)) {
    const int32_t rows = std::max(1, (int32_t)(30 * quillon::screen_geometry::interface_scale()));
    menu_ = (new CMenu)->Setup(kMenuAuto, 0, 0, rows, &messagebox_t::OnMenu, this, kMenuModal);
    if (!menu_)
        return;
    SMenuItem question;
    question.flags = kMenuItemNoHighlight | kMenuItemDisabled;
    question.text = std::move(text);
    menu_->AddItem(question);
    const std::pair<int, std::u16string> answers[] = {
        {IDYES, SystemText(INTERNATIONAL::SYSTEM_YES, u"Yes")},
        {IDNO, SystemText(INTERNATIONAL::SYSTEM_NO, u"No")},
    };
    for (const auto& [id, label] : answers) {
        SMenuItem item;
        item.flags = kMenuItemCentred;
        item.text = label;
        item.value = id;
        menu_->AddItem(item);
    }
    menu_->SetActive();
    // The safer answer first: the selection leaves the question for "No" (or "Yes" when asked).
    menu_->MoveSelection(yesFirst ? 1 : 2);
}

messagebox_t::~messagebox_t() {
    if (CMenu* m = menu_) {
        menu_ = nullptr;
        m->callback = nullptr;
        delete m;
    }
}

int messagebox_t::selected() const {
    return menu_ && menu_->selection == 1 ? IDYES : IDNO;
}

int messagebox_t::OnMenu(CMenu* menu, int code, intptr_t argument, void* self) {
    auto* box = static_cast<messagebox_t*>(self);
    switch (code) {
    case 1:
        if (argument >= 0 && argument < (intptr_t)menu->items.size()) {
            const int32_t value = menu->items[(size_t)argument].value;
            if (value == IDYES || value == IDNO)
                box->answer(value);
        }
        return 0;
    case 2:
        box->answer(IDNO);
        return 0;
    case 20:
        box->menu_ = nullptr; // destroyed by someone else
        return 0;
    default:
        return 0;
    }
}

void messagebox_t::answer(int id) {
    if (closed_)
        return;
    closed_ = true;
    // Deleting the frame menu inside its own callback is safe: its memory lives until the callback returns.
    if (CMenu* m = menu_) {
        menu_ = nullptr;
        m->callback = nullptr;
        delete m;
    }
    // The key or click that answered is still a fresh edge in this frame's input: without a refresh the
    // game below, updated once the box is gone, would take it as its own (an Enter that saves would also
    // turn the page). Every box answers through here.
    ShellServices().InputRefresh(g_pause.paused != 0);
    if (answered_)
        answered_(id);
}

int messagebox_t::handle_message(HWND, UINT msg, WPARAM, LPARAM) {
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
        return 0; // the game below waits for the answer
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
    toplevel_t::open(
        std::make_shared<messagebox_t>(SaveLoadText(INTERNATIONAL::SAVELOAD_TITLE_QUESTION), [](int answer) {
            if (answer == IDYES)
                ShellServices().RestartGame();
        }));
}

void ConfirmQuit() {
    if (g_quitBox)
        return;
    ShellServices().PlayMenuSound("se001");
    auto box =
        std::make_shared<messagebox_t>(SaveLoadText(INTERNATIONAL::SAVELOAD_QUIT_QUESTION), [](int answer) {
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
    s.quickSaveExists = [] { return quillon::data::slot_cache_entry(0).valid != 0; };
    s.toggleSystemMenu = toggle_system_menu;
    s.closeSystemMenus = close_system_menus;
    s.openSaveMenu = open_save_menu;
    s.openLoadMenu = open_load_menu;
    s.runSaveLoadCommand = run_save_load_command;
    s.menuPopup = OnMenuPopup;
    s.setMeFlag = Title::SetMeFlag;
    SetSystemMenuServices(std::move(s));
}

} // namespace menus

std::shared_ptr<menus::SystemMenuState> menus::LockSystemMenuState() {
    return g_systemMenuState.lock();
}
