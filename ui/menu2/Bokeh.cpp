#include "ui/menu2/Bokeh.h"

#include "app/D3DApplication.h"
#include "qlib/HResult.h"
#include "qlib/log.h"
#include "scene/render_state_guards.h"
#include "scene/screen_geometry.h"
#include "ui/menu2/DrawScopes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace menu2 {

namespace {

struct tap_t {
    float dx, dy;
    D3DCOLOR color;
};

const std::array<tap_t, 9>& Taps() {
    static const std::array<tap_t, 9> taps = [] {
        const float s = float(quillon::screen_geometry::interface_scale());
        const float d = 1.25f * s, e = 2.5f * s;
        return std::array<tap_t, 9>{{{0, 0, 0xFFB2B2B2},
                                     {-d, -d, 0x3FFFFFFF},
                                     {d, -d, 0x3FFFFFFF},
                                     {-d, d, 0x3FFFFFFF},
                                     {d, d, 0x3FFFFFFF},
                                     {0, -e, 0x1FFFFFFF},
                                     {0, e, 0x1FFFFFFF},
                                     {-e, 0, 0x1FFFFFFF},
                                     {e, 0, 0x1FFFFFFF}}};
    }();
    return taps;
}

int TapAlpha(D3DCOLOR color, float opacity) {
    return std::clamp(int((color >> 24) * opacity), 0, 255);
}

bool ScissorSupported(IDirect3DDevice9* device) {
    static const bool supported = [device] {
        D3DCAPS9 caps{};
        return SUCCEEDED(device->GetDeviceCaps(&caps)) && (caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST) != 0;
    }();
    return supported;
}

std::weak_ptr<bokeh_t::shared_t>& CurrentShared() {
    static std::weak_ptr<bokeh_t::shared_t> current;
    return current;
}

struct vertex_t {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

} // namespace

void BokehTapAlphas(float opacity, int* centre, int* diagonal, int* straight) {
    *centre = TapAlpha(Taps()[0].color, opacity);
    *diagonal = TapAlpha(Taps()[1].color, opacity);
    *straight = TapAlpha(Taps()[5].color, opacity);
}

bokeh_t::shared_t::shared_t() {
    D3DApplication::AddResetListener(&shared_t::OnReset, this);
}

bokeh_t::shared_t::~shared_t() {
    D3DApplication::RemoveResetListener(&shared_t::OnReset, this);
    texture.reset();
}

void bokeh_t::shared_t::OnReset(int, int, void* self) {
    auto* s = static_cast<shared_t*>(self);
    s->texture.reset();
    s->dirty = true;
    s->neededWidth = s->neededHeight = 0;
}

bokeh_t::bokeh_t() {
    shared = CurrentShared().lock();
    if (!shared) {
        shared = std::make_shared<shared_t>();
        CurrentShared() = shared;
    }
}

bool bokeh_t::Draw(const RECT* rect, float opacity) {
    IDirect3DDevice9* device = ScopeDevice();
    if (!device || !rect)
        return false;
    IDirect3DSurface9* back = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back)
        return false;
    D3DSURFACE_DESC desc{};
    if (FAILED(back->GetDesc(&desc))) {
        back->Release();
        return false;
    }
    const LONG W = LONG(desc.Width), H = LONG(desc.Height);
    RECT clamped{std::clamp(rect->left, LONG(0), W), std::clamp(rect->top, LONG(0), H),
                 std::clamp(rect->right, LONG(0), W), std::clamp(rect->bottom, LONG(0), H)};
    const int hw = int(clamped.right - clamped.left) / 2, hh = int(clamped.bottom - clamped.top) / 2;
    if (hw <= 0 || hh <= 0) {
        back->Release();
        return false;
    }

    shared_t& s = *shared;
    if (!s.dirty && (hw > s.neededWidth || hh > s.neededHeight)) {
        s.neededWidth = std::max(s.neededWidth, hw);
        s.neededHeight = std::max(s.neededHeight, hh);
        if (!s.texture || int(s.texture->width()) < hw || int(s.texture->height()) < hh)
            s.dirty = true;
    }
    if (s.dirty) {
        s.dirty = false;
        s.neededWidth = hw;
        s.neededHeight = hh;
        s.texture.reset();
        UINT side = 512;
        while (side < UINT(std::max(hw, hh)))
            side *= 2;
        for (; side >= 32; side /= 2) {
            D3DTexture* made = nullptr;
            if (SUCCEEDED(D3DTexture::CreateNew(side, side, D3DUSAGE_RENDERTARGET, desc.Format,
                                                D3DPOOL_DEFAULT, &made)) &&
                made) {
                made->SetName(u"Bokeh");
                s.texture.reset(made, smart_ptr::t_releaser_t<D3DTexture>());
                break;
            }
        }
    }
    if (!s.texture || !s.texture->texture()) {
        back->Release();
        return false;
    }
    const bool scissor = ScissorSupported(device);
    const float scale = float(quillon::screen_geometry::interface_scale());
    const LONG r = LONG(std::ceil(4.0f * scale)) * (scissor ? 1 : -1);
    RECT source{std::clamp(clamped.left - r, LONG(0), W), std::clamp(clamped.top - r, LONG(0), H),
                std::clamp(clamped.right + r, LONG(0), W), std::clamp(clamped.bottom + r, LONG(0), H)};
    const LONG tw = LONG(s.texture->width()), th = LONG(s.texture->height());
    RECT destination{0, 0, std::min(tw, source.right - source.left),
                     std::min(th, source.bottom - source.top)};
    IDirect3DSurface9* level = nullptr;
    auto* texture2d = static_cast<IDirect3DTexture9*>(s.texture->texture());
    bool copied = false;
    if (destination.right > 0 && destination.bottom > 0 && SUCCEEDED(texture2d->GetSurfaceLevel(0, &level))) {
        copied = SUCCEEDED(device->StretchRect(back, &source, level, &destination, D3DTEXF_LINEAR));
        level->Release();
    }
    back->Release();
    if (!copied)
        return false;

    const float x0 = source.left - 0.5f, y0 = source.top - 0.5f, x1 = source.right - 0.5f,
                y1 = source.bottom - 0.5f;
    const float u1 = float(destination.right) / float(tw), v1 = float(destination.bottom) / float(th);
    static vertex_t vertices[54];
    const auto& taps = Taps();
    for (size_t t = 0; t < taps.size(); ++t) {
        const D3DCOLOR c = (D3DCOLOR(TapAlpha(taps[t].color, opacity)) << 24) | (taps[t].color & 0xFFFFFF);
        const float dx = taps[t].dx, dy = taps[t].dy;
        const vertex_t q[4] = {{x0 + dx, y0 + dy, 0, 1, c, 0, 0},
                               {x1 + dx, y0 + dy, 0, 1, c, u1, 0},
                               {x1 + dx, y1 + dy, 0, 1, c, u1, v1},
                               {x0 + dx, y1 + dy, 0, 1, c, 0, v1}};
        const int order[6] = {0, 1, 2, 2, 3, 0};
        for (int k = 0; k < 6; ++k)
            vertices[t * 6 + size_t(k)] = q[order[k]];
    }

    CTextureScope keepTexture;
    CFvfScope keepFvf;
    CSamplerStateScope mag(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), min(D3DSAMP_MINFILTER, D3DTEXF_LINEAR),
        mip(D3DSAMP_MIPFILTER, D3DTEXF_NONE), addressU(D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP),
        addressV(D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    CRenderStateScope cull(D3DRS_CULLMODE, D3DCULL_NONE), lighting(D3DRS_LIGHTING, FALSE),
        zEnable(D3DRS_ZENABLE, FALSE), zWrite(D3DRS_ZWRITEENABLE, FALSE), zFunc(D3DRS_ZFUNC, D3DCMP_ALWAYS),
        blend(D3DRS_ALPHABLENDENABLE, TRUE), src(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
        dst(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), op(D3DRS_BLENDOP, D3DBLENDOP_ADD),
        alphaTest(D3DRS_ALPHATESTENABLE, FALSE), scissorTest(D3DRS_SCISSORTESTENABLE, scissor ? TRUE : FALSE);
    // The taps' alphas only weigh when stage 0 modulates by the vertex colour, whatever the caller left
    // there.
    using stage_state_t = quillon::graphic::texture_stage_state_saver_t;
    stage_state_t colorOp(0, D3DTSS_COLOROP, D3DTOP_MODULATE), colorArg1(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
        colorArg2(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), alphaOp(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
        alphaArg1(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE), alphaArg2(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    const HRESULT hr = device->SetTexture(0, texture2d);
    if (FAILED(hr))
        quillon::log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
    std::optional<CScissorRectScope> clip;
    if (scissor) {
        clip.emplace();
        device->SetScissorRect(&clamped);
    }
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 18, vertices, sizeof(vertex_t));
    return true;
}

bool DrawBokeh(std::shared_ptr<bokeh_t>& slot, const RECT* rect, float opacity) {
    if (!slot)
        slot = std::make_shared<bokeh_t>();
    return slot->Draw(rect, opacity);
}

} // namespace menu2
