#include "ui/widget/menu/icon_sheets.h"

#include "app/D3DTexture.h"
#include "qlib/FileName.h"
#include "qlib/Lock.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace quillon::widget::menu {

namespace {

struct cache_t {
    CriticalSection lock;
    std::map<int32_t, std::shared_ptr<D3DFont_UserIcon>> sheets;
};
cache_t& icon_sheets_cache() {
    static cache_t c;
    return c;
}

} // namespace

std::shared_ptr<D3DFont_UserIcon> load_icon_sheet(const char16_t* name, int32_t cells) {
    cells = std::max(cells, 1);
    D3DFont_UserIconLayout layout{cells, cells, 16};
    WCHAR path[MAX_PATH * 2];
    D3DTexture* texture = nullptr;
    if (SUCCEEDED(CreateFileName(path, std::size(path), 17, name)) &&
        SUCCEEDED(D3DFont_AcquireIconPicture(path, &texture)) && texture)
        layout.size = std::max(1, int(texture->pictureWidth()) / cells);
    return std::make_shared<D3DFont_UserIcon>(texture, layout);
}

std::shared_ptr<D3DFont_UserIcon> default_icon_sheet(int32_t cells) {
    cache_t& c = icon_sheets_cache();
    CriticalSectionLock hold(c.lock);
    std::shared_ptr<D3DFont_UserIcon>& sheet = c.sheets[cells];
    if (!sheet)
        sheet = std::make_shared<D3DFont_UserIcon>(nullptr, D3DFont_UserIconLayout{cells, cells, 16});
    return sheet;
}

void clear_default_icon_sheets() {
    cache_t& c = icon_sheets_cache();
    CriticalSectionLock hold(c.lock);
    c.sheets.clear();
}

size_t default_icon_sheet_count() {
    cache_t& c = icon_sheets_cache();
    CriticalSectionLock hold(c.lock);
    return c.sheets.size();
}

} // namespace quillon::widget::menu
