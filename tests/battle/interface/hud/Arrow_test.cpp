// The arched arrow on the recording device: the head by length and steepness, the ribbon on the arc, the
// pair order that keeps its face to the camera, its contour, its drawing in pass 7 and its outline across a
// device reset; coinciding ends make nothing.
#include "battle/interface/hud/arrow_t.h"

#include "battle/interface/interface_t.h"
#include "tests/support/battle/HudFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Arrow_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

class ArrowTest : public battletest::HudTest {
  protected:
    void SetUp() override {
        HudTest::SetUp();
        // Looking down at the ground from 40 units above, the world's z up the screen.
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 40, 0), at(0, 0, 0), up(0, 0, 1);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.785398f, 16.0f / 9.0f, 1.0f, 100.0f);
        device().SetTransform(D3DTS_VIEW, &view);
        device().SetTransform(D3DTS_PROJECTION, &projection);
    }
    static D3DXVECTOR3 Mid(const arrow_t& a, size_t pair) {
        const auto& p = a.front[2 * pair];
        const auto& q = a.front[2 * pair + 1];
        return D3DXVECTOR3((p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2);
    }
};

TEST_F(ArrowTest, TheHeadGrowsShorterWithLengthAndLongerWithASteepEnd) {
    const struct {
        float length, steepness;
        int32_t head;
    } cases[] = {{2, 0, 1},     {5, 0, 14},           {10, 0, 22},          {84, 0, 29},
                 {1000, 0, 29}, {10, 1.5707964f, 27}, {20, 1.5707964f, 29}, {0.001f, 0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(arrow_t::head_index(c.length, c.steepness), c.head) << c.length << " at " << c.steepness;
    // A flat arrow of length 10 has that head.
    arrow_t flat(0xFFFF0000, D3DXVECTOR3(-5, 0, 0), D3DXVECTOR3(5, 0, 0), 0.0f);
    EXPECT_EQ(flat.head, 22);
}

TEST_F(ArrowTest, TheRibbonFollowsTheArcAndKeepsItsFaceToTheCamera) {
    arrow_t straight(0xFFFF0000, D3DXVECTOR3(-10, 0, 2), D3DXVECTOR3(10, 0, 2), 0.0f);
    ASSERT_EQ(straight.front.size(), 64u) << "32 pairs";
    EXPECT_EQ(straight.indices.size(), 180u) << "30 quads: none between the shaft's end and the barbs";
    ASSERT_EQ(straight.outline.size(), 65u);
    EXPECT_EQ(straight.outline.front(), straight.outline.back());
    for (size_t pair = 0; pair < 32; ++pair) {
        const D3DXVECTOR3 m = Mid(straight, pair);
        EXPECT_NEAR(m.y, 0.0f, 1e-3) << "height 0 lies on the line, pair " << pair;
        EXPECT_NEAR(m.z, 2.0f, 1e-3) << pair;
    }
    EXPECT_EQ(straight.fill_colour, 0x7FFF0000u);
    EXPECT_EQ(straight.outline_colour, 0xFF7F0000u);
    EXPECT_EQ(straight.back[5].colour, 0xFF7F0000u);
    EXPECT_EQ(straight.front[5].colour, 0x7FFF0000u);
    // An arc: the middle sample lies height above the line between the ends.
    arrow_t arc(0xFFFF0000, D3DXVECTOR3(-10, 0, 0), D3DXVECTOR3(10, 4, 0), 3.0f);
    EXPECT_NEAR(Mid(arc, 15).y, 2.0f + 3.0f, 0.05f);
    // Along z, the pair order depends on the direction, so the front side stays up.
    arrow_t up(0xFFFF0000, D3DXVECTOR3(0, 0, -10), D3DXVECTOR3(0, 0, 10), 0.0f);
    arrow_t down(0xFFFF0000, D3DXVECTOR3(0, 0, 10), D3DXVECTOR3(0, 0, -10), 0.0f);
    EXPECT_LT(up.front[10].x, up.front[11].x) << "toward +z: the smaller x first";
    EXPECT_GT(down.front[10].x, down.front[11].x) << "toward -z: the larger x first";
}

TEST_F(ArrowTest, CoincidingEndsMakeNothingToDraw) {
    for (const D3DXVECTOR3& to :
         {D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(1, 2, 3.00001f), D3DXVECTOR3(std::nanf(""), 2, 3)}) {
        arrow_t arrow(0xFFFF0000, D3DXVECTOR3(1, 2, 3), to, 1.0f);
        EXPECT_TRUE(arrow.front.empty());
        EXPECT_TRUE(arrow.indices.empty());
        device().ClearCalls();
        arrow.render(render::param_t{nullptr, 7, 0, 0, 0});
        EXPECT_TRUE(device().calls.empty());
    }
}

TEST_F(ArrowTest, ItDrawsInPassSevenOverEverythingAndItsOutlineSurvivesAReset) {
    std::shared_ptr<arrow_t> arrow =
        Presentation().implement->make_arrow(D3DXVECTOR3(-10, 0, 0), D3DXVECTOR3(10, 0, 0), 2.0f);
    ASSERT_TRUE(arrow->line);
    EXPECT_EQ(arrow->fill_colour, 0x7FFF0000u);
    EXPECT_GE(layer->impl->renders.size(), 1u);
    device().ClearCalls();
    arrow->render(render::param_t{nullptr, 6, 0, 0, 0});
    EXPECT_TRUE(device().calls.empty());
    const scenetest::DeviceSnapshot before(device());
    arrow->render(render::param_t{nullptr, 7, 0, 0, 0});
    EXPECT_TRUE(scenetest::DeviceSnapshot(device()) == before) << "every state put back";
    ASSERT_FALSE(device().calls.empty());
    EXPECT_EQ(device().calls.front().rfind("Clear(0, 2,", 0), 0u) << device().calls.front();
    std::vector<std::string> order;
    for (const std::string& call : device().calls)
        if (call.rfind("SetRenderState(22,", 0) == 0 || call.rfind("DrawIndexedPrimitiveUP", 0) == 0)
            order.push_back(call);
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], "SetRenderState(22, 2)") << "clockwise culling for the back";
    EXPECT_EQ(order[1].rfind("DrawIndexedPrimitiveUP(4, 0, 64, 60, 101, 16)", 0), 0u);
    EXPECT_EQ(order[2], "SetRenderState(22, 3)");
    const size_t lines = device().Count("DrawIndexedPrimitiveUP(", ", 102, 20)"); // 32-bit indices
    EXPECT_GE(lines, 1u) << "the outline";
    ASSERT_EQ(D3DApplication::Get()->Reset(nullptr), S_OK);
    device().ClearCalls();
    arrow->render(render::param_t{nullptr, 7, 0, 0, 0});
    EXPECT_EQ(device().Count("DrawIndexedPrimitiveUP(", ", 102, 20)"), lines)
        << "the outline still draws after the reset";
}

} // namespace

} // namespace Arrow_test
