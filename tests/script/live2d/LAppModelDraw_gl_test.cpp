// A character drawn on the headless device through the shared off-screen frame and the compositing effect:
// its picture at alpha 1 and 0.5, nothing at alpha 0, texture ids, and a device reset.
#include "Live2DTestModel.h"

#include "app/MainWindow.h"
#include "app/Startup.h"
#include "tests/support/scene/GlSceneFixture.h"

namespace LAppModelDraw_gl_test {

namespace {

using namespace live2dtest;

class DrawTest : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        scenetest::GlDeviceTest::SetUp();
        savedScreen = g_screen;
        savedPicture = g_picture;
        g_screen.width = 1280;
        g_screen.height = 720;
        g_picture.rect = RECT{0, 0, 1280, 720};
        folder.Write("model/mirelle/mirelle.moc3", "moc");
        folder.Picture("model/mirelle/mirelle.png", 64, 128, 0xFFFF0000);
        folder.Write("model/mirelle/idle.motion3.json", HoldMotion("ParamA", 1.0f, 1.0f));
        folder.Write("model/mirelle/mirelle.model3.json",
                     R"({"FileReferences": {"Moc": "mirelle.moc3", "Textures": ["mirelle.png"],
                         "Motions": {"Idle": [{"File": "idle.motion3.json"}]}},
                         "HitAreas": [{"Id": "HitAreaBody", "Name": "Body"}]})");
        ASSERT_TRUE(live2d::StartLive2D());
        ASSERT_NE(LAppContext::Instance()->effect, nullptr);
        model = new LAppModel();
        ASSERT_TRUE(model->LoadFromPath(CreateFileName(16, u"mirelle\\mirelle"), 1));
        model->SetMotionGroup("Idle", 2);
    }
    void TearDown() override {
        live2d::StopLive2D();
        g_screen = savedScreen;
        g_picture = savedPicture;
        scenetest::GlDeviceTest::TearDown();
    }
    void Draw() {
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        d->BeginScene();
        live2d::DrawLive2DModels();
        d->EndScene();
    }

    testsupport::ProgramFolder folder;
    ScreenState savedScreen;
    PicturePlacement savedPicture;
    LAppModel* model = nullptr;
};

TEST_F(DrawTest, ThePictureCoversTheCanvasAtTheModelsAlpha) {
    // Placed at (0, 0) the canvas centre sits on the top-left corner: x up to 320 pixels, y up to 640.
    Draw();
    EXPECT_TRUE(scenetest::ColourNear(Pixel(100, 360), 0xFF0000, 2));
    EXPECT_TRUE(scenetest::ColourNear(Pixel(340, 360), 0x0000FF, 2));
    EXPECT_TRUE(scenetest::ColourNear(Pixel(100, 660), 0x0000FF, 2));
    // Centred, the 1 x 2 unit canvas (2 units tall) covers x from 320 to 960 pixels and the whole height.
    model->posX = 640.0f;
    model->posY = 360.0f;
    Draw();
    EXPECT_TRUE(scenetest::ColourNear(Pixel(640, 360), 0xFF0000, 2));
    EXPECT_TRUE(scenetest::ColourNear(Pixel(330, 20), 0xFF0000, 2));
    EXPECT_TRUE(scenetest::ColourNear(Pixel(300, 360), 0x0000FF, 2));
    EXPECT_TRUE(scenetest::ColourNear(Pixel(980, 700), 0x0000FF, 2));

    model->alpha = 0.5f;
    Draw();
    EXPECT_TRUE(scenetest::ColourNear(Pixel(640, 360), 0x800080, 3)) << std::hex << Pixel(640, 360);
    EXPECT_TRUE(scenetest::ColourNear(Pixel(300, 360), 0x0000FF, 2));

    model->alpha = 0.0f;
    Draw();
    EXPECT_TRUE(scenetest::ColourNear(Pixel(640, 360), 0x0000FF, 2));
}

TEST_F(DrawTest, PlacementMovesThePictureAndAReleasedModelDrawsNothing) {
    model->posX = 1280.0f; // the canvas centre on the right edge
    model->posY = 360.0f;
    Draw();
    EXPECT_TRUE(scenetest::ColourNear(Pixel(1200, 360), 0xFF0000, 2));
    EXPECT_TRUE(scenetest::ColourNear(Pixel(640, 360), 0x0000FF, 2));
    // Drawn from a list that still holds it, a released model leaves the frame empty.
    model->released = true;
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    d->BeginScene();
    model->DrawFrame();
    d->EndScene();
    EXPECT_TRUE(scenetest::ColourNear(Pixel(1200, 360), 0x0000FF, 2));
    model->released = false;
}

TEST_F(DrawTest, TextureIdsCountFromOneAndADeviceResetRebuildsTheModel) {
    LAppTextureManager& textures = *LAppContext::Instance()->textureManager;
    ASSERT_EQ(model->boundTextureIds, std::vector<uint64_t>{1});
    EXPECT_EQ(textures.Count(), 1u);
    LAppScreen::OnDeviceReset(0, 0, LAppContext::Instance()->screen.get());
    EXPECT_EQ(textures.Count(), 0u);
    EXPECT_EQ(model->GetRenderer(), nullptr);
    LAppScreen::OnDeviceReset(1, 1, LAppContext::Instance()->screen.get());
    EXPECT_EQ(model->boundTextureIds, std::vector<uint64_t>{2}); // never an id again
    model->posX = 640.0f;
    model->posY = 360.0f;
    Draw();
    EXPECT_TRUE(scenetest::ColourNear(Pixel(640, 360), 0xFF0000, 2));
    auto* second = new LAppModel();
    ASSERT_TRUE(second->LoadFromPath(CreateFileName(16, u"mirelle\\mirelle"), 1));
    EXPECT_EQ(second->boundTextureIds, std::vector<uint64_t>{3});
    EXPECT_EQ(textures.LastId(), 3u);
}

} // namespace

} // namespace LAppModelDraw_gl_test
