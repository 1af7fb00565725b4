// Model instances on the recording device: sharing and copying objects, subset records and their set-up hook,
// clocks and speed, pass drawing by order, the draw callback, mirrored culling, collection and depth sorting,
// subset vertices in both index formats and visibility (its planes, fog, margin and viewport).
#include "graphics/mesh/Model.h"

#include "app/D3DApplication.h"
#include "graphics/mesh/SkinningPool.h"
#include "qlib/FileName.h"
#include "tests/support/graphics/MeshFixtures.h"
#include "tests/support/graphics/SpriteFixtures.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace Model_test {

namespace {

// One triangle per material: three materials, their faces' vertices 0-2, 3-5 and 6-8.
const char* kThree = R"(xof 0303txt 0032
Frame F {
 Mesh three {
  9; 0;0;0;, 1;0;0;, 0;1;0;, 2;0;0;, 3;0;0;, 2;1;0;, 4;0;0;, 5;0;0;, 4;1;0;;
  3; 3; 0,1,2;, 3; 3,4,5;, 3; 6,7,8;;
  MeshMaterialList { 3; 3; 0, 1, 2;;
   Material { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; }
   Material { 0;1;0;1;; 1; 0;0;0;; 0;0;0;; }
   Material { 0;0;1;1;; 1; 0;0;0;; 0;0;0;; } }
 }
}
)";

// One triangle far to the side of the first material of kThree.
const char* kFar = R"(xof 0303txt 0032
Frame F {
 Mesh far {
  3; 200;0;0;, 201;0;0;, 200;1;0;;
  1; 3; 0,1,2;;
  MeshMaterialList { 1; 1; 0;;
   Material { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; } }
 }
}
)";

// The set-up hook of the tests: kind 5, mask 1 and the orders 2, 0, 1 for the three materials.
HRESULT SetUpSubset(CModel*, D3DFrame*, D3DMesh*, CModelSubset* s, void* context) {
    static const int orders[] = {2, 0, 1};
    s->kind = 5;
    s->mask = 1;
    s->order = orders[s->index % 3];
    ++*static_cast<int*>(context);
    return S_OK;
}

std::vector<int> g_drawn;
int RecordDraw(CModel*, D3DFrame*, D3DMesh*, CModelSubset* s, void*) {
    g_drawn.push_back(s->order);
    return 1;
}

class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.Write("mesh/three.x", kThree);
        folder.Write("mesh/far.x", kFar);
        folder.Write("mesh/skin.x", meshtest::kSkinnedFigure);
        SetModelFieldHooks({SetUpSubset, nullptr, nullptr});
        g_drawn.clear();
    }
    void TearDown() override {
        for (CModel* m : models)
            m->Release();
        WaitSkinning();
        SetModelFieldHooks({});
        EXPECT_EQ(Models().size(), 0u);
        EXPECT_EQ(RegisteredMeshObjects(), 0u) << "objects leaked";
    }
    CModel* Load(const char16_t* name, bool forceCopy = false) {
        CModel* m = new CModel();
        models.push_back(m);
        EXPECT_EQ(m->Load(CreateFileName(20, name), nullptr, &setups, nullptr, forceCopy, 0), S_OK)
            << log.text();
        return m;
    }
    static D3DMesh* First(CModel* m) { return static_cast<D3DMesh*>(m->object->root->pMeshContainer); }
    static CModelData* Data(CModel* m) { return static_cast<CModelData*>(m->object->perModel); }

    spritetest::ProgramFolder folder;
    spritetest::FakeDeviceWorld world;
    testsupport::LogCapture log;
    std::vector<CModel*> models;
    int setups = 0;
};

} // namespace

TEST_F(ModelTest, StaticObjectsAreSharedWithTheirRecordsAndSkinnedOnesCopiedWithoutTheirCallback) {
    CModel* a = Load(u"three");
    ASSERT_NE(a->object, nullptr);
    EXPECT_EQ(setups, 3);
    D3DMesh* c = First(a);
    ASSERT_EQ(c->subsets.size(), 3u);
    EXPECT_EQ(c->subsets[1]->vertices, (std::vector<uint32_t>{3, 4, 5}));
    EXPECT_FLOAT_EQ(c->subsets[1]->centre[0], 2.5f);
    EXPECT_EQ(Data(a)->maxOrder[5], 2);
    EXPECT_EQ(Data(a)->maxOrder[1], -1);
    EXPECT_FLOAT_EQ(Data(a)->centre.x, 2.5f);

    CModel* b = Load(u"THREE");
    EXPECT_EQ(b->object, a->object);
    EXPECT_EQ(a->object->RefCount(), 2);
    EXPECT_EQ(setups, 3); // prepared once

    CModel* s1 = Load(u"skin");
    s1->object->eventCallback = [](D3DObject*, const char*, const D3DObjEventKeyData*, void*) {};
    CModel* s2 = Load(u"skin");
    EXPECT_NE(s2->object, s1->object);
    EXPECT_EQ(s2->object->eventCallback, nullptr);
    EXPECT_NE(First(s2)->subsets.size(), 0u);

    // A forced copy of the static file is its own object with its own records.
    CModel* d = Load(u"three", true);
    EXPECT_NE(d->object, a->object);
    EXPECT_NE(First(d)->subsets[0], c->subsets[0]);
}

TEST_F(ModelTest, ClocksStepByTheGlobalClockOrByTheirSpeed) {
    double seen = -1;
    CModel* m = Load(u"three");
    First(m)->subsets[0]->update = [](CModel*, D3DFrame*, D3DMesh*, CModelSubset*, void* context,
                                      double time) { *static_cast<double*>(context) = time; };
    m->speed = 2.0;
    m->Update(0.5, &seen);
    EXPECT_DOUBLE_EQ(m->clock, 1.0);
    EXPECT_DOUBLE_EQ(seen, 1.0); // dt x speed reaches the callbacks

    m->flags |= CModel::kGlobalClock;
    m->clock = GlobalModelClock() + 3; // ahead of the global clock: no step backwards
    m->Update(0.5, &seen);
    EXPECT_DOUBLE_EQ(seen, 0.0);
    EXPECT_DOUBLE_EQ(m->clock, GlobalModelClock());

    // UpdateAll steps models with the update flag and hands them its context.
    m->flags = CModel::kUpdated;
    m->speed = 1.0;
    m->clock = GlobalModelClock();
    seen = -1;
    EXPECT_EQ(CModel::UpdateAll(&seen, 0.25), S_OK);
    EXPECT_DOUBLE_EQ(seen, 0.25);
    m->flags = 0;
    seen = -1;
    CModel::UpdateAll(&seen, 0.25);
    EXPECT_DOUBLE_EQ(seen, -1);
}

// What the update callbacks saw: each model with its object's frame placement (the x of its translation).
std::vector<std::pair<CModel*, float>> g_placements;
CModel* g_releasedByUpdate = nullptr;

TEST_F(ModelTest, AnUpdateLeavesASharedObjectPlacedForItsLastModelAndEachCallbackSeesItsOwnPlacement) {
    auto moved = [](float x) {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, x, 0, 0);
        return m;
    };
    auto placedAt = [](CModel* m) { return m->object->root->combined._41; };
    CModel* a = Load(u"three");
    CModel* b = Load(u"three");
    CModel* c = Load(u"three");
    ASSERT_EQ(b->object, a->object);
    a->SetMatrix(moved(1));
    b->SetMatrix(moved(2));
    c->SetMatrix(moved(3));
    c->flags = CModel::kDrawn; // not stepped

    // Nothing to do with the frames: the object ends placed for the last model stepped.
    CModel::UpdateAll(nullptr, 0.1);
    EXPECT_FLOAT_EQ(placedAt(a), 2);
    c->flags |= CModel::kUpdated;
    CModel::UpdateAll(nullptr, 0.1);
    EXPECT_FLOAT_EQ(placedAt(a), 3);

    // An update callback sees the object placed for the model it is called for.
    g_placements.clear();
    First(a)->subsets[0]->update = [](CModel* model, D3DFrame* frame, D3DMesh*, CModelSubset*, void*,
                                      double) { g_placements.emplace_back(model, frame->combined._41); };
    CModel::UpdateAll(nullptr, 0.1);
    EXPECT_EQ(g_placements, (std::vector<std::pair<CModel*, float>>{{a, 1}, {b, 2}, {c, 3}}));
    First(a)->subsets[0]->update = nullptr;

    // A model that goes before the end of the update places what it owes first, as its own update would
    // have: a later model's update releases it.
    c->flags = CModel::kDrawn;
    CModel* d = Load(u"three", true);
    ASSERT_NE(d->object, a->object);
    g_releasedByUpdate = b;
    First(d)->subsets[0]->update = [](CModel*, D3DFrame*, D3DMesh*, CModelSubset*, void*, double) {
        if (g_releasedByUpdate)
            g_releasedByUpdate->Release();
        g_releasedByUpdate = nullptr;
    };
    models.erase(std::find(models.begin(), models.end(), b));
    CModel::UpdateAll(nullptr, 0.1);
    EXPECT_EQ(g_releasedByUpdate, nullptr);
    EXPECT_FLOAT_EQ(placedAt(a), 2);

    // A model stepped by itself places its object at once.
    a->Update(0.1, nullptr);
    EXPECT_FLOAT_EQ(placedAt(a), 1);
}

TEST_F(ModelTest, EveryOrderIsDrawnInTurnAndTheDrawCallbackMayVeto) {
    CModel* m = Load(u"three");
    for (CModelSubset* s : First(m)->subsets)
        s->draw = RecordDraw;
    D3DApplication::Get()->zNear = 0.1f;
    D3DApplication::Get()->zFar = 1000;
    m->flags |= CModel::kMirrored;
    m->SetDrawCallback(nullptr, nullptr);
    // Visibility needs a camera looking at the model.
    const D3DXVECTOR3 eye(2.5f, 0, -10), at(2.5f, 0, 0), up(0, 1, 0);
    D3DApplication::Get()->SetView(&eye, &at, &up);
    D3DApplication::Get()->SetPerspective(1.0f, 16.0f / 9, 0.1f, 1000);
    ASSERT_TRUE(m->IsVisible());

    EXPECT_EQ(m->Draw(5, INT_MAX, 1, nullptr), S_OK);
    EXPECT_EQ(g_drawn, (std::vector<int>{0, 1, 2}));
    g_drawn.clear();
    m->Draw(5, 1, 1, nullptr);
    m->Draw(5, 1, 2, nullptr); // no mask bit in common
    m->Draw(6, 1, 1, nullptr); // another kind
    EXPECT_EQ(g_drawn, (std::vector<int>{1}));
    g_drawn.clear();
    m->Draw(40, INT_MAX, 1, nullptr); // kinds beyond 31 draw nothing
    EXPECT_TRUE(g_drawn.empty());

    // Mirrored: counter-clockwise culling becomes clockwise while the model draws, and comes back.
    world.device().renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    static DWORD cullWhileDrawn;
    cullWhileDrawn = 0;
    First(m)->subsets[1]->draw = [](CModel*, D3DFrame*, D3DMesh*, CModelSubset*, void*) {
        D3DApplication::Get()->device->GetRenderState(D3DRS_CULLMODE, &cullWhileDrawn);
        return 1;
    };
    m->Draw(5, 0, 1, nullptr);
    EXPECT_EQ(cullWhileDrawn, DWORD(D3DCULL_CW));
    EXPECT_EQ(world.device().renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));

    // A phase-1 veto draws nothing and makes no phase-0 call.
    static std::vector<int> phases;
    phases.clear();
    m->SetDrawCallback(
        [](CModel*, int phase, int, int, uint32_t, void*, void*) {
            phases.push_back(phase);
            return phase == 1 ? 1 : 0;
        },
        nullptr);
    g_drawn.clear();
    m->Draw(5, INT_MAX, 1, nullptr);
    EXPECT_TRUE(g_drawn.empty());
    EXPECT_EQ(phases, (std::vector<int>{1}));
    m->SetDrawCallback(
        [](CModel*, int phase, int, int, uint32_t, void*, void*) {
            phases.push_back(phase);
            return 0;
        },
        nullptr);
    phases.clear();
    m->Draw(5, 2, 1, nullptr);
    EXPECT_EQ(phases, (std::vector<int>{1, 0}));
    EXPECT_EQ(g_drawn, (std::vector<int>{2}));
}

TEST_F(ModelTest, CollectedEntriesCarryViewSpaceCentresAndSortStably) {
    CModel* m = Load(u"three");
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DApplication::Get()->SetView(&eye, &at, &up);
    D3DApplication::Get()->SetPerspective(1.0f, 16.0f / 9, 0.1f, 1000);
    std::vector<CModelDrawEntry> list;
    D3DXMATRIX view(D3DApplication::Get()->view);
    CModelPassState& pass = ModelPassState();
    pass.kind = 5;
    pass.order = INT_MAX;
    pass.mask = 1;
    pass.view = &view;
    pass.list = &list;
    EXPECT_EQ(m->Collect(), S_OK);
    pass.view = nullptr;
    pass.list = nullptr;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FLOAT_EQ(list[0].z, 10.0f);
    EXPECT_NEAR(list[1].x, 2.5f, 1e-5);
    SortDrawListByOrder(list);
    EXPECT_EQ(list[0].subset->order, 0);
    EXPECT_EQ(list[2].subset->order, 2);

    std::vector<CModelDrawEntry> depth = {{0, 0, 10, nullptr, nullptr, nullptr, nullptr},
                                          {1, 0, 30, nullptr, nullptr, nullptr, nullptr},
                                          {2, 0, 10, nullptr, nullptr, nullptr, nullptr}};
    SortDrawListByDepth(depth);
    EXPECT_EQ(depth[0].z, 30);
    EXPECT_EQ(depth[1].x, 0);
    EXPECT_EQ(depth[2].x, 2);
}

TEST(ModelSubsets, VerticesAreReadInTheMeshsOwnIndexFormat) {
    for (DWORD options : {DWORD(D3DXMESH_SYSTEMMEM), DWORD(D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT)}) {
        ID3DXMesh* mesh = nullptr;
        ASSERT_EQ(D3DXCreateMeshFVF(3, 10, options, D3DFVF_XYZ, nullptr, &mesh), S_OK);
        const uint32_t faces[9] = {5, 3, 5, 9, 5, 3, 0, 1, 2};
        void* indices = nullptr;
        mesh->LockIndexBuffer(0, &indices);
        for (int i = 0; i < 9; ++i)
            if (options & D3DXMESH_32BIT)
                static_cast<uint32_t*>(indices)[i] = faces[i];
            else
                static_cast<uint16_t*>(indices)[i] = uint16_t(faces[i]);
        mesh->UnlockIndexBuffer();
        D3DMesh* c = new D3DMesh();
        c->MeshData.pMesh = mesh;
        // Subset 0 holds faces 0 and 1; a lying range for subset 1 reaches past the buffer and is cut.
        c->attributes = {{0, 0, 2, 0, 10}, {1, 2, 5, 0, 10}};
        std::vector<uint32_t> list;
        EXPECT_EQ(CollectSubsetVertices(c, 0, &list), S_OK);
        EXPECT_EQ(list, (std::vector<uint32_t>{3, 5, 9})) << options;
        EXPECT_EQ(CollectSubsetVertices(c, 1, &list), S_OK);
        EXPECT_EQ(list, (std::vector<uint32_t>{0, 1, 2}));
        c->Release();
    }
}

// The camera of the visibility tests: level with the model's centre, looking along +z through a quarter-turn
// lens of 16:9 that sees from 1 to 100.
D3DApplication* LookAlongZ() {
    D3DApplication* app = D3DApplication::Get();
    const D3DXVECTOR3 eye(2.5f, 0.5f, 0), at(2.5f, 0.5f, 1), up(0, 1, 0);
    app->SetView(&eye, &at, &up);
    app->SetPerspective(3.14159265f / 2, 16.0f / 9, 1.0f, 100.0f);
    return app;
}

TEST_F(ModelTest, VisibilityRejectsModelsBeforeTheNearOrBeyondTheFarPlaneTheFogOrTheScreensMargin) {
    CModel* m = Load(u"three"); // centre (2.5, 0.5, 0), radius about 2.55
    LookAlongZ();
    struct Case {
        float x, z;
        bool fog;
        bool visible;
    } cases[] = {
        {0, 50, false, true}, {0, -10, false, false}, {0, 105, false, false},  {0, 101, false, true},
        {0, 50, true, false}, {0, 15, true, true},    {150, 50, false, false}, {90, 50, false, true},
    };
    for (const Case& c : cases) {
        D3DXMATRIX move;
        D3DXMatrixTranslation(&move, c.x, 0, c.z);
        m->SetMatrix(move);
        world.device().renderStates[D3DRS_FOGENABLE] = c.fog;
        float end = 20;
        std::memcpy(&world.device().renderStates[D3DRS_FOGEND], &end, 4);
        EXPECT_EQ(m->IsVisible(), c.visible) << c.x << ", " << c.z << (c.fog ? " fog" : "");
    }
}

// The fog set through the device between the tests of two models, or left as it was, decides each test by
// the values of the moment.
TEST_F(ModelTest, VisibilityFollowsTheFogAsItChangesBetweenTwoModelsTests) {
    CModel* nearer = Load(u"three");        // 15 ahead: inside a fog ending at 20 (radius about 2.55)
    CModel* farther = Load(u"three", true); // 50 ahead
    LookAlongZ();
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 0, 0, 15);
    nearer->SetMatrix(move);
    D3DXMatrixTranslation(&move, 0, 0, 50);
    farther->SetMatrix(move);
    IDirect3DDevice9* device = &world.device();
    struct Step {
        BOOL fog;
        float end;
        CModel* model;
        bool visible;
    } steps[] = {
        {FALSE, 20, farther, true}, {TRUE, 20, nearer, true},  {TRUE, 20, farther, false},
        {TRUE, 60, farther, true},  {TRUE, 10, nearer, false}, {FALSE, 10, nearer, true},
        {TRUE, 10, farther, false}, {TRUE, 10, nearer, false},
    };
    for (const Step& step : steps) {
        DWORD end;
        std::memcpy(&end, &step.end, sizeof end);
        device->SetRenderState(D3DRS_FOGENABLE, step.fog);
        device->SetRenderState(D3DRS_FOGEND, end);
        EXPECT_EQ(step.model->IsVisible(), step.visible)
            << (step.model == nearer ? "15" : "50") << " ahead, fog " << step.fog << " to " << step.end;
    }
}

TEST_F(ModelTest, VisibilityPlacesTheModelInTheViewportBeforeTestingTheScreen) {
    CModel* m = Load(u"three"); // centre (2.5, 0.5, 0), radius about 2.55
    D3DApplication* app = LookAlongZ();
    app->presentParameters.BackBufferWidth = 1280;
    app->presentParameters.BackBufferHeight = 720;
    world.device().renderStates[D3DRS_FOGENABLE] = FALSE;
    // The model 40 above the eye's height at 50 ahead: 72 pixels below the top of a 720-high viewport, in the
    // middle of a 1280-wide one; the screen's margin is about 20 pixels.
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 0, 40, 50);
    m->SetMatrix(move);
    // The viewport moved right or down by its origin: the model's middle lies at (x + 640, y + 72).
    struct Case {
        DWORD x, y;
        bool visible;
    } cases[] = {
        {0, 0, true}, {650, 0, true}, {670, 0, false}, {0, 100, true}, {0, 660, true}, {0, 680, false},
    };
    for (const Case& c : cases) {
        const D3DVIEWPORT9 viewport{c.x, c.y, 1280, 720, 0.0f, 1.0f};
        app->SetViewport(&viewport);
        EXPECT_EQ(m->IsVisible(), c.visible) << "viewport at " << c.x << ", " << c.y;
    }
}

// Each input of the test changed alone after a look, by a setter or written directly, decides the next look.
TEST_F(ModelTest, VisibilityFollowsEachOfItsInputsChangedAloneAfterALook) {
    CModel* m = Load(u"three"); // centre (2.5, 0.5, 0), radius about 2.55
    D3DApplication* app = LookAlongZ();
    app->presentParameters.BackBufferWidth = 1280;
    app->presentParameters.BackBufferHeight = 720;
    const D3DVIEWPORT9 viewport{0, 0, 1280, 720, 0.0f, 1.0f};
    app->SetViewport(&viewport);
    world.device().SetRenderState(D3DRS_FOGENABLE, FALSE);
    const D3DXMATRIX local = m->local;
    const D3DMATRIX view = app->view;
    struct Case {
        const char* what;
        float x, z; // where the model stands
        std::function<void()> change, undo;
        bool visible; // before the change
    } cases[] = {
        {"the world matrix written", 0, 50, [&] { m->world._41 = 150; }, [&] { m->world._41 = 0; }, true},
        {"the local matrix written", 0, 50, [&] { m->local._43 = local._43 + 60; }, [&] { m->local = local; },
         true},
        {"the view written", 0, 50, [&] { app->view._43 += 60; }, [&] { app->view = view; }, true},
        {"the far plane", 0, 50, [&] { app->SetPerspective(3.14159265f / 2, 16.0f / 9, 1.0f, 40.0f); },
         [&] { app->SetPerspective(3.14159265f / 2, 16.0f / 9, 1.0f, 100.0f); }, true},
        {"the back buffer's width", 0, 50, [&] { app->presentParameters.BackBufferWidth = 100; },
         [&] { app->presentParameters.BackBufferWidth = 1280; }, true},
        {"the lens factor", 150, 50, [] { SetModelLensFactor(60); }, [] { SetModelLensFactor(0); }, false},
        {"the model's object", 0, 50,
         [&] { EXPECT_EQ(m->Load(CreateFileName(20, u"far"), nullptr, &setups, nullptr, false, 0), S_OK); },
         [&] { EXPECT_EQ(m->Load(CreateFileName(20, u"three"), nullptr, &setups, nullptr, false, 0), S_OK); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXMATRIX move;
        D3DXMatrixTranslation(&move, c.x, 0, c.z);
        m->SetMatrix(move);
        EXPECT_EQ(m->IsVisible(), c.visible);
        c.change();
        EXPECT_EQ(m->IsVisible(), !c.visible);
        c.undo();
        EXPECT_EQ(m->IsVisible(), c.visible);
    }
}

} // namespace Model_test
