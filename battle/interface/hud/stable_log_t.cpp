#include "battle/interface/hud/stable_log_t.h"

#include "data/BattleTextSource.h"
#include "qlib/LocalText.h"
#include "scene/core.h"
#include "ui/widget/menu/menu.h"

#include <limits>

namespace quillon::Interface {

namespace {

wstring_t stable_log_t_to_program(const std::u16string& text) {
    return wstring_t(text.c_str(), int32_t(text.size()));
}

// The title counts the entries through the one integer placeholder of its text; any other placeholder stays
// as written.
std::u16string title_text(size_t count) {
    const std::u16string format = data::battle_texts().text(0, 19).value_or(std::u16string());
    return INTERNATIONAL::format_local(format, {int64_t(count)});
}

} // namespace

stable_log_t::stable_log_t(const std::shared_ptr<stable_log_t>& self, core::core_t* scene, int32_t mode,
                           std::function<void()> on_close, const std::vector<log_entry_t>& history)
    : on_close(std::move(on_close)) {
    widget::menu::default_shadow_color() = 0xFF000000;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    menu = std::make_shared<widget::menu::menu_t>(input_priority, 17, false, D3DXVECTOR2(nan, nan), 850.0f,
                                                  20, 0, 0);
    widget::menu::menu_t& m = *menu;
    m.set_priority(draw::priority_id(draw_priority), 1.0f);
    m.add_line(stable_log_t_to_program(title_text(history.size())), 0xFFFFFFFF);
    for (const log_entry_t& entry : history)
        m.add_text(entry.text, any::CAny(), 0xFFFFFFFF, 0);
    m.linePitchPercent = 140;
    m.touch(widget::geometry);
    // The title is the menu's first row, so the first entry is its second.
    if (mode > 0)
        m.pendingRow = 1;
    m.activationPending = false;
    m.raw()->decideWithoutPosition = true;
    m.raw()->SetCursorAppearance(nullptr);

    // Up and down scroll the list a row at a time; decide and cancel reach the menu; nothing else does.
    m.onInputFilter = [](const inputter::state_t&, menu2::CMenu2& grid, menu2::Input_ID& id, bool& repeat,
                         bool& fromPointer) {
        switch (int(id)) {
        case menu2::Up:
            id = menu2::Input_ID(-1);
            return grid.MoveUp(1, false, true, false);
        case menu2::Down:
            id = menu2::Input_ID(-1);
            return grid.MoveDown(1, false, true, false);
        case menu2::Decide:
        case menu2::Cancel:
        case 21:
        case 22:
            return false;
        default:
            repeat = true;
            fromPointer = true;
            return false;
        }
    };
    m.onCancel = [this](const inputter::state_t&, menu2::CMenu2Item*, const any::CAny*, bool) {
        play_hud_sound(u"se002");
        suicide();
        return true;
    };

    register_menu(scene, menu);
    if (scene)
        scene->owned->adopt(self);
}

stable_log_t::~stable_log_t() {
    on_close = nullptr;
    menu.reset();
}

void stable_log_t::on_suicide(bool destroying) {
    if (!destroying && on_close) {
        std::function<void()> call = on_close;
        call();
    }
}

} // namespace quillon::Interface
