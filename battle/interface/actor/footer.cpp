#include "battle/interface/actor/footer.h"

#include "app/Settings.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/actor_table.h"
#include "battle/interface/actor/screen_point.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/step.h"
#include "scene/boost.h"
#include "scene/core.h"
#include "scene/screen_geometry.h"
#include "ui/widget/font_text.h"
#include "ui/widget/image_box.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quillon::Interface {

namespace {

// The per-core listener and the two token stacks (window thread only).
struct footer_globals_t {
    std::weak_ptr<footer_t::input_t> listener;
    core::core_t* listener_core = nullptr;
    std::vector<std::weak_ptr<void>> show_tokens;
    std::vector<std::weak_ptr<void>> suppress_tokens;
};

footer_globals_t& globals() {
    static footer_globals_t g;
    return g;
}

void footer_pop_expired(std::vector<std::weak_ptr<void>>& stack) {
    while (!stack.empty() && stack.back().expired())
        stack.pop_back();
}

std::shared_ptr<footer_t::input_t> listener_for(core::core_t* core) {
    footer_globals_t& g = globals();
    if (std::shared_ptr<footer_t::input_t> live = g.listener.lock(); live && g.listener_core == core)
        return live;
    auto made = std::make_shared<footer_t::input_t>();
    if (core && core->inputters)
        core->inputters->weak_list_push_pruned(made);
    g.listener = made;
    g.listener_core = core;
    return made;
}

// The children's order: plain pictures, then gauges, then texts.
enum : int32_t { child_picture = 0, child_gauge = 1, child_text = 2 };

} // namespace

int32_t footer_frame_image(int32_t kind, bool style) {
    switch (kind) {
    case 8:
        return style ? 1220 : 1215;
    case 9:
    case 10:
    case 11:
        return style ? 1221 : 1216;
    case 12:
        return style ? 1218 : 1213;
    case 13:
        return style ? 1217 : 1212;
    default:
        return style ? 1219 : 1214;
    }
}

int32_t footer_gauge_image(int32_t kind, bool style) {
    return footer_frame_image(kind, style) + 10;
}

// ---- tokens ----

void push_footer_show_token(const std::weak_ptr<void>& token) {
    std::vector<std::weak_ptr<void>>& stack = globals().show_tokens;
    footer_pop_expired(stack);
    if (!token.expired())
        stack.push_back(token);
}

void suppress_footer_hp(implement_t& implement, const std::weak_ptr<void>& token) {
    if (token.expired())
        return;
    std::vector<std::weak_ptr<void>>& stack = globals().suppress_tokens;
    footer_pop_expired(stack);
    stack.push_back(token);
    for (const auto& [unit, actor] : implement.actors) {
        if (!actor || (actor->marker_state.kind != 12 && actor->marker_state.kind != 13))
            continue;
        footer_t* f = actor->footer.get();
        if (!f || f->hp_suppressed)
            continue;
        f->hp_suppressed = true;
        if (f->hp)
            f->hp->release_widget();
    }
}

void reset_footer_tokens() {
    footer_globals_t& g = globals();
    g.show_tokens.clear();
    g.suppress_tokens.clear();
    g.listener.reset();
    g.listener_core = nullptr;
}

void footer_t::input_t::input(const inputter::state_t&) {
    if (g_settings.btlTextVisible) {
        show = true;
    } else if (core::is_boost_input_held()) {
        show = true;
    } else {
        std::vector<std::weak_ptr<void>>& stack = globals().show_tokens;
        footer_pop_expired(stack);
        show = !stack.empty();
    }
}

// ---- the drawers ----

bool footer_t::text_t::build(footer_t& footer, int32_t k) {
    if (k == 0) {
        release_widget();
        return false;
    }
    bool made = false;
    if (!widget) {
        const double s = screen_geometry::interface_scale();
        const float y = float((small ? 3 : 0) * 125 / 100 - (s - 1.0) * 3.25);
        widget =
            std::make_shared<widget::font_text_t>(small ? 12 : 15, D3DXVECTOR2(0.0f, y), 0xFFFFFFFF, 1.0);
        widget->set_align(0, 2);
        widget->set_priority(draw::priority_id(child_text), 0.0f);
        footer.weak_list_push_pruned(std::shared_ptr<draw::node_t>(widget));
        made = true;
    }
    widget->set_text(text);
    widget->set_color(colour);
    return made;
}

void footer_t::hp_t::release_widget() {
    frame.reset();
    gauge.reset();
}

bool footer_t::hp_t::build(footer_t& footer, int32_t k) {
    if (k == 0) {
        release_widget();
        return false;
    }
    bool made = false;
    const D3DXVECTOR2 at(0.0f, float((screen_geometry::interface_scale() - 1.0) * 3.25));
    if (!frame) {
        frame = std::make_shared<widget::image_box_t>(footer_frame_image(k, style), at, 1.0, 1.0f);
        frame->set_priority(draw::priority_id(child_picture), 0.0f);
        footer.weak_list_push_pruned(std::shared_ptr<draw::node_t>(frame));
        made = true;
    }
    if (!gauge) {
        gauge = std::make_shared<widget::image_gauge_t>(footer_gauge_image(k, style), widget::right, at, 1.0f,
                                                        1.0);
        gauge->set_range(0.0, 100.0);
        gauge->set_priority(draw::priority_id(child_gauge), 0.0f);
        footer.weak_list_push_pruned(std::shared_ptr<draw::node_t>(gauge));
        made = true;
    }
    gauge->set_value(std::trunc(percent.displayed));
    return made;
}

void footer_t::hp_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    if (percent.step(step_time(step)))
        dirty = true;
}

// ---- the footer ----

footer_t::footer_t(const std::shared_ptr<footer_t>& self, core::core_t* core,
                   const std::shared_ptr<actor_t>& owner, int32_t kind)
    : draw::has_children_t(draw::priority_id(draw_priority), 0.0f), actor(owner),
      implement(owner ? owner->implement : nullptr), kind(kind), gauge_always(kind >= 6 && kind <= 13),
      with_number(kind >= 6 && kind <= 11), needs_flag(kind == 2), input(listener_for(core)), core(core) {
    set_weak_this(self);
    text_record.shown = gauge_always;
    text_record.listener = input.get();
    hp_record.shown = gauge_always;
    hp_record.listener = gauge_always ? nullptr : input.get();
    if (core && core->drawers)
        core->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(self));
}

footer_t::~footer_t() = default;

bool footer_t::radar_bit5() const {
    return implement && (implement->radar_word() & 0x20) != 0;
}

void footer_t::set_text(const basic_string_t<char16_t>& value, bool small, uint32_t colour) {
    if (!text) {
        text = std::make_shared<text_t>();
        text->text = value;
        text->small = small;
        text->colour = colour;
        return;
    }
    if (text->text == value && text->small == small && text->colour == colour)
        return;
    text->text = value;
    text->small = small;
    text->colour = colour;
    text->dirty = true;
}

void footer_t::show_text_only(const basic_string_t<char16_t>& value) {
    hp.reset();
    set_text(value, false, 0xFFFFFFFF);
}

void footer_t::set_hp(const actorinf_t* row, int32_t style, double max, double value) {
    if (row && (row->flags() & actor_marker3))
        return;
    const double m = std::max(max, 1.0);
    const double v = value < 1.0 ? 0.0 : std::min(value, m);
    const int32_t p = int32_t(v * 100.0 / m);
    const bool styled = style == 1;
    if (!hp) {
        hp = std::make_shared<hp_t>();
        hp->style = styled;
        hp->percent.set(p, true);
        hp->percent.animating = false;
        if (core && core->advancers)
            core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(hp));
    } else {
        if (hp->percent.set(p, false))
            hp->dirty = true;
        if (hp->style != styled) {
            hp->style = styled;
            hp->release_widget();
            hp->dirty = true;
        }
    }
    if (!with_number)
        return;
    int32_t n = 0;
    if (value >= 1.0) {
        const double top = std::max(1.0, std::trunc(m));
        n = int32_t(std::clamp(std::trunc(std::min(value, 2147483647.0)), 1.0, top));
    }
    const std::string digits = std::to_string(n);
    const std::u16string wide(digits.begin(), digits.end());
    set_text(basic_string_t<char16_t>(wide.c_str(), int32_t(wide.size())), true,
             styled ? 0xFFFF952B : 0xFFFFFFFF);
}

bool footer_t::update_record(record_t& record, drawer_t* drawer) {
    const bool bit5 = radar_bit5();
    if (record.listener && record.shown != record.listener->show) {
        record.shown = record.listener->show;
        record.radar_bit5 = bit5;
        if (drawer)
            drawer->dirty = true;
    } else if (needs_flag && bit5 != record.radar_bit5) {
        record.radar_bit5 = bit5;
        if (drawer)
            drawer->dirty = true;
    }
    if (!drawer)
        return false;
    if (drawer->dirty) {
        drawer->dirty = false;
        const int32_t k = !record.shown || (needs_flag && !bit5) ? 0 : kind;
        drawer->build(*this, k); // the children sort by their priorities: pictures, gauges, texts
    }
    return drawer->has_widget();
}

void footer_t::draw(const graphic::draw_context_t& parent) {
    if (hp_suppressed) {
        std::vector<std::weak_ptr<void>>& stack = globals().suppress_tokens;
        footer_pop_expired(stack);
        if (stack.empty()) {
            hp_suppressed = false;
            if (hp)
                hp->dirty = true;
        }
    }
    const bool with_hp = update_record(hp_record, hp_suppressed ? nullptr : hp.get());
    const bool with_text = update_record(text_record, text.get());
    if (!with_hp && !with_text)
        return;
    std::shared_ptr<actor_t> a = actor.lock();
    if (!a) {
        if (hp)
            hp->release_widget();
        if (text)
            text->release_widget();
        return;
    }
    const puppet::implement_t* body = a->puppet ? a->puppet->impl : nullptr;
    const D3DXVECTOR3 at = body ? body->position : a->display_position();
    const D3DXVECTOR3 ground(at.x, 0.05f, at.z);
    D3DXVECTOR3 screen;
    project_points(&screen, &ground, 1);
    if (!(screen.z > 0.0f && screen.z < 1.0f)) {
        alpha = 0.0;
    } else {
        const auto p = draw::priority_id(draw_priority + (a->is_player ? 1 : 0));
        if (priority != p || draw::node_t::depth != screen.z)
            set_priority(p, screen.z);
        const int32_t x = round_half_away(screen.x), y = round_half_away(screen.y);
        if (!laid_out || x != layout_x || y != layout_y) {
            laid_out = true;
            layout_x = x;
            layout_y = y;
            const D3DXVECTOR2 l = layout_point(float(x), float(y + (gauge_always ? 10 : -4)));
            bone = scale_then_move(1.0f, l.x, l.y);
        }
        alpha = body ? double(body->fade) : 1.0;
    }
    draw::has_bone_t::prepare(parent);
    draw::has_bone_t::draw(parent);
}

// ---- the actor's side ----

footer_t& actor_t::ensure_footer() {
    if (footer && footer->kind != marker_state.kind)
        footer.reset();
    if (!footer)
        footer = pre_shared::make_pre_shared<footer_t>(implement ? implement->core : nullptr,
                                                       shared_from_this(), marker_state.kind);
    return *footer;
}

void actor_t::set_footer_text(const basic_string_t<char16_t>& value) {
    ensure_footer().show_text_only(value);
}

void actor_t::set_footer_hp(int32_t style, double value, double max) {
    footer_t& f = ensure_footer();
    f.set_hp(row(), style, max, value);
}

void actor_t::set_footer(const basic_string_t<char16_t>& value, int32_t style, double max, double hp) {
    footer_t& f = ensure_footer();
    if (row_ && (row_->flags() & actor_marker3))
        f.show_text_only(value);
    else
        f.set_hp(row(), style, max, hp);
}

} // namespace quillon::Interface
