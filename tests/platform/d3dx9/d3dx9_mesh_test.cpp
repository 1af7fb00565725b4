// D3DX meshes on the recording device: declarations, subsets and their draws, clones, adjacency, skinning,
// and frame hierarchies loaded from X files through an allocator and a user-data reader.
#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/win32/comref.h"
#include "tests/support/platform/FakeDevice.h"
#include "tests/support/platform/XFileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace d3dx9_mesh_test {

namespace {

template <class T> using Ref = ComRef<T>;

struct MeshTest : ::testing::Test {
    testsupport::FakeDevice* device = new testsupport::FakeDevice();
    ~MeshTest() override { device->Release(); }

    // A quad of two triangles over four vertices (x, y, z, diffuse), faces of attributes 1 and 0.
    Ref<ID3DXMesh> Quad(DWORD options = 0) {
        Ref<ID3DXMesh> mesh;
        EXPECT_EQ(D3DXCreateMeshFVF(2, 4, options, D3DFVF_XYZ | D3DFVF_DIFFUSE, device, mesh.out()), S_OK);
        struct V {
            float x, y, z;
            DWORD c;
        }* v = nullptr;
        mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
        v[0] = {0, 0, 0, 0xFF0000FF};
        v[1] = {1, 0, 0, 0xFF00FF00};
        v[2] = {1, 1, 0, 0xFFFF0000};
        v[3] = {0, 1, 0, 0xFFFFFFFF};
        mesh->UnlockVertexBuffer();
        void* ix = nullptr;
        mesh->LockIndexBuffer(0, &ix);
        const DWORD indices[] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) {
            if (options & D3DXMESH_32BIT)
                static_cast<DWORD*>(ix)[i] = indices[i];
            else
                static_cast<WORD*>(ix)[i] = WORD(indices[i]);
        }
        mesh->UnlockIndexBuffer();
        DWORD* attributes = nullptr;
        mesh->LockAttributeBuffer(0, &attributes);
        attributes[0] = 1;
        attributes[1] = 0;
        mesh->UnlockAttributeBuffer();
        return mesh;
    }
};

} // namespace

TEST(MeshDeclarations, ConvertBetweenFormatsAndDeclarations) {
    struct Case {
        DWORD fvf;
        UINT size;
        UINT elements;
    } cases[] = {
        {D3DFVF_XYZ, 12, 1},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32, 3},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1), 48, 5},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, 24, 3},
        {D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, 36, 4},
    };
    for (const Case& c : cases) {
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        ASSERT_EQ(D3DXDeclaratorFromFVF(c.fvf, decl), D3D_OK) << c.fvf;
        EXPECT_EQ(D3DXGetDeclLength(decl), c.elements) << c.fvf;
        EXPECT_EQ(D3DXGetDeclVertexSize(decl, 0), c.size) << c.fvf;
        EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << c.fvf;
        DWORD back = 0;
        ASSERT_EQ(D3DXFVFFromDeclarator(decl, &back), D3D_OK) << c.fvf;
        EXPECT_EQ(back, c.fvf);
    }
    // A declaration no format describes: the normal before the position.
    D3DVERTEXELEMENT9 odd[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                               {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                               D3DDECL_END()};
    DWORD fvf = 0;
    EXPECT_EQ(D3DXFVFFromDeclarator(odd, &fvf), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXGetDeclVertexSize(odd, 0), 24u);
}

TEST(MeshDeclarations, TheBoundingSphereIsCentredOnTheMeanAndReachesTheFarthestPoint) {
    // Points with a stride of 16 bytes (a float of padding after each).
    const float points[][4] = {{0, 0, 0, 9}, {4, 0, 0, 9}, {0, 6, 0, 9}, {2, 0, -3, 9}};
    D3DXVECTOR3 centre;
    float radius = 0;
    ASSERT_EQ(
        D3DXComputeBoundingSphere(reinterpret_cast<const D3DXVECTOR3*>(points), 4, 16, &centre, &radius),
        D3D_OK);
    EXPECT_EQ(centre, D3DXVECTOR3(1.5f, 1.5f, -0.75f));
    const float farthest = std::sqrt(1.5f * 1.5f + 4.5f * 4.5f + 0.75f * 0.75f); // to (0, 6, 0)
    EXPECT_FLOAT_EQ(radius, farthest);
    ASSERT_EQ(
        D3DXComputeBoundingSphere(reinterpret_cast<const D3DXVECTOR3*>(points), 1, 16, &centre, &radius),
        D3D_OK);
    EXPECT_EQ(radius, 0.0f);
    EXPECT_EQ(
        D3DXComputeBoundingSphere(reinterpret_cast<const D3DXVECTOR3*>(points), 0, 16, &centre, &radius),
        E_FAIL);
    const float bad[][3] = {{0, 0, 0}, {std::nanf(""), 0, 0}};
    centre = D3DXVECTOR3(7, 7, 7);
    EXPECT_EQ(D3DXComputeBoundingSphere(reinterpret_cast<const D3DXVECTOR3*>(bad), 2, 12, &centre, &radius),
              E_FAIL);
    EXPECT_EQ(centre, D3DXVECTOR3(7, 7, 7)) << "untouched on failure";
    const float huge[][3] = {{3e38f, 0, 0}, {3e38f, 0, 0}};
    EXPECT_EQ(D3DXComputeBoundingSphere(reinterpret_cast<const D3DXVECTOR3*>(huge), 2, 12, &centre, &radius),
              E_FAIL)
        << "the sum overflows";
}

TEST_F(MeshTest, SubsetsDrawTheirFacesFromTheDeviceBuffersMadeOnFirstDraw) {
    Ref<ID3DXMesh> mesh = Quad();
    EXPECT_EQ(device->Count("CreateVertexBuffer"), 0u);
    ASSERT_EQ(mesh->DrawSubset(1), S_OK);
    EXPECT_EQ(device->Count("CreateVertexBuffer"), 1u);
    EXPECT_EQ(device->Count("CreateIndexBuffer(12, 8, 101"), 1u); // 16-bit indices
    EXPECT_TRUE(device->Called("SetFVF(66)"));
    EXPECT_TRUE(device->Called("DrawIndexedPrimitive(4, 0, 0, 3, 0, 1)"));
    device->ClearCalls();
    ASSERT_EQ(mesh->DrawSubset(0), S_OK);
    EXPECT_TRUE(device->Called("DrawIndexedPrimitive(4, 0, 0, 4, 3, 1)"));
    EXPECT_EQ(device->Count("CreateVertexBuffer"), 0u);
    EXPECT_EQ(mesh->DrawSubset(7), S_OK);
    EXPECT_EQ(device->Count("DrawIndexedPrimitive"), 1u);

    // A table draws its ranges as given.
    D3DXATTRIBUTERANGE table[] = {{1, 0, 1, 0, 3}, {0, 1, 1, 0, 4}};
    ASSERT_EQ(mesh->SetAttributeTable(table, 2), S_OK);
    device->ClearCalls();
    mesh->DrawSubset(0);
    EXPECT_TRUE(device->Called("DrawIndexedPrimitive(4, 0, 0, 4, 3, 1)"));
    DWORD size = 0;
    ASSERT_EQ(mesh->GetAttributeTable(nullptr, &size), S_OK);
    EXPECT_EQ(size, 2u);
    D3DXATTRIBUTERANGE bad = {0, 1, 5, 0, 4};
    EXPECT_EQ(mesh->SetAttributeTable(&bad, 1), D3DERR_INVALIDCALL);
}

TEST_F(MeshTest, ClonesChangeTheLayoutAndIndexSizeAndKeepTheData) {
    Ref<ID3DXMesh> mesh = Quad();
    Ref<ID3DXMesh> wide;
    ASSERT_EQ(
        mesh->CloneMeshFVF(D3DXMESH_32BIT, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, device, wide.out()),
        S_OK);
    EXPECT_EQ(wide->GetNumBytesPerVertex(), 28u);
    EXPECT_EQ(wide->GetOptions(), DWORD(D3DXMESH_32BIT));
    const uint8_t* v = nullptr;
    ASSERT_EQ(wide->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v), S_OK);
    float position[3];
    std::memcpy(position, v + 28 * 2, 12);
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[1], 1.0f);
    float normal[3];
    std::memcpy(normal, v + 28 * 2 + 12, 12);
    EXPECT_EQ(normal[0], 0.0f); // new elements start as zeros
    DWORD colour;
    std::memcpy(&colour, v + 28 * 2 + 24, 4);
    EXPECT_EQ(colour, 0xFFFF0000u);
    wide->UnlockVertexBuffer();
    const DWORD* ix = nullptr;
    ASSERT_EQ(wide->LockIndexBuffer(D3DLOCK_READONLY, (void**)&ix), S_OK);
    EXPECT_EQ(ix[5], 3u);
    wide->UnlockIndexBuffer();
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(wide->GetDeclaration(decl), S_OK);
    EXPECT_EQ(decl[2].Usage, D3DDECLUSAGE_COLOR);
    EXPECT_EQ(decl[2].Offset, 24);

    // Meshes of more than 65,536 vertices need 32-bit indices.
    Ref<ID3DXMesh> big;
    EXPECT_EQ(D3DXCreateMeshFVF(1, 70000, 0, D3DFVF_XYZ, device, big.out()), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_32BIT, D3DFVF_XYZ, device, big.out()), S_OK);
}

TEST_F(MeshTest, AdjacencyJoinsFacesAtEqualPositions) {
    // Two triangles with their own copies of the shared edge's vertices, and a third apart.
    Ref<ID3DXMesh> mesh;
    ASSERT_EQ(D3DXCreateMeshFVF(3, 9, 0, D3DFVF_XYZ, device, mesh.out()), S_OK);
    const float p[9][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0},
                           {0, 1, 0}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}};
    float* v = nullptr;
    mesh->LockVertexBuffer(0, (void**)&v);
    std::memcpy(v, p, sizeof p);
    mesh->UnlockVertexBuffer();
    WORD* ix = nullptr;
    mesh->LockIndexBuffer(0, (void**)&ix);
    for (WORD i = 0; i < 9; ++i)
        ix[i] = i;
    mesh->UnlockIndexBuffer();
    DWORD adjacency[9];
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacency), S_OK);
    const DWORD none = 0xFFFFFFFF;
    EXPECT_EQ(std::vector<DWORD>(adjacency, adjacency + 9),
              (std::vector<DWORD>{none, 1, none, none, none, 0, none, none, none}));
}

// The quad's faces: attribute 1 below the diagonal (x > y), attribute 0 above it.
TEST_F(MeshTest, RaysMeetOnlyTheFacesOfTheAskedAttribute) {
    Ref<ID3DXMesh> mesh = Quad();
    struct Case {
        float x, y;
        DWORD attribute;
        BOOL hit;
        DWORD face;
    };
    const Case cases[] = {{0.8f, 0.2f, 1, TRUE, 0},  {0.8f, 0.2f, 0, FALSE, 0}, {0.2f, 0.8f, 0, TRUE, 1},
                          {0.2f, 0.8f, 1, FALSE, 0}, {1.5f, 0.5f, 1, FALSE, 0}, {0.5f, 0.5f, 2, FALSE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " attribute " << c.attribute);
        const D3DXVECTOR3 from(c.x, c.y, -4), toward(0, 0, 2);
        BOOL hit = !c.hit;
        DWORD face = 99, count = 99;
        float distance = -1;
        ASSERT_EQ(D3DXIntersectSubset(mesh.p, c.attribute, &from, &toward, &hit, &face, nullptr, nullptr,
                                      &distance, nullptr, &count),
                  S_OK);
        EXPECT_EQ(hit, c.hit);
        EXPECT_EQ(count, c.hit ? 1u : 0u);
        if (c.hit) {
            EXPECT_EQ(face, c.face);
            EXPECT_FLOAT_EQ(distance, 2.0f); // in units of the direction's length
        }
    }
    // Behind the ray's start nothing is met.
    const D3DXVECTOR3 from(0.8f, 0.2f, 4), away(0, 0, 1);
    BOOL hit = TRUE;
    ASSERT_EQ(D3DXIntersectSubset(mesh.p, 1, &from, &away, &hit, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr),
              S_OK);
    EXPECT_FALSE(hit);
}

TEST(SkinInfo, SkinsPositionsAndNormalsByWeightedBonesAndCopiesTheRest) {
    // Vertices (position, normal): 0 on bone 0 alone, 1 half on each bone, 2 on no bone.
    Ref<ID3DXSkinInfo> skin;
    ASSERT_EQ(D3DXCreateSkinInfoFVF(3, D3DFVF_XYZ | D3DFVF_NORMAL, 2, skin.out()), S_OK);
    DWORD v0[] = {0, 1}, v1[] = {1};
    float w0[] = {1.0f, 0.5f}, w1[] = {0.5f};
    ASSERT_EQ(skin->SetBoneInfluence(0, 2, v0, w0), S_OK);
    ASSERT_EQ(skin->SetBoneInfluence(1, 1, v1, w1), S_OK);
    ASSERT_EQ(skin->SetBoneName(1, "arm"), S_OK);
    EXPECT_STREQ(skin->GetBoneName(1), "arm");
    EXPECT_EQ(skin->GetBoneName(0), nullptr);
    DWORD most = 0;
    skin->GetMaxVertexInfluences(&most);
    EXPECT_EQ(most, 2u);
    DWORD outside[] = {3};
    EXPECT_EQ(skin->SetBoneInfluence(0, 1, outside, w1), D3DERR_INVALIDCALL);

    float source[3][6] = {{1, 0, 0, 0, 1, 0}, {0, 1, 0, 1, 0, 0}, {7, 7, 7, 0, 0, 1}};
    float out[3][6] = {};
    D3DXMATRIX bones[2];
    D3DXMatrixTranslation(&bones[0], 10, 0, 0);
    D3DXMatrixRotationZ(&bones[1], 3.14159265f / 2); // (x, y) -> (-y, x)
    ASSERT_EQ(skin->UpdateSkinnedMesh(bones, nullptr, source, out), S_OK);
    EXPECT_FLOAT_EQ(out[0][0], 11.0f);
    EXPECT_FLOAT_EQ(out[0][4], 1.0f); // normals ignore the translation
    // (0, 1, 0): half of (10, 1, 0) and half of (-1, 0, 0).
    EXPECT_NEAR(out[1][0], 4.5f, 1e-5f);
    EXPECT_NEAR(out[1][1], 0.5f, 1e-5f);
    EXPECT_NEAR(out[1][3], 0.5f, 1e-5f); // normal (1, 0, 0): half of itself and half of (0, 1, 0)
    EXPECT_NEAR(out[1][4], 0.5f, 1e-5f);
    EXPECT_EQ(out[2][0], 7.0f);
    EXPECT_EQ(out[2][5], 1.0f);

    Ref<ID3DXSkinInfo> clone;
    ASSERT_EQ(skin->Clone(clone.out()), S_OK);
    float again[3][6] = {};
    ASSERT_EQ(clone->UpdateSkinnedMesh(bones, nullptr, source, again), S_OK);
    EXPECT_EQ(std::memcmp(again, out, sizeof out), 0);
}

namespace {

const char* kFigure = R"(xof 0303txt 0032
template Custom {
 <99999999-0000-0000-0000-000000000001>
 DWORD value;
}
Custom top { 5; }
Material red { 1.0; 0.0; 0.0; 1.0;; 5.0; 0.1; 0.2; 0.3;; 0.0; 0.0; 0.0;; TextureFilename { "wood#floor.png"; } }
Frame Root {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,2,0,1;; }
 Custom inFrame { 6; }
 Frame Bone {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; }
 }
 Mesh Body {
  4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
  2; 3; 0,1,2;, 3; 0,2,3;;
  MeshNormals { 2; 0;0;1;, 0;0;-1;; 2; 3; 0,0,0;, 3; 1,1,1;; }
  MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }
  MeshMaterialList { 2; 2; 1, 0;; { red } Material { 0;1;0;1;; 1.0; 0;0;0;; 0;0;0;; } }
  SkinWeights { "Bone"; 2; 0, 2; 1.0, 0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, -1,0,0,1;; }
  Custom inMesh { 7; }
 }
}
Frame Second { }
Mesh Loose { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }
)";

struct Container {
    std::string name;
    Ref<ID3DXMesh> mesh;
    std::vector<D3DXMATERIAL> materials;
    std::vector<std::string> textures;
    std::vector<DWORD> adjacency;
    Ref<ID3DXSkinInfo> skin;
};

// Frames and containers as plain allocations, recording what the loader hands over.
struct Allocator final : ID3DXAllocateHierarchy {
    std::vector<std::string> frames;
    int alive = 0;
    HRESULT CreateFrame(LPCSTR name, D3DXFRAME** frame) override {
        auto* f = new D3DXFRAME{};
        f->Name = name ? strdup(name) : nullptr;
        frames.push_back(name ? name : "(null)");
        ++alive;
        *frame = f;
        return S_OK;
    }
    HRESULT CreateMeshContainer(LPCSTR name, const D3DXMESHDATA* data, const D3DXMATERIAL* materials,
                                const D3DXEFFECTINSTANCE*, DWORD count, const DWORD* adjacency,
                                ID3DXSkinInfo* skin, D3DXMESHCONTAINER** out) override {
        auto* c = new D3DXMESHCONTAINER{};
        auto* extra = new Container();
        extra->name = name ? name : "(null)";
        extra->mesh.p = data->pMesh;
        data->pMesh->AddRef();
        for (DWORD i = 0; i < count; ++i) {
            extra->materials.push_back(materials[i]);
            extra->textures.push_back(materials[i].pTextureFilename ? materials[i].pTextureFilename : "");
        }
        extra->adjacency.assign(adjacency, adjacency + data->pMesh->GetNumFaces() * 3);
        if (skin) {
            skin->AddRef();
            extra->skin.p = skin;
        }
        c->Name = reinterpret_cast<LPSTR>(extra); // the test keeps its record here
        c->MeshData = *data;
        c->NumMaterials = count;
        ++alive;
        *out = c;
        return S_OK;
    }
    HRESULT DestroyFrame(D3DXFRAME* frame) override {
        std::free(frame->Name);
        delete frame;
        --alive;
        return S_OK;
    }
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override {
        delete reinterpret_cast<Container*>(c->Name);
        delete c;
        --alive;
        return S_OK;
    }
};

struct UserData final : ID3DXLoadUserData {
    std::vector<std::string> seen;
    std::string Value(ID3DXFileData* data) {
        SIZE_T size = 0;
        const void* bytes = nullptr;
        data->Lock(&size, &bytes);
        std::string value = std::to_string(size == 4 ? *static_cast<const DWORD*>(bytes) : 0);
        data->Unlock();
        return value;
    }
    HRESULT LoadTopLevelData(ID3DXFileData* data) override {
        seen.push_back("top " + Value(data));
        return S_OK;
    }
    HRESULT LoadFrameChildData(D3DXFRAME* frame, ID3DXFileData* data) override {
        seen.push_back(std::string("frame ") + frame->Name + " " + Value(data));
        return S_OK;
    }
    HRESULT LoadMeshChildData(D3DXMESHCONTAINER* c, ID3DXFileData* data) override {
        seen.push_back("mesh " + reinterpret_cast<Container*>(c->Name)->name + " " + Value(data));
        return S_OK;
    }
};

Container& RecordOf(D3DXMESHCONTAINER* c) {
    return *reinterpret_cast<Container*>(c->Name);
}

} // namespace

TEST_F(MeshTest, HierarchiesLoadFramesMeshesMaterialsSkinAndUserDataInEveryEncoding) {
    std::string text = kFigure;
    std::string binary = xfiletest::TextToBinary(text);
    for (const std::string& file : {text, binary, xfiletest::Compress(binary, 100)}) {
        Allocator allocate;
        UserData user;
        D3DXFRAME* root = nullptr;
        ID3DXAnimationController* controller = reinterpret_cast<ID3DXAnimationController*>(1);
        ASSERT_EQ(D3DXLoadMeshHierarchyFromXInMemory(file.data(), DWORD(file.size()), D3DXMESH_MANAGED,
                                                     device, &allocate, &user, &root, &controller),
                  S_OK);
        EXPECT_EQ(controller, nullptr);
        // Top-level frames are siblings; the loose mesh has an unnamed frame of its own.
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->Name, "Root");
        ASSERT_NE(root->pFrameSibling, nullptr);
        EXPECT_STREQ(root->pFrameSibling->Name, "Second");
        ASSERT_NE(root->pFrameSibling->pFrameSibling, nullptr);
        EXPECT_EQ(root->pFrameSibling->pFrameSibling->Name, nullptr);
        EXPECT_EQ(root->TransformationMatrix._42, 2.0f);
        D3DXFRAME* bone = D3DXFrameFind(root, "Bone");
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(bone, root->pFrameFirstChild);
        EXPECT_EQ(bone->TransformationMatrix._41, 1.0f);
        EXPECT_EQ(D3DXFrameFind(root, "Nobody"), nullptr);
        EXPECT_EQ(user.seen, (std::vector<std::string>{"top 5", "frame Root 6", "mesh Body 7"}));

        ASSERT_NE(root->pMeshContainer, nullptr);
        Container& body = RecordOf(root->pMeshContainer);
        EXPECT_EQ(body.name, "Body");
        ID3DXMesh* mesh = body.mesh.p;
        // The two faces disagree on the normals of vertices 0 and 2: six vertices.
        EXPECT_EQ(mesh->GetNumVertices(), 6u);
        EXPECT_EQ(mesh->GetNumFaces(), 2u);
        EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
        EXPECT_EQ(mesh->GetOptions(), DWORD(D3DXMESH_MANAGED));
        // Faces sorted by material: the second face (material 0) first.
        D3DXATTRIBUTERANGE table[2];
        DWORD ranges = 2;
        ASSERT_EQ(mesh->GetAttributeTable(table, &ranges), S_OK);
        ASSERT_EQ(ranges, 2u);
        EXPECT_EQ(table[0].AttribId, 0u);
        EXPECT_EQ(table[0].FaceStart, 0u);
        EXPECT_EQ(table[1].AttribId, 1u);
        // Materials in list order: the referenced "red" (with its texture name), then the inline green one.
        ASSERT_EQ(body.materials.size(), 2u);
        EXPECT_EQ(body.materials[0].MatD3D.Diffuse.r, 1.0f);
        EXPECT_EQ(body.materials[0].MatD3D.Power, 5.0f);
        EXPECT_EQ(body.materials[0].MatD3D.Specular.b, 0.3f);
        EXPECT_EQ(body.materials[1].MatD3D.Diffuse.g, 1.0f);
        EXPECT_EQ(body.textures, (std::vector<std::string>{"wood#floor.png", ""}));
        // The faces share no edge by position except the diagonal.
        EXPECT_EQ(body.adjacency.size(), 6u);
        // Skin: bone "Bone" weighs the file's vertices 0 and 2, now four vertices.
        ASSERT_NE(body.skin.p, nullptr);
        EXPECT_EQ(body.skin->GetNumBones(), 1u);
        EXPECT_STREQ(body.skin->GetBoneName(0), "Bone");
        EXPECT_EQ(body.skin->GetNumBoneInfluences(0), 4u);
        EXPECT_EQ(body.skin->GetBoneOffsetMatrix(0)->_41, -1.0f);
        Container& loose = RecordOf(root->pFrameSibling->pFrameSibling->pMeshContainer);
        EXPECT_EQ(loose.name, "Loose");
        EXPECT_EQ(loose.materials.size(), 1u); // a default material

        EXPECT_EQ(D3DXFrameDestroy(root, &allocate), S_OK);
        EXPECT_EQ(allocate.alive, 0);
    }
}

TEST_F(MeshTest, BrokenMeshesAreRefusedAndWhatWasBuiltIsDestroyed) {
    const char* cases[] = {
        // A face with a vertex the mesh does not have.
        "xof 0303txt 0032\nFrame F { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,9;; } }",
        // Normals for another number of faces.
        "xof 0303txt 0032\nFrame F { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; "
        "MeshNormals { 1; 0;0;1;; 2; 3; 0,0,0;, 3; 0,0,0;; } } }",
        // A material index beyond the list.
        "xof 0303txt 0032\nFrame F { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; "
        "MeshMaterialList { 1; 1; 4;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } } }",
        // Nothing to load.
        "xof 0303txt 0032\nHeader { 1; 0; 1; }",
        // A face of two corners.
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2; 0,1;; }",
    };
    for (const char* file : cases) {
        Allocator allocate;
        D3DXFRAME* root = nullptr;
        EXPECT_TRUE(FAILED(D3DXLoadMeshHierarchyFromXInMemory(file, DWORD(std::strlen(file)), 0, device,
                                                              &allocate, nullptr, &root, nullptr)))
            << file;
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(allocate.alive, 0) << file;
    }
}

} // namespace d3dx9_mesh_test
