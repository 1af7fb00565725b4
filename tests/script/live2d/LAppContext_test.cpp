// The process-wide side without a device: the aligned allocator, the render-texture size, the release list,
// the scenario reset and the placement maths of drawing and hit areas.
#include "Live2DTestModel.h"

#include "app/MainWindow.h"
#include "app/Startup.h"

#include <cmath>
#include <cstring>

namespace LAppContext_test {

namespace {

using namespace live2dtest;

TEST(LAppAllocatorTest, AlignedBlocksKeepTheirRawBlockInThePointerSlotBefore) {
    LAppAllocator allocator;
    for (uint32_t alignment : {16u, 64u, 1u, 8u}) {
        void* p = allocator.AllocateAligned(100, alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        void* raw = static_cast<void**>(p)[-1];
        EXPECT_LE(static_cast<uint8_t*>(raw) + sizeof(void*), static_cast<uint8_t*>(p));
        EXPECT_LT(static_cast<uint8_t*>(p), static_cast<uint8_t*>(raw) + sizeof(void*) + alignment);
        std::memset(p, 0xAB, 100); // the whole block is usable (ASan checks)
        allocator.DeallocateAligned(p);
    }
    allocator.DeallocateAligned(nullptr);
}

struct ScreenSizeCase {
    int width, height, texture;
};

TEST(LAppContextTest, RenderTextureIsThePowerOfTwoFrom2048ThatHoldsTheClient) {
    const ScreenState saved = g_screen;
    for (const ScreenSizeCase& c : {ScreenSizeCase{1280, 720, 2048}, ScreenSizeCase{1920, 1080, 2048},
                                    ScreenSizeCase{2560, 1440, 4096}, ScreenSizeCase{1080, 2050, 4096}}) {
        g_screen.width = c.width;
        g_screen.height = c.height;
        LAppContext::ForgetRenderTextureSize();
        int w = 0, h = 0;
        LAppContext::GetRenderTextureSize(&w, &h);
        EXPECT_EQ(w, c.texture) << c.width;
        EXPECT_EQ(h, c.texture) << c.width;
    }
    LAppContext::SetRenderTextureSize(1920, 1080); // a frame made at the client size replaces it
    int w = 0, h = 0;
    LAppContext::GetRenderTextureSize(&w, &h);
    EXPECT_EQ(w, 1920);
    LAppContext::ForgetRenderTextureSize();
    g_screen = saved;
}

class ContextModelTest : public Live2DModelTest {
  protected:
    void SetUp() override {
        Live2DModelTest::SetUp();
        Write("idle.motion3.json", HoldMotion("ParamA", 1.0f, 1.0f));
        motions = R"({"Idle": [{"File": "idle.motion3.json"}]})";
    }
    std::string motions;
};

TEST_F(ContextModelTest, AReleasedModelIsDeletedTwoFramesLater) {
    LAppModel* model = Load(Settings(motions));
    ASSERT_NE(model, nullptr);
    LAppLive2DManager* manager = LAppLive2DManager::Instance();
    manager->ReleaseAllModels();
    EXPECT_TRUE(model->released);
    EXPECT_TRUE(manager->models.empty());
    manager->ReleaseAllModels(); // nothing more to release
    ASSERT_EQ(manager->releaseList.size(), 1u);
    manager->WalkReleaseList(); // frame n + 1
    ASSERT_EQ(manager->releaseList.size(), 1u);
    EXPECT_EQ(manager->releaseList[0].frames, 1);
    manager->WalkReleaseList(); // frame n + 2: deleted
    EXPECT_TRUE(manager->releaseList.empty());
}

TEST_F(ContextModelTest, ScenarioResetPutsTheClockBackAndReleasesEveryModel) {
    LAppModel* model = Load(Settings(motions));
    ASSERT_NE(model, nullptr);
    model->SetMotionGroup("Idle", 2);
    ASSERT_NE(live2dClock, nullptr);
    live2d::AdvanceLive2D(0.001); // below 2 ms: kept for later
    EXPECT_FLOAT_EQ(model->userTime, 0.0f);
    live2d::AdvanceLive2D(0.001);
    EXPECT_NEAR(model->userTime, 0.002f, 1e-6f);
    live2dClock->speed = 3.0;
    live2d::AdvanceLive2D(0.001); // 3 ms of model time
    EXPECT_NEAR(model->userTime, 0.005f, 1e-6f);
    live2dClock->speed = 0.0; // the clock at 0 freezes every model
    live2d::AdvanceLive2D(1.0);
    EXPECT_NEAR(model->userTime, 0.005f, 1e-6f);
    live2d::ResetLive2DScene();
    EXPECT_EQ(live2dClock->speed, 1.0);
    EXPECT_EQ(live2dClock->accumulated, 0.0);
    EXPECT_TRUE(model->released);
    EXPECT_TRUE(LAppContext::Instance()->screen->needsRebuild);
    EXPECT_EQ(LAppLive2DManager::Instance()->releaseList.size(), 1u);
}

// The client is the interface (1280 x 720): R = 1, B = 0.5625 view units.
class PlacementTest : public ContextModelTest {
  protected:
    void SetUp() override {
        savedScreen = g_screen;
        savedPicture = g_picture;
        g_screen.width = 1280;
        g_screen.height = 720;
        g_picture.rect = RECT{0, 0, 1280, 720};
        ContextModelTest::SetUp();
        model = Load(Settings(motions));
        ASSERT_NE(model, nullptr);
        model->SetMotionGroup("Idle", 2);
    }
    void TearDown() override {
        ContextModelTest::TearDown();
        g_screen = savedScreen;
        g_picture = savedPicture;
    }
    // Where a model point lands in client pixels through the screen matrix.
    void Project(float mx, float my, float* px, float* py) {
        float m[16];
        model->BuildScreenMatrix(m);
        const float vx = m[0] * mx + m[4] * my + m[12], vy = m[1] * mx + m[5] * my + m[13];
        *px = (vx + 1.0f) * 640.0f;
        *py = (0.5625f - vy) / 1.125f * 720.0f;
    }
    ScreenState savedScreen;
    PicturePlacement savedPicture;
    LAppModel* model = nullptr;
};

TEST_F(PlacementTest, ScreenMatrixPutsThePivotOnThePositionAndTurnsCounterClockwise) {
    L2D::CubismModelMatrix* mm = model->GetModelMatrix();
    mm->LoadIdentity(); // one view unit per model unit, origin at the view centre
    float x = 0, y = 0;
    Project(0.0f, 0.0f, &x, &y); // pivot 0, position 0: the origin on the client's top-left corner
    EXPECT_NEAR(x, 0.0f, 1e-3f);
    EXPECT_NEAR(y, 0.0f, 1e-3f);

    model->pivotX = 64.0f; // 0.1 view units right of the origin, 0.1 down
    model->pivotY = 64.0f;
    model->posX = 640.0f;
    model->posY = 360.0f;
    Project(0.1f, -0.1f, &x, &y);
    EXPECT_NEAR(x, 640.0f, 1e-2f);
    EXPECT_NEAR(y, 360.0f, 1e-2f);
    model->rotation = static_cast<float>(M_PI / 2);
    Project(0.2f, -0.1f, &x, &y); // 64 px right of the pivot turns to 64 px above it on screen
    EXPECT_NEAR(x, 640.0f, 1e-2f);
    EXPECT_NEAR(y, 296.0f, 1e-2f);
    model->rotation = 0.0f;
    model->scaleX = 2.0f;
    Project(0.2f, -0.1f, &x, &y);
    EXPECT_NEAR(x, 768.0f, 1e-2f);
}

TEST_F(PlacementTest, HitRectangleIsInClientPixelsWithTheAreasOffsetAndScale) {
    L2D::CubismModelMatrix* mm = model->GetModelMatrix();
    mm->LoadIdentity();
    mm->Scale(1.0f, 1.0f); // the canvas 1 x 2 units (64 x 128 pixels) around the origin
    model->posX = 640.0f;
    model->posY = 360.0f;
    float l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(model->GetHitAreaRect("Body", &l, &t, &r, &b));
    // Canvas x in [-0.5, 0.5] -> 320..960 px; the area's ScaleX 1.2 widens it to 768 px about 640 +
    // OffsetX 10.
    EXPECT_NEAR((l + r) / 2.0f, 650.0f, 1e-2f);
    EXPECT_NEAR(r - l, 768.0f, 1e-2f);
    EXPECT_NEAR(t, 360.0f - 640.0f, 1e-2f); // y in [-1, 1] -> 1280 px tall about the centre
    EXPECT_NEAR(b, 360.0f + 640.0f, 1e-2f);
    EXPECT_FALSE(model->GetHitAreaRect("Head", &l, &t, &r, &b));
    model->GetModel()->SetModelOpacity(0.5f); // a fading model is not hit
    EXPECT_FALSE(model->GetHitAreaRect("Body", &l, &t, &r, &b));
    EXPECT_FALSE(model->HitTestArea("Body", 0.0f, 0.0f));
    model->GetModel()->SetModelOpacity(1.0f);
    EXPECT_TRUE(model->HitTestArea("Body", 0.0f, 0.0f));
    EXPECT_FALSE(model->HitTestArea("Body", 0.6f, 0.0f));
}

} // namespace

} // namespace LAppContext_test
