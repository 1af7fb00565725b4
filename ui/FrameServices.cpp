#include "ui/FrameServices.h"

#include "app/D3DFont.h"
#include "app/FrameHooks.h"
#include "qlib/FileName.h"
#include "ui/framemenu/FrameMenu.h"
#include "ui/menu2/Menu2.h"
#include "ui/menu2/MenuLock.h"
#include "ui/menu2/Widgets.h"
#include "ui/widget/menu/icon_sheets.h"

namespace ui {

void InstallFrameServices() {
    WidgetFrameHooks hooks;
    hooks.updateWidgets = [](double dt) { menu2::CWidgets::GetInstance().Update(dt); };
    hooks.drawWidgets = [] { menu2::CWidgets::GetInstance().Draw(); };
    hooks.advanceWidgetSerial = [] { menu2::CWidgets::GetInstance().AdvanceSerial(); };
    hooks.clearBalloonMarks = [] { ClearBalloonMarks(); };
    hooks.drawBalloons = [] { DrawAllBalloons(); };
    hooks.closeTooltip = [] {
        CriticalSectionLock lock(menu2::GetCriticalSection());
        menu2::CWidgets::GetInstance().ResetBalloon();
    };
    SetWidgetFrameHooks(std::move(hooks));
    // Tooltips and item balloons: the text in a font set, with a tail side and the slash rule.
    menu2::SetBalloonMaker(menu2::MakeItemBalloonFactory);

    MenuFrameHooks menus;
    menus.updateMenus = [](double dt) { CMenu::Update(dt); };
    menus.drawMenus = [] { CMenu::DrawAll(); };
    menus.menusAllHidden = [] { return CMenu::AreAllHidden(); };
    menus.menusHandleMessage = [](UINT msg, WPARAM wParam, LPARAM lParam) {
        CMenu::OnWindowMessage(msg, wParam, lParam);
    };
    menus.loadWindowFrame = [] {
        WCHAR path[MAX_PATH * 2];
        if (SUCCEEDED(CreateFileName(path, std::size(path), 17, u"frame.png")))
            LoadWindowFrame(path);
    };
    SetMenuFrameHooks(std::move(menus));
    // The text menus' shared icon sheets go with the device's fonts.
    D3DFont::AddReleaseListener(&quillon::widget::menu::clear_default_icon_sheets);
}

} // namespace ui
