// Blob shadows on the recording device: one draw per layer frame, the fog fade of each vertex's alpha,
// empty and broken meshes.
#include "app/D3DApplication.h"
#include "scene/has_3d.h"
#include "scene/shadow.h"
#include "tests/support/scene/SceneFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace shadow_test {

namespace {

using namespace quillon;
using core::ROUND_SHADOW::shadow_t;
using core::SHADOW::shadow_vertex_t;

struct no_texture : graphic::texture_t {
    void acquire() override {}
};

class Shadow : public scenetest::FakeDeviceTest {
  public:
    void SetUp() override {
        FakeDeviceTest::SetUp();
        shadow = std::make_shared<shadow_t>(std::make_shared<no_texture>());
        D3DApplication::Get()->eye = D3DXVECTOR3(0, 0, 0);
    }
    // A triangle of three vertices on the z axis at these distances from the eye, alpha 200.
    void Fill(float a, float b, float c) {
        for (float z : {a, b, c})
            shadow->vertices.push_back(shadow_vertex_t{{0.0f, 0.0f, z, 0xC8404040u}, 0.0f, 0.0f});
        for (uint16_t i : {0, 1, 2})
            shadow->indices.push_back((uint16_t)(shadow->vertices.size() - 3 + i));
    }
    render::param_t Param(int32_t frame, uint8_t fog = 0) {
        return render::param_t{nullptr, 0, frame, fog, 0};
    }
    std::vector<uint32_t> DrawnAlphas() {
        std::vector<uint32_t> out;
        const auto& bytes = device().lastVertices;
        for (size_t i = 0; i + 24 <= bytes.size(); i += 24) {
            shadow_vertex_t v;
            std::memcpy(&v, bytes.data() + i, 24);
            out.push_back(v.diffuse >> 24);
        }
        return out;
    }
    std::shared_ptr<shadow_t> shadow;
};

TEST_F(Shadow, LinearVertexFogFadesEachVertexByItsDistance) {
    device().renderStates[D3DRS_FOGVERTEXMODE] = D3DFOG_LINEAR;
    device().renderStates[D3DRS_FOGSTART] = std::bit_cast<DWORD>(100.0f);
    device().renderStates[D3DRS_FOGEND] = std::bit_cast<DWORD>(200.0f);
    device().renderStates[D3DRS_FOGENABLE] = TRUE;
    Fill(150.0f, 50.0f, 250.0f);
    shadow->draw(Param(1, 1));
    EXPECT_TRUE(device().Called("DrawIndexedPrimitiveUP(4, 0, 3, 1, 101, 24)"));
    EXPECT_EQ(DrawnAlphas(), (std::vector<uint32_t>{100, 200, 0}));
    EXPECT_TRUE(device().Called("SetRenderState(" + std::to_string(D3DRS_FOGENABLE) + ", 0)"));
    EXPECT_EQ(device().renderStates[D3DRS_FOGENABLE], (DWORD)TRUE) << "fog back on after the shadow";
    EXPECT_EQ(device().fvf, 0u) << "the vertex format is put back";

    Fill(150.0f, 50.0f, 250.0f);
    shadow->draw(Param(2, 0));
    EXPECT_EQ(DrawnAlphas(), (std::vector<uint32_t>{200, 200, 200})) << "the layer's fog flag is off";
}

TEST_F(Shadow, AMeshDrawsOncePerLayerFrameAndEmptiesAfterEveryCall) {
    Fill(1, 2, 3);
    shadow->draw(Param(5));
    EXPECT_TRUE(shadow->vertices.empty());
    EXPECT_TRUE(shadow->indices.empty());
    Fill(1, 2, 3);
    device().ClearCalls();
    shadow->draw(Param(5));
    EXPECT_EQ(device().Count("DrawIndexedPrimitiveUP"), 0u) << "the same frame: nothing drawn";
    EXPECT_TRUE(shadow->indices.empty()) << "but the geometry is emptied";
    shadow->draw(Param(6));
    EXPECT_EQ(shadow->draw_count, 2) << "an empty mesh only counts the call";
    EXPECT_EQ(device().Count("DrawIndexedPrimitiveUP"), 0u);
}

TEST_F(Shadow, TheLayersShadowPassDrawsAMeshListedTwiceOnceAndForgetsExpiredOnes) {
    core::has_3d_t layer;
    layer.impl->shadows.push_back(shadow);
    layer.impl->shadows.push_back(shadow);
    auto gone = std::make_shared<shadow_t>(std::make_shared<no_texture>());
    layer.impl->shadows.push_back(gone);
    gone.reset();
    Fill(1, 2, 3);
    layer.impl->draw_shadows(Param(9));
    EXPECT_EQ(device().Count("DrawIndexedPrimitiveUP"), 1u);
    EXPECT_EQ(layer.impl->shadows.size(), 2u);
    EXPECT_EQ(device().renderStates[D3DRS_BLENDOP], 0u) << "the subtractive blend is restored";
}

TEST_F(Shadow, AnIndexBeyondTheVerticesIsNotDrawnAndLoggedOnce) {
    core::SHADOW::forget_logged_faults_for_testing(); // as in a run that met no such mesh yet
    testsupport::LogCapture log;
    for (int round = 0; round < 2; ++round) {
        Fill(1, 2, 3);
        shadow->indices.back() = 3;
        shadow->draw(Param(10 + round));
        EXPECT_TRUE(shadow->indices.empty());
    }
    EXPECT_EQ(device().Count("DrawIndexedPrimitiveUP"), 0u);
    const std::string& text = log.text();
    const size_t first = text.find("beyond the 3 vertices");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("beyond the 3 vertices", first + 1), std::string::npos) << "logged once";
    Fill(1, 2, 3);
    shadow->indices.push_back(0); // four indices: one triangle
    shadow->draw(Param(20));
    EXPECT_TRUE(device().Called("DrawIndexedPrimitiveUP(4, 0, 3, 1, 101, 24)"));
}

} // namespace

} // namespace shadow_test
