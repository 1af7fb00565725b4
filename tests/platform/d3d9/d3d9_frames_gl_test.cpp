// Frames that would draw the picture already shown are neither drawn nor presented; any change in what makes
// the picture (vertices, texels, states, a target's content, a clear) reaches the next presented picture, and
// a frame played back from its recording draws the pixels it would have drawn at once. A frame that differs
// from the picture shown only in draws whose pixels are known is drawn only inside the rectangle holding
// them, and its picture is the one a whole drawing gives.
#include "tests/support/platform/D3D9DeviceFixture.h"

#include <cmath>
#include <functional>

namespace d3d9_frames_gl_test {

namespace {

constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000;

// What one frame may do differently from the steady one.
struct Change {
    D3DCOLOR quadColor = kGreen; // the untextured quad at the top right
    D3DCOLOR texel = 0;          // non-zero: the texture's texels are written with it before the frame draws
    bool modulateByFactor = false; // the textured quad takes the texture factor (blue) instead of its texels
    D3DCOLOR targetClear = kBlue;  // the colour the render-target texture is cleared to
    bool partialClear = false;     // a yellow clear of the rectangle (48, 48)-(56, 56) at the end
    D3DCOLOR bufferColor = kGreen; // the quad at (32, 32)-(64, 40), written into a vertex buffer every frame
    UINT bufferTriangles = 2;      // 1: only that quad's upper left half is drawn
};

class UnchangedFrames : public D3D9DeviceTest {
  protected:
    void SetUp() override {
        D3D9DeviceTest::SetUp();
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  S_OK);
        FillTexture(kRed);
        ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                        &target, nullptr),
                  S_OK);
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), S_OK);
        ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(TLVertex), D3DUSAGE_WRITEONLY, kFvfTL,
                                             D3DPOOL_DEFAULT, &vertices, nullptr),
                  S_OK);
    }
    void TearDown() override {
        for (IUnknown* object : std::initializer_list<IUnknown*>{texture, target, backBuffer, vertices})
            if (object)
                object->Release();
        D3D9DeviceTest::TearDown();
    }

    void FillTexture(D3DCOLOR color) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                    color;
        texture->UnlockRect(0);
    }

    void TexturedQuad(int x0, int y0, int x1, int y1, IDirect3DBaseTexture9* picture) {
        float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
        TLTexVertex v[4] = {{l, t, 0, 1, 0xFFFFFFFF, 0, 0},
                            {r, t, 0, 1, 0xFFFFFFFF, 1, 0},
                            {l, b, 0, 1, 0xFFFFFFFF, 0, 1},
                            {r, b, 0, 1, 0xFFFFFFFF, 1, 1}};
        device->SetTexture(0, picture);
        device->SetFVF(kFvfTLTex);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
        device->SetTexture(0, nullptr);
    }

    // The steady frame: a full clear, the texture at the top left, a quad at the top right, the render-target
    // texture (cleared this frame) at the bottom left, a quad from a vertex buffer written anew each frame
    // below the top right one.
    void DrawFrame(const Change& change = {}) {
        if (change.texel != 0)
            FillTexture(change.texel);
        device->SetRenderTarget(0, backBuffer);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, kBlue);
        device->SetTextureStageState(0, D3DTSS_COLORARG1,
                                     change.modulateByFactor ? (DWORD)D3DTA_TFACTOR : (DWORD)D3DTA_TEXTURE);
        TexturedQuad(0, 0, 32, 32, texture);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        PixelQuad(32, 0, 64, 32, change.quadColor);
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(target->GetSurfaceLevel(0, &level), S_OK);
        device->SetRenderTarget(0, level);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, change.targetClear, 1.0f, 0);
        level->Release();
        device->SetRenderTarget(0, backBuffer);
        TexturedQuad(0, 32, 32, 64, target);
        void* locked = nullptr;
        ASSERT_EQ(vertices->Lock(0, 0, &locked, 0), S_OK);
        const TLVertex quad[4] = {{31.5f, 31.5f, 0, 1, change.bufferColor},
                                  {63.5f, 31.5f, 0, 1, change.bufferColor},
                                  {31.5f, 39.5f, 0, 1, change.bufferColor},
                                  {63.5f, 39.5f, 0, 1, change.bufferColor}};
        std::memcpy(locked, quad, sizeof quad);
        vertices->Unlock();
        device->SetFVF(kFvfTL);
        device->SetStreamSource(0, vertices, 0, sizeof(TLVertex));
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, change.bufferTriangles), S_OK);
        device->SetStreamSource(0, nullptr, 0, 0);
        if (change.partialClear) {
            D3DRECT rect{48, 48, 56, 56};
            device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFFFF00, 1.0f, 0);
        }
    }

    // Presents the steady frame until the device skips one: the first frame begins with other states than
    // the next ones, which are all alike, so the fourth is the first skipped.
    void SettleOnTheSteadyFrame() {
        const uint64_t skipped = d3d9test::SkippedFrames(device);
        for (int frame = 0; frame < 4 && d3d9test::SkippedFrames(device) == skipped; ++frame) {
            DrawFrame();
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
        }
        ASSERT_EQ(d3d9test::SkippedFrames(device), skipped + 1)
            << "the steady frame is drawn again and again";
    }

    IDirect3DTexture9* texture = nullptr;
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
};

TEST_F(UnchangedFrames, TheSameFrameAgainIsNeitherDrawnNorPresentedAndThePictureStays) {
    SettleOnTheSteadyFrame();
    const uint64_t drawsBefore = d3d9test::GLDrawCount(device);
    const uint64_t skippedBefore = d3d9test::SkippedFrames(device);
    for (int frame = 0; frame < 3; ++frame) {
        DrawFrame();
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    }
    EXPECT_EQ(d3d9test::GLDrawCount(device), drawsBefore);
    EXPECT_EQ(d3d9test::SkippedFrames(device), skippedBefore + 3);
    const std::vector<uint32_t> shown = ReadBack();
    EXPECT_EQ(shown[8 * kWidth + 8] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown[8 * kWidth + 40] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(shown[40 * kWidth + 8] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shown[36 * kWidth + 40] & 0xFFFFFF, 0x00FF00u);
    d3d9test::SetFrameSkipping(device, false);
    DrawFrame();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_GT(d3d9test::GLDrawCount(device), drawsBefore);
    EXPECT_EQ(ReadBack(), shown);
}

TEST_F(UnchangedFrames, AChangeReachesTheNextPresentedPictureAsAFrameDrawnAtOnceWouldShowIt) {
    struct Case {
        const char* name;
        Change change;
        int x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {"a vertex colour", {.quadColor = kRed}, 40, 8, 0xFF0000},
        {"the texture's texels", {.texel = 0xFF00FF00}, 8, 8, 0x00FF00},
        {"a texture stage state", {.modulateByFactor = true}, 8, 8, 0x0000FF},
        {"the render target's content", {.targetClear = 0xFFFFFFFF}, 8, 40, 0xFFFFFF},
        {"a partial clear", {.partialClear = true}, 50, 50, 0xFFFF00},
        {"a vertex buffer's bytes", {.bufferColor = kRed}, 40, 36, 0xFF0000},
        {"a draw's primitive count alone", {.bufferTriangles = 1}, 60, 38, 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d3d9test::SetFrameSkipping(device, true);
        FillTexture(kRed);
        SettleOnTheSteadyFrame();
        const uint64_t drawsBefore = d3d9test::GLDrawCount(device);
        DrawFrame(c.change);
        EXPECT_EQ(d3d9test::GLDrawCount(device), drawsBefore) << "the frame was not recorded";
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
        EXPECT_GT(d3d9test::GLDrawCount(device), drawsBefore);
        const std::vector<uint32_t> replayed = ReadBack();
        EXPECT_EQ(replayed[c.y * kWidth + c.x] & 0xFFFFFF, c.expected);

        // The same frame drawn as it comes.
        d3d9test::SetFrameSkipping(device, false);
        FillTexture(kRed);
        DrawFrame(c.change);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
        EXPECT_EQ(ReadBack(), replayed);
    }
}

TEST_F(UnchangedFrames, TexelsWrittenAfterARecordedDrawUsedThemReachOnlyTheLaterDraws) {
    SettleOnTheSteadyFrame();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, kBlue);
    TexturedQuad(0, 0, 32, 32, texture);
    FillTexture(kGreen);
    TexturedQuad(32, 0, 64, 32, texture);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Pixel(8, 8), 0xFF0000u);
    EXPECT_EQ(Pixel(40, 8), 0x00FF00u);
}

TEST_F(UnchangedFrames, GettersAnswerWithTheRecordedFramesStateAndItsReadBacksSeeItsDraws) {
    SettleOnTheSteadyFrame();
    DrawFrame({.quadColor = kRed});
    DWORD factor = 0;
    device->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
    EXPECT_EQ(factor, kBlue);
    IDirect3DSurface9* bound = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &bound), S_OK);
    EXPECT_EQ(bound, backBuffer);
    bound->Release();
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset = 1, stride = 1;
    ASSERT_EQ(device->GetStreamSource(0, &stream, &offset, &stride), S_OK);
    EXPECT_EQ(stream, nullptr);
    // A read-back in the middle of a recorded frame sees what the frame drew so far.
    EXPECT_EQ(Pixel(40, 8), 0xFF0000u);
    PixelQuad(40, 0, 48, 8, kBlue);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Pixel(44, 4), 0x0000FFu);
    EXPECT_EQ(Pixel(52, 4), 0xFF0000u);
}

TEST_F(UnchangedFrames, AFrameThatBlendsOverItsOwnTargetIsNeverSkipped) {
    // Each frame adds a quarter of white over what the target held: (0 + 64) then (64 + 64) ... per channel.
    enum Target { BackBuffer, RenderTargetTexture };
    for (Target where : {BackBuffer, RenderTargetTexture}) {
        SCOPED_TRACE(where == BackBuffer ? "the back buffer" : "a render-target texture");
        const uint64_t skipped = d3d9test::SkippedFrames(device);
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(target->GetSurfaceLevel(0, &level), S_OK);
        IDirect3DSurface9* drawn = where == BackBuffer ? backBuffer : level;
        device->SetRenderTarget(0, drawn);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        for (int frame = 1; frame <= 6; ++frame) {
            device->SetRenderTarget(0, drawn);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            PixelQuad(0, 0, 8, 8, 0xFF404040);
            if (where == RenderTargetTexture) {
                device->SetRenderTarget(0, backBuffer);
                device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
                TexturedQuad(0, 0, 8, 8, target);
            }
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
            EXPECT_EQ(Pixel(4, 4), 0x404040u * std::min(frame, 3) + (frame > 3 ? 0x3F3F3Fu : 0u))
                << "frame " << frame;
        }
        EXPECT_EQ(d3d9test::SkippedFrames(device), skipped);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderTarget(0, backBuffer);
        level->Release();
    }
}

// ---- Damaged rectangles

// What one frame of the animated scene draws.
struct Scene {
    D3DCOLOR clear = 0xFF102030;
    float quadX = 8, quadY = 40;   // an opaque 8 x 8 quad at depth 0.6, behind the one at (4, 36)-(12, 44)
    D3DCOLOR pulse = 0x80FFFFFF;   // blended over the background at (24, 8)-(40, 24)
    bool extra = false;            // an 8 x 8 quad at (16, 52)
    RECT scissor = {0, 0, 64, 64}; // cuts a band drawn over (0, 26)-(64, 30)
    D3DVIEWPORT9 viewport = {0, 0, 64, 64, 0.0f, 1.0f}; // of a band drawn over (40, 0)-(64, 8)
    D3DCOLOR texel = kRed;                              // of the texture drawn at (48, 16)-(56, 24)
    // States of that texture's draw alone (its u runs from 0 to 2, moved by its texture matrix), and the
    // pulse's destination blend: each a frame may change and nothing else.
    DWORD texturedArg = D3DTA_TEXTURE;
    DWORD texturedAddressU = D3DTADDRESS_WRAP; // the border is blue
    float texturedShift = 0.0f;
    DWORD pulseDestBlend = D3DBLEND_INVSRCALPHA;
    float turn = 0.0f;                                  // of a transformed triangle at the bottom right
    float viewX = 0.0f;                                 // the view's shift of that triangle
    bool fillAfter = false;                             // a white fill of (0, 60)-(4, 64) after the draws
    enum { NoCopy, CopyAfterTheDraws, CopyBeforeTheLastDraw } copy = NoCopy; // of the picture into a target
    // Blended 4 x 4 quads over the background, all in one indexed draw: their top left corners.
    std::vector<std::pair<float, float>> scatter = {{2, 12}, {58, 34}, {20, 2}, {44, 58}};
    float lift = 0.0f;   // of a triangle drawn from buffers through a perspective, around (32, 32)
    bool behind = false; // that triangle tilted so that one corner lies behind the eye
    // The buffer's vertices moved up by 0.5 after that draw (and put back before the next frame's).
    bool shiftedAfter = false;
    // The render-target texture, which every frame fills blue after its draws, drawn at (2, 20) and (58, 44)
    // before that, and filled red instead.
    bool refill = false;
    // A quad drawn into the render-target texture before anything else: no box holds what such a draw
    // leaves, so the frame cannot be told from another.
    bool intoTexture = false;
};

class DamagedFrames : public D3D9DeviceTest {
  protected:
    void SetUp() override {
        D3D9DeviceTest::SetUp();
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  S_OK);
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), S_OK);
        ASSERT_EQ(device->CreateRenderTarget(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                             &copy, nullptr),
                  S_OK);
        ASSERT_EQ(device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                      &copyRead, nullptr),
                  S_OK);
        ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                        &target, nullptr),
                  S_OK);
        ASSERT_EQ(target->GetSurfaceLevel(0, &targetLevel), S_OK);
        const Vertex triangle[3] = {
            {-0.3f, -0.2f, 0, kRed}, {0.3f, -0.2f, 0, kGreen}, {0.0f, 0.3f, 0, kBlue}};
        const uint16_t indices[3] = {0, 1, 2};
        ASSERT_EQ(device->CreateVertexBuffer(sizeof triangle, 0, kFvf, D3DPOOL_MANAGED, &vertices, nullptr),
                  S_OK);
        ASSERT_EQ(
            device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indexes, nullptr),
            S_OK);
        void* bytes = nullptr;
        ASSERT_EQ(vertices->Lock(0, 0, &bytes, 0), S_OK);
        std::memcpy(bytes, triangle, sizeof triangle);
        vertices->Unlock();
        ASSERT_EQ(indexes->Lock(0, 0, &bytes, 0), S_OK);
        std::memcpy(bytes, indices, sizeof indices);
        indexes->Unlock();
    }
    void TearDown() override {
        for (IUnknown* object : std::initializer_list<IUnknown*>{texture, backBuffer, copy, copyRead, target,
                                                                 targetLevel, vertices, indexes})
            if (object)
                object->Release();
        D3D9DeviceTest::TearDown();
    }

    void Draw(const Scene& scene) {
        if (scene.texel != texel) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                        scene.texel;
            texture->UnlockRect(0);
            texel = scene.texel;
        }
        if (scene.intoTexture) {
            device->SetRenderTarget(0, targetLevel);
            PixelQuad(0, 0, 4, 4, kGreen);
            device->SetRenderTarget(0, backBuffer);
        }
        if (bufferShift != 0.0f)
            ShiftBufferTriangle(-bufferShift);
        const D3DVIEWPORT9 whole{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        device->SetViewport(&whole);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, scene.clear, 1.0f, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // A background whose every pixel differs, so what is blended over it shows where it lies.
        const TLVertex background[4] = {{-0.5f, -0.5f, 0, 1, 0xFF0000FF},
                                        {63.5f, -0.5f, 0, 1, 0xFF00FF00},
                                        {-0.5f, 63.5f, 0, 1, 0xFFFF0000},
                                        {63.5f, 63.5f, 0, 1, 0xFF808080}};
        device->SetFVF(kFvfTL);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, background, sizeof(TLVertex)), S_OK);
        if (scene.refill) {
            device->SetTexture(0, target);
            TexturedQuad(2, 20);
            TexturedQuad(58, 44);
            device->SetTexture(0, nullptr);
        }
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        std::vector<TLVertex> corners;
        std::vector<uint16_t> order;
        for (const auto& [x, y] : scene.scatter) {
            const uint16_t first = (uint16_t)corners.size();
            for (int corner = 0; corner < 4; ++corner)
                corners.push_back(
                    {x - 0.5f + 4 * (corner & 1), y - 0.5f + 4 * (corner >> 1), 0, 1, 0x80FFFFFF});
            for (int i : {0, 1, 2, 2, 1, 3})
                order.push_back((uint16_t)(first + i));
        }
        device->SetFVF(kFvfTL);
        if (!corners.empty()) {
            ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, (UINT)corners.size(),
                                                     (UINT)order.size() / 3, order.data(), D3DFMT_INDEX16,
                                                     corners.data(), sizeof corners[0]),
                      S_OK);
        }
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        Quad(3.5f, 35.5f, 11.5f, 43.5f, kBlue, 0.5f);
        Quad(scene.quadX - 0.5f, scene.quadY - 0.5f, scene.quadX + 7.5f, scene.quadY + 7.5f, 0xFFFFFF00,
             0.6f);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, scene.pulseDestBlend);
        PixelQuad(24, 8, 40, 24, scene.pulse);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        const TLTexVertex textured[4] = {{47.5f, 15.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                         {55.5f, 15.5f, 0, 1, 0xFFFFFFFF, 2, 0},
                                         {47.5f, 23.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                                         {55.5f, 23.5f, 0, 1, 0xFFFFFFFF, 2, 1}};
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, scene.texturedArg);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, scene.texturedAddressU);
        device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, kBlue);
        const D3DMATRIX shift{1, 0, 0, 0, 0, 1, 0, 0, scene.texturedShift, 0, 1, 0, 0, 0, 0, 1};
        device->SetTransform(D3DTS_TEXTURE0, &shift);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        device->SetFVF(kFvfTLTex);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, textured, sizeof textured[0]), S_OK);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        const D3DMATRIX unshifted{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device->SetTransform(D3DTS_TEXTURE0, &unshifted);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        device->SetScissorRect(&scene.scissor);
        PixelQuad(0, 26, 64, 30, kGreen);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
        device->SetViewport(&scene.viewport);
        PixelQuad(40, 0, 64, 8, 0xFFFF00FF);
        device->SetViewport(&whole);
        if (scene.extra)
            PixelQuad(16, 52, 24, 60, 0xFF00FFFF);
        // The triangle from buffers, through a perspective that puts it two units before the eye.
        const D3DMATRIX identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device->SetTransform(D3DTS_VIEW, &identity);
        const float n = 0.5f, f = 10.0f;
        const D3DMATRIX perspective{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, f / (f - n), 1, 0, 0, -n * f / (f - n), 0};
        D3DMATRIX placed{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, scene.lift, 2.0f, 1};
        if (scene.behind)
            placed._23 = -20.0f; // the top corner's depth becomes 2 - 6
        device->SetTransform(D3DTS_WORLD, &placed);
        device->SetTransform(D3DTS_PROJECTION, &perspective);
        device->SetFVF(kFvf);
        device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
        device->SetIndices(indexes);
        ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), S_OK);
        if (scene.shiftedAfter)
            ShiftBufferTriangle(0.5f);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        // A triangle through the transforms, turned about its centre in the lower right quarter.
        const float c = std::cos(scene.turn), s = std::sin(scene.turn);
        const D3DMATRIX world{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0.5f, -0.5f, 0.5f, 1};
        const D3DMATRIX view{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, scene.viewX, 0, 0, 1};
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &identity);
        const Vertex triangle[3] = {{-0.3f, -0.2f, 0, kRed}, {0.3f, -0.2f, 0, kRed}, {0.0f, 0.3f, 0, kRed}};
        device->SetFVF(kFvf);
        if (scene.copy == Scene::CopyBeforeTheLastDraw) {
            ASSERT_EQ(device->StretchRect(backBuffer, nullptr, copy, nullptr, D3DTEXF_NONE), S_OK);
        }
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof triangle[0]), S_OK);
        if (scene.copy == Scene::CopyAfterTheDraws) {
            ASSERT_EQ(device->StretchRect(backBuffer, nullptr, copy, nullptr, D3DTEXF_NONE), S_OK);
        }
        if (scene.fillAfter) {
            const RECT corner{0, 60, 4, 64};
            ASSERT_EQ(device->ColorFill(backBuffer, &corner, 0xFFFFFFFF), S_OK);
        }
        ASSERT_EQ(device->ColorFill(targetLevel, nullptr, scene.refill ? kRed : kBlue), S_OK);
        device->SetTransform(D3DTS_WORLD, &identity);
    }

    // Moves the buffer's triangle along y by `dy` in its own space.
    void ShiftBufferTriangle(float dy) {
        void* bytes = nullptr;
        ASSERT_EQ(vertices->Lock(0, 0, &bytes, 0), S_OK);
        auto* triangle = static_cast<Vertex*>(bytes);
        for (int i = 0; i < 3; ++i)
            triangle[i].y += dy;
        vertices->Unlock();
        bufferShift += dy;
    }
    float bufferShift = 0.0f;

    // The bound texture on 4 x 4 pixels from (x, y).
    void TexturedQuad(float x, float y) {
        const TLTexVertex quad[4] = {{x - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                     {x + 3.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                     {x - 0.5f, y + 3.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                                     {x + 3.5f, y + 3.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
        device->SetFVF(kFvfTLTex);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), S_OK);
    }

    std::vector<uint32_t> Present(const Scene& scene) {
        Draw(scene);
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
        return ReadBack();
    }

    // Presents frames 0 to count - 1; from frame `from` on, each frame `narrowed` names is drawn only where
    // it changed, inside `within`, and each other one whole. Then every frame drawn whole shows the same
    // picture.
    void ExpectDrawnOnlyWhereChanged(const std::function<Scene(int)>& frame, int count, int from,
                                     const std::function<bool(int)>& narrowed, const RECT& within);

    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    // The copy's pixels, top row first.
    std::vector<uint32_t> CopiedPicture() {
        std::vector<uint32_t> pixels((size_t)kWidth * kHeight);
        EXPECT_EQ(device->GetRenderTargetData(copy, copyRead), S_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(copyRead->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        for (UINT y = 0; y < kHeight; ++y)
            std::memcpy(&pixels[(size_t)y * kWidth],
                        static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch, kWidth * 4);
        copyRead->UnlockRect();
        return pixels;
    }

    IDirect3DSurface9* copy = nullptr;     // a render target the picture is copied into
    IDirect3DSurface9* copyRead = nullptr; // and read back through
    D3DCOLOR texel = 0;
    IDirect3DTexture9* target = nullptr; // the render-target texture (Scene::refill)
    IDirect3DSurface9* targetLevel = nullptr;
    struct Vertex {
        float x, y, z;
        D3DCOLOR color;
    };
    static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    IDirect3DVertexBuffer9* vertices = nullptr; // the triangle drawn from buffers
    IDirect3DIndexBuffer9* indexes = nullptr;
};

bool Inside(const RECT& r, const RECT& bound) {
    return r.left >= bound.left && r.top >= bound.top && r.right <= bound.right && r.bottom <= bound.bottom &&
           r.left < r.right && r.top < r.bottom;
}

void DamagedFrames::ExpectDrawnOnlyWhereChanged(const std::function<Scene(int)>& frame, int count, int from,
                                                const std::function<bool(int)>& narrowed,
                                                const RECT& within) {
    std::vector<std::vector<uint32_t>> shown;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const uint64_t damaged = d3d9test::DamagedFrames(device);
        shown.push_back(Present(frame(i)));
        if (i < from)
            continue;
        EXPECT_EQ(d3d9test::DamagedFrames(device), damaged + (narrowed(i) ? 1 : 0));
        if (narrowed(i)) {
            const RECT drawn = d3d9test::LastDamage(device);
            EXPECT_TRUE(Inside(drawn, within))
                << drawn.left << ", " << drawn.top << " - " << drawn.right << ", " << drawn.bottom;
        }
    }
    d3d9test::SetFrameSkipping(device, false);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(Present(frame(i)), shown[i]);
    }
}

TEST_F(DamagedFrames, AFrameDrawnOnlyWhereItChangedShowsThePictureOfAWholeDrawing) {
    struct Case {
        const char* name;
        Scene scene;
        RECT within; // the rectangle drawn lies inside; empty: the frame is drawn whole
        int x, y;    // a pixel the change shows in
        uint32_t expected;
    };
    const Case cases[] = {
        {"a quad that moves", {.quadX = 20}, {4, 36, 30, 52}, 22, 44, 0xFFFF00},
        {"a quad that moves under a nearer one", {.quadX = 6, .quadY = 38}, {4, 36, 18, 50}, 8, 40, 0x0000FF},
        {"a colour that pulses over the background", {.pulse = 0x20FFFFFF}, {22, 6, 42, 26}, 0, 0, 0},
        {"a quad that appears", {.extra = true}, {14, 50, 26, 62}, 20, 56, 0x00FFFF},
        {"a changed scissor rectangle", {.scissor = {8, 0, 32, 64}}, {0, 22, 64, 34}, 4, 28, 0},
        {"a changed viewport", {.viewport = {40, 0, 12, 8, 0.0f, 1.0f}}, {36, 0, 64, 12}, 56, 4, 0},
        {"the texels of a drawn texture", {.texel = kGreen}, {44, 12, 60, 28}, 52, 20, 0x00FF00},
        // A state alone, set again to its steady value after the draw: the draw's op differs only in it.
        {"a render state of a draw", {.pulseDestBlend = D3DBLEND_ONE}, {22, 6, 42, 26}, 0, 0, 0},
        {"a texture stage state of a draw",
         {.texturedArg = D3DTA_DIFFUSE},
         {44, 12, 60, 28},
         50,
         20,
         0xFFFFFF},
        {"a sampler state of a draw",
         {.texturedAddressU = D3DTADDRESS_BORDER},
         {44, 12, 60, 28},
         54,
         20,
         0x0000FF},
        {"a texture matrix of a draw", {.texturedShift = 0.5f}, {44, 12, 60, 28}, 0, 0, 0},
        {"a transformed draw that turns", {.turn = 0.5f}, {}, 0, 0, 0},
        {"a quad that moves and a transformed draw that turns", {.quadX = 20, .turn = 0.5f}, {}, 22, 44,
         0xFFFF00},
        {"a quad that moves and a transformed draw under another view", {.quadX = 20, .viewX = -0.2f}, {}, 22,
         44, 0xFFFF00},
        {"a fill after the draws", {.fillAfter = true}, {}, 1, 62, 0xFFFFFF},
        {"another clear colour", {.clear = 0xFF000000}, {}, 0, 0, 0},
        {"a quad that moves and a copy of the picture after the draws",
         {.quadX = 20, .copy = Scene::CopyAfterTheDraws},
         {4, 36, 30, 52},
         22,
         44,
         0xFFFF00},
        {"a quad that moves and a copy of the picture before the last draw",
         {.quadX = 20, .copy = Scene::CopyBeforeTheLastDraw},
         {},
         22,
         44,
         0xFFFF00},
    };
    const Scene steady;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d3d9test::SetFrameSkipping(device, true);
        const uint64_t skipped = d3d9test::SkippedFrames(device);
        for (int frame = 0; frame < 4 && d3d9test::SkippedFrames(device) == skipped; ++frame)
            Present(steady);
        ASSERT_EQ(d3d9test::SkippedFrames(device), skipped + 1)
            << "the steady frame is drawn again and again";
        const uint64_t damaged = d3d9test::DamagedFrames(device);
        const std::vector<uint32_t> shown = Present(c.scene);
        const bool narrowed = c.within.right > c.within.left;
        EXPECT_EQ(d3d9test::DamagedFrames(device), damaged + (narrowed ? 1 : 0));
        if (narrowed) {
            const RECT drawn = d3d9test::LastDamage(device);
            EXPECT_TRUE(Inside(drawn, c.within))
                << drawn.left << ", " << drawn.top << " - " << drawn.right << ", " << drawn.bottom;
        }
        if (c.expected != 0) {
            EXPECT_EQ(shown[c.y * kWidth + c.x] & 0xFFFFFF, c.expected);
        }
        std::vector<uint32_t> copied;
        if (c.scene.copy != Scene::NoCopy) {
            copied = CopiedPicture();
            EXPECT_EQ(copied[c.y * kWidth + c.x] & 0xFFFFFF, c.expected);
        }

        // The same frame drawn whole over the steady one.
        d3d9test::SetFrameSkipping(device, false);
        Present(steady);
        EXPECT_EQ(Present(c.scene), shown);
        if (c.scene.copy != Scene::NoCopy) {
            EXPECT_EQ(CopiedPicture(), copied) << "the copy differs from the copy of a whole drawing";
        }
        if (c.scene.texel != steady.texel)
            Present(steady); // the texels back, drawn whole
    }
}

TEST_F(DamagedFrames, EveryFrameOfAnAnimationIsThePictureOfAWholeDrawing) {
    // A quad that crosses the screen and a pulse, a new position and colour every frame; a quad shows on
    // every third frame.
    constexpr int kFrames = 10;
    auto frame = [](int i) {
        Scene scene;
        scene.quadX = 2.0f + 5.0f * i;
        scene.pulse = (D3DCOLOR)(0x10 + 0x17 * i) << 24 | 0xFFFFFF;
        scene.extra = i % 3 == 0;
        return scene;
    };
    const uint64_t damaged = d3d9test::DamagedFrames(device);
    std::vector<std::vector<uint32_t>> shown;
    for (int i = 0; i < kFrames; ++i)
        shown.push_back(Present(frame(i)));
    // The first three frames are drawn whole: the first has no frame before it to be told from, and the
    // second begins with other states than the first did.
    EXPECT_EQ(d3d9test::DamagedFrames(device), damaged + kFrames - 3);
    EXPECT_EQ(d3d9test::SkippedFrames(device), 0u);
    d3d9test::SetFrameSkipping(device, false);
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(Present(frame(i)), shown[i]);
    }
}

TEST_F(DamagedFrames, AfterAFrameThatCannotBeToldFromAnotherTheFramesAreDrawnOnlyWhereTheyChangedAgain) {
    // The quad moves every frame; frame 3 draws into a texture first. Frame 3 and frame 4 (told from it) are
    // drawn whole, and so is frame 5: a frame is drawn only where it changed when the one before it could
    // be. From frame 6 on only the quad's path is drawn, from the bounds of frames 4 and 5 on.
    constexpr int kFrames = 8, kSpoiled = 3;
    auto frame = [](int i) {
        Scene scene;
        scene.quadX = 8.0f + 2.0f * (float)i;
        scene.intoTexture = i == kSpoiled;
        return scene;
    };
    ExpectDrawnOnlyWhereChanged(
        frame, kFrames, kSpoiled, [](int i) { return i > kSpoiled + 2; }, RECT{12, 36, 34, 51});
}

TEST_F(DamagedFrames, ChangesApartAreDrawnInARectangleEachAndThePictureIsThatOfAWholeDrawing) {
    // Every box its own rectangle unless joining two costs no pixel.
    d3d9test::SetDamagePassCost(device, 0);
    using Scatter = std::vector<std::pair<float, float>>;
    const Scatter scattered = Scene{}.scatter;
    struct Case {
        const char* name;
        Scatter steady; // the scatter of the frames before
        Scene scene;
        size_t rects; // rectangles drawn in, at least
        int largest;  // pixels the largest of them may cover
        int x, y;     // a pixel whose colour a missed change would leave wrong
    };
    const Case cases[] = {
        {"scattered quads that move",
         scattered,
         {.scatter = {{3, 12}, {57, 34}, {20, 3}, {44, 57}}},
         4,
         12 * 12,
         2,
         12},
        {"scattered quads that move and a copy of the picture after the draws",
         scattered,
         {.copy = Scene::CopyAfterTheDraws, .scatter = {{3, 12}, {57, 34}, {20, 3}, {44, 57}}},
         4,
         12 * 12,
         2,
         12},
        {"a scattered quad that goes",
         scattered,
         {.scatter = {{2, 12}, {58, 34}, {20, 2}}},
         1,
         10 * 10,
         45,
         59},
        {"a scattered quad that moves and a colour pulsing far from it",
         scattered,
         {.pulse = 0x20FFFFFF, .scatter = {{2, 12}, {58, 34}, {20, 2}, {45, 58}}},
         2,
         20 * 20,
         45,
         58},
        // The pulse's rectangle and the quad's overlap at (36, 20)-(42, 26): drawn twice, blended once.
        {"blended draws whose rectangles overlap",
         {{38, 22}},
         {.pulse = 0x60FFFFFF, .scatter = {{39, 22}}},
         2,
         20 * 20,
         39,
         23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene steady;
        steady.scatter = c.steady;
        d3d9test::SetFrameSkipping(device, true);
        const uint64_t skipped = d3d9test::SkippedFrames(device);
        for (int frame = 0; frame < 4 && d3d9test::SkippedFrames(device) == skipped; ++frame)
            Present(steady);
        ASSERT_EQ(d3d9test::SkippedFrames(device), skipped + 1);
        const uint64_t damaged = d3d9test::DamagedFrames(device), copies = d3d9test::GLCopyCount(device);
        const std::vector<uint32_t> shown = Present(c.scene);
        EXPECT_EQ(d3d9test::DamagedFrames(device), damaged + 1);
        // The copy of the finished picture is made once, however many rectangles the frame is drawn in.
        EXPECT_EQ(d3d9test::GLCopyCount(device), copies + (c.scene.copy != Scene::NoCopy ? 1 : 0));
        const std::vector<uint32_t> copied =
            c.scene.copy != Scene::NoCopy ? CopiedPicture() : std::vector<uint32_t>{};
        const std::vector<RECT> rects = d3d9test::LastDamageRects(device);
        EXPECT_GE(rects.size(), c.rects);
        for (const RECT& r : rects)
            EXPECT_LE((r.right - r.left) * (r.bottom - r.top), c.largest)
                << r.left << ", " << r.top << " - " << r.right << ", " << r.bottom;
        d3d9test::SetFrameSkipping(device, false);
        Present(steady);
        const std::vector<uint32_t> whole = Present(c.scene);
        EXPECT_EQ(shown[c.y * kWidth + c.x], whole[c.y * kWidth + c.x]);
        EXPECT_EQ(shown, whole);
        if (c.scene.copy != Scene::NoCopy) {
            EXPECT_EQ(CopiedPicture(), copied) << "the copy differs from the copy of a whole drawing";
        }
    }
}

TEST_F(DamagedFrames, AFrameThatWritesWhatItReadIsDrawnInOneRectangle) {
    // The render-target texture is drawn at two places far apart, then filled: played back once per
    // rectangle, the second play-back would draw the new fill.
    d3d9test::SetDamagePassCost(device, 0);
    const Scene steady;
    for (int frame = 0; frame < 3; ++frame)
        Present(steady);
    const uint64_t damaged = d3d9test::DamagedFrames(device);
    const std::vector<uint32_t> shown = Present({.refill = true});
    EXPECT_EQ(d3d9test::DamagedFrames(device), damaged + 1);
    EXPECT_EQ(d3d9test::LastDamageRects(device).size(), 1u);
    EXPECT_EQ(shown[21 * kWidth + 3] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shown[45 * kWidth + 59] & 0xFFFFFF, 0x0000FFu);
    d3d9test::SetFrameSkipping(device, false);
    Present(steady);
    EXPECT_EQ(Present({.refill = true}), shown);
}

TEST_F(DamagedFrames, ATransformedDrawFromBuffersThatMovesIsDrawnOnlyAroundIt) {
    // The triangle rises a little every frame. A buffer draw is bounded where it differs from the last
    // frame's, so the first frame it moves in is drawn whole; a corner behind the eye leaves it unbounded.
    constexpr int kFrames = 8;
    auto frame = [](int i) {
        Scene scene;
        scene.lift = 0.04f * (float)i;
        scene.behind = i == kFrames - 1;
        return scene;
    };
    ExpectDrawnOnlyWhereChanged(
        frame, kFrames, 3, [](int i) { return i < kFrames - 1; }, RECT{24, 18, 41, 40});
}

TEST_F(DamagedFrames, ATransformedDrawIsBoundedWhereItsVerticesWereWhenItWasDrawn) {
    // The triangle from buffers jumps up and down, and moves its vertices up after the draw when down, to
    // where the next frame draws it: the frame after is drawn around where the triangle was drawn, not only
    // where its vertices went.
    constexpr int kFrames = 9;
    auto frame = [](int i) {
        Scene scene;
        scene.lift = 0.5f * (float)(i % 2);
        scene.shiftedAfter = i % 2 == 0;
        return scene;
    };
    const uint64_t damaged = d3d9test::DamagedFrames(device);
    std::vector<std::vector<uint32_t>> shown;
    for (int i = 0; i < kFrames; ++i)
        shown.push_back(Present(frame(i)));
    EXPECT_GT(d3d9test::DamagedFrames(device), damaged);
    d3d9test::SetFrameSkipping(device, false);
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(Present(frame(i)), shown[i]);
    }
}

} // namespace

} // namespace d3d9_frames_gl_test
