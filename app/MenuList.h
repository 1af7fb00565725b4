// The in-game menu list: there is no native menu bar, so a menu is shown as a list drawn over the game
// picture. Keys (Up, Down, Left, Right, Enter, Space, Esc, Home, End) and the mouse move through it and open
// its sub-menus; greyed items and separators cannot be chosen. The list ends with the chosen command, or 0
// when the player cancelled.
#pragma once

#include "platform/d3d9/d3d9types.h"
#include "platform/windows.h"
#include "qlib/FontDesc.h"

#include <functional>
#include <string>
#include <vector>

class MenuList {
  public:
    // Size of a text as drawn; the default counts 8 by 16 pixels per character.
    using Measure = std::function<SIZE(const std::u16string& text)>;
    struct Painter {
        virtual ~Painter() = default;
        virtual void Fill(const RECT& rect, D3DCOLOR colour) = 0;
        virtual void Text(int x, int y, const std::u16string& text, D3DCOLOR colour) = 0;
    };

    struct Level {
        HMENU menu = nullptr;
        RECT rect{};
        int selected = -1;
        std::vector<RECT> items; // item rectangles in client pixels
    };

    MenuList() = default;
    // Opens the list at (x, y) inside `bounds` (client pixels). The owner gets WM_INITMENUPOPUP for every
    // menu the list opens.
    void Open(HMENU menu, int x, int y, const RECT& bounds, HWND owner, Measure measure = nullptr);
    bool IsOpen() const { return open_; }
    UINT Result() const { return result_; }
    void Cancel();

    // Key and mouse input (virtual-key codes; client pixels). True when the list used the input.
    bool Key(int vk);
    bool MouseMove(int x, int y);
    bool Click(int x, int y);
    // Keyboard and mouse messages of the owner window.
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    void Draw(Painter& painter) const;
    const std::vector<Level>& Levels() const { return levels_; }

    // The text of an item without its mnemonic mark and with the accelerator after the tab kept apart.
    static void SplitText(const std::u16string& text, std::u16string* label, std::u16string* key);

  private:
    void OpenLevel(HMENU menu, int x, int y);
    void OpenSubMenu();
    bool Selectable(const Level& level, int index) const;
    bool Choosable(const Level& level, int index) const;
    void Choose();
    void Move(int direction);
    bool HitTest(int x, int y, int* level, int* index) const;

    bool open_ = false;
    UINT result_ = 0;
    HWND owner_ = nullptr;
    RECT bounds_{};
    Measure measure_;
    std::vector<Level> levels_;
};

// Shows a menu with the in-game list over the running game: a modal loop that feeds the owner's key and mouse
// messages to the list, dispatches the others and draws frames until the list ends. Installed as the menu
// chooser of the window layer by `InstallMenuListChooser`.
UINT RunMenuList(HMENU menu, int x, int y, HWND owner);
void InstallMenuListChooser();
// The list's font: 16 pixels, the default face in any character set, its pitch taken from the face.
INTERNATIONAL::font_description MenuListFontDescription();
