// The default item hooks of the grid menu (the item's text in its state's colour; its second text as a help
// balloon) and the balloon factory the widget registry uses for every tooltip.
#include "ui/menu2/Menu2.h"

#include "app/D3DTexture.h"
#include "scene/screen_geometry.h"
#include "ui/menu2/MenuLock.h"
#include "ui/menu2/Widgets.h"

#include <algorithm>

namespace menu2 {

void CMenu2Item::CDefaultDraw::operator()(const CMenu2&, const SDrawParam& param) const {
    if (!param.font || !param.item)
        return;
    const CMenu2Item& item = *param.item;
    const D3DCOLOR colour = param.state == 0   ? item.normalColor
                            : param.state == 1 ? item.selectedColor
                                               : item.disabledColor;
    const uint32_t align = item.flags & kItemAlignMask;
    STextLayoutCache* cache = nullptr;
    if (align != 0x100000u) {
        if (!item.drawCache)
            item.drawCache = std::make_unique<STextLayoutCache>();
        cache = item.drawCache.get();
    }
    const SItemTextTarget target{item.flags,  int32_t(item.revision), param.x, param.y, param.width,
                                 param.height};
    DrawItemText(target, *param.font, colour, item.shadowColor, nullptr, item.text.c_str(),
                 int(item.text.size()), align, cache);
}

unsigned CMenu2Item::CDefaultBalloon::operator()(const CMenu2&, const SBalloonParam& param) const {
    if (!param.item || param.item->secondText.empty())
        return 0;
    const float ax = param.x + param.width / 2, ay = param.y + std::min(param.height / 2, 16.0f);
    return unsigned(CWidgets::GetInstance().OpenBalloon(param.item->secondText, ax, ay, 7, 0, 1));
}

BalloonFactory MakeItemBalloonFactory(const std::u16string& text, int32_t fontSet, int32_t tailKind,
                                      int32_t slashBreak) {
    return [text, fontSet, tailKind, slash = slashBreak != 0](long px, long py) -> BalloonPtr {
        const int32_t saved = TextureSizeDivisor;
        TextureSizeDivisor = 1;
        INTERNATIONAL::font_description description = GetFontSet(fontSet)->records[0];
        description.logfont.lfHeight = LONG(25.0 * quillon::screen_geometry::interface_scale());
        BalloonPtr balloon(CreateTextBalloon(int32_t(px), int32_t(py), text.c_str(), &description,
                                             slash ? 0 : kBalloonNoSlashBreak));
        if (balloon && tailKind == 1)
            balloon->flags |= kBalloonTailUp;
        else if (balloon && tailKind == 2)
            balloon->flags |= kBalloonTailDown;
        TextureSizeDivisor = saved == 0 ? 1 : saved;
        return balloon;
    };
}

} // namespace menu2
