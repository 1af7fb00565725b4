// Pixel tests of what procedural effect meshes draw with: user clip plane 0, the world moved between draws,
// texture-coordinate transforms, MODULATE4X, and default-pool vertex and index buffers edited through locks
// and drawn indexed.
#include "tests/support/platform/D3D9DeviceFixture.h"

#include <cstring>

namespace d3d9_transforms_gl_test {

namespace {

using Transforms = D3D9DeviceTest;

struct XyzColor { // D3DFVF_XYZ | D3DFVF_DIFFUSE
    float x, y, z;
    D3DCOLOR color;
};
struct XyzColorTex { // D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// A quad over the whole viewport in clip space (identity view and projection), at depth 0.5.
void FullQuad(IDirect3DDevice9Ex* device, D3DCOLOR color) {
    const XyzColor v[4] = {
        {-1, 1, 0.5f, color}, {1, 1, 0.5f, color}, {-1, -1, 0.5f, color}, {1, -1, 0.5f, color}};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
}

TEST_F(Transforms, ClipPlaneZeroCutsInWorldSpaceOnlyWhileEnabled) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Keep y >= 0.25 in world space: the top rows (clip y up) survive down to a quarter above the middle.
    const float plane[4] = {0, 1, 0, -0.25f};
    ASSERT_EQ(device->SetClipPlane(0, plane), S_OK);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    FullQuad(device, 0xFFFF0000);
    EXPECT_EQ(Pixel(32, 4), 0xFF0000u);
    EXPECT_EQ(Pixel(32, 22), 0xFF0000u);
    EXPECT_EQ(Pixel(32, 26), 0u) << "below y = 0.25 (row 24) is clipped";
    EXPECT_EQ(Pixel(32, 60), 0u);

    // The plane stays put in the world while the world transform moves the quad down by 0.5: the quad now
    // ends at y = 0.5 (row 16) and is cut at y = 0.25 (row 24) as before.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    D3DMATRIX world = Identity();
    world._42 = -0.5f;
    device->SetTransform(D3DTS_WORLD, &world);
    FullQuad(device, 0xFF00FF00);
    EXPECT_EQ(Pixel(32, 12), 0u);
    EXPECT_EQ(Pixel(32, 20), 0x00FF00u);
    EXPECT_EQ(Pixel(32, 26), 0u);

    // Pre-transformed vertices are not clipped, and switching the plane off draws everything again.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    PixelQuad(0, 40, 8, 48, 0xFF0000FF);
    EXPECT_EQ(Pixel(4, 44), 0x0000FFu);
    const D3DMATRIX identity = Identity();
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    FullQuad(device, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(32, 60), 0xFFFFFFu);
    float back[4] = {};
    ASSERT_EQ(device->GetClipPlane(0, back), S_OK);
    EXPECT_EQ(std::memcmp(back, plane, sizeof plane), 0);
}

TEST_F(Transforms, ADrawAfterOnlyTheWorldMovedKeepsTheOtherStatesAndOneAfterMoreTakesThemAll) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // A strip a quarter of the target wide at its left edge, moved right a quarter at a time by the world.
    const XyzColor v[4] = {{-1, 1, 0.5f, 0}, {-0.5f, 1, 0.5f, 0}, {-1, -1, 0.5f, 0}, {-0.5f, -1, 0.5f, 0}};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    struct Step {
        D3DCOLOR factor; // 0: left as it was
        uint32_t expected;
    } steps[] = {{0xFFFF0000, 0xFF0000}, {0, 0xFF0000}, {0xFF00FF00, 0x00FF00}, {0, 0x00FF00}};
    for (int i = 0; i < 4; ++i) {
        D3DMATRIX world = Identity();
        world._41 = 0.5f * i;
        device->SetTransform(D3DTS_WORLD, &world);
        if (steps[i].factor)
            device->SetRenderState(D3DRS_TEXTUREFACTOR, steps[i].factor);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Pixel(16 * i + 8, 32), steps[i].expected) << "strip " << i;
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    const D3DMATRIX identity = Identity();
    device->SetTransform(D3DTS_WORLD, &identity);
}

// Strips moved right an eighth of the target at a time by the world, the view or both, with nothing else
// changed between the draws: each lands where the world and view of its own draw put it, batched or not (a
// product of the two kept from an earlier draw would leave a strip moved only by the view in the last one's
// place).
TEST_F(Transforms, EachDrawTakesTheWorldAndTheViewItWasMadeUnder) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    struct Step {
        float world, view; // x offsets: strip i is moved by 0.25 i in all
        D3DCOLOR color;
    } steps[] = {{0.0f, 0.0f, 0xFFFF0000},   // where it is drawn
                 {0.25f, 0.0f, 0xFF00FF00},  // the world moved
                 {0.25f, 0.25f, 0xFF0000FF}, // the view alone moved
                 {0.25f, 0.5f, 0xFFFFFF00},  // the view alone again
                 {0.5f, 0.5f, 0xFF00FFFF},   // the world alone again
                 {0.0f, 1.25f, 0xFFFF00FF}}; // both
    for (const bool batching : {true, false}) {
        SCOPED_TRACE(batching ? "batched" : "one by one");
        d3d9test::SetBatching(device, batching);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        for (const Step& step : steps) {
            // An eighth of the target wide at its left edge before the move.
            const XyzColor v[4] = {{-1, 1, 0.5f, step.color},
                                   {-0.75f, 1, 0.5f, step.color},
                                   {-1, -1, 0.5f, step.color},
                                   {-0.75f, -1, 0.5f, step.color}};
            D3DMATRIX world = Identity(), view = Identity();
            world._41 = step.world;
            view._41 = step.view;
            device->SetTransform(D3DTS_WORLD, &world);
            device->SetTransform(D3DTS_VIEW, &view);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
        }
        for (size_t i = 0; i < std::size(steps); ++i)
            EXPECT_EQ(Pixel(8 * (int)i + 4, 32), steps[i].color & 0xFFFFFF) << "strip " << i;
        EXPECT_EQ(Pixel(8 * (int)std::size(steps) + 4, 32), 0u) << "nothing right of the last strip";
    }
    d3d9test::SetBatching(device, true);
    const D3DMATRIX identity = Identity();
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
}

TEST_F(Transforms, TextureTransformCount2TakesTwoDimensionalTranslationFromTheThirdRow) {
    // A 2 x 2 texture: red, green / blue, white; point filtered.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    const uint32_t texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, texels[y], 8);
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    const XyzColorTex quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},
                                 {1, 1, 0.5f, 0xFFFFFFFF, 1, 0},
                                 {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1},
                                 {1, -1, 0.5f, 0xFFFFFFFF, 1, 1}};
    auto draw = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), S_OK);
    };
    draw();
    EXPECT_EQ(Pixel(8, 8), 0xFF0000u);
    EXPECT_EQ(Pixel(56, 56), 0xFFFFFFu);

    // Half the window, moved right by a half: u' = 0.5 u + 0.5, v' = 0.5 v. The translation sits in the
    // third row, the row two-component coordinates use; the fourth row must be ignored.
    D3DMATRIX m = Identity();
    m._11 = 0.5f;
    m._22 = 0.5f;
    m._31 = 0.5f;
    m._41 = 0.75f;
    m._42 = 0.75f;
    device->SetTransform(D3DTS_TEXTURE0, &m);
    draw();
    EXPECT_EQ(Pixel(8, 8), 0xFF0000u) << "without the flags the matrix is not used";
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    draw();
    EXPECT_EQ(Pixel(8, 8), 0x00FF00u);
    EXPECT_EQ(Pixel(56, 56), 0x00FF00u) << "the whole quad shows the top-right texel";

    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// The coordinates a transformed stage hands on: each case's picture equals, byte for byte, the picture of the
// same quad drawn untransformed with its coordinates scaled as the transform scales them. Projected
// transforms divide by their last component (which only travels to the pixel stage for them).
TEST_F(Transforms, TransformedCoordinatesGiveThePictureOfTheCoordinatesTheyMake) {
    struct Vertex { // D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, up to four coordinates
        float x, y, z;
        D3DCOLOR color;
        float u, v, r, q;
    };
    struct Case {
        const char* name;
        DWORD size;  // the coordinate set's FVF size bits
        DWORD flags; // D3DTSS_TEXTURETRANSFORMFLAGS
        float m11, m22, m33, m34;
        float r, q;        // the vertices' third and fourth coordinates
        float su, sv;      // the untransformed picture's coordinate scale
    };
    const Case cases[] = {
        {"two of two, identity", D3DFVF_TEXCOORDSIZE2(0), D3DTTFF_COUNT2, 1, 1, 1, 0, 0, 0, 1, 1},
        {"two of two, halved", D3DFVF_TEXCOORDSIZE2(0), D3DTTFF_COUNT2, 0.5f, 0.5f, 1, 0, 0, 0, 0.5f, 0.5f},
        {"one of two: v reads 0", D3DFVF_TEXCOORDSIZE2(0), D3DTTFF_COUNT1, 1, 1, 1, 0, 0, 0, 1, 0},
        {"three of two, not projected", D3DFVF_TEXCOORDSIZE2(0), D3DTTFF_COUNT3, 0.5f, 0.5f, 3, 0, 0, 0, 0.5f,
         0.5f},
        {"four of four, not projected", D3DFVF_TEXCOORDSIZE4(0), D3DTTFF_COUNT4, 0.5f, 0.5f, 1, 0, 3, 5, 0.5f,
         0.5f},
        {"three of two, projected by the third", D3DFVF_TEXCOORDSIZE2(0), D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 1,
         1, 2, 0, 0, 0, 0.5f, 0.5f},
        {"three of three, projected by the third", D3DFVF_TEXCOORDSIZE3(0),
         D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 1, 1, 1, 0, 4, 0, 0.25f, 0.25f},
        {"four of two, projected by the fourth", D3DFVF_TEXCOORDSIZE2(0), D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, 1,
         1, 1, 2, 0, 0, 0.5f, 0.5f},
        {"four of four, projected by the fourth", D3DFVF_TEXCOORDSIZE4(0), D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, 1,
         1, 1, 0, 0, 4, 0.25f, 0.25f},
    };
    // An 8 x 8 texture of distinct texels, point filtered: any other coordinate shows another texel.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                0xFF000000u | (uint32_t)(x * 32) << 16 | (uint32_t)(y * 32) << 8 | (uint32_t)((x ^ y) * 32);
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    auto draw = [&](DWORD size, float su, float sv, float r, float q) {
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1 | size);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        const Vertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0, r, q},
                                {1, 1, 0.5f, 0xFFFFFFFF, su, 0, r, q},
                                {-1, -1, 0.5f, 0xFFFFFFFF, 0, sv, r, q},
                                {1, -1, 0.5f, 0xFFFFFFFF, su, sv, r, q}};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), S_OK);
        return ReadBack();
    };
    const std::vector<uint32_t> whole = draw(D3DFVF_TEXCOORDSIZE2(0), 1, 1, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        const std::vector<uint32_t> expected = draw(D3DFVF_TEXCOORDSIZE2(0), c.su, c.sv, 0, 0);
        if (c.su != 1 || c.sv != 1) {
            EXPECT_NE(expected, whole) << "the scaled coordinates must show another picture";
        }
        D3DMATRIX m = Identity();
        m._11 = c.m11;
        m._22 = c.m22;
        m._33 = c.m33;
        m._34 = c.m34;
        device->SetTransform(D3DTS_TEXTURE0, &m);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
        EXPECT_EQ(draw(c.size, 1, 1, c.r, c.q), expected);
    }
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(Transforms, Modulate4xQuadruplesTheProductAndSaturates) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    *static_cast<uint32_t*>(locked.pBits) = 0xFF808080;
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE4X);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetFVF(kFvfTLTex);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    const TLTexVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFF201040, 0, 0},
                              {7.5f, -0.5f, 0, 1, 0xFF201040, 1, 0},
                              {-0.5f, 7.5f, 0, 1, 0xFF201040, 0, 1},
                              {7.5f, 7.5f, 0, 1, 0xFF201040, 1, 1}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
    // 0.502 x 4 x (0x20, 0x10, 0x40) = (0x40, 0x20, 0x80).
    EXPECT_TRUE(ColorNear(Pixel(4, 4), 0x402080, 2));
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(Transforms, DefaultPoolBuffersEditedThroughLocksDrawIndexed) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Two quads side by side, left half and right half of the viewport, sharing no vertices.
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(8 * sizeof(XyzColor), 0, D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                         D3DPOOL_DEFAULT, &vb, nullptr),
              S_OK);
    ASSERT_EQ(device->CreateIndexBuffer(12 * 2, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr), S_OK);
    auto fill = [&](D3DCOLOR left, D3DCOLOR right) {
        void* data = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK), S_OK);
        auto* v = static_cast<XyzColor*>(data);
        const float xs[2][2] = {{-1, 0}, {0, 1}};
        for (int q = 0; q < 2; ++q) {
            const D3DCOLOR c = q == 0 ? left : right;
            v[q * 4 + 0] = {xs[q][0], 1, 0.5f, c};
            v[q * 4 + 1] = {xs[q][1], 1, 0.5f, c};
            v[q * 4 + 2] = {xs[q][0], -1, 0.5f, c};
            v[q * 4 + 3] = {xs[q][1], -1, 0.5f, c};
        }
        ASSERT_EQ(vb->Unlock(), S_OK);
    };
    fill(0xFFFF0000, 0xFF00FF00);
    void* data = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK), S_OK);
    const WORD indices[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
    std::memcpy(data, indices, sizeof indices);
    ASSERT_EQ(ib->Unlock(), S_OK);

    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetStreamSource(0, vb, 0, sizeof(XyzColor));
    device->SetIndices(ib);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 4), S_OK);
    EXPECT_EQ(Pixel(16, 32), 0xFF0000u);
    EXPECT_EQ(Pixel(48, 32), 0x00FF00u);

    // The second quad alone by its start index; then the first quad's indices read from vertex 4 on
    // through the base vertex.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 4, 6, 2), S_OK);
    EXPECT_EQ(Pixel(16, 32), 0u);
    EXPECT_EQ(Pixel(48, 32), 0x00FF00u);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), S_OK);
    EXPECT_EQ(Pixel(48, 32), 0x00FF00u);
    EXPECT_EQ(Pixel(16, 32), 0u);

    // A whole-buffer edit between draws reaches the next draw.
    fill(0xFF0000FF, 0xFFFFFF00);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 4), S_OK);
    EXPECT_EQ(Pixel(16, 32), 0x0000FFu);
    EXPECT_EQ(Pixel(48, 32), 0xFFFF00u);

    // Indices past the buffer's end are refused.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 6, 4), D3DERR_INVALIDCALL);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

} // namespace

} // namespace d3d9_transforms_gl_test
