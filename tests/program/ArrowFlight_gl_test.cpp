// An arrow halfway along its flight, drawn on the headless device from the demo's arrow model with its
// ribbon trail and head glows, seen from close by, against a reference picture. The model comes through the
// program's effect graphics services; its texture and the effect textures are plain pictures of our own.
#include "effects/Beam.h"
#include "effects/Effect.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectView.h"
#include "effects/catalog/Arrow.h"
#include "program/EffectGraphicsServices.h"
#include "qlib/Xorshift.h"
#include "tests/support/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace ArrowFlight_gl_test {

namespace {

// A soft white disc shaped by alpha, or for the ribbon a band across u.
std::vector<uint32_t> Shape(const std::string& name, uint32_t size) {
    std::vector<uint32_t> argb(size * size);
    const float r = (float)size / 2;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = ((float)x + 0.5f - r) / r, dy = ((float)y + 0.5f - r) / r;
            float a = std::max(0.0f, 1 - std::hypot(dx, dy));
            if (name.rfind("beam", 0) == 0)
                a = std::max(0.0f, 1 - std::fabs(dy));
            argb[y * size + x] = ((uint32_t)(std::min(1.0f, a) * 255) << 24) | 0xFFFFFF;
        }
    return argb;
}

class ArrowFlightGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        for (const char* name : {"beam_02", "shine_00", "ball_02", "cross_00"})
            folder.Write(std::string("bmp/effect/") + name + ".png",
                         imagefixtures::PictureFile(d3dxpic::FileKind::Png, 32, 32, Shape(name, 32),
                                                    d3dxpic::PixelFormat::A8R8G8B8));
        // The model's picture: one plain green, apart from every glow's colour.
        folder.Write("mesh/obj/arrow01.png",
                     imagefixtures::PictureFile(d3dxpic::FileKind::Png, 8, 8,
                                                std::vector<uint32_t>(64, 0xFF30D040u),
                                                d3dxpic::PixelFormat::A8R8G8B8));
        std::ifstream file(std::string(VELMORRA_DEMO_DIR) + "/mesh/obj/arrow01.x", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        folder.Write("mesh/obj/arrow01.x", text.str());
        EffectGlTest::SetUp();
        program::InstallEffectGraphicsServices();
        quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
    }
    void TearDown() override {
        EffectGlTest::TearDown();
        SetEffectGraphics(nullptr);
    }
    testsupport::ProgramFolder folder;
};

TEST_F(ArrowFlightGl, HalfwayAlongItsArcFromClose) {
    // The camera five units off the path, looking across it: the arrow, twice its model's
    // size, spans most of the picture with its trail behind it on the left.
    const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
    app()->SetView(&eye, &at, &up);
    CEffectView::Get()->Update();
    const D3DXVECTOR3 start(-12, -1.5f, 5), middle(-1.5f, 0, 5), target(9, -1.5f, 5);
    auto* arrow = new efEffect::CArrow(&start, &middle, &target, 2.0f, 0.3f, 0, 0, 0, 0, 1.0);
    EffectRef<efEffect::CArrow> held(arrow);
    ASSERT_NE(arrow->model, nullptr) << "the demo arrow loads through the graphics services";
    CEffect::UpdateAll(0);
    for (int i = 0; i < 10; ++i)
        CEffect::UpdateAll(0.05);
    ASSERT_TRUE(held);
    ASSERT_NE(arrow->trail, nullptr);
    EXPECT_GT(arrow->trail->PointCount(), 10);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    EXPECT_EQ(device()->BeginScene(), S_OK);
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    CEffect::DrawLayer(5, -1);
    device()->EndScene();
    const std::vector<uint32_t> pixels = ReadBack();
    int model = 0, lit = 0;
    for (uint32_t p : pixels) {
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        lit += (p & 0xFFFFFF) != 0;
        model += g > 100 && g > r + 60 && g > b + 60;
    }
    EXPECT_GT(model, 40) << "the model's shaft, head and fins in their picture's green";
    EXPECT_GT(lit, model + 100) << "the ribbon trail and the glows behind the model";
    testsupport::ExpectGolden("program", "arrow_in_flight_0.5s.png", pixels, kSize, kSize);
}

} // namespace

} // namespace ArrowFlight_gl_test
