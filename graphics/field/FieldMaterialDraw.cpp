// Drawing field materials: per-pass visibility, animation frames, scrolling, camera-facing, the normal
// light, depth and cull overrides, the shadow sweeps, the field effect's techniques and the fixed-function
// texture stages; clip marks; fading walls.
#include "app/D3DApplication.h"
#include "app/D3DEffect.h"
#include "app/D3DTexture.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldMaterial.h"
#include "graphics/field/FieldMaterialDraw.h"
#include "graphics/field/FieldTargets.h"
#include "graphics/mesh/MeshDraw.h"
#include "platform/win32/byteorder.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kFieldMaterialDrawPi = 3.14159265358979f;

IDirect3DDevice9* FieldMaterialDrawDevice() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

D3DTexture* SubsetTexture(D3DMesh* container, int index) {
    return index >= 0 && size_t(index) < container->textures.size() ? container->textures[size_t(index)]
                                                                    : nullptr;
}

D3DTexture* SecondLayer(D3DMesh* container, int index) {
    return index >= 0 && size_t(index) < container->extraTextures.size()
               ? container->extraTextures[size_t(index)]
               : nullptr;
}

void BindTexture(IDirect3DDevice9* device, DWORD stage, D3DTexture* texture) {
    HRESULT hr = device->SetTexture(stage, texture ? texture->texture() : nullptr);
    if (FAILED(hr))
        quillon::log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
}

void SetSceneTexture(D3DTexture* texture) {
    ShadowMap* shadow = FieldState().shadowMap.get();
    if (shadow && shadow->effect && shadow->effect->effect)
        shadow->effect->effect->SetTexture("SceneTex", texture ? texture->texture() : nullptr);
}

void CommitShadow() {
    ShadowMap* shadow = FieldState().shadowMap.get();
    if (shadow && shadow->effect && shadow->effect->effect)
        shadow->effect->effect->CommitChanges();
}

D3DXMATRIX FieldMaterialDrawMatrix(const D3DMATRIX& m) {
    D3DXMATRIX out;
    std::memcpy(&out, &m, sizeof out);
    return out;
}

// Kept render states, put back in reverse order.
class StateKeeper {
  public:
    explicit StateKeeper(IDirect3DDevice9* device) : device_(device) {}
    ~StateKeeper() {
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
            device_->SetRenderState(it->first, it->second);
    }
    void Set(D3DRENDERSTATETYPE state, DWORD value) {
        DWORD old = 0;
        device_->GetRenderState(state, &old);
        kept_.emplace_back(state, old);
        device_->SetRenderState(state, value);
    }

  private:
    IDirect3DDevice9* device_;
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> kept_;
};

// The frame of an animated material at the model's clock; frame 0 for intervals that say nothing.
size_t AnimationFrame(size_t frames, double clock, double interval) {
    if (frames == 0 || !(interval > 0.0) || !std::isfinite(interval))
        return 0;
    const double position = double(frames) * clock / interval;
    if (!(position >= 0.0) || !std::isfinite(position) || position >= 1.8e19)
        return 0;
    return size_t(uint64_t(position) % frames);
}

} // namespace

size_t FieldAnimationFrame(size_t frames, double clock, double interval) {
    return AnimationFrame(frames, clock, interval);
}

void BuildScrollMatrix(float speedU, float speedV, bool animated, double x, D3DXMATRIX* out, int stage) {
    const float u = float(std::fmod(double(speedU) * x, 1.0));
    const float v = float(std::fmod(double(speedV) * x, 1.0));
    if (stage == 0) {
        D3DXMatrixIdentity(out);
    } else {
        D3DXMATRIX scale, turn;
        if (animated)
            D3DXMatrixScaling(&scale, 0.98f, 0.98f, 0.0f);
        else
            D3DXMatrixScaling(&scale, 0.6f, 0.5f, 0.0f);
        D3DXMatrixRotationZ(&turn, 0.06283186f);
        *out = scale * turn;
    }
    // Texture transforms of two coordinates take their offset from the third row.
    out->m[2][0] = u;
    out->m[2][1] = v;
}

HRESULT SetSubsetNormals(D3DMesh* container, const std::vector<uint32_t>& vertices,
                         const D3DXVECTOR3& normal) {
    ID3DXMesh* mesh = container ? container->MeshData.pMesh : nullptr;
    const int offset = mesh ? FindVertexElement(mesh, D3DDECLUSAGE_NORMAL, 0) : -1;
    if (offset < 0)
        return E_FAIL;
    uint8_t* v = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    if (FAILED(hr))
        return hr;
    const DWORD n = mesh->GetNumVertices(), stride = mesh->GetNumBytesPerVertex();
    for (uint32_t i : vertices) {
        if (i >= n)
            continue;
        uint8_t* p = v + size_t(i) * stride + size_t(offset);
        put_le_f32(p, normal.x);
        put_le_f32(p + 4, normal.y);
        put_le_f32(p + 8, normal.z);
    }
    return mesh->UnlockVertexBuffer();
}

HRESULT DrawSubsetWithOverrides(D3DMesh* container, CModelSubset* subset, bool reflection, bool mirrored) {
    IDirect3DDevice9* device = FieldMaterialDrawDevice();
    ID3DXMesh* mesh = container ? container->MeshData.pMesh : nullptr;
    if (!device || !mesh)
        return E_FAIL;
    const SFieldMaterialExtend* ext = FieldExtendOf(subset);
    const int32_t unset = SCommonMaterialExtend::kUnset;
    const int32_t zEnable = ext ? ext->zEnable : unset, zWrite = ext ? ext->zWrite : unset;
    const int32_t cull = ext ? ext->cull : unset;
    const DWORD b = (reflection != mirrored) ? 1 : 0;
    const DWORD index = DWORD(subset->index);
    StateKeeper keep(device);
    if (zEnable != unset)
        keep.Set(D3DRS_ZENABLE, DWORD(zEnable));
    if (zWrite != unset) {
        keep.Set(D3DRS_ZWRITEENABLE, zWrite != 0 ? TRUE : FALSE);
        if (zWrite == 2) {
            keep.Set(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            keep.Set(D3DRS_DESTBLEND, D3DBLEND_ONE);
        }
    }
    HRESULT hr = S_OK;
    auto drawCulled = [&](DWORD mode) {
        device->SetRenderState(D3DRS_CULLMODE, mode);
        HRESULT r = mesh->DrawSubset(index);
        if (FAILED(r))
            hr = r;
    };
    if (cull == unset) {
        if (subset->kind == 2 && zWrite != 2) {
            StateKeeper prePass(device);
            prePass.Set(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            prePass.Set(D3DRS_DESTBLEND, D3DBLEND_ONE);
            hr = mesh->DrawSubset(index);
        }
        if (subset->kind >= 8 && subset->kind <= 11) {
            keep.Set(D3DRS_CULLMODE, D3DCULL_CCW); // only to have it put back
            drawCulled(b + 2);
            drawCulled((b ^ 1) + 2);
        } else {
            HRESULT r = mesh->DrawSubset(index);
            if (FAILED(r))
                hr = r;
        }
        return hr;
    }
    DWORD old = 0;
    device->GetRenderState(D3DRS_CULLMODE, &old);
    if (cull == 12) {
        drawCulled(b + 2);
        drawCulled((b ^ 1) + 2);
    } else if (cull == 13) {
        drawCulled((b ^ 1) + 2);
        drawCulled(b + 2);
    } else {
        DWORD mode = DWORD(cull);
        if (mirrored && (mode == 2 || mode == 3))
            mode ^= 1;
        drawCulled(mode);
    }
    device->SetRenderState(D3DRS_CULLMODE, old);
    return hr;
}

int FieldClipDraw(CModel*, D3DFrame*, D3DMesh* container, CModelSubset* subset, void*) {
    if (container && container->MeshData.pMesh)
        container->MeshData.pMesh->DrawSubset(DWORD(subset->index));
    return 1;
}

int FieldMaterialDraw(CModel* model, D3DFrame*, D3DMesh* container, CModelSubset* subset, void*) {
    IDirect3DDevice9* device = FieldMaterialDrawDevice();
    D3DApplication* app = D3DApplication::Get();
    SFieldMaterialExtend* ext = FieldExtendOf(subset);
    if (!device || !app || !ext || !container)
        return 0;
    FieldRenderState& state = FieldState();
    const uint32_t pass = state.passBits;
    const uint32_t mask = subset->mask;
    const bool reflection = (pass & kPassReflect) != 0;
    const bool mirrored = model && (model->flags & CModel::kMirrored);
    // 1. Which passes show the subset.
    if ((mask & (kMaterialReflect | kMaterialUnder)) && (pass & (kPassReflect | kPassUnder)))
        return 1;
    if (reflection ? (mask & kMaterialReflectNoCaster) : (mask & kMaterialReflectCaster))
        return 1;
    // 2. Fog and light switches.
    DWORD fog = FALSE, lighting = FALSE;
    device->GetRenderState(D3DRS_FOGENABLE, &fog);
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    const bool fogOff = (mask & kMaterialFogDisable) && fog;
    const bool lightOff = (mask & kMaterialLightDisable) && lighting;
    if (fogOff)
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    if (lightOff)
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // 3. The texture, or the frame of an animated one.
    const double clock = model ? model->clock : 0.0;
    D3DTexture* texture = SubsetTexture(container, subset->index);
    if (!ext->animeFrames.empty())
        texture = ext->animeFrames[AnimationFrame(ext->animeFrames.size(), clock, ext->animeInterval)].get();
    // 4. Normals facing the light.
    if (mask & kMaterialNormalLight) {
        BOOL on = FALSE;
        D3DLIGHT9 light{};
        if (SUCCEEDED(device->GetLightEnable(0, &on)) && on && SUCCEEDED(device->GetLight(0, &light))) {
            const D3DXVECTOR3 n(-light.Direction.x, -light.Direction.y, -light.Direction.z);
            if (n.x != subset->normal[0] || n.y != subset->normal[1] || n.z != subset->normal[2]) {
                SetSubsetNormals(container, subset->vertices, n);
                subset->normal[0] = n.x, subset->normal[1] = n.y, subset->normal[2] = n.z;
            }
        }
    }
    // 5. Material and depth bias (the integer itself as the state's value).
    if (container->pMaterials && DWORD(subset->index) < container->NumMaterials)
        device->SetMaterial(&container->pMaterials[subset->index].MatD3D);
    const bool biased = ext->zBias != 0.0f;
    if (biased)
        device->SetRenderState(D3DRS_DEPTHBIAS, DWORD(int32_t(ext->zBias)));
    // 6. Scrolling stages.
    const int scrolled = std::max(0, std::min(ext->scrollKind, 2));
    for (int i = 0; i < scrolled; ++i) {
        double x = clock;
        float su = ext->scrollValues[0], sv = ext->scrollValues[1];
        const float period = ext->scrollValues[2];
        if (period != 0.0f) {
            const double c = std::cos(2.0 * double(kFieldMaterialDrawPi) * std::fmod(clock, double(period)) /
                                      double(period));
            x = std::fabs(c);
            if (c < 0) {
                su = -su;
                sv = -sv;
            }
        }
        D3DXMATRIX m;
        BuildScrollMatrix(su, sv, !ext->animeFrames.empty(), x, &m, i);
        app->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + i), &m);
        device->SetTextureStageState(DWORD(i), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    }
    // 7. Turning toward the camera.
    D3DMATRIX keptWorld{};
    const bool facing = (mask & (kMaterialTrace0 | kMaterialTrace1)) != 0;
    if (facing) {
        device->GetTransform(D3DTS_WORLD, &keptWorld);
        const D3DXVECTOR3 d = app->lookAt - app->eye;
        D3DXQUATERNION q, r;
        D3DXQuaternionIdentity(&q);
        if (mask & kMaterialTrace1) {
            const D3DXVECTOR3 yAxis(0, 1, 0);
            D3DXQuaternionRotationAxis(&q, &yAxis, std::atan2(d.x, d.z));
        }
        const float length = D3DXVec3Length(&d);
        if ((mask & kMaterialTrace0) && length > 0.0f) {
            D3DXVECTOR3 axis;
            D3DXVec3Cross(&axis, &app->up, &d);
            D3DXQuaternionRotationAxis(&r, &axis, std::asin(-d.y / length) - kFieldMaterialDrawPi / 2);
            q = (mask & kMaterialTrace1) ? q * r : r;
        }
        D3DXMATRIX turn;
        D3DXMatrixRotationQuaternion(&turn, &q);
        const D3DXMATRIX world = turn * FieldMaterialDrawMatrix(keptWorld);
        app->SetTransform(D3DTS_WORLD, &world);
    }

    FieldEffect* effect = state.effect.get();
    ShadowMap* shadow = state.shadowMap.get();
    if (pass & kPassShadowMap) {
        // 8. Casters into the shadow map.
        if ((mask & kMaterialCaster) && shadow) {
            SetSceneTexture(texture);
            shadow->SetObjectMatrices(true, false);
            CommitShadow();
            DrawSubsetWithOverrides(container, subset, reflection, mirrored);
        }
    } else if (pass & kPassShadowReceive) {
        // 9. Receivers darkened where the light does not reach.
        if ((mask & kMaterialReceiver) && shadow) {
            SetSceneTexture(texture);
            shadow->SetObjectMatrices(false, true);
            if (shadow->effect && shadow->effect->effect) {
                const float a = 1.0f - ext->fadeAlpha * shadow->darkness;
                const D3DXVECTOR4 ambient(a, a, a, 1.0f);
                shadow->effect->effect->SetVector("LightAmbient", &ambient);
            }
            CommitShadow();
            DrawSubsetWithOverrides(container, subset, reflection, mirrored);
        }
    } else {
        // 10.1 The normal map.
        if (state.settings.bump && (subset->mask & kMaterialNormalMap) && effect) {
            if (!ext->normalMap && texture) {
                std::vector<WCHAR> path(32768);
                D3DTexture* loaded = nullptr;
                const int32_t oldDivisor = TextureSizeDivisor;
                TextureSizeDivisor = int32_t(FieldReduceDivisor(state.settings.fieldReduce));
                const LPCWSTR base = SubsetTexture(container, subset->index)
                                         ? SubsetTexture(container, subset->index)->path()
                                         : nullptr;
                if (base && MakeSiblingPath(path.data(), path.size(), base, ext->normalMapName.c_str()) &&
                    SUCCEEDED(D3DTexture::Acquire(path.data(), &loaded)))
                    ext->normalMap = TextureRef::Adopt(loaded);
                else if (loaded)
                    loaded->Release();
                TextureSizeDivisor = oldDivisor;
                if (!ext->normalMap)
                    subset->mask &= ~uint32_t(kMaterialNormalMap);
            }
        } else {
            ext->normalMap.reset();
        }
        const bool mainView = !(pass & (kPassReflect | kPassUnder));
        bool drawn = false;
        if (mainView && ext->normalMap && effect) {
            // 10.2 Normal-mapped surfaces through the field effect.
            const bool reflect = (mask & kMaterialReflect) && state.reflect;
            const bool cube = (mask & kMaterialCubeMap) && ext->cubeMap;
            const bool under = ext->waterValues[1] != 0.0f && state.under;
            int technique;
            if (!(mask & kMaterialWater))
                technique = (reflect || cube)             ? FieldEffect::kReflectMap
                            : ext->normalMapValue == 0.0f ? FieldEffect::kNormalMap
                                                          : FieldEffect::kParallaxMap;
            else if (under)
                technique = (reflect || cube) ? FieldEffect::kWaterUnderMap : FieldEffect::kUnderMap;
            else
                technique = FieldEffect::kWaterMap;
            effect->SetTechnique(technique);
            effect->SetParameters(texture, ext->normalMap.get(), reflect ? state.reflect.get() : nullptr,
                                  cube ? ext->cubeMap.get() : nullptr,
                                  under && technique != FieldEffect::kWaterMap ? state.under.get() : nullptr,
                                  ext->waterValues[0], ext->waterValues[1], ext->normalMapValue);
            DrawSubsetWithOverrides(container, subset, reflection, mirrored);
            drawn = true;
        } else if (mainView && effect && texture) {
            // 10.3 Plain materials through the field effect; the stages below still describe them.
            effect->SetTechnique(ext->scrollKind >= 2 ? FieldEffect::kDefaultMap2 : FieldEffect::kDefaultMap);
            effect->SetParameters(texture, ext->normalMap.get(), nullptr, nullptr, nullptr, 0.06f, 0.02f,
                                  0.03f);
        }
        if (!drawn) {
            // 11. Fixed-function stages. The second layer has its own slot, so it draws on stage 1 whether
            // or not a normal map exists.
            D3DTexture* layer = SecondLayer(container, subset->index);
            if (layer && (mask & kMaterialMulti)) {
                device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
                device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
                device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
                device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
                BindTexture(device, 0, texture);
                BindTexture(device, 1, layer);
                DrawSubsetWithOverrides(container, subset, reflection, mirrored);
                device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
                device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
                device->SetTexture(1, nullptr);
            } else if (ext->scrollKind < 2) {
                BindTexture(device, 0, texture);
                DrawSubsetWithOverrides(container, subset, reflection, mirrored);
            } else {
                device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
                device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE2X);
                device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE2X);
                device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
                device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
                device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
                BindTexture(device, 0, texture);
                BindTexture(device, 1, texture);
                DrawSubsetWithOverrides(container, subset, reflection, mirrored);
                device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
                device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
                device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
                device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
                device->SetTexture(1, nullptr);
            }
        }
    }
    // 12. Clean-up.
    for (int i = 0; i < scrolled; ++i)
        device->SetTextureStageState(DWORD(i), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    if (biased)
        device->SetRenderState(D3DRS_DEPTHBIAS, 0);
    if (facing)
        app->SetTransform(D3DTS_WORLD, &keptWorld);
    if (fogOff)
        device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    if (lightOff)
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
    if (effect && effect->IsActive())
        effect->End();
    return 1;
}

void FieldTransUpdate(CModel*, D3DFrame*, D3DMesh* container, CModelSubset* subset, void*, double dt) {
    IDirect3DDevice9* device = FieldMaterialDrawDevice();
    D3DApplication* app = D3DApplication::Get();
    SFieldMaterialExtend* ext = FieldExtendOf(subset);
    if (!device || !app || !ext || !container || !container->MeshData.pMesh)
        return;
    D3DMATRIX w{};
    device->GetTransform(D3DTS_WORLD, &w);
    D3DXMATRIX inverse;
    const D3DXMATRIX world = FieldMaterialDrawMatrix(w);
    if (!D3DXMatrixInverse(&inverse, nullptr, &world))
        return;
    D3DXVECTOR3 target, eye;
    D3DXVec3TransformCoord(&target, &app->lookAt, &inverse);
    D3DXVec3TransformCoord(&eye, &app->eye, &inverse);
    const D3DXVECTOR3 direction = eye - target;
    BOOL hit = FALSE;
    if (D3DXBoxBoundProbe(&ext->subsetBounds[0], &ext->subsetBounds[1], &target, &direction))
        D3DXIntersectSubset(container->MeshData.pMesh, DWORD(subset->index), &target, &direction, &hit,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const float before = ext->fadeAlpha;
    float a = before;
    if (hit)
        a = std::max(ext->transMinAlpha, a - float(2.0 * dt));
    else
        a = std::min(1.0f, a + float(2.0 * dt));
    ext->fadeAlpha = a;
    subset->kind = a != 1.0f ? 9 : ext->blend;
    if (a == before)
        return;
    ID3DXMesh* mesh =
        container->pSkinInfo && container->bindPose ? container->bindPose : container->MeshData.pMesh;
    const int offset = FindVertexElement(mesh, D3DDECLUSAGE_COLOR, 0);
    uint8_t* v = nullptr;
    if (offset < 0 || FAILED(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v))))
        return;
    const double scaled = double(a) * double(ext->baseAlpha) * 255.0;
    const uint8_t alpha = uint8_t(std::max(0.0, std::min(255.0, scaled)));
    const DWORD n = mesh->GetNumVertices(), stride = mesh->GetNumBytesPerVertex();
    for (uint32_t i : subset->vertices)
        if (i < n)
            v[size_t(i) * stride + size_t(offset) + 3] = alpha;
    mesh->UnlockVertexBuffer();
}

int FieldTransDraw(CModel* model, D3DFrame* frame, D3DMesh* container, CModelSubset* subset, void* context) {
    IDirect3DDevice9* device = FieldMaterialDrawDevice();
    SFieldMaterialExtend* ext = FieldExtendOf(subset);
    const uint32_t pass = FieldState().passBits;
    if (!device || !ext || (pass & (kPassShadowMap | kPassShadowReceive)) || ext->fadeAlpha == 1.0f)
        return FieldMaterialDraw(model, frame, container, subset, context);
    DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    if (ext->blend == 1) {
        // Depth first, so the faded copy hides what lies behind it without showing it twice.
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        if (container->pMaterials && DWORD(subset->index) < container->NumMaterials)
            device->SetMaterial(&container->pMaterials[subset->index].MatD3D);
        D3DTexture* texture = SubsetTexture(container, subset->index);
        BindTexture(device, 0, texture);
        FieldEffect* effect = FieldState().effect.get();
        const bool mainView = !(pass & (kPassReflect | kPassUnder));
        if (mainView && effect && container->MeshData.pMesh) {
            effect->SetTechnique(FieldEffect::kDefaultMap);
            effect->SetParameters(texture, ext->normalMap.get(), nullptr, nullptr, nullptr, 0.06f, 0.02f,
                                  0.03f);
            container->MeshData.pMesh->DrawSubset(DWORD(subset->index));
            effect->End();
        } else if (container->MeshData.pMesh) {
            container->MeshData.pMesh->DrawSubset(DWORD(subset->index));
        }
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    } else {
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    }
    FieldMaterialDraw(model, frame, container, subset, context);
    if (ext->blend != 1) {
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        FieldMaterialDraw(model, frame, container, subset, context);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    }
    device->SetRenderState(D3DRS_CULLMODE, cull);
    return 1;
}
