// Frame hierarchies from X files: frames, their transforms and meshes (positions, normals, texture
// coordinates, vertex colours, materials and texture names, skin weights), built through the caller's
// allocator; data objects the loader does not know go to the caller's user-data reader.
#include "platform/d3dx9/MeshLoader.h"

#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/comref.h"
#include "platform/win32/debug.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

template <class T> using Ref = ComRef<T>;

// Bounds-checked reading of a data object's locked bytes.
class DataReader {
  public:
    DataReader(const void* data, SIZE_T size)
        : p_(static_cast<const uint8_t*>(data)), end_(static_cast<const uint8_t*>(data) + size) {}
    bool U32(DWORD& v) {
        if (Left() < 4)
            return false;
        v = le_u32(p_);
        p_ += 4;
        return true;
    }
    bool U16(WORD& v) {
        if (Left() < 2)
            return false;
        v = le_u16(p_);
        p_ += 2;
        return true;
    }
    bool F32(float& v) {
        if (Left() < 4)
            return false;
        v = le_f32(p_);
        p_ += 4;
        return true;
    }
    bool Floats(float* out, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (!F32(out[i]))
                return false;
        return true;
    }
    bool String(std::string& out) {
        const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(p_, 0, Left()));
        if (!zero)
            return false;
        out.assign(reinterpret_cast<const char*>(p_), size_t(zero - p_));
        p_ = zero + 1;
        return true;
    }
    // Whether `count` items of at least `bytes` each can still follow.
    bool Fits(DWORD count, size_t bytes) const { return uint64_t(count) * bytes <= Left(); }
    size_t Left() const { return size_t(end_ - p_); }

  private:
    const uint8_t* p_;
    const uint8_t* end_;
};

struct Locked {
    ID3DXFileData* data;
    const void* bytes = nullptr;
    SIZE_T size = 0;
    HRESULT hr;
    explicit Locked(ID3DXFileData* d) : data(d) { hr = data->Lock(&size, &bytes); }
    ~Locked() {
        if (SUCCEEDED(hr))
            data->Unlock();
    }
    DataReader Reader() const { return DataReader(bytes, size); }
};

GUID TypeOf(ID3DXFileData* data) {
    GUID type{};
    data->GetType(&type);
    return type;
}

std::string NameOf(ID3DXFileData* data) {
    SIZE_T size = 0;
    if (FAILED(data->GetName(nullptr, &size)) || size == 0)
        return {};
    std::string name(size, '\0');
    if (FAILED(data->GetName(name.data(), &size)))
        return {};
    name.resize(size > 0 ? size - 1 : 0);
    return name;
}

void MeshLoaderRefuse(const std::string& reason) {
    OutputDebugStringA(("X file: mesh refused: " + reason + "\n").c_str());
}

struct Face {
    std::vector<DWORD> positions;
    std::vector<DWORD> normals;
};

struct Material {
    D3DMATERIAL9 d3d{};
    std::string texture;
    bool hasTexture = false;
};

struct MeshLoaderBone {
    std::string name;
    std::vector<DWORD> vertices;
    std::vector<float> weights;
    D3DXMATRIX offset;
};

class Loader {
  public:
    Loader(DWORD options, IDirect3DDevice9* device, ID3DXAllocateHierarchy* allocate, ID3DXLoadUserData* user,
           meshload::AnimationSink* animation)
        : options_(options), device_(device), allocate_(allocate), user_(user), animation_(animation) {}

    HRESULT Top(ID3DXFileEnumObject* file, D3DXFRAME** root);

  private:
    HRESULT Frame(ID3DXFileData* data, size_t depth, D3DXFRAME** out);
    HRESULT Mesh(ID3DXFileData* data, D3DXFRAME* frame);
    HRESULT ReadMaterial(ID3DXFileData* data, Material& out);
    static void Append(D3DXFRAME*& first, D3DXFRAME* frame) {
        D3DXFRAME** at = &first;
        while (*at)
            at = &(*at)->pFrameSibling;
        *at = frame;
    }

    DWORD options_;
    IDirect3DDevice9* device_;
    ID3DXAllocateHierarchy* allocate_;
    ID3DXLoadUserData* user_;
    meshload::AnimationSink* animation_;
};

HRESULT Loader::Top(ID3DXFileEnumObject* file, D3DXFRAME** root) {
    SIZE_T count = 0;
    HRESULT hr = file->GetChildren(&count);
    if (FAILED(hr))
        return hr;
    for (SIZE_T i = 0; i < count; ++i) {
        Ref<ID3DXFileData> data;
        hr = file->GetChild(i, data.out());
        if (FAILED(hr))
            return hr;
        GUID type = TypeOf(data.p);
        if (type == TID_D3DRMFrame) {
            D3DXFRAME* frame = nullptr;
            hr = Frame(data.p, 1, &frame);
            if (frame)
                Append(*root, frame);
        } else if (type == TID_D3DRMMesh) {
            // A mesh of its own gets an unnamed frame.
            D3DXFRAME* frame = nullptr;
            hr = allocate_->CreateFrame(nullptr, &frame);
            if (SUCCEEDED(hr) && frame) {
                D3DXMatrixIdentity(&frame->TransformationMatrix);
                Append(*root, frame);
                hr = Mesh(data.p, frame);
            }
        } else if (type == TID_D3DRMAnimationSet || type == DXFILEOBJ_AnimTicksPerSecond) {
            if (animation_)
                hr = animation_->Read(data.p);
        } else if (type == TID_D3DRMHeader || type == TID_D3DRMMaterial) {
            // The header, and materials that meshes refer to by name.
            hr = S_OK;
        } else if (user_) {
            hr = user_->LoadTopLevelData(data.p);
        }
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT Loader::Frame(ID3DXFileData* data, size_t depth, D3DXFRAME** out) {
    *out = nullptr;
    if (depth > 64) {
        MeshLoaderRefuse("frames nested too deeply");
        return D3DXFERR_BADOBJECT;
    }
    std::string name = NameOf(data);
    D3DXFRAME* frame = nullptr;
    HRESULT hr = allocate_->CreateFrame(name.empty() ? nullptr : name.c_str(), &frame);
    if (FAILED(hr))
        return hr;
    if (!frame)
        return E_OUTOFMEMORY;
    *out = frame;
    D3DXMatrixIdentity(&frame->TransformationMatrix);
    SIZE_T count = 0;
    data->GetChildren(&count);
    for (SIZE_T i = 0; i < count; ++i) {
        Ref<ID3DXFileData> child;
        hr = data->GetChild(i, child.out());
        if (FAILED(hr))
            return hr;
        GUID type = TypeOf(child.p);
        if (type == TID_D3DRMFrameTransformMatrix) {
            Locked locked(child.p);
            if (FAILED(locked.hr))
                return locked.hr;
            float m[16];
            DataReader reader = locked.Reader();
            if (!reader.Floats(m, 16)) {
                MeshLoaderRefuse("a frame transform without 16 numbers");
                return D3DXFERR_BADVALUE;
            }
            frame->TransformationMatrix = D3DXMATRIX(m);
        } else if (type == TID_D3DRMFrame) {
            // A reference to a frame could close a loop: frames are taken from their own place only.
            if (child->IsReference())
                continue;
            D3DXFRAME* nested = nullptr;
            hr = Frame(child.p, depth + 1, &nested);
            if (nested)
                Append(frame->pFrameFirstChild, nested);
        } else if (type == TID_D3DRMMesh) {
            hr = Mesh(child.p, frame);
        } else if (user_) {
            hr = user_->LoadFrameChildData(frame, child.p);
        }
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT Loader::ReadMaterial(ID3DXFileData* data, Material& out) {
    Locked locked(data);
    if (FAILED(locked.hr))
        return locked.hr;
    DataReader reader = locked.Reader();
    float values[11];
    if (!reader.Floats(values, 11)) {
        MeshLoaderRefuse("a material without its colours");
        return D3DXFERR_BADVALUE;
    }
    out.d3d.Diffuse = {values[0], values[1], values[2], values[3]};
    out.d3d.Power = values[4];
    out.d3d.Specular = {values[5], values[6], values[7], 1.0f};
    out.d3d.Emissive = {values[8], values[9], values[10], 1.0f};
    out.d3d.Ambient = {0, 0, 0, 1.0f};
    SIZE_T count = 0;
    data->GetChildren(&count);
    for (SIZE_T i = 0; i < count; ++i) {
        Ref<ID3DXFileData> child;
        if (FAILED(data->GetChild(i, child.out())))
            break;
        if (TypeOf(child.p) != TID_D3DRMTextureFilename || out.hasTexture)
            continue;
        Locked name(child.p);
        if (FAILED(name.hr))
            return name.hr;
        DataReader text = name.Reader();
        if (!text.String(out.texture)) {
            MeshLoaderRefuse("a texture name without its end");
            return D3DXFERR_BADVALUE;
        }
        out.hasTexture = true;
    }
    return S_OK;
}

HRESULT Loader::Mesh(ID3DXFileData* data, D3DXFRAME* frame) {
    std::string name = NameOf(data);
    std::vector<D3DXVECTOR3> positions;
    std::vector<Face> faces;
    {
        Locked locked(data);
        if (FAILED(locked.hr))
            return locked.hr;
        DataReader reader = locked.Reader();
        DWORD count = 0;
        if (!reader.U32(count) || !reader.Fits(count, 12)) {
            MeshLoaderRefuse("mesh " + name + " has fewer vertices than it says");
            return D3DXFERR_BADVALUE;
        }
        positions.resize(count);
        for (D3DXVECTOR3& p : positions)
            reader.Floats(&p.x, 3);
        if (!reader.U32(count) || !reader.Fits(count, 4)) {
            MeshLoaderRefuse("mesh " + name + " has fewer faces than it says");
            return D3DXFERR_BADVALUE;
        }
        faces.resize(count);
        for (Face& face : faces) {
            DWORD corners = 0;
            if (!reader.U32(corners) || corners < 3 || !reader.Fits(corners, 4)) {
                MeshLoaderRefuse("mesh " + name + " has a malformed face");
                return D3DXFERR_BADVALUE;
            }
            face.positions.resize(corners);
            for (DWORD& index : face.positions) {
                reader.U32(index);
                if (index >= positions.size()) {
                    MeshLoaderRefuse("mesh " + name + " has a face with a vertex it does not have");
                    return D3DXFERR_BADVALUE;
                }
            }
        }
    }
    if (positions.empty() || faces.empty()) {
        MeshLoaderRefuse("mesh " + name + " is empty");
        return D3DXERR_LOADEDMESHASNODATA;
    }

    std::vector<D3DXVECTOR3> normals;
    std::vector<float> texcoords; // two per position
    std::vector<DWORD> colours;   // one per position
    bool hasNormals = false, hasTexcoords = false, hasColours = false;
    std::vector<Material> materials;
    std::vector<DWORD> faceMaterial(faces.size(), 0);
    std::vector<MeshLoaderBone> bones;
    std::vector<Ref<ID3DXFileData>> deferred;

    SIZE_T childCount = 0;
    data->GetChildren(&childCount);
    deferred.reserve(childCount);
    for (SIZE_T i = 0; i < childCount; ++i) {
        Ref<ID3DXFileData> child;
        HRESULT hr = data->GetChild(i, child.out());
        if (FAILED(hr))
            return hr;
        GUID type = TypeOf(child.p);
        if (type == TID_D3DRMMeshNormals) {
            Locked locked(child.p);
            if (FAILED(locked.hr))
                return locked.hr;
            DataReader reader = locked.Reader();
            DWORD count = 0;
            if (!reader.U32(count) || !reader.Fits(count, 12)) {
                MeshLoaderRefuse("mesh " + name + " has fewer normals than it says");
                return D3DXFERR_BADVALUE;
            }
            normals.resize(count);
            for (D3DXVECTOR3& n : normals)
                reader.Floats(&n.x, 3);
            DWORD faceCount = 0;
            if (!reader.U32(faceCount) || faceCount != faces.size()) {
                MeshLoaderRefuse("mesh " + name + " has normals for another number of faces");
                return D3DXFERR_BADVALUE;
            }
            for (Face& face : faces) {
                DWORD corners = 0;
                if (!reader.U32(corners) || corners != face.positions.size() || !reader.Fits(corners, 4)) {
                    MeshLoaderRefuse("mesh " + name + " has normals for another face");
                    return D3DXFERR_BADVALUE;
                }
                face.normals.resize(corners);
                for (DWORD& index : face.normals) {
                    reader.U32(index);
                    if (index >= normals.size()) {
                        MeshLoaderRefuse("mesh " + name + " has a face with a normal it does not have");
                        return D3DXFERR_BADVALUE;
                    }
                }
            }
            hasNormals = true;
        } else if (type == TID_D3DRMMeshTextureCoords) {
            Locked locked(child.p);
            if (FAILED(locked.hr))
                return locked.hr;
            DataReader reader = locked.Reader();
            DWORD count = 0;
            if (!reader.U32(count) || count != positions.size() || !reader.Fits(count, 8)) {
                MeshLoaderRefuse("mesh " + name + " has texture coordinates for another number of vertices");
                return D3DXFERR_BADVALUE;
            }
            texcoords.resize(size_t(count) * 2);
            reader.Floats(texcoords.data(), texcoords.size());
            hasTexcoords = true;
        } else if (type == TID_D3DRMMeshVertexColors) {
            Locked locked(child.p);
            if (FAILED(locked.hr))
                return locked.hr;
            DataReader reader = locked.Reader();
            DWORD count = 0;
            if (!reader.U32(count) || !reader.Fits(count, 20)) {
                MeshLoaderRefuse("mesh " + name + " has fewer vertex colours than it says");
                return D3DXFERR_BADVALUE;
            }
            colours.assign(positions.size(), 0xFFFFFFFF);
            for (DWORD c = 0; c < count; ++c) {
                DWORD index = 0;
                float rgba[4];
                reader.U32(index);
                reader.Floats(rgba, 4);
                if (index >= positions.size()) {
                    MeshLoaderRefuse("mesh " + name + " colours a vertex it does not have");
                    return D3DXFERR_BADVALUE;
                }
                auto byte = [](float f) {
                    return DWORD(f <= 0 ? 0 : f >= 1 ? 255 : DWORD(f * 255.0f + 0.5f));
                };
                colours[index] =
                    (byte(rgba[3]) << 24) | (byte(rgba[0]) << 16) | (byte(rgba[1]) << 8) | byte(rgba[2]);
            }
            hasColours = true;
        } else if (type == TID_D3DRMMeshMaterialList) {
            Locked locked(child.p);
            if (FAILED(locked.hr))
                return locked.hr;
            DataReader reader = locked.Reader();
            DWORD count = 0, indexCount = 0;
            if (!reader.U32(count) || !reader.U32(indexCount) || !reader.Fits(indexCount, 4) ||
                indexCount > faces.size() || (count == 0 && indexCount > 0)) {
                MeshLoaderRefuse("mesh " + name + " has a malformed material list");
                return D3DXFERR_BADVALUE;
            }
            // Faces past the list take the last material the list names.
            DWORD last = 0;
            for (DWORD f = 0; f < faces.size(); ++f) {
                if (f < indexCount)
                    reader.U32(last);
                if (last >= count) {
                    MeshLoaderRefuse("mesh " + name + " names a material it does not have");
                    return D3DXFERR_BADVALUE;
                }
                faceMaterial[f] = last;
            }
            SIZE_T materialObjects = 0;
            child->GetChildren(&materialObjects);
            for (SIZE_T m = 0; m < materialObjects && materials.size() < count; ++m) {
                Ref<ID3DXFileData> material;
                hr = child->GetChild(m, material.out());
                if (FAILED(hr))
                    return hr;
                if (TypeOf(material.p) != TID_D3DRMMaterial)
                    continue;
                materials.emplace_back();
                hr = ReadMaterial(material.p, materials.back());
                if (FAILED(hr))
                    return hr;
            }
            if (materials.size() != count) {
                MeshLoaderRefuse("mesh " + name + " has fewer materials than its list says");
                return D3DXFERR_BADVALUE;
            }
        } else if (type == DXFILEOBJ_SkinWeights) {
            Locked locked(child.p);
            if (FAILED(locked.hr))
                return locked.hr;
            DataReader reader = locked.Reader();
            MeshLoaderBone bone;
            DWORD count = 0;
            if (!reader.String(bone.name) || !reader.U32(count) || !reader.Fits(count, 8)) {
                MeshLoaderRefuse("mesh " + name + " has malformed skin weights");
                return D3DXFERR_BADVALUE;
            }
            bone.vertices.resize(count);
            bone.weights.resize(count);
            for (DWORD& v : bone.vertices) {
                reader.U32(v);
                if (v >= positions.size()) {
                    MeshLoaderRefuse("mesh " + name + " weighs a vertex it does not have");
                    return D3DXFERR_BADVALUE;
                }
            }
            reader.Floats(bone.weights.data(), count);
            float m[16];
            if (!reader.Floats(m, 16)) {
                MeshLoaderRefuse("mesh " + name + " has skin weights without their offset");
                return D3DXFERR_BADVALUE;
            }
            bone.offset = D3DXMATRIX(m);
            bones.push_back(std::move(bone));
        } else if (type == DXFILEOBJ_XSkinMeshHeader || type == DXFILEOBJ_VertexDuplicationIndices ||
                   type == TID_D3DRMMesh) {
            continue;
        } else {
            deferred.emplace_back();
            std::swap(deferred.back().p, child.p);
        }
    }

    // One vertex per position and normal pair.
    std::vector<DWORD> vertexPosition, vertexNormal;
    std::map<std::pair<DWORD, DWORD>, DWORD> vertexOf;
    struct Triangle {
        DWORD v[3];
        DWORD material;
    };
    std::vector<Triangle> triangles;
    auto vertex = [&](const Face& face, size_t corner) {
        DWORD p = face.positions[corner];
        DWORD n = hasNormals ? face.normals[corner] : 0xFFFFFFFF;
        auto [it, added] = vertexOf.emplace(std::make_pair(p, n), DWORD(vertexPosition.size()));
        if (added) {
            vertexPosition.push_back(p);
            vertexNormal.push_back(n);
        }
        return it->second;
    };
    for (size_t f = 0; f < faces.size(); ++f) {
        const Face& face = faces[f];
        for (size_t k = 1; k + 1 < face.positions.size(); ++k)
            triangles.push_back({{vertex(face, 0), vertex(face, k), vertex(face, k + 1)}, faceMaterial[f]});
    }
    std::stable_sort(triangles.begin(), triangles.end(),
                     [](const Triangle& a, const Triangle& b) { return a.material < b.material; });

    DWORD fvf = D3DFVF_XYZ | (hasNormals ? D3DFVF_NORMAL : 0) | (hasColours ? D3DFVF_DIFFUSE : 0) |
                (hasTexcoords ? D3DFVF_TEX1 : 0);
    DWORD options = options_;
    if (vertexPosition.size() > 0x10000)
        options |= D3DXMESH_32BIT;
    Ref<ID3DXMesh> mesh;
    HRESULT hr = D3DXCreateMeshFVF(DWORD(triangles.size()), DWORD(vertexPosition.size()), options, fvf,
                                   device_, mesh.out());
    if (FAILED(hr))
        return hr;
    {
        uint8_t* v = nullptr;
        mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
        DWORD stride = mesh->GetNumBytesPerVertex();
        for (size_t i = 0; i < vertexPosition.size(); ++i) {
            uint8_t* out = v + i * stride;
            std::memcpy(out, &positions[vertexPosition[i]], 12);
            out += 12;
            if (hasNormals) {
                std::memcpy(out, &normals[vertexNormal[i]], 12);
                out += 12;
            }
            if (hasColours) {
                put_le_u32(out, colours[vertexPosition[i]]);
                out += 4;
            }
            if (hasTexcoords)
                std::memcpy(out, &texcoords[size_t(vertexPosition[i]) * 2], 8);
        }
        mesh->UnlockVertexBuffer();
        uint8_t* ix = nullptr;
        mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&ix));
        bool wide = (options & D3DXMESH_32BIT) != 0;
        for (size_t t = 0; t < triangles.size(); ++t) {
            for (int k = 0; k < 3; ++k) {
                if (wide)
                    put_le_u32(ix + (t * 3 + k) * 4, triangles[t].v[k]);
                else
                    put_le_u16(ix + (t * 3 + k) * 2, WORD(triangles[t].v[k]));
            }
        }
        mesh->UnlockIndexBuffer();
        DWORD* attributes = nullptr;
        mesh->LockAttributeBuffer(0, &attributes);
        std::vector<D3DXATTRIBUTERANGE> table;
        for (size_t t = 0; t < triangles.size(); ++t) {
            attributes[t] = triangles[t].material;
            if (table.empty() || table.back().AttribId != triangles[t].material)
                table.push_back({triangles[t].material, DWORD(t), 0, 0xFFFFFFFF, 0});
            D3DXATTRIBUTERANGE& range = table.back();
            ++range.FaceCount;
            for (DWORD k : triangles[t].v) {
                DWORD end = range.VertexStart == 0xFFFFFFFF ? k + 1 : range.VertexStart + range.VertexCount;
                range.VertexStart = std::min(range.VertexStart, k);
                range.VertexCount = std::max(end, k + 1) - range.VertexStart;
            }
        }
        mesh->UnlockAttributeBuffer();
        mesh->SetAttributeTable(table.data(), DWORD(table.size()));
    }
    std::vector<DWORD> adjacency(triangles.size() * 3);
    hr = mesh->GenerateAdjacency(0.0f, adjacency.data());
    if (FAILED(hr))
        return hr;

    Ref<ID3DXSkinInfo> skin;
    if (!bones.empty()) {
        hr = D3DXCreateSkinInfoFVF(DWORD(vertexPosition.size()), fvf, DWORD(bones.size()), skin.out());
        if (FAILED(hr))
            return hr;
        // Each file vertex stands for every vertex made from it.
        std::vector<std::vector<DWORD>> madeFrom(positions.size());
        for (DWORD v = 0; v < vertexPosition.size(); ++v)
            madeFrom[vertexPosition[v]].push_back(v);
        for (DWORD b = 0; b < bones.size(); ++b) {
            std::vector<DWORD> vertices;
            std::vector<float> weights;
            for (size_t i = 0; i < bones[b].vertices.size(); ++i) {
                for (DWORD v : madeFrom[bones[b].vertices[i]]) {
                    vertices.push_back(v);
                    weights.push_back(bones[b].weights[i]);
                }
            }
            skin->SetBoneName(b, bones[b].name.c_str());
            skin->SetBoneOffsetMatrix(b, &bones[b].offset);
            skin->SetBoneInfluence(b, DWORD(vertices.size()), vertices.data(), weights.data());
        }
    }

    if (materials.empty()) {
        Material plain;
        plain.d3d.Diffuse = {1, 1, 1, 1};
        plain.d3d.Ambient = {0, 0, 0, 1};
        plain.d3d.Specular = {0, 0, 0, 1};
        plain.d3d.Emissive = {0, 0, 0, 1};
        materials.push_back(plain);
    }
    std::vector<D3DXMATERIAL> d3dxMaterials(materials.size());
    for (size_t m = 0; m < materials.size(); ++m) {
        d3dxMaterials[m].MatD3D = materials[m].d3d;
        d3dxMaterials[m].pTextureFilename = materials[m].hasTexture ? materials[m].texture.data() : nullptr;
    }
    D3DXMESHDATA meshData{D3DXMESHTYPE_MESH, mesh.p};
    D3DXMESHCONTAINER* container = nullptr;
    hr = allocate_->CreateMeshContainer(name.empty() ? nullptr : name.c_str(), &meshData,
                                        d3dxMaterials.data(), nullptr, DWORD(d3dxMaterials.size()),
                                        adjacency.data(), skin.p, &container);
    if (FAILED(hr))
        return hr;
    if (!container)
        return S_OK;
    D3DXMESHCONTAINER** at = &frame->pMeshContainer;
    while (*at)
        at = &(*at)->pNextMeshContainer;
    *at = container;
    if (user_) {
        for (auto& child : deferred) {
            hr = user_->LoadMeshChildData(container, child.p);
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

void DestroyTree(D3DXFRAME* frame, ID3DXAllocateHierarchy* allocate) {
    // Siblings in a loop, children by recursion (as deep as the frames, which a load bounds).
    while (frame) {
        D3DXFRAME* sibling = frame->pFrameSibling;
        D3DXMESHCONTAINER* container = frame->pMeshContainer;
        while (container) {
            D3DXMESHCONTAINER* next = container->pNextMeshContainer;
            allocate->DestroyMeshContainer(container);
            container = next;
        }
        DestroyTree(frame->pFrameFirstChild, allocate);
        allocate->DestroyFrame(frame);
        frame = sibling;
    }
}

} // namespace

namespace meshload {

HRESULT LoadHierarchy(LPCVOID memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                      ID3DXAllocateHierarchy* allocate, ID3DXLoadUserData* userData, AnimationSink* animation,
                      D3DXFRAME** rootFrame) {
    if (!memory || !allocate || !rootFrame)
        return D3DERR_INVALIDCALL;
    *rootFrame = nullptr;
    Ref<ID3DXFile> file;
    HRESULT hr = D3DXFileCreate(file.out());
    if (SUCCEEDED(hr))
        hr = file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
    if (FAILED(hr))
        return hr;
    D3DXF_FILELOADMEMORY source{memory, size};
    Ref<ID3DXFileEnumObject> enumObject;
    hr = file->CreateEnumObject(&source, D3DXF_FILELOAD_FROMMEMORY, enumObject.out());
    if (FAILED(hr))
        return hr;
    Loader loader(options, device, allocate, userData, animation);
    D3DXFRAME* root = nullptr;
    hr = loader.Top(enumObject.p, &root);
    if (SUCCEEDED(hr) && !root)
        hr = D3DXERR_LOADEDMESHASNODATA;
    if (FAILED(hr)) {
        DestroyTree(root, allocate);
        return hr;
    }
    *rootFrame = root;
    return S_OK;
}

} // namespace meshload

D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, LPCSTR name) {
    for (const D3DXFRAME* frame = root; frame; frame = frame->pFrameSibling) {
        if (name ? (frame->Name && std::strcmp(frame->Name, name) == 0) : !frame->Name)
            return const_cast<D3DXFRAME*>(frame);
        if (D3DXFRAME* found = D3DXFrameFind(frame->pFrameFirstChild, name))
            return found;
    }
    return nullptr;
}

HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* allocate) {
    if (!root || !allocate)
        return D3DERR_INVALIDCALL;
    DestroyTree(root, allocate);
    return D3D_OK;
}

#include "platform/d3dx9/d3dx9anim.h"

namespace {

// The animation sets of a file: per set its name and per animated frame its keys (times in ticks).
class AnimationReader final : public meshload::AnimationSink {
  public:
    struct Track {
        std::string frame;
        std::vector<D3DXKEY_VECTOR3> scale, translation;
        std::vector<D3DXKEY_QUATERNION> rotation;
    };
    struct Set {
        std::string name;
        std::vector<Track> tracks;
    };

    HRESULT Read(ID3DXFileData* data) override {
        if (TypeOf(data) == DXFILEOBJ_AnimTicksPerSecond) {
            Locked locked(data);
            if (FAILED(locked.hr))
                return locked.hr;
            DataReader r = locked.Reader();
            DWORD ticks = 0;
            if (!r.U32(ticks) || ticks == 0)
                return Refused("a zero or missing AnimTicksPerSecond");
            ticksPerSecond = ticks;
            return S_OK;
        }
        Set set;
        set.name = NameOf(data);
        SIZE_T count = 0;
        HRESULT hr = data->GetChildren(&count);
        for (SIZE_T i = 0; SUCCEEDED(hr) && i < count; ++i) {
            Ref<ID3DXFileData> child;
            hr = data->GetChild(i, child.out());
            if (SUCCEEDED(hr) && TypeOf(child.p) == TID_D3DRMAnimation)
                hr = ReadAnimation(child.p, set);
        }
        if (SUCCEEDED(hr))
            sets.push_back(std::move(set));
        return hr;
    }

    double ticksPerSecond = 4800;
    std::vector<Set> sets;

  private:
    static HRESULT Refused(const char* reason) {
        MeshLoaderRefuse(reason);
        return D3DXFERR_BADFILE;
    }
    HRESULT ReadAnimation(ID3DXFileData* data, Set& set) {
        Track track;
        SIZE_T count = 0;
        HRESULT hr = data->GetChildren(&count);
        for (SIZE_T i = 0; SUCCEEDED(hr) && i < count; ++i) {
            Ref<ID3DXFileData> child;
            hr = data->GetChild(i, child.out());
            if (FAILED(hr))
                break;
            GUID type = TypeOf(child.p);
            if (type == TID_D3DRMFrame || child->IsReference())
                track.frame = NameOf(child.p);
            else if (type == TID_D3DRMAnimationKey)
                hr = ReadKeys(child.p, track);
        }
        if (SUCCEEDED(hr) && !track.frame.empty())
            set.tracks.push_back(std::move(track));
        return hr;
    }
    static HRESULT ReadKeys(ID3DXFileData* data, Track& track) {
        Locked locked(data);
        if (FAILED(locked.hr))
            return locked.hr;
        DataReader r = locked.Reader();
        DWORD kind = 0, keys = 0;
        if (!r.U32(kind) || !r.U32(keys) || !r.Fits(keys, 8))
            return Refused("an AnimationKey whose count lies");
        for (DWORD k = 0; k < keys; ++k) {
            DWORD time = 0, values = 0;
            float v[16];
            if (!r.U32(time) || !r.U32(values) || values > 16 || !r.Floats(v, values))
                return Refused("a timed key that does not fit");
            const float t = float(time);
            if (kind == 0 && values == 4) {
                track.rotation.push_back({t, D3DXQUATERNION(v[1], v[2], v[3], v[0])}); // stored w, x, y, z
            } else if (kind == 1 && values == 3) {
                track.scale.push_back({t, D3DXVECTOR3(v[0], v[1], v[2])});
            } else if (kind == 2 && values == 3) {
                track.translation.push_back({t, D3DXVECTOR3(v[0], v[1], v[2])});
            } else if (kind == 4 && values == 16) {
                D3DXMATRIX m(v);
                D3DXVECTOR3 scale, move;
                D3DXQUATERNION turn;
                if (FAILED(D3DXMatrixDecompose(&scale, &turn, &move, &m)))
                    return Refused("a matrix key that is not a transform");
                track.scale.push_back({t, scale});
                track.rotation.push_back({t, turn});
                track.translation.push_back({t, move});
            } else {
                return Refused("an AnimationKey of an unknown kind or size");
            }
        }
        return S_OK;
    }
};

size_t NamedFrames(const D3DXFRAME* frame) {
    size_t n = 0;
    for (; frame; frame = frame->pFrameSibling)
        n += (frame->Name ? 1 : 0) + NamedFrames(frame->pFrameFirstChild);
    return n;
}

// A controller with the file's sets (in file order) on two tracks, the frames' matrices as its outputs and
// the first set on track 0.
HRESULT MakeController(const AnimationReader& reader, D3DXFRAME* root, ID3DXAnimationController** out) {
    Ref<ID3DXAnimationController> controller;
    HRESULT hr = D3DXCreateAnimationController(UINT(std::max<size_t>(NamedFrames(root), 1)),
                                               UINT(reader.sets.size()), 2, 30, controller.out());
    for (size_t i = 0; SUCCEEDED(hr) && i < reader.sets.size(); ++i) {
        const AnimationReader::Set& s = reader.sets[i];
        Ref<ID3DXKeyframedAnimationSet> set;
        hr = D3DXCreateKeyframedAnimationSet(s.name.c_str(), reader.ticksPerSecond, D3DXPLAY_LOOP,
                                             UINT(s.tracks.size()), 0, nullptr, set.out());
        for (const AnimationReader::Track& t : s.tracks)
            if (SUCCEEDED(hr))
                hr = set->RegisterAnimationSRTKeys(t.frame.c_str(), UINT(t.scale.size()),
                                                   UINT(t.rotation.size()), UINT(t.translation.size()),
                                                   t.scale.data(), t.rotation.data(), t.translation.data(),
                                                   nullptr);
        if (SUCCEEDED(hr))
            hr = controller->RegisterAnimationSet(set.p);
    }
    if (SUCCEEDED(hr))
        hr = D3DXFrameRegisterNamedMatrices(root, controller.p);
    if (SUCCEEDED(hr)) {
        Ref<ID3DXAnimationSet> first;
        if (SUCCEEDED(controller->GetAnimationSet(0, first.out()))) {
            controller->SetTrackAnimationSet(0, first.p);
            controller->SetTrackEnable(0, TRUE);
        }
        *out = controller.p;
        controller.p = nullptr;
    }
    return hr;
}

} // namespace

HRESULT D3DXLoadMeshHierarchyFromXInMemory(LPCVOID memory, DWORD size, DWORD options,
                                           IDirect3DDevice9* device, ID3DXAllocateHierarchy* allocate,
                                           ID3DXLoadUserData* userData, D3DXFRAME** rootFrame,
                                           ID3DXAnimationController** controller) {
    if (controller)
        *controller = nullptr;
    AnimationReader animation;
    HRESULT hr = meshload::LoadHierarchy(memory, size, options, device, allocate, userData,
                                         controller ? &animation : nullptr, rootFrame);
    if (SUCCEEDED(hr) && controller && !animation.sets.empty()) {
        hr = MakeController(animation, *rootFrame, controller);
        if (FAILED(hr)) {
            D3DXFrameDestroy(*rootFrame, allocate);
            *rootFrame = nullptr;
        }
    }
    return hr;
}

namespace {
HRESULT RegisterNamed(D3DXFRAME* frame, ID3DXAnimationController* controller) {
    for (; frame; frame = frame->pFrameSibling) {
        if (frame->Name) {
            HRESULT hr = controller->RegisterAnimationOutput(frame->Name, &frame->TransformationMatrix,
                                                             nullptr, nullptr, nullptr);
            if (FAILED(hr))
                return hr;
        }
        HRESULT hr = RegisterNamed(frame->pFrameFirstChild, controller);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
} // namespace

HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* root, ID3DXAnimationController* controller) {
    if (!root || !controller)
        return D3DERR_INVALIDCALL;
    return RegisterNamed(root, controller);
}
