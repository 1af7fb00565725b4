// Field material set-up on the headless device: the demo field loaded end to end (kinds, masks, callbacks,
// second layer, animation frames, the water plane and the render flags), the lookup rules, the device limits
// on the mask, frame names, the vertex formats and the tangent fix-up.
#include "graphics/field/FieldMaterial.h"

#include "app/D3DTexture.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/MeshDraw.h"
#include "graphics/mesh/SkinningPool.h"
#include "platform/win32/byteorder.h"
#include "qlib/FileName.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace FieldMaterialSetup_gl_test {

namespace {

// Two quads on the ground (materials 0 and 1) and one standing quad (material 2); every vertex has a normal
// and one coordinate set.
std::string ThreeQuads(const std::string& materials) {
    return R"(xof 0303txt 0032
Frame F {
 Mesh m {
  12; 0;0;0;, 0;0;10;, 10;0;10;, 10;0;0;, 20;1;0;, 20;1;10;, 30;1;10;, 30;1;0;, 0;0;20;, 0;10;20;, 10;10;20;,
  10;0;20;;
  6; 3;0,1,2;, 3;0,2,3;, 3;4,5,6;, 3;4,6,7;, 3;8,9,10;, 3;8,10,11;;
  MeshNormals { 12; 0;1;0;, 0;1;0;, 0;1;0;, 0;1;0;, 0;1;0;, 0;1;0;, 0;1;0;, 0;1;0;, 0;0;-1;, 0;0;-1;, 0;0;-1;,
   0;0;-1;; 6; 3;0,1,2;, 3;0,2,3;, 3;4,5,6;, 3;4,6,7;, 3;8,9,10;, 3;8,10,11;; }
  MeshTextureCoords { 12; 0;1;, 0;0;, 1;0;, 1;1;, 0;1;, 0;0;, 1;0;, 1;1;, 0;1;, 0;0;, 1;0;, 1;1;; }
  MeshMaterialList { 3; 6; 0,0,1,1,2,2;
)" + materials +
           R"( }
 }
}
)";
}

std::string Material(const std::string& texture, float alpha = 1.0f, const std::string& name = "") {
    std::ostringstream s;
    s << "   Material " << name << " { 1;1;1;" << alpha << ";; 4; 0;0;0;; 0;0;0;;";
    if (!texture.empty())
        s << " TextureFilename { \"" << texture << "\"; }";
    s << " }\n";
    return s.str();
}

bool NoShaders() {
    return false;
}

class FieldSetupGlTest : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        InstallFieldModels();
        for (const char* name : {"g.png", "d.png", "sea.png", "sea0.png", "sea1.png", "sea2.png", "sea3.png",
                                 "sea4.png", "w.png"})
            folder.Picture(std::string("mesh/map/") + name, 8, 8);
    }
    void TearDown() override {
        maps.clear();
        WaitSkinning();
        D3DApplication::shaderSwitch = keptSwitch;
        D3DTexture::ReleaseAll();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
        GlDeviceTest::TearDown();
    }
    // A field map of mesh/map/<name>.x with the text mesh/map/<name>.txt (when written).
    CModel* Load(const char16_t* name) {
        LPCWSTR path = CreateFileName(21, name);
        std::unique_ptr<CXFileExtend> extend = CreateXFileExtend(path);
        maps.emplace_back(new CFieldMap());
        CModel* model = maps.back()->Load(path, extend.get(), nullptr, 0, 0, 0x110);
        EXPECT_NE(model, nullptr) << log.text();
        return model;
    }
    static D3DMesh* Container(CModel* m) { return static_cast<D3DMesh*>(m->object->root->pMeshContainer); }
    static CModelSubset* Subset(CModel* m, int i) { return Container(m)->subsets[size_t(i)]; }
    static std::string FileOf(D3DTexture* t) {
        if (!t || !t->path())
            return "";
        const std::u16string path = t->path();
        const std::u16string name = path.substr(path.find_last_of(u"\\/") + 1);
        return std::string(name.begin(), name.end());
    }

    struct MapDeleter {
        void operator()(CFieldMap* m) const { m->Release(); }
    };
    testsupport::ProgramFolder folder;
    testsupport::LogCapture log;
    std::vector<std::unique_ptr<CFieldMap, MapDeleter>> maps;
    bool (*keptSwitch)() = D3DApplication::shaderSwitch;
};

TEST_F(FieldSetupGlTest, DemoFieldLoadsWithItsMaterials) {
    setenv("VELMORRA_PROGRAM_DIR", VELMORRA_GAME_DIR, 1); // the folder's destructor puts the old value back
    CModel* model = Load(u"demo01");
    ASSERT_NE(model, nullptr);
    D3DMesh* c = Container(model);
    ASSERT_EQ(c->subsets.size(), 5u);
    struct Expect {
        int kind, order;
        uint32_t mask;
        CModelDrawCallback draw;
    };
    const Expect expected[] = {
        {1, 0, 0x2041, FieldMaterialDraw},    // ground, two layers, casting no shadow
        {9, 1, 0x4003031, FieldMaterialDraw}, // water: reflect, under value, alpha
        {9, 0, 0x3008, FieldTransDraw},       // wall (by material name)
        {1, 0, 0x3004, FieldClipDraw},        // clip mark (by material name)
        {1, 0, 0x3002, FieldMaterialDraw},    // pocket (by texture name)
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        CModelSubset* s = Subset(model, i);
        EXPECT_EQ(s->kind, expected[i].kind);
        EXPECT_EQ(s->order, expected[i].order);
        EXPECT_EQ(s->mask, expected[i].mask);
        EXPECT_EQ(s->draw, expected[i].draw);
        ASSERT_NE(FieldExtendOf(s), nullptr);
        EXPECT_EQ(FieldExtendOf(s)->blend, expected[i].kind);
    }
    EXPECT_EQ(Subset(model, 2)->update, FieldTransUpdate);
    EXPECT_EQ(FileOf(c->extraTextures[0]), "detail.png");
    const SFieldMaterialExtend* water = FieldExtendOf(Subset(model, 1));
    ASSERT_EQ(water->animeFrames.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FileOf(water->animeFrames[size_t(i)].get()), "sea" + std::to_string(i + 1) + ".png");
    const SFieldMaterialExtend* wall = FieldExtendOf(Subset(model, 2));
    EXPECT_EQ(wall->transThird, 2);
    EXPECT_FLOAT_EQ(wall->subsetBounds[0].x, -30.0f);
    EXPECT_FLOAT_EQ(wall->subsetBounds[1].y, 40.0f);

    const FieldRenderState& state = FieldState();
    EXPECT_EQ(state.renderFlags, 0x3B000000u | 0x40 | 0x10 | 0x20 | 0x8 | 0x4 | 0x2);
    EXPECT_FLOAT_EQ(state.waterPoint.x, 60.0f);
    EXPECT_FLOAT_EQ(state.waterPoint.y, 0.5f);
    EXPECT_FLOAT_EQ(state.waterPoint.z, 60.0f);
    EXPECT_FLOAT_EQ(state.waterNormal.y, 1.0f);
    EXPECT_FLOAT_EQ(state.waterPlane.d, -0.5f);

    // The second layer's coordinates are the first ones times eight; every vertex got an opaque colour.
    ID3DXMesh* mesh = c->MeshData.pMesh;
    const int set0 = FindVertexElement(mesh, D3DDECLUSAGE_TEXCOORD, 0);
    const int set1 = FindVertexElement(mesh, D3DDECLUSAGE_TEXCOORD, 1);
    const int colour = FindVertexElement(mesh, D3DDECLUSAGE_COLOR, 0);
    ASSERT_GE(set1, 0);
    ASSERT_GE(colour, 0);
    const uint8_t* v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v), S_OK);
    const DWORD stride = mesh->GetNumBytesPerVertex();
    for (uint32_t i : Subset(model, 0)->vertices) {
        EXPECT_FLOAT_EQ(le_f32(v + i * stride + set1), 8 * le_f32(v + i * stride + set0));
        EXPECT_FLOAT_EQ(le_f32(v + i * stride + set1 + 4), 8 * le_f32(v + i * stride + set0 + 4));
    }
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i)
        EXPECT_EQ(le_u32(v + i * stride + colour), 0xFFFFFFFFu);
    mesh->UnlockVertexBuffer();
}

TEST_F(FieldSetupGlTest, LookupOrderAndDefaults) {
    folder.Write("mesh/map/look.x",
                 ThreeQuads(Material("g.png") + Material("w.png", 1.0f, "wall") + Material("sea.png")));
    // The material name wins over the texture's name; the third subset matches nothing.
    folder.Write("mesh/map/look.txt", "@texture w.png\n @layer 3\n@material wall\n @layer 5\n @blend add\n");
    CModel* model = Load(u"look");
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(Container(model)->materialNames[1].has_value());
    EXPECT_EQ(*Container(model)->materialNames[1], "wall");
    EXPECT_EQ(Subset(model, 1)->order, 5);
    EXPECT_EQ(Subset(model, 1)->kind, 13);
    for (int i : {0, 2}) {
        EXPECT_EQ(Subset(model, i)->kind, 1);
        EXPECT_EQ(Subset(model, i)->order, 0);
        EXPECT_EQ(Subset(model, i)->mask, 0x3001u);
        EXPECT_EQ(Subset(model, i)->draw, FieldMaterialDraw);
    }
    // Without a material text every subset takes the default record.
    folder.Write("mesh/map/plain.x", ThreeQuads(Material("g.png") + Material("w.png") + Material("")));
    CModel* plain = Load(u"plain");
    ASSERT_NE(plain, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Subset(plain, i)->mask, 0x3001u);
    EXPECT_EQ(FieldState().renderFlags, 0x3B000000u);
}

TEST_F(FieldSetupGlTest, AnimationFramesCountFromTheTextureName) {
    // sea1.png counts on from 1; sea.png (no digits) from 0.
    folder.Write("mesh/map/anim.x",
                 ThreeQuads(Material("sea1.png") + Material("sea.png") + Material("g.png")));
    folder.Write("mesh/map/anim.txt", "@texture sea1.png\n @anime 4 1\n@texture sea.png\n @anime 4 1\n");
    CModel* model = Load(u"anim");
    ASSERT_NE(model, nullptr);
    const char* first[] = {"sea1.png", "sea2.png", "sea3.png", "sea4.png"};
    const char* second[] = {"sea0.png", "sea1.png", "sea2.png", "sea3.png"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(FileOf(FieldExtendOf(Subset(model, 0))->animeFrames[size_t(i)].get()), first[i]);
        EXPECT_EQ(FileOf(FieldExtendOf(Subset(model, 1))->animeFrames[size_t(i)].get()), second[i]);
    }
}

TEST_F(FieldSetupGlTest, WaterUnderBitNeedsANormalMap) {
    folder.Write("mesh/map/water.x", ThreeQuads(Material("g.png") + Material("sea.png") + Material("w.png")));
    // Water with an under-water value and a normal map on the first quad; only water on the second.
    folder.Write("mesh/map/water.txt",
                 "@texture g.png\n @water 0.1 0.2\n @normalmap n.png 0\n@texture sea.png\n @water 0.1 0.2\n");
    CModel* model = Load(u"water");
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(FieldState().renderFlags & kFieldUnder);
    EXPECT_TRUE(Subset(model, 0)->mask & kMaterialNormalMap);
    // The normal-map material got normals, tangents and binormals.
    ID3DXMesh* mesh = Container(model)->MeshData.pMesh;
    EXPECT_GE(FindVertexElement(mesh, D3DDECLUSAGE_TANGENT, 0), 0);
    EXPECT_GE(FindVertexElement(mesh, D3DDECLUSAGE_BINORMAL, 0), 0);
}

TEST_F(FieldSetupGlTest, WithoutShadersNormalMapsAndUnderViewsGo) {
    D3DApplication::shaderSwitch = NoShaders;
    folder.Write("mesh/map/fixed.x", ThreeQuads(Material("g.png") + Material("sea.png") + Material("w.png")));
    folder.Write("mesh/map/fixed.txt", "@texture g.png\n @water 0.1 0.2\n @normalmap n.png 0\n @reflect\n"
                                       "@texture sea.png\n @multi d.png 2 3\n");
    CModel* model = Load(u"fixed");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Subset(model, 0)->mask & (kMaterialNormalMap | kMaterialUnder | kMaterialReflect), 0u);
    EXPECT_EQ(FieldState().renderFlags & (uint32_t(kFieldUnder) | kMaterialNormalMap | kMaterialReflect), 0u);
    // The fixed-function clone has a colour and two coordinate sets, the second filled for the layer.
    ID3DXMesh* mesh = Container(model)->MeshData.pMesh;
    EXPECT_TRUE(mesh->GetFVF() & D3DFVF_DIFFUSE);
    EXPECT_EQ((mesh->GetFVF() & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 2u);
    const int set1 = FindVertexElement(mesh, D3DDECLUSAGE_TEXCOORD, 1);
    ASSERT_GE(set1, 0);
    const uint8_t* v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v), S_OK);
    const uint32_t corner = Subset(model, 1)->vertices[2]; // vertex 6: coordinates (1, 0)
    EXPECT_FLOAT_EQ(le_f32(v + corner * mesh->GetNumBytesPerVertex() + set1), 2.0f);
    mesh->UnlockVertexBuffer();
}

TEST_F(FieldSetupGlTest, TransWallTakesItsBoxAndDiffuseAlpha) {
    folder.Write("mesh/map/trans.x",
                 ThreeQuads(Material("g.png") + Material("sea.png") + Material("w.png", 0.5f)));
    folder.Write("mesh/map/trans.txt", "@texture w.png\n @trans\n @blend alpha\n");
    CModel* model = Load(u"trans");
    ASSERT_NE(model, nullptr);
    const SFieldMaterialExtend* ext = FieldExtendOf(Subset(model, 2));
    EXPECT_FLOAT_EQ(ext->baseAlpha, 0.5f);
    EXPECT_EQ(ext->subsetBounds[0], D3DXVECTOR3(0, 0, 20));
    EXPECT_EQ(ext->subsetBounds[1], D3DXVECTOR3(10, 10, 20));
    EXPECT_EQ(Subset(model, 2)->draw, FieldTransDraw);
}

// A quad facing up whose u runs along x: after the fix-up the tangent slot holds t x n and the binormal slot
// the tangent.
TEST(FieldTangentTest, FixUpOnAKnownQuad) {
    const D3DVERTEXELEMENT9 decl[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        {0, 44, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
        D3DDECL_END()};
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMesh(2, 4, 0, decl, nullptr, &mesh), S_OK);
    uint8_t* v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, (void**)&v), S_OK);
    const float corners[4][5] = {{0, 0, 0, 0, 1}, {0, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {1, 0, 0, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        uint8_t* p = v + i * 56;
        for (int k = 0; k < 3; ++k)
            put_le_f32(p + 4 * k, corners[i][k]);
        put_le_f32(p + 12, 0), put_le_f32(p + 16, 1), put_le_f32(p + 20, 0);
        put_le_f32(p + 24, corners[i][3]), put_le_f32(p + 28, corners[i][4]);
    }
    mesh->UnlockVertexBuffer();
    uint16_t* ix = nullptr;
    ASSERT_EQ(mesh->LockIndexBuffer(0, (void**)&ix), S_OK);
    const uint16_t faces[] = {0, 1, 2, 0, 2, 3};
    std::copy(std::begin(faces), std::end(faces), ix);
    mesh->UnlockIndexBuffer();

    ASSERT_EQ(D3DXComputeTangent(mesh, 0, 0, 0, TRUE, nullptr), S_OK);
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v), S_OK);
    EXPECT_NEAR(le_f32(v + 32), 1.0f, 1e-5f);      // u grows along x
    EXPECT_NEAR(le_f32(v + 44 + 8), -1.0f, 1e-5f); // v grows along -z
    mesh->UnlockVertexBuffer();

    ASSERT_EQ(AdjustTangentFrame(mesh), S_OK);
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v), S_OK);
    for (int i = 0; i < 4; ++i) {
        const uint8_t* p = v + i * 56;
        EXPECT_NEAR(le_f32(p + 32), 0.0f, 1e-5f);
        EXPECT_NEAR(le_f32(p + 40), 1.0f, 1e-5f); // (1, 0, 0) x (0, 1, 0) = (0, 0, 1)
        EXPECT_NEAR(le_f32(p + 44), 1.0f, 1e-5f);
    }
    mesh->UnlockVertexBuffer();
    mesh->Release();

    // Without a tangent element the fix-up refuses.
    ID3DXMesh* bare = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ | D3DFVF_NORMAL, nullptr, &bare), S_OK);
    EXPECT_EQ(AdjustTangentFrame(bare), E_FAIL);
    bare->Release();
}

} // namespace

} // namespace FieldMaterialSetup_gl_test
