// The scene drawing on the headless device: colour and picture layers, threshold wipes and the "transition"
// effect over gradient masks, the mosaic, the cross-fade, the 4:3 mask widening and a device reset.
#include "app/D3DApplication.h"
#include "app/D3DEffect.h"
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/d3dx9/d3dx9scenefx.h"
#include "platform/win32/byteorder.h"
#include "qlib/FileName.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/PictureCommands.h"
#include "script/scenario/SceneDraw.h"
#include "script/scenario/SceneObjects.h"
#include "script/scenario/SceneRunners.h"
#include "script/scenario/ScenarioServices.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/scene/GlSceneFixture.h"
#include "tests/support/script/ScenarioFixture.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace scripttest::SceneDraw_gl_test {
namespace {

using scenetest::ColourNear;

class SceneDrawGlTest : public ScenarioFixture {
  protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        // Two-colour picture (red left half, blue right half), the gradient masks and the effect's file.
        WritePicture("bmp/visual/halves.png", 64, 64,
                     [](uint32_t x, uint32_t) { return x < 32 ? 0xFFFF0000u : 0xFF0000FFu; });
        WritePicture("bmp/trans/ramp.png", 256, 16,
                     [](uint32_t x, uint32_t) { return x << 24 | x << 16 | x << 8 | x; });
        dir.write("shader/transition.fx", "// effect registered by the program\n");
        D3DXRegisterSceneEffects();
        Open(1280, 720);
    }
    void TearDown() override {
        RemoveObjects(nullptr);
        scenario::pendingTracks.clear();
        D3DApplication::Release();
        unsetenv("VELMORRA_PROGRAM_DIR");
        ScenarioFixture::TearDown();
    }
    void Open(UINT w, UINT h) {
        if (D3DApplication::Get())
            D3DApplication::Release();
        g_screen.width = (int)w;
        g_screen.height = (int)h;
        g_picture = ComputePicturePlacement((int)w, (int)h);
        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, w, h, nullptr, true, true);
        DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_EQ(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK)
            << "headless OpenGL device unavailable";
        scenario::backgroundColour = 0xFF000000;
    }
    void WritePicture(const std::string& name, uint32_t w, uint32_t h,
                      const std::function<uint32_t(uint32_t, uint32_t)>& argb) {
        d3dxpic::Picture pic;
        pic.Allocate(d3dxpic::PixelFormat::A8R8G8B8, w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                put_le_u32(pic.pixels.data() + ((size_t)y * w + x) * 4, argb(x, y));
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(d3dxpic::EncodePicture(d3dxpic::FileKind::Png, pic, &png, &error)) << error;
        dir.write(name, std::string(png.begin(), png.end()));
    }
    uint32_t Pixel(int x, int y) {
        IDirect3DDevice9Ex* d = D3DApplication::Get()->device;
        IDirect3DSurface9* back = nullptr;
        d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DLOCKED_RECT locked{};
        back->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        uint32_t value;
        std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        back->UnlockRect();
        back->Release();
        return value & 0xFFFFFF;
    }
    void Draw() {
        IDirect3DDevice9Ex* d = D3DApplication::Get()->device;
        d->BeginScene();
        DrawScene(1.0f);
        d->EndScene();
    }
    testsupport::TempDir dir;
};

TEST_F(SceneDrawGlTest, ColourLayersOverTheBackgroundColour) {
    scenario::backgroundColour = 0xFF102030;
    ASSERT_EQ(CreateColorLayer(u"A", 0xFF2040C0, 1, 100, 100), S_OK);
    ASSERT_EQ(CreateColorLayer(u"B", 0x80FFFFFF, 2, 50, 50), S_OK);
    Draw();
    EXPECT_TRUE(ColourNear(Pixel(75, 75), 0x2040C0));
    EXPECT_TRUE(ColourNear(Pixel(25, 25), 0x8F9FDF, 2));
    EXPECT_TRUE(ColourNear(Pixel(300, 300), 0x102030));
}

TEST_F(SceneDrawGlTest, APictureRepeatedTwiceShowsItTwiceAndSurvivesADeviceReset) {
    scenario::LayerCommand(u"halves", u"P", 255, 0, 0, 0, 0, 2, 1);
    CLayer* layer = FindLayerByName(u"P");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->copyPending, 1);
    Draw();
    EXPECT_EQ(layer->copyPending, 0);
    for (int x : {16, 80})
        EXPECT_TRUE(ColourNear(Pixel(x, 10), 0xFF0000)) << x;
    for (int x : {48, 112})
        EXPECT_TRUE(ColourNear(Pixel(x, 10), 0x0000FF)) << x;
    EXPECT_TRUE(ColourNear(Pixel(140, 10), 0x000000));

    RegisterLayerPictureRestore();
    ASSERT_EQ(D3DApplication::Get()->Reset(&g_presentParameters), S_OK);
    Draw();
    EXPECT_TRUE(ColourNear(Pixel(16, 10), 0xFF0000));
    EXPECT_TRUE(ColourNear(Pixel(112, 10), 0x0000FF));
}

TEST_F(SceneDrawGlTest, AThresholdWipeAtHalfAlphaShowsWhereTheMaskReachesTheReference) {
    ASSERT_EQ(CreateColorLayer(u"W", 0x80FFFFFF, 1, 256, 16), S_OK);
    scenario::TransCommand(u"W", u"ramp", 0.0f); // no shader at value 0: a threshold wipe
    ScenarioObject* o = FindObjectByPrefix(u"W");
    ASSERT_NE(o->texture, nullptr);
    EXPECT_EQ(o->effect, nullptr);
    Draw();
    // Reference trunc((1 - 128/255) x 256) = 127: drawn where the mask's alpha is 127 or more, opaque.
    EXPECT_TRUE(ColourNear(Pixel(64, 8), 0x000000));
    EXPECT_TRUE(ColourNear(Pixel(200, 8), 0xFFFFFF));
    EXPECT_EQ(FindLayerByName(u"W")->color, 0x80FFFFFFu) << "the colour comes back after the draw";
    // Alpha 0 draws nothing at all.
    FindLayerByName(u"W")->color = 0x00FFFFFF;
    FindLayerByName(u"W")->flags |= D3DPlane::kAlphaChanged;
    Draw();
    EXPECT_TRUE(ColourNear(Pixel(250, 8), 0x000000));
}

TEST_F(SceneDrawGlTest, TheTransitionEffectAtHalfProgress) {
    ASSERT_TRUE(D3DApplication::CanUseShaders());
    ASSERT_EQ(CreateColorLayer(u"T", 0x80FFFFFF, 1, 256, 16), S_OK);
    scenario::TransCommand(u"T", u"ramp", 0.25f);
    ScenarioObject* o = FindObjectByPrefix(u"T");
    ASSERT_NE(o->effect, nullptr);
    ASSERT_NE(o->technique, nullptr);
    Draw();
    // alpha = clamp((0.502 x 1.25 - m) / 0.25, 0, 1): whole up to m = 0.38, none from m = 0.63.
    EXPECT_TRUE(ColourNear(Pixel(40, 8), 0xFFFFFF, 2));
    EXPECT_TRUE(ColourNear(Pixel(200, 8), 0x000000, 2));
    const uint32_t mid = Pixel(128, 8) & 0xFF;
    EXPECT_GT(mid, 60u);
    EXPECT_LT(mid, 200u);
    EXPECT_EQ(D3DEffect::Active(), nullptr);
}

TEST_F(SceneDrawGlTest, AMosaicLayerUsesASmallCopyOfTheScreenBeneath) {
    ASSERT_EQ(CreateColorLayer(u"left", 0xFFFF0000, 0, 640, 720), S_OK);
    ASSERT_EQ(CreateColorLayer(u"mosaic", 0xFFFFFFFF, 1, 1280, 720), S_OK);
    CLayer* m = FindLayerByName(u"mosaic");
    m->mosaicFactor = 8;
    Draw();
    ASSERT_NE(m->texture(), nullptr);
    EXPECT_EQ(m->texture()->width(), 160u);
    EXPECT_EQ(m->texture()->height(), 90u);
    EXPECT_EQ(m->filter, D3DTEXF_POINT);
    EXPECT_TRUE(ColourNear(Pixel(100, 100), 0xFF0000, 2));
    EXPECT_TRUE(ColourNear(Pixel(1000, 100), 0x000000, 2));
}

TEST_F(SceneDrawGlTest, AHalfDoneCrossFadeMixesTheOldPictureOverTheNew) {
    ASSERT_EQ(CreateColorLayer(u"BG", 0xFFFF0000, 0, 1280, 720), S_OK);
    D3DApplication::Get()->device->BeginScene();
    ASSERT_TRUE(CrossFadeScene(0.5f));
    D3DApplication::Get()->device->EndScene();
    EXPECT_EQ(FindObjectByPrefix(u"FADE")->priority, 199);
    ASSERT_EQ(CreateColorLayer(u"BG", 0xFF0000FF, 0, 1280, 720), S_OK);
    UpdateSceneObjects(0);
    UpdateSceneObjects(0.25);
    Draw();
    const uint32_t p = Pixel(640, 360);
    EXPECT_NEAR((int)(p >> 16), 128, 4);
    EXPECT_NEAR((int)(p & 0xFF), 127, 4);
    UpdateSceneObjects(0.3);
    EXPECT_EQ(FindObjectByPrefix(u"FADE"), nullptr);
}

TEST_F(SceneDrawGlTest, OnA4To3ScreenTheMaskCoordinatesWidenVertically) {
    Open(960, 720);
    ASSERT_EQ(CreateColorLayer(u"W", 0xFFFFFFFF, 1, 1280, 720), S_OK);
    scenario::TransCommand(u"W", u"ramp", 0.0f);
    Draw();
    CLayer* layer = FindLayerByName(u"W");
    ASSERT_EQ(layer->stride(), 36u);
    EXPECT_EQ(layer->maskCoordsState, -1);
    const uint8_t* v = layer->vertexCopy().data();
    const float e = ((1 - 0.75f) * 0.5f) / (960.0f / 720.0f);
    EXPECT_NEAR(le_f32(v + 28), 0.0f, 1e-6);
    EXPECT_NEAR(le_f32(v + 32), -e, 1e-5);
    EXPECT_NEAR(le_f32(v + 3 * 36 + 28), 1.0f, 1e-6);
    EXPECT_NEAR(le_f32(v + 3 * 36 + 32), 1.0f + e, 1e-5);
}

TEST_F(SceneDrawGlTest, ACaptureCopiesTheBackBufferAtItsScale) {
    ASSERT_EQ(CreateColorLayer(u"BG", 0xFFFF0000, 0, 1280, 720), S_OK);
    ASSERT_EQ(CreateColorLayer(u"spot", 0xFF00FF00, 1, 640, 360), S_OK);
    Draw();
    ASSERT_EQ(CaptureToLayer(u"CAP", nullptr, 0.5f, 5), S_OK);
    CLayer* cap = FindLayerByName(u"CAP");
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->width, 640);
    EXPECT_EQ(cap->height, 360);
    EXPECT_EQ(cap->captured, 1);
    EXPECT_EQ(cap->x, 640);
    EXPECT_EQ(cap->y, 360);
    // Only the capture left: it shows the half-size screen centred, the green quarter at its top left.
    RemoveObjects(u"*CAP");
    Draw();
    EXPECT_TRUE(ColourNear(Pixel(400, 250), 0x00FF00, 4));
    EXPECT_TRUE(ColourNear(Pixel(800, 450), 0xFF0000, 4));
    EXPECT_TRUE(ColourNear(Pixel(100, 100), 0x000000));
    // A missing source layer: 1 and nothing made.
    EXPECT_EQ(CaptureToLayer(u"X", u"none", 1.0f, 0), 1);
    EXPECT_EQ(FindObjectByPrefix(u"X"), nullptr);
}

} // namespace
} // namespace scripttest::SceneDraw_gl_test
