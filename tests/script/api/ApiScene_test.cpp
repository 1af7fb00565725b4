// The script functions of the ambient scene particles: settings, area, camera and the manager's switches.
#include "effects/Effect.h"
#include "effects/SceneParticles.h"
#include "script/api/ScriptApi.h"
#include "tests/support/script/ScriptFixture.h"

#include <cmath>

namespace scripttest::ApiScene_test {
namespace {

class ApiSceneTest : public ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        InstallScriptApi();
        Start({});
        GetSceneSettings() = SceneSettings();
        GetSceneCamera() = SceneCamera();
    }
    void TearDown() override {
        CEffect::ClearAll();
        GetSceneSettings() = SceneSettings();
        GetSceneCamera() = SceneCamera();
        ScriptFixture::TearDown();
    }
};

TEST_F(ApiSceneTest, SettingsAreaAndCameraReachTheParticles) {
    ASSERT_EQ(Eval("_SceneSetInfo(1.9, 1, 1, 1)"), "");
    const SceneSettings& s = GetSceneSettings();
    EXPECT_EQ(s.kind, 1u) << "the kind is truncated";
    EXPECT_EQ(s.textureName, "firefly");
    EXPECT_EQ(s.halfWidth, 50.0f);
    EXPECT_EQ(s.top, 20.0f);
    EXPECT_EQ(s.bottom, -20.0f);
    Eval("_SceneSetArea(30, 10, -5)");
    EXPECT_EQ(s.halfDepth, 30.0f);
    EXPECT_EQ(s.top, 10.0f);
    EXPECT_EQ(s.bottom, -5.0f);
    Eval("_SceneSetInfo(0, 2, 3, 4, 'snow')");
    EXPECT_EQ(s.textureName, "snow");
    EXPECT_EQ(s.rate, 4.0);
    Eval("_SceneSetInfo(0/0, 1, 1, 1)");
    EXPECT_EQ(s.kind, 0u);

    Eval("_SceneSetCamera(2, 90, 0, 0)");
    const SceneCamera& c = GetSceneCamera();
    EXPECT_EQ(c.blendTime, 2.0);
    EXPECT_NEAR(c.to[0], 1.5707964f, 1e-6f);
    EXPECT_EQ(c.from[0], 0.0f);
    Eval("_SceneSetFov(60)");
    EXPECT_NEAR(c.fieldOfView, 1.0471976f, 1e-6f);
    Eval("_SceneSetFov()");
    EXPECT_EQ(c.fieldOfView, 0.0f);
}

TEST_F(ApiSceneTest, ExecCreatesOneManagerAndReleaseDeletesIt) {
    EXPECT_EQ(Eval("return _SceneIsActive(), _SceneIsVisible()"), "false,false") << "no manager";
    EXPECT_EQ(Eval("_SceneSetActive(true) return _SceneIsActive()"), "false");
    Eval("_SceneSetInfo(5, 1, 1, 1) _SceneExec()");
    CSceneMgr* manager = CSceneMgr::Get();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Eval("return _SceneIsActive(), _SceneIsVisible()"), "true,true");
    EXPECT_EQ(
        Eval("_SceneSetActive(false) _SceneSetVisible(false) return _SceneIsActive(), _SceneIsVisible()"),
        "false,false");
    Eval("_SceneExec(true)");
    EXPECT_EQ(CSceneMgr::Get(), manager) << "restarted, not replaced";
    EXPECT_TRUE(manager->active);
    Eval("_SceneRelease()");
    EXPECT_EQ(CSceneMgr::Get(), nullptr);
    EXPECT_EQ(Eval("_SceneRelease() return _SceneIsVisible()"), "false");
}

} // namespace
} // namespace scripttest::ApiScene_test
