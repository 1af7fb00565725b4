#include "scene/graphic_records.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "app/Settings.h"
#include "qlib/FileName.h"
#include "scene/render_state_guards.h"
#include "scene/screen_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quillon::graphic {

namespace {

// The picture folder (".png", then ".jpg").
constexpr int kPictureFolder = 17;

template <class T> std::shared_ptr<T> static_record(T* record) {
    return std::shared_ptr<T>(record, smart_ptr::no_deleter_t());
}

DWORD read_render_state(IDirect3DDevice9* d, D3DRENDERSTATETYPE state) {
    DWORD value = 0;
    if (d)
        d->GetRenderState(state, &value);
    return value;
}
DWORD read_stage_state(IDirect3DDevice9* d, DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    DWORD value = 0;
    if (d)
        d->GetTextureStageState(stage, type, &value);
    return value;
}

} // namespace

// ---- blend records ----

const std::array<std::shared_ptr<raw_blend_t>, 7>& blend_presets() {
    static const std::array<std::shared_ptr<raw_blend_t>, 7> presets = [] {
        static const DWORD table[7][3] = {
            {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
            {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
            {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},
            {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD},
            {D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, D3DBLENDOP_ADD},
            {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD},
            {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT},
        };
        std::array<std::shared_ptr<raw_blend_t>, 7> out;
        for (int i = 0; i < 7; ++i)
            out[i] = std::make_shared<raw_blend_t>(raw_blend_t{table[i][0], table[i][1], table[i][2], i});
        return out;
    }();
    return presets;
}

bool push_blend(std::shared_ptr<raw_blend_t>& slot) {
    IDirect3DDevice9* d = device();
    raw_blend_t read{read_render_state(d, D3DRS_SRCBLEND), read_render_state(d, D3DRS_DESTBLEND),
                     read_render_state(d, D3DRS_BLENDOP), -1};
    const auto& presets = blend_presets();
    for (int i = 1; i < 7; ++i) {
        const raw_blend_t& p = *presets[i];
        if (p.src_blend == read.src_blend && p.dest_blend == read.dest_blend && p.blend_op == read.blend_op) {
            slot = presets[i];
            return true;
        }
    }
    slot = std::make_shared<raw_blend_t>(read);
    return true;
}

void apply_blend(const raw_blend_t& blend) {
    if (IDirect3DDevice9* d = device()) {
        d->SetRenderState(D3DRS_SRCBLEND, blend.src_blend);
        d->SetRenderState(D3DRS_DESTBLEND, blend.dest_blend);
        d->SetRenderState(D3DRS_BLENDOP, blend.blend_op);
    }
}

void apply_blend_preset(int preset) {
    apply_blend(*blend_presets().at(preset));
}

bool raw_blend_ex_t::same_states(const raw_blend_ex_t& o) const {
    return (separate_alpha & 0xFF) == (o.separate_alpha & 0xFF) &&
           std::memcmp(&blend_op, &o.blend_op, 15 * sizeof(DWORD)) == 0;
}

bool raw_blend_ex_t::capture(std::shared_ptr<raw_blend_ex_t>& slot) {
    IDirect3DDevice9* d = device();
    raw_blend_ex_t r{};
    r.separate_alpha = read_render_state(d, D3DRS_SEPARATEALPHABLENDENABLE);
    r.blend_op = read_render_state(d, D3DRS_BLENDOP);
    r.src_blend = read_render_state(d, D3DRS_SRCBLEND);
    r.dest_blend = read_render_state(d, D3DRS_DESTBLEND);
    r.blend_op_alpha = read_render_state(d, D3DRS_BLENDOPALPHA);
    r.src_blend_alpha = read_render_state(d, D3DRS_SRCBLENDALPHA);
    r.dest_blend_alpha = read_render_state(d, D3DRS_DESTBLENDALPHA);
    r.texture_factor = read_render_state(d, D3DRS_TEXTUREFACTOR);
    r.stage1_result_arg = read_stage_state(d, 1, D3DTSS_RESULTARG);
    r.stage1_color_op = read_stage_state(d, 1, D3DTSS_COLOROP);
    r.stage1_color_arg1 = read_stage_state(d, 1, D3DTSS_COLORARG1);
    r.stage1_color_arg2 = read_stage_state(d, 1, D3DTSS_COLORARG2);
    r.stage1_alpha_op = read_stage_state(d, 1, D3DTSS_ALPHAOP);
    r.stage1_alpha_arg1 = read_stage_state(d, 1, D3DTSS_ALPHAARG1);
    r.stage2_color_op = read_stage_state(d, 2, D3DTSS_COLOROP);
    r.stage2_alpha_op = read_stage_state(d, 2, D3DTSS_ALPHAOP);
    r.preset = -1;
    find_blend_ex(slot, r);
    return true;
}

void raw_blend_ex_t::apply() const {
    IDirect3DDevice9* d = device();
    if (!d)
        return;
    d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, separate_alpha & 0xFF);
    d->SetRenderState(D3DRS_BLENDOP, blend_op);
    d->SetRenderState(D3DRS_SRCBLEND, src_blend);
    d->SetRenderState(D3DRS_DESTBLEND, dest_blend);
    d->SetRenderState(D3DRS_BLENDOPALPHA, blend_op_alpha);
    d->SetRenderState(D3DRS_SRCBLENDALPHA, src_blend_alpha);
    d->SetRenderState(D3DRS_DESTBLENDALPHA, dest_blend_alpha);
    d->SetRenderState(D3DRS_TEXTUREFACTOR, texture_factor);
    d->SetTextureStageState(1, D3DTSS_RESULTARG, stage1_result_arg);
    d->SetTextureStageState(1, D3DTSS_COLOROP, stage1_color_op);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, stage1_color_arg1);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, stage1_color_arg2);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, stage1_alpha_op);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, stage1_alpha_arg1);
    d->SetTextureStageState(2, D3DTSS_COLOROP, stage2_color_op);
    d->SetTextureStageState(2, D3DTSS_ALPHAOP, stage2_alpha_op);
}

std::shared_ptr<raw_blend_ex_t> make_blend_ex(int32_t preset, DWORD separate_alpha, DWORD blend_op,
                                              DWORD src_blend, DWORD dest_blend, DWORD blend_op_alpha,
                                              DWORD src_blend_alpha, DWORD dest_blend_alpha, DWORD color_op,
                                              DWORD color_arg1, DWORD color_arg2, DWORD alpha_op,
                                              DWORD alpha_arg1) {
    raw_blend_ex_t r{};
    r.separate_alpha = separate_alpha;
    r.blend_op = blend_op;
    r.src_blend = src_blend;
    r.dest_blend = dest_blend;
    r.blend_op_alpha = blend_op_alpha;
    r.src_blend_alpha = src_blend_alpha;
    r.dest_blend_alpha = dest_blend_alpha;
    r.texture_factor = 0xFFFFFFFF;
    r.stage1_result_arg = D3DTA_CURRENT;
    r.stage1_color_op = color_op;
    r.stage1_color_arg1 = color_arg1;
    r.stage1_color_arg2 = color_arg2;
    r.stage1_alpha_op = alpha_op;
    r.stage1_alpha_arg1 = alpha_arg1;
    r.stage2_color_op = D3DTOP_DISABLE;
    r.stage2_alpha_op = D3DTOP_DISABLE;
    r.preset = preset;
    return std::make_shared<raw_blend_ex_t>(r);
}

namespace {
std::shared_ptr<raw_blend_ex_t> ordinary_blend_ex(int32_t preset) {
    return make_blend_ex(preset, FALSE, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                         D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ZERO, D3DTOP_DISABLE, D3DTA_TEXTURE,
                         D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE);
}
} // namespace

const std::array<std::shared_ptr<raw_blend_ex_t>, 6>& blend_ex_presets() {
    static const std::array<std::shared_ptr<raw_blend_ex_t>, 6> presets = {
        ordinary_blend_ex(0),
        ordinary_blend_ex(1),
        make_blend_ex(2, FALSE, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, D3DBLEND_ONE,
                      D3DBLEND_ZERO, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE,
                      D3DTA_TEXTURE),
        make_blend_ex(3, TRUE, D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE,
                      D3DBLENDOP_REVSUBTRACT, D3DBLEND_ZERO, D3DBLEND_DESTALPHA, D3DTOP_DISABLE,
                      D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE),
        make_blend_ex(4, FALSE, D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, D3DBLENDOP_ADD,
                      D3DBLEND_ONE, D3DBLEND_ZERO, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT,
                      D3DTOP_DISABLE, D3DTA_TEXTURE),
        make_blend_ex(5, TRUE, D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD,
                      D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, D3DTOP_BLENDCURRENTALPHA, D3DTA_CURRENT,
                      D3DTA_TFACTOR, D3DTOP_SELECTARG1, D3DTA_CURRENT),
    };
    return presets;
}

void find_blend_ex(std::shared_ptr<raw_blend_ex_t>& slot, const raw_blend_ex_t& values) {
    const auto& presets = blend_ex_presets();
    for (size_t i = 1; i < presets.size(); ++i) {
        if (presets[i]->same_states(values)) {
            slot = presets[i];
            return;
        }
    }
    auto record = std::make_shared<raw_blend_ex_t>(values);
    record->preset = -1;
    slot = std::move(record);
}

std::shared_ptr<raw_blend_ex_t> default_blend_ex() {
    static raw_blend_ex_t record = *ordinary_blend_ex(1);
    static const std::shared_ptr<raw_blend_ex_t> shared = static_record(&record);
    return shared;
}

// ---- camera, perspective and defaults ----

std::shared_ptr<raw_camera_t> make_camera(float yaw, float pitch, float distance, float x, float y, float z) {
    return std::make_shared<raw_camera_t>(raw_camera_t{x, y, z, yaw, pitch, distance});
}

matrix_ptr identity_matrix() {
    static D3DXMATRIXA16 record = [] {
        D3DXMATRIXA16 m;
        D3DXMatrixIdentity(&m);
        return m;
    }();
    static const matrix_ptr shared = static_record(&record);
    return shared;
}

const float* identity_data() {
    return &identity_matrix()->_11;
}

std::shared_ptr<raw_camera_t> default_camera() {
    static raw_camera_t record{0.0f, 0.0f, 0.0f, 0.0f, 0.7853982f, 141.42136f};
    static const std::shared_ptr<raw_camera_t> shared = static_record(&record);
    return shared;
}

std::shared_ptr<_FLDPERS> default_perspective() {
    static _FLDPERS record{0.7853982f, 1.0f, 1.0f, 2000.0f};
    static const std::shared_ptr<_FLDPERS> shared = static_record(&record);
    return shared;
}

matrix_ptr default_view_matrix() {
    static D3DXMATRIXA16 record = [] {
        const raw_camera_t& c = *default_camera();
        D3DXVECTOR3 at(c.x, c.y, c.z);
        D3DXVECTOR3 eye = at + transform_origin(c.yaw, c.pitch, -c.distance);
        D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        D3DXMATRIXA16 m;
        D3DXMatrixLookAtLH(&m, &eye, &at, &up);
        return m;
    }();
    static const matrix_ptr shared = static_record(&record);
    return shared;
}

matrix_ptr default_projection_matrix() {
    static D3DXMATRIXA16 record = [] {
        const _FLDPERS& p = *default_perspective();
        D3DXMATRIXA16 m;
        D3DXMatrixPerspectiveFovLH(&m, p.fov, p.aspect, p.zn, p.zf);
        return m;
    }();
    static const matrix_ptr shared = static_record(&record);
    return shared;
}

std::shared_ptr<D3DLIGHT9> default_light() {
    static D3DLIGHT9 record = [] {
        D3DLIGHT9 l{};
        l.Type = D3DLIGHT_DIRECTIONAL;
        l.Direction = {0.0f, 1.0f, 0.0f};
        return l;
    }();
    static const std::shared_ptr<D3DLIGHT9> shared = static_record(&record);
    return shared;
}

std::shared_ptr<D3DMATERIAL9> default_material() {
    static D3DMATERIAL9 record = [] {
        D3DMATERIAL9 m{};
        m.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        m.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
        return m;
    }();
    static const std::shared_ptr<D3DMATERIAL9> shared = static_record(&record);
    return shared;
}

std::shared_ptr<D3DVIEWPORT9> screen_viewport() {
    static D3DVIEWPORT9 record = [] {
        SIZE s = screen_geometry::screen_size();
        return D3DVIEWPORT9{0, 0, (DWORD)s.cx, (DWORD)s.cy, 0.0f, 1.0f};
    }();
    static const std::shared_ptr<D3DVIEWPORT9> shared = static_record(&record);
    return shared;
}

std::shared_ptr<D3DVIEWPORT9> cached_screen_viewport() {
    static const std::shared_ptr<D3DVIEWPORT9> cached = screen_viewport();
    return cached;
}

matrix_ptr make_translation(float x, float y) {
    if (x == 0.0f && y == 0.0f)
        return identity_matrix();
    auto m = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixTranslation(m.get(), x, y, 0.0f);
    return m;
}

// ---- copy-on-write ----

namespace {
template <class T> T* unique_record(std::shared_ptr<T>& slot) {
    if (!slot) {
        slot = std::make_shared<T>();
        return slot.get();
    }
    if (slot.use_count() == 1)
        return slot.get();
    slot = std::make_shared<T>(*slot);
    return slot.get();
}
} // namespace

raw_camera_t* unique_camera(std::shared_ptr<raw_camera_t>& slot) {
    return unique_record(slot);
}
_FLDPERS* unique_perspective(std::shared_ptr<_FLDPERS>& slot) {
    return unique_record(slot);
}
D3DLIGHT9* unique_light(std::shared_ptr<D3DLIGHT9>& slot) {
    return unique_record(slot);
}
D3DXMATRIXA16* unique_matrix(matrix_ptr& slot) {
    return unique_record(slot);
}

// ---- texture filters ----

namespace {
DWORD g_default_2d_filter = 0; // 0: not computed yet
}

DWORD default_2d_filter() {
    if (g_default_2d_filter == 0)
        g_default_2d_filter = screen_geometry::interface_scale() == 1.0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    return g_default_2d_filter;
}

void reset_default_2d_filter() {
    g_default_2d_filter = 0;
}

bool decompose(const matrix_ptr& matrix, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
               D3DXVECTOR3* translation) {
    if (matrix == identity_matrix()) {
        *scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
        *rotation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
        *translation = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return true;
    }
    if (!matrix)
        return false;
    return SUCCEEDED(D3DXMatrixDecompose(scale, rotation, translation, matrix.get()));
}

std::pair<DWORD, DWORD> choose_filter(DWORD explicit_filter, DWORD parent_filter, matrix_ptr& matrix) {
    if (explicit_filter != 0)
        return {parent_filter, explicit_filter};
    if (parent_filter > D3DTEXF_POINT)
        return {parent_filter, parent_filter};
    const matrix_ptr identity = identity_matrix();
    if (matrix == identity)
        return {parent_filter, D3DTEXF_POINT};
    if (matrix && std::memcmp(&matrix->_11, &identity->_11, 16 * sizeof(float)) == 0) {
        matrix = identity;
        return {parent_filter, D3DTEXF_POINT};
    }
    D3DXVECTOR3 scale, translation;
    D3DXQUATERNION rotation;
    if (!decompose(matrix, &scale, &rotation, &translation) || scale.x != 1.0f || scale.y != 1.0f ||
        scale.z != 1.0f)
        return {parent_filter, D3DTEXF_LINEAR};
    if (!(rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f && rotation.w == 1.0f))
        D3DXQuaternionNormalize(&rotation, &rotation);
    D3DXVECTOR3 axis;
    float angle = 0.0f;
    D3DXQuaternionToAxisAngle(&rotation, &axis, &angle);
    const bool straight = angle == 0.0f || std::fmod(angle, 6.2831855f) == 0.0f;
    return {parent_filter, straight ? (DWORD)D3DTEXF_POINT : (DWORD)D3DTEXF_LINEAR};
}

void set_texture_filters(DWORD min_value, DWORD mag_value, DWORD last_sampler) {
    IDirect3DDevice9* d = device();
    if (!d)
        return;
    auto filter_of = [](DWORD v) -> DWORD {
        return v == 0 ? D3DTEXF_POINT : v == 1 ? D3DTEXF_LINEAR : D3DTEXF_ANISOTROPIC;
    };
    auto level_of = [](DWORD v) -> DWORD { return v >= 2 ? 1u << std::min<DWORD>(v - 1, 16) : 1u; };
    const DWORD anisotropy = std::max(level_of(min_value), level_of(mag_value));
    for (DWORD s = 0; s <= last_sampler; ++s) {
        d->SetSamplerState(s, D3DSAMP_MINFILTER, filter_of(min_value));
        d->SetSamplerState(s, D3DSAMP_MAGFILTER, filter_of(mag_value));
        d->SetSamplerState(s, D3DSAMP_MAXANISOTROPY, anisotropy);
    }
}

// ---- textures ----

int32_t texture_t::prepare() {
    if (state == 0) {
        acquire();
        if (texture && texture->texture()) {
            state = 1;
        } else {
            texture.reset();
            state = -1;
        }
    }
    return state;
}

void file_texture_t::acquire() {
    CriticalSectionLock lock(GraphicsLock());
    const int32_t saved = TextureMipLevels;
    TextureMipLevels = g_settings.mipMap ? mip_levels : 1;
    const WCHAR* path = name.empty() ? u"" : CreateFileName(kPictureFolder, name.c_str());
    D3DTexture* loaded = nullptr;
    if (SUCCEEDED(D3DTexture::Acquire(path, &loaded)) && loaded)
        texture = make_texture_ptr(loaded, true);
    TextureMipLevels = saved;
}

std::shared_ptr<file_texture_t> make_file_texture(const WCHAR* name) {
    return std::make_shared<file_texture_t>(basic_string_t<WCHAR>(name));
}

std::shared_ptr<D3DTexture> make_texture_ptr(D3DTexture* texture, bool release) {
    return std::shared_ptr<D3DTexture>(texture, smart_ptr::releaser_t{release});
}

// ---- copy_strided ----

void copy_strided(void* destination, const void* source, size_t count, size_t destination_stride,
                  size_t source_stride, size_t element_size) {
    if (destination == source || count == 0)
        return;
    if (destination_stride == element_size && source_stride == element_size) {
        std::memmove(destination, source, count * element_size);
        return;
    }
    const size_t m = std::min(destination_stride, element_size);
    const size_t k = std::min(source_stride, m);
    const auto* src = static_cast<const uint8_t*>(source);
    auto* dst = static_cast<uint8_t*>(destination);
    // Overlapping arrays read from a copy of the source, as if through a temporary.
    const size_t source_extent = (count - 1) * source_stride + k;
    const size_t destination_extent = (count - 1) * destination_stride + m;
    std::vector<uint8_t> temporary;
    if (src < dst + destination_extent && dst < src + source_extent) {
        temporary.assign(src, src + source_extent);
        src = temporary.data();
    }
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(dst, src, k);
        std::memset(dst + k, 0, m - k);
        dst += destination_stride;
        src += source_stride;
    }
}

} // namespace quillon::graphic
