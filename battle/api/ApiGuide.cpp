#include "battle/api/ApiGuide.h"

#include "battle/interface/hud/manual_draw_t.h"
#include "battle/interface/hud/operation_guide.h"
#include "data/KeyConfig.h"
#include "qlib/basic_string.h"

#include <string>

using quillon::Interface::manual_draw_t;

void api_BTL_SetOperationGuide(bool open, float fraction, double fade) {
    manual_draw_t::set_global(open, fraction, fade);
}

const char* api_BTL_GetInputKeyText(int id, int device, bool, bool) {
    std::u16string text;
    if (id < 1000) {
        const int kind = device == 2 ? 1 : device == 3 ? 2 : 255;
        const quillon::data::KEYCFG::accept_t all = [](const void*) { return true; };
        quillon::data::KEYCFG::instance().binding_text(text, kind, id, all);
    } else if (id <= 1014) {
        text = quillon::Interface::operation_guide_text(315 + (id - 1000), device, 0, false);
    } else if (id >= 2000 && id <= 2014) {
        text = quillon::Interface::operation_guide_text(315 + (id - 2000), device, 2, false);
    }
    return quillon::wstring_t(text.c_str(), int32_t(text.size())).to_multibyte();
}
