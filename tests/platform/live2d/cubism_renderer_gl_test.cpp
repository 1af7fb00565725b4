// The runtime's renderer and off-screen frame on the headless device: texture 0 drawn over the canvas with
// the MVP and the model's opacity, the frame's begin/end bracket and its clear.
#include "platform/live2d/CubismUserModel.h"
#include "tests/support/platform/D3D9DeviceFixture.h"

namespace cubism_renderer_gl_test {

namespace {

using namespace Live2D::Cubism::Framework;
using Rendering::CubismOffscreenFrame_D3D9;
using Rendering::CubismRenderer_D3D9;

class CubismRendererTest : public D3D9DeviceTest {
  protected:
    // A texture of one colour.
    IDirect3DTexture9* Solid(D3DCOLOR colour) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  S_OK);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 4; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            std::fill(row, row + 4, colour);
        }
        texture->UnlockRect(0);
        return texture;
    }

    void Blend() {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
};

TEST_F(CubismRendererTest, DrawsTextureZeroOverTheCanvasWithTheMvpAndOpacity) {
    CubismModel model;
    model.SetCanvasSize(100.0f, 100.0f); // 1 x 1 unit around the origin
    CubismRenderer_D3D9* renderer = CubismRenderer_D3D9::Create();
    renderer->Initialize(&model);
    IDirect3DTexture9* red = Solid(0xFFFF0000);
    renderer->BindTexture(0, red);
    red->Release();     // the renderer keeps its own reference
    CubismMatrix44 mvp; // the canvas onto the left half of the target: x in [-1, 0], y in [-1, 1]
    mvp.ScaleRelative(1.0f, 2.0f);
    mvp.TranslateRelative(-0.5f, 0.0f);
    renderer->SetMvpMatrix(&mvp);
    Blend();

    for (float opacity : {1.0f, 0.5f}) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        model.SetModelOpacity(opacity);
        ASSERT_EQ(device->BeginScene(), S_OK);
        renderer->DrawModel(); // outside a frame: nothing
        renderer->StartFrame(device, kWidth, kHeight);
        renderer->DrawModel();
        renderer->EndFrame(device);
        device->EndScene();
        const uint32_t left = Pixel(10, 32), right = Pixel(50, 32);
        EXPECT_EQ(right, 0x0000FFu);
        if (opacity == 1.0f) {
            EXPECT_EQ(left, 0xFF0000u);
        } else {
            EXPECT_NEAR(static_cast<int>(left >> 16), 128, 2);
            EXPECT_NEAR(static_cast<int>(left & 0xFF), 127, 2);
        }
    }
    EXPECT_EQ(renderer->GetDrawCount(), 2u);
    // The draw put back what it changed.
    DWORD cull = 0, fvf = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    device->GetFVF(&fvf);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(fvf, 0u);
    CubismRenderer_D3D9::Delete(renderer);
}

TEST_F(CubismRendererTest, OffscreenFrameTakesTheDrawingAndPutsTheTargetBack) {
    CubismOffscreenFrame_D3D9 frame;
    EXPECT_FALSE(frame.IsValid());
    EXPECT_FALSE(frame.CreateOffscreenFrame(device, 0, 16));
    ASSERT_TRUE(frame.CreateOffscreenFrame(device, 16, 16));
    EXPECT_EQ(frame.GetBufferWidth(), 16u);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    IDirect3DSurface9* before = nullptr;
    device->GetRenderTarget(0, &before);

    frame.BeginDraw(device);
    frame.Clear(device, 1.0f, 0.0f, 0.0f, 0.5f);
    frame.EndDraw(device);

    IDirect3DSurface9* after = nullptr;
    device->GetRenderTarget(0, &after);
    EXPECT_EQ(before, after);
    before->Release();
    after->Release();
    EXPECT_EQ(Pixel(8, 8), 0x00FF00u); // the back buffer kept its colour

    IDirect3DSurface9* surface = nullptr;
    frame.GetTexture()->GetSurfaceLevel(0, &surface);
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              S_OK);
    ASSERT_EQ(device->GetRenderTargetData(surface, copy), S_OK);
    D3DLOCKED_RECT locked{};
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    EXPECT_EQ(*static_cast<uint32_t*>(locked.pBits), 0x80FF0000u);
    copy->UnlockRect();
    copy->Release();
    surface->Release();
    frame.DestroyOffscreenFrame();
    EXPECT_FALSE(frame.IsValid());
}

} // namespace

} // namespace cubism_renderer_gl_test
