// Meshes: X-file parsing in MB/s (text and binary encodings of one large mesh file); skinned vertices per
// second, 16 containers skinned by the background pool against skinning them one after another at once; the
// animation step of 100 animated objects; CModel::UpdateAll over 100 skinned models; MoveBy calls on a
// 10,000-face collision mesh.
#include "graphics/collision/Collision.h"
#include "graphics/mesh/D3DObject.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "platform/d3dx9/d3dx9xof.h"
#include "qlib/FileName.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/platform/XFileFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace bench_meshes {

namespace {

// A column of `rows` x 2 vertices with normals and texture coordinates, skinned over two bones (the lower
// half by "Bone1", the upper by "Bone2").
std::string SkinnedColumn(int rows) {
    std::string v, faces, uv, w1, w2, i1, i2;
    int vertices = rows * 2, quads = rows - 1, lower = 0, upper = 0;
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s < 2; ++s) {
            int i = r * 2 + s;
            std::string y = std::to_string(2.0 * r / (rows - 1));
            v += (s ? "0.5;" : "-0.5;") + y + ";0.0;" + (i + 1 < vertices ? ",\n" : ";\n");
            uv += (s ? "1.0;" : "0.0;") + std::to_string(double(r) / rows) + ";" +
                  (i + 1 < vertices ? ",\n" : ";\n");
            bool low = r < rows / 2;
            (low ? i1 : i2) += ((low ? lower : upper) ? "," : "") + std::to_string(i);
            (low ? w1 : w2) += ((low ? lower : upper) ? "," : "") + std::string("1.0");
            ++(low ? lower : upper);
        }
    for (int q = 0; q < quads; ++q) {
        int a = q * 2;
        faces +=
            "3;" + std::to_string(a) + "," + std::to_string(a + 2) + "," + std::to_string(a + 1) + ";,\n";
        faces += "3;" + std::to_string(a + 1) + "," + std::to_string(a + 2) + "," + std::to_string(a + 3) +
                 ";" + (q + 1 < quads ? ",\n" : ";\n");
    }
    std::string normalFaces;
    for (int f = 0; f < quads * 2; ++f)
        normalFaces += std::string("3;0,0,0;") + (f + 1 < quads * 2 ? "," : ";");
    const std::string identity = "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;;";
    return "xof 0303txt 0032\nFrame Root {\n Frame Bone1 { FrameTransformMatrix { " + identity +
           " }\n  Frame Bone2 { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; } } }\n Mesh "
           "Column {\n" +
           std::to_string(vertices) + ";\n" + v + std::to_string(quads * 2) + ";\n" + faces +
           "MeshNormals { 1; 0;0;-1;; " + std::to_string(quads * 2) + "; " + normalFaces + " }\n" +
           "MeshTextureCoords { " + std::to_string(vertices) + ";\n" + uv + "}\n" +
           "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1.0; 0;0;0;; 0;0;0;; } }\n" +
           "SkinWeights { \"Bone1\"; " + std::to_string(lower) + "; " + i1 + "; " + w1 + "; " + identity +
           " }\n" + "SkinWeights { \"Bone2\"; " + std::to_string(upper) + "; " + i2 + "; " + w2 +
           "; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,-1,0,1;; }\n }\n}\n";
}

void Walk(ID3DXFileData* data) {
    const void* bytes = nullptr;
    SIZE_T size = 0;
    if (SUCCEEDED(data->Lock(&size, &bytes)))
        data->Unlock();
    SIZE_T children = 0;
    data->GetChildren(&children);
    for (SIZE_T i = 0; i < children; ++i) {
        ID3DXFileData* child = nullptr;
        if (SUCCEEDED(data->GetChild(i, &child))) {
            if (!child->IsReference())
                Walk(child);
            child->Release();
        }
    }
}

void Parse(benchmark::State& state, const std::string& file) {
    ID3DXFile* x = nullptr;
    D3DXFileCreate(&x);
    x->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
    for (auto _ : state) {
        D3DXF_FILELOADMEMORY memory{file.data(), file.size()};
        ID3DXFileEnumObject* e = nullptr;
        if (FAILED(x->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, &e))) {
            state.SkipWithError("file refused");
            break;
        }
        SIZE_T count = 0;
        e->GetChildren(&count);
        for (SIZE_T i = 0; i < count; ++i) {
            ID3DXFileData* child = nullptr;
            if (SUCCEEDED(e->GetChild(i, &child))) {
                Walk(child);
                child->Release();
            }
        }
        e->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    x->Release();
}

void BM_ParseText(benchmark::State& state) {
    Parse(state, SkinnedColumn(20000));
}
BENCHMARK(BM_ParseText)->Unit(benchmark::kMillisecond);

void BM_ParseBinary(benchmark::State& state) {
    Parse(state, xfiletest::TextToBinary(SkinnedColumn(20000)));
}
BENCHMARK(BM_ParseBinary)->Unit(benchmark::kMillisecond);

// 16 copies of a 4,000-vertex skinned column; `pooled` queues them as a model update does.
void Skin(benchmark::State& state, bool pooled) {
    const std::string file = SkinnedColumn(2000);
    D3DObject* source = new D3DObject();
    if (FAILED(source->LoadFromBytes(u"mesh\\column.x", file.data(), file.size(), D3DXMESH_MANAGED))) {
        state.SkipWithError("column not loaded");
        source->Release();
        return;
    }
    std::vector<D3DObject*> objects{source};
    for (int i = 1; i < 16; ++i)
        objects.push_back(source->Duplicate());
    for (auto _ : state) {
        if (pooled)
            ++ModelUpdateDepth();
        for (D3DObject* o : objects)
            o->QueueSkinning(static_cast<D3DMesh*>(o->root->pMeshContainer));
        if (pooled) {
            --ModelUpdateDepth();
            WaitSkinning();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 16 * 4000);
    for (D3DObject* o : objects)
        o->Release();
    StopSkinningPool();
}

void BM_SkinPool(benchmark::State& state) {
    Skin(state, true);
}
BENCHMARK(BM_SkinPool)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SkinImmediate(benchmark::State& state) {
    Skin(state, false);
}
BENCHMARK(BM_SkinImmediate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The column with a one-second set that turns "Bone2" to and fro.
std::string AnimatedColumn(int rows) {
    return SkinnedColumn(rows) + R"(AnimTicksPerSecond { 100; }
AnimationSet sway { Animation { {Bone2} AnimationKey { 0; 3; 0; 4; 1,0,0,0;;, 50; 4; 0.9659,0,0,0.2588;;, 100; 4; 1,0,0,0;;; }
 AnimationKey { 2; 1; 0; 3; 0,1,0;;; } } }
)";
}

void BM_AdvanceTimeHundredObjects(benchmark::State& state) {
    const std::string file = AnimatedColumn(4);
    D3DObject* source = new D3DObject();
    if (FAILED(source->LoadFromBytes(u"mesh\\sway.x", file.data(), file.size(), D3DXMESH_MANAGED)) ||
        !source->controller) {
        state.SkipWithError("animated column not loaded");
        source->Release();
        return;
    }
    source->AssignEvent();
    std::vector<D3DObject*> objects;
    for (int i = 0; i < 100; ++i) {
        objects.push_back(source->Duplicate());
        objects.back()->SetAnimation(0, 0);
    }
    for (auto _ : state)
        for (D3DObject* o : objects)
            o->AdvanceTime(1.0 / 60);
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
    for (D3DObject* o : objects)
        o->Release();
    source->Release();
}
BENCHMARK(BM_AdvanceTimeHundredObjects)->Unit(benchmark::kMicrosecond);

void BM_UpdateAllHundredSkinnedModels(benchmark::State& state) {
    spritetest::ProgramFolder folder;
    folder.Write("mesh/sway.x", AnimatedColumn(200));
    std::vector<CModel*> models;
    for (int i = 0; i < 100; ++i) {
        CModel* m = new CModel();
        if (FAILED(
                m->Load(CreateFileName(20, u"sway"), nullptr, nullptr, nullptr, false, D3DXMESH_MANAGED))) {
            state.SkipWithError("model not loaded");
            m->Release();
            break;
        }
        m->SetAnimation(0, 0);
        models.push_back(m);
    }
    for (auto _ : state)
        CModel::UpdateAll(nullptr, 1.0 / 60);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(models.size()));
    for (CModel* m : models)
        m->Release();
    StopSkinningPool();
}
BENCHMARK(BM_UpdateAllHundredSkinnedModels)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 10,000-face floor: a 71 x 71 grid of gently rolling squares (two faces each), and a body walking loops
// over it, bumping into its edges.
void BM_MoveByOnTenThousandFaces(benchmark::State& state) {
    const int n = 71;
    std::vector<D3DXVECTOR3> grid;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            grid.push_back(D3DXVECTOR3(float(x), 0.2f * std::sin(x * 0.3f) * std::cos(z * 0.2f), float(z)));
    ID3DXMesh* mesh = nullptr;
    D3DXCreateMeshFVF(DWORD(n * n * 2), DWORD(grid.size()), D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, nullptr, &mesh);
    D3DXVECTOR3* v = nullptr;
    mesh->LockVertexBuffer(0, (void**)&v);
    std::copy(grid.begin(), grid.end(), v);
    mesh->UnlockVertexBuffer();
    uint16_t* ix = nullptr;
    mesh->LockIndexBuffer(0, (void**)&ix);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const uint16_t a = uint16_t(z * (n + 1) + x), b = uint16_t(a + n + 1);
            const uint16_t quad[6] = {a, b, uint16_t(b + 1), a, uint16_t(b + 1), uint16_t(a + 1)};
            std::copy(quad, quad + 6, ix + (z * n + x) * 6);
        }
    mesh->UnlockIndexBuffer();
    D3DXMATERIAL material{};
    material.MatD3D.Diffuse = {1, 1, 1, 1};
    Collision collision;
    if (FAILED(SetCollisionFromMesh(&collision, mesh, nullptr, &material, 1))) {
        state.SkipWithError("collision not built");
        mesh->Release();
        return;
    }
    mesh->Release();
    CollisionMover body(D3DXVECTOR3(0, 0, 0), 0.3f, 2.0f);
    collision.Place(&body, D3DXVECTOR3(35, 0, 35));
    const D3DXVECTOR3 moves[4] = {{0.25f, 0, 0.1f}, {0.1f, 0, -0.25f}, {-0.25f, 0, -0.1f}, {-0.1f, 0, 0.25f}};
    int64_t steps = 0;
    for (auto _ : state) {
        for (int i = 0; i < 400; ++i)
            Collision::MoveBy(&collision, &body, moves[(i / 100) % 4] * 2.0f);
        steps += 400;
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_MoveByOnTenThousandFaces)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_meshes
