#include "effects/RenderStateGuard.h"

#include "app/D3DApplication.h"

#include <cmath>

CRenderStateGuard::CRenderStateGuard(D3DRENDERSTATETYPE state, DWORD value) : state_(state) {
    IDirect3DDevice9Ex* device = EffectDevice();
    if (device == nullptr || FAILED(device->GetRenderState(state, &saved_)))
        state_ = kUnavailable;
    else
        device->SetRenderState(state, value);
}

CRenderStateGuard::~CRenderStateGuard() {
    IDirect3DDevice9Ex* device = EffectDevice();
    if (state_ != kUnavailable && device)
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state_), saved_);
}

CSamplerStateGuard::CSamplerStateGuard(DWORD, D3DSAMPLERSTATETYPE state, DWORD value) : state_(state) {
    IDirect3DDevice9Ex* device = EffectDevice();
    if (device == nullptr || FAILED(device->GetSamplerState(0, state, &saved_)))
        state_ = kUnavailable;
    else
        device->SetSamplerState(0, state, value);
}

CSamplerStateGuard::~CSamplerStateGuard() {
    IDirect3DDevice9Ex* device = EffectDevice();
    if (state_ != kUnavailable && device)
        device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(state_), saved_);
}

CTextureStageStateGuard::CTextureStageStateGuard(DWORD, D3DTEXTURESTAGESTATETYPE state, DWORD value)
    : state_(state) {
    IDirect3DDevice9Ex* device = EffectDevice();
    if (device == nullptr || FAILED(device->GetTextureStageState(0, state, &saved_)))
        state_ = kUnavailable;
    else
        device->SetTextureStageState(0, state, value);
}

CTextureStageStateGuard::~CTextureStageStateGuard() {
    IDirect3DDevice9Ex* device = EffectDevice();
    if (state_ != kUnavailable && device)
        device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(state_), saved_);
}

uint32_t ColorByte(float value) {
    const float scaled = value * 255.0f;
    // Out of the integer range the processor's conversion yields 0x80000000, whose low byte is 0.
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu;
}

D3DCOLOR ColorValueToD3DColor(float red, float green, float blue, float alpha) {
    return (ColorByte(alpha) << 24) | (ColorByte(red) << 16) | (ColorByte(green) << 8) | ColorByte(blue);
}

D3DCOLOR PremultiplyColor(D3DCOLOR color) {
    const uint32_t a = color >> 24;
    const uint32_t r = ((color >> 16) & 0xFF) * a / 255;
    const uint32_t g = ((color >> 8) & 0xFF) * a / 255;
    const uint32_t b = (color & 0xFF) * a / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}
