// Render-state guards: each reads one piece of device state when it is built, sets a new value only when
// the read succeeded, and writes the read value back when it ends. Also the world-transform operations and
// the texture-stage binding. Every guard talks to the device of D3DApplication.
#pragma once

#include "scene/graphic_records.h"

#include <memory>

namespace quillon::graphic {

// The device all graphic state goes to (null while none exists: every guard is then inert).
IDirect3DDevice9Ex* device();

class guard_t {
  public:
    guard_t() = default;
    guard_t(const guard_t&) = delete;
    guard_t& operator=(const guard_t&) = delete;
};

class render_state_saver_t : guard_t {
  public:
    // Saves only.
    explicit render_state_saver_t(D3DRENDERSTATETYPE type);
    render_state_saver_t(D3DRENDERSTATETYPE type, DWORD value);
    ~render_state_saver_t();

    D3DRENDERSTATETYPE type;
    DWORD saved = 0;
    bool valid = false;
};

class sampler_state_saver_t : guard_t {
  public:
    sampler_state_saver_t(DWORD sampler, D3DSAMPLERSTATETYPE type); // saves only
    sampler_state_saver_t(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    ~sampler_state_saver_t();

    D3DSAMPLERSTATETYPE type;
    DWORD sampler;
    DWORD saved = 0;
    bool valid = false;
};

class texture_stage_state_saver_t : guard_t {
  public:
    texture_stage_state_saver_t(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    ~texture_stage_state_saver_t();

    D3DTEXTURESTAGESTATETYPE type;
    DWORD stage;
    DWORD saved = 0;
    bool valid = false;
};

class fvf_saver_t : guard_t {
  public:
    fvf_saver_t(); // saves only
    explicit fvf_saver_t(DWORD fvf);
    ~fvf_saver_t();

    DWORD saved = 0;
    bool valid = false;
};

// Stage 0's texture: unbound, or bound to a texture holder's texture.
class texture_stage_scope_t : guard_t {
  public:
    texture_stage_scope_t();
    explicit texture_stage_scope_t(const std::shared_ptr<texture_t>* holder);
    ~texture_stage_scope_t();

    DWORD stage = 0;
    IDirect3DBaseTexture9* saved = nullptr;
    bool valid = false;
};

// Stream 0, unbound for the scope.
class stream_source_saver_t : guard_t {
  public:
    stream_source_saver_t();
    ~stream_source_saver_t();

    UINT stream = 0;
    IDirect3DVertexBuffer9* saved = nullptr;
    UINT offset = 0, stride = 0;
    bool valid = false;
};

// The index buffer, unbound for the scope.
class index_buffer_saver_t : guard_t {
  public:
    index_buffer_saver_t();
    ~index_buffer_saver_t();

    IDirect3DIndexBuffer9* saved = nullptr;
    bool valid = false;
};

// SRCBLEND, DESTBLEND and BLENDOP; the owner applies a preset after building it.
class blend_saver_t : guard_t {
  public:
    blend_saver_t();
    ~blend_saver_t();

    std::shared_ptr<raw_blend_t> saved;
    bool valid = false;
};

// The extended blend; the variant applies a blend-ex preset.
class blend_ex_saver_t : guard_t {
  public:
    blend_ex_saver_t();
    explicit blend_ex_saver_t(int preset);
    ~blend_ex_saver_t();

    std::shared_ptr<raw_blend_ex_t> saved;
    bool valid = false;
};

class light_saver_t : guard_t {
  public:
    explicit light_saver_t(DWORD index = 0);
    ~light_saver_t();

    DWORD index;
    std::shared_ptr<D3DLIGHT9> saved;
    bool valid = false;
};

class light_enable_saver_t : guard_t {
  public:
    explicit light_enable_saver_t(DWORD index = 0);
    ~light_enable_saver_t();

    DWORD index;
    BOOL saved = FALSE;
    bool valid = false;
};

// MINFILTER and MAGFILTER of sampler 0 set to one filter; MAGFILTER is restored first.
class filter_scope_t : guard_t {
  public:
    explicit filter_scope_t(DWORD filter);

    sampler_state_saver_t min;
    sampler_state_saver_t mag;
};

// The world transform, the identity for the scope.
class world_transform_saver_t : guard_t {
  public:
    world_transform_saver_t();
    ~world_transform_saver_t();

    matrix_ptr saved;
    bool valid = false;
};

// Sets a render state without saving it.
class render_state_setter_t {
  public:
    explicit render_state_setter_t(D3DRENDERSTATETYPE type) : type(type) {}
    void set(DWORD value) const;

    D3DRENDERSTATETYPE type;
};

class texture_stage_t {
  public:
    explicit texture_stage_t(DWORD stage = 0) : stage(stage) {}
    // Binds the holder's texture (loaded once), or nothing for a null holder.
    void set(const std::shared_ptr<texture_t>* holder) const;

    DWORD stage;
};

// Copies the matrix into D3DApplication's cached world matrix and sets the device's world transform: every
// world change of the scene goes through here.
void set_world_transform(const matrix_ptr& matrix);

// The origin transformed by T(0, 0, c) * Rx(b) * Ry(a) (a zero factor skipped): with a = yaw, b = pitch and
// c = -distance, a camera's eye offset from its target.
D3DXVECTOR3 transform_origin(float a, float b, float c);

} // namespace quillon::graphic
