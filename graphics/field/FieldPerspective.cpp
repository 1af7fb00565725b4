#include "graphics/field/FieldPerspective.h"

#include "app/D3DApplication.h"
#include "graphics/text/FieldExtend.h"
#include "qlib/File.h"
#include "scene/render_state_guards.h"
#include "scene/screen_geometry.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

namespace {

constexpr float kElevationLow = 0.34906584f; // 20 degrees
constexpr float kElevationHigh = 0.6981317f; // 40 degrees
constexpr float kFieldPerspectiveFullTurn = 6.2831855f;
constexpr float kFieldOfView = 0.19634955f; // pi / 16

float NoShake(float, float) {
    return 0.0f;
}
FieldRandomRealFn g_random = &NoShake;

D3DCOLOR FieldPerspectiveScaleColour(D3DCOLOR c, float b) {
    const auto channel = [&](int shift) {
        return (D3DCOLOR)FieldColourByte((float)((c >> shift) & 0xFF) / 255.0f * b) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

D3DCOLORVALUE Scale(const D3DCOLORVALUE& c, float b) {
    return {c.r * b, c.g * b, c.b * b, c.a * b};
}

} // namespace

uint8_t FieldColourByte(float f) {
    if (f >= 1.0f)
        return 255;
    if (!(f > 0.0f))
        return 0;
    return (uint8_t)(f * 255.0f + 0.5f);
}

void SetFieldRandomReal(FieldRandomRealFn fn) {
    g_random = fn ? fn : &NoShake;
}

float FieldRandomReal(float lo, float hi) {
    return g_random(lo, hi);
}

_FLDPERS::_FLDPERS() {
    cameraLower = {-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f, kElevationLow, 80.0f};
    cameraUpper = {FLT_MAX, FLT_MAX, FLT_MAX, kFieldPerspectiveFullTurn, kElevationHigh, 240.0f};
    for (float& s : cameraSpeeds)
        s = 1.0f;
    for (float& s : perspectiveSpeeds)
        s = 1.0f;
    cameraValues = {0.0f, 0.0f, 0.0f, 0.0f, kElevationLow, 80.0f};
    perspectiveValues = {kFieldOfView, (float)quillon::screen_geometry::aspect_ratio(), 1.0f, 2000.0f};
    D3DLIGHT9& light = lightRecords[0];
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.7f, 0.7f, 0.7f, 1.0f};
    light.Direction = {1.0f, 1.0f, 1.0f};
}

bool _FLDPERS::Load(LPCWSTR path) {
    if (!path || !FileExists(path))
        return false;
    DWORD size = 0;
    BYTE* block = LoadFile(path, &size, 0);
    if (!block)
        return false;
    CFieldExtend reader(*this);
    reader.SetFileName(path);
    const bool ok = reader.Parse(block, size);
    LocalFree(block);
    return ok;
}

std::unique_ptr<quillon::core::field_view_t> _FLDPERS::clone() const {
    return std::make_unique<_FLDPERS>(*this);
}

void _FLDPERS::assign(const quillon::core::field_view_t& other) {
    if (const auto* record = dynamic_cast<const _FLDPERS*>(&other))
        *this = *record;
}

D3DXVECTOR3 _FLDPERS::GetEyePosition(const camera_values_t& c) {
    D3DXMATRIX back, pitch, yaw, place, m;
    D3DXMatrixTranslation(&back, 0.0f, 0.0f, -c.distance);
    D3DXMatrixRotationX(&pitch, c.pitch);
    D3DXMatrixRotationY(&yaw, c.yaw);
    D3DXMatrixTranslation(&place, c.x, c.y, c.z);
    D3DXMatrixMultiply(&m, &back, &pitch);
    D3DXMatrixMultiply(&m, &m, &yaw);
    D3DXMatrixMultiply(&m, &m, &place);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 eye;
    D3DXVec3TransformCoord(&eye, &origin, &m);
    return eye;
}

bool _FLDPERS::StepCamera(const camera_values_t& target, double elapsed, double unit) {
    return quillon::core::step_lagged(&cameraValues.x, &target.x, cameraSpeeds, 6, elapsed, unit);
}

bool _FLDPERS::StepPerspective(const perspective_values_t& target, double elapsed, double unit) {
    return quillon::core::step_lagged(&perspectiveValues.fov, &target.fov, perspectiveSpeeds, 4, elapsed,
                                      unit);
}

void _FLDPERS::SetupView() {
    D3DApplication* app = D3DApplication::Get();
    if (!app)
        return;
    const D3DXVECTOR3 eye = GetEyePosition(cameraValues);
    D3DXVECTOR3 at(cameraValues.x + cameraOffset[0], cameraValues.y + cameraOffset[1],
                   cameraValues.z + cameraOffset[2]);
    if (cameraShake != 0.0f) {
        const float lo = std::fmin(cameraShake, -cameraShake), hi = std::fmax(cameraShake, -cameraShake);
        at.x += FieldRandomReal(lo, hi);
        at.y += FieldRandomReal(lo, hi);
        at.z += FieldRandomReal(lo, hi);
    }
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    app->SetView(&eye, &at, &up);
}

namespace {
float g_fieldFadeLevel = 1.0f;
} // namespace

void SetFieldFadeLevel(float level) {
    g_fieldFadeLevel = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 1.0f;
}

float FieldFadeLevel() {
    return g_fieldFadeLevel;
}

float FieldLevelFactor() {
    return kFieldFadeFloor + (1.0f - kFieldFadeFloor) * g_fieldFadeLevel;
}

float DrawnBrightness(const _FLDPERS& record) {
    return record.brightness * FieldLevelFactor();
}

void _FLDPERS::ApplyLights() {
    IDirect3DDevice9* d = quillon::graphic::device();
    if (!d)
        return;
    bool any = false;
    for (int32_t on : lightEnabled)
        any |= on != 0;
    d->SetRenderState(D3DRS_LIGHTING, any ? TRUE : FALSE);
    if (!any)
        return;
    for (DWORD i = 0; i < 8; ++i) {
        if (!lightEnabled[i])
            continue;
        D3DLIGHT9 light = lightRecords[i];
        if (const float b = DrawnBrightness(*this); b != 1.0f) {
            light.Diffuse = Scale(light.Diffuse, b);
            light.Ambient = Scale(light.Ambient, b);
        }
        d->SetLight(i, &light);
    }
    for (DWORD i = 0; i < 8; ++i)
        d->LightEnable(i, lightEnabled[i] ? TRUE : FALSE);
}

void _FLDPERS::ApplyAmbient() {
    IDirect3DDevice9* d = quillon::graphic::device();
    if (!d)
        return;
    const float b = DrawnBrightness(*this);
    d->SetRenderState(D3DRS_AMBIENT,
                      b != 1.0f ? FieldPerspectiveScaleColour(ambientColour, b) : ambientColour);
}

void _FLDPERS::ApplyFog() {
    IDirect3DDevice9* d = quillon::graphic::device();
    if (!d)
        return;
    d->SetRenderState(D3DRS_FOGENABLE, fogEnabled ? TRUE : FALSE);
    if (!fogEnabled)
        return;
    if (FAILED(d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR))) {
        d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
        d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    } else {
        d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    }
    d->SetRenderState(D3DRS_FOGCOLOR, fogColour);
    d->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
    float start = fogStart, end = fogEnd;
    if (fogCameraOffset != 0.0f) {
        const float base = cameraValues.distance - fogCameraOffset;
        start = std::fmax(0.0f, base + fogStart);
        end = std::fmax(0.0f, base + fogEnd);
    }
    d->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(start));
    d->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(end));
}
