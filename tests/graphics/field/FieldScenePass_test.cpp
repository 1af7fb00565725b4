// The field's scene pass on the recording device: the kind order with its states, hook points and the veto at
// the start, culling by pass, orders in turn, transparent subsets far to near, the stencil only when a clip
// or pocket flag asks, and the pass table.
#include "graphics/field/FieldScenePass.h"

#include "app/D3DApplication.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "graphics/text/XFileExtend.h"
#include "qlib/FileName.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

namespace FieldScenePass_test {

namespace {

// One triangle per material at the given depths (z), so view depth sorts them.
std::string Triangles(const std::vector<float>& depths) {
    std::ostringstream s;
    const size_t n = depths.size();
    s << "xof 0303txt 0032\nFrame F {\n Mesh m {\n  " << n * 3 << ";";
    for (size_t i = 0; i < n; ++i) {
        const float x = float(i) * 3, z = depths[i];
        s << " " << x << ";0;" << z << ";, " << x + 1 << ";0;" << z << ";, " << x << ";1;" << z << ";"
          << (i + 1 < n ? "," : ";");
    }
    s << "\n  " << n << ";";
    for (size_t i = 0; i < n; ++i)
        s << " 3;" << i * 3 << "," << i * 3 + 1 << "," << i * 3 + 2 << ";" << (i + 1 < n ? "," : ";");
    s << "\n  MeshMaterialList { " << n << "; " << n << ";";
    for (size_t i = 0; i < n; ++i)
        s << " " << i << (i + 1 < n ? "," : ";");
    s << "\n";
    for (size_t i = 0; i < n; ++i)
        s << "   Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; }\n";
    s << "  }\n }\n}\n";
    return s.str();
}

struct SubsetPlan {
    int kind, order;
    uint32_t mask;
};
std::vector<SubsetPlan> g_setups;
std::vector<std::string> g_events;
testsupport::FakeDevice* g_device = nullptr;

DWORD State(D3DRENDERSTATETYPE s) {
    auto it = g_device->renderStates.find(s);
    return it == g_device->renderStates.end() ? 0 : it->second;
}

int RecordDraw(CModel*, D3DFrame*, D3DMesh*, CModelSubset* s, void*) {
    std::ostringstream e;
    e << "draw " << s->index << " kind " << s->kind << " order " << s->order << " cull "
      << State(D3DRS_CULLMODE) << " stencil " << State(D3DRS_STENCILENABLE) << " pass " << std::hex
      << FieldState().passBits;
    g_events.push_back(e.str());
    return 1;
}

HRESULT PlanSubset(CModel*, D3DFrame*, D3DMesh*, CModelSubset* s, void*) {
    const SubsetPlan& setup = g_setups[size_t(s->index)];
    s->kind = setup.kind;
    s->order = setup.order;
    s->mask = setup.mask;
    s->draw = RecordDraw;
    return S_OK;
}

bool g_veto = false;
bool Hook(int32_t point, uint32_t passBits, void*) {
    std::ostringstream e;
    e << "hook " << point << " pass " << std::hex << passBits;
    g_events.push_back(e.str());
    return !(g_veto && point == kFieldHookStart);
}

class FieldScenePassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_device = &world.device();
        g_events.clear();
        g_veto = false;
        SetModelFieldHooks({PlanSubset, UpdateKindOrderMaxima, nullptr});
        map = new CFieldMap();
        FieldState().hook = Hook;
        D3DApplication* app = D3DApplication::Get();
        const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
        app->SetView(&eye, &at, &up);
        app->SetPerspective(0.8f, 1.0f, 1.0f, 1000.0f);
    }
    void TearDown() override {
        for (CModel* m : models)
            m->Release();
        WaitSkinning();
        map->Release();
        SetModelFieldHooks({});
    }
    CModel* Load(const std::vector<SubsetPlan>& setups, const std::vector<float>& depths) {
        g_setups = setups;
        static int counter = 0;
        const std::string name = "pass" + std::to_string(++counter);
        folder.Write("mesh/" + name + ".x", Triangles(depths));
        CModel* m = new CModel();
        const std::u16string wide(name.begin(), name.end());
        EXPECT_EQ(m->Load(CreateFileName(20, wide.c_str()), nullptr, nullptr, nullptr, false, 0), S_OK)
            << log.text();
        models.push_back(m);
        return m;
    }
    std::vector<std::string> Draws() const {
        std::vector<std::string> out;
        for (const std::string& e : g_events)
            if (e.rfind("draw", 0) == 0)
                out.push_back(e);
        return out;
    }

    spritetest::ProgramFolder folder;
    spritetest::FakeDeviceWorld world;
    testsupport::LogCapture log;
    std::vector<CModel*> models;
    CFieldMap* map = nullptr;
};

TEST_F(FieldScenePassTest, KindsFollowTheirOrderWithHooksBetween) {
    // Kinds 13 (add), 1 (copy), 9 (alpha), 5 (step), 12 (add0), 2 (copya).
    Load({{13, 0, 1}, {1, 0, 1}, {9, 0, 1}, {5, 0, 1}, {12, 0, 1}, {2, 0, 1}}, {5, 5, 5, 5, 5, 5});
    DrawFieldScenePass(map);
    const std::vector<std::string> expected = {
        "hook 32 pass 0",
        "draw 1 kind 1 order 0 cull 3 stencil 0 pass 0",
        "hook 1 pass 0",
        "draw 5 kind 2 order 0 cull 3 stencil 0 pass 0", // sorted copya
        "draw 3 kind 5 order 0 cull 1 stencil 0 pass 0",
        "hook 5 pass 0",
        "hook 8 pass 0",
        "draw 4 kind 12 order 0 cull 1 stencil 0 pass 0",
        "hook 12 pass 0",
        "hook 6 pass 0",
        "hook 14 pass 0",
        "draw 2 kind 9 order 0 cull 1 stencil 0 pass 0",
        "hook 9 pass 0",
        "hook 10 pass 0",
        "draw 0 kind 13 order 0 cull 1 stencil 0 pass 0",
        "hook 13 pass 0",
        "hook 11 pass 0"};
    EXPECT_EQ(g_events, expected);
    EXPECT_EQ(State(D3DRS_STENCILENABLE), 0u);
}

TEST_F(FieldScenePassTest, StartHookVetoesAndReflectionCullsClockwise) {
    Load({{1, 0, 1}}, {5});
    g_veto = true;
    DrawFieldScenePass(map);
    EXPECT_TRUE(Draws().empty());
    g_veto = false;
    FieldState().passBits = kPassReflect;
    DrawFieldScenePass(map);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0], "draw 0 kind 1 order 0 cull 2 stencil 0 pass 20");
}

TEST_F(FieldScenePassTest, OrdersInTurnAcrossModelsAndAlphaFarToNear) {
    // Two models of kind 1 with orders 2, 0, 1; then three alpha subsets at depths 10, 30, 20.
    Load({{1, 2, 1}, {1, 0, 1}, {1, 1, 1}}, {5, 5, 5});
    Load({{1, 1, 1}}, {5});
    EXPECT_EQ(GetKindMaxOrder(1), 2);
    EXPECT_EQ(GetKindMaxOrder(4), -1);
    std::vector<std::string> orders;
    g_events.clear();
    DrawModelsOfKind(1, INT_MAX, 1, map);
    const std::vector<std::string> byOrder = {"draw 1 kind 1 order 0", "draw 2 kind 1 order 1",
                                              "draw 0 kind 1 order 1", "draw 0 kind 1 order 2"};
    ASSERT_EQ(g_events.size(), byOrder.size());
    for (size_t i = 0; i < byOrder.size(); ++i)
        EXPECT_EQ(g_events[i].substr(0, byOrder[i].size()), byOrder[i]);

    Load({{9, 0, 1}, {9, 0, 1}, {9, 0, 1}}, {10, 30, 20});
    g_events.clear();
    DrawModelsSorted(9, INT_MAX, 1, map);
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[0].substr(0, 6), "draw 1");
    EXPECT_EQ(g_events[1].substr(0, 6), "draw 2");
    EXPECT_EQ(g_events[2].substr(0, 6), "draw 0");
}

TEST_F(FieldScenePassTest, WithoutKindFourNoFilterChangesAndClipMarksUseTheStencil) {
    Load({{1, 0, 1}, {1, 0, kMaterialClip}, {1, 0, kMaterialPocket}}, {5, 5, 5});
    g_device->ClearCalls();
    DrawFieldScenePass(map);
    // Filters are set once for the clamped group and once put back at the end, none for kind 4.
    EXPECT_EQ(g_device->Count("SetSamplerState(0, 6"), 2u); // MINFILTER
    EXPECT_EQ(Draws().size(), 1u);                          // no clip or pocket flag: neither is drawn

    FieldState().renderFlags = kMaterialClip | kMaterialPocket;
    g_events.clear();
    DrawFieldScenePass(map);
    const std::vector<std::string> draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0], "draw 1 kind 1 order 0 cull 3 stencil 1 pass 0"); // the mark counts
    EXPECT_EQ(draws[1], "draw 2 kind 1 order 0 cull 3 stencil 1 pass 0"); // the pocket inside it
    EXPECT_EQ(draws[2], "draw 0 kind 1 order 0 cull 3 stencil 0 pass 0");
    EXPECT_EQ(State(D3DRS_STENCILENABLE), 0u);
}

// The kind and order an update callback gives its subset.
SubsetPlan g_moveTo{};
void MoveInUpdate(CModel*, D3DFrame*, D3DMesh*, CModelSubset* s, void*, double) {
    s->kind = g_moveTo.kind;
    s->order = g_moveTo.order;
}

// A subset that takes another kind or order between two frames, by its update callback or from anywhere else,
// is drawn in its new place in the next frame's passes; no change keeps it where it was.
TEST_F(FieldScenePassTest, ASubsetMovedToAnotherKindOrOrderIsDrawnThereTheNextFrame) {
    struct Case {
        const char* what;
        bool byCallback;
        SubsetPlan to;
        std::vector<std::string> drawn; // kinds 5 then 7, every order
    } cases[] = {
        {"unchanged", false, {5, 0, 1}, {"draw 0 kind 5 order 0", "draw 0 kind 5 order 1"}},
        {"a higher order", false, {5, 3, 1}, {"draw 0 kind 5 order 1", "draw 0 kind 5 order 3"}},
        {"a kind of its own", false, {7, 0, 1}, {"draw 0 kind 5 order 1", "draw 0 kind 7 order 0"}},
        {"both by its update", true, {7, 2, 1}, {"draw 0 kind 5 order 1", "draw 0 kind 7 order 2"}},
    };
    for (const Case& c : cases) {
        CModel* moved = Load({{5, 0, 1}}, {5});
        Load({{5, 1, 1}}, {5});
        CModel::UpdateAll(map, 1.0 / 60);
        CModelSubset* s = static_cast<D3DMesh*>(moved->object->root->pMeshContainer)->subsets[0];
        if (c.byCallback) {
            g_moveTo = c.to;
            s->update = MoveInUpdate;
        } else {
            s->kind = c.to.kind;
            s->order = c.to.order;
        }
        CModel::UpdateAll(map, 1.0 / 60);
        g_events.clear();
        DrawModelsOfKind(5, INT_MAX, 0xFFFFFFFFu, nullptr);
        DrawModelsOfKind(7, INT_MAX, 0xFFFFFFFFu, nullptr);
        std::vector<std::string> drawn;
        for (const std::string& d : Draws())
            drawn.push_back(d.substr(0, d.find(" cull")));
        EXPECT_EQ(drawn, c.drawn) << c.what;
        for (CModel* m : models)
            m->Release();
        models.clear();
    }
}

// Made by the first draw of a subset that spawns (once): a model of one kind-5 subset.
std::function<void()> g_spawn;
int SpawningDraw(CModel* model, D3DFrame* frame, D3DMesh* container, CModelSubset* s, void* context) {
    if (g_spawn)
        std::exchange(g_spawn, nullptr)();
    return RecordDraw(model, frame, container, s, context);
}

// A walk of a kind draws the models with subsets of that kind, in the order the models were made, whatever
// happened since the last walk; a model with a draw callback hears of every walk, of whatever kind; a model
// that a draw makes is drawn later in the same walk.
TEST_F(FieldScenePassTest, WalksMeetEveryModelThatCanDrawAndEveryDrawCallback) {
    static std::vector<std::string> heard;
    heard.clear();
    const auto walk = [&](int kind) {
        g_events.clear();
        DrawModelsOfKind(kind, INT_MAX, 1, nullptr);
        std::vector<std::string> drawn;
        for (const std::string& d : Draws())
            drawn.push_back(d.substr(0, d.find(" cull")));
        return drawn;
    };
    CModel* first = Load({{5, 0, 1}, {1, 0, 1}}, {5, 5});
    CModel* called = Load({{1, 0, 1}}, {5});
    CModel::UpdateAll(map, 1.0 / 60);
    EXPECT_EQ(walk(5), (std::vector<std::string>{"draw 0 kind 5 order 0"}));
    called->SetDrawCallback(
        [](CModel*, int phase, int kind, int order, uint32_t, void*, void*) {
            heard.push_back(std::to_string(phase) + " kind " + std::to_string(kind) + " order " +
                            std::to_string(order));
            return 0;
        },
        nullptr);
    EXPECT_EQ(walk(5), (std::vector<std::string>{"draw 0 kind 5 order 0"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"1 kind 5 order 0", "0 kind 5 order 0"}));
    called->SetDrawCallback(nullptr, nullptr);
    heard.clear();
    walk(5);
    EXPECT_TRUE(heard.empty());

    // The first model's kind-5 subset makes a third model as it draws; a hidden model is passed over.
    static_cast<D3DMesh*>(first->object->root->pMeshContainer)->subsets[0]->draw = SpawningDraw;
    g_spawn = [&] { Load({{5, 0, 1}}, {5}); };
    EXPECT_EQ(walk(5), (std::vector<std::string>{"draw 0 kind 5 order 0", "draw 0 kind 5 order 0"}));
    EXPECT_EQ(models.size(), 3u);
    first->flags &= uint8_t(~CModel::kDrawn);
    EXPECT_EQ(walk(5), (std::vector<std::string>{"draw 0 kind 5 order 0"}));
    first->flags |= CModel::kDrawn;
    // A subset moved to kind 5 since the last update is drawn there too.
    static_cast<D3DMesh*>(called->object->root->pMeshContainer)->subsets[0]->kind = 5;
    EXPECT_EQ(walk(5), (std::vector<std::string>{"draw 0 kind 5 order 0", "draw 0 kind 5 order 0",
                                                 "draw 0 kind 5 order 0"}));
    // A record of a negative order is drawn when that order is asked for.
    Load({{6, -2, 1}}, {5});
    g_events.clear();
    DrawModelsOfKind(6, -2, 1, nullptr);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].substr(0, 22), "draw 0 kind 6 order -2");
}

TEST_F(FieldScenePassTest, SuspendedTableKeepsItsEntries) {
    Load({{3, 4, 1}}, {5});
    EXPECT_EQ(GetKindMaxOrder(3), 4);
    SetKindOrderSuspended(true);
    Load({{3, 7, 1}}, {5});
    EXPECT_EQ(GetKindMaxOrder(3), 4);
    SetKindOrderSuspended(false);
    UpdateKindOrderMaxima();
    EXPECT_EQ(GetKindMaxOrder(3), 7);
    EXPECT_EQ(GetKindMaxOrder(40), -1);
}

} // namespace

} // namespace FieldScenePass_test
