#include "battle/interface/hud/radar_t.h"

#include "battle/interface/actor/actor_t.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/step.h"
#include "qlib/btConfig.h"
#include "scene/graphic_records.h"
#include "scene/graphic_scopes.h"
#include "scene/render_state_guards.h"
#include "scene/screen_geometry.h"

#include <algorithm>
#include <cmath>

namespace quillon::Interface {

namespace {

constexpr radar_t::style_t styles[14] = {
    {0, 0.0f, 0, 0, false},
    {0xFF00FF00, 1.25f, 4, 1, false},
    {0xFFFFC000, 0.75f, 0, 2, false},
    {0xFF00FF00, 0.75f, 0, 2, false},
    {0xFF00FF00, 0.75f, 0, 3, false},
    {0x60FF8000, 0.75f, 0, 1, false},
    {0xFFFF8000, 0.75f, 0, 1, false},
    {0xFFFF0000, 0.75f, 0, 1, false},
    {0xFFFF0000, 0.75f, radar_t::no_ping_limit, 1, false},
    {0xFFFF0000, 0.75f, 0, 1, false},
    {0xFFFF0000, 2.0f, 0, 1, false},
    {0xFFFF0000, 3.0f, 0, 1, false},
    {0xFFFFFFFF, 0.75f, 0, 1, false},
    {0xFFFFFFFF, 1.25f, 4, 1, true},
};

// The UV rectangle (left, top, right, bottom) of the ring (0) and markers 1 to 3.
constexpr float pictures[4][4] = {
    {0.0f, 0.0f, 0.5f, 0.5f},
    {0.5f, 0.0f, 1.0f, 0.5f},
    {0.0f, 0.5f, 0.5f, 1.0f},
    {0.5f, 0.5f, 1.0f, 1.0f},
};

// The actor's radar kind when it has a style (0 otherwise, also for an expired actor).
int32_t radar_t_kind_of(const std::shared_ptr<actor_t>& actor) {
    if (!actor)
        return 0;
    const int32_t kind = actor->marker_state.kind;
    return radar_t::style_of(kind) ? kind : 0;
}

bool radar_t_finite(const D3DXVECTOR3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The actor's radar position, when it has one.
bool radar_t_position_of(actor_t& actor, D3DXVECTOR3& out) {
    const std::shared_ptr<const D3DXVECTOR3> p = actor.radar_position();
    if (!p || !radar_t_finite(*p))
        return false;
    out = *p;
    return true;
}

} // namespace

const radar_t::style_t* radar_t::style_of(int32_t kind) {
    return kind >= 1 && kind <= 13 ? &styles[kind] : nullptr;
}

radar_t::radar_t(implement_t* core)
    : draw::node_t(draw::priority_id(draw_priority), 1.0f), advancer::node_t(0), core(core),
      corner_zoom(btConfig::get_float_or(73, 5.0f)), max_zoom(btConfig::get_float_or(75, 8.0f)),
      fit_factor(btConfig::get_float_or(74, 0.75f)), texture(graphic::make_file_texture(u"battle\\radar")) {}

void radar_t::set_mode(int32_t m) {
    if (m == 0)
        m = 2;
    if (m == mode)
        return;
    const int32_t previous = mode;
    mode = m;
    if (m == 2) {
        zoom = corner_zoom;
    } else if (m == 3) {
        const stratum::grid_point size = battle_link().radar_floor_size();
        const float a = 1280.0f / float(size.x) * fit_factor;
        const float b = 720.0f / float(size.y) * fit_factor;
        zoom = std::nearbyint(std::min({a, b, max_zoom}));
    }
    if (previous == 1)
        battle_link().radar_refresh();
}

void radar_t::reset_pings(int32_t kind) {
    if (kind >= 0 && kind < int32_t(ping_counts.size()))
        ping_counts[size_t(kind)] = 0;
}

void radar_t::advance(const inputter::state_t& step) {
    if (hidden || !live(step))
        return;
    const double dt = step_time(step);
    cycle_time += dt;
    for (ping_t& ping : pings)
        ping.age += dt;
    pulse_time += dt;
}

void radar_t::quad(float left, float top, float right, float bottom, D3DCOLOR colour, int32_t picture) {
    const float* uv = pictures[picture];
    const auto n = uint16_t(vertices.size());
    vertices.push_back({left, top, 0.0f, 1.0f, colour, uv[0], uv[1]});
    vertices.push_back({right, top, 0.0f, 1.0f, colour, uv[2], uv[1]});
    vertices.push_back({left, bottom, 0.0f, 1.0f, colour, uv[0], uv[3]});
    vertices.push_back({right, bottom, 0.0f, 1.0f, colour, uv[2], uv[3]});
    for (uint16_t k : {0, 1, 3, 0, 2, 3})
        indices.push_back(uint16_t(n + k));
}

bool radar_t::build(float cell, float origin_x, float origin_y, int32_t width, int32_t height) {
    if (core && core->actors_revision != actors_version) {
        actors_version = core->actors_revision;
        actors.clear();
        for (const auto& [unit, actor] : core->actors)
            actors.push_back(actor);
        std::stable_sort(actors.begin(), actors.end(), [](const auto& a, const auto& b) {
            return radar_t_kind_of(a.lock()) < radar_t_kind_of(b.lock());
        });
    }
    const bool new_cycle = cycle_time >= 1.0;
    if (new_cycle)
        cycle_time = 0.0;
    vertices.clear();
    indices.clear();
    // A world point's screen centre: a cell is 5 world units, and the grid's row 0 is the far side.
    auto centre_of = [&](const D3DXVECTOR3& p) {
        const float gx = float(width) * 0.5f + p.x / 5.0f;
        const float gy = float(height - 1) - (float(height) * 0.5f + p.z / 5.0f);
        return D3DXVECTOR2((gx + 0.5f) * cell + origin_x, (gy + 0.5f) * cell + origin_y);
    };
    for (const std::weak_ptr<actor_t>& weak : actors) {
        const std::shared_ptr<actor_t> actor = weak.lock();
        const int32_t kind = radar_t_kind_of(actor);
        if (!kind || !actor->marker_state.visible)
            continue;
        std::vector<std::weak_ptr<void>>& tokens = actor->marker_state.radar_tokens;
        while (!tokens.empty() && tokens.back().expired())
            tokens.pop_back();
        if (!tokens.empty())
            continue;
        D3DXVECTOR3 position;
        if (!radar_t_position_of(*actor, position))
            continue;
        const style_t& s = styles[kind];
        D3DCOLOR colour = s.colour;
        if (s.pulse) {
            const double alpha = std::trunc(double(colour >> 24) * std::fabs(std::cos(3.0 * pulse_time)));
            colour = (D3DCOLOR(std::clamp(alpha, 0.0, 255.0)) << 24) | (colour & 0xFFFFFF);
        }
        const D3DXVECTOR2 c = centre_of(position);
        const float h = std::nearbyint(s.scale * 0.725f * cell);
        quad(c.x - h, c.y - h, c.x + h, c.y + h, colour, s.picture);
        int32_t& count = ping_counts[size_t(kind)];
        if (new_cycle && s.count != 0 && count < s.count) {
            if (s.count != no_ping_limit)
                ++count;
            pings.push_back(ping_t{actor, 0.0, position, &s});
        }
    }
    for (auto it = pings.begin(); it != pings.end();) {
        ping_t& ping = *it;
        if (ping.age >= 1.0) {
            it = pings.erase(it);
            continue;
        }
        if (const std::shared_ptr<actor_t> actor = ping.actor.lock())
            radar_t_position_of(*actor, ping.position);
        const double t = ping.age;
        const auto alpha = D3DCOLOR(std::clamp(std::trunc(192.0 - 160.0 * t * t), 0.0, 255.0));
        const D3DCOLOR colour = (alpha << 24) | (ping.style->colour & 0xFFFFFF);
        const float half = float((3.4 * t + 1.1) * ping.style->scale * 0.5 * cell);
        const D3DXVECTOR2 c = centre_of(ping.position);
        const float left = std::floor(c.x - half) - 0.5f, top = std::floor(c.y - half) - 0.5f;
        const float right = (mode == 3 ? std::ceil(c.x + half) : std::floor(c.x + half)) - 0.5f;
        const float bottom = (mode == 3 ? std::ceil(c.y + half) : std::floor(c.y + half)) - 0.5f;
        quad(left, top, right, bottom, colour, 0);
        ++it;
    }
    return !indices.empty();
}

void radar_t::draw(const graphic::draw_context_t&) {
    if (hidden || mode == 1)
        return;
    const bool centred = mode == 3;
    battle_link().radar_draw(zoom, centred);
    // The map's placement: against the right and bottom edges of the layout, or centred.
    const stratum::grid_point size = battle_link().radar_floor_size();
    const float cell = zoom * float(screen_geometry::interface_scale());
    const RECT screen = screen_geometry::layout_rect();
    const float d = centred ? 2.0f : 1.0f;
    const float origin_x =
        (float(screen.right - screen.left) - float(size.x) * cell) / d + float(screen.left);
    const float origin_y = (float(screen.bottom - screen.top) - float(size.y) * cell) / d + float(screen.top);
    if (!build(cell, origin_x, origin_y, size.x, size.y))
        return;
    IDirect3DDevice9* device = graphic::device();
    if (!device)
        return;
    graphic::fvf_saver_t fvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    graphic::sampler_state_saver_t min_filter(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    graphic::sampler_state_saver_t mag_filter(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    graphic::sampler_state_saver_t mip_filter(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    graphic::sampler_state_saver_t address_u(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    graphic::sampler_state_saver_t address_v(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    graphic::render_state_saver_t alpha_test(D3DRS_ALPHATESTENABLE, FALSE);
    graphic::render_state_saver_t blending(D3DRS_ALPHABLENDENABLE, TRUE);
    graphic::render_state_saver_t cull(D3DRS_CULLMODE, D3DCULL_NONE);
    graphic::texture_stage_scope_t bound(&texture);
    // The picture's alpha and colour both take the vertex colour's, whatever the stage held before.
    graphic::texture_stage_state_saver_t colour_op(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    graphic::texture_stage_state_saver_t alpha_op(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(vertices.size()), UINT(indices.size() / 3),
                                   indices.data(), D3DFMT_INDEX16, vertices.data(), sizeof(vertex_t));
}

} // namespace quillon::Interface
