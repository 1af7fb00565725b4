#include "battle/interface/hud/dynamic_log_t.h"

#include "battle/interface/step.h"
#include "scene/core.h"
#include "scene/graphic_records.h"
#include "scene/render_state_guards.h"
#include "ui/widget/font_text.h"

#include <algorithm>
#include <cmath>

namespace quillon::Interface {

namespace {

constexpr float kWide = 1280.0f;
constexpr float kNarrow = 1060.0f;
constexpr float kNarrowFade = 1084.0f;
constexpr D3DCOLOR kBand = 0x80000000;
constexpr D3DCOLOR kClear = 0x00000000;

enum snap_t { nearest, down, up };
struct vertex_rule_t {
    snap_t x, y;
};
// How each band vertex is snapped to the pixel grid, so the band's edges stay crisp at any scale.
constexpr vertex_rule_t kDynamicLogTSnap[10] = {{nearest, nearest}, {nearest, up},   {down, up}, {down, up},
                                                {down, nearest},    {nearest, down}, {up, down}, {up, down},
                                                {up, nearest},      {nearest, up}};

float snap(float v, snap_t rule) {
    switch (rule) {
    case down:
        return std::floor(v);
    case up:
        return std::ceil(v);
    default:
        return std::nearbyint(v);
    }
}

widget::screen_vertex_t vertex(float x, float y, D3DCOLOR colour) {
    return widget::screen_vertex_t{x, y, 0.0f, 1.0f, colour};
}

} // namespace

std::weak_ptr<void>& log_narrowing_token() {
    static std::weak_ptr<void> token;
    return token;
}

dynamic_log_t::dynamic_log_t(const std::shared_ptr<dynamic_log_t>& self, core::core_t* scene)
    : advancer::node_t(0), draw::has_children_t(draw::priority_id(draw_priority), 0.0f), scene(scene) {
    if (scene) {
        scene->advancers->weak_list_push_pruned(self);
        if (scene->drawers)
            scene->drawers->weak_list_push_pruned(self);
        scene->owned->adopt(self);
    }
    bone = graphic::make_translation(0.0f, 720.0f);
    alpha = 0.0;
    const bool narrow_now = !log_narrowing_token().expired();
    narrowed = narrow_now;
    const float r = narrow_now ? kNarrow : kWide;
    const float f = narrow_now ? kNarrowFade : kWide;
    panel = {vertex(r, -120, kBand),  vertex(r, 0, kBand),     vertex(0, 0, kBand),
             vertex(0, -120, kBand),  vertex(0, -144, kClear), vertex(r, -144, kClear),
             vertex(f, -144, kClear), vertex(f, -120, kClear), vertex(f, 0, kClear),
             vertex(r, 0, kBand)};
    screen_panel = panel;
}

dynamic_log_t::~dynamic_log_t() = default;

void dynamic_log_t::set_band_width(float right, float fade_end) {
    for (int i : {0, 1, 5, 9})
        panel[i].x = right;
    for (int i : {6, 7, 8})
        panel[i].x = fade_end;
}

void dynamic_log_t::narrow() {
    if (narrowed)
        return;
    narrowed = true;
    set_band_width(kNarrow, kNarrowFade);
}

void dynamic_log_t::place(line_t& line, double row) {
    if (line.row == row)
        return;
    line.row = row;
    if (line.text)
        line.text->set_position(D3DXVECTOR2(0.0f, float((row - rows) * row_height)));
}

void dynamic_log_t::add_line(const wstring_t& text, std::weak_ptr<const void> owner) {
    double cap = rows - 1;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it, cap -= 1.0) {
        place(*it, std::min(it->row, cap));
        if (it->life > 0.0)
            it->life = 2.0;
    }
    while (lines.size() >= size_t(rows))
        lines.pop_front();
    line_t line;
    line.owner = std::move(owner);
    line.text = std::make_shared<widget::font_text_t>(20, D3DXVECTOR2(0.0f, 0.0f), 0xFFFFFFFF, 1.0);
    line.text->set_text(text);
    line.text->set_align(-1, 2);
    weak_list_push_pruned(line.text);
    lines.push_back(std::move(line));
    place(lines.back(), rows);
}

std::shared_ptr<void> dynamic_log_t::hold() {
    if (std::shared_ptr<void> token = hold_token.lock())
        return token;
    std::shared_ptr<void> token = std::make_shared<int32_t>(0);
    hold_token = token;
    return token;
}

void dynamic_log_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    if (lines.empty()) {
        suicide();
        return;
    }
    const double dt = step_time(step);
    const bool is_held = held();
    if (dt > 0.0 && !is_held)
        for (line_t& line : lines)
            line.life -= dt;

    bool found = false;
    double count = 0.0, next = 1.0, target = 0.0;
    for (auto it = lines.begin(); it != lines.end();) {
        line_t& line = *it;
        if (line.life > 0.0 || !line.owner.expired()) {
            next = line.row + 1.0;
            count += 1.0;
            found = true;
            target = 1.0;
            ++it;
            continue;
        }
        if (!found)
            next = count;
        place(line, std::max(next, line.row - dt));
        if (line.row < 1.0) {
            const double opacity = std::min(1.0, line.text->alpha() - dt);
            line.text->set_alpha(opacity);
            if (opacity <= 0.0) {
                it = lines.erase(it);
                continue;
            }
            target = 2.0 * opacity > 1.0 ? 1.0 : std::max(target, 2.0 * opacity);
        } else {
            target = 1.0;
        }
        count += 1.0;
        if (found)
            next += 1.0;
        ++it;
    }

    if (lines.empty()) {
        suicide();
        return;
    }
    if (is_held)
        alpha = std::max(0.0, alpha - 5.0 * dt);
    else if (alpha < target)
        alpha = std::min(target, alpha + 5.0 * dt);
    else if (alpha > target)
        alpha = std::max(target, alpha - 2.0 * dt);
}

void dynamic_log_t::prepare_bone(const graphic::draw_context_t& context,
                                 const graphic::draw_context_t& parent) {
    draw::has_children_t::prepare_bone(context, parent);
    if (narrowed && log_narrowing_token().expired()) {
        narrowed = false;
        for (int i : {0, 1, 5, 6, 7, 8, 9})
            panel[i].x = kWide;
    }
    const D3DXMATRIXA16& m = *context.matrix;
    for (size_t i = 0; i < panel.size(); ++i) {
        const D3DXVECTOR3 local(panel[i].x, panel[i].y, panel[i].z);
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &local, &m);
        widget::screen_vertex_t& v = screen_panel[i];
        v.x = snap(out.x, kDynamicLogTSnap[i].x) - 0.5f;
        v.y = snap(out.y, kDynamicLogTSnap[i].y) - 0.5f;
        v.z = out.z;
        v.rhw = 1.0f;
        const double a = std::nearbyint(double(panel[i].color >> 24) * context.alpha);
        const uint32_t byte = uint32_t(std::clamp(a, 0.0, 255.0));
        v.color = (panel[i].color & 0x00FFFFFFu) | (byte << 24);
    }
}

void dynamic_log_t::draw_bone(const graphic::draw_context_t& context, const graphic::draw_context_t& parent) {
    if (IDirect3DDevice9* d = graphic::device()) {
        graphic::fvf_saver_t fvf(widget::screen_fvf);
        graphic::texture_stage_scope_t texture;
        graphic::blend_ex_saver_t blend(1);
        d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 8, screen_panel.data(), sizeof(widget::screen_vertex_t));
        draw::has_children_t::draw_bone(context, parent);
        return;
    }
    draw::has_children_t::draw_bone(context, parent);
}

} // namespace quillon::Interface
