#include "battle/interface/hud/screen_overlays.h"

#include "battle/interface/actor/footer.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/dp_drawer.h"
#include "battle/interface/hud/player_drawers.h"
#include "battle/interface/hud/valet_panels.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/step.h"
#include "qlib/btConfig.h"
#include "scene/field_services.h"
#include "scene/graphic_records.h"
#include "scene/graphic_scopes.h"
#include "scene/has_3d.h"
#include "scene/render_state_guards.h"
#include "scene/screen_geometry.h"
#include "ui/widget/image_box.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::Interface {

namespace {

core::has_3d_t::implement_t* screen_overlays_layer_of(implement_t* i) {
    return i && i->stage ? i->stage->impl : nullptr;
}

core::view_t* screen_overlays_view_of(implement_t* i) {
    core::has_3d_t::implement_t* layer = screen_overlays_layer_of(i);
    return layer && layer->view ? layer->view.get() : nullptr;
}

bool screen_overlays_same(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Each colour channel times k, rounded to the nearest and kept within 0..255; alpha as it is.
D3DCOLOR scaled_colour(D3DCOLOR c, double k) {
    D3DCOLOR out = c & 0xFF000000;
    for (int shift : {16, 8, 0}) {
        const double v = std::trunc(k * double((c >> shift) & 0xFF) + 0.5);
        out |= D3DCOLOR(std::clamp(v, 0.0, 255.0)) << shift;
    }
    return out;
}

} // namespace

D3DCOLOR* base_ambient(implement_t* implement) {
    core::view_t* view = screen_overlays_view_of(implement);
    return view && view->loaded ? &view->loaded->ambient_colour() : nullptr;
}

D3DCOLOR* working_ambient(implement_t* implement) {
    core::view_t* view = screen_overlays_view_of(implement);
    return view && view->working ? &view->working->ambient_colour() : nullptr;
}

// ---- the sight ----

const std::array<uint16_t, 54>& scope_t::indices() {
    static const std::array<uint16_t, 54> list = [] {
        std::array<uint16_t, 54> out{};
        size_t n = 0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const auto a = uint16_t(4 * r + c);
                for (uint16_t k : {a, uint16_t(a + 1), uint16_t(a + 5), uint16_t(a + 5), uint16_t(a + 4), a})
                    out[n++] = k;
            }
        return out;
    }();
    return list;
}

scope_t::scope_t(implement_t* implement, int32_t size_kind, bool at_once)
    : draw::node_t(draw::priority_id(draw_priority), 0.0f), advancer::node_t(0), implement(implement),
      hole(graphic::make_file_texture(u"battle\\hole")), fade(at_once ? 1.0 : 0.0), size_kind(size_kind) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            grid[size_t(4 * r + c)] =
                vertex_t{0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFF, c < 2 ? 0.0f : 1.0f, r < 2 ? 0.0f : 1.0f};
    struct size_class_t {
        double base;
        float width, height, anchor;
    };
    static constexpr size_class_t classes[5] = {{80.0, 1.0f, 1.0f, 0.43f},
                                                {140.0, 1.0f, 1.0f, 0.4475f},
                                                {200.0, 1.1f, 0.966f, 0.465f},
                                                {260.0, 1.2f, 0.933f, 0.4825f},
                                                {320.0, 1.3f, 0.9f, 0.5f}};
    const size_class_t& k = classes[std::clamp(size_kind, 0, 4)];
    const auto base = float(screen_geometry::interface_scale() * k.base);
    half_width = k.width * base;
    half_height = k.height * base;
    anchor_y = k.anchor;
    build_grid(grid, D3DXVECTOR2(0.0f, 0.0f));
}

void scope_t::build_grid(grid_t& vertices, const D3DXVECTOR2& offset) const {
    const RECT r = screen_geometry::layout_rect();
    const auto left = float(r.left), top = float(r.top), right = float(r.right), bottom = float(r.bottom);
    const float cx = left + (right - left) * anchor_x + offset.x;
    const float cy = top + (bottom - top) * anchor_y + offset.y;
    const float x1 = std::nearbyint(cx - half_width) - 0.5f, x2 = std::nearbyint(cx + half_width) - 0.5f;
    const float y1 = std::nearbyint(cy - half_height) - 0.5f, y2 = std::nearbyint(cy + half_height) - 0.5f;
    const float xs[4] = {std::min(x1, left - 0.5f), x1, x2, std::max(x2, right - 0.5f)};
    const float ys[4] = {std::min(y1, top - 0.5f), y1, y2, std::max(y2, bottom - 0.5f)};
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c) {
            vertices[size_t(4 * row + c)].x = xs[c];
            vertices[size_t(4 * row + c)].y = ys[row];
        }
}

void scope_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    while (!holders.empty() && holders.back().expired())
        holders.pop_back();
    const double dt = step_time(step);
    if (holders.empty()) {
        fade -= 3.0 * dt;
        if (fade <= 0.0)
            suicide();
    } else if (fade < 1.0) {
        fade = std::min(1.0, fade + 3.0 * dt);
    }
}

void scope_t::draw(const graphic::draw_context_t& context) {
    const double a = std::clamp(std::trunc(double(0x60) * fade * context.alpha), 0.0, 255.0);
    if (a <= 0.0)
        return;
    IDirect3DDevice9* device = graphic::device();
    if (!device)
        return;
    grid_t* chosen = &grid;
    const bool following = implement && implement->regard_idle();
    if (!following || shifted_grid) {
        if (!shifted_grid)
            shifted_grid = grid;
        const D3DXVECTOR2 offset = implement ? implement->regard_screen_offset() : D3DXVECTOR2(0.0f, 0.0f);
        if (offset.x != 0.0f || offset.y != 0.0f) {
            build_grid(*shifted_grid, offset);
            chosen = &*shifted_grid;
        } else if (following) {
            shifted_grid.reset();
        }
    }
    const D3DCOLOR colour = D3DCOLOR(a) << 24;
    for (vertex_t& v : *chosen)
        v.colour = colour;
    graphic::filter_scope_t filter(D3DTEXF_LINEAR);
    graphic::fvf_saver_t fvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    graphic::texture_stage_scope_t bound(&hole);
    // The picture's alpha and colour both take the vertex colour's, whatever the stage held before.
    graphic::texture_stage_state_saver_t colour_op(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    graphic::texture_stage_state_saver_t alpha_op(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    graphic::render_state_saver_t blending(D3DRS_ALPHABLENDENABLE, TRUE);
    graphic::render_state_saver_t source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    graphic::render_state_saver_t destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    graphic::render_state_saver_t operation(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 16, 18, indices().data(), D3DFMT_INDEX16,
                                   chosen->data(), sizeof(vertex_t));
}

// ---- the HUD's dimming ----

void loss_t::set(bool restore, bool jump) {
    if (restore)
        token.reset();
    if (!restore && !token) {
        token = std::make_shared<int32_t>(0);
        if (std::shared_ptr<cockpit_t> c = cockpit.lock(); c && c->implement)
            suppress_footer_hp(*c->implement, std::weak_ptr<void>(token));
    }
    if (jump)
        level = restore ? std::nextafter(1.0, 0.0) : std::numeric_limits<double>::min();
    apply();
}

void loss_t::apply() {
    const std::shared_ptr<cockpit_t> c = cockpit.lock();
    if (!c)
        return;
    auto hand = [this](has_update_loss_t* panel) {
        if (panel && panel->loss != level) {
            panel->loss = level;
            panel->update_loss();
        }
    };
    hand(c->pc_drawer.get());
    hand(c->mp_drawer.get());
    hand(c->tp_drawer.get());
    hand(c->dp_drawer.lock().get());
    for (const auto& [unit, weak] : c->valet_panels)
        hand(weak.lock().get());
}

void loss_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    const double dt = step_time(step);
    if (token) {
        if (level > 0.0)
            level = std::max(0.0, level - 2.0 * dt);
        apply();
        return;
    }
    if (level < 1.0)
        level += 2.0 * dt;
    if (level >= 1.0) {
        level = 1.0;
        apply();
        suicide();
        return;
    }
    apply();
}

// ---- the darkness ----

dark_t::dark_t(implement_t* implement, float level)
    : advancer::node_t(0), target(double(level)), implement(implement) {
    light.Type = D3DLIGHT_DIRECTIONAL;
}

void dark_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    timer += step_time(step);
    this->step();
}

void dark_t::step() {
    if (state == 0) {
        if (active) {
            if (timer < 0.75) {
                level = target * timer / 0.75;
            } else {
                timer = 0.0;
                state = 1;
                level = target;
            }
            apply_light();
            return;
        }
        timer = 0.0;
        state = 2;
    } else if (state == 1) {
        if (active) {
            apply_light();
            return;
        }
        timer = 0.0;
        state = 2;
    }
    if (state == 2) {
        if (timer < 1.5) {
            level = target * (1.0 - timer / 1.5);
        } else {
            timer = 0.0;
            state = 3;
            level = 0.0;
        }
        apply_light();
        return;
    }
    suicide();
}

void dark_t::apply_light() {
    if (!light_ready)
        return;
    core::has_3d_t::implement_t* layer = screen_overlays_layer_of(implement);
    core::view_t* view = screen_overlays_view_of(implement);
    core::field_view_t* working = view ? view->working.get() : nullptr;
    D3DCOLOR* base = base_ambient(implement);
    D3DCOLOR* effective = working_ambient(implement);
    if (level > 0.0) {
        bool changed = false;
        if (light_slot == -1 && layer) {
            light_slot = layer->find_free_light();
            changed = light_slot >= 0;
        }
        if (light_slot >= 0 && layer && working) {
            const D3DXVECTOR3 direction = graphic::transform_origin(
                core::view_snapshot.yaw, core::view_snapshot.pitch, -core::view_snapshot.distance);
            if (direction.x != light.Direction.x || direction.y != light.Direction.y ||
                direction.z != light.Direction.z) {
                light.Direction = direction;
                changed = true;
            }
            const float v = -float(level);
            const D3DCOLORVALUE dark{v, v, v, 0.0f};
            if (!screen_overlays_same(light.Ambient, dark)) {
                light.Diffuse = light.Ambient = dark;
                changed = true;
            }
            if (changed)
                layer->set_light(light_slot, light);
            working->light_used()[light_slot] = 1;
        }
        // From the base colour every time, so the darkness follows its level both ways.
        if (base && effective)
            *effective = scaled_colour(*base, 1.0 - level);
        return;
    }
    if (light_slot >= 0) {
        if (working)
            working->light_used()[light_slot] = 0;
        light_slot = -1;
    }
    if (base && effective)
        *effective = *base;
}

void dark_t::on_suicide(bool released_by_owner) {
    // A core that releases everything is going away with its stage: nothing is left to restore.
    if (!released_by_owner) {
        level = 0.0;
        apply_light();
    }
    light_ready = false;
}

// ---- the miasma ----

miasma_t::miasma_t()
    : advancer::node_t(0),
      image(std::make_shared<widget::image_box_t>(1301, D3DXVECTOR2(640.0f, 360.0f), 0.0, 1.0f)) {
    image->set_priority(draw::priority_id(3), 1.0f);
}

void miasma_t::set_level(int32_t level, bool jump) {
    const btConfig::entry_t* count = btConfig::at(53);
    const int32_t n = count ? count->as_int(0) : 0;
    const auto top = uint32_t(std::max(n - 1, 0));
    const uint32_t i = std::min(uint32_t(level), top);
    const btConfig::entry_t* entry = btConfig::at(55 + 3 * i);
    const double f = entry ? entry->as_double(0.0) : 0.0;
    opacity.set(truncated_int(f * 255.0), jump);
    changed = true;
    if (jump)
        apply();
}

void miasma_t::apply() {
    const int32_t shown = truncated_int(opacity.displayed);
    image->set_alpha(double(shown) / 255.0);
    changed = shown != opacity.target;
}

void miasma_t::advance(const inputter::state_t& step) {
    if (!live(step) || !changed)
        return;
    opacity.step(step_time(step) * 0.2);
    apply();
}

} // namespace quillon::Interface
