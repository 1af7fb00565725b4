#include "graphics/field/FieldEffect.h"

#include "app/D3DApplication.h"
#include "app/D3DEffect.h"
#include "app/D3DTexture.h"

#include <cstring>

const char* const FieldEffect::kTechniqueNames[8] = {"DefaultMap",  "DefaultMap2",  "NormalMap",
                                                     "ParallaxMap", "ReflectMap",   "WaterMap",
                                                     "UnderMap",    "WaterUnderMap"};

namespace {

IDirect3DDevice9* FieldEffectDevice() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

IDirect3DBaseTexture9* Raw(D3DTexture* texture) {
    return texture ? texture->texture() : nullptr;
}

D3DXMATRIX FieldEffectMatrix(const D3DMATRIX& m) {
    D3DXMATRIX out;
    std::memcpy(&out, &m, sizeof out);
    return out;
}

float FieldEffectAsFloat(DWORD bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

void PackFieldLights(const D3DXMATRIX& inverseWorld, D3DLIGHT9 out[8]) {
    IDirect3DDevice9* device = FieldEffectDevice();
    D3DApplication* app = D3DApplication::Get();
    DWORD lighting = FALSE;
    if (device)
        device->GetRenderState(D3DRS_LIGHTING, &lighting);
    const DWORD maxActive = app ? app->caps.MaxActiveLights : 8;
    for (DWORD i = 0; i < 8; ++i) {
        D3DLIGHT9& l = out[i];
        l = D3DLIGHT9{};
        BOOL enabled = FALSE;
        const bool active = device && SUCCEEDED(device->GetLightEnable(i, &enabled)) && enabled &&
                            i < maxActive && SUCCEEDED(device->GetLight(i, &l));
        if (!active) {
            l = D3DLIGHT9{};
            l.Type = D3DLIGHTTYPE(0x7FFFFFFF);
            l.Attenuation0 = 1.0f;
            continue;
        }
        D3DXVECTOR4 d(l.Direction.x, l.Direction.y, l.Direction.z, 0.0f),
            p(l.Position.x, l.Position.y, l.Position.z, 1.0f);
        D3DXVec4Transform(&d, &d, &inverseWorld);
        D3DXVec4Transform(&p, &p, &inverseWorld);
        D3DXVECTOR3 dir(d.x, d.y, d.z);
        D3DXVec3Normalize(&dir, &dir);
        l.Direction = {dir.x, dir.y, dir.z};
        l.Position = {p.x, p.y, p.z};
        if (!lighting) {
            l.Diffuse = {1, 1, 1, 1};
            l.Specular = {0, 0, 0, 0};
            l.Ambient = {0, 0, 0, 0};
        }
        switch (l.Type) {
        case D3DLIGHT_POINT:
            l.Direction = {0, 0, 0};
            l.Range = 1.0f;
            l.Falloff = l.Theta = l.Phi = 0.0f;
            break;
        case D3DLIGHT_SPOT:
            l.Attenuation0 = 1.0f;
            l.Attenuation1 = l.Attenuation2 = 0.0f;
            break;
        case D3DLIGHT_DIRECTIONAL:
            l.Position = {0, 0, 0};
            l.Range = l.Falloff = 0.0f;
            l.Attenuation0 = 1.0f;
            l.Attenuation1 = l.Attenuation2 = 0.0f;
            l.Theta = lighting ? 1.0f : 0.0f;
            l.Phi = lighting ? 0.0f : 1.0f;
            break;
        default:
            l = D3DLIGHT9{};
            l.Type = D3DLIGHTTYPE(0x7FFFFFFF);
            l.Attenuation0 = 1.0f;
            break;
        }
    }
}

FieldEffect::FieldEffect(D3DEffect* e) : effect(e) {
    if (effect)
        effect->AddRef();
}

FieldEffect::~FieldEffect() {
    if (IsActive())
        End();
    if (effect)
        effect->Release();
}

bool FieldEffect::IsActive() const {
    return effect && D3DEffect::Active() == effect;
}

HRESULT FieldEffect::SetTechnique(int index) {
    if (index < 0 || index > 7 || !effect || !effect->effect)
        return E_FAIL;
    ID3DXEffect* fx = effect->effect;
    D3DXHANDLE handle = fx->GetTechniqueByName(kTechniqueNames[index]);
    if (!handle)
        return E_FAIL;
    HRESULT hr = fx->SetTechnique(handle);
    if (FAILED(hr))
        return hr;
    technique = index;
    if (IsActive() && passOpen_) {
        fx->EndPass();
        passOpen_ = false;
    }
    if (!IsActive() && FAILED(hr = effect->Begin()))
        return hr;
    if (FAILED(hr = fx->BeginPass(0)))
        return hr;
    passOpen_ = true;
    return S_OK;
}

HRESULT FieldEffect::End() {
    if (!effect || !effect->effect)
        return E_FAIL;
    if (passOpen_) {
        effect->effect->EndPass();
        passOpen_ = false;
    }
    return IsActive() ? effect->End() : S_OK;
}

void FieldEffect::SetProjection(const D3DXMATRIX& projection) {
    if (effect && effect->effect)
        effect->effect->SetMatrix("mP", &projection);
}

HRESULT FieldEffect::SetParameters(D3DTexture* texture, D3DTexture* normal, D3DTexture* reflect,
                                   D3DTexture* cube, D3DTexture* under, float wave, float underWave,
                                   float height) {
    IDirect3DDevice9* device = FieldEffectDevice();
    if (!effect || !effect->effect || !device)
        return E_FAIL;
    ID3DXEffect* fx = effect->effect;
    D3DXMATRIX world, view, worldView, inverse, inverseWorld;
    D3DMATRIX m;
    device->GetTransform(D3DTS_WORLD, &m);
    world = FieldEffectMatrix(m);
    device->GetTransform(D3DTS_VIEW, &m);
    view = FieldEffectMatrix(m);
    worldView = world * view;
    fx->SetMatrix("mWV", &worldView);
    D3DXMatrixInverse(&inverse, nullptr, &worldView);
    D3DXVECTOR4 eye(0, 0, 0, 1);
    D3DXVec4Transform(&eye, &eye, &inverse);
    fx->SetVector("vEyePos", &eye);

    DWORD lighting = FALSE, ambient = 0, fog = FALSE, fogStart = 0, fogEnd = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    device->GetRenderState(D3DRS_AMBIENT, &ambient);
    device->GetRenderState(D3DRS_FOGENABLE, &fog);
    device->GetRenderState(D3DRS_FOGSTART, &fogStart);
    device->GetRenderState(D3DRS_FOGEND, &fogEnd);
    const D3DXVECTOR4 ambientColour =
        lighting ? D3DXVECTOR4(float((ambient >> 16) & 0xFF) / 255.0f, float((ambient >> 8) & 0xFF) / 255.0f,
                               float(ambient & 0xFF) / 255.0f, 0.0f)
                 : D3DXVECTOR4(0, 0, 0, 0);
    fx->SetVector("AmbientColor", &ambientColour);

    D3DXMatrixInverse(&inverseWorld, nullptr, &world);
    D3DLIGHT9 lights[8];
    PackFieldLights(inverseWorld, lights);
    fx->SetValue("LightObj", lights, sizeof lights);

    D3DMATERIAL9 material{};
    device->GetMaterial(&material);
    fx->SetValue("Material", &material, sizeof material);
    const D3DXVECTOR4 specular =
        lighting ? D3DXVECTOR4(material.Specular.r, material.Specular.g, material.Specular.b, 0.0f)
                 : D3DXVECTOR4(0, 0, 0, 0);
    fx->SetVector("LightSpecular", &specular);
    fx->SetFloat("Power", lighting ? material.Power : 0.0f);

    D3DXVECTOR4 fogValues(0, 0, 0, 0);
    const float start = FieldEffectAsFloat(fogStart), end = FieldEffectAsFloat(fogEnd);
    if (fog && end != start)
        fogValues = D3DXVECTOR4(end / (end - start), -1.0f / (end - start), 0, 0);
    fx->SetVector("vFog", &fogValues);
    // The effect mixes the fog colour in itself.
    DWORD fogColour = 0;
    device->GetRenderState(D3DRS_FOGCOLOR, &fogColour);
    const D3DXVECTOR4 fogRgb(float((fogColour >> 16) & 0xFF) / 255.0f,
                             float((fogColour >> 8) & 0xFF) / 255.0f, float(fogColour & 0xFF) / 255.0f, 1.0f);
    fx->SetVector("FogColor", &fogRgb);

    fx->SetTexture("DecaleTex", Raw(texture));
    for (int stage = 0; stage < 2; ++stage) {
        DWORD flags = 0;
        device->GetTextureStageState(DWORD(stage), D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
        D3DXMATRIX t;
        D3DXMatrixIdentity(&t);
        if (flags) {
            device->GetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &m);
            t = FieldEffectMatrix(m);
        }
        fx->SetMatrix(stage == 0 ? "mTex0" : "mTex1", &t);
    }
    if (technique >= kNormalMap) {
        if (normal)
            fx->SetTexture("NormalMap", Raw(normal));
        if (reflect || cube)
            fx->SetFloat("WaterWave", wave);
        if (reflect) {
            fx->SetTexture("ReflectMap", Raw(reflect));
            // The reflection target's own proportions (it is square as made here).
            const float aspect = reflect->width() ? float(reflect->height()) / float(reflect->width()) : 1.0f;
            fx->SetFloat("Aspect", aspect);
        }
        fx->SetBool("ReflectEnable", reflect != nullptr);
        if (cube)
            fx->SetTexture("CubeMap", Raw(cube));
        fx->SetBool("CubeEnable", cube != nullptr);
        if (under) {
            fx->SetTexture("UnderMap", Raw(under));
            fx->SetFloat("UnderWave", underWave);
        }
        fx->SetFloat("HeightScale", height);
    }
    return fx->CommitChanges();
}
