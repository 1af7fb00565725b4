// The radar on the headless device: the picture and the mask read back from their A4R4G4B4 targets against
// colours computed from the rules, the flag changes, the draw through the mask, and a device loss and reset.
#include "app/D3DTexture.h"
#include "battle/stratum/radar.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

namespace radar_gl_test {

using namespace quillon;
using namespace quillon::stratum;

namespace {

// A room of four cells with a door and a corridor cell, and walls that touch no open cell at (6, 1).
const std::vector<std::string> small_map = {
    "########", // 0
    "#11#####", // 1
    "#11+.###", // 2
    "########", // 3
};
constexpr int32_t W = 8, H = 4, px = 8;

class RadarTest : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        release_floor();
        ASSERT_TRUE(build_floor({}, nullptr, nullptr, floortest::picture_recipe(small_map)));
        floor = held_floor();
        ASSERT_NE(floor->map.radar.picture, nullptr);
    }
    void TearDown() override {
        release_floor();
        GlDeviceTest::TearDown();
    }

    // Level 0 of a radar texture as 0xAARRGGBB, each 4-bit channel widened.
    std::vector<uint32_t> read(D3DTexture* texture) {
        std::vector<uint32_t> out;
        auto* t = static_cast<IDirect3DTexture9*>(texture->texture());
        IDirect3DSurface9* level = nullptr;
        IDirect3DSurface9* copy = nullptr;
        t->GetSurfaceLevel(0, &level);
        EXPECT_EQ(d->CreateOffscreenPlainSurface(W * px, H * px, D3DFMT_A4R4G4B4, D3DPOOL_SYSTEMMEM, &copy,
                                                 nullptr),
                  S_OK);
        EXPECT_EQ(d->GetRenderTargetData(level, copy), S_OK);
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        for (int y = 0; y < H * px; ++y)
            for (int x = 0; x < W * px; ++x) {
                const uint16_t v = static_cast<const uint16_t*>(locked.pBits)[y * locked.Pitch / 2 + x];
                uint32_t argb = 0;
                for (int shift = 12; shift >= 0; shift -= 4)
                    argb = (argb << 8) | (((v >> shift) & 0xF) * 17);
                out.push_back(argb);
            }
        copy->UnlockRect();
        copy->Release();
        level->Release();
        return out;
    }
    // A colour as the 4-bit target keeps it.
    static uint32_t quantised(uint32_t argb) {
        uint32_t out = 0;
        for (int shift = 24; shift >= 0; shift -= 8)
            out = (out << 8) | ((((argb >> shift) & 0xFF) * 15 + 127) / 255 * 17);
        return out;
    }
    bool wall(int32_t x, int32_t y) const {
        return x < 0 || y < 0 || x >= W || y >= H || small_map[size_t(y)][size_t(x)] == '#';
    }
    int32_t flags(int32_t x, int32_t y) const { return floor->map.cells[size_t(x + y * W)].radar; }
    // The mask the rules give for the current flags.
    std::vector<uint32_t> expected_mask() const {
        std::vector<uint32_t> out(size_t(W * px * H * px), 0);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                uint32_t colour = (flags(x, y) & (radar_seen | radar_revealed)) ? radar_mask_known : 0;
                bool white = flags(x, y) & radar_walked;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx)
                        if ((dx || dy) && wall(x, y) && x + dx >= 0 && y + dy >= 0 && x + dx < W &&
                            y + dy < H && flags(x + dx, y + dy))
                            white = true;
                if (white)
                    colour = radar_mask_visible;
                for (int32_t v = 0; v < px; ++v)
                    for (int32_t u = 0; u < px; ++u)
                        out[size_t((y * px + v) * W * px + x * px + u)] = quantised(colour);
            }
        return out;
    }
    floor_t* floor = nullptr;
};

} // namespace

TEST_F(RadarTest, ThePictureOutlinesWallsAndFillsOpenCells) {
    // Per pixel: open cells blue; in a wall, the 2-pixel white and 3-pixel grey bands along sides that face
    // open cells and in corners that face open diagonals; transparent elsewhere.
    std::vector<uint32_t> expected(size_t(W * px * H * px), 0);
    for (int32_t py = 0; py < H * px; ++py)
        for (int32_t pxl = 0; pxl < W * px; ++pxl) {
            const int32_t x = pxl / px, y = py / px, u = pxl % px, v = py % px;
            uint32_t colour = 0;
            if (!wall(x, y)) {
                colour = radar_open_cell;
            } else {
                auto band = [&](int32_t width) {
                    const bool l = u < width, r = u >= px - width, t = v < width, b = v >= px - width;
                    auto open = [&](int32_t dx, int32_t dy) {
                        return x + dx >= 0 && y + dy >= 0 && x + dx < W && y + dy < H &&
                               !wall(x + dx, y + dy);
                    };
                    return (l && open(-1, 0)) || (r && open(1, 0)) || (t && open(0, -1)) ||
                           (b && open(0, 1)) || (l && t && open(-1, -1)) || (r && t && open(1, -1)) ||
                           (l && b && open(-1, 1)) || (r && b && open(1, 1));
                };
                colour = band(2) ? radar_wall_line : band(3) ? radar_wall_outline : 0;
            }
            expected[size_t(py * W * px + pxl)] = quantised(colour);
        }
    EXPECT_EQ(read(floor->map.radar.picture), expected);
    EXPECT_EQ(std::u16string(floor->map.radar.picture->name()), u"RadarMap");
    EXPECT_EQ(std::u16string(floor->map.radar.mask->name()), u"OpenMap");
    EXPECT_EQ(floor->map.radar.picture->format(), D3DFMT_A4R4G4B4);
}

TEST_F(RadarTest, TheMaskFollowsVisitsRevealsRoomsAndRevealAll) {
    EXPECT_EQ(read(floor->map.radar.mask), expected_mask()) << "nothing known yet";

    floor->image_stale = 0;
    battle::radar_visit({1, 1}, 0);
    EXPECT_EQ(flags(1, 1), radar_walked | radar_seen);
    EXPECT_EQ(floor->image_stale, 1);
    EXPECT_EQ(read(floor->map.radar.mask), expected_mask());
    battle::radar_visit({8, 1}, 3); // outside: nothing
    battle::radar_visit_index(-1, 3);

    // An area past the edge marks only cells inside, the fill clipped to the texture.
    battle::radar_reveal_area(-3, -3, 1, 2);
    EXPECT_EQ(flags(0, 0), radar_seen);
    EXPECT_EQ(read(floor->map.radar.mask), expected_mask());

    // A room is revealed once per change of room; the same room again changes nothing.
    floor->image_stale = 0;
    battle::radar_enter_room(0);
    EXPECT_EQ(flags(2, 2), radar_seen);
    EXPECT_EQ(flags(3, 2), 0) << "the door lies outside the room's box";
    EXPECT_EQ(floor->image_stale, 1);
    floor->image_stale = 0;
    battle::radar_enter_room(0);
    EXPECT_EQ(floor->image_stale, 0);
    battle::radar_enter_room(-1);
    EXPECT_EQ(floor->radar_room, -1);
    battle::radar_enter_room(0);
    EXPECT_EQ(floor->image_stale, 0) << "nothing in the room changed";
    battle::radar_refresh();
    EXPECT_EQ(read(floor->map.radar.mask), expected_mask());

    // Reveal-all knows every cell; the wall among walls at (6, 1) has only flagged neighbours now.
    battle::radar_reveal_all();
    EXPECT_EQ(flags(6, 1), radar_revealed);
    EXPECT_EQ(read(floor->map.radar.mask), expected_mask());

    battle::radar_reset();
    EXPECT_EQ(flags(1, 1), 0);
    EXPECT_EQ(floor->radar_room, -1);
    EXPECT_EQ(floor->image_stale, 1);
    EXPECT_EQ(read(floor->map.radar.mask), expected_mask());
}

TEST_F(RadarTest, VisitingSeveralCellsRepaintsTheWholeMask) {
    floor->image_stale = 0;
    battle::radar_visit_cells({cell_index({4, 2}), -1, cell_index({1, 2})});
    EXPECT_EQ(flags(4, 2), radar_walked | radar_seen);
    EXPECT_EQ(flags(1, 2), radar_walked | radar_seen);
    EXPECT_EQ(flags(1, 1), 0);
    EXPECT_EQ(floor->image_stale, 1);
    EXPECT_EQ(read(floor->map.radar.mask), expected_mask());
    battle::radar_visit_cells({});
    battle::radar_visit_cells({cell_index({3, 2})});
    EXPECT_EQ(flags(3, 2), radar_walked | radar_seen);
}

TEST_F(RadarTest, ADeviceLossAndResetRebuildTheMaskFromTheFlags) {
    battle::radar_visit({1, 1}, 1);
    const std::vector<uint32_t> mask = read(floor->map.radar.mask);
    battle::radar_device_event(0);
    EXPECT_EQ(floor->map.radar.picture, nullptr);
    EXPECT_EQ(floor->map.radar.mask, nullptr);
    battle::radar_draw(1.0f, false); // nothing to draw
    battle::radar_device_event(1);
    ASSERT_NE(floor->map.radar.mask, nullptr);
    EXPECT_EQ(read(floor->map.radar.mask), mask);
    // The application's own reset tells the floor's map.
    ASSERT_EQ(D3DApplication::Get()->Reset(&g_presentParameters), S_OK);
    d = D3DApplication::Get()->device;
    ASSERT_NE(floor->map.radar.mask, nullptr);
    EXPECT_EQ(read(floor->map.radar.mask), mask);
}

TEST_F(RadarTest, TheRadarIsDrawnThroughTheMaskAtTheScreensCorner) {
    battle::radar_visit({1, 1}, 0);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->BeginScene();
    battle::radar_draw(float(px), false); // one screen pixel a texel
    d->EndScene();
    // The picture (64 x 32) at the right and bottom edges of 1280 x 720.
    const int32_t left = 1280 - W * px, top = 720 - H * px;
    EXPECT_EQ(floor->map.radar.width, float(W * px));
    EXPECT_EQ(floor->map.radar.scale, 1.0f);
    EXPECT_EQ(floor->map.radar.centred, 0);
    const uint32_t walked = Pixel(left + 1 * px + 4, top + 1 * px + 4);
    EXPECT_GT(walked & 0xFF, 0x80u) << std::hex << walked;
    EXPECT_LT((walked >> 16) & 0xFF, 0x50u) << std::hex << walked;
    EXPECT_EQ(Pixel(left + 2 * px + 4, top + 2 * px + 4), 0u) << "an unknown room cell stays dark";
    EXPECT_EQ(Pixel(left - 2, top + 4), 0u) << "nothing left of the radar";
    // Stage 1 is back to disabled with no texture.
    DWORD op = 0;
    d->GetTextureStageState(1, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, DWORD(D3DTOP_DISABLE));
    IDirect3DBaseTexture9* bound = nullptr;
    d->GetTexture(1, &bound);
    EXPECT_EQ(bound, nullptr);
}

} // namespace radar_gl_test
