// UP draws gathered into batches: the picture is the one the draws make one by one, whatever comes between
// them (state, textures filled, clears, read-backs, targets, copies).
#include "tests/support/platform/D3D9DeviceFixture.h"

#include <cmath>

namespace d3d9_batch_gl_test {

namespace {

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

class Batches : public D3D9DeviceTest {
  protected:
    // A black target, both windings drawn, no depth test, blending by the source's alpha.
    void BeginBlendedFrame(bool lighting) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_LIGHTING, lighting);
    }

    // Green fog from depth 0 to 1.5 in the vertex mode given, and clip plane 0 when `clip`.
    void SetFogAndClipPlane(bool fog, DWORD vertexMode, bool clip) {
        device->SetRenderState(D3DRS_FOGENABLE, fog);
        device->SetRenderState(D3DRS_FOGVERTEXMODE, vertexMode);
        device->SetRenderState(D3DRS_FOGCOLOR, 0xFF30A030);
        const float fogStart = 0.0f, fogEnd = 1.5f;
        device->SetRenderState(D3DRS_FOGSTART, *reinterpret_cast<const DWORD*>(&fogStart));
        device->SetRenderState(D3DRS_FOGEND, *reinterpret_cast<const DWORD*>(&fogEnd));
        const float plane[4] = {1.0f, 0.2f, 0.0f, 0.35f}; // keeps x + 0.2 y + 0.35 >= 0 (world space)
        device->SetClipPlane(0, plane);
        device->SetRenderState(D3DRS_CLIPPLANEENABLE, clip ? D3DCLIPPLANE0 : 0);
    }

    // A view a little smaller and to the side, no projection; returns the view.
    D3DMATRIX SetTheView() {
        D3DMATRIX view = Identity();
        view._11 = view._22 = 0.9f;
        view._41 = 0.05f;
        device->SetTransform(D3DTS_VIEW, &view);
        const D3DMATRIX identity = Identity();
        device->SetTransform(D3DTS_PROJECTION, &identity);
        return view;
    }

    // `run` draws a frame and returns its GL draws and picture. After a batched frame that puts the textures
    // in GL, a batched frame of `draws` GL draws gives the same picture as an unbatched one of `single`, with
    // more than a `1 / coverage` part of the target drawn on.
    template <typename Run>
    void ExpectThePictureDrawnOneByOne(Run run, uint64_t draws, uint64_t single, size_t coverage) {
        d3d9test::SetBatching(device, true);
        run();
        auto [batchedDraws, batched] = run();
        d3d9test::SetBatching(device, false);
        auto [singleDraws, unbatched] = run();
        d3d9test::SetBatching(device, true);
        EXPECT_EQ(batchedDraws, draws);
        EXPECT_EQ(singleDraws, single);
        size_t differing = 0, lit = 0;
        for (size_t p = 0; p < batched.size(); ++p) {
            differing += batched[p] != unbatched[p];
            lit += (unbatched[p] & 0xFFFFFF) != 0;
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_GT(lit, batched.size() / coverage) << "the draws cover little of the target";
    }

    // Draws a sequence of everything that may come between UP draws and returns the back buffer after each
    // read-back in it.
    std::vector<std::vector<uint32_t>> MixedSequence() {
        std::vector<std::vector<uint32_t>> pictures;
        IDirect3DTexture9* checker = MakeTexture(16, 16, D3DPOOL_DEFAULT, [](UINT x, UINT y) -> uint32_t {
            return ((x / 2 + y / 2) & 1) ? 0xC0FF8020u : 0x80204080u | (x * 16) << 8;
        });
        IDirect3DTexture9* target = nullptr;
        EXPECT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                        &target, nullptr),
                  S_OK);
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* targetSurface = nullptr;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        target->GetSurfaceLevel(0, &targetSurface);

        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101010, 1.0f, 0);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetTexture(0, checker);
        for (int i = 0; i < 12; ++i)
            TexturedQuad((i * 7) % 50, (i * 11) % 50, 12, 16.0f, 0xFFFFFFFF - (DWORD)i * 0x00100800);
        // Flat-shaded strips, fans and lists with a colour per vertex: each triangle takes its first
        // vertex's.
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        device->SetFVF(kFvfTL);
        TLVertex strip[6] = {{2, 40, 0, 1, 0xFFFF0000},  {10, 34, 0, 1, 0xFF00FF00},
                             {12, 50, 0, 1, 0xFF0000FF}, {20, 38, 0, 1, 0xFFFFFF00},
                             {24, 52, 0, 1, 0xFF00FFFF}, {30, 36, 0, 1, 0xFFFF00FF}};
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 4, strip, sizeof strip[0]);
        TLVertex fan[7];
        fan[0] = {48, 48, 0, 1, 0xFFFFFFFF};
        for (int i = 0; i < 6; ++i)
            fan[i + 1] = {48 + 12 * std::cos(i * 0.9f), 48 + 12 * std::sin(i * 0.9f), 0, 1,
                          0xFF000000u | (0x3F3F3Fu * (DWORD)(i + 1))};
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 5, fan, sizeof fan[0]);
        TLVertex list[6] = {{30, 2, 0, 1, 0x80FF0000},  {60, 4, 0, 1, 0x8000FF00},
                            {40, 20, 0, 1, 0x800000FF}, {32, 20, 0, 1, 0xC0FFFFFF},
                            {62, 24, 0, 1, 0xC0808080}, {44, 30, 0, 1, 0xC0000000}};
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, list, sizeof list[0]);
        pictures.push_back(ReadBack());

        // Stage, transform (unchanged) and clear between draws; indexed UP quads.
        device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        device->SetTexture(0, checker);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
        TexturedQuad(5, 5, 16, 16.0f, 0xFF808080);
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        device->SetTransform(D3DTS_WORLD, &identity);
        TexturedQuad(25, 5, 16, 16.0f, 0xFF606060);
        D3DRECT hole{20, 20, 28, 28};
        device->Clear(1, &hole, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        TexturedQuad(24, 24, 8, 16.0f, 0xFF404040, 0.25f);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        TLTexVertex quads[12];
        WORD indices[18];
        for (int q = 0; q < 3; ++q) {
            float x = 4.5f + q * 18, y = 44.5f;
            quads[q * 4 + 0] = {x, y, 0, 1, 0xFFFFFFFF, 0, 0};
            quads[q * 4 + 1] = {x + 10, y, 0, 1, 0xFFFFFFFF, 1, 0};
            quads[q * 4 + 2] = {x, y + 10, 0, 1, 0xFFFFFFFF, 0, 1};
            quads[q * 4 + 3] = {x + 10, y + 10, 0, 1, 0xFFFFFFFF, 1, 1};
            WORD b = WORD(q * 4);
            WORD six[6] = {b, WORD(b + 1), WORD(b + 2), WORD(b + 2), WORD(b + 1), WORD(b + 3)};
            std::copy(six, six + 6, indices + q * 6);
        }
        device->SetFVF(kFvfTLTex);
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 12, 6, indices, D3DFMT_INDEX16, quads,
                                       sizeof quads[0]);
        // The same quads lower down through 32-bit indices, and the last two of them, further right, from a
        // vertex buffer and a 32-bit index buffer (their lowest index is not the buffer's first vertex).
        TLTexVertex lower[12];
        DWORD indices32[18];
        for (int k = 0; k < 12; ++k) {
            lower[k] = quads[k];
            lower[k].y += 8;
        }
        std::copy(indices, indices + 18, indices32);
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 12, 6, indices32, D3DFMT_INDEX32, lower,
                                       sizeof lower[0]);
        IDirect3DVertexBuffer9* vertexBuffer = nullptr;
        IDirect3DIndexBuffer9* indexBuffer = nullptr;
        EXPECT_EQ(
            device->CreateVertexBuffer(sizeof lower, 0, kFvfTLTex, D3DPOOL_MANAGED, &vertexBuffer, nullptr),
            S_OK);
        EXPECT_EQ(device->CreateIndexBuffer(sizeof indices32, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED,
                                            &indexBuffer, nullptr),
                  S_OK);
        void* bytes = nullptr;
        vertexBuffer->Lock(0, 0, &bytes, 0);
        for (int k = 0; k < 12; ++k) {
            TLTexVertex moved = lower[k];
            moved.x += 6;
            static_cast<TLTexVertex*>(bytes)[k] = moved;
        }
        vertexBuffer->Unlock();
        indexBuffer->Lock(0, 0, &bytes, 0);
        std::copy(indices32, indices32 + 18, static_cast<DWORD*>(bytes));
        indexBuffer->Unlock();
        device->SetStreamSource(0, vertexBuffer, 0, sizeof lower[0]);
        device->SetIndices(indexBuffer);
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 12, 6, 4), S_OK);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        indexBuffer->Release();
        vertexBuffer->Release();
        // The texture refilled between two draws: the earlier draw keeps what it saw.
        TexturedQuad(40, 30, 8, 16.0f);
        Fill(checker, RECT{0, 0, 8, 8},
             [](UINT x, UINT y) -> uint32_t { return 0xFF00C000u | (x + y) * 20; });
        TexturedQuad(50, 30, 8, 16.0f);
        pictures.push_back(ReadBack());

        // Into a texture target and back, a copy from the back buffer, a fill.
        device->SetRenderTarget(0, targetSurface);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
        TexturedQuad(0, 0, 8, 16.0f);
        TexturedQuad(8, 8, 8, 16.0f);
        device->SetRenderTarget(0, back);
        device->SetTexture(0, target);
        TexturedQuad(2, 20, 16, 16.0f);
        RECT from{0, 0, 16, 16}, to{40, 40, 56, 56};
        device->StretchRect(back, &from, targetSurface, nullptr, D3DTEXF_NONE);
        TexturedQuad(44, 8, 16, 16.0f);
        RECT fill{60, 0, 64, 64};
        device->ColorFill(back, &fill, 0xFF00FFFF);
        TexturedQuad(56, 48, 16, 16.0f);
        device->StretchRect(back, &from, back, &to, D3DTEXF_POINT);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        pictures.push_back(ReadBack());

        device->SetTexture(0, nullptr);
        targetSurface->Release();
        back->Release();
        target->Release();
        checker->Release();
        return pictures;
    }
};

TEST_F(Batches, AMixedSequenceDrawsTheSamePictureAsUnbatchedDraws) {
    uint64_t before = d3d9test::GLDrawCount(device);
    auto batched = MixedSequence();
    uint64_t batchedDraws = d3d9test::GLDrawCount(device) - before;

    d3d9test::SetBatching(device, false);
    before = d3d9test::GLDrawCount(device);
    auto single = MixedSequence();
    uint64_t singleDraws = d3d9test::GLDrawCount(device) - before;

    ASSERT_EQ(batched.size(), single.size());
    for (size_t i = 0; i < batched.size(); ++i) {
        size_t differing = 0;
        for (size_t p = 0; p < batched[i].size(); ++p)
            differing += batched[i][p] != single[i][p];
        EXPECT_EQ(differing, 0u) << "picture " << i;
    }
    EXPECT_LT(batchedDraws, singleDraws);
    // Something was drawn everywhere the sequence meant to draw.
    EXPECT_NE(batched[0][40 * kWidth + 10], 0xFF101010u);
}

TEST_F(Batches, QuadsWithNothingChangedBetweenThemGoOutAsOneDraw) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    auto drawsFor = [&](auto between) {
        uint64_t before = d3d9test::GLDrawCount(device);
        for (int i = 0; i < 50; ++i) {
            PixelQuad(i % 60, i / 60, i % 60 + 2, i / 60 + 2, 0xFF000000u | (DWORD)i * 5);
            between(i);
        }
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return d3d9test::GLDrawCount(device) - before;
    };
    EXPECT_EQ(drawsFor([](int) {}), 1u);
    // Setting what is already set changes nothing.
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    EXPECT_EQ(drawsFor([&](int) {
                  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
                  device->SetTransform(D3DTS_VIEW, &identity);
                  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
              }),
              1u);
    // A real change between every pair of draws ends the batch each time.
    EXPECT_EQ(drawsFor([&](int i) { device->SetRenderState(D3DRS_ALPHAREF, (DWORD)i + 1); }), 50u);
    EXPECT_EQ(drawsFor([&](int i) { device->SetSamplerState(1, D3DSAMP_ADDRESSU, i & 1 ? 1 : 3); }), 50u);
}

TEST_F(Batches, ATextureAndVertexFormatSetAndSetBackBetweenDrawsKeepTheBatchAndAnotherTextureJoinsOnceInGL) {
    IDirect3DTexture9* red =
        MakeTexture(4, 4, D3DPOOL_DEFAULT, [](UINT, UINT) -> uint32_t { return 0xFFFF0000; });
    IDirect3DTexture9* blue =
        MakeTexture(4, 4, D3DPOOL_DEFAULT, [](UINT, UINT) -> uint32_t { return 0xFF0000FF; });
    // Each quad sets its texture and vertex format, draws and puts those before back, as the widgets do;
    // `own` picks the texture of quad i.
    auto run = [&](IDirect3DTexture9* (*own)(int, IDirect3DTexture9*, IDirect3DTexture9*),
                   IDirect3DBaseTexture9* setBack, DWORD fvfBack) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetTexture(0, setBack);
        uint64_t before = d3d9test::GLDrawCount(device);
        for (int i = 0; i < 8; ++i) {
            device->SetTexture(0, own(i, red, blue));
            TexturedQuad(i * 8, 0, 4, 4.0f);
            device->SetTexture(0, setBack);
            if (fvfBack)
                device->SetFVF(fvfBack);
        }
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return std::make_pair(d3d9test::GLDrawCount(device) - before, ReadBack());
    };
    auto allRed = [](int, IDirect3DTexture9* r, IDirect3DTexture9*) { return r; };
    auto alternate = [](int i, IDirect3DTexture9* r, IDirect3DTexture9* b) { return i & 1 ? b : r; };
    struct Case {
        const char* name;
        IDirect3DTexture9* (*own)(int, IDirect3DTexture9*, IDirect3DTexture9*);
        IDirect3DBaseTexture9* setBack;
        DWORD fvfBack;
        uint64_t draws;
    } cases[] = {
        {"one texture, set back to none", allRed, nullptr, 0, 1},
        {"one texture, set back to another", allRed, blue, 0, 1},
        {"one texture and its vertex format, both set back", allRed, blue, kFvfTL, 1},
        // The second texture's first draw uploads it, which ends the batch; from then on both take turns
        // in one.
        {"two textures in turn", alternate, nullptr, kFvfTL, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d3d9test::SetBatching(device, true);
        auto [draws, batched] = run(c.own, c.setBack, c.fvfBack);
        d3d9test::SetBatching(device, false);
        auto [singleDraws, single] = run(c.own, c.setBack, c.fvfBack);
        EXPECT_EQ(draws, c.draws);
        EXPECT_EQ(singleDraws, 8u);
        EXPECT_EQ(batched, single);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(batched[1 * kWidth + i * 8 + 1], c.own(i, red, blue) == red ? 0xFFFF0000u : 0xFF0000FFu)
                << "quad " << i;
    }
    d3d9test::SetBatching(device, true);
    device->SetTexture(0, nullptr);
    red->Release();
    blue->Release();
}

// Slanted strips three pixels wide under eight textures in turn, so that the blocks of pixels a renderer
// shades together hold pieces of two or three strips: in one batch each pixel still takes its own strip's
// texture, as the strips drawn one by one show, whether the texture is picked by index or by branches.
TEST_F(Batches, StripsOfEightTexturesMeetingInsideBlocksOfPixelsEachTakeTheirOwnTextureInOneBatch) {
    static const uint32_t kColors[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                        0xFFFF00FF, 0xFF00FFFF, 0xFF808080, 0xFFFFFFFF};
    IDirect3DTexture9* textures[8] = {};
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &textures[i], nullptr), S_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(textures[i]->LockRect(0, &locked, nullptr, 0), S_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                    kColors[i];
        textures[i]->UnlockRect(0);
    }
    constexpr int kStrips = 16, kTop = 2, kBottom = 30, kSlant = 7;
    auto run = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetFVF(kFvfTLTex);
        const uint64_t before = d3d9test::GLDrawCount(device);
        for (int s = 0; s < kStrips; ++s) {
            const float l = 2.0f + 3 * s, r = l + 3;
            TLTexVertex v[4] = {{l, kTop, 0, 1, 0xFFFFFFFF, 0, 0},
                                {r, kTop, 0, 1, 0xFFFFFFFF, 1, 0},
                                {l + kSlant, kBottom, 0, 1, 0xFFFFFFFF, 0, 1},
                                {r + kSlant, kBottom, 0, 1, 0xFFFFFFFF, 1, 1}};
            device->SetTexture(0, textures[s % 8]);
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
        }
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return std::make_pair(d3d9test::GLDrawCount(device) - before, ReadBack());
    };
    run(); // the textures' first draws upload them, which ends batches
    for (bool branches : {false, true}) {
        SCOPED_TRACE(branches ? "by branches" : "by index");
        d3d9test::SetTextureSetsByBranches(device, branches);
        auto [draws, batched] = run();
        d3d9test::SetBatching(device, false);
        auto [singleDraws, single] = run();
        d3d9test::SetBatching(device, true);
        EXPECT_EQ(draws, 1u);
        EXPECT_EQ(singleDraws, (uint64_t)kStrips);
        EXPECT_EQ(batched, single);
        // Each strip's own colour along its middle, from top to bottom.
        for (int s = 0; s < kStrips; ++s)
            for (int y = kTop + 1; y < kBottom; y += 4) {
                const int x = (int)std::floor(3.5f + 3 * s + kSlant * float(y - kTop) / (kBottom - kTop));
                EXPECT_EQ(batched[y * kWidth + x], kColors[s % 8]) << "strip " << s << " row " << y;
            }
    }
    d3d9test::SetTextureSetsByBranches(device, false);
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture9* texture : textures)
        texture->Release();
}

TEST_F(Batches, ASamplerChangedBetweenDrawsFiltersOnlyTheLaterDraw) {
    IDirect3DTexture9* texture = MakeTexture(
        2, 1, D3DPOOL_DEFAULT, [](UINT x, UINT) -> uint32_t { return x ? 0xFF0000FF : 0xFFFF0000; });
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, texture);
    auto stretched = [&](float top) {
        TLTexVertex v[4] = {{-0.5f, top, 0, 1, 0xFFFFFFFF, 0, 0},
                            {31.5f, top, 0, 1, 0xFFFFFFFF, 1, 0},
                            {-0.5f, top + 8, 0, 1, 0xFFFFFFFF, 0, 1},
                            {31.5f, top + 8, 0, 1, 0xFFFFFFFF, 1, 1}};
        device->SetFVF(kFvfTLTex);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
    };
    stretched(-0.5f);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    stretched(15.5f);
    // Point sampling keeps the two texels pure; linear filtering blends them across the middle.
    EXPECT_EQ(Pixel(15, 4), 0xFF0000u);
    EXPECT_EQ(Pixel(16, 4), 0x0000FFu);
    uint32_t middle = Pixel(15, 20);
    EXPECT_GT(Channel(middle, 16), 0x20);
    EXPECT_GT(Channel(middle, 0), 0x20);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(Batches, TwoDevicesOnOneThreadEachDrawIntoTheirOwnBackBuffer) {
    IDirect3DDevice9Ex* other = nullptr;
    D3DPRESENT_PARAMETERS otherPp = pp;
    ASSERT_EQ(d3d->CreateDeviceEx(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                  D3DCREATE_HARDWARE_VERTEXPROCESSING, &otherPp, nullptr, &other),
              S_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    other->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    TLVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFF00FF00},
                     {3.5f, -0.5f, 0, 1, 0xFF00FF00},
                     {-0.5f, 3.5f, 0, 1, 0xFF00FF00},
                     {3.5f, 3.5f, 0, 1, 0xFF00FF00}};
    other->SetFVF(kFvfTL);
    for (int i = 0; i < 3; ++i) {
        PixelQuad(10 + i, 10, 11 + i, 11, 0xFFFF0000);
        other->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
    }
    EXPECT_EQ(Pixel(11, 10), 0xFF0000u);
    EXPECT_EQ(Pixel(1, 1), 0x000000u);
    IDirect3DSurface9* back = nullptr;
    other->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    auto at = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                 y * locked.Pitch)[x] &
               0xFFFFFF;
    };
    EXPECT_EQ(at(1, 1), 0x00FF00u);
    EXPECT_EQ(at(11, 10), 0x000000u);
    back->UnlockRect();
    back->Release();
    EXPECT_EQ(other->Release(), 0u);
}

TEST_F(Batches, IndexedUpDrawsNamingAVertexTheyDoNotGiveAreRefused) {
    TLVertex v[3] = {{0, 0, 0, 1, 0xFFFFFFFF}, {4, 0, 0, 1, 0xFFFFFFFF}, {0, 4, 0, 1, 0xFFFFFFFF}};
    WORD inside[3] = {0, 1, 2}, outside[3] = {0, 1, 3};
    device->SetFVF(kFvfTL);
    EXPECT_EQ(
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, inside, D3DFMT_INDEX16, v, sizeof v[0]),
        S_OK);
    EXPECT_EQ(
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, outside, D3DFMT_INDEX16, v, sizeof v[0]),
        D3DERR_INVALIDCALL);
}

TEST_F(Batches, StatesThatDrawNothingHereAreLoggedOnlyWhenTheyWouldChangeThePicture) {
    unsigned before = d3d9test::UnsupportedCount();
    // Clipping off promises nothing needs clipping: GL clips anyway, the picture is the same.
    EXPECT_EQ(device->SetRenderState(D3DRS_CLIPPING, FALSE), S_OK);
    EXPECT_EQ(d3d9test::UnsupportedCount(), before);
    // Lines are drawn without their last pixel whatever is asked: the value is noted as not drawn.
    EXPECT_EQ(device->SetRenderState(D3DRS_LASTPIXEL, FALSE), S_OK);
    EXPECT_GT(d3d9test::UnsupportedCount(), before);
    DWORD value = 1;
    EXPECT_EQ(device->GetRenderState(D3DRS_LASTPIXEL, &value), S_OK);
    EXPECT_EQ(value, (DWORD)FALSE);
    unsupportedBefore = d3d9test::UnsupportedCount();
}

// A model's vertex: position, normal, colour, one coordinate set.
struct ModelVertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kFvfModel = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Models drawn from buffers one after another, each under its own world and texture matrices (as effects
// draw their cones and rings), each mesh perhaps through a vertex declaration of its own and each model
// perhaps with a texture of its own, give the picture they give drawn one by one, in one GL draw until
// something else changes between them; whatever changed reaches only the draws after it.
TEST_F(Batches, ModelsUnderTheirOwnWorldAndTextureMatricesDrawAsOneAndKeepTheirPicture) {
    // The models' textures: the first for every model unless a case gives each its own.
    IDirect3DTexture9* checkers[12] = {};
    for (IDirect3DTexture9*& checker : checkers)
        checker = MakeTexture(8, 8, D3DPOOL_DEFAULT, [](UINT x, UINT y) -> uint32_t {
            return ((x + y) & 1) ? 0xC0FFC040u : 0xFF4060FFu | x << 13;
        });
    for (int t = 1; t < 12; ++t) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(checkers[t]->LockRect(0, &locked, nullptr, 0), S_OK);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                    0x90000000u | ((DWORD)(t * 0x151F2B) ^ (DWORD)((x * 3 + y * 5 + t) & 7) * 0x1F0F07u);
        checkers[t]->UnlockRect(0);
    }
    // Two meshes of their own (a strip of two cells each), with their own colours and normals.
    IDirect3DVertexBuffer9* meshes[2] = {};
    IDirect3DIndexBuffer9* indices[2] = {};
    for (int m = 0; m < 2; ++m) {
        ASSERT_EQ(device->CreateVertexBuffer(6 * sizeof(ModelVertex), 0, kFvfModel, D3DPOOL_MANAGED,
                                             &meshes[m], nullptr),
                  S_OK);
        ASSERT_EQ(device->CreateIndexBuffer(12 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices[m], nullptr),
                  S_OK);
        ModelVertex* v = nullptr;
        ASSERT_EQ(meshes[m]->Lock(0, 0, reinterpret_cast<void**>(&v), 0), S_OK);
        for (int i = 0; i < 6; ++i) {
            const float x = (float)(i & 1), y = (float)(i / 2) * 0.5f;
            v[i] = {x,
                    y,
                    0.0f,
                    0.3f * x,
                    m ? 0.5f : -0.5f,
                    -1.0f,
                    0xA0FFFFFFu - (DWORD)(m * 0x300000 + i * 0x1810),
                    x,
                    y};
        }
        meshes[m]->Unlock();
        WORD* w = nullptr;
        ASSERT_EQ(indices[m]->Lock(0, 0, reinterpret_cast<void**>(&w), 0), S_OK);
        const WORD list[12] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5};
        std::copy(list, list + 12, w);
        indices[m]->Unlock();
    }
    // Each mesh's own declaration of the model's vertices, and one that reads the same bytes another way (no
    // normal; the colour and coordinates where they are).
    const D3DVERTEXELEMENT9 modelElements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    const D3DVERTEXELEMENT9 unlitElements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* declarations[2] = {};
    IDirect3DVertexDeclaration9* unlit = nullptr;
    for (IDirect3DVertexDeclaration9*& declaration : declarations)
        ASSERT_EQ(device->CreateVertexDeclaration(modelElements, &declaration), S_OK);
    ASSERT_EQ(device->CreateVertexDeclaration(unlitElements, &unlit), S_OK);
    enum class Between { Nothing, Blend, View, ReadBack, Texture, Layout, Filter, OtherSampler };
    struct Case {
        const char* name;
        bool lighting, fog, clip, textureMatrix, indexed;
        bool declarations;    // each mesh through its own declaration (else the FVF)
        int models, textures; // model i takes texture i % textures
        Between between;      // after the fourth model
        uint64_t draws;       // GL draws batched
    } cases[] = {
        {"colours and texture matrices", false, false, false, true, true, false, 8, 1, Between::Nothing, 1},
        {"lit and fogged", true, true, false, false, true, false, 8, 1, Between::Nothing, 1},
        {"clipped by a world plane", false, false, true, true, true, false, 8, 1, Between::Nothing, 1},
        {"unindexed strips", true, false, false, true, false, false, 8, 1, Between::Nothing, 1},
        {"each mesh through its own declaration", true, true, false, true, true, true, 8, 1, Between::Nothing,
         1},
        {"two textures in turn", true, true, false, true, true, false, 8, 2, Between::Nothing, 1},
        {"each model its own texture", false, false, true, false, false, false, 8, 8, Between::Nothing, 1},
        {"more textures than one draw samples", false, true, false, true, true, false, 12, 12,
         Between::Nothing, 2},
        {"more texture matrices than one upload takes", false, false, false, true, true, false, 24, 1,
         Between::Nothing, 1},
        {"more texture matrices than one upload takes, the blend changes halfway", false, false, false, true,
         true, false, 24, 1, Between::Blend, 2},
        {"more models than one batch has slots for, each with every matrix of its own", true, true, true, true,
         true, false, 70, 2, Between::Nothing, 2},
        {"the blend changes halfway", false, false, false, true, true, false, 8, 1, Between::Blend, 2},
        {"the view changes halfway", true, true, true, true, true, false, 8, 1, Between::View, 2},
        {"the picture is read halfway", false, true, false, true, true, false, 8, 1, Between::ReadBack, 2},
        {"no texture halfway", false, false, false, true, false, false, 8, 1, Between::Texture, 2},
        {"the vertices are read another way halfway", true, false, false, true, true, true, 8, 1,
         Between::Layout, 2},
        {"two textures in turn, filtered otherwise halfway", false, false, false, true, true, false, 8, 2,
         Between::Filter, 1},
        {"one texture, filtered otherwise halfway", true, false, false, true, false, false, 8, 1,
         Between::Filter, 1},
        {"another sampler changes halfway", false, false, false, true, true, false, 8, 2,
         Between::OtherSampler, 2},
    };
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 0.9f, 0.6f, 1.0f};
    light.Direction = {0.4f, -0.3f, 1.0f};
    D3DMATERIAL9 material{};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = {0.2f, 0.2f, 0.3f, 1.0f};
    auto run = [&](const Case& c) {
        BeginBlendedFrame(c.lighting);
        device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        device->SetMaterial(&material);
        SetFogAndClipPlane(c.fog, D3DFOG_LINEAR, c.clip);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.textureMatrix ? DWORD(D3DTTFF_COUNT2) : 0u);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        D3DMATRIX view = SetTheView();
        device->SetFVF(kFvfModel);
        const uint64_t before = d3d9test::GLDrawCount(device);
        for (int i = 0; i < c.models; ++i) {
            if (c.between != Between::Texture || i < 4)
                device->SetTexture(0, checkers[i % c.textures]);
            if (c.between == Between::Layout && i >= 4)
                device->SetVertexDeclaration(unlit);
            else if (c.declarations)
                device->SetVertexDeclaration(declarations[i % 2]);
            // Models after the eighth lie a little beside the first ones.
            D3DMATRIX world = Identity();
            const int place = i % 8;
            const float turn = 0.4f * i, size = 0.5f + 0.05f * place, aside = i < 8 ? 0.0f : 0.09f;
            world._11 = size * std::cos(turn);
            world._12 = size * std::sin(turn);
            world._21 = -size * std::sin(turn);
            world._22 = size * std::cos(turn);
            world._41 = -0.7f + 0.18f * place + aside;
            world._42 = 0.6f - 0.15f * place + aside;
            world._43 = 0.1f * place;
            device->SetTransform(D3DTS_WORLD, &world);
            D3DMATRIX window = Identity();
            window._11 = 1.0f + 0.25f * i;
            window._31 = 0.125f * i; // two-component coordinates take their offset from the third row
            window._32 = 0.0625f * i;
            device->SetTransform(D3DTS_TEXTURE0, &window);
            device->SetStreamSource(0, meshes[i % 2], 0, sizeof(ModelVertex));
            device->SetIndices(indices[i % 2]);
            if (c.indexed)
                EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 4), S_OK);
            else
                EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 4), S_OK);
            if (i != 3)
                continue;
            switch (c.between) {
            case Between::Nothing:
                break;
            case Between::Blend:
                device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
                break;
            case Between::View:
                view._42 = -0.2f;
                device->SetTransform(D3DTS_VIEW, &view);
                break;
            case Between::ReadBack:
                ReadBack();
                break;
            case Between::Texture:
                device->SetTexture(0, nullptr);
                break;
            case Between::Layout:
                break;
            case Between::Filter:
                device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
                break;
            case Between::OtherSampler:
                device->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
                break;
            }
        }
        device->Present(nullptr, nullptr, nullptr, nullptr);
        const uint64_t draws = d3d9test::GLDrawCount(device) - before;
        device->SetTexture(0, nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        device->SetVertexDeclaration(nullptr);
        return std::make_pair(draws, ReadBack());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectThePictureDrawnOneByOne([&] { return run(c); }, c.draws, (uint64_t)c.models, 8);
    }
    d3d9test::SetBatching(device, true);
    for (int m = 0; m < 2; ++m) {
        meshes[m]->Release();
        indices[m]->Release();
        declarations[m]->Release();
    }
    unlit->Release();
    for (IDirect3DTexture9* checker : checkers)
        checker->Release();
}

// Billboards of both kinds an effect layer draws, pre-transformed quads and quads in the world (whose vertices
// differ only in the position's fourth component), drawn in turn give the picture they give drawn one by one,
// in one GL draw while their programs differ in nothing else; when they differ more (fog only the
// pre-transformed ones take, lighting, a world clip plane), each kind goes out as before.
TEST_F(Batches, PreTransformedAndWorldBillboardsInTurnDrawAsOneAndKeepTheirPicture) {
    struct WorldVertex {
        float x, y, z;
        D3DCOLOR diffuse, specular;
        float u, v;
    };
    struct ScreenVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
        float u, v;
    };
    constexpr DWORD kFvfWorld = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
    constexpr DWORD kFvfScreen = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
    IDirect3DTexture9* checkers[2] = {
        MakeTexture(8, 8, D3DPOOL_DEFAULT,
                    [](UINT x, UINT y) -> uint32_t { return ((x + y) & 1) ? 0xC0FFC040u : 0xFF4060FFu | x << 13; }),
        MakeTexture(8, 8, D3DPOOL_DEFAULT,
                    [](UINT x, UINT y) -> uint32_t { return ((x ^ y) & 2) ? 0x9020E0A0u : 0xF0F04020u | y << 3; })};
    enum class Fog { Off, Vertex, NoMode };
    struct Case {
        const char* name;
        bool screenFirst;
        int textures;
        Fog fog;
        bool lighting, clip;
        uint64_t draws; // GL draws batched, of ten
    } cases[] = {
        {"world first, one texture", false, 1, Fog::Off, false, false, 1},
        {"pre-transformed first, two textures in turn", true, 2, Fog::Off, false, false, 1},
        {"vertex fog", false, 2, Fog::Vertex, false, false, 1},
        {"fog with no vertex or table mode", true, 1, Fog::NoMode, false, false, 10},
        {"lighting on", false, 1, Fog::Off, true, false, 10},
        {"a world clip plane", false, 1, Fog::Off, false, true, 10},
    };
    const WORD quad[6] = {0, 1, 2, 2, 1, 3};
    auto run = [&](const Case& c) {
        BeginBlendedFrame(c.lighting);
        SetFogAndClipPlane(c.fog != Fog::Off, c.fog == Fog::Vertex ? D3DFOG_LINEAR : D3DFOG_NONE, c.clip);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        SetTheView();
        const uint64_t before = d3d9test::GLDrawCount(device);
        for (int i = 0; i < 10; ++i) {
            device->SetTexture(0, checkers[i % c.textures]);
            const D3DCOLOR colour = 0xB0FFFFFFu - (DWORD)i * 0x08141C, specular = 0x40000000u * (DWORD)(i % 4);
            if ((i % 2 == 0) == c.screenFirst) {
                // Over the pixels around (6 i, 5 i), turned a little.
                const float x = 4.5f + 5.0f * (float)i, y = 3.5f + 4.0f * (float)i, d = 2.0f * (float)(i % 3);
                const ScreenVertex v[4] = {{x, y + d, 0.2f, 1.0f, colour, specular, 0, 0},
                                           {x + 20, y, 0.2f, 1.0f, colour, specular, 1.5f, 0},
                                           {x + d, y + 18, 0.2f, 1.0f, colour, specular, 0, 1.5f},
                                           {x + 22, y + 16 + d, 0.2f, 1.0f, colour, specular, 1.5f, 1.5f}};
                device->SetFVF(kFvfScreen);
                EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, quad, D3DFMT_INDEX16, v,
                                                         sizeof v[0]),
                          S_OK);
            } else {
                D3DMATRIX world = Identity();
                const float turn = 0.3f * (float)i;
                world._11 = std::cos(turn);
                world._12 = std::sin(turn);
                world._21 = -std::sin(turn);
                world._22 = std::cos(turn);
                world._41 = -0.6f + 0.12f * (float)i;
                world._42 = 0.5f - 0.1f * (float)i;
                device->SetTransform(D3DTS_WORLD, &world);
                const float z = 0.1f * (float)(i % 5);
                const WorldVertex v[4] = {{-0.3f, 0.3f, z, colour, specular, 0, 0},
                                          {0.3f, 0.3f, z, colour, specular, 2, 0},
                                          {-0.3f, -0.3f, z, colour, specular, 0, 2},
                                          {0.3f, -0.3f, z, colour, specular, 2, 2}};
                device->SetFVF(kFvfWorld);
                EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, quad, D3DFMT_INDEX16, v,
                                                         sizeof v[0]),
                          S_OK);
            }
        }
        device->Present(nullptr, nullptr, nullptr, nullptr);
        const uint64_t draws = d3d9test::GLDrawCount(device) - before;
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        return std::make_pair(draws, ReadBack());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectThePictureDrawnOneByOne([&] { return run(c); }, c.draws, 10, 6);
    }
    d3d9test::SetBatching(device, true);
    for (IDirect3DTexture9* checker : checkers)
        checker->Release();
}

} // namespace

} // namespace d3d9_batch_gl_test
