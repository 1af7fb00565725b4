// The camp's background on the headless GL device: a generated 1280 x 720 picture covers the screen texel
// for pixel.
#include "camp/facilities.h"
#include "camp/holder3d.h"
#include "camp/system_t.h"
#include "data/CampIo.h"
#include "qlib/FileName.h"
#include "scene/graphic_records.h"
#include "scene/system_hooks.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace CampBackground_gl_test {

namespace {

using namespace quillon;

struct background_facility_t : camp::facilitator_t, camp::has_bg_name_t {
    void start(camp::system_t&) override {}
    std::u16string bg_name() const override { return u"camp\\bg_camp"; }
};

uint32_t PatternAt(uint32_t x, uint32_t y) {
    return 0xFF000000u | (((x * 7 + y * 3) & 0xFF) << 16) | (((x ^ y) & 0xFF) << 8) |
           ((x / 5 + y / 3) & 0xFF);
}

class CampBackgroundGl : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        scene_system::hooks().play_sound = [](const WCHAR*) {};
    }
    void TearDown() override {
        scene_system::reset_hooks();
        GlDeviceTest::TearDown();
    }
    testsupport::TempDir folder;
};

TEST_F(CampBackgroundGl, TheBackgroundCoversTheScreenTexelForPixel) {
    std::vector<uint32_t> pattern(1280 * 720);
    for (uint32_t y = 0; y < 720; ++y)
        for (uint32_t x = 0; x < 1280; ++x)
            pattern[y * 1280 + x] = PatternAt(x, y);
    folder.write("bmp/camp/bg_camp.png",
                 imagefixtures::PictureFile(d3dxpic::FileKind::Png, 1280, 720, pattern));
    setenv("VELMORRA_PROGRAM_DIR", folder.path().c_str(), 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");

    auto system = pre_shared::make_pre_shared<camp::system_t>(camp::system_t::setup_t{
        std::make_shared<background_facility_t>(), std::make_shared<camp::camp_io_t>()});
    auto view = std::static_pointer_cast<camp::holder3d_view_t>(camp::make_holder3d(system.get()));
    ASSERT_TRUE(view->background);
    EXPECT_EQ(view->background->pictureWidth(), 1280u);
    // Texture coordinates run to the picture's share of the texture (all of it here: the loader keeps the
    // picture's own sides).
    EXPECT_FLOAT_EQ(view->vertices[2].u,
                    float(view->background->pictureWidth()) / float(view->background->width()));

    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    graphic::draw_context_t root(graphic::identity_matrix());
    view->draw(root);
    d->EndScene();

    const std::vector<uint32_t> drawn = Region(0, 0, 1280, 720);
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        if (drawn[i] != pattern[i] && wrong++ == 0)
            first = i;
    EXPECT_EQ(wrong, 0u) << "first at " << first % 1280 << "," << first / 1280 << ": 0x" << std::hex
                         << drawn[first] << " != 0x" << pattern[first];
    unsetenv("VELMORRA_PROGRAM_DIR");
}

} // namespace

} // namespace CampBackground_gl_test
