#include "ui/menu2/DrawScopes.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"

namespace menu2 {

IDirect3DDevice9* ScopeDevice() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

// ---- single states ----

CRenderStateScope::CRenderStateScope(D3DRENDERSTATETYPE type) : type_(type) {
    if (IDirect3DDevice9* d = ScopeDevice())
        state_.saved = SUCCEEDED(d->GetRenderState(type, &state_.value));
}

CRenderStateScope::CRenderStateScope(D3DRENDERSTATETYPE type, DWORD value) : CRenderStateScope(type) {
    if (IDirect3DDevice9* d = ScopeDevice())
        d->SetRenderState(type, value);
}

CRenderStateScope::~CRenderStateScope() {
    if (state_.saved)
        if (IDirect3DDevice9* d = ScopeDevice())
            d->SetRenderState(type_, state_.value);
}

CSamplerStateScope::CSamplerStateScope(D3DSAMPLERSTATETYPE type, DWORD value) : type_(type) {
    if (IDirect3DDevice9* d = ScopeDevice()) {
        state_.saved = SUCCEEDED(d->GetSamplerState(0, type, &state_.value));
        d->SetSamplerState(0, type, value);
    }
}

CSamplerStateScope::~CSamplerStateScope() {
    if (state_.saved)
        if (IDirect3DDevice9* d = ScopeDevice())
            d->SetSamplerState(0, type_, state_.value);
}

CFilterScope::CFilterScope(int filter) {
    if (IDirect3DDevice9* d = ScopeDevice()) {
        min_.saved = SUCCEEDED(d->GetSamplerState(0, D3DSAMP_MINFILTER, &min_.value));
        mag_.saved = SUCCEEDED(d->GetSamplerState(0, D3DSAMP_MAGFILTER, &mag_.value));
        d->SetSamplerState(0, D3DSAMP_MINFILTER, DWORD(filter));
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, DWORD(filter));
    }
}

CFilterScope::~CFilterScope() {
    if (IDirect3DDevice9* d = ScopeDevice()) {
        if (mag_.saved)
            d->SetSamplerState(0, D3DSAMP_MAGFILTER, mag_.value);
        if (min_.saved)
            d->SetSamplerState(0, D3DSAMP_MINFILTER, min_.value);
    }
}

CTextureScope::CTextureScope() {
    if (IDirect3DDevice9* d = ScopeDevice())
        saved_ = SUCCEEDED(d->GetTexture(0, &texture_));
}

CTextureScope::~CTextureScope() {
    if (saved_)
        if (IDirect3DDevice9* d = ScopeDevice())
            d->SetTexture(0, texture_);
    if (texture_)
        texture_->Release();
}

CStreamScope::CStreamScope() {
    if (IDirect3DDevice9* d = ScopeDevice()) {
        saved_ = SUCCEEDED(d->GetStreamSource(0, &buffer_, &offset_, &stride_));
        d->SetStreamSource(0, nullptr, 0, 0);
    }
}

CStreamScope::~CStreamScope() {
    if (saved_)
        if (IDirect3DDevice9* d = ScopeDevice())
            d->SetStreamSource(0, buffer_, offset_, stride_);
    if (buffer_)
        buffer_->Release();
}

CIndexScope::CIndexScope() {
    if (IDirect3DDevice9* d = ScopeDevice()) {
        saved_ = SUCCEEDED(d->GetIndices(&buffer_));
        d->SetIndices(nullptr);
    }
}

CIndexScope::~CIndexScope() {
    if (saved_)
        if (IDirect3DDevice9* d = ScopeDevice())
            d->SetIndices(buffer_);
    if (buffer_)
        buffer_->Release();
}

CFvfScope::CFvfScope() {
    if (IDirect3DDevice9* d = ScopeDevice())
        fvf_.saved = SUCCEEDED(d->GetFVF(&fvf_.value));
}

CFvfScope::~CFvfScope() {
    if (fvf_.saved)
        if (IDirect3DDevice9* d = ScopeDevice())
            d->SetFVF(fvf_.value);
}

CDivisorScope::CDivisorScope() : divisor_(TextureSizeDivisor) {}
CDivisorScope::~CDivisorScope() {
    TextureSizeDivisor = divisor_ == 0 ? 1 : divisor_;
}

CQuadDepthScope::CQuadDepthScope() : depth_(ScreenQuadDepth) {}
CQuadDepthScope::CQuadDepthScope(float depth) : depth_(ScreenQuadDepth) {
    ScreenQuadDepth = depth;
}
CQuadDepthScope::~CQuadDepthScope() {
    ScreenQuadDepth = depth_;
}

CScissorRectScope::CScissorRectScope() {
    if (IDirect3DDevice9* d = ScopeDevice())
        rect_.saved = SUCCEEDED(d->GetScissorRect(&rect_.value));
}
CScissorRectScope::~CScissorRectScope() {
    if (rect_.saved)
        if (IDirect3DDevice9* d = ScopeDevice())
            d->SetScissorRect(&rect_.value);
}

// ---- 2D drawing ----

namespace {
struct StateValue {
    D3DRENDERSTATETYPE type;
    DWORD value;
};
constexpr StateValue k2DStates[CDraw2DScope::kStateCount] = {
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_ZENABLE, TRUE},
    {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_ZFUNC, D3DCMP_ALWAYS},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_SCISSORTESTENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_STENCILREF, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
};
} // namespace

CDraw2DScope::CDraw2DScope(bool filtered) : divisor_(TextureSizeDivisor) {
    IDirect3DDevice9* d = ScopeDevice();
    if (d) {
        for (int i = 0; i < kStateCount; ++i) {
            states_[i].saved = SUCCEEDED(d->GetRenderState(k2DStates[i].type, &states_[i].value));
            d->SetRenderState(k2DStates[i].type, k2DStates[i].value);
        }
        addressU_.saved = SUCCEEDED(d->GetSamplerState(0, D3DSAMP_ADDRESSU, &addressU_.value));
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        addressV_.saved = SUCCEEDED(d->GetSamplerState(0, D3DSAMP_ADDRESSV, &addressV_.value));
        d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    filter_.emplace(filtered ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    if (d) {
        streamSaved_ = SUCCEEDED(d->GetStreamSource(0, &stream_, &streamOffset_, &streamStride_));
        d->SetStreamSource(0, nullptr, 0, 0);
        indicesSaved_ = SUCCEEDED(d->GetIndices(&indices_));
        d->SetIndices(nullptr);
        textureSaved_ = SUCCEEDED(d->GetTexture(0, &texture_));
        fvf_.saved = SUCCEEDED(d->GetFVF(&fvf_.value));
    }
    TextureSizeDivisor = 1;
}

CDraw2DScope::~CDraw2DScope() {
    TextureSizeDivisor = divisor_ == 0 ? 1 : divisor_;
    IDirect3DDevice9* d = ScopeDevice();
    if (d && fvf_.saved)
        d->SetFVF(fvf_.value);
    if (d && textureSaved_)
        d->SetTexture(0, texture_);
    if (texture_)
        texture_->Release();
    if (d && indicesSaved_)
        d->SetIndices(indices_);
    if (indices_)
        indices_->Release();
    if (d && streamSaved_)
        d->SetStreamSource(0, stream_, streamOffset_, streamStride_);
    if (stream_)
        stream_->Release();
    filter_.reset();
    if (d) {
        if (addressV_.saved)
            d->SetSamplerState(0, D3DSAMP_ADDRESSV, addressV_.value);
        if (addressU_.saved)
            d->SetSamplerState(0, D3DSAMP_ADDRESSU, addressU_.value);
        for (int i = kStateCount - 1; i >= 0; --i)
            if (states_[i].saved)
                d->SetRenderState(k2DStates[i].type, states_[i].value);
    }
}

// ---- clipping ----

CClipScope::CClipScope(const RECT* rect) {
    if (rect)
        target_ = *rect;
    pending_ = true;
    IDirect3DDevice9* d = ScopeDevice();
    D3DApplication* app = D3DApplication::Get();
    if (d && app && (app->caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST)) {
        scissorEnable_.saved = SUCCEEDED(d->GetRenderState(D3DRS_SCISSORTESTENABLE, &scissorEnable_.value));
        if (scissorEnable_.saved)
            scissor_.saved = SUCCEEDED(d->GetScissorRect(&scissor_.value));
    }
    if (d)
        viewport_.saved = SUCCEEDED(d->GetViewport(&viewport_.value));
    Apply();
}

CClipScope::~CClipScope() {
    RestoreScissor();
    RestoreViewport();
}

void CClipScope::Apply() {
    if (!pending_)
        return;
    pending_ = false;
    ApplyNow();
}

void CClipScope::ApplyNow() {
    IDirect3DDevice9* d = ScopeDevice();
    if (!d)
        return;
    if (scissor_.saved && SUCCEEDED(d->SetScissorRect(&target_)) &&
        SUCCEEDED(d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE))) {
        scissorApplied_ = true;
        scissorActive_ = true;
        if (viewportApplied_)
            RestoreViewport();
        return;
    }
    if (!viewport_.saved)
        return;
    D3DVIEWPORT9 vp{};
    vp.X = DWORD(target_.left);
    vp.Y = DWORD(target_.top);
    vp.Width = DWORD(target_.right - target_.left);
    vp.Height = DWORD(target_.bottom - target_.top);
    vp.MinZ = 0.0f;
    vp.MaxZ = 1000.0f;
    if (SUCCEEDED(d->SetViewport(&vp))) {
        viewportApplied_ = true;
        if (scissorApplied_)
            RestoreScissor();
    }
}

void CClipScope::SetRect(const RECT* rect) {
    RestoreScissor();
    RestoreViewport();
    if (rect)
        target_ = *rect;
    pending_ = false;
    ApplyNow();
}

void CClipScope::RestoreScissor() {
    if (IDirect3DDevice9* d = ScopeDevice()) {
        if (scissor_.saved)
            d->SetScissorRect(&scissor_.value);
        if (scissorEnable_.saved)
            d->SetRenderState(D3DRS_SCISSORTESTENABLE, scissorEnable_.value);
    }
    scissorApplied_ = false;
    scissorActive_ = false;
}

void CClipScope::RestoreViewport() {
    if (viewport_.saved)
        if (IDirect3DDevice9* d = ScopeDevice())
            d->SetViewport(&viewport_.value);
    viewportApplied_ = false;
}

} // namespace menu2
