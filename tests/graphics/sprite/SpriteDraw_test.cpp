// Sprite drawing on the recording fake device: quad corners and texture coordinates, mirroring, rotation
// about the pivot, the blend-mode table, the 3D passes, depth culling, the upright split and restored states.
#include "graphics/sprite/ISprite.h"

#include "app/D3DTexture.h"
#include "graphics/sprite/SpriteCamera.h"
#include "tests/support/graphics/SpriteFixtures.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace SpriteDraw_test {

namespace {

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

class SpriteDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(D3DTexture::CreateNew(64, 64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
        data = SpriteData::Create();
        data->textures[0].reset(texture);
        data->textureCount = 1;
        sprite = new ISprite();
        sprite->data = data;
        sprite->scaleX = sprite->scaleY = sprite->depthPull = 1;
        sprite->color = 0xFFFFFFFF;
        sprite->filter = 1;
        sprite->frameId = 1;
        device().ClearCalls();
    }
    void TearDown() override {
        delete sprite;
        texture->Release();
        SetSpriteCamera(nullptr);
    }
    SpriteCell& AddCell(int frame, int left, int top, int w, int h, int ox, int oy, int textureIndex = 0) {
        SpriteCell c;
        c.frameId = (uint16_t)frame;
        c.texture = textureIndex;
        c.left = left;
        c.top = top;
        c.right = left + w;
        c.bottom = top + h;
        c.ox = ox;
        c.oy = oy;
        data->cells.push_back(c);
        data->cellCount = (int32_t)data->cells.size();
        return data->cells.back();
    }
    std::vector<Vertex> Drawn() {
        std::vector<Vertex> v(device().lastVertices.size() / sizeof(Vertex));
        std::memcpy(v.data(), device().lastVertices.data(), v.size() * sizeof(Vertex));
        return v;
    }
    testsupport::FakeDevice& device() { return world.device(); }

    spritetest::FakeDeviceWorld world;
    testsupport::LogCapture log;
    D3DTexture* texture = nullptr;
    SpriteData* data = nullptr;
    ISprite* sprite = nullptr;
};

TEST_F(SpriteDrawTest, ACellCoversItsRectangleFromTheTruncatedPosition) {
    AddCell(1, 0, 0, 32, 48, -16, -48);
    sprite->x = 100.7f;
    sprite->y = 200.2f;
    sprite->Draw(true);
    RECT r;
    sprite->GetRect(&r);
    EXPECT_EQ(r.left, 84);
    EXPECT_EQ(r.top, 152);
    EXPECT_EQ(r.right, 116);
    EXPECT_EQ(r.bottom, 200);
    EXPECT_EQ(sprite->drawnThisFrame, 1);
    std::vector<Vertex> v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].x, 83.5f); // the screen quad helper puts pixel centres on the corners
    EXPECT_EQ(v[3].y, 199.5f);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[3].u, 0.5f);
    EXPECT_EQ(v[3].v, 0.75f);
    // Mirrored: the same pixels, u running from right to left.
    sprite->flags = SPRITE_MIRROR_X;
    sprite->Draw(true);
    sprite->GetRect(&r);
    EXPECT_EQ(r.left, 84);
    EXPECT_EQ(r.right, 116);
    v = Drawn();
    EXPECT_EQ(v[0].u, 0.5f);
    EXPECT_EQ(v[1].u, 0.0f);
    // Fractional positions are kept with flag 0x40000.
    sprite->flags = SPRITE_FRACTIONAL;
    sprite->Draw(true);
    EXPECT_NEAR(Drawn()[0].x, 84.2f, 1e-4f);
}

TEST_F(SpriteDrawTest, RotationTurnsAboutThePivot) {
    AddCell(1, 0, 0, 32, 48, -16, -48);
    sprite->x = 100;
    sprite->y = 200;
    sprite->rotation = 3.14159265f / 2;
    sprite->Draw(false);
    // Pivot NaN: (x, middle of the cell) = (100, 176). (84, 152) turns to (100 + 24, 176 - 16).
    std::vector<Vertex> v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].x, 124, 1e-3f);
    EXPECT_NEAR(v[0].y, 160, 1e-3f);
    EXPECT_EQ(v[0].rhw, 1.0f);
    EXPECT_NEAR(v[3].u, 0.5f, 1e-6f);
    // Pivot 24, no vertical mirror: about (100, 200 - 24).
    sprite->pivot = 24;
    sprite->y = 224;
    sprite->Draw(false);
    EXPECT_NEAR(Drawn()[0].x, 124, 1e-3f);
    EXPECT_NEAR(Drawn()[0].y, 184, 1e-3f);
    // The bounds are the unturned corners.
    RECT r;
    sprite->GetRect(&r);
    EXPECT_EQ(r.top, 176);
    EXPECT_EQ(r.bottom, 224);
}

TEST_F(SpriteDrawTest, NothingOfTheFrameDrawsNothing) {
    AddCell(2, 0, 0, 8, 8, 0, 0);
    sprite->Draw(true);
    EXPECT_EQ(device().Count("DrawPrimitiveUP"), 0u);
    RECT r;
    sprite->GetRect(&r);
    EXPECT_EQ(r.left, 0x7FFFFFFF);
    EXPECT_EQ(r.bottom, (LONG)0x80000001);
    ISprite bare;
    bare.GetRect(&r);
    EXPECT_EQ(r.right, -1);
}

struct BlendCase {
    int spriteMode, textureMode;
    DWORD src, dest;
};

TEST_F(SpriteDrawTest, BlendModesFollowTheTableAndTheTexturesMode) {
    AddCell(1, 0, 0, 8, 8, 0, 0);
    const BlendCase cases[] = {
        {4, 2, D3DBLEND_SRCALPHA, D3DBLEND_ONE},         // additive textures stay additive
        {4, 0, D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR},    // the sprite's mode
        {0, 3, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},     // darkening textures stay darkening
        {5, 4, D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR},    // 5: the texture's mode
        {1, 4, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, // plain alpha
    };
    for (const BlendCase& c : cases) {
        sprite->blendMode = c.spriteMode;
        data->blendModes[0] = c.textureMode;
        device().ClearCalls();
        sprite->Draw(true);
        EXPECT_EQ(device().renderStates[D3DRS_SRCBLEND], c.src) << c.spriteMode << " over " << c.textureMode;
        EXPECT_EQ(device().renderStates[D3DRS_DESTBLEND], c.dest)
            << c.spriteMode << " over " << c.textureMode;
    }
    // Without set-blend-states the caller's states stay.
    device().ClearCalls();
    sprite->Draw(false);
    EXPECT_EQ(device().Count("SetRenderState(19"), 0u);
}

TEST_F(SpriteDrawTest, FiltersAreSetAndTheMipFilterRestored) {
    AddCell(1, 0, 0, 8, 8, 0, 0);
    device().samplerStates[std::make_pair(0ul, (DWORD)D3DSAMP_MIPFILTER)] = D3DTEXF_ANISOTROPIC;
    sprite->filter = 2;
    sprite->Draw(true);
    EXPECT_TRUE(device().Called("SetSamplerState(0, 6, 2)")); // minification
    EXPECT_TRUE(device().Called("SetSamplerState(0, 5, 2)")); // magnification
    EXPECT_TRUE(device().Called("SetSamplerState(0, 7, 2)")) << "linear mip filter while MipMap is on";
    EXPECT_EQ(device().samplerStates[std::make_pair(0ul, (DWORD)D3DSAMP_MIPFILTER)],
              (DWORD)D3DTEXF_ANISOTROPIC);
}

// ---- 3D ----

class SpriteDraw3DTest : public SpriteDrawTest {
  protected:
    void SetUp() override {
        SpriteDrawTest::SetUp();
        D3DApplication* app = D3DApplication::Get();
        const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
        app->SetView(&eye, &at, &up);
        app->SetPerspective(3.14159265f / 2, 1280.0f / 720.0f, 1.0f, 100.0f);
        sprite->depthPull = 0; // the anchor stays at distance 10
        device().ClearCalls();
    }
    size_t Draws() { return device().Count("DrawPrimitiveUP"); }
};

TEST_F(SpriteDraw3DTest, PassFiveTakesTexturesBelowModeFive) {
    AddCell(1, 0, 0, 32, 32, -16, -32, 0);
    AddCell(1, 0, 0, 32, 32, -16, -32, 1);
    data->textures[1].reset(texture);
    data->blendModes[0] = 3;
    data->blendModes[1] = 5;
    sprite->DrawTransformed(5);
    EXPECT_EQ(Draws(), 1u);
    device().ClearCalls();
    sprite->blendMode = 5;
    sprite->DrawTransformed(3);
    EXPECT_EQ(Draws(), 1u) << "the mode-3 texture keeps its mode";
    device().ClearCalls();
    sprite->DrawTransformed(0);
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(SpriteDraw3DTest, QuadsAreScaledByDistanceAndStatesRestored) {
    AddCell(1, 0, 0, 32, 64, -16, -64);
    device().renderStates[D3DRS_CULLMODE] = D3DCULL_CW;
    device().samplerStates[std::make_pair(0ul, (DWORD)D3DSAMP_MIPFILTER)] = D3DTEXF_POINT;
    sprite->DrawTransformed(5);
    ASSERT_EQ(Draws(), 1u);
    EXPECT_TRUE(device().Called("SetRenderState(22, 1)"));
    EXPECT_EQ(device().renderStates[D3DRS_CULLMODE], (DWORD)D3DCULL_CW);
    EXPECT_EQ(device().samplerStates[std::make_pair(0ul, (DWORD)D3DSAMP_MIPFILTER)], (DWORD)D3DTEXF_POINT);
    // At distance 10 with 360 pixels per unit at w = 1: 36 pixels per unit, 64 texels a unit: 0.5625
    // px/texel.
    const std::vector<Vertex> v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].x, 640 - 16 * 0.5625f, 1e-3f);
    EXPECT_NEAR(v[3].x, 640 + 16 * 0.5625f, 1e-3f);
    EXPECT_NEAR(v[0].y, 360 - 64 * 0.5625f, 1e-3f);
    EXPECT_NEAR(v[3].y, 360, 1e-3f);
    EXPECT_NEAR(v[3].rhw, 0.1f, 1e-5f);
    EXPECT_LT(v[0].rhw, v[3].rhw) << "the top leans back";
    EXPECT_EQ(sprite->drawnThisFrame, 1);
}

TEST_F(SpriteDraw3DTest, SpritesOutsideTheDepthRangeAreCulledUnlessAsked) {
    AddCell(1, 0, 0, 32, 64, -16, -64);
    sprite->z = 500; // beyond the far plane
    sprite->DrawTransformed(5);
    EXPECT_EQ(Draws(), 0u);
    sprite->flags = SPRITE_NO_DEPTH_CULL;
    sprite->DrawTransformed(5);
    EXPECT_EQ(Draws(), 1u);
    // Transparent sprites and cells without height draw nothing.
    device().ClearCalls();
    sprite->flags = 0;
    sprite->z = 0;
    sprite->color = 0x00FFFFFF;
    sprite->DrawTransformed(5);
    EXPECT_EQ(Draws(), 0u);
    sprite->color = 0xFFFFFFFF;
    data->cells[0].bottom = data->cells[0].top;
    sprite->DrawTransformed(5);
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(SpriteDraw3DTest, UprightSpritesSplitAtTheAnchorLine) {
    AddCell(1, 0, 0, 32, 64, -16, -48); // the anchor 48 texels below the top, 16 above the bottom
    sprite->flags = SPRITE_UPRIGHT;
    sprite->DrawTransformed(5);
    ASSERT_TRUE(device().Called("DrawPrimitiveUP(5, 4, 28)"));
    const std::vector<Vertex> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[2].y, 360, 1e-3f);
    EXPECT_NEAR(v[2].v, 0.75f, 1e-5f);
    EXPECT_EQ(v[0].rhw, v[5].rhw) << "every vertex takes the anchor's rhw";
    // A rotated upright sprite is not split.
    device().ClearCalls();
    sprite->rotation = 0.3f;
    sprite->DrawTransformed(5);
    EXPECT_TRUE(device().Called("DrawPrimitiveUP(5, 2, 28)"));
}

TEST_F(SpriteDraw3DTest, LitSpritesDrawInWorldSpaceWithTheirMaterial) {
    AddCell(1, 0, 0, 32, 64, -16, -64);
    device().lights[0] = D3DLIGHT9{};
    device().lights[0].Type = D3DLIGHT_DIRECTIONAL;
    device().lights[0].Diffuse = {1, 1, 1, 1};
    device().lights[0].Direction = {0, 0, 1};
    device().lightEnabled[0] = TRUE;
    device().material.Power = 7;
    sprite->flags = SPRITE_LIT;
    sprite->color = 0x80FF0000;
    sprite->brightness = 0.5f;
    sprite->DrawTransformed(5);
    EXPECT_TRUE(device().Called("SetFVF(274)"));
    EXPECT_TRUE(device().Called("DrawPrimitiveUP(5, 2, 32)"));
    EXPECT_EQ(device().material.Power, 7.0f) << "the material is put back";
    EXPECT_EQ(device().Count("SetMaterial"), 2u);
}

TEST_F(SpriteDraw3DTest, ScreenRectsOfACellsMode) {
    AddCell(1, 0, 0, 32, 64, -16, -64);
    std::vector<SpriteRect> rects;
    sprite->CollectScreenRects(0, &rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].x0, 640 - 9, 1e-3f);
    EXPECT_NEAR(rects[0].y1, 360, 1e-3f);
    sprite->CollectScreenRects(2, &rects);
    EXPECT_EQ(rects.size(), 1u);
}

TEST_F(SpriteDrawTest, TheFrameEndDrawsAutoSpritesOnce) {
    AddCell(1, 0, 0, 8, 8, 0, 0);
    sprite->flags = SPRITE_AUTO_DRAW;
    ISprite::DrawAutoSprites();
    EXPECT_EQ(device().Count("DrawPrimitiveUP"), 1u);
    ISprite::DrawAutoSprites();
    EXPECT_EQ(device().Count("DrawPrimitiveUP"), 1u) << "already drawn this frame";
    ISprite::UpdateAll(0);
    sprite->layer = 1;
    ISprite::DrawAutoSprites();
    EXPECT_EQ(device().Count("DrawPrimitiveUP"), 1u) << "owners draw their own layers";
}

TEST_F(SpriteDrawTest, SmoothingIsNeededForTurnsScalesAndFractions) {
    sprite->x = 10;
    sprite->y = 20;
    EXPECT_FALSE(sprite->NeedsSmoothFilter());
    sprite->x = 10.5f;
    EXPECT_TRUE(sprite->NeedsSmoothFilter());
    sprite->x = 10;
    sprite->scaleY = 2;
    EXPECT_TRUE(sprite->NeedsSmoothFilter());
}

} // namespace

} // namespace SpriteDraw_test
