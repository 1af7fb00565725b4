// The sprite body drawn on the headless device in linear fog: its opaque parts come out fogged, and the
// stencil it uses is touched inside its own screen rectangle only.
#include "battle/interface/puppet/sprite_t.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "graphics/sprite/ISprite.h"
#include "scene/render_nodes.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/platform/PictureFixtures.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace SpriteHolder_gl_test {

namespace {

using namespace quillon::puppet;

constexpr uint32_t kSize = 64;

DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

class SpriteHolderGlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, kSize, kSize, nullptr, true, true);
        DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_EQ(app()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK)
            << "headless OpenGL unavailable";
        D3DVIEWPORT9 vp{0, 0, kSize, kSize, 0, 1};
        app()->SetViewport(&vp);
        const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
        app()->SetView(&eye, &at, &up);
        app()->SetPerspective(D3DX_PI / 4, 1.0f, 1.0f, 100.0f);
        folder.Write("sprite/UNIT/white.png",
                     imagefixtures::PictureFile(d3dxpic::FileKind::Png, 16, 16,
                                                std::vector<uint32_t>(256, 0xFFFFFFFF),
                                                d3dxpic::PixelFormat::A8R8G8B8));
        folder.Write("sprite/UNIT/CH050.spr",
                     spritetest::SpriteBytes(spritetest::Source("SPA5", {{0, 1, 0, 0, 16, 16, -8, -8}},
                                                                {{"FOG_0", "s100 p1"}}, "white.png")));
        IDirect3DDevice9* d = app()->device;
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0x55);
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // The blending the 3D layer's passes draw with.
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRS_FOGENABLE, TRUE);
        d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        d->SetRenderState(D3DRS_FOGSTART, Bits(0.0f));
        d->SetRenderState(D3DRS_FOGEND, Bits(20.0f));
        d->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000);
    }
    void TearDown() override {
        holder.reset();
        while (!ISprite::Registry().empty())
            delete ISprite::Registry().back();
        D3DTexture::ReleaseAll();
        D3DApplication::Release();
    }
    D3DApplication* app() { return D3DApplication::Get(); }
    uint32_t Pixel(uint32_t x, uint32_t y) {
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(app()->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        uint32_t p;
        std::memcpy(&p, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        back->UnlockRect();
        back->Release();
        return p & 0xFFFFFF;
    }
    // Paints blue wherever the stencil still holds its cleared value.
    void MarkUntouchedStencil() {
        IDirect3DDevice9* d = app()->device;
        d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        d->SetRenderState(D3DRS_STENCILREF, 0x55);
        d->SetRenderState(D3DRS_STENCILMASK, 0xFF);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        d->SetTexture(0, nullptr);
        struct V {
            float x, y, z, rhw;
            D3DCOLOR c;
        } quad[4] = {{0, 0, 0, 1, 0xFF0000FF},
                     {kSize, 0, 0, 1, 0xFF0000FF},
                     {kSize, kSize, 0, 1, 0xFF0000FF},
                     {0, kSize, 0, 1, 0xFF0000FF}};
        d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(V));
    }

    spritetest::ProgramFolder folder;
    testsupport::LogCapture log;
    std::unique_ptr<sprite_t> holder;
};

TEST_F(SpriteHolderGlTest, FoggedOpaquePartsAndTheStencilOutsideLeftAlone) {
    holder = std::make_unique<sprite_t>(wide_t(u"UNIT\\CH050"), true, 0);
    ASSERT_NE(holder->sprite, nullptr) << log.text();
    holder->set_fog_fade(true);
    ASSERT_TRUE(holder->play(narrow_t("FOG"), std::numeric_limits<double>::quiet_NaN(), false));
    // At 10 units from the eye, halfway into fog from 0 to 20: the overlay's alpha is 128 of the fog's 255.
    holder->update_transform(nullptr, D3DXVECTOR3(0, 0, 0), D3DXVECTOR2(16, 16), 0, 0, std::nanf(""),
                             0xFFFFFFFF);
    quillon::render::param_t pass{};
    pass.pass = 1;
    pass.fog = 1;
    app()->device->BeginScene();
    holder->render(pass, 255, nullptr);
    const uint32_t centre = Pixel(kSize / 2, kSize / 2);
    EXPECT_NEAR(int(centre >> 16), 255, 2);
    EXPECT_NEAR(int((centre >> 8) & 0xFF), 127, 3);
    EXPECT_NEAR(int(centre & 0xFF), 127, 3);
    MarkUntouchedStencil();
    app()->device->EndScene();
    EXPECT_EQ(Pixel(1, 1), 0x0000FFu) << "outside the sprite's rectangle the stencil kept its value";
    EXPECT_NE(Pixel(kSize / 2, kSize / 2), 0x0000FFu);
    DWORD stencil = 0;
    app()->device->GetRenderState(D3DRS_STENCILENABLE, &stencil);
    EXPECT_EQ(stencil, DWORD(TRUE)) << "(set by the marking draw)";
}

TEST_F(SpriteHolderGlTest, WithoutFogFadingTheSpriteDrawsPlain) {
    holder = std::make_unique<sprite_t>(wide_t(u"UNIT\\CH050"), true, 0);
    ASSERT_NE(holder->sprite, nullptr) << log.text();
    ASSERT_TRUE(holder->play(narrow_t("FOG"), std::numeric_limits<double>::quiet_NaN(), false));
    holder->update_transform(nullptr, D3DXVECTOR3(0, 0, 0), D3DXVECTOR2(16, 16), 0, 0, std::nanf(""),
                             0xFFFFFFFF);
    quillon::render::param_t pass{};
    pass.pass = 1;
    pass.fog = 1;
    app()->device->BeginScene();
    holder->render(pass, 255, nullptr);
    EXPECT_EQ(Pixel(kSize / 2, kSize / 2), 0xFFFFFFu);
    MarkUntouchedStencil();
    app()->device->EndScene();
    EXPECT_EQ(Pixel(kSize / 2, kSize / 2), 0x0000FFu) << "the stencil is not used";
}

} // namespace

} // namespace SpriteHolder_gl_test
