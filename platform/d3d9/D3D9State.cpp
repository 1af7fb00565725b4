// The state shadow: every Set* compares, stores and marks a dirty group; every Get* reads the shadow. Render
// targets, transforms, lights, material, the three state tables, textures and vertex streams.
#include "platform/d3d9/D3D9Internal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>

namespace d3d9gl {

// ---- Targets
// --------------------------------------------------------------------------------------------------

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* target) {
    Guard guard(this);
    if (watching()) {
        noteCall(HashValues(0x51, index, target ? AsSurface(target)->serial() : 0));
        touchState(SG_ALL);
        if (recording())
            record([this, index, held = Held<IDirect3DSurface9>(target)] {
                SetRenderTarget(index, held.get());
            });
    }
    if (index != 0 || target == nullptr)
        return D3DERR_INVALIDCALL;
    Surface* s = AsSurface(target);
    if (!(s->desc().Usage & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    target->AddRef();
    // The generated programs saturate their output only for targets that do not.
    if (!renderTarget_ ||
        IsFloatTarget(AsSurface(renderTarget_)->desc().Format) != IsFloatTarget(s->desc().Format))
        dirty_ |= DG_PROGRAM;
    if (renderTarget_)
        renderTarget_->Release();
    renderTarget_ = target;
    // Setting a render target resets the viewport and scissor rectangle to the whole target.
    state_.viewport = {0, 0, s->desc().Width, s->desc().Height, 0.0f, 1.0f};
    state_.scissor = {0, 0, (LONG)s->desc().Width, (LONG)s->desc().Height};
    dirty_ |= DG_TARGETS | DG_VIEWPORT | DG_SCISSOR | DG_COLORMASK;
    ++uniformSerial_;
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** target) {
    Guard guard(this);
    if (target == nullptr || index != 0)
        return D3DERR_INVALIDCALL;
    *target = renderTarget_;
    if (!renderTarget_)
        return D3DERR_NOTFOUND;
    renderTarget_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    Guard guard(this);
    if (watching()) {
        noteCall(HashValues(0x52, surface ? AsSurface(surface)->serial() : 0));
        touchState(SG_BINDINGS);
        if (recording())
            record([this, held = Held<IDirect3DSurface9>(surface)] { SetDepthStencilSurface(held.get()); });
    }
    if (surface && AsSurface(surface)->kind() != Surface::Kind::DepthStencil)
        return D3DERR_INVALIDCALL;
    if (surface != depthStencil_)
        knownDepthStencil_ = {};
    if (surface)
        surface->AddRef();
    if (depthStencil_)
        depthStencil_->Release();
    depthStencil_ = surface;
    dirty_ |= DG_TARGETS;
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    Guard guard(this);
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    *surface = depthStencil_;
    if (!depthStencil_)
        return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    return D3D_OK;
}

// ---- Fixed-function state
// -------------------------------------------------------------------------------------

bool Device::applyRow(const StateRow& row, const char* prefix, DWORD* slot, uint32_t key, DWORD value,
                      DWORD defaultValue) {
    if (*slot == value)
        return false;
    tableHash_ += TableSlotHash(key, value) - TableSlotHash(key, *slot);
    *slot = value;
    if (row.handling == Handling::Translated) {
        dirty_ |= row.dirty;
        if (row.dirty & DG_UNIFORMS)
            ++uniformSerial_;
    } else if (row.handling == Handling::Unsupported && value != defaultValue) {
        LogUnsupportedOnce(std::string(prefix) + row.name);
    }
    return true;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    Guard guard(this);
    // The matrix's hash serves the call's fingerprint and, for the first world matrix, the state hash.
    const uint64_t matrixHash = matrix ? MatrixHash(*matrix) : 0;
    if (watching() && matrix) {
        noteCall(HashValues(0x53, state, matrixHash));
        if (recording())
            record([this, state, m = *matrix] { SetTransform(state, &m); });
    }
    if (matrix == nullptr)
        return D3DERR_INVALIDCALL;
    D3DMATRIX* slot = nullptr;
    if (state == D3DTS_VIEW)
        slot = &state_.view;
    else if (state == D3DTS_PROJECTION)
        slot = &state_.projection;
    else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
        slot = &state_.texture[state - D3DTS_TEXTURE0];
    else if (state >= 256 && state < 512) {
        slot = &state_.world[state - 256];
        // The blend worlds' hash covers the worlds up to the highest set, whatever their values.
        if (state - 256 + 1 > worldTop_) {
            worldTop_ = state - 256 + 1;
            touchState(SG_BLEND_WORLDS);
        }
    }
    if (slot == nullptr)
        return D3DERR_INVALIDCALL;
    if (std::memcmp(slot, matrix, sizeof *slot) != 0) {
        *slot = *matrix;
        // A draw call moves one matrix at a time: only its group is hashed again at the next draw, and only
        // when the matrix took another value.
        touchState(state == D3DTS_WORLD                 ? SG_WORLD
                   : state > D3DTS_WORLD && state < 512 ? SG_BLEND_WORLDS
                                                        : SG_MATRICES);
        if (state == D3DTS_VIEW || state == D3DTS_PROJECTION)
            rehashMatrix(state == D3DTS_VIEW ? 0 : 1, matrixHash);
        else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
            rehashMatrix(2 + (int)(state - D3DTS_TEXTURE0), matrixHash);
        else if (state == D3DTS_WORLD)
            worldHash_ = matrixHash;
        ++uniformSerial_;
        if (slot == &state_.world[0])
            ++worldSerial_;
        if (slot == &state_.world[0] || (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kFixedStages))
            ++drawMatrixSerial_;
    }
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    Guard guard(this);
    if (matrix == nullptr)
        return D3DERR_INVALIDCALL;
    if (state == D3DTS_VIEW)
        *matrix = state_.view;
    else if (state == D3DTS_PROJECTION)
        *matrix = state_.projection;
    else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
        *matrix = state_.texture[state - D3DTS_TEXTURE0];
    else if (state >= 256 && state < 512)
        *matrix = state_.world[state - 256];
    else
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    Guard guard(this);
    D3DMATRIX current{};
    if (matrix == nullptr || FAILED(GetTransform(state, &current)))
        return D3DERR_INVALIDCALL;
    D3DMATRIX product = MultiplyMatrices(*matrix, current);
    return SetTransform(state, &product);
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
    Guard guard(this);
    if (watching() && viewport) {
        noteCall(HashValues(0x54, *viewport));
        if (recording())
            record([this, v = *viewport] { SetViewport(&v); });
    }
    if (viewport == nullptr || viewport->Width == 0 || viewport->Height == 0)
        return D3DERR_INVALIDCALL;
    // MinZ and MaxZ are kept exactly as given (some callers use MaxZ 1000); only GL's range is clamped.
    if (std::memcmp(&state_.viewport, viewport, sizeof *viewport) == 0)
        return D3D_OK;
    state_.viewport = *viewport;
    touchState(SG_MISC);
    dirty_ |= DG_VIEWPORT;
    ++uniformSerial_;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
    Guard guard(this);
    if (viewport == nullptr)
        return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* material) {
    Guard guard(this);
    if (watching() && material) {
        noteCall(HashValues(0x55, *material));
        if (recording())
            record([this, m = *material] { SetMaterial(&m); });
    }
    if (material == nullptr)
        return D3DERR_INVALIDCALL;
    if (std::memcmp(&state_.material, material, sizeof *material) != 0) {
        state_.material = *material;
        touchState(SG_MISC);
        ++uniformSerial_;
    }
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material) {
    Guard guard(this);
    if (material == nullptr)
        return D3DERR_INVALIDCALL;
    *material = state_.material;
    return D3D_OK;
}

LightSlot* Device::findLight(DWORD index) {
    auto it = lights_.find(index);
    return it == lights_.end() ? nullptr : &it->second;
}

const LightSlot* Device::findLight(DWORD index) const {
    auto it = lights_.find(index);
    return it == lights_.end() ? nullptr : &it->second;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
    Guard guard(this);
    if (watching() && light) {
        noteCall(HashValues(0x56, index, *light));
        touchState(SG_LIGHTS);
        if (recording())
            record([this, index, l = *light] { SetLight(index, &l); });
    }
    if (light == nullptr || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    LightSlot& slot = lights_[index];
    slot.light = *light;
    dirty_ |= DG_PROGRAM;
    ++uniformSerial_;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
    Guard guard(this);
    const LightSlot* slot = findLight(index);
    if (light == nullptr || slot == nullptr)
        return D3DERR_INVALIDCALL;
    *light = slot->light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    Guard guard(this);
    if (watching()) {
        noteCall(HashValues(0x57, index, enable));
        touchState(SG_LIGHTS);
        if (recording())
            record([=, this] { LightEnable(index, enable); });
    }
    LightSlot* slot = findLight(index);
    if (slot == nullptr) {
        // Enabling a light never set gives Direct3D's default: white directional light along +z.
        LightSlot fresh{};
        fresh.light.Type = D3DLIGHT_DIRECTIONAL;
        fresh.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        fresh.light.Direction = {0.0f, 0.0f, 1.0f};
        slot = &(lights_[index] = fresh);
    }
    slot->enabled = enable != FALSE;
    dirty_ |= DG_PROGRAM;
    ++uniformSerial_;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
    Guard guard(this);
    const LightSlot* slot = findLight(index);
    if (enable == nullptr || slot == nullptr)
        return D3DERR_INVALIDCALL;
    *enable = slot->enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD index, const float* plane) {
    Guard guard(this);
    if (watching() && plane) {
        std::array<float, 4> p{plane[0], plane[1], plane[2], plane[3]};
        noteCall(HashValues(0x58, index, p));
        if (recording())
            record([this, index, p] { SetClipPlane(index, p.data()); });
    }
    if (plane == nullptr || index >= D3DMAXUSERCLIPPLANES)
        return D3DERR_INVALIDCALL;
    if (std::memcmp(state_.clipPlanes[index], plane, sizeof(float) * 4) != 0) {
        std::memcpy(state_.clipPlanes[index], plane, sizeof(float) * 4);
        touchState(SG_MISC);
        ++uniformSerial_;
    }
    return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD index, float* plane) {
    Guard guard(this);
    if (plane == nullptr || index >= D3DMAXUSERCLIPPLANES)
        return D3DERR_INVALIDCALL;
    std::memcpy(plane, state_.clipPlanes[index], sizeof(float) * 4);
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    Guard guard(this);
    if (watching()) {
        noteCall(HashValues(0x59, state, value));
        if (recording())
            record([=, this] { SetRenderState(state, value); });
    }
    const StateRow* row = RenderStateRow(state);
    if (row == nullptr) {
        LogUnsupportedOnce("render state " + std::to_string((unsigned)state));
        return D3DERR_INVALIDCALL;
    }
    if (applyRow(*row, "D3DRS_", &state_.render[state], state, value, row->defaultValue)) {
        touchState(SG_RENDER);
        renderStamp_ = NewRenderStateStamp();
    }
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    Guard guard(this);
    if (value == nullptr || RenderStateRow(state) == nullptr)
        return D3DERR_INVALIDCALL;
    *value = state_.render[state];
    return D3D_OK;
}

uint64_t Device::GetRenderStateStamp() {
    Guard guard(this);
    return renderStamp_;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    Guard guard(this);
    if (texture == nullptr || stage >= kSamplers)
        return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    Guard guard(this);
    if (watching()) {
        noteCall(HashValues(0x5A, stage, texture ? AsTextureBase(texture)->frameContent.serial : 0));
        if (recording())
            record([this, stage, held = Held<IDirect3DBaseTexture9>(texture)] {
                SetTexture(stage, held.get());
            });
    }
    if (stage >= kSamplers)
        return D3DERR_INVALIDCALL;
    if (textures_[stage] == texture)
        return D3D_OK;
    touchState(SG_BINDINGS);
    if (texture)
        texture->AddRef();
    if (textures_[stage])
        textures_[stage]->Release();
    textures_[stage] = texture;
    texturesChanged_ = true;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    Guard guard(this);
    if (value == nullptr || stage >= kStages || StageStateRow(type) == nullptr)
        return D3DERR_INVALIDCALL;
    *value = state_.stage[stage][type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    Guard guard(this);
    if (watching()) {
        noteCall(HashValues(0x5B, stage, type, value));
        if (recording())
            record([=, this] { SetTextureStageState(stage, type, value); });
    }
    const StateRow* row = StageStateRow(type);
    if (stage >= kStages || row == nullptr) {
        LogUnsupportedOnce("texture stage state " + std::to_string((unsigned)type));
        return D3DERR_INVALIDCALL;
    }
    if (applyRow(*row, "D3DTSS_", &state_.stage[stage][type], kStageKeys + stage * kStageStates + type, value,
                 StageStateDefault(stage, type)))
        touchState(SG_STAGE);
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    Guard guard(this);
    if (value == nullptr || sampler >= kSamplers || SamplerStateRow(type) == nullptr)
        return D3DERR_INVALIDCALL;
    *value = state_.sampler[sampler][type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    Guard guard(this);
    if (watching()) {
        noteCall(HashValues(0x5C, sampler, type, value));
        if (recording())
            record([=, this] { SetSamplerState(sampler, type, value); });
    }
    const StateRow* row = SamplerStateRow(type);
    if (sampler >= kSamplers || row == nullptr) {
        LogUnsupportedOnce("sampler " + std::to_string(sampler) + " state " + std::to_string((unsigned)type));
        return D3DERR_INVALIDCALL;
    }
    // Only this sampler is sent to GL again.
    if (applyRow(*row, "D3DSAMP_", &state_.sampler[sampler][type],
                 kSamplerKeys + sampler * kSamplerStates + type, value, row->defaultValue)) {
        touchState(SG_SAMPLER);
        if (row->handling == Handling::Translated)
            samplerDirty_ |= 1u << sampler;
    }
    return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* rect) {
    Guard guard(this);
    if (watching() && rect) {
        noteCall(HashValues(0x5D, *rect));
        if (recording())
            record([this, r = *rect] { SetScissorRect(&r); });
    }
    if (rect == nullptr)
        return D3DERR_INVALIDCALL;
    if (std::memcmp(&state_.scissor, rect, sizeof *rect) != 0) {
        state_.scissor = *rect;
        touchState(SG_MISC);
        dirty_ |= DG_SCISSOR;
    }
    return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* rect) {
    Guard guard(this);
    if (rect == nullptr)
        return D3DERR_INVALIDCALL;
    *rect = state_.scissor;
    return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
    Guard guard(this);
    if (watching()) {
        auto* d = static_cast<VertexDeclaration*>(decl);
        noteCall(HashValues(0x5E, d ? d->serial : 0));
        if (recording())
            record([this, held = Held<VertexDeclaration>(d)] { SetVertexDeclaration(held.get()); });
    }
    auto* d = static_cast<VertexDeclaration*>(decl);
    if (d == decl_ && (d != nullptr || fvf_ == 0))
        return D3D_OK;
    touchState(SG_BINDINGS);
    if (d)
        d->AddRef();
    if (decl_)
        decl_->Release();
    decl_ = d;
    fvf_ = 0;
    vertexFormatChanged_ = true;
    return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) {
    Guard guard(this);
    if (decl == nullptr)
        return D3DERR_INVALIDCALL;
    *decl = decl_;
    if (decl_)
        decl_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
    Guard guard(this);
    if (watching()) {
        noteCall(HashValues(0x5F, fvf));
        if (recording())
            record([=, this] { SetFVF(fvf); });
    }
    if (decl_ == nullptr && fvf_ == fvf)
        return D3D_OK;
    touchState(SG_BINDINGS);
    if (decl_) {
        decl_->Release();
        decl_ = nullptr;
    }
    fvf_ = fvf;
    vertexFormatChanged_ = true;
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
    Guard guard(this);
    if (fvf == nullptr)
        return D3DERR_INVALIDCALL;
    *fvf = fvf_;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* data, UINT offset, UINT stride) {
    Guard guard(this);
    if (watching()) {
        auto* vb = static_cast<VertexBuffer*>(data);
        noteCall(HashValues(0x60, stream, vb ? vb->data().frameContent.serial : 0, offset, stride));
        if (recording())
            record([this, stream, held = Held<VertexBuffer>(vb), offset, stride] {
                SetStreamSource(stream, held.get(), offset, stride);
            });
    }
    if (stream != 0)
        return D3DERR_INVALIDCALL;
    auto* vb = static_cast<VertexBuffer*>(data);
    if (vb == stream0_ && offset == stream0Offset_ && stride == stream0Stride_)
        return D3D_OK;
    touchState(SG_BINDINGS);
    if (vb)
        vb->AddRef();
    if (stream0_)
        stream0_->Release();
    stream0_ = vb;
    stream0Offset_ = offset;
    stream0Stride_ = stride;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** data, UINT* offset, UINT* stride) {
    Guard guard(this);
    if (stream != 0 || data == nullptr || offset == nullptr || stride == nullptr)
        return D3DERR_INVALIDCALL;
    *data = stream0_;
    if (stream0_)
        stream0_->AddRef();
    *offset = stream0Offset_;
    *stride = stream0Stride_;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indices) {
    Guard guard(this);
    if (watching()) {
        auto* ib = static_cast<IndexBuffer*>(indices);
        noteCall(HashValues(0x61, ib ? ib->data().frameContent.serial : 0));
        if (recording())
            record([this, held = Held<IndexBuffer>(ib)] { SetIndices(held.get()); });
    }
    auto* ib = static_cast<IndexBuffer*>(indices);
    if (ib == indices_)
        return D3D_OK;
    touchState(SG_BINDINGS);
    if (ib)
        ib->AddRef();
    if (indices_)
        indices_->Release();
    indices_ = ib;
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** indices) {
    Guard guard(this);
    if (indices == nullptr)
        return D3DERR_INVALIDCALL;
    *indices = indices_;
    if (indices_)
        indices_->AddRef();
    return D3D_OK;
}

void Device::setProgramOverride(const ProgramOverride* program) {
    Guard guard(this);
    // An effect's pass draws with parameters the device does not see: the frame goes to GL as it comes.
    goLive();
    if (watching()) {
        noteCall(NewContentId());
        spoilDamage();
    }
    touchState(SG_BINDINGS);
    override_ = program;
    dirty_ |= DG_PROGRAM;
    ++uniformSerial_;
}

} // namespace d3d9gl

uint64_t NewRenderStateStamp() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
