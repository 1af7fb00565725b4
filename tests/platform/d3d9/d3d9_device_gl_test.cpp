// Device life and the state shadow: defaults, round trips, reset, lost devices, resources across threads.
#include "tests/support/platform/D3D9DeviceFixture.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <thread>
#include <vector>

namespace d3d9_device_gl_test {

namespace {

using Device = D3D9DeviceTest;

struct DefaultCase {
    DWORD state;
    DWORD value;
};

TEST_F(Device, StateStartsAtDirect3DDefaults) {
    const DefaultCase render[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
        {D3DRS_FOGEND, std::bit_cast<DWORD>(1.0f)},
        {D3DRS_FOGDENSITY, std::bit_cast<DWORD>(1.0f)},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_COLORVERTEX, TRUE},
    };
    for (const DefaultCase& c : render) {
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(device->GetRenderState((D3DRENDERSTATETYPE)c.state, &value), S_OK);
        EXPECT_EQ(value, c.value) << "render state " << c.state;
    }
    DWORD value = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, (DWORD)D3DTOP_MODULATE);
    device->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(value, (DWORD)D3DTOP_SELECTARG1);
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, (DWORD)D3DTOP_DISABLE);
    device->GetTextureStageState(2, D3DTSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, 2u);
    device->GetTextureStageState(1, D3DTSS_COLORARG1, &value);
    EXPECT_EQ(value, (DWORD)D3DTA_TEXTURE);
    device->GetSamplerState(1, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, (DWORD)D3DTEXF_POINT);
    device->GetSamplerState(1, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, (DWORD)D3DTADDRESS_WRAP);
    device->GetSamplerState(0, D3DSAMP_MAXANISOTROPY, &value);
    EXPECT_EQ(value, 1u);
    D3DMATRIX world{};
    device->GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(world._11, 1.0f);
    EXPECT_EQ(world._41, 0.0f);
    D3DVIEWPORT9 vp{};
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, kWidth);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    IDirect3DBaseTexture9* texture = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    device->GetTexture(0, &texture);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(Device, SetThenGetReadsTheShadowAndUnknownStatesFail) {
    EXPECT_EQ(device->SetRenderState(D3DRS_AMBIENT, 0x11223344), S_OK);
    DWORD value = 0;
    EXPECT_EQ(device->GetRenderState(D3DRS_AMBIENT, &value), S_OK);
    EXPECT_EQ(value, 0x11223344u);
    EXPECT_EQ(device->SetTextureStageState(2, D3DTSS_CONSTANT, 0xFF00FF00), S_OK);
    device->GetTextureStageState(2, D3DTSS_CONSTANT, &value);
    EXPECT_EQ(value, 0xFF00FF00u);
    EXPECT_EQ(device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR), S_OK);
    device->GetSamplerState(1, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, (DWORD)D3DTADDRESS_MIRROR);
    RECT scissor{1, 2, 3, 4}, back{};
    device->SetScissorRect(&scissor);
    device->GetScissorRect(&back);
    EXPECT_EQ(back.bottom, 4);
    float plane[4] = {1, 2, 3, 4}, got[4] = {};
    device->SetClipPlane(0, plane);
    device->GetClipPlane(0, got);
    EXPECT_EQ(got[3], 4.0f);

    unsigned before = d3d9test::UnsupportedCount();
    EXPECT_EQ(device->SetRenderState((D3DRENDERSTATETYPE)250, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderState((D3DRENDERSTATETYPE)250, &value), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), D3DERR_INVALIDCALL);
    EXPECT_GT(d3d9test::UnsupportedCount(), before);
    unsupportedBefore = d3d9test::UnsupportedCount();
}

TEST_F(Device, ViewportMaxZIsKeptExactly) {
    D3DVIEWPORT9 vp{0, 0, 32, 32, 0.0f, 1000.0f}, back{};
    ASSERT_EQ(device->SetViewport(&vp), S_OK);
    device->GetViewport(&back);
    EXPECT_EQ(back.MaxZ, 1000.0f);
    // Drawing with it still works: GL's range is clamped, not the stored one.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    PixelQuad(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(1, 1), 0xFFFFFFu);
}

TEST_F(Device, LightsOutsideTheDefinedOnesAreInvalid) {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Range = 10.0f;
    for (DWORD i = 0; i < 3; ++i)
        ASSERT_EQ(device->SetLight(i, &light), S_OK);
    D3DLIGHT9 read{};
    EXPECT_EQ(device->GetLight(2, &read), S_OK);
    EXPECT_EQ(read.Range, 10.0f);
    EXPECT_EQ(device->GetLight(3, &read), D3DERR_INVALIDCALL);
    BOOL enabled = TRUE;
    EXPECT_EQ(device->GetLightEnable(1, &enabled), S_OK);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(device->GetLightEnable(40, &enabled), D3DERR_INVALIDCALL);
    light.Type = (D3DLIGHTTYPE)7;
    EXPECT_EQ(device->SetLight(5, &light), D3DERR_INVALIDCALL);
}

TEST_F(Device, BackBufferAndAutomaticDepthBufferDescribeThemselves) {
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, kWidth);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_TRUE(desc.Usage & D3DUSAGE_RENDERTARGET);
    back->Release();
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), S_OK);
    depth->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_D24S8); // asked for D16; stencil users need the D24S8 answer
    depth->Release();
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), S_OK);
    target->GetDesc(&desc);
    EXPECT_EQ(desc.Height, kHeight);
    target->Release();
}

TEST_F(Device, ResetRecreatesTheBackBufferAndRestoresDefaults) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DPRESENT_PARAMETERS next = pp;
    next.BackBufferWidth = 32;
    next.BackBufferHeight = 16;
    ASSERT_EQ(device->ResetEx(&next, nullptr), S_OK);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);
    back->Release();
    DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, (DWORD)D3DCULL_CCW);
    D3DVIEWPORT9 vp{};
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 32u);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    EXPECT_EQ(device->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_OK);
}

// What a caller keeping fog or blend values sees: the stamp moves with each value that differs from the one
// held (one set back to its old value included) and with a reset, and never for a repeated value or another
// table's state.
TEST_F(Device, TheRenderStampMovesWithEachNewRenderStateValueAndAReset) {
    const auto fogEnd = [](float end) { return std::bit_cast<DWORD>(end); };
    struct Step {
        const char* what;
        D3DRENDERSTATETYPE state;
        DWORD value;
        bool moves;
    } steps[] = {
        {"fog on", D3DRS_FOGENABLE, TRUE, true},
        {"fog on again", D3DRS_FOGENABLE, TRUE, false},
        {"fog end", D3DRS_FOGEND, fogEnd(20.0f), true},
        {"the same fog end", D3DRS_FOGEND, fogEnd(20.0f), false},
        {"fog off", D3DRS_FOGENABLE, FALSE, true},
        {"fog on once more", D3DRS_FOGENABLE, TRUE, true},
    };
    const uint64_t first = device->GetRenderStateStamp();
    uint64_t stamp = first;
    for (const Step& s : steps) {
        device->SetRenderState(s.state, s.value);
        const uint64_t now = device->GetRenderStateStamp();
        EXPECT_EQ(now != stamp, s.moves) << s.what;
        EXPECT_TRUE(now == stamp || now != first) << s.what << ": a stamp came back";
        stamp = now;
    }
    device->SetTextureStageState(2, D3DTSS_CONSTANT, 0xFF00FF00);
    device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    EXPECT_EQ(device->GetRenderStateStamp(), stamp) << "stage and sampler states";
    ASSERT_EQ(device->ResetEx(&pp, nullptr), S_OK);
    EXPECT_NE(device->GetRenderStateStamp(), stamp) << "reset";
    // No device hands out a stamp another change had.
    EXPECT_GT(NewRenderStateStamp(), device->GetRenderStateStamp());
}

TEST_F(Device, ForcedLostDeviceAnswersDeviceLostUntilCleared) {
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
    d3d9test::ForceDeviceLost(device, true);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->CheckDeviceState(nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    d3d9test::ForceDeviceLost(device, false);
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
    d3d9test::FailNextReset(device);
    D3DPRESENT_PARAMETERS same = pp;
    EXPECT_EQ(device->ResetEx(&same, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->ResetEx(&same, nullptr), S_OK);
}

TEST_F(Device, NineOnTwelveInterfaceIsNotOffered) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(device->QueryInterface(IID_IDirect3DDevice9On12, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    IDirect3DDevice9Ex* ex = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_IDirect3DDevice9Ex, reinterpret_cast<void**>(&ex)), S_OK);
    EXPECT_EQ(ex, device);
    ex->Release();
}

TEST_F(Device, TextureLevelsShareTheTexturesReferenceCount) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &texture, nullptr),
              S_OK);
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(4, &desc);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), S_OK);
    EXPECT_EQ(texture->AddRef(), 3u);
    EXPECT_EQ(texture->Release(), 2u);
    EXPECT_EQ(level->Release(), 1u);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(device->CreateTexture(0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A4L4, D3DPOOL_DEFAULT, &texture, nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(Device, TextureFilledOnAnotherThreadIsUploadedWhenDrawn) {
    IDirect3DTexture9* texture = nullptr;
    std::thread loader([&] {
        ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
                  S_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                    0x00123456;
        texture->UnlockRect(0);
    });
    loader.join();
    ASSERT_NE(texture, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetFVF(kFvfTLTex);
    TLTexVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                        {3.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                        {-0.5f, 3.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                        {3.5f, 3.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
    EXPECT_EQ(Pixel(1, 1), 0x123456u);
    // Released on a loader thread: the GL name waits for the device thread.
    device->SetTexture(0, nullptr);
    std::thread([&] { texture->Release(); }).join();
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), S_OK);
}

// The device lock both ways: the device's own thread going in without a locked instruction, and every thread
// taking the mutex.
class DeviceLock : public D3D9DeviceTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        D3D9DeviceTest::SetUp();
        if (device)
            d3d9test::SetFastDeviceLock(device, GetParam());
    }
};

// MultiplyTransform reads a matrix and writes the product back in one call: with another thread doing the
// same, a product is lost unless each call is carried out whole against the other thread's. It also makes
// calls inside itself, which must not wait for the lock its own thread holds.
TEST_P(DeviceLock, CallsFromTwoThreadsAtOnceAreEachCarriedOutWhole) {
    constexpr int kSteps = 20000;
    const D3DMATRIX step = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}; // a shift of one along x
    std::atomic<int> ready{0};
    auto shift = [&] {
        // Both threads start together, so that their calls overlap.
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (int i = 0; i < kSteps; ++i)
            ASSERT_EQ(device->MultiplyTransform(D3DTS_TEXTURE7, &step), S_OK);
    };
    std::thread other(shift);
    shift();
    other.join();
    D3DMATRIX m{};
    ASSERT_EQ(device->GetTransform(D3DTS_TEXTURE7, &m), S_OK);
    EXPECT_EQ(m._41, 2.0f * kSteps);
    EXPECT_EQ(m._11, 1.0f);
}

// What a loader thread does while the game draws: each texture and vertex buffer it makes and fills is
// drawn as soon as it is handed over, and every cell shows its own texture at the end.
TEST_P(DeviceLock, ResourcesMadeAndFilledOnALoaderThreadWhileTheDeviceDrawsAreDrawnAsFilled) {
    constexpr int kCell = 8, kCells = (kWidth / kCell) * (kHeight / kCell);
    auto colorOf = [](int i) -> uint32_t {
        return 0xFF000000u | (uint32_t)(i * 4) << 16 | (uint32_t)(255 - i * 3) << 8 | (uint32_t)(i * 2 + 9);
    };
    struct Made {
        IDirect3DTexture9* texture = nullptr;
        IDirect3DVertexBuffer9* vertices = nullptr;
    };
    std::vector<Made> made(kCells);
    std::atomic<int> handedOver{0};
    std::thread loader([&] {
        for (int i = 0; i < kCells; ++i) {
            Made& m = made[i];
            ASSERT_EQ(
                device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m.texture, nullptr),
                S_OK);
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(m.texture->LockRect(0, &locked, nullptr, 0), S_OK);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                        colorOf(i);
            m.texture->UnlockRect(0);
            ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(TLTexVertex), D3DUSAGE_WRITEONLY, kFvfTLTex,
                                                 D3DPOOL_DEFAULT, &m.vertices, nullptr),
                      S_OK);
            void* data = nullptr;
            ASSERT_EQ(m.vertices->Lock(0, 0, &data, 0), S_OK);
            const float l = (i % (kWidth / kCell)) * kCell - 0.5f, t = (i / (kWidth / kCell)) * kCell - 0.5f;
            const TLTexVertex v[4] = {{l, t, 0, 1, 0xFFFFFFFF, 0, 0},
                                      {l + kCell, t, 0, 1, 0xFFFFFFFF, 1, 0},
                                      {l, t + kCell, 0, 1, 0xFFFFFFFF, 0, 1},
                                      {l + kCell, t + kCell, 0, 1, 0xFFFFFFFF, 1, 1}};
            std::memcpy(data, v, sizeof v);
            m.vertices->Unlock();
            handedOver.store(i + 1, std::memory_order_release);
        }
    });
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetFVF(kFvfTLTex);
    // Cells are drawn as they come; while none is new the last one is drawn again, with the state calls a
    // frame makes around a draw.
    for (int drawn = 0; drawn < kCells;) {
        const int ready = handedOver.load(std::memory_order_acquire);
        const int cell = drawn < ready ? drawn++ : drawn - 1;
        if (cell < 0)
            continue;
        DWORD op = 0;
        device->GetTextureStageState(0, D3DTSS_COLOROP, &op);
        device->SetTexture(0, made[cell].texture);
        device->SetStreamSource(0, made[cell].vertices, 0, sizeof(TLTexVertex));
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
    }
    loader.join();
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    const std::vector<uint32_t> pixels = ReadBack();
    for (int i = 0; i < kCells; ++i) {
        const int x = (i % (kWidth / kCell)) * kCell + kCell / 2,
                  y = (i / (kWidth / kCell)) * kCell + kCell / 2;
        EXPECT_EQ(pixels[y * kWidth + x], colorOf(i)) << "cell " << i;
    }
    for (Made& m : made) {
        m.texture->Release();
        m.vertices->Release();
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, DeviceLock, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FastForTheDeviceThread" : "MutexForEveryThread";
                         });

TEST_F(Device, RepeatedStatesReuseTheirGeneratedProgram) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    PixelQuad(0, 0, 2, 2, 0xFFFFFFFF);
    size_t programs = d3d9test::ProgramCount(device);
    for (int i = 0; i < 10; ++i)
        PixelQuad(i, 0, i + 2, 2, 0xFF000000u | (DWORD)i);
    EXPECT_EQ(d3d9test::ProgramCount(device), programs);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    PixelQuad(0, 0, 2, 2, 0xFFFFFFFF);
    EXPECT_EQ(d3d9test::ProgramCount(device), programs + 1);
    EXPECT_GE(d3d9test::DrawCount(device), 12u);
}

TEST_F(Device, CommonTwoDimensionalProgramsAreReadyBeforeTheFirstDraw) {
    size_t programs = d3d9test::ProgramCount(device);
    EXPECT_GE(programs, 2u);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), S_OK);
    device->SetTexture(0, texture);
    device->SetFVF(kFvfTLTex);
    TLTexVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                        {1.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                        {-0.5f, 1.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                        {1.5f, 1.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
    device->SetTexture(0, nullptr);
    PixelQuad(0, 0, 2, 2, 0xFFFFFFFF);
    EXPECT_EQ(d3d9test::ProgramCount(device), programs);
    texture->Release();
}

// The stage set-ups a 2D screen's first frame draws with beside the defaults have their programs from the
// device's start: a program built mid-frame makes the frame wait for all the driver was given before it.
TEST_F(Device, FirstFrameTwoDimensionalStageSetupsFindTheirProgramsBuilt) {
    struct Case {
        const char* what;
        D3DFORMAT format;
        DWORD colorArg1, colorArg2, alphaOp, alphaArg2;
        // Two quads, each with a texture of its own, twice: the first time each texture's upload ends the
        // batch; the second, both are in GL and the quads make one batch.
        bool twoTextures;
    };
    const Case cases[] = {
        {"a picture tinted by its vertex colour", D3DFMT_A8R8G8B8, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DTOP_MODULATE, D3DTA_DIFFUSE, false},
        {"pictures tinted by their vertex colour, batched", D3DFMT_A8R8G8B8, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DTOP_MODULATE, D3DTA_DIFFUSE, true},
        {"text of A8 glyphs under a constant colour", D3DFMT_A8, D3DTA_CONSTANT, D3DTA_CURRENT,
         D3DTOP_SELECTARG1, D3DTA_CURRENT, false},
    };
    const size_t programs = d3d9test::ProgramCount(device);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DTexture9* textures[2] = {};
        for (IDirect3DTexture9*& texture : textures)
            ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, c.colorArg1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, c.colorArg2);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.alphaArg2);
        device->SetTextureStageState(0, D3DTSS_CONSTANT, 0xFFFFFFFF);
        device->SetFVF(kFvfTLTex);
        for (int draw = 0; draw < (c.twoTextures ? 4 : 1); ++draw) {
            const int quad = draw % 2;
            const float x = 2.0f * (float)quad - 0.5f;
            TLTexVertex v[4] = {{x, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                {x + 2, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                {x, 1.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                                {x + 2, 1.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
            device->SetTexture(0, textures[quad]);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
        }
        // Drawn out, as the frame's end would.
        d3d9test::Finish(device);
        EXPECT_EQ(d3d9test::ProgramCount(device), programs);
        device->SetTexture(0, nullptr);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        for (IDirect3DTexture9* texture : textures)
            texture->Release();
    }
}

TEST_F(Device, RenderTargetTextureCanBeDrawnIntoAndSampled) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              S_OK);
    IDirect3DSurface9* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    IDirect3DSurface9* back = nullptr;
    device->GetRenderTarget(0, &back);
    ASSERT_EQ(device->SetRenderTarget(0, surface), S_OK);
    D3DVIEWPORT9 vp{};
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 8u);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    PixelQuad(0, 0, 4, 8, 0xFFFF0000); // left half red, right half blue
    device->SetRenderTarget(0, back);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, target);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetFVF(kFvfTLTex);
    TLTexVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                        {7.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                        {-0.5f, 7.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                        {7.5f, 7.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
    EXPECT_EQ(Pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(Pixel(6, 6), 0x0000FFu);
    device->SetTexture(0, nullptr);
    back->Release();
    surface->Release();
    target->Release();
}

TEST_F(Device, AdapterIdentifierNamesTheRenderer) {
    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), S_OK);
    EXPECT_NE(id.Description[0], '\0');
    DWORD64 total = 0, available = 0;
    HRESULT hr = D3D9GetVideoMemory(device, &total, &available);
    EXPECT_TRUE(hr == S_OK || hr == D3DERR_NOTAVAILABLE);
}

struct CursorRecord {
    UINT hotX = 0, hotY = 0, width = 0;
    DWORD firstPixel = 0;
    int x = -1, y = -1;
    BOOL shown = FALSE;
};

TEST_F(Device, CursorCallsReachTheWindowModule) {
    CursorRecord record;
    D3D9CursorHandler handler{};
    handler.user = &record;
    handler.setImage = [](void* user, UINT hotX, UINT hotY, const BYTE* argb, UINT width, UINT, UINT) {
        auto* r = static_cast<CursorRecord*>(user);
        r->hotX = hotX;
        r->hotY = hotY;
        r->width = width;
        std::memcpy(&r->firstPixel, argb, 4);
    };
    handler.setPosition = [](void* user, int x, int y, DWORD) {
        static_cast<CursorRecord*>(user)->x = x;
        static_cast<CursorRecord*>(user)->y = y;
    };
    handler.show = [](void* user, BOOL show) {
        BOOL before = static_cast<CursorRecord*>(user)->shown;
        static_cast<CursorRecord*>(user)->shown = show;
        return before;
    };
    D3D9SetCursorHandler(&handler);
    IDirect3DSurface9* cursor = nullptr;
    ASSERT_EQ(
        device->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &cursor, nullptr),
        S_OK);
    D3DLOCKED_RECT locked{};
    cursor->LockRect(&locked, nullptr, 0);
    *static_cast<DWORD*>(locked.pBits) = 0x80FF0000;
    cursor->UnlockRect();
    EXPECT_EQ(device->SetCursorProperties(3, 4, cursor), S_OK);
    EXPECT_EQ(record.hotX, 3u);
    EXPECT_EQ(record.width, 32u);
    EXPECT_EQ(record.firstPixel, 0x80FF0000u);
    device->SetCursorPosition(100, 50, D3DCURSOR_IMMEDIATE_UPDATE);
    EXPECT_EQ(record.x, 100);
    EXPECT_FALSE(device->ShowCursor(TRUE));
    EXPECT_TRUE(device->ShowCursor(FALSE));
    EXPECT_EQ(device->SetCursorProperties(40, 0, cursor), D3DERR_INVALIDCALL);
    D3D9SetCursorHandler(nullptr);
    EXPECT_FALSE(device->ShowCursor(TRUE));
    cursor->Release();
}

} // namespace

} // namespace d3d9_device_gl_test
