// The script functions of stands and faces without a device: their arguments reach the records, and
// pictures or models that cannot be made leave nothing behind.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "script/api/ScriptApi.h"
#include "script/live2d/StandCommands.h"
#include "script/live2d/Stands.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/SceneObjects.h"
#include "tests/support/script/ScriptFixture.h"

namespace scripttest::ApiStands_test {
namespace {

class ApiStandsTest : public ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        g_screen.width = 1280;
        g_screen.height = 720;
        g_picture = ComputePicturePlacement(1280, 720);
        InstallScriptApi();
        Start({});
    }
    void TearDown() override {
        RemoveObjects(nullptr);
        live2d::ClearStandRecords();
        ScriptFixture::TearDown();
    }
};

TEST_F(ApiStandsTest, TouchAreasReachTheLayersRecord) {
    live2d::lastStandLayer = u"s_ilsa";
    ASSERT_TRUE(Run("_stand_touch('', 'poke', 0.25, -0.5, 40, 20) _stand_touch('s_other', 'nap')"));
    ASSERT_EQ(live2d::layerTouches.size(), 2u);
    const live2d::LayerTouch& t = live2d::layerTouches[0];
    EXPECT_EQ(t.layer, u"s_ilsa");
    ASSERT_EQ(t.areas.size(), 1u);
    EXPECT_EQ(t.areas[0].function, "poke");
    EXPECT_EQ(t.areas[0].x, 320);
    EXPECT_EQ(t.areas[0].y, -360);
    EXPECT_EQ(t.areas[0].w, 40);
    EXPECT_EQ(t.areas[0].h, 20);
    EXPECT_EQ(live2d::layerTouches[1].layer, u"s_other");
}

TEST_F(ApiStandsTest, StandsThatCannotBeMadeLeaveNothing) {
    ASSERT_TRUE(Run("_stand('nobody', 4, 0.5, 'Nobody') _l2d_stand('mirelle', 5, 0.5, 'Mirelle') _stand()"));
    EXPECT_TRUE(SceneObjects().empty());
    EXPECT_TRUE(live2d::l2dStandActions.empty()) << "no Live2D: no look action either";
}

TEST_F(ApiStandsTest, TheSpeakersNameSetsTheNameAndAFaceOnlyWhenItsPictureExists) {
    ASSERT_TRUE(Run("_name('Mirelle')"));
    EXPECT_EQ(scenario::CurrentWindow().speakerName, u"Mirelle");
    EXPECT_EQ(scenario::CurrentWindow().facePlane, nullptr);
    EXPECT_FALSE(log.contains("face")) << log.text();
}

} // namespace
} // namespace scripttest::ApiStands_test
