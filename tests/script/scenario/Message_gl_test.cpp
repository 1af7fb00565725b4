// The message window on the headless device: a page with a colour tag and a ruby drawn into the text
// texture "MSG" (silver masks above, colours below), and one frame of the scenario player over a fake scene.
//
// Reference pictures live in tests/script/golden/; run with VELMORRA_UPDATE_GOLDEN=1 to write them anew.
#include "app/D3DApplication.h"
#include "app/D3DFont.h"
#include "app/D3DTexture.h"
#include "app/GdiPlus.h"
#include "app/Settings.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScriptProcess.h"
#include "script/scenario/TextPacing.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/script/ScenarioFixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace scripttest::Message_gl_test {
namespace {

using namespace scenario;

class MessageGlTest : public ScenarioFixture {
  protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        // The message back: a dark blue band as the demo has it.
        d3dxpic::Picture back;
        back.Allocate(d3dxpic::PixelFormat::A8R8G8B8, 1280, 220);
        for (size_t i = 0; i < back.pixels.size(); i += 4) {
            back.pixels[i] = 0x30;
            back.pixels[i + 1] = 0x18;
            back.pixels[i + 2] = 0x10;
            back.pixels[i + 3] = 0xC0;
        }
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(d3dxpic::EncodePicture(d3dxpic::FileKind::Png, back, &png, &error)) << error;
        dir.write("sprite/MsgBack.png", std::string(png.begin(), png.end()));

        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, true);
        DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_EQ(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK)
            << "headless OpenGL device unavailable";
        GDIPLUS::Initialize();
        g_settings.textSpeed = 12;
        g_settings.msgUseRuby = 1;
        ReadMessageFontSetting();
        for (MessageWindow& w : messageWindows)
            w.Reset();
    }
    void TearDown() override {
        for (MessageWindow& w : messageWindows)
            w.ReleaseObjects();
        DestroyEnterCursor();
        ReleaseSnapshotTextures();
        D3DFont::ReleaseAll();
        GDIPLUS::Uninitialize();
        D3DApplication::Release();
        unsetenv("VELMORRA_PROGRAM_DIR");
        ScenarioFixture::TearDown();
    }
    // The back buffer as 0xAARRGGBB pixels.
    std::vector<uint32_t> BackBuffer() {
        IDirect3DDevice9Ex* d = D3DApplication::Get()->device;
        IDirect3DSurface9* back = nullptr;
        d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        std::vector<uint32_t> out(1280u * 720u);
        for (int y = 0; y < 720; ++y)
            std::memcpy(&out[(size_t)y * 1280], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        1280 * 4);
        back->UnlockRect();
        back->Release();
        return out;
    }
    static bool Bright(uint32_t p) {
        return ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) > 160 && (p & 0xFF) > 160;
    }
    testsupport::TempDir dir;
};

TEST_F(MessageGlTest, APageWithAColourTagAndARubyDrawsMasksAboveAndColoursBelow) {
    MessageWindow& w = CurrentWindow();
    w.texts = {u"Plain [ff4020]red[] and {Base/ruby}"};
    PageCommand(0, false, 0);
    ASSERT_NE(w.textTexture, nullptr);
    EXPECT_EQ(std::u16string(w.textTexture->name()), u"MSG");
    EXPECT_GT(w.lineCount, 0);
    // The ruby's pieces come as glyph events even at full speed: fire them as the player's update does.
    ASSERT_TRUE(PrepareMessageTexture());
    FireDueGlyphEvents(1e9);

    // Show the texture 1:1 on the back buffer and read it back.
    IDirect3DDevice9Ex* d = D3DApplication::Get()->device;
    D3D_SetRenderTarget(nullptr);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    const float tw = (float)w.textTexture->width(), th = (float)w.textTexture->height();
    const float dest[4] = {0, 0, tw, th};
    ASSERT_EQ(D3DTexture::DrawQuad(w.textTexture, dest, nullptr, 0xFFFFFFFF, 0), S_OK);
    std::vector<uint32_t> pixels = BackBuffer();
    const int half = (int)th / 2;

    // Upper half: silver masks only (grey); lower half: the colour tag's red run.
    int silver = 0, coloured = 0, red = 0;
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < (int)tw; ++x) {
            uint32_t p = pixels[(size_t)y * 1280 + x];
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 100)
                ++silver;
            if (std::abs(r - g) > 24 || std::abs(g - b) > 24)
                ++coloured;
        }
    for (int y = half; y < 2 * half; ++y)
        for (int x = 0; x < (int)tw; ++x) {
            uint32_t p = pixels[(size_t)y * 1280 + x];
            if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 120)
                ++red;
        }
    EXPECT_GT(silver, 200);
    EXPECT_EQ(coloured, 0) << "the masks carry no colour";
    EXPECT_GT(red, 40);

    // A small reference of the first line: masks above, colours below.
    const int x0 = 250, width = 480, rows = 64;
    std::vector<uint32_t> crop((size_t)width * rows * 2);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            crop[(size_t)y * width + x] = pixels[(size_t)y * 1280 + x0 + x];
            crop[(size_t)(y + rows) * width + x] = pixels[(size_t)(y + half) * 1280 + x0 + x];
        }
    testsupport::ExpectGolden("script", "message_page.png", crop, width, rows * 2);
}

TEST_F(MessageGlTest, OneFrameOverAFakeSceneShowsTheBackTheTextAndTheGlyphCursor) {
    ScenarioHooks hooks;
    hooks.drawScene = [] { D3D_ColorFill(nullptr, 0xFF202020); };
    SetScenarioHooks(hooks);
    CScriptProcess process;
    MessageWindow& w = CurrentWindow();
    w.speakerName = u"Ilsa";
    w.texts = {u"The lanterns burn low."};
    PageCommand(0, false, 0);
    ASSERT_TRUE(enterCursorFlags & 2u);
    D3D_SetRenderTarget(nullptr);
    ASSERT_TRUE(process.Draw());
    std::vector<uint32_t> pixels = BackBuffer();
    auto at = [&](int x, int y) { return pixels[(size_t)y * 1280 + x]; };
    EXPECT_EQ(at(640, 100) & 0xFFFFFF, 0x202020u) << "the scene above the window";
    // The back picture darkens the scene toward its blue.
    uint32_t back = at(100, 560);
    EXPECT_LT((back >> 8) & 0xFF, 0x40u);
    EXPECT_GE(back & 0xFF, (back >> 8) & 0xFF);
    int text = 0;
    for (int y = 584; y < 720; ++y)
        for (int x = 262; x < 1072; ++x)
            text += Bright(at(x, y));
    EXPECT_GT(text, 100) << "bright text in window 0's text rectangle";
    int glyph = 0;
    const POINT p0 = w.layoutPoints[0];
    for (int y = p0.y - 40; y < std::min(720L, (long)p0.y + 4); ++y)
        for (int x = p0.x - 20; x < p0.x + 20; ++x)
            glyph += Bright(at(x, y));
    EXPECT_GT(glyph, 10) << "the enter glyph near point 0";
    SetScenarioHooks({});
}

} // namespace
} // namespace scripttest::Message_gl_test
