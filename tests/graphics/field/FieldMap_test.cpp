// Field maps: the shared state's life from the first live map to the last, loading through the model
// interface with the flags and water surface a first load adds, and the lookup by mesh file.
#include "graphics/field/FieldMap.h"

#include "graphics/field/FieldServices.h"
#include "graphics/text/XFileExtend.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace FieldMap_test {

namespace {

// Loads "models" that are just numbers; each file's load fills the record as its subsets would.
class FakeModels : public IFieldModels {
  public:
    struct Water {
        D3DXVECTOR3 centre;
        float lowest;
        D3DXVECTOR3 normal;
    };
    struct File {
        uint32_t flags = 0;
        std::vector<Water> water;
    };
    std::map<std::u16string, File> files;
    std::map<CModel*, std::u16string> live;
    int next = 1;
    int released = 0;

    CModel* LoadModel(LPCWSTR path, FieldLoadRecord& record, int32_t, int32_t, uint32_t) override {
        auto it = files.find(path);
        if (it == files.end())
            return nullptr;
        record.collectedFlags |= it->second.flags;
        for (const Water& w : it->second.water) {
            record.AddWaterSubset(w.centre, &w.lowest);
            if (w.normal.y > record.waterNormal.y)
                record.waterNormal = w.normal;
        }
        if (record.extend)
            record.extend->records.clear(); // a set-up that changes what it was given
        CModel* m = reinterpret_cast<CModel*>((uintptr_t)(next++) * 16);
        live[m] = path;
        return m;
    }
    void ReleaseModel(CModel* m) override {
        ++released;
        live.erase(m);
    }
    const WCHAR* MeshFileName(CModel* m) override {
        auto it = live.find(m);
        return it == live.end() ? nullptr : it->second.c_str();
    }
};

class FieldMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        models.files[u"mesh\\map\\a.x"] = {0x10 | 0x20, {{{0, 0, 0}, -2.0f, {0, 1, 0}}}};
        models.files[u"mesh\\map\\b.x"] = {0x8, {{{10, 0, 20}, 4.0f, {1, 1, 0}}}};
        models.files[u"mesh\\map\\dry.x"] = {0x2, {}};
        SetFieldModels(&models);
    }
    void TearDown() override {
        SetFieldModels(nullptr);
        ASSERT_EQ(CFieldMap::Count(), 0u);
    }
    FakeModels models;
};

TEST_F(FieldMapTest, TheFirstMapResetsTheStateAndTheLastFreesItsTextures) {
    FieldState().renderFlags = 0x123;
    FieldState().hook = [](int32_t, uint32_t, void*) { return true; };
    CFieldMap* first = new CFieldMap();
    EXPECT_EQ(FieldState().renderFlags, 0u);
    EXPECT_EQ(FieldState().hook, nullptr);
    FieldState().renderFlags = 0x40;
    CFieldMap* second = new CFieldMap();
    EXPECT_EQ(FieldState().renderFlags, 0x40u) << "a second live map keeps the state";
    EXPECT_EQ(CFieldMap::Count(), 2u);
    first->AddRef();
    EXPECT_EQ(first->Release(), 1);
    EXPECT_EQ(first->Release(), 0);
    EXPECT_EQ(CFieldMap::Count(), 1u);
    EXPECT_EQ(FieldState().renderFlags, 0x40u);
    FieldState().shadowMap = std::make_unique<ShadowMap>();
    second->Release();
    EXPECT_EQ(CFieldMap::Count(), 0u);
    EXPECT_EQ(FieldState().shadowMap, nullptr) << "the last map frees the shadow map";
}

TEST_F(FieldMapTest, ALoadAddsItsFlagsAndWaterSurface) {
    CFieldMap* map = new CFieldMap();
    ASSERT_NE(map->Load(u"mesh\\map\\a.x", nullptr, nullptr, 0, 1, 0x110), nullptr);
    EXPECT_EQ(FieldState().renderFlags, 0x30u | kFieldAlwaysRequested);
    EXPECT_EQ(FieldState().waterPoint, D3DXVECTOR3(0, -2, 0));
    EXPECT_EQ(FieldState().waterNormal, D3DXVECTOR3(0, 1, 0));
    EXPECT_FLOAT_EQ(FieldState().waterPlane.b, 1.0f);
    EXPECT_FLOAT_EQ(FieldState().waterPlane.d, 2.0f);
    map->Release();
}

TEST_F(FieldMapTest, TwoWaterFieldsAverageTheirSurfaces) {
    CFieldMap* a = new CFieldMap();
    CFieldMap* b = new CFieldMap();
    a->Load(u"mesh\\map\\a.x", nullptr, nullptr, 0, 0, 0x110);
    b->Load(u"mesh\\map\\b.x", nullptr, nullptr, 0, 0, 0x110);
    const FieldRenderState& s = FieldState();
    EXPECT_EQ(s.waterPoint, D3DXVECTOR3(5, 1, 10));
    const float k = 0.70710677f;
    EXPECT_NEAR(s.waterNormal.x, k * 0.5f, 1e-6);
    EXPECT_NEAR(s.waterNormal.y, (1.0f + k) * 0.5f, 1e-6);
    EXPECT_EQ(s.renderFlags, 0x38u | kFieldAlwaysRequested);
    a->Release();
    b->Release();
}

TEST_F(FieldMapTest, SeveralWaterSubsetsMeetAtTheLowestHeight) {
    models.files[u"two.x"] = {0x10, {{{0, 0, 0}, 3.0f, {0, 1, 0}}, {{4, 0, 8}, -1.0f, {0, 1, 0}}}};
    CFieldMap* map = new CFieldMap();
    map->Load(u"two.x", nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(FieldState().waterPoint, D3DXVECTOR3(2, -1, 4));
    map->Release();
}

TEST_F(FieldMapTest, TheSameFileTwiceGetsItsOwnModelButAddsNothing) {
    CFieldMap* a = new CFieldMap();
    CFieldMap* b = new CFieldMap();
    CModel* first = a->Load(u"mesh\\map\\dry.x", nullptr, nullptr, 0, 0, 0);
    FieldState().renderFlags = 0x2;
    CModel* second = b->Load(u"mesh\\map\\dry.x", nullptr, nullptr, 0, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(FieldState().renderFlags, 0x2u);
    EXPECT_EQ(CFieldMap::FindByMeshName(u"Mesh\\Map\\Dry.X"), a) << "the first live map, case ignored";
    EXPECT_EQ(CFieldMap::FindByMeshName(u"mesh\\map\\none.x"), nullptr);
    a->Release();
    EXPECT_EQ(CFieldMap::FindByMeshName(u"mesh\\map\\dry.x"), b);
    b->Release();
    EXPECT_EQ(models.released, 2);
}

TEST_F(FieldMapTest, AFailedLoadLeavesNoModelAndNoChange) {
    CFieldMap* map = new CFieldMap();
    ASSERT_NE(map->Load(u"mesh\\map\\a.x", nullptr, nullptr, 0, 0, 0), nullptr);
    FieldState().renderFlags = 0;
    EXPECT_EQ(map->Load(u"mesh\\map\\missing.x", nullptr, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(map->model, nullptr);
    EXPECT_EQ(models.released, 1) << "the old model went";
    EXPECT_EQ(FieldState().renderFlags, 0u);
    map->Release();
}

TEST_F(FieldMapTest, TheCallersExtensionEndsUnchanged) {
    CXFileExtend extend;
    const std::string text = "@texture a.png @layer 3";
    ASSERT_TRUE(extend.Parse(text.data(), text.size()));
    CFieldMap* map = new CFieldMap();
    map->Load(u"mesh\\map\\dry.x", &extend, nullptr, 0, 0, 0);
    ASSERT_EQ(extend.records.size(), 1u);
    EXPECT_EQ(extend.records[0].layer, 3);
    map->Release();
}

TEST_F(FieldMapTest, TheFieldServicesMakeMapsAndSetTheStageHook) {
    graphics::FieldServices& services = graphics::GetFieldServices();
    CFieldMap* map = services.MakeFieldMap();
    ASSERT_NE(map, nullptr);
    int context = 0;
    const quillon::core::field_stage_hook_t hook = [](int32_t, uint32_t, void*) { return false; };
    services.SetStageHook(hook, &context);
    EXPECT_EQ(FieldState().hook, hook);
    EXPECT_EQ(FieldState().hookContext, &context);
    services.ReleaseFieldMap(map);
}

} // namespace

} // namespace FieldMap_test
