// One frame of a field: the render targets kept in line with the settings, the device and the record, then
// the reflection, under-water and main views, the background forms and the glare.
#include "app/D3DApplication.h"
#include "app/D3DEffect.h"
#include "app/D3DTexture.h"
#include "graphics/collision/Collision.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/field/FieldScenePass.h"
#include "graphics/field/FieldTargets.h"
#include "graphics/mesh/Model.h"
#include "graphics/text/XFileExtend.h"
#include "platform/win32/byteorder.h"
#include "qlib/FileName.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr float kFieldRenderPi = 3.14159265358979f;
constexpr uint32_t kFieldRenderWithoutPixelShaders = 0xCBFFF6DFu;
constexpr uint32_t kFieldRenderWithoutVertexShaders = 0xFBFFF6DFu;

UINT g_lastBase = 0;

D3DApplication* App() {
    return D3DApplication::Get();
}

bool FieldRenderDepthHasStencil(D3DApplication* app) {
    const D3DFORMAT f = app->presentParameters.AutoDepthStencilFormat;
    return f == D3DFMT_D15S1 || f == D3DFMT_D24S8 || f == D3DFMT_D24X4S4;
}

float FieldRenderAsFloat(DWORD bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

D3DXMATRIX FieldRenderMatrix(const D3DMATRIX& m) {
    D3DXMATRIX out;
    std::memcpy(&out, &m, sizeof out);
    return out;
}

// A render target of the back buffer's format named for the log, or null.
D3DTexture* MakeTarget(UINT width, UINT height, const char16_t* name) {
    D3DTexture* texture = nullptr;
    if (FAILED(D3DTexture::CreateNew(width, height, D3DUSAGE_RENDERTARGET,
                                     App()->presentParameters.BackBufferFormat, D3DPOOL_DEFAULT, &texture)) ||
        !texture) {
        if (texture)
            texture->Release();
        quillon::log_print_w(u"%s: the render target cannot be made.", name);
        return nullptr;
    }
    texture->SetName(name);
    return texture;
}

// Keeps the slot's target when it has the wanted size, else makes a new one; false when that fails.
bool KeepTarget(TextureRef& slot, UINT width, UINT height, const char16_t* name, bool square) {
    if (slot && slot->width() == width && (square || slot->height() == height))
        return true;
    slot.reset();
    slot = TextureRef::Adopt(MakeTarget(width, height, name));
    return bool(slot);
}

D3DTexture* LoadFieldPicture(const std::u16string& name) {
    if (name.empty())
        return nullptr;
    D3DTexture* texture = nullptr;
    if (FAILED(D3DTexture::Acquire(CreateFileName(21, name.c_str()), &texture))) {
        if (texture)
            texture->Release();
        return nullptr;
    }
    return texture;
}

// The field model's receivers in model space.
int ShadowBounds(CModel*, D3DFrame*, D3DMesh* container, CModelSubset* subset, void* user) {
    if (!subset)
        return 1;
    const int kind = subset->kind;
    if (!((kind >= 1 && kind <= 4) || kind == 7) || !subset->owned || !(subset->mask & kMaterialReceiver))
        return 1;
    auto* box = static_cast<D3DXVECTOR3*>(user);
    ID3DXMesh* mesh =
        container->pSkinInfo && container->bindPose ? container->bindPose : container->MeshData.pMesh;
    const uint8_t* v = nullptr;
    if (!mesh || FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v)))
        return 1;
    const DWORD n = mesh->GetNumVertices(), stride = mesh->GetNumBytesPerVertex();
    for (uint32_t i : subset->vertices) {
        if (i >= n)
            continue;
        const uint8_t* p = v + size_t(i) * stride;
        const D3DXVECTOR3 q(le_f32(p), le_f32(p + 4), le_f32(p + 8));
        box[0] = D3DXVECTOR3(std::min(box[0].x, q.x), std::min(box[0].y, q.y), std::min(box[0].z, q.z));
        box[1] = D3DXVECTOR3(std::max(box[1].x, q.x), std::max(box[1].y, q.y), std::max(box[1].z, q.z));
    }
    mesh->UnlockVertexBuffer();
    return 1;
}

int WalkFrames(CModel* model, D3DFrame* frame, ModelSubsetCallback callback, void* user) {
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling)) {
        int answer = callback(model, f, nullptr, nullptr, user);
        if (answer == 0)
            return 0;
        if (answer > 0) {
            for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
                D3DMesh* container = static_cast<D3DMesh*>(c);
                int a = callback(model, f, container, nullptr, user);
                if (a == 0)
                    return 0;
                if (a < 0)
                    continue;
                for (CModelSubset* s : container->subsets)
                    if (callback(model, f, container, s, user) == 0)
                        return 0;
            }
            if (WalkFrames(model, static_cast<D3DFrame*>(f->pFrameFirstChild), callback, user) == 0)
                return 0;
        }
    }
    return 1;
}

D3DCOLOR FieldRenderScaleColour(D3DCOLOR c, float b) {
    if (b == 1.0f)
        return c;
    D3DCOLOR out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= DWORD(FieldColourByte(float((c >> shift) & 0xFF) / 255.0f * b)) << shift;
    return out;
}

struct SkyVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

struct FieldRenderScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

struct LandVertex {
    float x, y, z, rhw;
    D3DCOLOR colour, specular;
    float u, v;
};

// The fog factor of depth w under the device's fog state; -1 without a fog mode.
float FogFactor(IDirect3DDevice9* device, float w) {
    DWORD mode = D3DFOG_NONE, density = 0, start = 0, end = 0;
    device->GetRenderState(D3DRS_FOGTABLEMODE, &mode);
    if (mode == D3DFOG_NONE)
        device->GetRenderState(D3DRS_FOGVERTEXMODE, &mode);
    device->GetRenderState(D3DRS_FOGDENSITY, &density);
    device->GetRenderState(D3DRS_FOGSTART, &start);
    device->GetRenderState(D3DRS_FOGEND, &end);
    float f;
    switch (mode) {
    case D3DFOG_EXP:
        f = 1.0f / std::pow(2.718282f, FieldRenderAsFloat(density) * w);
        break;
    case D3DFOG_EXP2:
        f = 1.0f / std::pow(2.718282f, (FieldRenderAsFloat(density) * w) * (FieldRenderAsFloat(density) * w));
        break;
    case D3DFOG_LINEAR:
        f = FieldRenderAsFloat(end) != FieldRenderAsFloat(start)
                ? (FieldRenderAsFloat(end) - w) / (FieldRenderAsFloat(end) - FieldRenderAsFloat(start))
                : 1.0f;
        break;
    default:
        return -1.0f;
    }
    return std::isfinite(f) ? std::max(0.0f, std::min(1.0f, f)) : 0.0f;
}

} // namespace

int ForEachModelSubset(CModel* model, ModelSubsetCallback callback, void* user) {
    if (!model || !model->object || !callback)
        return 1;
    return WalkFrames(model, model->object->root, callback, user);
}

int FieldShadowBoundsCallback(CModel* model, D3DFrame* frame, D3DMesh* container, CModelSubset* subset,
                              void* box) {
    return ShadowBounds(model, frame, container, subset, box);
}

void CFieldMap::PrepareTargets(_FLDPERS* record, CFieldMap* map) {
    D3DApplication* app = App();
    if (!app || !app->device || !record)
        return;
    FieldRenderState& state = FieldState();
    const FieldSettings settings = ReadFieldSettings();
    state.settings = settings;
    const UINT bw = app->presentParameters.BackBufferWidth, bh = app->presentParameters.BackBufferHeight;
    const FieldTargetSizes sizes =
        ComputeFieldTargetSizes(bw, bh, settings.reflectLevel, settings.fieldReduce);
    const bool baseChanged = sizes.base != g_lastBase;
    g_lastBase = sizes.base;
    TextureSizeDivisor = int32_t(sizes.divisor);
    uint32_t& flags = state.renderFlags;
    if (!D3DApplication::CanUseShaders())
        flags &= kFieldRenderWithoutPixelShaders;
    if (!D3DApplication::CanUseVertexShaders())
        flags &= kFieldRenderWithoutVertexShaders;
    if (!FieldRenderDepthHasStencil(app))
        flags &= ~uint32_t(kMaterialPocket | kMaterialClip);
    const bool views = settings.bump && settings.reflectLevel != 0;
    // Reflection with its sky.
    if (views && (flags & kMaterialReflect)) {
        if ((flags & kFieldSky) && !record->skyImage.empty() && !state.sky) {
            state.sky = TextureRef::Adopt(LoadFieldPicture(record->skyImage));
            if (!state.sky)
                flags &= ~uint32_t(kFieldSky);
        }
        if (!KeepTarget(state.reflect, sizes.reflect, sizes.reflect, u"REFLECT", true))
            flags &= ~uint32_t(kMaterialReflect);
    }
    if (!views || !(flags & kMaterialReflect)) {
        state.sky.reset();
        state.reflect.reset();
    }
    // Under water.
    if (views && (flags & kFieldUnder) && !KeepTarget(state.under, sizes.under, sizes.under, u"UNDER", true))
        flags &= ~uint32_t(kFieldUnder);
    if (!views || !(flags & kFieldUnder))
        state.under.reset();
    // Glare.
    if (record->glareCounts[0] == 0 || record->glareCounts[1] == 0)
        flags &= ~uint32_t(kFieldGlare);
    if (settings.glare && (flags & kFieldGlare)) {
        if (!KeepTarget(state.scene, bw, bh, u"SCENE", false) ||
            !KeepTarget(state.glare, sizes.glare, sizes.glare, u"GLARE", true))
            flags &= ~uint32_t(kFieldGlare);
    }
    if (!settings.glare || !(flags & kFieldGlare)) {
        state.scene.reset();
        state.glare.reset();
    }
    // Background picture.
    if ((flags & kFieldBackground) && !record->backgroundImage.empty() && !state.background) {
        state.background = TextureRef::Adopt(LoadFieldPicture(record->backgroundImage));
        if (!state.background)
            flags &= ~uint32_t(kFieldBackground);
    }
    // Shadow map.
    if (record->shadowMapValues[0] == 0.0f)
        flags &= ~uint32_t(kFieldShadow);
    if (settings.shadow && (flags & kFieldShadow)) {
        if (state.shadowMap && baseChanged) {
            state.shadowMap->Release();
            state.shadowMap.reset();
        }
        if (!state.shadowMap) {
            auto shadow = std::make_unique<ShadowMap>();
            D3DEffect* effect = nullptr;
            bool ok = SUCCEEDED(D3DEffect::Create(&effect, CreateFileName(12, u"ShadowMap"))) && effect;
            if (ok) {
                shadow->SetEffect(effect);
                effect->Release();
                ok = SUCCEEDED(shadow->Create(sizes.shadow, sizes.shadow));
            }
            if (ok) {
                D3DXVECTOR3 box[2] = {D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX),
                                      D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX)};
                CFieldMap* owner = map ? map : First();
                if (owner && owner->model)
                    ForEachModelSubset(owner->model, FieldShadowBoundsCallback, box);
                shadow->receiverMin = box[0];
                shadow->receiverMax = box[1];
                state.shadowMap = std::move(shadow);
            } else {
                shadow->Release();
                flags &= ~uint32_t(kFieldShadow);
            }
        }
        if (state.shadowMap) {
            state.shadowMap->darkness = record->shadowMapValues[0];
            state.shadowMap->bias = record->shadowMapValues[1];
        }
    } else if (state.shadowMap) {
        state.shadowMap->Release();
        state.shadowMap.reset();
    }
    // The field effect.
    const bool wanted = state.shadowMap || (settings.bump && (flags & kMaterialNormalMap));
    if (wanted && !state.effect && !state.effectRefused) {
        const LPCWSTR path = CreateFileName(12, u"NormalMap");
        D3DEffect* effect = D3DEffect::FindByPath(path);
        if (effect)
            effect->AddRef();
        else if (FAILED(D3DEffect::Create(&effect, path)))
            effect = nullptr;
        if (effect) {
            state.effect = std::make_unique<FieldEffect>(effect);
            effect->Release();
        } else {
            flags &= ~uint32_t(kMaterialNormalMap);
            state.effectRefused = true;
        }
    } else if (!wanted) {
        state.effect.reset();
    }
    if (state.effect)
        state.effect->SetProjection(FieldRenderMatrix(app->projection));
    TextureSizeDivisor = 1;
}

void CFieldMap::Render(D3DTexture* target, _FLDPERS* record, const RECT* rectIn, CFieldMap* map) {
    D3DApplication* app = App();
    if (!app || !app->device)
        return;
    IDirect3DDevice9* device = app->device;
    if (!map)
        map = First();
    FieldRenderState& state = FieldState();
    if (record)
        PrepareTargets(record, map);
    IDirect3DSurface9* kept = nullptr;
    device->GetRenderTarget(0, &kept);
    D3DTexture* drawing = state.scene ? state.scene.get() : target;
    auto setTarget = [&](D3DTexture* t) {
        D3D_SetRenderTarget(t ? static_cast<IDirect3DTexture9*>(t->texture()) : nullptr);
    };
    auto rs = [&](D3DRENDERSTATETYPE s, DWORD v) { device->SetRenderState(s, v); };
    auto address = [&](DWORD mode) {
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, mode);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, mode);
    };

    // 2. Common state.
    address(D3DTADDRESS_WRAP);
    rs(D3DRS_ALPHABLENDENABLE, FALSE);
    rs(D3DRS_ALPHATESTENABLE, FALSE);
    rs(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    rs(D3DRS_ALPHAREF, 0x60);
    rs(D3DRS_ZENABLE, TRUE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    for (DWORD s = 0; s < 2; ++s) {
        device->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(s, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_CURRENT);
        device->SetTextureStageState(s, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    }
    DWORD lighting = FALSE, ambient = 0, fog = FALSE, fogColour = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    device->GetRenderState(D3DRS_AMBIENT, &ambient);
    device->GetRenderState(D3DRS_FOGENABLE, &fog);
    device->GetRenderState(D3DRS_FOGCOLOR, &fogColour);
    D3DCOLOR light = 0xFFFFFFFF;
    BOOL light0 = FALSE;
    D3DLIGHT9 l{};
    if (lighting && SUCCEEDED(device->GetLightEnable(0, &light0)) && light0 &&
        SUCCEEDED(device->GetLight(0, &l)))
        light = D3DCOLOR_ARGB(FieldColourByte(l.Diffuse.a), FieldColourByte(l.Diffuse.r),
                              FieldColourByte(l.Diffuse.g), FieldColourByte(l.Diffuse.b));
    // 3. Clear colour and flags; a missing record clears with colour 0 by the same rule.
    D3DCOLOR clear = record ? record->backgroundColour : 0;
    if (clear == 0)
        clear = fog ? fogColour : 0xFF000000;
    const DWORD clearFlags =
        D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (FieldRenderDepthHasStencil(app) ? D3DCLEAR_STENCIL : 0);

    // 4. Reflection.
    if (state.reflect) {
        setTarget(state.reflect.get());
        D3DVIEWPORT9 vp{0, 0, state.reflect->width(), state.reflect->height(), 0.0f, 1.0f};
        app->SetViewport(&vp);
        device->Clear(0, nullptr, clearFlags, clear, 1.0f, 0);
        const D3DXPLANE& plane = state.waterPlane;
        const D3DXVECTOR3& n = state.waterNormal;
        auto mirror = [&](const D3DXVECTOR3& v) {
            D3DXVECTOR3 foot, below = v - n;
            if (!D3DXPlaneIntersectLine(&foot, &plane, &v, &below))
                return v;
            return foot * 2.0f - v;
        };
        const D3DXVECTOR3 eye = mirror(app->eye), at = mirror(app->lookAt);
        D3DXVECTOR3 axis(n.z, 0.0f, -n.x);
        float theta;
        const float lengthSq = D3DXVec3LengthSq(&axis);
        if (lengthSq >= 0.000001f) {
            theta = std::asin(std::min(1.0f, std::sqrt(lengthSq)));
        } else {
            axis = D3DXVECTOR3(-1, 0, 0);
            theta = 0.0f;
        }
        if (n.y < 0)
            theta = kFieldRenderPi - theta;
        D3DXMATRIX turn;
        D3DXMatrixRotationAxis(&turn, &axis, 2 * theta);
        const D3DXVECTOR3 yAxis(0, 1, 0);
        D3DXVECTOR3 up;
        D3DXVec3TransformNormal(&up, &yAxis, &turn);
        const D3DXMATRIX keptView = FieldRenderMatrix(app->view),
                         keptProjection = FieldRenderMatrix(app->projection);
        D3DXMATRIX view, projection = keptProjection;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        projection.m[1][1] = -projection.m[1][1];
        app->SetTransform(D3DTS_VIEW, &view);
        app->SetTransform(D3DTS_PROJECTION, &projection);
        if (state.sky && record) {
            D3DCOLOR colour = 0;
            for (int shift = 0; shift < 32; shift += 8)
                colour |= DWORD(FieldColourByte((float((ambient >> shift) & 0xFF) / 255.0f +
                                                 float((light >> shift) & 0xFF) / 255.0f) *
                                                0.5f))
                          << shift;
            D3DXMATRIX tilt, place, world;
            D3DXMatrixRotationAxis(&tilt, &axis, theta);
            D3DXMatrixTranslation(&place, state.waterPoint.x, state.waterPoint.y, state.waterPoint.z);
            world = tilt * place;
            app->SetTransform(D3DTS_WORLD, &world);
            rs(D3DRS_CULLMODE, D3DCULL_NONE);
            rs(D3DRS_LIGHTING, FALSE);
            rs(D3DRS_AMBIENT, 0xFFFFFFFF);
            rs(D3DRS_FOGENABLE, FALSE);
            rs(D3DRS_ZENABLE, FALSE);
            rs(D3DRS_ZWRITEENABLE, FALSE);
            HRESULT hr = device->SetTexture(0, state.sky->texture());
            if (FAILED(hr))
                quillon::log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
            const double clock = map && map->model ? map->model->clock : 0.0;
            const float ou = float(record->skyValues[0] * clock), ov = float(record->skyValues[1] * clock);
            const float hw = record->skyHalfWidth, h = record->skyHeight, hd = record->skyHalfDepth;
            const float r = record->skyRepeat;
            SkyVertex sky[4] = {{-hw, h, -hd, colour, ou, ov},
                                {hw, h, -hd, colour, ou + r, ov},
                                {-hw, h, hd, colour, ou, ov + r},
                                {hw, h, hd, colour, ou + r, ov + r}};
            device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, sky, sizeof(SkyVertex));
            if (fog) {
                rs(D3DRS_ALPHABLENDENABLE, TRUE);
                for (SkyVertex& v : sky)
                    v.colour = (fogColour & 0xFFFFFF) | 0x80000000u;
                device->SetTexture(0, nullptr);
                device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, sky, sizeof(SkyVertex));
            }
            rs(D3DRS_ZENABLE, TRUE);
            rs(D3DRS_ALPHABLENDENABLE, FALSE);
            rs(D3DRS_ZWRITEENABLE, TRUE);
        }
        rs(D3DRS_LIGHTING, lighting);
        rs(D3DRS_AMBIENT, ambient);
        rs(D3DRS_FOGENABLE, fog);
        device->SetClipPlane(0, &plane.a);
        rs(D3DRS_CLIPPLANEENABLE, 1);
        state.passBits = kPassReflect;
        DrawFieldScenePass(map);
        app->SetTransform(D3DTS_VIEW, &keptView);
        app->SetTransform(D3DTS_PROJECTION, &keptProjection);
        rs(D3DRS_CLIPPLANEENABLE, 0);
    }
    // 5. Under water.
    if (state.under) {
        setTarget(state.under.get());
        D3DVIEWPORT9 vp{0, 0, state.under->width(), state.under->height(), 0.0f, 1.0f};
        app->SetViewport(&vp);
        device->Clear(0, nullptr, clearFlags, 0xFFFFFFFF, 1.0f, 0);
        state.passBits = kPassUnder;
        DrawFieldScenePass(map);
    }
    // 6. The main view.
    RECT rect;
    if (rectIn)
        rect = *rectIn;
    else if (state.scene)
        rect = RECT{0, 0, LONG(state.scene->width()), LONG(state.scene->height())};
    else
        rect = RECT{0, 0, LONG(app->presentParameters.BackBufferWidth),
                    LONG(app->presentParameters.BackBufferHeight)};
    setTarget(drawing);
    D3DVIEWPORT9 mainViewport{DWORD(rect.left),
                              DWORD(rect.top),
                              DWORD(rect.right - rect.left),
                              DWORD(rect.bottom - rect.top),
                              0.0f,
                              1.0f};
    app->SetViewport(&mainViewport);
    const D3DRECT clearRect{rect.left, rect.top, rect.right, rect.bottom};
    if (!state.background && record) {
        device->Clear(1, &clearRect, clearFlags, FieldRenderScaleColour(clear, DrawnBrightness(*record)),
                      1.0f, 0);
    } else if (state.background) {
        const float b = record ? DrawnBrightness(*record) : FieldLevelFactor();
        const int form = record ? record->backgroundForm : 0;
        D3DCOLOR c = record ? record->backgroundColour : 0;
        if (form == 3) {
            if (c == 0)
                c = fog ? fogColour : 0xFF000000;
            c = FieldRenderScaleColour(c, b);
            device->Clear(1, &clearRect, clearFlags, c, 1.0f, 0);
        } else {
            c = FieldRenderScaleColour(c, b);
            device->Clear(1, &clearRect, clearFlags & ~DWORD(D3DCLEAR_TARGET), 0, 1.0f, 0);
        }
        rs(D3DRS_ALPHABLENDENABLE, FALSE);
        rs(D3DRS_ALPHATESTENABLE, FALSE);
        rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
        rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        rs(D3DRS_LIGHTING, FALSE);
        rs(D3DRS_FOGENABLE, FALSE);
        rs(D3DRS_ZENABLE, FALSE);
        rs(D3DRS_ZWRITEENABLE, FALSE);
        D3DTexture* picture = state.background.get();
        const float s0 = record ? record->backgroundImageValues[0] : 1.0f;
        const float s1 = record ? record->backgroundImageValues[1] : 1.0f;
        const float yaw = std::atan2(app->lookAt.x - app->eye.x, app->lookAt.z - app->eye.z);
        const float fov = record ? record->perspectiveValues.fov : kFieldRenderPi / 4;
        auto screenQuad = [&](float u0, float u1, float v0, float v1) {
            const float l = float(rect.left) - 0.5f, t = float(rect.top) - 0.5f;
            const float r = float(rect.right) - 0.5f, btm = float(rect.bottom) - 0.5f;
            const FieldRenderScreenVertex q[4] = {{l, t, 0, 1, c, u0, v0},
                                                  {r, t, 0, 1, c, u1, v0},
                                                  {l, btm, 0, 1, c, u0, v1},
                                                  {r, btm, 0, 1, c, u1, v1}};
            D3DTexture::DrawStrip(picture, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, q,
                                  sizeof(FieldRenderScreenVertex));
        };
        const float uSpan =
            picture->width() ? float(picture->pictureWidth()) / float(picture->width()) * s0 : s0;
        switch (form) {
        case 0: {
            address(D3DTADDRESS_CLAMP);
            const int dest[4] = {rect.left, rect.top, rect.right, rect.bottom};
            const int source[4] = {0, 0, int(float(picture->pictureWidth()) * s0),
                                   int(float(picture->pictureHeight()) * s1)};
            D3DTexture::Draw(picture, dest, source, c, 0.0f);
            break;
        }
        case 1: {
            device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
            const float u0 = yaw / (2 * kFieldRenderPi) * uSpan;
            screenQuad(u0, u0 + fov / (2 * kFieldRenderPi) * uSpan, 0.0f, 1.0f);
            break;
        }
        case 2: {
            address(D3DTADDRESS_MIRROR);
            const float vSpan =
                picture->height() ? float(picture->pictureHeight()) / float(picture->height()) * s1 : s1;
            const float uc = yaw / (2 * kFieldRenderPi) * uSpan;
            const float du = fov / (2 * kFieldRenderPi) * uSpan;
            const D3DXVECTOR3 d = app->lookAt - app->eye;
            const float length = D3DXVec3Length(&d);
            const float pitch = length > 0 ? std::asin(std::max(-1.0f, std::min(1.0f, -d.y / length))) : 0.0f;
            const float vc = (pitch / (kFieldRenderPi / 2) + 1.0f) * 0.5f * vSpan;
            const float aspect = record ? record->perspectiveValues.aspect : 1.0f;
            const float dv = fov / (2 * kFieldRenderPi) * aspect * vSpan;
            screenQuad(uc - du, uc + du, vc - dv, vc + dv);
            break;
        }
        case 3:
            address(D3DTADDRESS_MIRROR);
            rs(D3DRS_FOGENABLE, fog);
            if (record) {
                // The corner rays start at the camera: no object's world transform may move them.
                D3DXMATRIX identity;
                D3DXMatrixIdentity(&identity);
                app->SetTransform(D3DTS_WORLD, &identity);
                DrawLandscape(rect, target, c, *record);
            }
            break;
        default:
            break;
        }
        address(D3DTADDRESS_WRAP);
        rs(D3DRS_LIGHTING, lighting);
        rs(D3DRS_FOGENABLE, fog);
        rs(D3DRS_ZENABLE, TRUE);
        rs(D3DRS_ZWRITEENABLE, TRUE);
    }
    state.passBits = kPassMain;
    DrawFieldScenePass(map);
    // 7. Glare.
    if (state.scene) {
        address(D3DTADDRESS_CLAMP);
        rs(D3DRS_ALPHATESTENABLE, FALSE);
        rs(D3DRS_ALPHABLENDENABLE, FALSE);
        rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
        rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        rs(D3DRS_FOGENABLE, FALSE);
        rs(D3DRS_LIGHTING, FALSE);
        rs(D3DRS_SPECULARENABLE, FALSE);
        rs(D3DRS_ZENABLE, FALSE);
        rs(D3DRS_ZWRITEENABLE, FALSE);
        const int source[4] = {rect.left, rect.top, rect.right, rect.bottom};
        if (state.glare) {
            setTarget(state.glare.get());
            D3DVIEWPORT9 vp{0, 0, state.glare->width(), state.glare->height(), 0.0f, 1.0f};
            app->SetViewport(&vp);
            const int whole[4] = {0, 0, int(state.glare->width()), int(state.glare->height())};
            D3DTexture::Draw(state.scene.get(), whole, source, 0xFFFFFFFF, 0.0f);
        }
        setTarget(target);
        app->SetViewport(&mainViewport);
        const int dest[4] = {rect.left, rect.top, rect.right, rect.bottom};
        if (!state.glare) {
            D3DTexture::Draw(state.scene.get(), dest, source, 0xFFFFFFFF, 0.0f);
        } else {
            D3DTexture::Draw(state.scene.get(), dest, source, 0xFFD9D9D9, 0.0f);
            rs(D3DRS_ALPHABLENDENABLE, TRUE);
            rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
            rs(D3DRS_DESTBLEND, D3DBLEND_ONE);
            // Held to 64 directions and steps: the data must not stall the frame.
            const int d = record ? std::max(0, std::min(record->glareCounts[0], 64)) : 0;
            const int k = record ? std::max(0, std::min(record->glareCounts[1], 64)) : 0;
            const float spread = record ? record->glareValues[0] : 0.0f;
            const float strength = record ? record->glareValues[1] : 0.0f;
            const float W = float(app->presentParameters.BackBufferWidth);
            const float H = float(app->presentParameters.BackBufferHeight);
            const int glareWhole[4] = {0, 0, int(state.glare->width()), int(state.glare->height())};
            auto grey = [](float g) {
                const DWORD byte = FieldColourByte(g);
                return D3DCOLOR(0xFF000000u | (byte << 16) | (byte << 8) | byte);
            };
            if (k > 0 && d < 2) {
                const D3DCOLOR colour = grey(strength / float(k));
                for (int i = 1; i <= k; ++i) {
                    const float x = W * spread * (float(i) / float(k)) * 0.5f;
                    const float y = H * spread * (float(i) / float(k)) * 0.5f;
                    const float wide[4] = {float(rect.left) - x, float(rect.top) - y, float(rect.right) + x,
                                           float(rect.bottom) + y};
                    const float src[4] = {0, 0, float(glareWhole[2]), float(glareWhole[3])};
                    D3DTexture::DrawQuad(state.glare.get(), wide, src, colour, 0.0f);
                }
            } else if (k > 0) {
                const D3DCOLOR colour = grey(strength / float(d * k));
                for (int j = 0; j < d; ++j) {
                    const float alpha = (float(j) + 0.5f) * 2 * kFieldRenderPi / float(d);
                    for (int i = 1; i <= k; ++i) {
                        const float x = W * spread * (float(i) / float(k)) * std::cos(alpha);
                        const float y = H * spread * (float(i) / float(k)) * std::sin(alpha);
                        float moved[4] = {float(rect.left), float(rect.top), float(rect.right),
                                          float(rect.bottom)};
                        (x >= 0 ? moved[2] : moved[0]) += x;
                        (y >= 0 ? moved[3] : moved[1]) += y;
                        const float src[4] = {0, 0, float(glareWhole[2]), float(glareWhole[3])};
                        D3DTexture::DrawQuad(state.glare.get(), moved, src, colour, 0.0f);
                    }
                }
            }
            rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            const float back = record ? record->glareValues[2] : 0.0f;
            if (back > 0.0f)
                D3DTexture::Draw(state.scene.get(), dest, source,
                                 (DWORD(FieldColourByte(back / 255.0f)) << 24) | 0xFFFFFF, 0.0f);
        }
        address(D3DTADDRESS_WRAP);
    }
    // 8.
    // The hook gets the context it was installed with: the 3D layer's hook reaches its layer through it.
    if (state.hook)
        state.hook(kFieldHookEnd, 0, state.hookContext);
    // 9.
    device->SetRenderTarget(0, kept);
    if (kept)
        kept->Release();
}

void CFieldMap::DrawLandscape(const RECT& rect, D3DTexture*, D3DCOLOR colour, const _FLDPERS& record) {
    D3DApplication* app = App();
    FieldRenderState& state = FieldState();
    if (!app || !app->device || !state.background)
        return;
    IDirect3DDevice9* device = app->device;
    const float ground = record.backgroundFormValue;
    D3DXVECTOR3 dir(app->lookAt.x - app->eye.x, 0.0f, app->lookAt.z - app->eye.z);
    D3DXVec3Normalize(&dir, &dir);
    const float distance = record.fogEnabled ? record.fogEnd : FLT_MAX;
    const D3DXVECTOR3 far(app->lookAt.x + dir.x * distance, ground, app->lookAt.z + dir.z * distance);
    const D3DXMATRIX view = FieldRenderMatrix(app->view), projection = FieldRenderMatrix(app->projection);
    D3DXVECTOR3 inView;
    D3DXVec3TransformCoord(&inView, &far, &view);
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &inView, &projection);
    const float height = float(rect.bottom - rect.top);
    double horizonRow =
        clip.w != 0.0f ? (1.0 - double(clip.y) / double(clip.w)) * (height / 2) + rect.top : 1e9;
    if (!std::isfinite(horizonRow))
        horizonRow = 1e9;
    const long horizon = long(std::max(-1e9, std::min(1e9, horizonRow)));
    if (horizon >= rect.bottom)
        return;
    RECT groundRect = rect;
    if (horizon > rect.top)
        groundRect.top = horizon;
    // The rays through the screen's corners meet the ground; a ray that misses it in front of the camera
    // takes the point of the same side on the horizon row instead.
    const D3DXPLANE plane(0.0f, 1.0f, 0.0f, -ground);
    const float W = float(rect.right - rect.left), H = float(rect.bottom - rect.top);
    const RECT screen{0, 0, LONG(W), LONG(H)};
    const float corners[4][2] = {{0, 0}, {W, 0}, {0, H}, {W, H}};
    D3DXVECTOR3 points[4];
    bool hits[4];
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR3 origin, direction;
        ScreenToRay(&origin, &direction, corners[i][0], corners[i][1], &screen);
        const float denominator = direction.y;
        hits[i] = std::fabs(denominator) > 1e-6f && (ground - origin.y) / denominator > 0.0f;
        if (hits[i]) {
            D3DXVECTOR3 end = origin + direction;
            D3DXPlaneIntersectLine(&points[i], &plane, &origin, &end);
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (hits[i])
            continue;
        D3DXVECTOR3 origin, direction;
        const float row = float(groundRect.top - rect.top);
        ScreenToRay(&origin, &direction, corners[i][0], row, &screen);
        if (std::fabs(direction.y) > 1e-6f && (ground - origin.y) / direction.y > 0.0f) {
            D3DXVECTOR3 end = origin + direction;
            D3DXPlaneIntersectLine(&points[i], &plane, &origin, &end);
        } else {
            // Even the horizon row runs parallel to the ground: take the ground point far along it.
            D3DXVECTOR3 flat(direction.x, 0.0f, direction.z);
            D3DXVec3Normalize(&flat, &flat);
            const float reach = record.fogEnabled ? record.fogEnd : app->zFar;
            points[i] = D3DXVECTOR3(origin.x + flat.x * reach, ground, origin.z + flat.z * reach);
        }
    }
    if (!hits[2] || !hits[3])
        return; // the camera looks up: no ground below the horizon to draw
    D3DXVECTOR4 projected[4];
    const D3DXMATRIX viewProjection = view * projection;
    D3DXVec3TransformArray(projected, sizeof(D3DXVECTOR4), points, sizeof(D3DXVECTOR3), &viewProjection, 4);
    const float x[4] = {float(groundRect.left), float(groundRect.right), float(groundRect.left),
                        float(groundRect.right)};
    const float y[4] = {float(groundRect.top), float(groundRect.top), float(groundRect.bottom),
                        float(groundRect.bottom)};
    LandVertex v[4];
    const float s0 = record.backgroundImageValues[0] != 0 ? record.backgroundImageValues[0] : 1.0f;
    const float s1 = record.backgroundImageValues[1] != 0 ? record.backgroundImageValues[1] : 1.0f;
    for (int i = 0; i < 4; ++i) {
        const float w = projected[i].w != 0.0f ? projected[i].w : 1e-6f;
        const float fog = FogFactor(device, w);
        const D3DCOLOR specular = fog < 0 ? 0 : D3DCOLOR(DWORD(fog * 255.0f) << 24);
        v[i] = {x[i] - 0.5f, y[i] - 0.5f, projected[i].z / w, 1.0f / w,
                colour,      specular,    points[i].x / s0,   -points[i].z / s1};
    }
    D3DTexture::DrawStrip(state.background.get(),
                          D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, v,
                          sizeof(LandVertex));
}
