// Screen fades, effect lights and cut-ins on the headless device: the fade over a known background from the
// blend rule, a surface lit by one effect light against the attenuation rule, and cut-in pictures (the
// stacked trail lanes from the blend rule, a mirrored picture, nothing drawn without intensity or picture).
#include "effects/Effect.h"
#include "effects/EffectGraphics.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CutIn.h"
#include "effects/catalog/FadesAndLights.h"
#include "tests/effects/EffectGlFixture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <cmath>

namespace FadesLightsAndCutIns_gl_test {

namespace {

class SceneEffectsGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        // 40 x 80: the left half red, the right half blue.
        std::vector<uint32_t> argb(40 * 80);
        for (uint32_t y = 0; y < 80; ++y)
            for (uint32_t x = 0; x < 40; ++x)
                argb[y * 40 + x] = x < 20 ? 0xFFFF0000 : 0xFF0000FF;
        folder.Write("bmp/effect/cut020.png", imagefixtures::PictureFile(d3dxpic::FileKind::Png, 40, 80, argb,
                                                                         d3dxpic::PixelFormat::A8R8G8B8));
        EffectGlTest::SetUp();
        InstallEffectCatalog();
    }
    void TearDown() override {
        SetEffectCatalog(nullptr);
        SetApplyEffectLights(nullptr);
        SetFieldFadeCreator(nullptr);
        EffectGlTest::TearDown();
    }
    // The scene draws its overlays with alpha blending on and the texture's alpha modulated by the vertex
    // colour's; the effects set the blend factors.
    std::vector<uint32_t> DrawLayer(int layer, D3DCOLOR background) {
        device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device()->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
        EXPECT_EQ(device()->BeginScene(), S_OK);
        CEffect::DrawLayer(layer, -1);
        device()->EndScene();
        return ReadBack();
    }
    static int Channel(uint32_t argb, int shift) { return (int)((argb >> shift) & 0xFF); }
    testsupport::ProgramFolder folder;
};

TEST_F(SceneEffectsGl, ScreenFadeBlendsOverTheScene) {
    efEffect::CScreenFade::Create(0xFFC08040, 1.5, 0.333f, 0.666f);
    CEffect::UpdateAll(0);
    CEffect::UpdateAll(0.25);
    const D3DCOLOR background = 0xFF204060;
    std::vector<uint32_t> pixels = DrawLayer(8, background);
    const float a = 127 / 255.0f;
    for (int shift : {16, 8, 0}) {
        const float want = Channel(0xFFC08040, shift) * a + Channel(background, shift) * (1 - a);
        EXPECT_NEAR(Channel(pixels[5 * kSize + 9], shift), want, 2) << shift;
        EXPECT_NEAR(Channel(pixels[60 * kSize + 50], shift), want, 2) << "the whole screen";
    }
    CEffect::UpdateAll(0.35); // 0.6 s: held at full alpha
    pixels = DrawLayer(8, background);
    EXPECT_EQ(pixels[32 * kSize + 32] & 0xFFFFFF, 0xC08040u);
}

// A tiny square of the surface z = 10 facing the camera around the pixel's centre, lit by the device
// lights (material white, no ambient).
void DrawSurfacePoint(IDirect3DDevice9Ex* device, int px, int py) {
    struct Vertex {
        float x, y, z, nx, ny, nz;
    };
    const float cx = ((float)px + 0.5f - 32) / 32 * 10, cy = -((float)py + 0.5f - 32) / 32 * 10, h = 0.05f;
    const Vertex quad[4] = {{cx - h, cy + h, 10, 0, 0, -1},
                            {cx + h, cy + h, 10, 0, 0, -1},
                            {cx - h, cy - h, 10, 0, 0, -1},
                            {cx + h, cy - h, 10, 0, 0, -1}};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
}

TEST_F(SceneEffectsGl, AnEffectLightFallsOffWithDistanceAndStopsAtItsRange) {
    const struct {
        float radius;
        double level; // the fade-in time that gives this level after 1 s (0: never lit)
    } cases[] = {{3, 1.0}, {0.5, 1.0}};
    const int samples[][2] = {{32, 32}, {40, 32}, {48, 32}, {56, 32}, {32, 44}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        auto* light =
            new efEffect::CLight(D3DXVECTOR3(0, 0, 9), D3DCOLORVALUE{1, 1, 1, 1}, c.radius, c.level);
        CEffect::UpdateAll(0);
        CEffect::UpdateAll(1.0);
        ApplyEffectLights();
        ASSERT_EQ(light->deviceIndex, 1);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        D3DMATERIAL9 material{};
        material.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
        device()->SetMaterial(&material);
        device()->SetRenderState(D3DRS_LIGHTING, TRUE);
        device()->SetRenderState(D3DRS_AMBIENT, 0);
        device()->SetRenderState(D3DRS_ZENABLE, FALSE);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device()->SetTransform(D3DTS_WORLD, &identity);
        ASSERT_EQ(device()->BeginScene(), S_OK);
        for (const auto& s : samples)
            DrawSurfacePoint(device(), s[0], s[1]);
        device()->EndScene();
        device()->SetRenderState(D3DRS_LIGHTING, FALSE);
        const std::vector<uint32_t> pixels = ReadBack();
        const D3DLIGHT9& l = light->light;
        for (const auto& s : samples) {
            const float x = ((float)s[0] + 0.5f - 32) / 32 * 10, y = -((float)s[1] + 0.5f - 32) / 32 * 10;
            const float d = std::sqrt(x * x + y * y + 1); // to the light one unit in front of the surface
            const float lit =
                d > l.Range ? 0 : (1 / d) / (l.Attenuation0 + l.Attenuation1 * d + l.Attenuation2 * d * d);
            EXPECT_NEAR(Channel(pixels[s[1] * kSize + s[0]], 8), 255 * std::min(1.0f, lit), 3)
                << "radius " << c.radius << " at (" << s[0] << ", " << s[1] << ") distance " << d;
        }
    }
    // Level 0: range 0, nothing lit.
    CEffect::ClearAll();
    auto* dark = new efEffect::CLight(D3DXVECTOR3(0, 0, 9), D3DCOLORVALUE{1, 1, 1, 1}, 3, 10.0);
    CEffect::UpdateAll(0);
    ApplyEffectLights();
    EXPECT_EQ(dark->light.Range, 0.0f);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device()->SetRenderState(D3DRS_LIGHTING, TRUE);
    ASSERT_EQ(device()->BeginScene(), S_OK);
    DrawSurfacePoint(device(), 32, 32);
    device()->EndScene();
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    EXPECT_EQ(ReadBack()[32 * kSize + 32] & 0xFFFFFF, 0u);
}

TEST_F(SceneEffectsGl, StillCutInStacksItsTrailLanes) {
    const float at[3] = {0, 0, 0}, scale[2] = {1, 1};
    new efEffect::CCutIn(20, -1, 0, 0.5f, at, scale, 0, 0);
    CEffect::UpdateAll(0);
    const std::vector<uint32_t> pixels = DrawLayer(8, 0xFF000000);
    // Ten draws of the red half over black: lanes 9 to 1 at 0.4 x 255 x intensity x (10 - i) / 10, then
    // lane 0 at 255 x intensity.
    float red = 0;
    for (int i = 9; i >= 0; --i) {
        const int alpha = (int)(255 * 0.5f * (float)(10 - i) / 10 * (i > 0 ? 0.4f : 1.0f));
        red = 255 * alpha / 255.0f + red * (1 - alpha / 255.0f);
    }
    // At 64 x 64 the interface scale is 0.05: the 80-pixel picture stands 50 pixels high, 24 wide.
    EXPECT_NEAR(Channel(pixels[32 * kSize + 25], 16), red, 4);
    EXPECT_EQ(Channel(pixels[32 * kSize + 25], 0), 0);
    EXPECT_NEAR(Channel(pixels[32 * kSize + 38], 0), red, 4) << "the blue half";
    EXPECT_EQ(pixels[32 * kSize + 5] & 0xFFFFFF, 0u) << "outside the picture";
    EXPECT_EQ(pixels[2 * kSize + 32] & 0xFFFFFF, 0u);
}

TEST_F(SceneEffectsGl, MirroredCutInShowsThePictureFlippedInPlace) {
    const float at[3] = {0, 0, 0}, scale[2] = {1, 1};
    new efEffect::CCutIn(20, -1, 0, 1.0f, at, scale, 1, 0);
    CEffect::UpdateAll(0);
    const std::vector<uint32_t> pixels = DrawLayer(8, 0xFF000000);
    EXPECT_EQ(pixels[32 * kSize + 25] & 0xFFFFFF, 0x0000FFu) << "blue on the left";
    EXPECT_EQ(pixels[32 * kSize + 38] & 0xFFFFFF, 0xFF0000u) << "red on the right";
    EXPECT_EQ(pixels[32 * kSize + 18] & 0xFFFFFF, 0u) << "the same place";
}

TEST_F(SceneEffectsGl, CutInWithoutIntensityOrPictureDrawsNothingAndPutsStatesBack) {
    const float at[3] = {0, 0, 0}, scale[2] = {1, 1};
    DWORD before = 0;
    device()->GetRenderState(D3DRS_DESTBLEND, &before);
    for (int picture : {20, 30}) {
        CEffect::ClearAll();
        new efEffect::CCutIn(picture, -1, 0, picture == 20 ? 0.0f : 1.0f, at, scale, 0, 0);
        CEffect::UpdateAll(0);
        for (uint32_t p : DrawLayer(8, 0xFF000000))
            ASSERT_EQ(p & 0xFFFFFF, 0u) << picture;
    }
    CEffect::ClearAll();
    new efEffect::CCutIn(20, -1, 0, 1.0f, at, scale, 0, 0);
    CEffect::UpdateAll(0);
    DrawLayer(8, 0xFF000000);
    DWORD after = 0;
    device()->GetRenderState(D3DRS_DESTBLEND, &after);
    EXPECT_EQ(after, before);
}

} // namespace

} // namespace FadesLightsAndCutIns_gl_test
