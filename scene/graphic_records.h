// The small graphic records the scene hands around by shared pointer: blend states and their presets,
// cameras and perspectives, the shared static defaults (identity, view and projection matrices, light,
// material, screen viewport), copy-on-write, the texture-filter choice of a 2D node and the file texture.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "qlib/basic_string.h"
#include "qlib/noncopyable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

class D3DTexture;

namespace smart_ptr {
// Deleter of shared pointers to static records: nothing to free.
struct no_deleter_t {
    template <class T> void operator()(T*) const {}
};
// Deleter that gives up an intrusive reference (nothing when `release` is false).
struct releaser_t {
    bool release = true;
    template <class T> void operator()(T* p) const {
        if (release && p)
            p->Release();
    }
};
} // namespace smart_ptr

namespace quillon::graphic {

using matrix_ptr = std::shared_ptr<D3DXMATRIXA16>;

// ---- blend records ----

struct raw_blend_t {
    DWORD src_blend;
    DWORD dest_blend;
    DWORD blend_op;
    int32_t preset; // 0..6, or -1 for a combination that matches no preset
};

// Seven shared presets: 0 and 1 ordinary alpha, 2 additive, 3 darken by the source colour, 4 destination
// times its inverse, 5 multiply, 6 subtractive. Only 1..6 take part in matching.
const std::array<std::shared_ptr<raw_blend_t>, 7>& blend_presets();
// Reads SRCBLEND, DESTBLEND and BLENDOP and stores the matching preset or a new record; true.
bool push_blend(std::shared_ptr<raw_blend_t>& slot);
void apply_blend_preset(int preset);
void apply_blend(const raw_blend_t& blend);

// The extended blend: 8 render states and 8 texture-stage states of stages 1 and 2 (68 bytes).
struct raw_blend_ex_t {
    DWORD separate_alpha; // compared and applied as one byte
    DWORD blend_op, src_blend, dest_blend;
    DWORD blend_op_alpha, src_blend_alpha, dest_blend_alpha;
    DWORD texture_factor;
    DWORD stage1_result_arg, stage1_color_op, stage1_color_arg1, stage1_color_arg2;
    DWORD stage1_alpha_op, stage1_alpha_arg1;
    DWORD stage2_color_op, stage2_alpha_op;
    int32_t preset; // 0..5, or -1

    // Reads the 16 states and stores the matching preset or a new record; true.
    static bool capture(std::shared_ptr<raw_blend_ex_t>& slot);
    // Sets the 16 states in field order.
    void apply() const;
    // Equal in the separate-alpha byte and the 15 following words.
    bool same_states(const raw_blend_ex_t& other) const;
};
static_assert(sizeof(raw_blend_ex_t) == 68, "extended blend record layout");

// The column order of the preset table: separate alpha, BLENDOP, SRCBLEND, DESTBLEND, BLENDOPALPHA,
// SRCBLENDALPHA, DESTBLENDALPHA, stage-1 COLOROP, COLORARG1, COLORARG2, ALPHAOP, ALPHAARG1.
std::shared_ptr<raw_blend_ex_t> make_blend_ex(int32_t preset, DWORD separate_alpha, DWORD blend_op,
                                              DWORD src_blend, DWORD dest_blend, DWORD blend_op_alpha,
                                              DWORD src_blend_alpha, DWORD dest_blend_alpha, DWORD color_op,
                                              DWORD color_arg1, DWORD color_arg2, DWORD alpha_op,
                                              DWORD alpha_arg1);
// Six shared presets: 0 and 1 alpha, 2 additive, 3 subtractive, 4 destination times its inverse, 5
// multiply by the drawn colour faded towards white by its alpha.
const std::array<std::shared_ptr<raw_blend_ex_t>, 6>& blend_ex_presets();
// Stores the first preset (from 1) with equal states, else a new record with index -1.
void find_blend_ex(std::shared_ptr<raw_blend_ex_t>& slot, const raw_blend_ex_t& values);
// The static default record (preset 1's values, index 1).
std::shared_ptr<raw_blend_ex_t> default_blend_ex();

// ---- camera and perspective ----

struct raw_camera_t {
    float x, y, z;  // target
    float yaw;      // radians about the vertical axis
    float pitch;    // radians
    float distance; // from the target
};

// Vertical field of view (radians), aspect ratio, near and far planes.
struct _FLDPERS {
    float fov, aspect, zn, zf;
};

std::shared_ptr<raw_camera_t> make_camera(float yaw, float pitch, float distance, float x, float y, float z);

// ---- shared static defaults ----

matrix_ptr identity_matrix();
const float* identity_data();
matrix_ptr default_view_matrix();
matrix_ptr default_projection_matrix();
// Target (0, 0, 0), yaw 0, pitch pi/4, distance sqrt(20000): the eye at (0, 100, -100).
std::shared_ptr<raw_camera_t> default_camera();
// pi/4, 1.0, 1.0, 2000.0.
std::shared_ptr<_FLDPERS> default_perspective();
std::shared_ptr<D3DLIGHT9> default_light();
std::shared_ptr<D3DMATERIAL9> default_material();
// (0, 0, back-buffer size, 0, 1), made on first use.
std::shared_ptr<D3DVIEWPORT9> screen_viewport();
std::shared_ptr<D3DVIEWPORT9> cached_screen_viewport();
// A matrix translating by (x, y, 0), or the shared identity for (0, 0).
matrix_ptr make_translation(float x, float y);

// ---- copy-on-write ----

raw_camera_t* unique_camera(std::shared_ptr<raw_camera_t>& slot);
_FLDPERS* unique_perspective(std::shared_ptr<_FLDPERS>& slot);
D3DLIGHT9* unique_light(std::shared_ptr<D3DLIGHT9>& slot);
// An empty slot receives a new record whose contents the caller fills.
D3DXMATRIXA16* unique_matrix(matrix_ptr& slot);

// ---- texture filters ----

// POINT when the interface scale is exactly 1.0, else LINEAR; computed once.
DWORD default_2d_filter();
// Forgets the computed default (tests that change the screen size).
void reset_default_2d_filter();
// The shared identity answers (1, 1, 1), no rotation, no translation without computing.
bool decompose(const matrix_ptr& matrix, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
               D3DXVECTOR3* translation);
// (parent filter, chosen filter) for a node; a matrix equal to the identity by value is replaced by the
// shared identity.
std::pair<DWORD, DWORD> choose_filter(DWORD explicit_filter, DWORD parent_filter, matrix_ptr& matrix);
// MINFILTER and MAGFILTER of samplers 0..last (0 POINT, 1 LINEAR, 2 or more ANISOTROPIC) and
// MAXANISOTROPY.
void set_texture_filters(DWORD min_value, DWORD mag_value, DWORD last_sampler);

// ---- textures ----

class texture_t : noncopyable {
  public:
    virtual ~texture_t() = default;
    // Loads the device texture into `texture`.
    virtual void acquire() = 0;
    // Acquires once: state 0 untried, 1 ready, -1 failed (a load that gave no device texture is dropped).
    int32_t prepare();

    std::shared_ptr<D3DTexture> texture;
    int32_t state = 0;
};

// A texture of the picture folder by name (for example "battle\shadow").
class file_texture_t : public texture_t {
  public:
    explicit file_texture_t(const basic_string_t<WCHAR>& name) : name(name) {}
    // Under the graphics lock, with the loader's mip-level count set to ours (1 without "MipMap").
    void acquire() override;

    basic_string_t<WCHAR> name;
    int32_t mip_levels = 1;
};
std::shared_ptr<file_texture_t> make_file_texture(const WCHAR* name);

// A shared pointer over a counted texture whose deleter releases it (nothing with release false).
std::shared_ptr<D3DTexture> make_texture_ptr(D3DTexture* texture, bool release);

// Copies count elements between strided arrays: the first min(strides, size) bytes of each element, the
// rest of a destination element zeroed. Overlapping arrays behave as through a temporary.
void copy_strided(void* destination, const void* source, size_t count, size_t destination_stride,
                  size_t source_stride, size_t element_size);

} // namespace quillon::graphic
