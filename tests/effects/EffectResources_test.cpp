// Mesh objects and field models through a recording graphics layer, the field fade arithmetic, the
// texture format choice, and the scene-long resource list.
#include "effects/EffectResources.h"

#include "effects/EffectGraphics.h"
#include "qlib/FileName.h"
#include "tests/effects/OpaqueGraphicsBodies.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace EffectResources_test {

namespace {

// One mesh container: positions along y from 0 to 10, base alpha 200.
class FakeMesh : public IFieldFadeMesh {
  public:
    std::vector<D3DXVECTOR3> positions{{0, 0, 0}, {0, 5, 0}, {0, 10, 0}};
    std::vector<D3DCOLOR> base{0xC8102030, 0xC8102030, 0xC8102030};
    std::vector<D3DCOLOR> colors{0, 0, 0};
    int uniform = -1;
    void SetUniformAlpha(int alpha) override { uniform = alpha; }
    bool BeginColors() override { return true; }
    void EndColors() override {}
    size_t VertexCount() override { return positions.size(); }
    size_t BaseColorCount() override { return base.size(); }
    D3DXVECTOR3 Position(size_t i) override { return positions[i]; }
    D3DCOLOR BaseColor(size_t i) override { return base[i]; }
    void SetColor(size_t i, D3DCOLOR c) override { colors[i] = c; }
};

class RecordingGraphics : public IEffectGraphics {
  public:
    std::vector<std::string> calls;
    std::map<std::u16string, D3DObject*> named;
    std::vector<CFieldMap*> maps;
    FakeMesh mesh;
    bool createFails = false;

    D3DObject* FindMeshObject(const WCHAR* key) override {
        calls.push_back("find");
        auto it = named.find(key);
        return it == named.end() ? nullptr : it->second;
    }
    HRESULT CreateMeshObject(D3DObject** slot, const WCHAR* path) override {
        lastPath = path;
        calls.push_back("create");
        if (createFails) {
            *slot = nullptr;
            return E_FAIL;
        }
        *slot = new D3DObject();
        return S_OK;
    }
    void SetMeshObjectName(D3DObject* object, const WCHAR* key) override { named[key] = object; }
    void AddMeshObjectRef(D3DObject* object) override { ++object->refs; }
    void ReleaseMeshObject(D3DObject* object) override {
        if (--object->refs == 0) {
            for (auto it = named.begin(); it != named.end();)
                it = it->second == object ? named.erase(it) : std::next(it);
            delete object;
        }
    }
    CFieldMap* FindFieldMap(const WCHAR* path) override {
        for (CFieldMap* m : maps)
            if (m->path == path)
                return m;
        return nullptr;
    }
    CFieldMap* LoadFieldMap(const WCHAR* path) override {
        auto* m = new CFieldMap();
        m->path = path;
        maps.push_back(m);
        return m;
    }
    void AddFieldMapRef(CFieldMap* map) override { ++map->refs; }
    void ReleaseFieldMap(CFieldMap* map) override {
        if (--map->refs == 0) {
            maps.erase(std::find(maps.begin(), maps.end(), map));
            delete map;
        }
    }
    void WidenFieldMapBounds(CFieldMap*, D3DXVECTOR3* min, D3DXVECTOR3* max) override {
        *min = D3DXVECTOR3(-1, 0, flatZ);
        *max = D3DXVECTOR3(1, 10, flatZ);
    }
    void ForEachFieldMesh(CFieldMap*, const std::function<void(IFieldFadeMesh&)>& visit) override {
        visit(mesh);
    }

    std::u16string lastPath;
    float flatZ = 2;
};

class EffectResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        SetEffectGraphics(&graphics);
    }
    void TearDown() override { SetEffectGraphics(nullptr); }
    RecordingGraphics graphics;
};

bool EndsWith(const std::u16string& s, const std::u16string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(EffectResourcesTest, AMeshRegisteredUnderItsKeyIsSharedWithoutTouchingTheDisk) {
    D3DObject* first = nullptr;
    ASSERT_TRUE(LoadEffectObject(&first, u"rock", u"ROCK_KEY"));
    EXPECT_TRUE(EndsWith(graphics.lastPath, u"mesh\\enemy\\rock.x")) << "no mesh\\obj file: the enemy folder";
    graphics.calls.clear();
    D3DObject* second = nullptr;
    ASSERT_TRUE(LoadEffectObject(&second, u"rock", u"ROCK_KEY"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->refs, 2);
    EXPECT_EQ(graphics.calls, std::vector<std::string>{"find"});
    ReleaseD3DObjectRef(second);
    ReleaseD3DObjectRef(first);
    EXPECT_TRUE(graphics.named.empty());
    // A failed creation leaves the slot null; the default layer can make nothing.
    graphics.createFails = true;
    D3DObject* failed = reinterpret_cast<D3DObject*>(1);
    EXPECT_FALSE(LoadEffectObject(&failed, u"rock", nullptr));
    EXPECT_EQ(failed, nullptr);
    SetEffectGraphics(nullptr);
    EXPECT_FALSE(LoadEffectObject(&failed, u"rock", u"ROCK_KEY"));
    EXPECT_EQ(failed, nullptr);
}

TEST_F(EffectResourcesTest, TheResourceListGivesUpOneReferenceOfEachEntry) {
    CEffectResources& list = CEffectResources::Get();
    D3DObject* object = nullptr;
    ASSERT_TRUE(LoadEffectObject(&object, u"pillar", nullptr));
    object->refs = 2;
    list.objects.push_back(object);
    list.ReleaseAll();
    EXPECT_TRUE(list.objects.empty());
    EXPECT_EQ(object->refs, 1);
    ReleaseD3DObjectRef(object);
}

TEST_F(EffectResourcesTest, FieldModelsAreSharedUnlessAPrivateCopyIsAsked) {
    SEffectField a, b, own;
    ASSERT_TRUE(a.Load(u"tower", 26, false));
    EXPECT_TRUE(EndsWith(a.fieldMap->path, u"mesh\\effect\\tower.x"));
    ASSERT_TRUE(b.Load(u"tower", 26, false));
    EXPECT_EQ(a.fieldMap, b.fieldMap);
    EXPECT_EQ(a.fieldMap->refs, 2);
    ASSERT_TRUE(own.Load(u"tower", 26, true));
    EXPECT_NE(own.fieldMap, a.fieldMap);
    EXPECT_EQ(a.boxMax.y, 10);
    // Loading another model gives up the old one.
    ASSERT_TRUE(b.Load(u"gate", 20, false));
    EXPECT_EQ(a.fieldMap->refs, 1);
}

TEST_F(EffectResourcesTest, FadesWriteUniformOrAxisAlpha) {
    SEffectField field;
    ASSERT_TRUE(field.Load(u"tower", 26, false));
    field.SetAlpha(0.5f);
    EXPECT_EQ(graphics.mesh.uniform, 127);
    graphics.mesh.uniform = -1;
    field.SetAlpha(0.5f); // unchanged: nothing applied
    EXPECT_EQ(graphics.mesh.uniform, -1);
    // B at the bottom, A at the top along y: base alpha 200 times 0.25, 0.625 and 1.
    field.SetFade(1.0f, 0.25f);
    EXPECT_EQ(graphics.mesh.colors, (std::vector<D3DCOLOR>{0x32102030, 0x7D102030, 0xC8102030}));
    // Along a flat axis every vertex takes the factor B instead of dividing by zero.
    field.axisMode = 2;
    field.fadeA = 0;
    field.SetFade(1.0f, 0.5f);
    EXPECT_EQ(field.axisMode, 1) << "SetFade fades along y";
    field.axisMode = 2;
    field.ApplyFade();
    EXPECT_EQ(graphics.mesh.colors, (std::vector<D3DCOLOR>{0x64102030, 0x64102030, 0x64102030}));
}

TEST(FieldFade, FactorsAlongTheBox) {
    EXPECT_EQ(FieldFadeFactor(5, 0, 10, EaseLinear, 1, 0), 0.5f);
    EXPECT_EQ(FieldFadeFactor(5, 0, 10, EaseSquare, 1, 0), 0.25f);
    EXPECT_EQ(FieldFadeFactor(20, 0, 10, EaseLinear, 1, 0), 1.0f); // clamped
    EXPECT_EQ(FieldFadeFactor(3, 3, 3, EaseLinear, 1, 0.4f), 0.4f);
}

struct FormatCase {
    D3DFORMAT picture, display, expected;
};

TEST(EffectTextureFormat, PicturesAreMappedForTheDisplay) {
    const FormatCase cases[] = {
        {D3DFMT_P8, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
        {D3DFMT_A2R10G10B10, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
        {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5},
        {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_R5G6B5},
        {D3DFMT_A8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_A4R4G4B4},
        {D3DFMT_P8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5},
        {D3DFMT_DXT5, D3DFMT_R5G6B5, D3DFMT_DXT5},
        {D3DFMT_A8P8, D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8},
        {D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, D3DFMT_X8R8G8B8},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(MapEffectTextureFormat(c.picture, c.display), c.expected)
            << c.picture << " on " << c.display;
    EXPECT_EQ(GetEffectTextureFormat(u"\\no\\such\\picture.png"), D3DFMT_UNKNOWN);
}

} // namespace

} // namespace EffectResources_test
