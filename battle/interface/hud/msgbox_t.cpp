#include "battle/interface/hud/msgbox_t.h"

#include "app/DIApplication.h"
#include "data/BattleTextSource.h"
#include "scene/core.h"
#include "ui/widget/menu/menu.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quillon::Interface {

namespace {

using widget::menu::menu_t;

wstring_t msgbox_t_to_program(const std::u16string& text) {
    return wstring_t(text.c_str(), int32_t(text.size()));
}

wstring_t battle_text(int32_t id) {
    return msgbox_t_to_program(data::battle_texts().text(0, id).value_or(std::u16string()));
}

// The menu both boxes are built on, before its rows.
std::shared_ptr<menu_t> make_box_menu(int32_t input_priority) {
    widget::menu::default_shadow_color() = 0xFF000000;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto menu = std::make_shared<menu_t>(input_priority, 25, false, D3DXVECTOR2(nan, nan), nan, -1, 0, 0);
    menu->set_icon_image(u"battle\\bt_icons16");
    return menu;
}

void show_box_menu(menu_t& menu, int32_t draw_priority) {
    menu.set_priority(draw::priority_id(draw_priority), 1.0f);
    menu.open();
}

// The lines of a notice: split at line feeds (a carriage return before one dropped); the rest after the
// last line feed only when it is not empty.
std::vector<std::u16string> notice_lines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    size_t from = 0;
    for (size_t lf = text.find(u'\n'); lf != std::u16string_view::npos; lf = text.find(u'\n', from)) {
        size_t end = lf;
        if (end > from && text[end - 1] == u'\r')
            --end;
        lines.emplace_back(text.substr(from, end - from));
        from = lf + 1;
    }
    if (from < text.size())
        lines.emplace_back(text.substr(from));
    return lines;
}

bool nonzero_integer(const any::CAny* value) {
    if (!value || (value->type() != 2 && value->type() != 3))
        return false;
    return value->scalar_value<uint64_t>() != 0;
}

} // namespace

// ---- notice ----

std::weak_ptr<notice_msgbox_t> notice_msgbox_t::create(core::core_t* scene, const wstring_t& text,
                                                       std::function<void()> on_close, float shift) {
    return pre_shared::make_pre_shared<notice_msgbox_t>(scene, text, std::move(on_close), shift);
}

std::weak_ptr<notice_msgbox_t> notice_msgbox_t::create(core::core_t* scene, int32_t text_id,
                                                       std::function<void()> on_close) {
    return create(scene, battle_text(text_id), std::move(on_close), 0.0f);
}

notice_msgbox_t::notice_msgbox_t(const std::shared_ptr<notice_msgbox_t>& self, core::core_t* scene,
                                 const wstring_t& text, std::function<void()> on_close, float shift)
    : scene(scene), on_close(std::move(on_close)) {
    if (text.empty())
        return;
    menu = make_box_menu(input_priority);
    menu_t& m = *menu;
    for (const std::u16string& line :
         notice_lines(std::u16string_view(text.c_str(), size_t(text.length())))) {
        if (!line.empty() && line[0] == u'+')
            m.add_text(msgbox_t_to_program(line.substr(1)), any::CAny(), 0xFFFFFFFF, 0x41A);
        else
            m.add_item(-1, msgbox_t_to_program(line), any::CAny(), 0xFFFFFFFF, 0x1A);
    }
    show_box_menu(m, draw_priority);
    m.activationPending = false;
    m.raw()->decideWithoutPosition = true;
    m.raw()->SetCursorAppearance(nullptr);
    if (shift != 0.0f)
        m.set_position(
            D3DXVECTOR2(float(std::nearbyint(double(shift) * 640.0 + m.position().x)), m.position().y));

    auto close = [this](const inputter::state_t& state) {
        take_closing_input(this->scene, state);
        suicide();
    };
    m.onDecide = [this, close](const inputter::state_t& state, menu2::CMenu2Item*, const any::CAny*, bool) {
        decided = true;
        close(state);
        return true;
    };
    m.onCancel = [close](const inputter::state_t& state, menu2::CMenu2Item*, const any::CAny*, bool) {
        close(state);
        return true;
    };
    register_menu(scene, menu);
    if (scene)
        scene->owned->adopt(self);
}

notice_msgbox_t::~notice_msgbox_t() {
    on_close = nullptr;
    menu.reset();
}

void notice_msgbox_t::on_suicide(bool destroying) {
    if (destroying)
        return;
    play_hud_sound(decided ? u"se001" : u"se002");
    if (on_close) {
        std::function<void()> call = on_close;
        call();
    }
}

// ---- query ----

std::weak_ptr<query_msgbox_t> query_msgbox_t::create(core::core_t* scene, const wstring_t& question,
                                                     const wstring_t& accept_text,
                                                     std::function<void(bool)> on_answer,
                                                     bool default_answer) {
    return pre_shared::make_pre_shared<query_msgbox_t>(scene, question, accept_text, std::move(on_answer),
                                                       default_answer);
}

std::weak_ptr<query_msgbox_t> query_msgbox_t::create(core::core_t* scene, const wstring_t& question,
                                                     std::function<void(bool)> on_answer,
                                                     bool default_answer) {
    return create(scene, question, wstring_t(), std::move(on_answer), default_answer);
}

query_msgbox_t::query_msgbox_t(const std::shared_ptr<query_msgbox_t>& self, core::core_t* scene,
                               const wstring_t& question, const wstring_t& accept_text,
                               std::function<void(bool)> on_answer, bool default_answer)
    : scene(scene), default_answer(default_answer), on_answer(std::move(on_answer)) {
    menu = make_box_menu(input_priority);
    menu_t& m = *menu;
    m.add_line(question, 0xFF00FFFF);
    m.add_text(accept_text.empty() ? battle_text(1) : accept_text, any::CAny::scalar(2, int64_t(1)),
               0xFFFFFFFF, 0);
    m.add_text(battle_text(2), any::CAny(), 0xFFFFFFFF, 0);
    show_box_menu(m, draw_priority);
    // The question is the first row: the accept row is the second, the decline row the third.
    m.pendingRow = default_answer ? 1 : 2;

    // Y decides the row under the cursor and N cancels, while this box is the active menu.
    m.raw()->onAdvance = [](menu2::CMenu2& grid, double) {
        DIApplication* in = DIApplication::Get();
        if (!in || !grid.IsGroupActive() || !grid.onInput)
            return;
        int command = 0;
        if (in->IsKeyTrigger('Y'))
            command = menu2::Decide;
        else if (in->IsKeyTrigger('N'))
            command = menu2::Cancel;
        if (!command)
            return;
        menu2::CMenu2::InputHook queue = grid.onInput;
        queue(grid, command, false, false, false);
        in->Refresh(false);
    };

    auto close = [this](const inputter::state_t& state) {
        take_closing_input(this->scene, state);
        suicide();
    };
    m.onDecide = [this, close](const inputter::state_t& state, menu2::CMenu2Item*, const any::CAny* value,
                               bool) {
        if (nonzero_integer(value))
            answer = true;
        close(state);
        return true;
    };
    m.onCancel = [close](const inputter::state_t& state, menu2::CMenu2Item*, const any::CAny*, bool) {
        close(state);
        return true;
    };
    register_menu(scene, menu);
    if (scene)
        scene->owned->adopt(self);
}

query_msgbox_t::~query_msgbox_t() {
    on_answer = nullptr;
    if (menu && menu->raw())
        menu->raw()->onAdvance = nullptr;
    menu.reset();
}

void query_msgbox_t::on_suicide(bool destroying) {
    if (destroying)
        return;
    play_hud_sound(answer ? u"se001" : u"se002");
    if (on_answer) {
        std::function<void(bool)> call = on_answer;
        call(answer);
    }
}

} // namespace quillon::Interface
