#include "battle/interface/hud/arrow_t.h"

#include "app/D3DApplication.h"
#include "battle/interface/interface_t.h"
#include "scene/graphic_records.h"
#include "scene/has_3d.h"
#include "scene/render_state_guards.h"
#include "scene/screen_geometry.h"

#include <algorithm>
#include <cmath>

namespace quillon::Interface {

namespace {

constexpr int kSteps = arrow_t::samples - 1; // 30 segments

// y = a x^2 + b x + c through three points, by Gaussian elimination with partial pivoting.
struct parabola_t {
    float a = 0, b = 0, c = 0;
    float at(float x) const { return (a * x + b) * x + c; }
};

parabola_t arrow_t_solve(const float xs[3], const float ys[3]) {
    float m[3][4];
    for (int r = 0; r < 3; ++r) {
        m[r][0] = xs[r] * xs[r];
        m[r][1] = xs[r];
        m[r][2] = 1.0f;
        m[r][3] = ys[r];
    }
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                pivot = r;
        if (pivot != col)
            for (int k = 0; k < 4; ++k)
                std::swap(m[col][k], m[pivot][k]);
        if (m[col][col] == 0.0f)
            continue;
        for (int r = col + 1; r < 3; ++r) {
            const float f = m[r][col] / m[col][col];
            for (int k = col; k < 4; ++k)
                m[r][k] -= f * m[col][k];
        }
    }
    float x[3] = {0, 0, 0};
    for (int r = 2; r >= 0; --r) {
        float sum = m[r][3];
        for (int k = r + 1; k < 3; ++k)
            sum -= m[r][k] * x[k];
        x[r] = m[r][r] != 0.0f ? sum / m[r][r] : 0.0f;
    }
    return parabola_t{x[0], x[1], x[2]};
}

bool arrow_t_finite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

int32_t arrow_t::head_index(float length, float steepness) {
    const float n = std::trunc(2500.0f / (std::sqrt(steepness) + 1.0f) / length / 30.0f);
    const int32_t count = std::isfinite(n) ? int32_t(std::clamp(n, 1.0f, 1e6f)) : 1000000;
    return std::max(1, kSteps - count);
}

arrow_t::arrow_t(D3DCOLOR colour, const D3DXVECTOR3& from, const D3DXVECTOR3& to, float height)
    : render::node_t(1.0f), fill_colour((colour & 0x00FFFFFFu) | ((colour >> 1) & 0x7F000000u)),
      outline_colour(((colour >> 1) & 0x007F7F7Fu) | 0xFF000000u) {
    const D3DXVECTOR3 d = to - from;
    const float len = D3DXVec3Length(&d);
    // Coinciding ends have no direction and no shaft: no geometry at all.
    if (!(len >= 1e-4f) || !std::isfinite(len) || !arrow_t_finite(from) || !std::isfinite(height))
        return;
    const bool along_z = std::fabs(d.z) > 3.0f * std::fabs(d.x);
    const bool z_positive = d.z > 0.0f;
    // The arc over the ground distance s, solved in s + 1 so that the first pivot is never 0.
    const float xs[3] = {1.0f, len / 2.0f + 1.0f, len + 1.0f};
    const float ys[3] = {0.0f, d.y / 2.0f + height, d.y};
    const parabola_t arc = arrow_t_solve(xs, ys);
    auto y_at = [&](float s) { return arc.at(s + 1.0f); };
    const float delta = std::fabs(y_at(len * 30.1f / 30.0f) - y_at(len * 29.9f / 30.0f));
    head = head_index(len, std::atan2(delta, 0.2f));

    IDirect3DDevice9* device = graphic::device();
    D3DVIEWPORT9 viewport{};
    D3DMATRIX view_raw{}, projection_raw{};
    if (!device || FAILED(device->GetViewport(&viewport)) ||
        FAILED(device->GetTransform(D3DTS_VIEW, &view_raw)) ||
        FAILED(device->GetTransform(D3DTS_PROJECTION, &projection_raw)))
        return;
    const D3DXMATRIX view(view_raw), projection(projection_raw);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const float scale = float(screen_geometry::interface_scale());
    auto point = [&](float t) {
        return D3DXVECTOR3(from.x + t * d.x, from.y + y_at(t * len), from.z + t * d.z);
    };
    auto project = [&](const D3DXVECTOR3& world) {
        D3DXVECTOR3 out;
        D3DXVec3Project(&out, &world, &viewport, &projection, &view, &identity);
        return out;
    };
    auto unproject = [&](const D3DXVECTOR3& screen) {
        D3DXVECTOR3 out;
        D3DXVec3Unproject(&out, &screen, &viewport, &projection, &view, &identity);
        return out;
    };
    auto add_pair = [&](const D3DXVECTOR3& p, float theta, float factor) {
        const float h = scale * 10.0f * factor;
        const D3DXVECTOR3 a =
            unproject(D3DXVECTOR3(p.x + std::cos(theta) * h, p.y + std::sin(theta) * h, p.z));
        const D3DXVECTOR3 b =
            unproject(D3DXVECTOR3(p.x - std::cos(theta) * h, p.y - std::sin(theta) * h, p.z));
        bool a_first = true;
        if (along_z && a.x != b.x)
            a_first = z_positive ? a.x < b.x : a.x > b.x;
        const D3DXVECTOR3& first = a_first ? a : b;
        const D3DXVECTOR3& second = a_first ? b : a;
        front.push_back(vertex_t{first.x, first.y, first.z, fill_colour});
        front.push_back(vertex_t{second.x, second.y, second.z, fill_colour});
    };
    front.reserve(2 * (samples + 1));
    for (int i = 0; i <= kSteps; ++i) {
        const D3DXVECTOR3 p = project(point(float(i) / kSteps));
        const D3DXVECTOR3 before = project(point((float(i) - 0.1f) / kSteps));
        const D3DXVECTOR3 after = project(point((float(i) + 0.1f) / kSteps));
        const float theta = std::atan2(after.y - before.y, after.x - before.x) - 1.5707964f;
        float w =
            i <= head ? 0.95f * float(i) / float(head) : 2.95f * float(i - kSteps) / float(head - kSteps);
        w += 0.05f;
        add_pair(p, theta, w);
        if (i == head)
            add_pair(p, theta, 3.0f); // the barbs
    }
    back = front;
    for (vertex_t& v : back)
        v.colour = outline_colour;
    for (int i = 0; i <= kSteps; ++i) {
        if (i == head)
            continue; // between the shaft's end and the barbs
        const uint16_t k = uint16_t(2 * i);
        indices.insert(indices.end(), {k, uint16_t(k + 2), uint16_t(k + 1), uint16_t(k + 1), uint16_t(k + 2),
                                       uint16_t(k + 3)});
    }
    const size_t pairs = front.size() / 2;
    for (size_t k = pairs; k-- > 0;)
        outline.emplace_back(front[2 * k + 1].x, front[2 * k + 1].y, front[2 * k + 1].z);
    for (size_t k = 0; k < pairs; ++k)
        outline.emplace_back(front[2 * k].x, front[2 * k].y, front[2 * k].z);
    outline.push_back(outline.front());

    if (SUCCEEDED(D3DXCreateLine(device, &line)) && line) {
        line->SetAntialias(TRUE);
        line->SetWidth(scale * 1.5f);
    }
    D3DApplication::AddResetListener(&arrow_t::reset_listener, this);
}

arrow_t::~arrow_t() {
    D3DApplication::RemoveResetListener(&arrow_t::reset_listener, this);
    if (line)
        line->Release();
}

void arrow_t::reset_listener(int phase, int, void* user) {
    static_cast<arrow_t*>(user)->on_device(phase != 0);
}

void arrow_t::on_device(bool reset) {
    if (!line)
        return;
    if (reset)
        line->OnResetDevice();
    else
        line->OnLostDevice();
}

void arrow_t::render(const render::param_t& context) {
    if (context.pass != 7 || indices.empty())
        return;
    IDirect3DDevice9* d = graphic::device();
    if (!d)
        return;
    d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    graphic::fvf_saver_t fvf(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    graphic::texture_stage_scope_t no_texture;
    graphic::stream_source_saver_t no_stream;
    graphic::index_buffer_saver_t no_indices;
    graphic::world_transform_saver_t world;
    graphic::blend_saver_t blend;
    if (blend.valid)
        graphic::apply_blend_preset(1);
    graphic::blend_ex_saver_t blend_ex(1);
    graphic::render_state_saver_t blending(D3DRS_ALPHABLENDENABLE, TRUE);
    graphic::render_state_saver_t alpha_test(D3DRS_ALPHATESTENABLE, FALSE);
    graphic::render_state_saver_t depth(D3DRS_ZENABLE, TRUE);
    graphic::render_state_saver_t depth_write(D3DRS_ZWRITEENABLE, TRUE);
    graphic::render_state_saver_t depth_function(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    graphic::render_state_saver_t fog(D3DRS_FOGENABLE, FALSE);
    graphic::render_state_saver_t lighting(D3DRS_LIGHTING, FALSE);
    {
        graphic::render_state_saver_t cull(D3DRS_CULLMODE, D3DCULL_CW);
        d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(back.size()), UINT(indices.size() / 3),
                                  indices.data(), D3DFMT_INDEX16, back.data(), sizeof(vertex_t));
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(front.size()), UINT(indices.size() / 3),
                                  indices.data(), D3DFMT_INDEX16, front.data(), sizeof(vertex_t));
    }
    if (line) {
        D3DMATRIX view{}, projection{};
        d->GetTransform(D3DTS_VIEW, &view);
        d->GetTransform(D3DTS_PROJECTION, &projection);
        const D3DXMATRIX combined = D3DXMATRIX(view) * D3DXMATRIX(projection);
        graphic::render_state_saver_t no_depth(D3DRS_ZENABLE, FALSE);
        line->Begin();
        line->DrawTransform(outline.data(), DWORD(outline.size()), &combined, outline_colour);
        line->End();
    }
}

std::shared_ptr<arrow_t> implement_t::make_arrow(const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                                                 float height) {
    auto arrow = std::make_shared<arrow_t>(0xFFFF0000, from, to, height);
    if (stage && stage->impl)
        stage->impl->renders.weak_list_push_pruned(arrow);
    return arrow;
}

} // namespace quillon::Interface
