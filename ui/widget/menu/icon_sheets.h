// Icon sheets of the text menus: a menu's own sheet loaded from the picture folder, and the shared default
// sheets (no picture, 16-pixel cells) looked up by cell count. The default cache has its own lock and is
// emptied when the device's fonts are released.
#pragma once

#include "app/D3DFont_UserIcon.h"

#include <memory>

namespace quillon::widget::menu {

// A sheet of cells x cells icons from the named picture of the picture folder (no texture when it cannot
// be loaded).
std::shared_ptr<D3DFont_UserIcon> load_icon_sheet(const char16_t* name, int32_t cells);
// The shared empty sheet of that cell count, made when missing.
std::shared_ptr<D3DFont_UserIcon> default_icon_sheet(int32_t cells);
// Empties the default cache (at device release).
void clear_default_icon_sheets();
size_t default_icon_sheet_count();

} // namespace quillon::widget::menu
