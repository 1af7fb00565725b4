// The bench's script functions in a script state on the recording device: create (twice: the first bench
// goes before the second comes), begin, enable, capture, release, placed meshes, the constants, and the
// binding layer's argument errors.
#include "tools/efftest/ApiEffTest.h"

#include "graphics/field/FieldMap.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "platform/d3dx9/d3dx9fieldfx.h"
#include "script/api/ScriptApi.h"
#include "script/scenario/SceneObjects.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/script/ScriptFixture.h"
#include "tests/tools/efftest/BenchFixture.h"
#include "tools/efftest/EffTest.h"

namespace ApiEffTest_test {

namespace {

using namespace lumenta;

std::vector<size_t> g_stackAtCreation;

class ApiEffTestTest : public scripttest::ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        D3DXRegisterFieldEffects();
        InstallFieldModels();
        for (const char* f : {"mesh/map/demo01.x", "mesh/map/demo01.txt", "mesh/map/demo01_env.txt",
                              "mesh/map/demo01wayB.x", "mesh/figure.x"})
            efftest::CopyDemoFile(dir, f);
        efftest::WriteCharacterSprite(dir, "hero", {"STAND", "RUN"});
        InstallScriptApi();
        AddScriptApiPackage(&OpenEffTestPackage);
        Start({});
        lumenta::ObjectList().clear();
        g_stackAtCreation.clear();
    }
    void TearDown() override {
        api_EFFTEST_Release();
        SetEffTestFactory(nullptr);
        RemoveObjects(u"EffTest");
        ScriptFixture::TearDown();
        lumenta::ObjectList().clear();
        WaitSkinning();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
        FieldEnvironment() = _FLDPERS();
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (CProcess* p : GetProcessStack())
            names.push_back(p->GetName());
        return names;
    }

    spritetest::FakeDeviceWorld world;
};

TEST_F(ApiEffTestTest, CreateBuildsTheBenchBelowTheScenario) {
    new CProcess("Script");
    EXPECT_EQ(Eval("return EFFTEST_Create('map\\\\demo01', 'hero')"), "true") << log.text();
    ASSERT_NE(EffTestHandle, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"EffTest", "Script"}));
    EXPECT_EQ(lumenta::ObjectList().size(), 3u);
    EXPECT_EQ(Eval("return EFFTEST_Begin()"), "true");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Script", "EffTest"}));
    EXPECT_EQ(Eval("return _EFFTEST_AddObject('figure', 1, 0, 0, 1, 1, 1, 0, 0, 0)"), "true");
    EXPECT_EQ(Eval("return _EFFTEST_AddObject('nowhere', 1, 0, 0, 1, 1, 1, 0, 0, 0)"), "false");
    EXPECT_EQ(Eval("return _EFFTEST_AddObject(nil, 1, 0, 0, 1, 1, 1, 0, 0, 0)"), "false");
}

TEST_F(ApiEffTestTest, ASecondCreateReleasesTheFirstBenchBeforeMakingItsOwn) {
    SetEffTestFactory([]() -> std::shared_ptr<CEffTest> {
        g_stackAtCreation.push_back(GetProcessStack().size());
        return std::make_shared<CEffTest>();
    });
    EXPECT_EQ(Eval("return EFFTEST_Create('map\\\\demo01', 'hero')"), "true");
    EffTestProc* first = EffTestHandle;
    EXPECT_EQ(Eval("return EFFTEST_Create('map\\\\demo01', 'hero')"), "true");
    EXPECT_NE(EffTestHandle, nullptr);
    // The stack held only the new process while its game was made.
    EXPECT_EQ(g_stackAtCreation, (std::vector<size_t>{1, 1}));
    EXPECT_EQ(GetProcessStack().size(), 1u);
    (void)first;
}

TEST_F(ApiEffTestTest, AFailedSetupKeepsTheBenchUntilReleased) {
    EXPECT_EQ(Eval("return EFFTEST_Create('map\\\\demo01', 'nobody')"), "false");
    EXPECT_NE(EffTestHandle, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"EffTest"}));
    EXPECT_TRUE(log.contains("error: is not 3d-data.")) << log.text();
    EXPECT_EQ(Eval("EFFTEST_Release() return 1"), "1");
    EXPECT_EQ(EffTestHandle, nullptr);
    EXPECT_TRUE(GetProcessStack().empty());
    EXPECT_TRUE(lumenta::ObjectList().empty());
    // A nil field and a nil character are no names.
    EXPECT_EQ(Eval("return EFFTEST_Create(nil, nil)"), "false");
    EXPECT_EQ(Eval("return EFFTEST_Create()"), "false");
    EXPECT_NE(EffTestHandle, nullptr);
}

TEST_F(ApiEffTestTest, WithoutABenchEveryFunctionDoesNothing) {
    new CProcess("Script");
    EXPECT_EQ(Eval("return EFFTEST_Begin()"), "false");
    EXPECT_EQ(Eval("EFFTEST_SetEnable(true) EFFTEST_Capture() EFFTEST_Release() return 1"), "1");
    EXPECT_EQ(Eval("return _EFFTEST_AddObject('figure', 0, 0, 0, 1, 1, 1, 0, 0, 0)"), "false");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Script"}));
}

TEST_F(ApiEffTestTest, SetEnableSwitchesUpdateAndDrawTogether) {
    ASSERT_EQ(Eval("return EFFTEST_Create('map\\\\demo01', 'hero')"), "true");
    EffTestProc* bench = EffTestHandle;
    const struct {
        const char* chunk;
        int flag;
    } cases[] = {{"EFFTEST_SetEnable()", 0}, {"EFFTEST_SetEnable(true)", 1}, {"EFFTEST_SetEnable(false)", 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Run(c.chunk)) << c.chunk;
        EXPECT_EQ(bench->updateEnabled_, c.flag) << c.chunk;
        EXPECT_EQ(bench->drawEnabled_, c.flag) << c.chunk;
    }
    EXPECT_EQ(Eval("return EFFTEST_Begin()"), "true");
    EXPECT_EQ(bench->updateEnabled_, 1);
    EXPECT_EQ(bench->drawEnabled_, 1);
}

TEST_F(ApiEffTestTest, CaptureMakesTheBenchsLayer) {
    ASSERT_EQ(Eval("return EFFTEST_Create('map\\\\demo01', 'hero')"), "true");
    EXPECT_EQ(FindLayerByName(u"EffTest"), nullptr);
    ASSERT_TRUE(Run("EFFTEST_Capture()"));
    EXPECT_NE(FindLayerByName(u"EffTest"), nullptr) << log.text();
}

TEST_F(ApiEffTestTest, ConstantsAreRegistered) {
    EXPECT_EQ(Eval("return EFFTEST_H, TAG_Map, TAG_Player, TAG_Camera"), "1,-1,-10,-20");
    EXPECT_EQ(Eval("return EFFRSL_NONE, EFFRSL_MENU, EFFRSL_EVENT, EFFRSL_DEBUG"), "0,1,2,99");
}

TEST_F(ApiEffTestTest, WrongArgumentsRaiseTheBindingError) {
    const struct {
        const char* chunk;
        const char* argument;
    } cases[] = {
        {"EFFTEST_Create({})", "argument #1 is 'table'; 'string' expected."},
        {"EFFTEST_Create('a', {})", "argument #2 is 'table'; 'string' expected."},
        {"EFFTEST_Create('a', 'b', 'c')", "argument #3 is 'string'; '[no object]' expected."},
        {"_EFFTEST_AddObject('m', 'x', 0, 0, 1, 1, 1, 0, 0, 0)",
         "argument #2 is 'string'; 'number' expected."},
        {"_EFFTEST_AddObject('m', 0, 0, 0, 1, 1, 1, 0, 0, 0, 1)",
         "argument #11 is 'number'; '[no object]' expected."},
        {"_EFFTEST_AddObject('m', 0, 0)", "argument #4 is '[no object]'; 'number' expected."},
        {"EFFTEST_SetEnable(true, 1)", "argument #2 is 'number'; '[no object]' expected."},
        {"EFFTEST_Begin(1)", "argument #1 is 'number'; '[no object]' expected."},
    };
    for (const auto& c : cases) {
        const std::string result = Eval(c.chunk);
        EXPECT_NE(result.find(c.argument), std::string::npos) << c.chunk << ": " << result;
    }
    // tolua++ takes a number for a string.
    EXPECT_EQ(Eval("return _EFFTEST_AddObject(5, 0, 0, 0, 1, 1, 1, 0, 0, 0)"), "false");
}

} // namespace

} // namespace ApiEffTest_test
