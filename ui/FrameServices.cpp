#include "ui/FrameServices.h"

#include "app/FrameHooks.h"
#include "ui/menu2/Widgets.h"

namespace ui {

void InstallFrameServices() {
    WidgetFrameHooks hooks;
    hooks.updateWidgets = [](double dt) { menu2::CWidgets::GetInstance().Update(dt); };
    hooks.drawWidgets = [] { menu2::CWidgets::GetInstance().Draw(); };
    hooks.advanceWidgetSerial = [] { menu2::CWidgets::GetInstance().AdvanceSerial(); };
    SetWidgetFrameHooks(std::move(hooks));
}

} // namespace ui
