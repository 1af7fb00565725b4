// The shadow map on the headless device: a floating square casts its shadow onto the ground below it, the
// caster pass hands back the target, depth surface and viewport it found, and the fitted light sees the body.
#include "graphics/field/ShadowMap.h"

#include "app/D3DEffect.h"
#include "app/D3DSurface.h"
#include "platform/d3dx9/d3dx9fieldfx.h"
#include "platform/win32/paths.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace ShadowMap_gl_test {

namespace {

struct XyzUv {
    float x, y, z, u, v;
};

class ShadowMapGlTest : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
        dir.write("shader/ShadowMap.fxo", "placeholder");
        D3DXRegisterFieldEffects();
        const std::u16string path = GamePathFromHostPath(dir.path().string()) + u"\\shader\\ShadowMap.fxo";
        D3DEffect* effect = nullptr;
        ASSERT_EQ(D3DEffect::Create(&effect, path.c_str()), S_OK);
        shadow.SetEffect(effect);
        effect->Release();
        app = D3DApplication::Get();
        const D3DXVECTOR3 eye(0, 60, -60), at(0, 0, 0), up(0, 1, 0);
        app->SetView(&eye, &at, &up);
        app->SetPerspective(0.8f, 1280.0f / 720.0f, 1.0f, 500.0f);
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        app->SetTransform(D3DTS_WORLD, &world);
    }
    void TearDown() override {
        shadow.Release();
        unsetenv("VELMORRA_PROGRAM_DIR");
        GlDeviceTest::TearDown();
    }
    // The back-buffer pixel that shows a world point.
    uint32_t PixelOf(const D3DXVECTOR3& p) {
        D3DXMATRIX view, projection, vp;
        std::memcpy(&view, &app->view, sizeof view);
        std::memcpy(&projection, &app->projection, sizeof projection);
        D3DXMatrixMultiply(&vp, &view, &projection);
        D3DXVECTOR3 s;
        D3DXVec3TransformCoord(&s, &p, &vp);
        return Pixel((int)((s.x + 1) * 0.5f * 1280), (int)((1 - s.y) * 0.5f * 720));
    }
    static void Quad(float y, float half, DWORD fvf) {
        const XyzUv q[4] = {
            {-half, y, -half, 0, 1}, {-half, y, half, 0, 0}, {half, y, -half, 1, 1}, {half, y, half, 1, 0}};
        IDirect3DDevice9* device = D3DApplication::Get()->device;
        device->SetFVF(fvf);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof q[0]);
    }

    testsupport::TempDir dir;
    ShadowMap shadow;
    D3DApplication* app = nullptr;
};

TEST_F(ShadowMapGlTest, CreateMakesAFloatTargetAndASixteenBitDepthSurface) {
    ASSERT_EQ(shadow.Create(256, 128), S_OK);
    ASSERT_TRUE(shadow.texture);
    EXPECT_EQ(shadow.texture->format(), D3DFMT_R16F);
    EXPECT_EQ(shadow.texture->width(), 256u);
    EXPECT_EQ(shadow.texture->height(), 128u);
    EXPECT_EQ(std::u16string(shadow.texture->name()), u"SHADOWMAP");
    ASSERT_NE(shadow.depth, nullptr);
    EXPECT_EQ(shadow.depth->desc.Format, D3DFMT_D16);
    EXPECT_EQ(std::u16string(shadow.depth->name), u"SHADOWDEPTH");
}

TEST_F(ShadowMapGlTest, TheCasterPassHandsBackTargetDepthAndViewport) {
    ASSERT_EQ(shadow.Create(256, 256), S_OK);
    const D3DVIEWPORT9 narrow{10, 20, 300, 200, 0.0f, 1.0f};
    app->SetViewport(&narrow);
    IDirect3DSurface9 *target = nullptr, *depth = nullptr;
    d->GetRenderTarget(0, &target);
    d->GetDepthStencilSurface(&depth);
    ASSERT_EQ(shadow.BeginScene(), S_OK);
    ASSERT_EQ(shadow.BeginCasterPass(), S_OK);
    IDirect3DSurface9* during = nullptr;
    d->GetDepthStencilSurface(&during);
    EXPECT_EQ(during, shadow.depth->surface);
    during->Release();
    D3DVIEWPORT9 vp{};
    d->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 256u);
    ASSERT_EQ(shadow.EndCasterPass(), S_OK);
    EXPECT_EQ(shadow.EndCasterPass(), E_FAIL) << "nothing is kept any more";
    shadow.EndScene();
    IDirect3DSurface9 *targetAfter = nullptr, *depthAfter = nullptr;
    d->GetRenderTarget(0, &targetAfter);
    d->GetDepthStencilSurface(&depthAfter);
    EXPECT_EQ(targetAfter, target);
    EXPECT_EQ(depthAfter, depth);
    d->GetViewport(&vp);
    EXPECT_EQ(vp.X, 10u);
    EXPECT_EQ(vp.Width, 300u);
    EXPECT_EQ(app->viewport.Height, 200u);
    for (IDirect3DSurface9* s : {target, depth, targetAfter, depthAfter})
        s->Release();
}

TEST_F(ShadowMapGlTest, AFloatingSquareShadowsTheGroundBelowIt) {
    ASSERT_EQ(shadow.Create(512, 512), S_OK);
    shadow.light.Type = D3DLIGHT_DIRECTIONAL;
    shadow.light.Direction = {0.0f, -1.0f, 0.2f};
    shadow.receiverMin = D3DXVECTOR3(-30, 0, -30);
    shadow.receiverMax = D3DXVECTOR3(30, 0, 30);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
    d->BeginScene();
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(shadow.BeginScene(), S_OK);
    ASSERT_EQ(shadow.BeginCasterPass(), S_OK);
    shadow.SetObjectMatrices(true, false);
    Quad(10.0f, 6.0f, D3DFVF_XYZ | D3DFVF_TEX1);
    ASSERT_EQ(shadow.EndCasterPass(), S_OK);
    ASSERT_EQ(shadow.BeginReceiverPass(), S_OK);
    const D3DXVECTOR4 ambient(0.25f, 0.25f, 0.25f, 1.0f);
    shadow.effect->effect->SetVector("LightAmbient", &ambient);
    shadow.SetObjectMatrices(false, true);
    Quad(0.0f, 30.0f, D3DFVF_XYZ | D3DFVF_TEX1);
    shadow.EndPass();
    shadow.EndScene();
    d->EndScene();
    // The light leans toward +z: the shadow lies 2 units further along z than the square.
    EXPECT_TRUE(scenetest::ColourNear(PixelOf(D3DXVECTOR3(0, 0, 2)), 0x404040, 2));
    EXPECT_TRUE(scenetest::ColourNear(PixelOf(D3DXVECTOR3(20, 0, 20)), 0xFFFFFF, 2));
    EXPECT_TRUE(scenetest::ColourNear(PixelOf(D3DXVECTOR3(-20, 0, -15)), 0xFFFFFF, 2));
    DWORD cull = 0;
    d->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, (DWORD)D3DCULL_NONE) << "the scene's states come back";
}

TEST_F(ShadowMapGlTest, WithoutATextureThePassesRefuse) {
    EXPECT_EQ(shadow.BeginCasterPass(), E_FAIL);
    EXPECT_EQ(shadow.BeginReceiverPass(), E_FAIL);
}

} // namespace

} // namespace ShadowMap_gl_test
