// Sprites on the headless device: files with their textures loaded from the program folder, drawn on screen
// plain and rotated and lit in 3D, checked against the texture's quadrants and small reference pictures.
#include "graphics/sprite/ISprite.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"

#include <cstring>

namespace SpriteDraw_gl_test {

namespace {

constexpr uint32_t kSize = 64;
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

class SpriteGlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, kSize, kSize, nullptr, true, true);
        DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_EQ(app()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK)
            << "headless OpenGL unavailable";
        D3DVIEWPORT9 vp{0, 0, kSize, kSize, 0, 1};
        app()->SetViewport(&vp);
        // 16 x 16 quadrants: red, green / blue, white.
        std::vector<uint32_t> argb(256);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                argb[y * 16 + x] = y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite);
        folder.Write("sprite/quad.png", imagefixtures::PictureFile(d3dxpic::FileKind::Png, 16, 16, argb,
                                                                   d3dxpic::PixelFormat::A8R8G8B8));
        sprctool::SpriteSource source =
            spritetest::Source("SPA5", {{0, 1, 0, 0, 16, 16, -16, -32}}, {{"show", "p1"}}, "quad.png");
        folder.Write("sprite/quad.spr", spritetest::SpriteBytes(source));
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device()->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    }
    void TearDown() override {
        while (!ISprite::Registry().empty())
            delete ISprite::Registry().back();
        D3DTexture::ReleaseAll();
        D3DApplication::Release();
    }
    D3DApplication* app() { return D3DApplication::Get(); }
    IDirect3DDevice9Ex* device() { return app()->device; }
    ISprite* Quad() {
        ISprite* s = ISprite::Create(u"quad", 1);
        EXPECT_NE(s, nullptr) << log.text();
        if (s)
            s->SetAnimation("show", SPRITE_PLAYING);
        return s;
    }
    std::vector<uint32_t> ReadBack() {
        std::vector<uint32_t> pixels(kSize * kSize);
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        for (uint32_t y = 0; y < kSize; ++y)
            std::memcpy(&pixels[y * kSize], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        kSize * 4);
        back->UnlockRect();
        back->Release();
        return pixels;
    }
    spritetest::ProgramFolder folder;
    testsupport::LogCapture log;
};

TEST_F(SpriteGlTest, ASpriteShowsItsCellOnScreenScaledAndMirrored) {
    ISprite* s = Quad();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->data->textures[0].get(), nullptr);
    s->x = 24;
    s->y = 40; // the cell covers 8..24 x 8..24
    s->Draw(true);
    s->x = 48;
    s->scaleX = s->scaleY = 0.5f; // mirrored about the position: 48..56 x 24..32
    s->flags |= SPRITE_MIRROR_X;
    s->Draw(true);
    const std::vector<uint32_t> px = ReadBack();
    auto at = [&](int x, int y) { return px[y * kSize + x] & 0xFFFFFF; };
    EXPECT_EQ(at(10, 10), kRed & 0xFFFFFF);
    EXPECT_EQ(at(21, 10), kGreen & 0xFFFFFF);
    EXPECT_EQ(at(10, 21), kBlue & 0xFFFFFF);
    EXPECT_EQ(at(21, 21), kWhite & 0xFFFFFF);
    EXPECT_EQ(at(49, 25), kGreen & 0xFFFFFF) << "mirrored: green on the left";
    EXPECT_EQ(at(54, 25), kRed & 0xFFFFFF);
    EXPECT_EQ(at(30, 30), 0u);
    testsupport::ExpectGolden("graphics", "sprite_2d.png", px, kSize, kSize, 8);
}

TEST_F(SpriteGlTest, ARotatedSpriteTurnsAboutItsPivot) {
    ISprite* s = Quad();
    ASSERT_NE(s, nullptr);
    s->x = 32;
    s->y = 48;
    s->rotation = 3.14159265f / 4;
    s->filter = 2;
    s->Draw(true);
    testsupport::ExpectGolden("graphics", "sprite_rotated.png", ReadBack(), kSize, kSize, 24);
}

TEST_F(SpriteGlTest, ALitSpriteStandsInTheSceneInItsMaterialColour) {
    const D3DXVECTOR3 eye(0, 1, -6), at(0, 1, 0), up(0, 1, 0);
    app()->SetView(&eye, &at, &up);
    app()->SetPerspective(3.14159265f / 3, 1.0f, 1.0f, 50.0f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    app()->SetTransform(D3DTS_WORLD, &identity);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    device()->SetLight(0, &light);
    device()->LightEnable(0, TRUE);
    device()->SetRenderState(D3DRS_LIGHTING, TRUE);
    device()->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    ISprite* s = Quad();
    ASSERT_NE(s, nullptr);
    s->flags |= SPRITE_LIT;
    s->pixelsPerUnit = 8; // the 16-texel cell is 2 units wide
    s->depthPull = 0;
    s->color = 0xFFFFC080;
    s->DrawTransformed(5);
    const std::vector<uint32_t> px = ReadBack();
    // The sprite's colour tints the texture: the white quadrant shows the material's colour.
    uint32_t brightest = 0;
    for (uint32_t p : px)
        brightest = std::max(brightest, p & 0xFFFFFF);
    EXPECT_NE(brightest, 0u) << "nothing drawn";
    testsupport::ExpectGolden("graphics", "sprite_lit.png", px, kSize, kSize, 24);
}

TEST_F(SpriteGlTest, TheDemoSpriteLoadsWithItsSheetAndPlays) {
    setenv("VELMORRA_PROGRAM_DIR", VELMORRA_GAME_DIR, 1); // the folder's destructor puts the old value back
    ISprite* s = ISprite::Create(u"demo", 1);
    ASSERT_NE(s, nullptr) << log.text();
    EXPECT_EQ(s->data->cellCount, 8);
    ASSERT_NE(s->data->textures[0].get(), nullptr);
    EXPECT_EQ(s->data->textures[0]->pictureWidth(), 128u);
    EXPECT_TRUE(s->SetAnimation("idle", SPRITE_PLAYING | SPRITE_LOOP));
    EXPECT_EQ(s->frameId, 1);
    s->Step(0.2);
    EXPECT_EQ(s->frameId, 2);
    EXPECT_TRUE(s->SetAnimation("HOP", SPRITE_PLAYING));
    EXPECT_EQ(s->frameId, 5);
    s->x = 32;
    s->y = 48;
    s->Draw(true);
    RECT r;
    s->GetRect(&r);
    EXPECT_EQ(r.left, 16);
    EXPECT_EQ(r.top, 16);
}

} // namespace

} // namespace SpriteDraw_gl_test
