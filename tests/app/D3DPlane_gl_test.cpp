// Planes on a headless device, checked by their pixels and vertex buffers: position, scale, mirroring,
// rotation, depth clamp, colour and alpha replacement, the update pass with callbacks that remove planes, the
// overlay pass, and surfaces that survive a device reset.
#include "app/D3DPlane.h"

#include "app/GraphicsDevice.h"
#include "tests/support/platform/D3D9DeviceFixture.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/platform/TempDir.h"

#include <cmath>

namespace D3DPlane_gl_test {

namespace {

using d3dxpic::FileKind;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF, kBlack = 0;

class D3DPlaneTest : public D3D9DeviceTest {
  protected:
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    std::u16string quadrants;

    void SetUp() override {
        D3D9DeviceTest::SetUp();
        SetGraphicsDevice(device);
        EnableImageCache = 0;
        // 8x8: red top-left, blue top-right, green bottom-left, white bottom-right.
        std::vector<uint32_t> argb(64);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                argb[y * 8 + x] = 0xFF000000u | (x < 4 ? (y < 4 ? kRed : kGreen) : (y < 4 ? kBlue : kWhite));
        quadrants = Write("quad.png", imagefixtures::PictureFile(FileKind::Png, 8, 8, argb));
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        // 2D drawing: no depth test (mirrored planes carry tiny depths from their half turns).
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    }
    void TearDown() override {
        D3DPlane::ReleaseAll();
        D3DTexture::ReleaseAll();
        EXPECT_EQ(D3DPlane::Count(), 0u);
        SetGraphicsDevice(nullptr);
        EnableImageCache = -1;
        D3D9DeviceTest::TearDown();
    }
    std::u16string Write(const std::string& name, const std::string& bytes) {
        dir.write(name, bytes);
        return GamePathFromHostPath((dir.path() / name).string());
    }
    D3DPlane* Plane() {
        D3DPlane* plane = nullptr;
        EXPECT_EQ(
            D3DPlane::CreateFromFile(quadrants.c_str(), &plane, true, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT),
            S_OK);
        return plane;
    }
    // Vertex i of the plane's buffer: x, y, z and colour.
    struct Vertex {
        float x, y, z;
        D3DCOLOR color;
    };
    static Vertex At(D3DPlane* plane, int i) {
        void* data = nullptr;
        EXPECT_EQ(plane->vertexBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
        Vertex v{};
        std::memcpy(&v.x, static_cast<uint8_t*>(data) + i * plane->stride(), 12);
        std::memcpy(&v.color, static_cast<uint8_t*>(data) + i * plane->stride() + 16, 4);
        plane->vertexBuffer()->Unlock();
        return v;
    }
};

TEST_F(D3DPlaneTest, APlaneShowsItsPictureAtItsPosition) {
    D3DPlane* plane = Plane();
    EXPECT_EQ(plane->width, 8);
    EXPECT_EQ(plane->height, 8);
    EXPECT_EQ(std::u16string(plane->name()), u"quad.png");
    EXPECT_EQ(plane->flags & (D3DPlane::kHasTexture | D3DPlane::kHasVertexBuffer), 0x5u);
    plane->x = 10;
    plane->y = 20;
    plane->flags |= D3DPlane::kPlacementChanged;
    ASSERT_EQ(plane->Draw(true), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(10, 20), kRed));
    EXPECT_TRUE(ColorNear(Pixel(17, 20), kBlue));
    EXPECT_TRUE(ColorNear(Pixel(10, 27), kGreen));
    EXPECT_TRUE(ColorNear(Pixel(17, 27), kWhite));
    EXPECT_TRUE(ColorNear(Pixel(18, 20), kBlack));
    EXPECT_TRUE(ColorNear(Pixel(9, 20), kBlack));
    EXPECT_FLOAT_EQ(plane->bounds()[0], 9.5f);
    EXPECT_FLOAT_EQ(plane->bounds()[3], 27.5f);
}

TEST_F(D3DPlaneTest, ScaleEnlargesAndNegativeScaleMirrorsAboutThePivot) {
    D3DPlane* plane = Plane();
    plane->x = 8;
    plane->y = 8;
    plane->scaleX = plane->scaleY = 2;
    plane->flags |= D3DPlane::kPlacementChanged | D3DPlane::kPixelCentres;
    ASSERT_EQ(plane->Draw(true), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(8, 8), kRed));
    EXPECT_TRUE(ColorNear(Pixel(15, 15), kRed));
    EXPECT_TRUE(ColorNear(Pixel(16, 8), kBlue));
    EXPECT_TRUE(ColorNear(Pixel(23, 23), kWhite));
    EXPECT_TRUE(ColorNear(Pixel(24, 23), kBlack));

    // Left to right about the centre, on the same pixels thanks to the pixel-centre flag. A mirrored quad
    // turns the other way round, so 2D drawing runs without culling.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    plane->scaleX = -1;
    plane->scaleY = 1;
    plane->pivotX = plane->pivotY = 4;
    plane->x = plane->y = 44;
    plane->flags |= D3DPlane::kPlacementChanged | D3DPlane::kPixelCentres;
    ASSERT_EQ(plane->Draw(true), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(40, 40), kBlue));
    EXPECT_TRUE(ColorNear(Pixel(47, 40), kRed));
    EXPECT_TRUE(ColorNear(Pixel(40, 47), kWhite));
    EXPECT_TRUE(ColorNear(Pixel(39, 40), kBlack));
    EXPECT_TRUE(ColorNear(Pixel(48, 40), kBlack));
    // Top to bottom.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    plane->scaleX = 1;
    plane->scaleY = -1;
    plane->flags |= D3DPlane::kPlacementChanged;
    ASSERT_EQ(plane->Draw(true), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(40, 40), kGreen));
    EXPECT_TRUE(ColorNear(Pixel(47, 47), kBlue));
}

TEST_F(D3DPlaneTest, RotationTurnsAboutThePivotAndDepthIsClamped) {
    D3DPlane* plane = Plane();
    plane->pivotX = plane->pivotY = 4;
    plane->x = plane->y = 32;
    plane->rotation = (float)(M_PI / 2); // clockwise on the screen: the top-left quadrant goes top-right
    plane->flags |= D3DPlane::kPlacementChanged | D3DPlane::kPixelCentres;
    ASSERT_EQ(plane->Draw(true), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(34, 29), kRed));
    EXPECT_TRUE(ColorNear(Pixel(34, 34), kBlue));
    EXPECT_TRUE(ColorNear(Pixel(29, 29), kGreen));
    EXPECT_TRUE(ColorNear(Pixel(29, 34), kWhite));

    plane->z = 2.5f;
    plane->flags |= D3DPlane::kPlacementChanged;
    ASSERT_EQ(plane->UpdateVertices(false), S_OK);
    EXPECT_FLOAT_EQ(At(plane, 0).z, 1.0f);
    plane->z = -3.0f;
    plane->flags |= D3DPlane::kPlacementChanged;
    ASSERT_EQ(plane->UpdateVertices(false), S_OK);
    EXPECT_FLOAT_EQ(At(plane, 3).z, 0.0f);
}

TEST_F(D3DPlaneTest, ColourAndAlphaReplacementRewriteOnlyTheColours) {
    D3DPlane* plane = Plane();
    plane->x = 4;
    plane->flags |= D3DPlane::kPlacementChanged;
    ASSERT_EQ(plane->UpdateVertices(false), S_OK);
    const float x0 = At(plane, 0).x;
    // Alpha only: the copy's red, green and blue stay.
    plane->color = 0x40123456u;
    plane->flags |= D3DPlane::kAlphaChanged;
    plane->x = 30; // placement not marked: the vertices stay where they were
    ASSERT_EQ(plane->Draw(true), S_OK);
    EXPECT_EQ(At(plane, 0).color, 0x40FFFFFFu);
    EXPECT_FLOAT_EQ(At(plane, 0).x, x0);
    // The whole colour, drawn modulated with the texture.
    plane->color = 0xFF00FF00u;
    plane->flags |= D3DPlane::kColorChanged;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(plane->Draw(true), S_OK);
    EXPECT_EQ(At(plane, 2).color, 0xFF00FF00u);
    EXPECT_TRUE(ColorNear(Pixel(4, 0), kBlack));  // red x green
    EXPECT_TRUE(ColorNear(Pixel(11, 7), kGreen)); // white x green
    // The alpha reaches the blend when the stage takes it from the vertices.
    plane->color = 0x80FFFFFFu;
    plane->flags |= D3DPlane::kColorChanged;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    ASSERT_EQ(plane->Draw(true), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(4, 0), 0x800000, 2));
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

struct PassLog {
    std::vector<int> calls;
    D3DPlane* victim = nullptr;
    D3DPlane* added = nullptr;
};

int Tag(D3DPlane* plane) {
    return (int)plane->reserved;
}

TEST_F(D3DPlaneTest, UpdateCallbacksMayRemoveOtherPlanesDuringThePass) {
    PassLog passLog;
    auto record = [](D3DPlane* plane, double dt, void* user) -> int {
        auto* log = static_cast<PassLog*>(user);
        log->calls.push_back(Tag(plane));
        plane->x += (float)(10 * dt); // animated: moves 10 pixels a second
        plane->flags |= D3DPlane::kPlacementChanged;
        return 1;
    };
    auto remover = [](D3DPlane* plane, double, void* user) -> int {
        auto* log = static_cast<PassLog*>(user);
        log->calls.push_back(Tag(plane));
        if (log->victim) {
            log->victim->Release();
            log->victim = nullptr;
        }
        if (!log->added) {
            log->added = new D3DPlane();
            log->added->reserved = 9;
            log->added->callback = [](D3DPlane* p, double, void* u) -> int {
                static_cast<PassLog*>(u)->calls.push_back(Tag(p));
                return 1;
            };
            log->added->callbackUser = log;
        }
        return 1;
    };
    D3DPlane* planes[4];
    for (int i = 0; i < 4; ++i) {
        planes[i] = Plane();
        planes[i]->reserved = (DWORD)i;
        planes[i]->callback = record;
        planes[i]->callbackUser = &passLog;
    }
    planes[1]->callback = remover;
    planes[3]->callback = nullptr; // no callback: not updated
    passLog.victim = planes[2];
    D3DPlane::UpdatePass(0.5);
    EXPECT_EQ(passLog.calls, (std::vector<int>{0, 1}));
    EXPECT_EQ(D3DPlane::Count(), 4u); // 0, 1, 3 and the one added
    EXPECT_FLOAT_EQ(planes[0]->x, 5.0f);
    // The next pass updates the added plane too; a failing callback is logged with the plane's name.
    passLog.calls.clear();
    planes[0]->callback = [](D3DPlane*, double, void*) -> int { return 0; };
    D3DPlane::UpdatePass(0.5);
    EXPECT_EQ(passLog.calls, (std::vector<int>{1, 9}));
    EXPECT_TRUE(log.contains("E_FAIL \"quad.png\"")) << log.text();
    ASSERT_EQ(planes[0]->Draw(true), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(5, 0), kRed));
    EXPECT_TRUE(ColorNear(Pixel(4, 0), kBlack));
}

TEST_F(D3DPlaneTest, TheMirrorFlagOfALoadSwapsTheTextureAndAFilterIsSetOnTheSampler) {
    D3DPlane* plane = new D3DPlane();
    ASSERT_EQ(plane->LoadTexture(quadrants.c_str(), D3DPlane::kMirrored, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT),
              S_OK);
    EXPECT_TRUE(plane->flags & D3DPlane::kMirrored);
    plane->filter = D3DTEXF_LINEAR;
    ASSERT_EQ(plane->Draw(false), S_OK);
    DWORD min = 0, mag = 0;
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &min);
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &mag);
    EXPECT_EQ(min, (DWORD)D3DTEXF_LINEAR);
    EXPECT_EQ(mag, (DWORD)D3DTEXF_LINEAR);
    EXPECT_TRUE(ColorNear(Pixel(1, 1), kBlue));
    EXPECT_TRUE(ColorNear(Pixel(6, 1), kRed));
    // Loading again without the flag clears it.
    ASSERT_EQ(plane->LoadTexture(quadrants.c_str(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT), S_OK);
    EXPECT_FALSE(plane->flags & D3DPlane::kMirrored);
}

TEST_F(D3DPlaneTest, TheOverlayPassDrawsOnlyOverlayPlanes) {
    D3DPlane* shown = Plane();
    D3DPlane* hidden = Plane();
    shown->flags |= D3DPlane::kOverlay;
    hidden->x = 20;
    hidden->flags |= D3DPlane::kPlacementChanged;
    D3DPlane::OverlayPass();
    EXPECT_TRUE(ColorNear(Pixel(0, 0), kRed));
    EXPECT_TRUE(ColorNear(Pixel(20, 0), kBlack));
    DWORD blend = 0;
    device->GetRenderState(D3DRS_DESTBLEND, &blend);
    EXPECT_EQ(blend, (DWORD)D3DBLEND_INVSRCALPHA);
}

TEST_F(D3DPlaneTest, VertexFormatsAreCheckedAndWidenedToTwoTextureCoordinates) {
    D3DPlane* plane = Plane();
    const float junk[16] = {};
    EXPECT_EQ(plane->CreateVB(D3DPT_TRIANGLESTRIP, 0x142, junk, 2, 0, D3DPOOL_SYSTEMMEM), E_INVALIDARG);
    EXPECT_TRUE(log.contains("D3DPlane::CreateVB: invalid fvf format.")) << log.text();
    EXPECT_EQ(plane->vertexBuffer(), nullptr);
    EXPECT_EQ(plane->Draw(true), E_FAIL);

    D3DPlane* wide = Plane();
    ASSERT_EQ(wide->UseTwoTexCoords(), S_OK);
    EXPECT_EQ(wide->fvf(), 0x244u);
    EXPECT_EQ(wide->stride(), 36u);
    float uv[4];
    std::memcpy(uv, wide->vertexCopy().data() + 3 * 36 + 20, 16);
    EXPECT_EQ(uv[0], uv[2]);
    EXPECT_EQ(uv[1], uv[3]);
    EXPECT_EQ(uv[0], 1.0f);
    ASSERT_EQ(wide->UseTwoTexCoords(), S_OK);
    EXPECT_EQ(wide->stride(), 36u);
    ASSERT_EQ(wide->Draw(true), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(7, 7), kWhite));
}

TEST_F(D3DPlaneTest, PlanesFromTextureRectanglesAndOwnTextures) {
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3DTexture::Acquire(quadrants.c_str(), &texture), S_OK);
    const RECT right{4, 0, 8, 8};
    D3DPlane* plane = nullptr;
    ASSERT_EQ(D3DPlane::CreateFromTexture(texture, &plane, &right), S_OK);
    EXPECT_EQ(texture->refCount(), 2);
    EXPECT_EQ(plane->width, 0);
    ASSERT_EQ(plane->Draw(true), S_OK);
    EXPECT_TRUE(ColorNear(Pixel(0, 0), kBlue));
    EXPECT_TRUE(ColorNear(Pixel(3, 7), kWhite));
    EXPECT_TRUE(ColorNear(Pixel(4, 0), kBlack));
    plane->Release();
    EXPECT_EQ(texture->refCount(), 1);
    texture->Release();

    D3DPlane* own = new D3DPlane();
    ASSERT_EQ(own->CreateTexture(6, 5, 0, D3DFMT_A8R8G8B8, true), S_OK);
    EXPECT_TRUE(own->flags & D3DPlane::kOwnTexture);
    EXPECT_EQ(own->width, 6);
    EXPECT_EQ(own->height, 5);
}

TEST_F(D3DPlaneTest, SurfacePlanesKeepASystemCopyThroughADeviceReset) {
    D3DPlane* plane = nullptr;
    ASSERT_EQ(D3DPlane::CreateFromFile(quadrants.c_str(), &plane, false, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED),
              S_OK);
    ASSERT_NE(plane->surface(), nullptr);
    ASSERT_NE(plane->systemSurface(), nullptr);
    EXPECT_TRUE(plane->flags & D3DPlane::kHasSurface);
    EXPECT_EQ(plane->width, 8);
    auto read = [](IDirect3DSurface9* s) {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(s->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        std::vector<uint32_t> px(64);
        for (int y = 0; y < 8; ++y)
            std::memcpy(&px[y * 8], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 32);
        s->UnlockRect();
        return px;
    };
    const auto before = read(plane->surface());
    EXPECT_EQ(before[0] & 0xFFFFFF, kRed);
    D3DPlane::SurfacesLost();
    EXPECT_EQ(plane->surface(), nullptr);
    ASSERT_EQ(device->ResetEx(&pp, nullptr), S_OK);
    ASSERT_EQ(D3DPlane::SurfacesRestore(), S_OK);
    ASSERT_NE(plane->surface(), nullptr);
    EXPECT_EQ(read(plane->surface()), before);

    // A file that is no picture: the surfaces go and the failure is logged with the path.
    D3DPlane* broken = nullptr;
    const auto junk = Write("junk.png", "junk");
    EXPECT_TRUE(
        FAILED(D3DPlane::CreateFromFile(junk.c_str(), &broken, false, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT)));
    ASSERT_NE(broken, nullptr); // handed back with the error
    EXPECT_EQ(broken->surface(), nullptr);
    EXPECT_TRUE(log.contains("junk.png")) << log.text();
}

} // namespace

} // namespace D3DPlane_gl_test
