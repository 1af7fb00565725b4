#include "script/scenario/SceneDraw.h"

#include "app/D3DApplication.h"
#include "app/D3DEffect.h"
#include "app/Process.h"
#include "effects/Effect.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectView.h"
#include "platform/win32/byteorder.h"
#include "qlib/HResult.h"
#include "qlib/log.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/SceneObjects.h"
#include "script/scenario/SceneRunners.h"
#include "script/scenario/ScenarioServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace scenario {
std::function<void()> drawManualOverlays;
} // namespace scenario

namespace {

constexpr float kWide = 1.7777778f;

void LogSetTexture(HRESULT hr) {
    if (FAILED(hr))
        quillon::log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
}

IDirect3DSurface9* SceneDrawLevelZero(D3DTexture* texture) {
    IDirect3DSurface9* surface = nullptr;
    if (texture && texture->texture() && !(texture->flags() & D3DTexture::kCube))
        static_cast<IDirect3DTexture9*>(texture->texture())->GetSurfaceLevel(0, &surface);
    return surface;
}

// A layer drawn as a mosaic gets a small render target covering its area, and a scale that enlarges it.
void PrepareMosaic(CLayer* layer) {
    if (layer->texture())
        return;
    if (layer->x < 0) {
        layer->areaWidth += layer->x;
        layer->x = 0;
    }
    if (layer->y < 0) {
        layer->areaHeight += layer->y;
        layer->y = 0;
    }
    const double s = scenario::InterfaceScale();
    const UINT w =
        (UINT)std::max(1.0, std::trunc(std::max(1.0, layer->areaWidth / (layer->mosaicFactor * s))));
    const UINT h =
        (UINT)std::max(1.0, std::trunc(std::max(1.0, layer->areaHeight / (layer->mosaicFactor * s))));
    const DWORD colour = layer->color;
    if (FAILED(layer->CreateTexture(w, h, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, false))) {
        layer->SetTexture(nullptr);
        return;
    }
    layer->color = colour;
    layer->width = (int32_t)w;
    layer->height = (int32_t)h;
    layer->pivotX = layer->pivotY = 0;
    layer->scaleX = layer->areaWidth / (float)w;
    layer->scaleY = layer->areaHeight / (float)h;
    layer->flags |= D3DPlane::kPlacementChanged | D3DPlane::kColorChanged;
}

// The second texture-coordinate set spans the mask's picture, widened to keep a 16:9 mask on other screens.
void MakeMaskCoords(CLayer* layer, D3DTexture* mask) {
    layer->maskCoordsState = 0;
    if (FAILED(layer->UseTwoTexCoords()) || layer->vertexCount() != 4 || layer->stride() != 36)
        return;
    const float mu = mask->width() ? (float)mask->pictureWidth() / (float)mask->width() : 1.0f;
    const float mv = mask->height() ? (float)mask->pictureHeight() / (float)mask->height() : 1.0f;
    float left = 0, right = mu, top = 0, bottom = mv;
    if (layer->mosaicFactor < 2) {
        const float r = (float)scenario::ScreenWidth() / (float)std::max(1, scenario::ScreenHeight());
        if (r > kWide) {
            const float e = (r / kWide - 1) * 0.5f;
            left -= e;
            right += e;
        } else if (r < kWide) {
            const float e = ((1 - r / kWide) * 0.5f) / r;
            top -= e;
            bottom += e;
        }
    }
    const float coords[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    std::vector<uint8_t>& v = layer->editableVertexCopy();
    for (int i = 0; i < 4; ++i) {
        put_le_f32(v.data() + (size_t)i * 36 + 28, coords[i][0]);
        put_le_f32(v.data() + (size_t)i * 36 + 32, coords[i][1]);
    }
    layer->flags |= D3DPlane::kPlacementChanged | D3DPlane::kColorChanged;
    layer->UpdateVertices(true);
    layer->maskCoordsState = -1;
}

DWORD ObjectColour(const ScenarioObject& o) {
    if (o.layer)
        return o.layer->color;
    if (o.sprite && o.sprite->sprite)
        return o.sprite->sprite->Colour();
    if (o.model)
        return (DWORD)std::clamp((int)std::trunc(o.model->alpha * 255), 0, 255) << 24;
    return 0xFFFFFFFFu;
}

void SetObjectAlpha(ScenarioObject& o, DWORD colour) {
    if (o.layer) {
        o.layer->color = colour;
        o.layer->flags |= D3DPlane::kAlphaChanged;
    } else if (o.sprite && o.sprite->sprite) {
        o.sprite->sprite->SetColour(colour);
    }
}

void DrawLayer(IDirect3DDevice9Ex* d, CLayer* layer, bool applyBlend) {
    if (layer->copyPending) {
        layer->copyPending = 0;
        if (layer->captureSource && layer->texture() && layer->texture()->texture())
            d->UpdateTexture(layer->captureSource->texture(), layer->texture()->texture());
    }
    HRESULT hr = E_FAIL;
    if (layer->mosaicFactor < 2) {
        hr = layer->Draw(applyBlend);
    } else if (layer->texture()) {
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* own = SceneDrawLevelZero(layer->texture());
        hr = own ? d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back) : E_FAIL;
        if (SUCCEEDED(hr)) {
            const RECT area{(LONG)layer->x, (LONG)layer->y, (LONG)(layer->x + layer->areaWidth),
                            (LONG)(layer->y + layer->areaHeight)};
            hr = d->StretchRect(back, &area, own, nullptr, D3DTEXF_POINT);
        }
        if (back)
            back->Release();
        if (own)
            own->Release();
        if (SUCCEEDED(hr)) {
            layer->filter = D3DTEXF_POINT;
            hr = layer->Draw(applyBlend);
        }
    }
    if (FAILED(hr)) {
        const float fill[4] = {layer->x, layer->y, layer->x + layer->areaWidth, layer->y + layer->areaHeight};
        D3D_ColorFill(fill, 0xFFFFFFFFu);
    }
}

void DrawObject(IDirect3DDevice9Ex* d, ScenarioObject& o) {
    const DWORD colour = ObjectColour(o);
    const int a = (int)(colour >> 24);
    const bool masked = o.texture != nullptr;
    bool effectBegun = false;
    bool applyBlend = true;
    // A mosaic needs its small render target whether or not a mask is drawn over it.
    if (o.layer && o.layer->mosaicFactor > 1)
        PrepareMosaic(o.layer);
    if (masked) {
        if (o.layer && o.layer->maskCoordsState > 0)
            MakeMaskCoords(o.layer, o.texture);
        d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, o.layer && o.layer->maskCoordsState != 0 ? 1 : 0);
        if (o.effect && o.effect->effect && o.technique) {
            // D3DEffect::Begin begins the effect itself (ending another active one).
            ID3DXEffect* e = o.effect->effect;
            e->SetTechnique(o.technique);
            if (SUCCEEDED(o.effect->Begin()) && SUCCEEDED(e->BeginPass(0))) {
                e->SetFloat(e->GetParameterByName(nullptr, "Smooth"), o.transitionValue);
                e->CommitChanges();
                effectBegun = true;
            } else {
                CriticalSectionLock lock(GraphicsLock());
                o.effect->End();
            }
        } else if (o.transitionValue < 0) {
            d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
            d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
            d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        } else {
            // A threshold wipe: the mask's alpha against a reference that follows the object's alpha. Alpha 0
            // would need a reference past the byte range: nothing of the object shows.
            const int reference = (int)std::trunc((1.0 - a / 255.0) * 256);
            if (reference > 255)
                return;
            d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
            d->SetRenderState(D3DRS_ALPHAREF, (DWORD)reference);
            d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
            d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
            d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
            d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
            SetObjectAlpha(o, colour | 0xFF000000u);
            applyBlend = false;
        }
        LogSetTexture(d->SetTexture(1, o.texture->texture()));
    }

    if (o.model) {
        o.model->DrawFrame();
        o.model->drawn = 1;
        if (D3DApplication* app = D3DApplication::Get()) {
            d->SetTransform(D3DTS_PROJECTION, &app->projection);
            d->SetTransform(D3DTS_VIEW, &app->view);
            d->SetTransform(D3DTS_WORLD, &app->world);
        }
    } else if (o.sprite && o.sprite->sprite) {
        o.sprite->sprite->Draw(false);
    } else if (o.layer) {
        DrawLayer(d, o.layer, applyBlend);
    }

    if (masked) {
        if (effectBegun) {
            o.effect->effect->EndPass();
            CriticalSectionLock lock(GraphicsLock());
            o.effect->End();
        } else {
            d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
            d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
            SetObjectAlpha(o, colour);
        }
        LogSetTexture(d->SetTexture(1, nullptr));
    }
}

void DrawCurtain() {
    using namespace scenario;
    if (curtainTime == 0 && !curtainClosing)
        return;
    float a = (float)(curtainTime * 2);
    if (curtainClosing)
        a = 1 - a;
    const DWORD colour = (DWORD)std::clamp((int)std::trunc(a * 255), 0, 255) << 24;
    IDirect3DDevice9Ex* d = D3DApplication::Get()->device;
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const float f = std::min(1.0f, 2 * a);
    const RECT r = InterfaceRect();
    const float w = (float)ScreenWidth(), h = (float)ScreenHeight();
    if (r.left > 0) {
        const float left[4] = {0, 0, r.left * f, h};
        const float right[4] = {w - (w - r.right) * f, 0, w, h};
        D3D_ColorFill(left, colour);
        D3D_ColorFill(right, colour);
    } else if (r.top > 0) {
        const float top[4] = {0, 0, w, r.top * f};
        const float bottom[4] = {0, h - (h - r.bottom) * f, w, h};
        D3D_ColorFill(top, colour);
        D3D_ColorFill(bottom, colour);
    }
}

void FullViewport(IDirect3DDevice9Ex* d) {
    IDirect3DSurface9* back = nullptr;
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        back->GetDesc(&desc);
        back->Release();
    }
    D3DVIEWPORT9 vp{0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    D3DApplication::Get()->SetViewport(&vp);
}

} // namespace

void DrawScene(float scale) {
    D3DApplication* app = D3DApplication::Get();
    if (!app || !app->device)
        return;
    IDirect3DDevice9Ex* d = app->device;

    // 1. The whole target, black.
    FullViewport(d);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);

    // 2. The scene beneath, or the background colour over the interface area.
    CProcess* beneath = nullptr;
    const auto& stack = GetProcessStack();
    for (size_t i = stack.size(); i-- > 0;) {
        CProcess* p = stack[i];
        if (p && p->drawEnabled_ && std::strcmp(p->GetName(), "Script") != 0 &&
            std::strcmp(p->GetName(), "SystemMenu") != 0) {
            beneath = p;
            break;
        }
    }
    if (beneath) {
        beneath->Draw();
    } else {
        const RECT r = scenario::InterfaceRect();
        D3DVIEWPORT9 vp{(DWORD)(r.left * scale),
                        (DWORD)(r.top * scale),
                        (DWORD)((r.right - r.left) * scale),
                        (DWORD)((r.bottom - r.top) * scale),
                        0.0f,
                        1.0f};
        app->SetViewport(&vp);
        d->Clear(0, nullptr, D3DCLEAR_TARGET, scenario::backgroundColour, 1.0f, 0);
    }

    // 3. The objects' states.
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    // 4. New motions show at once while skipping.
    SceneModelServices& live2d = GetSceneModelServices();
    const bool live2dRunning = live2d.running && live2d.running();
    if (live2dRunning && scenario::skipActive && live2d.stepOnceForSkip) {
        bool undrawn = false;
        for (auto& o : SceneObjects())
            undrawn = undrawn || (o->model && !o->model->drawn);
        if (undrawn)
            live2d.stepOnceForSkip();
    }

    // 5. and 6. The objects in order.
    SortSceneObjects();
    for (auto& o : SceneObjects()) {
        if (o->sprite && (!o->sprite->sprite || !o->sprite->sprite->Visible()))
            continue;
        DrawObject(d, *o);
    }

    // 7. Live2D's cleanup.
    if (live2dRunning && live2d.afterObjectsDrawn)
        live2d.afterObjectsDrawn();

    // 8. The effects of the scenario's layer.
    if (CEffectView* view = CEffectView::Get()) {
        view->Update();
        ApplyEffectLights();
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        CEffect::DrawLayer(5, kEffectMaskScenario);
        if (view->valid)
            view->valid = 0;
    } else {
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        CEffect::DrawLayer(5, kEffectMaskScenario);
    }

    // 9. and 10. Overlays and the curtain over the whole screen.
    FullViewport(d);
    if (scenario::drawManualOverlays)
        scenario::drawManualOverlays();
    DrawCurtain();
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

bool CrossFadeScene(float seconds) {
    DrawScene(1.0f);
    if (FAILED(CaptureToLayer(u"FADE", nullptr, 1.0f, 0)))
        return false;
    ScenarioObject* o = FindObjectByPrefix(u"FADE");
    if (!o || !o->layer)
        return false;
    o->priority = 199;
    TrackList tracks;
    tracks.emplace_back(Track::kAlpha, 0, (double)seconds);
    tracks.emplace_back(Track::kRemove, 0, 0.0);
    SetLayerTracks(o->layer, tracks, 0);
    return true;
}

namespace scenario {

void InstallSceneObjects() {
    ScenarioHooks& hooks = GetScenarioHooks();
    hooks.updateSceneObjects = &UpdateSceneObjects;
    hooks.drawScene = [] { DrawScene(1.0f); };
    RegisterLayerPictureRestore();
    SnapshotProbe probe;
    probe.sceneAnimating = &SceneObjectsAnimating;
    SetSnapshotProbe(probe);
}

} // namespace scenario
