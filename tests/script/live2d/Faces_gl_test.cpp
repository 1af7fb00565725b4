// The message window's face picture: loaded beside the text on the chosen side, removed by "*" names and
// missing pictures, and slid in from outside the interface while the window fades in.
#include "app/D3DPlane.h"
#include "app/ImageCache.h"
#include "script/ScenarioFlags.h"
#include "script/live2d/Faces.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioState.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "app/D3DApplication.h"
#include "tests/support/script/ScenarioFixture.h"

namespace Faces_gl_test {

namespace {

class FacesTest : public scripttest::ScenarioFixture {
  protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        folder.Picture("bmp/face/mirelle.png", 40, 60, 0xFF20C040);
        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, true);
        DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_EQ(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK)
            << "headless OpenGL device unavailable";
    }
    void TearDown() override {
        for (MessageWindow& w : scenario::messageWindows) {
            if (w.facePlane) {
                w.facePlane->Release();
                w.facePlane = nullptr;
            }
        }
        scenario::faceRight = 0;
        scenario::messageFadeTimer = 0;
        D3DApplication::Release();
        ScenarioFixture::TearDown();
    }
    testsupport::ProgramFolder folder;
};

TEST_F(FacesTest, TheFaceSitsAtTheInterfaceCornerOfItsSide) {
    const RECT rect = scenario::InterfaceRect();
    live2d::SetFace(u"mirelle");
    D3DPlane* face = scenario::CurrentWindow().facePlane;
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->width, 40);
    EXPECT_EQ(face->pivotX, 0.0f);
    EXPECT_EQ(face->pivotY, 60.0f); // anchored at its bottom-left corner
    EXPECT_EQ(face->x, (float)rect.left);
    EXPECT_EQ(face->y, (float)rect.bottom);
    EXPECT_EQ(face->flags & D3DPlane::kMirrored, 0u);
    EXPECT_EQ(face->callback, &live2d::FaceDrawCallback);
    EXPECT_EQ(scenario::CurrentWindow().faceOnRight, 0);
    EXPECT_EQ(GetScenarioState().current.face, u"mirelle");

    scenario::faceRight = 1;
    live2d::SetFace(u"mirelle");
    face = scenario::CurrentWindow().facePlane;
    ASSERT_NE(face, nullptr);
    EXPECT_NE(face->flags & D3DPlane::kMirrored, 0u);
    EXPECT_EQ(face->pivotX, 40.0f);
    EXPECT_EQ(face->x, (float)rect.right);
    EXPECT_EQ(scenario::CurrentWindow().faceOnRight, 1);
}

TEST_F(FacesTest, StarNamesEmptyNamesAndMissingPicturesLeaveNoFace) {
    for (const char16_t* name : {u"*mirelle", u"", u"nobody"}) {
        live2d::SetFace(u"mirelle");
        ASSERT_NE(scenario::CurrentWindow().facePlane, nullptr);
        live2d::SetFace(name);
        EXPECT_EQ(scenario::CurrentWindow().facePlane, nullptr);
    }
    live2d::SetFace(nullptr);
    EXPECT_EQ(scenario::CurrentWindow().facePlane, nullptr);
}

TEST_F(FacesTest, TheFaceSlidesInWhileTheWindowFadesIn) {
    const RECT rect = scenario::InterfaceRect();
    live2d::SetFace(u"mirelle");
    MessageWindow& w = scenario::CurrentWindow();
    D3DPlane* face = w.facePlane;
    ASSERT_NE(face, nullptr);
    struct Case {
        int state;
        float timer;
        DWORD alpha;
        float slid; // fraction of the width outside the interface
    };
    for (const Case& c : {Case{2, 0.0f, 255, 0.0f}, Case{2, 0.1f, 128, 0.5f}, Case{2, 0.2f, 0, 1.0f},
                          Case{0, 0.2f, 255, 0.0f}, Case{0, 0.0f, 0, 1.0f}}) {
        w.state = c.state;
        scenario::messageFadeTimer = c.timer;
        EXPECT_EQ(live2d::FaceDrawCallback(face, 0.016, &w), 1);
        EXPECT_EQ(face->color >> 24, c.alpha) << c.state << " " << c.timer;
        EXPECT_NEAR(face->x, rect.left - 40 * c.slid * scenario::InterfaceScale(), 1e-3);
    }
    w.faceOnRight = 1;
    w.state = 2;
    scenario::messageFadeTimer = 0.1f;
    live2d::FaceDrawCallback(face, 0.016, &w);
    EXPECT_NEAR(face->x, rect.right + 20 * scenario::InterfaceScale(), 1e-3);
    w.state = 0;
}

} // namespace

} // namespace Faces_gl_test
