// The effect pixel tests' set-up: a D3DApplication on the headless GL device with a 64 x 64 back buffer, a
// camera at the origin looking down +z with a 90-degree view, and the back buffer read back as 0xAARRGGBB.
#pragma once

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "effects/Effect.h"
#include "qlib/FileName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace effecttest {

// A size x size texture of white shaped by alpha: a soft disc, or for names starting with "effect" (the cone
// textures) a band across u.
inline std::vector<uint32_t> SoftShape(const std::string& name, uint32_t size) {
    std::vector<uint32_t> argb(size * size);
    const float r = (float)size / 2;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = ((float)x + 0.5f - r) / r, dy = ((float)y + 0.5f - r) / r;
            float a = std::max(0.0f, 1 - std::hypot(dx, dy));
            if (name.rfind("effect", 0) == 0)
                a = std::max(0.0f, 1 - std::fabs(dx));
            argb[y * size + x] = ((uint32_t)(std::min(1.0f, a) * 255) << 24) | 0xFFFFFF;
        }
    return argb;
}

class EffectGlTest : public ::testing::Test {
  protected:
    static constexpr uint32_t kSize = 64;

    void SetUp() override {
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, kSize, kSize, nullptr, true, true);
        DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_EQ(app()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK)
            << "headless OpenGL unavailable";
        D3DVIEWPORT9 vp{0, 0, kSize, kSize, 0, 1};
        app()->SetViewport(&vp);
        const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
        app()->SetView(&eye, &at, &up);
        app()->SetPerspective(D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
    }
    void TearDown() override {
        CEffect::ClearAll();
        D3DTexture::ReleaseAll();
        D3DApplication::Release();
    }
    D3DApplication* app() { return D3DApplication::Get(); }
    IDirect3DDevice9Ex* device() { return app()->device; }
    std::vector<uint32_t> ReadBack() {
        std::vector<uint32_t> pixels(kSize * kSize);
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
        if (back == nullptr)
            return pixels;
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        for (uint32_t y = 0; y < kSize; ++y)
            std::memcpy(&pixels[y * kSize], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        kSize * 4);
        back->UnlockRect();
        back->Release();
        return pixels;
    }
};

} // namespace effecttest
