// The 3D layer with fake field and effect services: camera smoothing, aspect correction, shakes, the view
// snapshot, the order of passes and effect layers with and without a field, restored states, lights and
// meshes.
#include "app/D3DApplication.h"
#include "app/Process.h"
#include "qlib/Xorshift.h"
#include "scene/has_3d.h"
#include "scene/shadow.h"
#include "tests/support/scene/CoreFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace has_3d_test {

namespace {

using namespace quillon;
using core::has_3d_t;

std::vector<std::string> g_order;

struct pass_node : render::node_t {
    void render(const render::param_t& p) override { g_order.push_back("pass " + std::to_string(p.pass)); }
};

struct recording_effects : core::IEffectServices {
    void AdvanceEffects(double dt) override {
        advanced.push_back(dt);
        selectors.push_back(UpdateSelector());
        in3d.push_back(In3D());
    }
    void DrawLayer(int32_t layer, int32_t selector) override {
        g_order.push_back("effect " + std::to_string(layer));
        EXPECT_EQ(selector, -1);
    }
    std::vector<double> advanced;
    std::vector<int32_t> selectors;
    std::vector<uint8_t> in3d;
};

// Field maps, models and meshes as plain numbers; the renderer calls the stage hook at the given stages.
struct fake_field : core::IFieldServices {
    CFieldMap* MakeFieldMap() override { return reinterpret_cast<CFieldMap*>(++made); }
    void ReleaseFieldMap(CFieldMap* m) override { released_maps.push_back((intptr_t)m); }
    void RenderFieldMap(CFieldMap*, core::field_view_t&, const SIZE&) override {
        for (int32_t stage : stages)
            hook(stage, 0, context);
        hook(1, 0x20, context); // a reflection pass: the layer draws nothing
    }
    void SetStageHook(core::field_stage_hook_t h, void* c) override {
        hook = h;
        context = c;
    }
    void ReleaseModel(CModel* m) override { released_models.push_back((intptr_t)m); }
    void ClearModelLinks(CModel*) override {}
    D3DObject* ModelMesh(CModel* m) override {
        auto it = mesh_of.find((intptr_t)m);
        return it == mesh_of.end() ? nullptr : reinterpret_cast<D3DObject*>(it->second);
    }
    const WCHAR* MeshName(D3DObject* o) override { return names[(intptr_t)o].c_str(); }
    void AddMeshRef(D3DObject* o) override { ++refs[(intptr_t)o]; }
    void ReleaseMesh(D3DObject* o) override { --refs[(intptr_t)o]; }
    bool MeshHasAnimation(D3DObject*) override { return true; }
    HRESULT SetAnimation(D3DObject* o, UINT) override { return (intptr_t)o == 300 ? E_FAIL : S_OK; }

    intptr_t made = 0;
    std::vector<intptr_t> released_maps, released_models;
    std::vector<int32_t> stages{1, 6, 9, 13, 14, 15};
    core::field_stage_hook_t hook = nullptr;
    void* context = nullptr;
    std::map<intptr_t, intptr_t> mesh_of;
    std::map<intptr_t, std::u16string> names;
    std::map<intptr_t, int> refs;
};

class Layer : public scenetest::CoreTest {
  public:
    void SetUp() override {
        CoreTest::SetUp();
        g_order.clear();
        core::SetEffectServices(&effects);
        layer = std::make_unique<has_3d_t>();
        impl = layer->impl;
        node = std::make_shared<pass_node>();
        impl->renders.weak_list_push_pruned(node);
    }
    void TearDown() override {
        layer.reset();
        core::SetEffectServices(nullptr);
        core::SetFieldServices(nullptr);
        CoreTest::TearDown();
    }
    void Draw() {
        layer->draw([] { g_order.push_back("before"); },
                    [](has_3d_t::LAYER l) { g_order.push_back("LAYER " + std::to_string((int)l)); });
    }
    core::field_view_t& working() { return *impl->view->working; }

    recording_effects effects;
    // Installed by the tests that need a field; the layer (reset in TearDown) releases its models and field
    // through it, so it outlives the layer.
    fake_field field;
    std::unique_ptr<has_3d_t> layer;
    has_3d_t::implement_t* impl = nullptr;
    std::shared_ptr<pass_node> node;
};

TEST_F(Layer, ACameraGoalMovesTheEyeAnEleventhOfTheRestPerStepAtLagTen) {
    impl->set_camera_target(0, 0, 0, 1.0f);
    impl->advance_camera(1.0 / 60.0);
    const D3DXVECTOR3 start = working().GetEyePosition(working().camera());
    impl->set_camera_angles(0.0f, 0.0f, 100.0f, 10.0f, 10.0f, 10.0f);
    const D3DXVECTOR3 goal(impl->view->goal->eye_x, impl->view->goal->eye_y, impl->view->goal->eye_z);
    impl->advance_camera(1.0 / 60.0);
    D3DXVECTOR3 eye = working().GetEyePosition(working().camera());
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((&eye.x)[i], (&start.x)[i] + ((&goal.x)[i] - (&start.x)[i]) / 11.0f, 1e-3)
            << "axis " << i;
    int steps = 1;
    while (impl->view->goal && steps < 1000) {
        impl->advance_camera(1.0 / 60.0);
        ++steps;
    }
    EXPECT_EQ(impl->view->goal, nullptr) << "the move ends within 0.01 on every axis";
    EXPECT_GT(steps, 40);
    eye = working().GetEyePosition(working().camera());
    EXPECT_NEAR(eye.z, goal.z, 1e-3);

    impl->set_camera_angles(1.0f, 0.5f, 50.0f, 1.0f, 0.5f, 0.0f);
    impl->advance_camera(1.0 / 60.0);
    EXPECT_EQ(impl->view->goal, nullptr) << "lags of 1 or less finish at once";
    EXPECT_NEAR(working().camera().distance, 50.0f, 1e-3);
    EXPECT_NEAR(working().camera().pitch, 0.5f, 1e-4);
}

TEST_F(Layer, ANarrowScreenWidensTheLoadedFieldOfView) {
    const struct {
        int w, h;
        float fov;
    } cases[] = {{1280, 960, 0.8f}, {1280, 720, 0.6f}, {1920, 800, 0.6f}};
    for (const auto& c : cases) {
        D3DApplication::Get()->presentParameters.BackBufferWidth = c.w;
        D3DApplication::Get()->presentParameters.BackBufferHeight = c.h;
        impl->load_field([](core::view_t& v, CFieldMap*, std::vector<CModel*>&) {
            v.loaded->perspective().fov = 0.6f;
            return true;
        });
        EXPECT_NEAR(working().perspective().fov, c.fov, 1e-5) << c.w << "x" << c.h;
        EXPECT_NEAR(impl->view->perspective->fov, c.fov, 1e-5);
    }
}

TEST_F(Layer, ShakesFadeOverTheirDurationAndTheLargestCounts) {
    impl->view->shakes.push_back({1.0f, 1.0f, 0.0, 0.5});
    impl->view->shakes.push_back({0.2f, 0.2f, 0.0, 2.0});
    impl->advance_camera(0.25);
    EXPECT_NEAR(working().shake(), 0.5f, 1e-6);
    impl->advance_camera(0.25);
    EXPECT_EQ(impl->view->shakes.size(), 1u) << "gone at its duration";
    EXPECT_NEAR(working().shake(), 0.15f, 1e-6);
    impl->advance_camera(2.0);
    EXPECT_TRUE(impl->view->shakes.empty());
    EXPECT_EQ(working().shake(), 0.0f);
}

TEST_F(Layer, ShakingDrawsFromAPrivateStateAndLeavesTheProgramSequence) {
    working().shake() = 1.0f;
    const Xorshift::global_state_t before = Xorshift::global_state;
    impl->apply_view();
    const D3DXVECTOR3 first = D3DApplication::Get()->lookAt;
    EXPECT_EQ(std::memcmp(&before, &Xorshift::global_state, sizeof before), 0);
    impl->apply_view();
    EXPECT_NE(D3DApplication::Get()->lookAt, first) << "the private state moves on";
}

TEST_F(Layer, TheSnapshotRevisionChangesOnlyWithTheView) {
    // As at the start of a run: the view an earlier draw stored would otherwise count as unchanged.
    core::view_snapshot = core::view_snapshot_t{};
    Draw();
    EXPECT_EQ(core::view_snapshot.revision, 1);
    Draw();
    EXPECT_EQ(core::view_snapshot.revision, 1) << "same camera and viewport";
    impl->set_camera_target(5, 0, 0, 1.0f);
    impl->advance_camera(1.0 / 60.0);
    Draw();
    EXPECT_EQ(core::view_snapshot.revision, 2);
    EXPECT_NEAR(core::view_snapshot.distance, working().camera().distance, 1e-3);
}

TEST_F(Layer, WithoutAFieldThePassesAndEffectLayersRunInTheirOrder) {
    Draw();
    EXPECT_EQ(g_order,
              (std::vector<std::string>{"before", "pass 0", "pass 1", "effect 0", "LAYER 0", "pass 2",
                                        "pass 3", "effect 6", "pass 4", "effect 2", "pass 5", "effect 5",
                                        "pass 6", "pass 7", "LAYER 1", "effect 8"}));
}

TEST_F(Layer, WithAFieldTheStagesOfTheRendererPlaceThePasses) {
    core::SetFieldServices(&field);
    EXPECT_FALSE(impl->load_field(nullptr)) << "no loader";
    ASSERT_NE(impl->field, nullptr);
    Draw();
    EXPECT_EQ(g_order, (std::vector<std::string>{"before", "pass 1", "effect 0", "LAYER 0", "pass 2",
                                                 "pass 4", "effect 2", "pass 5", "effect 5", "pass 3",
                                                 "effect 6", "pass 6", "pass 7", "LAYER 1", "effect 8"}));
    impl->load_field(nullptr);
    EXPECT_EQ(field.released_maps, (std::vector<intptr_t>{1})) << "a new load releases the old field";
    layer.reset();
    EXPECT_EQ(field.released_maps, (std::vector<intptr_t>{1, 2}));
}

TEST_F(Layer, TheDrawLeavesTheDevicesStatesAsItFoundThem) {
    for (bool with_field : {false, true}) {
        core::SetFieldServices(with_field ? &field : nullptr);
        impl->load_field(nullptr);
        auto& d = device();
        d.renderStates[D3DRS_ALPHABLENDENABLE] = FALSE;
        d.renderStates[D3DRS_ZENABLE] = FALSE;
        d.renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
        d.renderStates[D3DRS_FOGENABLE] = TRUE;
        d.renderStates[D3DRS_TEXTUREFACTOR] = 0x11223344;
        d.samplerStates[{1, D3DSAMP_MIPFILTER}] = D3DTEXF_POINT;
        D3DXMATRIX world;
        D3DXMatrixTranslation(&world, 1, 2, 3);
        d.transforms[D3DTS_WORLD] = world;
        auto snapshot = [&] {
            scenetest::DeviceSnapshot s(d);
            // The layer's view and projection stay, and its view sets the world to the identity.
            s.transforms.erase(D3DTS_VIEW);
            s.transforms.erase(D3DTS_PROJECTION);
            s.transforms.erase(D3DTS_WORLD);
            return s;
        };
        const auto before = snapshot();
        Draw();
        const auto after = snapshot();
        EXPECT_TRUE(after == before) << (with_field ? "with a field: " : "without a field: ")
                                     << before.Diff(after);
        EXPECT_EQ(effects.In3D(), 0) << "the in-3D flag is back";
        EXPECT_EQ(std::memcmp(&d.transforms[D3DTS_WORLD], &D3DApplication::Get()->world, sizeof(D3DMATRIX)),
                  0)
            << "the wrapper's cached world equals the device's";
    }
}

TEST_F(Layer, EffectsAdvanceWithTheSelectorOfWhatStandsAbove) {
    CProcess body("Battle");
    auto c = MakeCore();
    layer->attach(*c);
    c->step(&body, false, 0.001);
    c->step(&body, false, 0.02);
    EXPECT_EQ(effects.selectors.back(), -1);
    EXPECT_NEAR(effects.advanced.back(), 0.02, 1e-12);
    {
        CProcess script("Script");
        c->step(&body, false, 0.02);
        EXPECT_EQ(effects.selectors.back(), 0x7FFFFFFF) << "the scenario player above the battle";
        EXPECT_EQ(effects.in3d.back(), 1);
        EXPECT_NEAR(effects.advanced.back(), 0.02, 1e-12) << "not on top, still running";
    }
    auto owner = std::make_shared<int>(1);
    impl->effect_owner = owner;
    c->step(&body, false, 0.02);
    EXPECT_EQ(effects.selectors.back(), 2);
    EXPECT_EQ(effects.UpdateSelector(), -1) << "restored after the advance";
}

TEST_F(Layer, LightsDebugTextAndMeshes) {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    EXPECT_TRUE(impl->set_light(7, light));
    EXPECT_FALSE(impl->set_light(8, light));
    EXPECT_FALSE(impl->set_light(-1, light)) << "negative slots are refused too";
    EXPECT_EQ(working().lights()[7].Type, D3DLIGHT_POINT);
    EXPECT_EQ(impl->find_free_light(), 0);
    for (int i = 0; i < 8; ++i)
        working().light_used()[i] = 1;
    EXPECT_EQ(impl->find_free_light(), -1);

    EXPECT_NE(impl->debug_text(0), nullptr);
    EXPECT_EQ(std::u16string(impl->debug_text(0)).substr(0, 3), u"At(");
    EXPECT_EQ(std::u16string(impl->debug_text(1)).substr(0, 4), u"Fov:");
    EXPECT_EQ(impl->debug_text(2), nullptr);

    field.mesh_of = {{11, 100}, {12, 200}, {13, 300}};
    field.names = {{100, u"hill"}, {200, u"hill"}, {300, u"tree"}};
    core::SetFieldServices(&field);
    testsupport::LogCapture log;
    impl->load_field([](core::view_t&, CFieldMap*, std::vector<CModel*>& models) {
        models = {reinterpret_cast<CModel*>(11), nullptr, reinterpret_cast<CModel*>(12),
                  reinterpret_cast<CModel*>(13)};
        return true;
    });
    EXPECT_EQ(impl->models.size(), 3u) << "null models are removed";
    EXPECT_TRUE(log.contains("D3DObject::SetAnimation: ")) << log.text();
    EXPECT_TRUE(log.contains("\"tree:(NULL)\"")) << log.text();
    std::vector<std::shared_ptr<void>> holders;
    impl->collect_meshes(holders);
    ASSERT_EQ(holders.size(), 1u);
    auto* meshes = static_cast<std::map<std::u16string, std::shared_ptr<D3DObject>>*>(holders[0].get());
    ASSERT_EQ(meshes->size(), 2u);
    EXPECT_EQ((intptr_t)(*meshes)[u"hill"].get(), 100) << "a name keeps its first mesh";
    EXPECT_EQ(field.refs[100], 1);
    holders.clear();
    EXPECT_EQ(field.refs[100], 0);
}

TEST_F(Layer, TheInvertingHookRunsItsScopeAtTheInvertedStagesOnly) {
    auto holder = std::make_shared<core::invert_holder_t>();
    EXPECT_EQ(has_3d_t::implement_t::invert_stage_hook(holder, true, 2), 0);
    EXPECT_TRUE(holder->running);
    EXPECT_EQ((device().stageStates[{0, D3DTSS_COLOROP}]), (DWORD)D3DTOP_SUBTRACT);
    has_3d_t::implement_t::invert_stage_hook(holder, true, 5);
    EXPECT_FALSE(holder->running);
    EXPECT_NE((device().stageStates[{0, D3DTSS_COLOROP}]), (DWORD)D3DTOP_SUBTRACT);
    has_3d_t::implement_t::invert_stage_hook(holder, false, 9);
    EXPECT_FALSE(holder->running);
    std::weak_ptr<core::invert_holder_t> gone;
    EXPECT_EQ(has_3d_t::implement_t::invert_stage_hook(gone, true, 1), 0);
}

TEST_F(Layer, ARenderedFunctionRunsAfterTheNextDraw) {
    int calls = 0;
    layer->rendered = std::make_shared<has_3d_t::rendered_function_t>([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    Draw();
    EXPECT_EQ(calls, 1);
    Draw();
    EXPECT_EQ(calls, 1);
}

TEST_F(Layer, TheLayerJoinsTheCoreAndItsOverlay) {
    CProcess body("Battle");
    auto c = MakeCore();
    layer->attach(*c);
    EXPECT_EQ(c->overlay->implement->text->suppliers.back().lock(), layer->implement);
    layer->draw([] {}, [](has_3d_t::LAYER) {});
    EXPECT_THROW(layer->draw(nullptr, [](has_3d_t::LAYER) {}), std::bad_function_call);
}

} // namespace

} // namespace has_3d_test
