// Screen and field fades, effect lights and their hand-over to the device, and the catalog rows of none
// (these effects are made by other effects and by the framework's hooks).
#include "effects/catalog/FadesAndLights.h"

#include "app/D3DApplication.h"
#include "effects/EffectGraphics.h"
#include "effects/RenderStateGuard.h"

#include <algorithm>
#include <cfloat>
#include <vector>

namespace {

// The live lights, in the order they were made.
std::vector<efEffect::CLight*>& Lights() {
    static std::vector<efEffect::CLight*> lights;
    return lights;
}

} // namespace

namespace efEffect {

CScreenFade::CScreenFade(D3DCOLOR colourIn, double durationIn, float p1, float p2)
    : CEffect(8, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), colour(colourIn),
      alpha((int32_t)(colourIn >> 24)) {
    fade.func = &TrackFadeEnvelope;
    fade.ease.curve = &EaseLinear;
    fade.a = p1;
    fade.b = p2;
}

CScreenFade* CScreenFade::Create(D3DCOLOR colour, double duration, float p1, float p2) {
    return new CScreenFade(colour, duration, p1, p2);
}

bool CScreenFade::Update(double) {
    return time < duration;
}

D3DCOLOR CScreenFade::CurrentColour() const {
    const float one = 1.0f;
    float f = 1.0f;
    InvokeFloatTrack(&fade, &f, &one, time, duration);
    const uint32_t a = (uint32_t)((float)alpha * f);
    return (colour & 0x00FFFFFFu) | (a << 24);
}

bool CScreenFade::Draw() {
    CTextureStageStateGuard modulate(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    CRenderStateGuard source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    CRenderStateGuard destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    CRenderStateGuard depth(D3DRS_ZENABLE, FALSE);
    CRenderStateGuard depthWrite(D3DRS_ZWRITEENABLE, FALSE);
    D3D_ColorFill(nullptr, CurrentColour());
    return true;
}

CFieldFade::CFieldFade(double durationIn, float target, double waitIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), duration(durationIn), wait(waitIn),
      targetLevel(target) {}

CFieldFade* CFieldFade::Create(double duration, float target, double wait) {
    if (duration == 0 && wait == 0)
        return nullptr;
    return new CFieldFade(duration, target, wait);
}

bool CFieldFade::Update(double) {
    if (time < wait)
        return true;
    if (!started) {
        // The fade goes on from where the field is, so that a fade back to full level brightens a
        // darkened field gradually instead of jumping to its start.
        startLevel = EffectFieldLevel();
        started = true;
    }
    SetEffectFieldLevel(Level());
    if (duration == 0)
        return false;
    const float t = std::min(1.0f, (float)((time - wait) / duration));
    return t < 1;
}

float CFieldFade::Level() const {
    if (time < wait)
        return startLevel;
    const float t = duration == 0 ? 1.0f : std::min(1.0f, (float)((time - wait) / duration));
    return startLevel + (targetLevel - startLevel) * t;
}

CLight::CLight(const D3DXVECTOR3& position, const D3DCOLORVALUE& colour, float radiusIn, double fadeInIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), radius(radiusIn), fadeIn(fadeInIn) {
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = light.Specular = light.Ambient = colour;
    light.Position = position;
    light.Falloff = 1.0f;
    light.Attenuation0 = light.Attenuation1 = light.Attenuation2 = FLT_MAX;
    Lights().push_back(this);
}

CLight::~CLight() {
    std::vector<CLight*>& lights = Lights();
    lights.erase(std::remove(lights.begin(), lights.end(), this), lights.end());
    if (deviceIndex != -1)
        if (IDirect3DDevice9Ex* device = EffectDevice())
            device->LightEnable((DWORD)deviceIndex, FALSE);
    deviceIndex = -1;
}

bool CLight::Update(double) {
    if (fadeOut != 0) {
        if (fadeOut < time)
            return finish == 0;
        level = 1 - std::min(1.0f, (float)(time / fadeOut));
    } else {
        if (fadeIn == 0)
            return true;
        level = std::min(1.0f, (float)(time / fadeIn));
    }
    const float e = levelCurve(level);
    if (light.Type == D3DLIGHT_DIRECTIONAL)
        return true;
    const float r = e * radius;
    if (r != 0) {
        light.Range = r * 9.869605f;
        light.Attenuation0 = 1.0f;
        light.Attenuation1 = 6.2831855f / (r * r);
        light.Attenuation2 = light.Attenuation1 * quadraticFactor;
    } else {
        light.Range = 0;
        light.Attenuation0 = light.Attenuation1 = light.Attenuation2 = FLT_MAX;
    }
    return true;
}

CAutoLight::CAutoLight(double fadeOutStartIn, double fadeOutDurationIn)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1), fadeOutStart(fadeOutStartIn),
      fadeOutDuration(fadeOutDurationIn) {}

CAutoLight* CAutoLight::Create(const D3DXVECTOR3& position, const D3DCOLORVALUE& colour, float radius,
                               double fadeIn, double hold, double fadeOut) {
    auto* timer = new CAutoLight(fadeIn + hold, fadeOut);
    timer->light = new CLight(position, colour, radius, fadeIn);
    return timer;
}

bool CAutoLight::Update(double) {
    if (fadeOutStart > time)
        return true;
    if (CLight* l = light.get()) {
        l->fadeOut = fadeOutDuration;
        l->finish = 1;
        l->time = (1 - l->level) * fadeOutDuration;
    }
    return false;
}

} // namespace efEffect

void ApplyCatalogEffectLights() {
    IDirect3DDevice9Ex* device = EffectDevice();
    if (device == nullptr)
        return;
    D3DCAPS9 caps{};
    const DWORD most = SUCCEEDED(device->GetDeviceCaps(&caps)) ? caps.MaxActiveLights : 0;
    for (efEffect::CLight* l : Lights()) {
        if (l->deviceIndex != -1) {
            if (FAILED(device->SetLight((DWORD)l->deviceIndex, &l->light)) ||
                FAILED(device->LightEnable((DWORD)l->deviceIndex, TRUE)))
                l->deviceIndex = -1;
            continue;
        }
        for (DWORD i = 1; i < most; ++i) {
            BOOL enabled = FALSE;
            const HRESULT hr = device->GetLightEnable(i, &enabled);
            if (SUCCEEDED(hr) ? enabled != FALSE : hr != D3DERR_INVALIDCALL)
                continue; // taken by someone else
            if (SUCCEEDED(device->SetLight(i, &l->light)) && SUCCEEDED(device->LightEnable(i, TRUE)))
                l->deviceIndex = (int32_t)i;
            break;
        }
    }
}

size_t LiveEffectLightCount() {
    return Lights().size();
}
