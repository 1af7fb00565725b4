// Grid overlays on the headless device: cell squares, pulsing boxes and an enclosure over a flat grey floor,
// seen from above, against tests/battle/golden/overlays.png; the grid lines of a wider floor seen at a slant,
// far rows thinning toward the horizon and near ones cut by the window's edge, against
// tests/battle/golden/grid_lines.png (VELMORRA_UPDATE_GOLDEN=1 writes them anew).
#include "battle/stratum/floor_t.h"
#include "scene/has_3d.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

namespace overlays_gl_test {

using namespace quillon;
using namespace quillon::stratum;

namespace {

class OverlaysGlTest : public scenetest::GlDeviceTest {
  protected:
    void TearDown() override {
        release_floor();
        core::view_snapshot = core::view_snapshot_t{};
        GlDeviceTest::TearDown();
    }
    // The battle's camera at `eye` looking at `at` over the whole 1280 x 720 picture, for the overlays'
    // projection and the device's transforms alike.
    void LookFrom(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
        core::view_snapshot_t& view = core::view_snapshot;
        view.revision = 1;
        view.stored_viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
        D3DXMATRIX look, projection;
        const D3DXVECTOR3 up(0, 1, 0);
        D3DXMatrixLookAtLH(&look, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.7f, 16.0f / 9.0f, 1.0f, 500.0f);
        D3DXMatrixMultiply(&view.stored_view_projection, &look, &projection);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        d->SetTransform(D3DTS_WORLD, &identity);
        d->SetTransform(D3DTS_VIEW, &look);
        d->SetTransform(D3DTS_PROJECTION, &projection);
    }
};

} // namespace

TEST_F(OverlaysGlTest, SquaresBoxesAndAnEnclosureOverAFlatFloor) {
    testsupport::ProgramFolder folder;
    // The frame picture: opaque white edges around a see-through middle.
    std::vector<uint32_t> ring(32 * 32, 0x00FFFFFF);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            if (x < 4 || y < 4 || x >= 28 || y >= 28)
                ring[y * 32 + x] = 0xFFFFFFFF;
    folder.Write("bmp/battle/waku02b.png", imagefixtures::PictureFile(d3dxpic::FileKind::Png, 32, 32, ring,
                                                                      d3dxpic::PixelFormat::A8R8G8B8));
    floortest::RoomTable rooms;
    draw::container_t draws;
    advancer::container_t advances;
    release_floor();
    ASSERT_TRUE(
        build_floor({}, &draws, &advances,
                    floortest::picture_recipe({"#######", "#11111#", "#11111#", "#11111#", "#######"})));
    floor_t& floor = *held_floor();

    LookFrom(D3DXVECTOR3(0, 45, -25), D3DXVECTOR3(0, 0, 0));

    auto squares = floor.cell_squares({{1, 1}, {2, 2}, {5, 3}}, 0xFFFFFF00);
    auto boxes = floor.cell_boxes({{4, 1}, {4, 2}});
    auto frame = floor.enclosure({{2, 1}, {4, 3}});

    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF404040, 1.0f, 0);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->BeginScene();
    graphic::draw_context_t context(graphic::identity_matrix());
    draws.for_each(context);
    draws.draw_all(context);
    d->EndScene();
    const std::vector<uint32_t> picture = Region(320, 160, 640, 400);
    testsupport::ExpectGolden("battle", "overlays.png", picture, 640, 400);
}

TEST_F(OverlaysGlTest, GridLinesOfAWideFloorSeenAtASlant) {
    floortest::RoomTable rooms;
    draw::container_t draws;
    advancer::container_t advances;
    release_floor();
    std::vector<std::string> rows(14, "#" + std::string(20, '1') + "#");
    rows.front() = rows.back() = std::string(22, '#');
    rows[5][21] = '+';
    ASSERT_TRUE(build_floor({}, &draws, &advances, floortest::picture_recipe(rows)));
    floor_t& floor = *held_floor();

    LookFrom(D3DXVECTOR3(-6, 14, -40), D3DXVECTOR3(4, 0, 10));

    auto lines = floor.grid_lines();
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF404040, 1.0f, 0);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->BeginScene();
    graphic::draw_context_t context(graphic::identity_matrix());
    draws.for_each(context);
    draws.draw_all(context);
    d->EndScene();
    ASSERT_FALSE(lines->visible.empty());
    ASSERT_LT(lines->visible.size(), lines->points.size()) << "some segments lie off the picture";
    const std::vector<uint32_t> picture = Region(0, 0, 1280, 720);
    testsupport::ExpectGolden("battle", "grid_lines.png", picture, 1280, 720);
}

} // namespace overlays_gl_test
