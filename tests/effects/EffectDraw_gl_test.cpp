// Effects on the headless device: billboards of a generated texture on layers 2 and 5 with range fog, checked
// pixel by pixel against the texture, modulation, fog and blending rules and against a reference picture;
// effect textures loaded by short name at the quality's size and shared through the cache.
#include "effects/Billboard.h"
#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "effects/VertexMgr.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"
#include "tests/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace EffectDraw_gl_test {

namespace {

class EffectDrawGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        EffectGlTest::SetUp();
        if (HasFatalFailure())
            return;
        savedProgramDir = std::getenv("VELMORRA_PROGRAM_DIR") ? std::getenv("VELMORRA_PROGRAM_DIR") : "";
        setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
    }
    void TearDown() override {
        EffectGlTest::TearDown();
        EffectTextureQuality = 0;
        if (savedProgramDir.empty())
            unsetenv("VELMORRA_PROGRAM_DIR");
        else
            setenv("VELMORRA_PROGRAM_DIR", savedProgramDir.c_str(), 1);
    }
    void State(D3DRENDERSTATETYPE s, DWORD v) { device()->SetRenderState(s, v); }
    void StateFloat(D3DRENDERSTATETYPE s, float f) {
        DWORD v;
        std::memcpy(&v, &f, 4);
        device()->SetRenderState(s, v);
    }
    // A picture file in the temporary program folder; returns its game path.
    std::u16string Picture(const std::string& relative, uint32_t w, uint32_t h,
                           const std::vector<uint32_t>& argb) {
        dir.write(relative, imagefixtures::PictureFile(d3dxpic::FileKind::Png, w, h, argb,
                                                       d3dxpic::PixelFormat::A8R8G8B8));
        return GamePathFromHostPath((dir.path() / relative).string());
    }

    testsupport::TempDir dir;
    testsupport::LogCapture log;
    std::string savedProgramDir;
};

// 8 x 8 quadrants: red, green / blue, grey at half alpha.
constexpr uint32_t kQuadrants[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80A0A0A0};

std::vector<uint32_t> QuadrantPixels() {
    std::vector<uint32_t> argb(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            argb[y * 8 + x] = kQuadrants[(y < 4 ? 0 : 2) + (x < 4 ? 0 : 1)];
    return argb;
}

// One channel through the stages: texture times diffuse (twice with MODULATE2X), clamped; fog mixes towards
// the fog colour by f; then alpha blending over black.
int Expected(int texel, int diffuse, bool twice, int fogColor, float f, int alpha) {
    float c = std::min(1.0f, texel / 255.0f * diffuse / 255.0f * (twice ? 2.0f : 1.0f));
    c = fogColor / 255.0f * (1 - f) + c * f;
    return (int)std::lround(c * alpha / 255.0f * 255.0f);
}

TEST_F(EffectDrawGl, BillboardsOnLayersTwoAndFiveWithFog) {
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3DTexture::Acquire(Picture("quad.png", 8, 8, QuadrantPixels()).c_str(), &texture), S_OK);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device()->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device()->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    State(D3DRS_ALPHABLENDENABLE, TRUE);
    State(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    State(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Range fog LINEAR 4..12: both billboards stand at distance 8, factor 0.5 (alpha byte 127).
    State(D3DRS_FOGENABLE, TRUE);
    State(D3DRS_RANGEFOGENABLE, TRUE);
    State(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    StateFloat(D3DRS_FOGSTART, 4);
    StateFloat(D3DRS_FOGEND, 12);
    State(D3DRS_FOGCOLOR, 0xFF404040);

    // At distance 8 one unit is 4 pixels: half size 2 gives 16-pixel quads centred at x 20 and 44, y 32.
    const int layers[2] = {2, 5};
    for (int i = 0; i < 2; ++i) {
        SBillboardParam p(0.0f, D3DXVECTOR3(i == 0 ? -3.0f : 3.0f, 0, 8), D3DXVECTOR2(2, 2), 0xFF808080,
                          D3DXVECTOR4(0, 0, 1, 1));
        CBillboard* b = CVertexMgr::AddPrimitive(new CBillboard(10.0, &p, layers[i]));
        b->texture.reset(texture);
    }
    CEffect::UpdateAll(0.0);
    ASSERT_EQ(device()->BeginScene(), S_OK);
    CEffect::DrawLayer(2, -1);
    CEffect::DrawLayer(5, -1);
    device()->EndScene();
    const std::vector<uint32_t> pixels = ReadBack();

    const float f = 127 / 255.0f;
    for (int i = 0; i < 2; ++i) {
        const bool twice = layers[i] == 5;
        const int left = i == 0 ? 12 : 36;
        for (int q = 0; q < 4; ++q) {
            const int x = left + (q % 2) * 8 + 4, y = 24 + (q / 2) * 8 + 4;
            const uint32_t texel = kQuadrants[q], got = pixels[y * kSize + x];
            const int alpha = texel >> 24;
            for (int shift : {16, 8, 0}) {
                const int want = Expected((texel >> shift) & 0xFF, 0x80, twice, 0x40, f, alpha);
                EXPECT_NEAR((int)((got >> shift) & 0xFF), want, 3)
                    << "layer " << layers[i] << " quadrant " << q << " channel " << shift;
            }
        }
    }
    // Outside the quads the background stays black.
    EXPECT_EQ(pixels[2 * kSize + 2] & 0xFFFFFF, 0u);
    testsupport::ExpectGolden("effects", "billboards_fog.png", pixels, kSize, kSize, 8);
    // The manager put its states back.
    DWORD z = 0;
    device()->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_EQ(z, (DWORD)D3DZB_TRUE);
    texture->Release();
}

TEST_F(EffectDrawGl, ShortNamesLoadFromTheEffectFolderAtTheQualitysSize) {
    Picture("bmp/effect/ring01.png", 16, 16, std::vector<uint32_t>(256, 0xFFFFFFFF));
    EffectTextureQuality = 2;
    TextureRef ring;
    ASSERT_TRUE(LoadEffectTexture(&ring, u"ring01"));
    EXPECT_EQ(ring->width(), 4u) << "quality 2: a quarter of the size";
    EXPECT_EQ(ring->pictureWidth(), 16u);
    EXPECT_EQ(TextureSizeDivisor, 1);
    const std::u16string path = ring->path();
    EXPECT_EQ(path.substr(path.size() - 21), u"bmp\\effect\\ring01.png");
    // A cached texture is shared at the size it was first loaded.
    EffectTextureQuality = 0;
    D3DTexture* again = nullptr;
    ASSERT_TRUE(LoadEffectTexture(&again, u"ring01"));
    EXPECT_EQ(again, ring.get());
    EXPECT_EQ(again->refCount(), 2);
    again->Release();
    // A path is used as it stands; a missing file leaves the slot empty.
    const std::u16string full = Picture("elsewhere/spark.png", 4, 4, std::vector<uint32_t>(16, 0xFFFF0000));
    TextureRef spark;
    EXPECT_TRUE(LoadEffectTexture(&spark, full.c_str()));
    EXPECT_FALSE(LoadEffectTexture(&spark, u"missing"));
    EXPECT_FALSE(spark);
}

// A short name resolves once a scene: the next scene (after the clear that ends one) resolves it again, so a
// program folder that moved in between is followed.
TEST_F(EffectDrawGl, AShortNameIsResolvedAgainInTheSceneAfterTheClear) {
    Picture("bmp/effect/ring02.png", 16, 16, std::vector<uint32_t>(256, 0xFFFFFFFF));
    TextureRef first;
    ASSERT_TRUE(LoadEffectTexture(&first, u"ring02"));
    EXPECT_EQ(first->width(), 16u);
    first.reset();

    testsupport::TempDir moved;
    moved.write("bmp/effect/ring02.png", imagefixtures::PictureFile(d3dxpic::FileKind::Png, 8, 8,
                                                                    std::vector<uint32_t>(64, 0xFF00FF00),
                                                                    d3dxpic::PixelFormat::A8R8G8B8));
    setenv("VELMORRA_PROGRAM_DIR", moved.path().c_str(), 1);
    CEffect::ClearAll();
    D3DTexture::ReleaseAll();
    TextureRef nextScene;
    ASSERT_TRUE(LoadEffectTexture(&nextScene, u"ring02"));
    EXPECT_EQ(nextScene->width(), 8u) << "the next scene looks in the folder the program is in now";
    const std::u16string folder = GamePathFromHostPath(moved.path().string());
    EXPECT_EQ(std::u16string(nextScene->path()).rfind(folder, 0), 0u) << "under the moved folder";
}

} // namespace

} // namespace EffectDraw_gl_test
