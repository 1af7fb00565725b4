#include "battle/interface/actor/shape_t.h"

#include "battle/interface/actor/actor_table.h"
#include "battle/interface/puppet/model_t.h"
#include "graphics/mesh/D3DObject.h"
#include "graphics/mesh/Model.h"
#include "graphics/sprite/ISprite.h"
#include "qlib/HResult.h"
#include "qlib/log.h"
#include "scene/core.h"
#include "scene/graphic_records.h"
#include "scene/has_3d.h"
#include "scene/render_state_guards.h"
#include "scene/screen_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace quillon::Interface {

namespace {

constexpr float kShapeTDegree = 0.017453292f;

int shape_t_set_container_alpha(D3DObject*, D3DFrame*, D3DMesh* container, void* alpha) {
    D3DMesh::SetAlpha(container, *static_cast<const int32_t*>(alpha));
    return 1;
}

// The horizontal plane the model figures measure their size on, shared by all of them and rebuilt only
// when the height changes.
struct ground_cache_t {
    bool built = false;
    float height = 0.0f;
    D3DXPLANE plane{0, 1, 0, 0};
};
ground_cache_t& ground_cache() {
    static ground_cache_t cache;
    return cache;
}

std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

} // namespace

int32_t opacity_byte(double a) {
    const double v = std::trunc(a * 255.0 + 0.5);
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : int32_t(v);
}

// ---- sprite figures ----

sprite_shape_t::sprite_shape_t(const std::shared_ptr<sprite_shape_t>& self, core::core_t* core,
                               const actorinf_t& row, draw::priority_id priority)
    : base_scale(row.scale() * 0.575f) {
    char16_t name[261];
    char narrow_name[261];
    std::snprintf(narrow_name, sizeof narrow_name, "unit\\ch%03d", int(row.sprite_no()));
    size_t n = 0;
    for (; narrow_name[n] && n < 260; ++n)
        name[n] = char16_t(static_cast<unsigned char>(narrow_name[n]));
    name[n] = 0;
    sprite = ISprite::Create(name, 3);
    if (sprite) {
        for (const char* motion : {"STAND_1", "RUN_1", "BASIC_1"})
            if (sprite->GetAnimation(motion)) {
                sprite->SetAnimation(motion, 0x18, 0.0);
                break;
            }
        sprite->filter = 2;
        if (core && core->drawers)
            core->drawers->weak_list_push_pruned(self);
    }
    set_priority(priority, 1.0f);
}

sprite_shape_t::~sprite_shape_t() {
    delete sprite;
}

void sprite_shape_t::set_position(float px, float py) {
    if (!sprite)
        return;
    sprite->x = px;
    sprite->y = py;
    sprite->z = 0.0f;
}

void sprite_shape_t::set_scale(float s) {
    if (!sprite)
        return;
    sprite->scaleX = sprite->scaleY = s * base_scale;
}

void sprite_shape_t::set_alpha(double a) {
    if (!sprite)
        return;
    sprite->color = (sprite->color & 0x00FFFFFFu) | (uint32_t(opacity_byte(a)) << 24);
}

void sprite_shape_t::draw(const graphic::draw_context_t&) {
    if (!sprite || (sprite->color >> 24) == 0)
        return;
    sprite->flags |= 1u;
    sprite->Draw(true);
    sprite->flags &= ~1u;
}

// ---- model figures ----

model_shape_t::model_shape_t(const std::shared_ptr<model_shape_t>& self, const actorinf_t& row,
                             core::has_3d_t* layer)
    : base_scale(row.scale() * 0.75f) {
    D3DXMatrixIdentity(&matrix);
    // The loader chooses the mip levels of the model's textures by the "MipMap" setting.
    model = puppet::load_model(actor_model_path(row), 1, 0x110);
    if (!model)
        return;
    if (D3DObject* object = model->object) {
        const std::string object_name = object->fileName.empty() ? "(no name)" : narrow(object->fileName);
        for (const char* motion : {"STAND", "MOVE", "STOP"}) {
            const int index = object->FindAnimation(motion);
            const HRESULT hr = index < 0 ? E_FAIL : object->SetAnimation(0.0, index);
            if (SUCCEEDED(hr))
                break;
            log_print("%s: %s \"%s:%s\"", "D3DObject::SetAnimation", HResultName(hr), object_name.c_str(),
                      motion);
        }
    }
    model->flags &= uint8_t(~CModel::kDrawn);
    if (layer && layer->impl)
        layer->impl->renders.weak_list_push_pruned(self);
}

model_shape_t::~model_shape_t() {
    if (model)
        model->Release();
}

void model_shape_t::set_position(float px, float py) {
    x = px;
    y = py;
    const RECT layout = screen_geometry::layout_rect();
    const float top = float(layout.top), bottom = float(layout.bottom);
    const float t = bottom == top ? 1.0f : (py - top) / (bottom - top);
    tilt = (30.0f * t - 35.0f) * kShapeTDegree;
}

void model_shape_t::set_scale(float s) {
    scale = s;
}

void model_shape_t::set_alpha(double a) {
    alpha = opacity_byte(a);
}

void model_shape_t::prepare(const inputter::state_t&) {
    if (!model)
        return;
    IDirect3DDevice9* d = graphic::device();
    if (!d)
        return;
    graphic::world_transform_saver_t world;
    bool handed = false;
    D3DVIEWPORT9 viewport{};
    D3DMATRIX view_raw{}, projection_raw{};
    D3DXMATRIX inverse;
    D3DXVECTOR3 camera_scale, camera_translation;
    D3DXQUATERNION camera_rotation;
    if (SUCCEEDED(d->GetViewport(&viewport)) && SUCCEEDED(d->GetTransform(D3DTS_VIEW, &view_raw)) &&
        SUCCEEDED(d->GetTransform(D3DTS_PROJECTION, &projection_raw))) {
        const D3DXMATRIX view(view_raw), projection(projection_raw);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        if (D3DXMatrixInverse(&inverse, nullptr, &view) &&
            SUCCEEDED(D3DXMatrixDecompose(&camera_scale, &camera_rotation, &camera_translation, &inverse))) {
            const double u = screen_geometry::interface_scale();
            auto unproject = [&](float sx, float sy, float depth) {
                D3DXVECTOR3 out;
                const D3DXVECTOR3 in(sx, sy, depth);
                D3DXVec3Unproject(&out, &in, &viewport, &projection, &view, &identity);
                return out;
            };
            const D3DXVECTOR3 p1 = unproject(x, y, 0.9f);
            const RECT layout = screen_geometry::layout_rect();
            const LONG w = layout.right - layout.left, h = layout.bottom - layout.top;
            const float step = float(64.0 * u);
            const bool upright = h != 0 && double(w) / double(h) <= 16.0 / 9.0;
            const float qx = upright ? x : x - step, qy = upright ? y - step : y;
            ground_cache_t& ground = ground_cache();
            if (!ground.built || ground.height != p1.y) {
                const D3DXVECTOR3 normal(0.0f, 1.0f, 0.0f);
                D3DXPlaneFromPointNormal(&ground.plane, &p1, &normal);
                ground.height = p1.y;
                ground.built = true;
            }
            const D3DXVECTOR3 near_end = unproject(qx, qy, 0.0f), far_end = unproject(qx, qy, 1.0f);
            D3DXVECTOR3 p2;
            if (!D3DXPlaneIntersectLine(&p2, &ground.plane, &near_end, &far_end))
                p2 = far_end;
            const D3DXVECTOR3 between = p2 - p1;
            const float s = base_scale * scale * D3DXVec3Length(&between) / float(u);
            D3DXMATRIX m, turn, lean, rotation, to;
            D3DXMatrixScaling(&m, s, s, s);
            D3DXMatrixRotationY(&turn, 0.7853982f);
            D3DXMatrixRotationX(&lean, tilt);
            D3DXMatrixRotationQuaternion(&rotation, &camera_rotation);
            D3DXMatrixTranslation(&to, p1.x, p1.y, p1.z);
            m = m * turn * lean * rotation * to;
            if (!placed || m != matrix) {
                placed = true;
                matrix = m;
                model->SetMatrix(matrix);
                model->flags |= CModel::kDrawn;
                handed = true;
            }
        }
    }
    bool recoloured = false;
    if (alpha != applied_alpha) {
        applied_alpha = alpha;
        if (model->object) {
            int32_t value = applied_alpha;
            D3DObject::ForEachMeshContainer(model->object, model->object->root, &shape_t_set_container_alpha,
                                            &value);
        }
        recoloured = true;
    }
    if (handed || recoloured)
        model->Update(0.0, nullptr);
}

// ---- makers ----

std::shared_ptr<sprite_shape_t> make_sprite_shape(core::core_t* core, const actorinf_t& row,
                                                  draw::priority_id priority) {
    return pre_shared::make_pre_shared<sprite_shape_t>(core, row, priority);
}

std::shared_ptr<model_shape_t> make_model_shape(const actorinf_t& row, core::has_3d_t* layer) {
    return pre_shared::make_pre_shared<model_shape_t>(row, layer);
}

std::shared_ptr<shape_t> make_shape(core::core_t* core, core::has_3d_t* layer, const actorinf_t& row) {
    if (row.kind() == 'S')
        return make_sprite_shape(core, row, draw::priority_id(sprite_shape_t::hud_priority));
    if (row.kind() == 'M')
        return make_model_shape(row, layer);
    return nullptr;
}

} // namespace quillon::Interface
