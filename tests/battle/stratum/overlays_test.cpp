// Grid overlays over the recording device: the segment list, the overlay caches, rays, projection only on a
// camera change, the box pulse, and drawers that leave the device as they found it.
#include "battle/stratum/floor_t.h"
#include "scene/has_3d.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace overlays_test {

using namespace quillon;
using namespace quillon::stratum;

namespace {

// A 3 x 3 room inside a wall ring, a corridor cell to its right.
const std::vector<std::string> block_map = {
    "######", // 0
    "#111##", // 1
    "#111+#", // 2
    "#111##", // 3
    "######", // 4
};

class OverlaysTest : public scenetest::FakeDeviceTest {
  protected:
    void SetUp() override {
        FakeDeviceTest::SetUp();
        release_floor();
        core::view_snapshot = core::view_snapshot_t{};
    }
    void TearDown() override {
        release_floor();
        core::view_snapshot = core::view_snapshot_t{};
        FakeDeviceTest::TearDown();
    }
    floor_t& build(const std::vector<std::string>& rows) {
        EXPECT_TRUE(build_floor({}, &draws, &advances, floortest::picture_recipe(rows)));
        return *held_floor();
    }
    // A camera looking down at the floor's centre, with a new stamp.
    void look(int32_t revision) {
        core::view_snapshot_t& v = core::view_snapshot;
        v.revision = revision;
        v.stored_viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 40, -20), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 16.0f / 9.0f, 1.0f, 500.0f);
        D3DXMatrixMultiply(&v.stored_view_projection, &view, &projection);
    }
    floortest::RoomTable rooms;
    draw::container_t draws;
    advancer::container_t advances;
    graphic::draw_context_t context{graphic::identity_matrix()};
};

} // namespace

TEST_F(OverlaysTest, EveryEdgeOfAnOpenCellIsOneSegment) {
    floor_t& floor = build({"#####", "#111#", "#111#", "#111#", "#####"});
    std::shared_ptr<const std::vector<D3DXVECTOR3>> segments = floor.grid_segments();
    ASSERT_EQ(segments->size(), 2u * 24u) << "4 x 3 edges each way";
    std::set<std::pair<std::array<float, 3>, std::array<float, 3>>> unique;
    for (size_t i = 0; i < segments->size(); i += 2) {
        std::array<float, 3> a{(*segments)[i].x, (*segments)[i].y, (*segments)[i].z};
        std::array<float, 3> b{(*segments)[i + 1].x, (*segments)[i + 1].y, (*segments)[i + 1].z};
        EXPECT_EQ(a[1], 0.2f);
        unique.insert(std::minmax(a, b));
    }
    EXPECT_EQ(unique.size(), 24u);
    // The first open cell (1, 1) at X -7.5, Z 2.5: right edge, lower edge, left edge, upper edge.
    EXPECT_EQ((*segments)[0], D3DXVECTOR3(-5.0f, 0.2f, 5.0f));
    EXPECT_EQ((*segments)[1], D3DXVECTOR3(-5.0f, 0.2f, 0.0f));
    EXPECT_EQ(floor.grid_segments(), segments) << "built once";
    EXPECT_EQ(floor.grid_lines(), floor.grid_lines());
    release_floor();

    floor_t& closed = build({"###", "###"});
    const auto none = closed.grid_segments();
    ASSERT_EQ(none->size(), 2u);
    EXPECT_TRUE(std::isnan((*none)[0].x) && std::isnan((*none)[1].z));
    auto lines = closed.grid_lines();
    look(5);
    lines->prepare(context);
    EXPECT_TRUE(lines->visible.empty()) << "a NaN segment is on no screen";
}

TEST_F(OverlaysTest, CachesHandOutLiveOverlaysAndForgetDeadOnes) {
    floor_t& floor = build(block_map);
    const std::vector<grid_point> cells = {{1, 1}, {2, 2}};
    auto a = floor.cell_squares(cells, 0xFFFFFF00);
    EXPECT_EQ(floor.cell_squares(cells, 0xFFFFFF00), a);
    EXPECT_NE(floor.cell_squares(cells, 0xFF00FF00), a) << "another colour";
    EXPECT_NE(floor.cell_squares({{2, 2}, {1, 1}}, 0xFFFFFF00), a) << "another order";
    EXPECT_EQ(a->points.size(), 10u);
    EXPECT_EQ(a->points[0], cell_square({1, 1})[0]);
    EXPECT_EQ(a->drawers[0]->colour, 0xBFFFFF00u) << "alpha 255 x 191 / 255";
    EXPECT_EQ(a->drawers[1]->colour, 0x40FFFF00u);
    EXPECT_EQ(int32_t(a->priority), int32_t(0x80000005u));
    EXPECT_EQ(int32_t(a->drawers[1]->priority), 6);
    // Dead entries go when a search passes them: the other colour's went, the other order's is last.
    EXPECT_EQ(floor.overlays.squares.size(), 2u);
    const implement_t::raw_grid_pts_t* first = a.get();
    a.reset();
    auto b = floor.cell_squares(cells, 0xFFFFFF00);
    EXPECT_EQ(floor.overlays.squares.size(), 1u) << "both dead entries erased, the new one appended";
    EXPECT_EQ(b->cells, cells);
    (void)first;

    auto boxes = floor.cell_boxes(cells);
    EXPECT_EQ(floor.cell_boxes(cells), boxes);
    EXPECT_EQ(boxes->colours[0], 0x5FFF4000u) << "alpha 128 x 191 / 255";
    EXPECT_EQ(boxes->colours[1], 0x20FF4000u);

    const grid_rect r{{1, 1}, {3, 3}};
    auto frame = floor.enclosure(r);
    EXPECT_EQ(floor.enclosure(r), frame);
    auto other = floor.enclosure({{2, 2}, {3, 3}});
    other.reset();
    EXPECT_NE(floor.enclosure({{1, 2}, {2, 3}}), nullptr);
    EXPECT_EQ(floor.overlays.enclosures.size(), 2u) << "the dead entry went after the new one was stored";
    EXPECT_EQ(frame->vertices[0].colour, 0x80000000u);
    EXPECT_EQ(frame->vertices[4].y, 2.0f);
    const D3DXVECTOR3 p = grid_to_world_raised({1 - 0.575f, 2 + 0.575f}, 0.2f);
    EXPECT_EQ(frame->vertices[0].x, p.x);
    EXPECT_EQ(frame->vertices[0].z, p.z);
    EXPECT_EQ(frame->vertices[2].u, 1.0f);
}

TEST_F(OverlaysTest, RaysRunOverOpenCellsFromTheirStart) {
    floor_t& floor = build(block_map);
    auto right = floor.cell_ray({1, 2}, 2, 0xFFFF8000);
    ASSERT_EQ(right->points.size(), 15u) << "(2, 2), (3, 2) and the corridor (4, 2)";
    EXPECT_EQ(right->points[0], cell_square({2, 2})[0]);
    EXPECT_EQ(right->points[10], cell_square({4, 2})[0]);
    EXPECT_EQ(int32_t(right->priority), int32_t(0x80000006u)) << "rays lie one layer up";
    for (auto ray : {floor.cell_ray({1, 1}, 0, 0xFFFF8000), floor.cell_ray({1, 1}, 8, 0xFFFF8000),
                     floor.cell_ray({1, 1}, -1, 0xFFFF8000)}) {
        ASSERT_EQ(ray->points.size(), 5u);
        EXPECT_TRUE(std::isnan(ray->points[0].x));
    }

    auto starts = [](const implement_t::grid_dir_t& facing) {
        std::vector<std::pair<grid_point, int32_t>> out;
        for (const auto& ray : facing.rays)
            out.emplace_back(ray->start, ray->direction);
        return out;
    };
    const grid_rect two{{1, 1}, {3, 3}};
    using starts_t = std::vector<std::pair<grid_point, int32_t>>;
    EXPECT_EQ(starts(*floor.facing_rays(two, 0)), (starts_t{{{1, 1}, 0}, {{2, 1}, 0}}));
    EXPECT_EQ(starts(*floor.facing_rays(two, 1)), (starts_t{{{2, 1}, 1}}));
    EXPECT_EQ(starts(*floor.facing_rays(two, 6)), (starts_t{{{1, 1}, 6}, {{1, 2}, 6}}));
    EXPECT_EQ(starts(*floor.facing_rays(two, 3)), (starts_t{{{2, 2}, 3}}));
    EXPECT_TRUE(floor.facing_rays(two, 8)->rays.empty());
    auto facing = floor.facing_rays(two, 4);
    EXPECT_EQ(floor.facing_rays(two, 4), facing);
    EXPECT_EQ(facing->rays[0], floor.cell_ray({1, 2}, 4, 0xFFFF8000))
        << "rays are shared through their cache";

    auto diagonal = floor.diagonal_rays(two);
    EXPECT_EQ(diagonal->rays[0]->start, (grid_point{2, 1}));
    EXPECT_EQ(diagonal->rays[1]->direction, 3);
    EXPECT_EQ(diagonal->rays[3]->start, (grid_point{1, 1}));
    EXPECT_EQ(diagonal->rays[3]->colour, 0xFFFFFF00u);
}

TEST_F(OverlaysTest, ProjectionWaitsForACameraChange) {
    floor_t& floor = build(block_map);
    auto squares = floor.cell_squares({{1, 1}, {3, 3}}, 0xFFFFFFFF);
    look(7);
    squares->prepare(context);
    ASSERT_EQ(squares->visible.size(), 10u);
    const std::vector<D3DXVECTOR3> projected = squares->projected;
    squares->points[0] = D3DXVECTOR3(100, 0, 100);
    squares->prepare(context);
    EXPECT_EQ(squares->projected, projected) << "the stamp held";
    core::view_snapshot.stored_viewport.Width = 640;
    core::view_snapshot.revision = 8;
    squares->prepare(context);
    EXPECT_NE(squares->projected[1].x, projected[1].x) << "a changed viewport alone projects again";
    // A strip with no point on screen is left out.
    core::view_snapshot.stored_viewport.X = 5000;
    core::view_snapshot.revision = 9;
    squares->prepare(context);
    EXPECT_TRUE(squares->visible.empty());
}

TEST_F(OverlaysTest, BoxesPulseWithTheCosineOfTheirPhase) {
    floor_t& floor = build(block_map);
    auto boxes = floor.cell_boxes({{2, 2}});
    look(3);
    boxes->prepare(context);
    ASSERT_EQ(boxes->vertices.size(), 4u);
    EXPECT_EQ(boxes->indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    auto& drawer = *boxes->drawers[0];
    inputter::state_t step;
    step.running = true;
    step.dt = 0.0;
    drawer.advance(step);
    drawer.draw(context);
    EXPECT_EQ(boxes->vertices[0].colour >> 24, 0x5Fu) << "phase 0: the full alpha";
    step.dt = 3.14159265358979 / 8; // phase pi / 4
    drawer.advance(step);
    EXPECT_NEAR(drawer.alpha_factor, std::sqrt(0.5), 1e-12);
    drawer.draw(context);
    EXPECT_EQ(boxes->vertices[0].colour >> 24, uint32_t(std::lround(0x5F * std::sqrt(0.5))));
    EXPECT_EQ(boxes->vertices[0].colour & 0xFFFFFF, 0xFF4000u);
    step.running = false;
    drawer.advance(step);
    EXPECT_NEAR(drawer.phase, 3.14159265358979 / 4, 1e-12) << "no time passes while the scene stands";
}

TEST_F(OverlaysTest, DrawersLeaveTheDeviceAsTheyFoundIt) {
    floor_t& floor = build(block_map);
    auto lines = floor.grid_lines();
    auto boxes = floor.cell_boxes({{1, 1}, {2, 2}});
    auto frame = floor.enclosure({{1, 1}, {3, 3}});
    look(11);
    draws.for_each(context);
    ASSERT_FALSE(lines->visible.empty());
    device().SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device().SetRenderState(D3DRS_ALPHAREF, 7);
    device().SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device().SetFVF(D3DFVF_XYZ);
    const scenetest::DeviceSnapshot before(device());
    for (auto* node : std::initializer_list<draw::node_t*>{lines->drawers[0].get(), lines->drawers[1].get(),
                                                           boxes->drawers[0].get(), boxes->drawers[1].get(),
                                                           frame->hi.get()}) {
        node->draw(context);
        const scenetest::DeviceSnapshot after(device());
        EXPECT_TRUE(after == before) << before.Diff(after);
    }
    EXPECT_GT(device().Count("DrawIndexedPrimitiveUP"), 0u);
    frame->lo->draw(context);
    scenetest::DeviceSnapshot after(device());
    EXPECT_EQ(after.renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_LESSEQUAL)) << "the first drawer leaves it";
    after.renderStates[D3DRS_ZFUNC] = D3DCMP_ALWAYS;
    EXPECT_TRUE(after == before) << before.Diff(after);
}

} // namespace overlays_test
