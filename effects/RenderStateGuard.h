// The device effects draw on, and scope guards that change one Direct3D state and put the old value back.
#pragma once

#include "app/D3DApplication.h"
#include "platform/d3d9/d3d9.h"

// The device of the program's D3DApplication, or null while there is none. Inline: every guard, batch and
// model of a frame asks for it.
inline IDirect3DDevice9Ex* EffectDevice() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}
inline D3DApplication* EffectApplication() {
    return D3DApplication::Get();
}

// Sets a render state for its lifetime. When the old value cannot be read the state is left alone on
// destruction.
class CRenderStateGuard {
  public:
    CRenderStateGuard(D3DRENDERSTATETYPE state, DWORD value);
    ~CRenderStateGuard();
    CRenderStateGuard(const CRenderStateGuard&) = delete;
    CRenderStateGuard& operator=(const CRenderStateGuard&) = delete;

  private:
    static constexpr DWORD kUnavailable = 0x7FFFFFFF;
    DWORD state_;
    DWORD saved_ = 0;
};

// The same for a sampler state; always sampler 0 (the first argument is ignored).
class CSamplerStateGuard {
  public:
    CSamplerStateGuard(DWORD sampler, D3DSAMPLERSTATETYPE state, DWORD value);
    ~CSamplerStateGuard();
    CSamplerStateGuard(const CSamplerStateGuard&) = delete;
    CSamplerStateGuard& operator=(const CSamplerStateGuard&) = delete;

  private:
    static constexpr DWORD kUnavailable = 0x7FFFFFFF;
    DWORD state_;
    DWORD saved_ = 0;
};

// The same for a texture-stage state; always stage 0 (the first argument is ignored).
class CTextureStageStateGuard {
  public:
    CTextureStageStateGuard(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value);
    ~CTextureStageStateGuard();
    CTextureStageStateGuard(const CTextureStageStateGuard&) = delete;
    CTextureStageStateGuard& operator=(const CTextureStageStateGuard&) = delete;

  private:
    static constexpr DWORD kUnavailable = 0x7FFFFFFF;
    DWORD state_;
    DWORD saved_ = 0;
};

// Each channel of (red, green, blue, alpha) times 255, truncated, low 8 bits, packed as ARGB.
D3DCOLOR ColorValueToD3DColor(float red, float green, float blue, float alpha);
// Red, green and blue times alpha / 255 (integer division); alpha kept.
D3DCOLOR PremultiplyColor(D3DCOLOR color);
// The low 8 bits of truncate(value * 255): results out of 0..1 wrap instead of clamping.
uint32_t ColorByte(float value);
