// A scene core and its 3D layer on the headless GL device: the overlay's half-black panel over the drawn
// scene, and the demo's blob shadow subtracted from the ground by its alpha.
#include "app/D3DApplication.h"
#include "app/Process.h"
#include "app/WndProc.h"
#include "platform/d3dx9/PictureCodec.h"
#include "qlib/FileName.h"
#include "scene/core.h"
#include "scene/has_3d.h"
#include "scene/shadow.h"
#include "scene/system_hooks.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace core_gl_test {

namespace {

using namespace quillon;

struct plain_core : core::core_t {
    explicit plain_core(const std::shared_ptr<plain_core>& self) : core::core_t(self, nullptr, nullptr) {}
};

// Fills the whole screen with one colour before the other nodes.
struct fill_node : draw::node_t {
    explicit fill_node(D3DCOLOR colour) : draw::node_t(draw::priority_id(-5), 0.0f), colour(colour) {}
    void draw(const graphic::draw_context_t&) override { D3D_ColorFill(nullptr, colour); }
    D3DCOLOR colour;
};

class SceneGl : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        scene_system::hooks().play_sound = [](const WCHAR*) {};
    }
    void TearDown() override {
        scene_system::reset_hooks();
        GlDeviceTest::TearDown();
    }
};

bool Near(uint32_t actual, uint32_t expected) {
    return scenetest::ColourNear(actual, expected);
}

TEST_F(SceneGl, TheOverlayPanelDarkensTheBottomOfTheLayoutAreaByHalf) {
    CProcess body("Battle");
    auto core = pre_shared::make_pre_shared<plain_core>();
    auto fill = core->drawers->weak_list_push_pruned(std::make_shared<fill_node>(0xFF808080));
    auto lines = core->overlay->raw_push([](basic_string_t<WCHAR>& s) { s = u"x"; });
    auto more = core->overlay->raw_push([](basic_string_t<WCHAR>& s) { s = u"y"; });
    std::strcpy(g_wnd.typed, "pinvoleth");
    core->overlay->implement->on = true;
    for (auto& [key, element] : core->overlay->implement->elements)
        element.lock()->apply(true);
    d->BeginScene();
    core->draw(&body);
    d->EndScene();
    EXPECT_TRUE(Near(Pixel(1200, 700), 0x404040)) << std::hex << Pixel(1200, 700);
    EXPECT_TRUE(Near(Pixel(1200, 691), 0x404040)) << "two lines: the panel's top edge at 690.5";
    EXPECT_TRUE(Near(Pixel(1200, 690), 0x808080)) << std::hex << Pixel(1200, 690);
    EXPECT_TRUE(Near(Pixel(1200, 600), 0x808080));
    IsTypedWord(nullptr);
}

TEST_F(SceneGl, TheBlobShadowSubtractsItsAlphaFromTheGround) {
    const std::string game = VELMORRA_GAME_DIR;
    setenv("VELMORRA_PROGRAM_DIR", game.c_str(), 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    std::ifstream file(game + "/bmp/battle/shadow.png", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    d3dxpic::Picture picture;
    std::string error;
    ASSERT_TRUE(d3dxpic::DecodePicture(bytes.data(), bytes.size(), &picture, &error)) << error;
    ASSERT_EQ(picture.width, 64u);
    std::vector<uint32_t> texels(64 * 64);
    ASSERT_TRUE(d3dxpic::ReadArgb(picture.format, picture.Level(0, 0),
                                  d3dxpic::RowPitch(*d3dxpic::FindPixelFormat(picture.format), 64), 64, 64,
                                  texels.data()));

    // A pixel-exact orthographic view: vertex (x, y) lands on pixel (x + 0.5, y + 0.5).
    D3DXMATRIX identity, ortho;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixOrthoOffCenterLH(&ortho, -0.5f, 1279.5f, 719.5f, -0.5f, 0.0f, 1.0f);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &ortho);
    auto shadow = std::make_shared<core::ROUND_SHADOW::shadow_t>(); // "battle\shadow", one mip level
    const float x0 = 100.0f - 0.5f, y0 = 200.0f - 0.5f;
    const D3DCOLOR white = 0xFFFFFFFF;
    shadow->vertices = {{{x0, y0, 0.5f, white}, 0.0f, 0.0f},
                        {{x0 + 64, y0, 0.5f, white}, 1.0f, 0.0f},
                        {{x0, y0 + 64, 0.5f, white}, 0.0f, 1.0f},
                        {{x0 + 64, y0 + 64, 0.5f, white}, 1.0f, 1.0f}};
    shadow->indices = {0, 1, 2, 2, 1, 3};
    core::has_3d_t layer;
    layer.impl->shadows.push_back(shadow);
    const uint32_t ground = 0xC0A080;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000 | ground, 1.0f, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->BeginScene();
    layer.impl->draw_shadows(render::param_t{nullptr, 0, 1, 0, 0});
    d->EndScene();
    ASSERT_EQ(shadow->texture->state, 1) << "the blob picture loaded";
    // One read-back of the blob's square and a pixel beyond it on each side.
    const std::vector<uint32_t> drawn = Region(99, 200, 66, 64);
    const auto at = [&](int x, int y) { return drawn[size_t(y - 200) * 66 + size_t(x - 99)] & 0xFFFFFF; };
    int darkened = 0;
    for (int y = 0; y < 64; y += 5)
        for (int x = 0; x < 64; x += 5) {
            const int a = (int)(texels[y * 64 + x] >> 24);
            uint32_t expected = 0;
            for (int shift : {0, 8, 16})
                expected |= (uint32_t)std::max(0, (int)((ground >> shift) & 0xFF) - a) << shift;
            ASSERT_TRUE(Near(at(100 + x, 200 + y), expected))
                << x << "," << y << ": 0x" << std::hex << at(100 + x, 200 + y) << " != 0x" << expected;
            darkened += a > 8;
        }
    EXPECT_GT(darkened, 20);
    EXPECT_EQ(at(99, 200), ground);
    EXPECT_EQ(at(164, 263), ground);
}

} // namespace

} // namespace core_gl_test
