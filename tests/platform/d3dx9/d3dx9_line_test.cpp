// D3DX lines without GL: strip expansion (bands, feather, mitres, thin lines) and the line object's state
// handling on the recording device.
#include "platform/d3dx9/d3dx9line.h"

#include "tests/support/platform/FakeDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3dx9_line_test {

namespace {

using d3dxline::ScreenVertex;
using d3dxline::StripPoint;

// The corners of the strip's triangles, in drawing order (the shared vertices looked up through the indices).
std::vector<ScreenVertex> Expand(std::vector<StripPoint> points, float width, bool antialias,
                                 D3DCOLOR color = 0xFF102030) {
    std::vector<ScreenVertex> vertices;
    std::vector<uint32_t> indices;
    d3dxline::ExpandStrip(points.data(), points.size(), width, antialias, color, &vertices, &indices);
    EXPECT_EQ(indices.size() % 3, 0u);
    std::vector<ScreenVertex> corners;
    for (uint32_t i : indices)
        corners.push_back(vertices.at(i));
    return corners;
}

bool Same(const ScreenVertex& a, const ScreenVertex& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(LineStrip, BandsAcrossTheLineCarryTheFeather) {
    // A horizontal 3-pixel line: feather 0.5 inside and outside the edge, full alpha over +-1.
    auto v = Expand({{0, 10, 0, 1}, {20, 10, 0, 1}}, 3.0f, true);
    ASSERT_EQ(v.size(), 18u); // three bands of two triangles
    float lowest = 1e9f, highest = -1e9f;
    for (const ScreenVertex& p : v) {
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
        const bool edge = std::fabs(std::fabs(p.y - 10) - 2.0f) < 1e-5f;
        const bool core = std::fabs(std::fabs(p.y - 10) - 1.0f) < 1e-5f;
        EXPECT_TRUE(edge || core) << p.y;
        EXPECT_EQ(p.color, edge ? 0x00102030u : 0xFF102030u) << p.y;
    }
    EXPECT_EQ(lowest, 8.0f);
    EXPECT_EQ(highest, 12.0f);

    // Without anti-aliasing one band of the plain width.
    v = Expand({{0, 10, 0, 1}, {20, 10, 0, 1}}, 3.0f, false);
    ASSERT_EQ(v.size(), 6u);
    for (const ScreenVertex& p : v)
        EXPECT_EQ(std::fabs(p.y - 10), 1.5f);
}

TEST(LineStrip, ThinLinesFadeAndDegenerateSegmentsAreSkipped) {
    auto v = Expand({{0, 0, 0, 1}, {10, 0, 0, 1}}, 0.5f, true, 0xFFFFFFFF);
    ASSERT_EQ(v.size(), 12u); // no core band
    EXPECT_EQ(v[2].color >> 24, 128u);
    EXPECT_TRUE(Expand({{5, 5, 0, 1}, {5, 5, 0, 1}}, 2.0f, true).empty());
    EXPECT_EQ(Expand({{0, 0, 0, 1}, {0, 0, 0, 1}, {10, 0, 0, 1}}, 1.0f, false).size(), 6u);
    EXPECT_TRUE(Expand({{0, 0, 0, 1}}, 2.0f, true).empty());
}

TEST(LineStrip, StripAfterStripGrowsTheSetByDoubling) {
    // A grid's 4,000 cell edges gathered into one set: its storage moves 20 times at most, not once a strip
    // (which copied everything gathered so far each time). Each strip's indices count from the set's start.
    std::vector<ScreenVertex> out;
    std::vector<uint32_t> indices;
    int moves = 0, indexMoves = 0;
    for (int i = 0; i < 4000; ++i) {
        const ScreenVertex* before = out.data();
        const uint32_t* indicesBefore = indices.data();
        const StripPoint edge[2] = {{float(i % 70) * 10, float(i / 70) * 10, 0, 1},
                                    {float(i % 70) * 10 + 10, float(i / 70) * 10, 0, 1}};
        d3dxline::ExpandStrip(edge, 2, 1.0f, true, 0xFFFFFFFF, &out, &indices);
        moves += out.data() != before;
        indexMoves += indices.data() != indicesBefore;
    }
    ASSERT_EQ(out.size(), 4000u * 6u); // three edges across each end
    ASSERT_EQ(indices.size(), 4000u * 12u);
    EXPECT_LE(moves, 20);
    EXPECT_LE(indexMoves, 20);
    EXPECT_EQ(indices[12 * 3999], 6u * 3999u);
    EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 6u * 4000u - 1u);
}

TEST(LineStrip, TrianglesShareTheirCornersWithinASegmentAndAtMitredJoins) {
    struct Case {
        const char* name;
        std::vector<StripPoint> points;
        float width;
        bool antialias;
        size_t vertices, triangles;
    };
    const Case cases[] = {
        {"one segment, three bands", {{0, 10, 0, 1}, {20, 10, 0, 1}}, 3.0f, true, 8, 6},
        {"one segment, one band", {{0, 10, 0, 1}, {20, 10, 0, 1}}, 3.0f, false, 4, 2},
        {"a right angle: one row at the join",
         {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}},
         2.0f,
         true,
         12,
         12},
        {"a turn too sharp for a mitre: a row for each side",
         {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 1, 0, 1}},
         2.0f,
         true,
         16,
         12},
        {"four segments, two mitred joins and a sharp one",
         {{0, 0, 0, 1}, {10, 0, 0, 1}, {20, 5, 0, 1}, {30, 0, 0, 1}, {20, 1, 0, 1}},
         1.0f,
         false,
         2 * 6,
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScreenVertex> vertices;
        std::vector<uint32_t> indices;
        d3dxline::ExpandStrip(c.points.data(), c.points.size(), c.width, c.antialias, 0xFF102030, &vertices,
                              &indices);
        EXPECT_EQ(vertices.size(), c.vertices);
        ASSERT_EQ(indices.size(), c.triangles * 3);
        std::vector<bool> used(vertices.size());
        for (uint32_t i : indices)
            used.at(i) = true;
        EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << "every vertex is a corner";
        // No two vertices are equal: a corner is never given twice.
        for (size_t a = 0; a < vertices.size(); ++a)
            for (size_t b = a + 1; b < vertices.size(); ++b)
                EXPECT_FALSE(Same(vertices[a], vertices[b])) << a << " and " << b;
    }
}

TEST(LineStrip, MitredJoinsKeepTheWidthAlongBothSegments) {
    // A right angle: the join's outer corner lies at (half, -half) from the corner point.
    auto v = Expand({{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}}, 2.0f, false);
    ASSERT_EQ(v.size(), 12u);
    bool found = false;
    for (const ScreenVertex& p : v)
        if (std::fabs(p.x - 9.0f) < 1e-5f && std::fabs(p.y - 1.0f) < 1e-5f)
            found = true;
    EXPECT_TRUE(found);
}

TEST(LineObject, DrawsOneBatchPerBeginEndAndRestoresWhatItChanged) {
    testsupport::FakeDevice d;
    d.SetFVF(0x142);
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    ID3DXLine* line = nullptr;
    ASSERT_EQ(D3DXCreateLine(&d, &line), S_OK);
    line->SetWidth(2.0f);
    line->SetAntialias(TRUE);
    const D3DXVECTOR2 a[2] = {{0, 0}, {10, 0}}, b[3] = {{0, 5}, {10, 5}, {10, 15}};
    d.ClearCalls();
    ASSERT_EQ(line->Begin(), S_OK);
    line->Draw(a, 2, 0xFFFFFFFF);
    line->Draw(b, 3, 0xFF00FF00);
    EXPECT_EQ(d.Count("DrawIndexedPrimitiveUP"), 0u);
    ASSERT_EQ(line->End(), S_OK);
    // Eight vertices for the first strip, twelve for the second (its mitred join a row of its own), and the
    // triangles of three bands along three segments; 32-bit indices (102).
    EXPECT_EQ(d.Count("DrawIndexedPrimitiveUP(4, 0, 20, 18, 102, 20)"), 1u);
    EXPECT_EQ(d.Count("DrawPrimitiveUP"), 0u);
    EXPECT_EQ(d.lastStride, 20u);
    EXPECT_EQ(d.lastVertices.size(), 20u * 20);
    EXPECT_EQ(d.fvf, 0x142u);
    EXPECT_EQ(d.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CW));
    EXPECT_EQ(d.stageStates[(std::pair<DWORD, DWORD>{0, D3DTSS_COLOROP})], DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(line->End(), D3DERR_INVALIDCALL);

    // Draw outside Begin/End draws at once and still puts everything back.
    d.ClearCalls();
    line->Draw(a, 2, 0xFFFFFFFF);
    EXPECT_EQ(d.Count("DrawIndexedPrimitiveUP"), 1u);
    EXPECT_EQ(d.fvf, 0x142u);
    EXPECT_EQ(line->OnLostDevice(), S_OK);
    EXPECT_EQ(line->OnResetDevice(), S_OK);
    EXPECT_EQ(line->Release(), 0u);
}

TEST(LineObject, TransformedStripsProjectThroughTheViewportAndCutBehindTheCamera) {
    testsupport::FakeDevice d;
    ID3DXLine* line = nullptr;
    ASSERT_EQ(D3DXCreateLine(&d, &line), S_OK);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Clip space straight: x -1..1 covers the 1280-pixel viewport.
    const D3DXVECTOR3 points[2] = {{-1, 0, 0.5f}, {1, 0, 0.5f}};
    ASSERT_EQ(line->DrawTransform(points, 2, &identity, 0xFFFFFFFF), S_OK);
    std::vector<ScreenVertex> v(d.lastVertices.size() / sizeof(ScreenVertex));
    std::memcpy(v.data(), d.lastVertices.data(), v.size() * sizeof(ScreenVertex));
    ASSERT_EQ(v.size(), 4u); // a row of two edges across each end
    EXPECT_FLOAT_EQ(v[0].x, -0.5f);
    EXPECT_FLOAT_EQ(v[2].x, 1279.5f);
    EXPECT_FLOAT_EQ(v[0].z, 0.5f);

    D3DXMATRIX flip = identity;
    flip._44 = 0; // w = 0 + x: the first point lies behind
    flip._14 = 1;
    d.ClearCalls();
    const D3DXVECTOR3 behind[2] = {{-1, 0, 0}, {1, 0, 0}};
    line->DrawTransform(behind, 2, &flip, 0xFFFFFFFF);
    EXPECT_EQ(d.Count("DrawIndexedPrimitiveUP"), 0u);
    line->Release();
}

} // namespace

} // namespace d3dx9_line_test
