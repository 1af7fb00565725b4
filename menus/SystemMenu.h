// The "SystemMenu" process and what the shell asks of the title and system menus: the quit and
// return-to-title confirmations as in-game Yes/No frame menus, and the system-menu state queries. The system
// menu itself has no content yet, so it never opens.
#pragma once

#include "app/Process.h"
#include "platform/d3d9/d3d9types.h"
#include "ui/framemenu/FrameMenu.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace menus {

// One menu of the open-menu list.
class menu_t {
  public:
    virtual ~menu_t() = default;
    virtual bool is_system_menu() const { return false; }
    virtual void update(double dt) { (void)dt; }
    virtual void draw() = 0;
    // 0 when the menu consumed the message.
    virtual int handle_message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    bool closed() const { return closed_; }

  protected:
    bool closed_ = false;
};

// The process "SystemMenu": exists while its open-menu list is not empty. The frame updates it whatever its
// update flag and updates the process below only when Update answers true, which it does not while a menu
// is open: the game waits behind the menus.
class toplevel_t : public CProcess {
  public:
    // The open process, or null.
    static toplevel_t* get();
    // Adds a menu on top of the list, making the process when there is none.
    static void open(std::shared_ptr<menu_t> menu);
    static bool is_system_menu_open();
    // The open-menu list's length (0 without the process).
    static int32_t open_count();

    bool Update(double dt) override;
    // Draws the process below first when it may draw, then the menus from the bottom up.
    bool Draw() override;
    // The top menu sees the message first.
    int WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    const std::vector<std::shared_ptr<menu_t>>& menus() const { return menus_; }

  private:
    toplevel_t();
    ~toplevel_t() override;
    void drop_closed();
    void draw_menus();
    // After the overlays: draws the menus when the frame did not draw the process (no script runs), so a
    // confirmation is never invisible.
    static void late_draw(void* self);

    bool drawn_ = false;
    std::vector<std::shared_ptr<menu_t>> menus_;
};

// An in-game Yes/No box: a modal frame menu with the question (never highlighted, disabled) above "Yes" and
// "No", starting on "No" (or "Yes"). Up and Down move, Enter or a click on the selected row answers with it;
// Escape, Backspace, Space and a right click answer No. `answered` gets IDYES or IDNO. The frame menus draw
// it and read its keys; the box only keeps the game below from seeing keyboard and mouse messages.
class messagebox_t : public menu_t {
  public:
    messagebox_t(std::u16string text, std::function<void(int answer)> answered, bool yesFirst = false);
    ~messagebox_t() override;
    void draw() override {}
    int handle_message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    int selected() const; // IDYES or IDNO
    void answer(int id);
    // The frame menu while the box is open, else null.
    CMenu* menu() const { return menu_; }

  private:
    static int OnMenu(CMenu* menu, int code, intptr_t argument, void* self);

    std::function<void(int)> answered_;
    CMenu* menu_ = nullptr;
};

// The weak reference to the system-menu state (its first byte is the request flag of the system menus).
struct SystemMenuState {
    BYTE request = 0;
};
extern std::weak_ptr<SystemMenuState> g_systemMenuState;
// The state object while it exists (its use count raised only when it is not 0), else empty.
std::shared_ptr<SystemMenuState> LockSystemMenuState();

// A text of the "saveload" group in the current language (the boxes' questions, the empty slot).
std::u16string SaveLoadText(uint32_t id);

void RequestSaveLoad(int command, int direction, int quick);
void ConfirmReturnToTitle();
void ConfirmQuit();
bool open_system_menu();
bool IsQuitConfirmationOpen();
bool CanOpenSystemMenu();
bool IsSaveLoadFree();

// What the frame buttons of the scenario player reach: whether the system menu may open now, opening it or
// closing it, closing every system menu, the save and load screens (none exists yet: they refuse) and the
// save-and-load commands.
bool can_open_system_menu();
bool toggle_system_menu();
bool close_system_menus();
bool open_save_menu();
bool open_load_menu();
void run_save_load_command(int command, int a, int b);

// Puts these services into the shell (before WinMain).
void InstallSystemMenus();

} // namespace menus
