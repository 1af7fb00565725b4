// Grid menu tests over the recording fake device and a text engine of fixed advances (the menu's 20-pixel
// font: 10 pixels a character, lines of 24), with the cursor auto-move off and no pointer glide pending.
#pragma once

#include "app/Cursor.h"
#include "app/Settings.h"
#include "tests/support/scene/CoreFixtures.h"
#include "tests/support/ui/UiFixtures.h"
#include "ui/menu2/Menu2.h"
#include "ui/menu2/Widgets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace uitest {

inline std::u16string Label(int c, int r) {
    const std::string s = std::to_string(c) + "," + std::to_string(r);
    return std::u16string(s.begin(), s.end());
}

class Menu2Test : public scenetest::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        engine = std::make_unique<FixedTextEngine>();
        autoMove = g_settings.cursorAutoMove;
        g_settings.cursorAutoMove = 0;
        g_cursor.target = POINT{-1, -1};
        menu2::CWidgets::GetInstance().ResetInput();
        menu2::CWidgets::GetInstance().resendPointer = false;
    }
    void TearDown() override {
        g_settings.cursorAutoMove = autoMove;
        engine.reset();
        EXPECT_TRUE(menu2::CWidgets::GetInstance().Empty()) << "menus left registered";
        CoreTest::TearDown();
    }
    // A menu at (100, 50) of w x h with `columns` columns of `rows` items each, labelled "c,r".
    static std::shared_ptr<menu2::CMenu2> Menu(int columns, int rows, float w = 300, float h = 240) {
        auto menu = std::make_shared<menu2::CMenu2>(std::pair{100.0f, 50.0f}, std::pair{w, h});
        menu->SetColumnCount(unsigned(columns));
        for (int c = 0; c < columns; ++c) {
            menu->currentColumn = c;
            for (int r = 0; r < rows; ++r)
                menu->Items().emplace_back(0u, Label(c, r));
        }
        menu->currentColumn = 0;
        return menu;
    }
    static void Unselectable(menu2::CMenu2& menu, int c, int r) {
        menu.GetItemAt(c, r)->flags |= menu2::kItemUnselectable;
    }

    std::unique_ptr<FixedTextEngine> engine;
    DWORD autoMove = 0;
};

} // namespace uitest
