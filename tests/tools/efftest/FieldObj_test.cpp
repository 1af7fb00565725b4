// The field object on the recording device: environment file names, the demo field and its environment,
// the update of models and effects, the work of each render pass (effect layers, object walks, pass 9's
// states), the passes it leaves alone, and the frame of DrawField with its viewport and final states.
#include "tools/efftest/FieldObj.h"

#include "app/D3DApplication.h"
#include "effects/Effect.h"
#include "qlib/File.h"
#include "tests/tools/efftest/BenchFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace FieldObj_test {

namespace {

using namespace lumenta;

std::vector<std::string> g_events;

// An effect on one layer that records its steps and draws.
class LayerProbe : public CEffect {
  public:
    explicit LayerProbe(int layer) : CEffect(layer, 1, -1, 0.0, 3) {}
    bool Update(double dt) override {
        steps.push_back(dt);
        return true;
    }
    bool Draw() override {
        g_events.push_back("layer " + std::to_string(layer));
        return true;
    }
    std::vector<double> steps;
};

// An object that records its draws.
class DrawProbe : public CObject {
  public:
    void Draw(int pass, int group) override {
        g_events.push_back("draw " + std::to_string(pass) + "," + std::to_string(group));
    }
    void DrawShadow() override { g_events.push_back("shadow"); }
};

class FieldTest : public efftest::BenchTest {
  protected:
    void SetUp() override {
        BenchTest::SetUp();
        g_events.clear();
        for (const char* f :
             {"mesh/map/demo01.x", "mesh/map/demo01.txt", "mesh/map/demo01_env.txt", "mesh/map/ground.png"})
            efftest::CopyDemoFile(folder.dir(), f);
    }
    void TearDown() override {
        g_events.clear();
        BenchTest::TearDown();
    }
    // One probe per effect layer 0 to 8, each stepped once so it draws.
    void AddLayerProbes() {
        for (int layer = 0; layer <= 8; ++layer)
            new LayerProbe(layer);
        CEffect::UpdateAll(0.0);
    }
    std::vector<std::string> CallsOf(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& c : device().calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
    static std::string State(D3DRENDERSTATETYPE s, DWORD v) {
        return "SetRenderState(" + std::to_string(DWORD(s)) + ", " + std::to_string(v) + ")";
    }
};

TEST(FieldNames, TheEnvironmentFileSitsBesideTheField) {
    EXPECT_EQ(EnvironmentFileName(u"mesh\\town.x"), u"mesh\\town_env.txt");
    EXPECT_EQ(EnvironmentFileName(u"mesh\\town"), u"mesh\\town_env.txt");
    EXPECT_EQ(EnvironmentFileName(u"town.x"), u"town_env.txt");
    EXPECT_EQ(EnvironmentFileName(u"\\game\\@LOCALIZAE_POINT@|\\mesh\\town.x"),
              u"\\game\\@LOCALIZAE_POINT@|\\mesh\\town_env.txt");
}

TEST_F(FieldTest, TheDemoEnvironmentLoadsAndAMissingOneLeavesTheDefaults) {
    FieldEnvironment().cameraValues.distance = 1;
    EXPECT_TRUE(CFieldObj::LoadEnvironment(u"map\\demo01"));
    EXPECT_FLOAT_EQ(FieldEnvironment().cameraValues.distance, 160.0f);
    EXPECT_EQ(FieldEnvironment().fogEnabled, 1);

    EXPECT_FALSE(CFieldObj::LoadEnvironment(u"map\\nowhere"));
    const _FLDPERS defaults;
    EXPECT_EQ(FieldEnvironment().cameraValues.distance, defaults.cameraValues.distance);
    EXPECT_EQ(FieldEnvironment().fogEnabled, 0);
    EXPECT_FALSE(CFieldObj::LoadEnvironment(u"\\etc\\demo01"));
}

TEST_F(FieldTest, TheFieldLoadsOnceAndAddsPlacedMeshes) {
    CEffFieldObj field;
    EXPECT_FALSE(field.Load(u"map\\nowhere"));
    EXPECT_TRUE(field.maps.empty());
    ASSERT_TRUE(field.Load(u"map\\demo01")) << log.text();
    ASSERT_EQ(field.maps.size(), 1u);
    ASSERT_TRUE(field.Load(u"map\\demo01"));
    EXPECT_EQ(field.maps.size(), 1u); // a second load replaces the first

    D3DXMATRIX placement;
    D3DXMatrixTranslation(&placement, 5, 0, 0);
    std::weak_ptr<CFieldMap> added = field.AddMesh(u"map\\demo01", placement);
    ASSERT_FALSE(added.expired());
    EXPECT_EQ(field.maps.size(), 2u);
    EXPECT_EQ(added.lock()->model->world._41, 5.0f);
    EXPECT_TRUE(field.AddMesh(u"map\\nowhere", placement).expired());
    EXPECT_TRUE(field.AddMesh(u"..\\demo01", placement).expired());
    EXPECT_EQ(field.maps.size(), 2u);
    field.Release();
    EXPECT_TRUE(added.expired());
}

TEST_F(FieldTest, UpdateStepsEffectsByTheSpeedAndStopsTheShake) {
    CEffFieldObj field;
    auto* probe = new LayerProbe(16);
    CEffect::UpdateAll(0.0);
    field.Update(0.1); // no map: nothing runs
    EXPECT_EQ(probe->steps.size(), 1u);

    ASSERT_TRUE(field.Load(u"map\\demo01"));
    FieldEnvironment().cameraShake = 2.0f;
    field.SetSpeed(0.5);
    field.Update(0.1);
    ASSERT_EQ(probe->steps.size(), 2u);
    EXPECT_DOUBLE_EQ(probe->steps[1], 0.05);
    EXPECT_EQ(FieldEnvironment().cameraShake, 0.0f);
    field.flags = kObjectVisible;
    field.Update(0.1);
    EXPECT_EQ(probe->steps.size(), 2u);
}

TEST_F(FieldTest, EachPassDrawsItsLayersAndObjectWalks) {
    AddLayerProbes();
    ObjectList().push_back(std::make_shared<DrawProbe>());
    CEffFieldObj field;
    // The framework draws layers 1 and 4 in two sweeps and layer 3 with layers 2 and 5.
    const struct {
        int pass;
        std::vector<std::string> events;
    } cases[] = {
        {8, {"layer 1", "layer 1"}},
        {9, {"layer 0", "draw 0,1", "draw 1,1", "layer 2", "layer 3"}},
        {12, {"layer 4", "layer 4"}},
        {13, {"draw 2,1", "layer 5", "layer 3"}},
        {14, {"draw 3,1", "shadow", "layer 6"}},
        {15, {"layer 8"}},
        {10, {}},
        {11, {}},
        {1, {}},
        {32, {}},
    };
    for (const auto& c : cases) {
        g_events.clear();
        EXPECT_EQ(field.OnRenderPass(c.pass, 0, nullptr), 1);
        EXPECT_EQ(g_events, c.events) << "pass " << c.pass;
    }
    // The shadow sweeps draw nothing of the bench.
    for (uint32_t bits : {0x10000000u, 0x20000000u, 0x30000000u}) {
        g_events.clear();
        for (int pass : {8, 9, 12, 13, 14, 15})
            field.OnRenderPass(pass, bits, nullptr);
        EXPECT_TRUE(g_events.empty()) << bits;
    }
}

TEST_F(FieldTest, AHookThatSaysNoSkipsThePassWork) {
    struct Quiet : CFieldObj {
        int RenderPassHook(int32_t, uint32_t, void*) override { return 0; }
    } field;
    AddLayerProbes();
    ObjectList().push_back(std::make_shared<DrawProbe>());
    for (int pass : {8, 9, 12, 13, 14, 15})
        EXPECT_EQ(field.OnRenderPass(pass, 0, nullptr), 1);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(FieldTest, PassNineTestsAlphaThenDrawsSoftTexelsAndRestores) {
    CEffFieldObj field;
    ObjectList().push_back(std::make_shared<DrawProbe>());
    IDirect3DDevice9* d = D3DApplication::Get()->device;
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_ALPHAREF, 7);
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device().ClearCalls();
    field.OnRenderPass(9, 0, nullptr);
    const std::vector<std::string> states = CallsOf("SetRenderState");
    const std::vector<std::string> want = {
        State(D3DRS_FOGENABLE, FALSE),         State(D3DRS_ZENABLE, TRUE),
        State(D3DRS_ZWRITEENABLE, TRUE),       State(D3DRS_ALPHATESTENABLE, FALSE),
        State(D3DRS_ALPHATESTENABLE, TRUE),    State(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL),
        State(D3DRS_ALPHAREF, 0x60),           State(D3DRS_ZWRITEENABLE, FALSE),
        State(D3DRS_ALPHAFUNC, D3DCMP_LESS),   State(D3DRS_ZENABLE, FALSE),
        State(D3DRS_ZWRITEENABLE, FALSE),      State(D3DRS_ALPHATESTENABLE, FALSE),
        State(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS), State(D3DRS_ALPHAREF, 7),
        State(D3DRS_FOGENABLE, TRUE),
    };
    // The layers draw nothing here, so only the pass's own states were set.
    EXPECT_EQ(states, want);
    // The world transform is identity for the pass and the stored one afterwards.
    EXPECT_EQ(CallsOf("SetTransform").size(), 2u);
}

TEST_F(FieldTest, DrawFieldClearsAnInsetViewportAndLeavesFixedStates) {
    CFieldObj::LoadEnvironment(u"map\\demo01");
    CEffFieldObj field;
    ASSERT_TRUE(field.Load(u"map\\demo01"));
    AddLayerProbes();
    device().ClearCalls();
    const RECT inset{100, 100, 740, 460};
    field.DrawField(&inset, nullptr);

    const std::vector<std::string>& calls = device().calls;
    const auto at = [&](const std::string& text) {
        return std::find(calls.begin(), calls.end(), text) - calls.begin();
    };
    const auto firstWith = [&](const std::string& prefix) {
        return std::find_if(calls.begin(), calls.end(),
                            [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }) -
               calls.begin();
    };
    const long viewport = at("SetViewport(100, 100, 640, 360, 0, 1)");
    const long clear = at("Clear(1, 1, 4278190080, 1, 0)");
    ASSERT_LT(viewport, long(calls.size()));
    ASSERT_LT(clear, long(calls.size()));
    EXPECT_LT(viewport, clear);
    EXPECT_LT(clear, firstWith("DrawPrimitive"));
    // Every effect layer was drawn in its pass.
    for (int layer : {0, 1, 2, 4, 5, 6, 8})
        EXPECT_NE(std::find(g_events.begin(), g_events.end(), "layer " + std::to_string(layer)),
                  g_events.end())
            << layer;
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "layer 7"), 0);
    EXPECT_FLOAT_EQ(FieldEnvironment().perspectiveValues.aspect, 640.0f / 360.0f);

    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } left[] = {{D3DRS_ALPHATESTENABLE, FALSE},
                {D3DRS_ALPHABLENDENABLE, TRUE},
                {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                {D3DRS_FOGENABLE, FALSE},
                {D3DRS_LIGHTING, FALSE},
                {D3DRS_SPECULARENABLE, FALSE},
                {D3DRS_ZENABLE, FALSE},
                {D3DRS_ZWRITEENABLE, FALSE}};
    for (const auto& s : left)
        EXPECT_EQ(device().renderStates[DWORD(s.state)], s.value) << DWORD(s.state);
    EXPECT_EQ(calls.back(), "SetViewport(100, 100, 640, 360, 0, 1)");
    const D3DVIEWPORT9& stored = D3DApplication::Get()->viewport;
    EXPECT_EQ(stored.X, 100u);
    EXPECT_EQ(stored.Width, 640u);
    // The renderer's hook went back to what it was.
    EXPECT_EQ(FieldState().hook, nullptr);
}

TEST_F(FieldTest, AHiddenOrEmptyFieldDrawsNothing) {
    CEffFieldObj empty;
    empty.DrawField(nullptr, nullptr);
    CEffFieldObj hidden;
    ASSERT_TRUE(hidden.Load(u"map\\demo01"));
    hidden.flags = kObjectActive;
    device().ClearCalls();
    empty.DrawField(nullptr, nullptr);
    hidden.DrawField(nullptr, nullptr);
    EXPECT_TRUE(device().calls.empty());
}

} // namespace

} // namespace FieldObj_test
