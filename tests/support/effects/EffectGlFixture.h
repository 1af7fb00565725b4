// The effect pixel tests' set-up: a D3DApplication on the headless GL device with a 64 x 64 back buffer, a
// camera at the origin looking down +z with a 90-degree view, and the back buffer read back as 0xAARRGGBB.
#pragma once

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"
#include "qlib/FileName.h"
#include "qlib/Xorshift.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>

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

// Soft shapes of our own (32 x 32) in place of the effect textures `names`.
inline void WriteSoftTextures(testsupport::ProgramFolder& folder, std::initializer_list<const char*> names) {
    for (const char* name : names)
        folder.Write(std::string("bmp/effect/") + name + ".png",
                     imagefixtures::PictureFile(d3dxpic::FileKind::Png, 32, 32, SoftShape(name, 32),
                                                d3dxpic::PixelFormat::A8R8G8B8));
}

// The demo's model `model` (a path under `demoDir`) copied into the folder, its picture `picture` one plain
// green, apart from every glow's, smoke's and wave's colour.
inline void WriteDemoModel(testsupport::ProgramFolder& folder, const std::string& demoDir,
                           const std::string& model, const std::string& picture) {
    folder.Write(picture, imagefixtures::PictureFile(d3dxpic::FileKind::Png, 8, 8,
                                                     std::vector<uint32_t>(64, 0xFF30D040u),
                                                     d3dxpic::PixelFormat::A8R8G8B8));
    std::ifstream file(demoDir + "/" + model, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    folder.Write(model, text.str());
}

// The headless device with the effect catalog installed: the effect textures `textures` are soft shapes of
// our own (32 x 32) in a program folder, and the global draws start from the same state in every test.
class CatalogGlTest : public EffectGlTest {
  protected:
    explicit CatalogGlTest(std::initializer_list<const char*> textures) : textures_(textures) {}

    void SetUp() override {
        for (const char* name : textures_)
            WriteSoftTextures(folder, {name});
        EffectGlTest::SetUp();
        SetEffectCatalog(&TheEffectCatalog());
        quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
    }
    void TearDown() override {
        SetEffectCatalog(nullptr);
        EffectGlTest::TearDown();
    }

    // The request made, run `steps` steps of 0.05 s after its first update, then `layers` drawn with alpha
    // blending over black.
    std::vector<uint32_t> Play(const SEffectRequest& q, int steps, std::initializer_list<int> layers) {
        CreateEffect(q);
        CEffect::UpdateAll(0);
        for (int i = 0; i < steps; ++i)
            CEffect::UpdateAll(0.05);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(device()->BeginScene(), S_OK);
        device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        for (int layer : layers)
            CEffect::DrawLayer(layer, -1);
        device()->EndScene();
        return ReadBack();
    }

    // A request at `position` toward `target`, of one scale on every axis.
    static SEffectRequest Request(int id, const D3DXVECTOR3& position, float scale,
                                  const D3DXVECTOR3& target = D3DXVECTOR3(0, 0, 0)) {
        SEffectRequest q;
        q.id = id;
        q.position = position;
        q.target = target;
        q.scale = D3DXVECTOR3(scale, scale, scale);
        return q;
    }

    // The pixels with any colour in the rectangle [x0, x1) x [y0, y1).
    static int Lit(const std::vector<uint32_t>& pixels, uint32_t x0 = 0, uint32_t x1 = kSize, uint32_t y0 = 0,
                   uint32_t y1 = kSize) {
        int n = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                n += (pixels[y * kSize + x] & 0xFFFFFF) != 0;
        return n;
    }

    testsupport::ProgramFolder folder;

  private:
    std::vector<const char*> textures_;
};

} // namespace effecttest
