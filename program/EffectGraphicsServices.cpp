// The effects' graphics interface on the mesh objects and field maps of the graphics assets.
#include "program/EffectGraphicsServices.h"

#include "effects/EffectGraphics.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldMaterial.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/mesh/D3DObject.h"
#include "graphics/mesh/MeshDraw.h"
#include "graphics/mesh/Model.h"
#include "graphics/text/XFileExtend.h"
#include "graphics/mesh/SkinningPool.h"
#include "platform/win32/byteorder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace program {

namespace {

// The kind the field draws an opaque subset of a faded container with: the alpha surfaces (drawn after the
// opaque ones, far to near, blended by their alpha) while any of its vertices is translucent, else its own.
// Subsets of other kinds blend already and keep theirs.
constexpr int32_t kOpaqueKind = 1;
constexpr int32_t kAlphaSurfaceKind = 9;

void DrawTranslucent(D3DMesh* container, bool translucent) {
    for (CModelSubset* subset : container->subsets) {
        if (subset == nullptr)
            continue;
        const SFieldMaterialExtend* ext = FieldExtendOf(subset);
        const int32_t own =
            ext ? ext->blend : (subset->kind == kAlphaSurfaceKind ? kOpaqueKind : int32_t(subset->kind));
        if (own == kOpaqueKind)
            subset->kind = translucent ? kAlphaSurfaceKind : own;
    }
}

// One mesh container of a field model. A uniform fade goes through the container's alpha; a gradient fade
// writes the alpha of each vertex colour from the colours the container had before any fade. A container
// without vertex colours is given white ones first (that is how the uniform fade reaches it too).
class ContainerFade final : public IFieldFadeMesh {
  public:
    explicit ContainerFade(D3DMesh* container) : container_(container) {}
    ~ContainerFade() override { EndColors(); }
    void SetUniformAlpha(int alpha) override {
        alpha = std::clamp(alpha, 0, 255);
        if (SUCCEEDED(D3DMesh::SetAlpha(container_, alpha)))
            DrawTranslucent(container_, alpha < 255);
    }
    bool BeginColors() override {
        EndColors();
        if (container_ == nullptr)
            return false;
        if (container_->pSkinInfo && SkinningPending())
            WaitSkinning();
        ID3DXMesh* mesh = Source();
        if (mesh && FindVertexElement(mesh, D3DDECLUSAGE_COLOR, 0) < 0) {
            // The container's own alpha gives it colours (white, saved as its base) and changes nothing else.
            if (FAILED(D3DMesh::SetAlpha(container_, container_->alpha)))
                return false;
            mesh = Source();
        }
        if (mesh == nullptr)
            return false;
        colour_ = FindVertexElement(mesh, D3DDECLUSAGE_COLOR, 0);
        position_ = FindVertexElement(mesh, D3DDECLUSAGE_POSITION, 0);
        if (colour_ < 0 || position_ < 0)
            return false;
        if (FAILED(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices_))) || vertices_ == nullptr) {
            vertices_ = nullptr;
            return false;
        }
        locked_ = mesh;
        translucent_ = false;
        stride_ = mesh->GetNumBytesPerVertex();
        count_ = mesh->GetNumVertices();
        if (container_->baseColors.size() != count_) {
            container_->baseColors.resize(count_);
            for (size_t i = 0; i < count_; ++i)
                container_->baseColors[i] = le_u32(Vertex(i) + colour_);
        }
        return true;
    }
    void EndColors() override {
        if (locked_ == nullptr)
            return;
        locked_->UnlockVertexBuffer();
        locked_ = nullptr;
        vertices_ = nullptr;
        count_ = 0;
        // The colours no longer follow one alpha: the next uniform fade writes them all again.
        container_->alpha = -1;
        DrawTranslucent(container_, translucent_);
    }
    size_t VertexCount() override { return count_; }
    size_t BaseColorCount() override { return locked_ ? container_->baseColors.size() : 0; }
    D3DXVECTOR3 Position(size_t vertex) override {
        D3DXVECTOR3 p(0, 0, 0);
        if (vertex < count_)
            std::memcpy(&p, Vertex(vertex) + position_, sizeof p);
        return p;
    }
    D3DCOLOR BaseColor(size_t vertex) override {
        return vertex < BaseColorCount() ? container_->baseColors[vertex] : 0;
    }
    void SetColor(size_t vertex, D3DCOLOR color) override {
        if (vertex >= count_)
            return;
        put_le_u32(Vertex(vertex) + colour_, color);
        translucent_ |= (color >> 24) < 255;
    }

  private:
    // The vertices the colours live in: a skinned container's bind pose (skinning copies them into the drawn
    // mesh), else its drawn mesh.
    ID3DXMesh* Source() const {
        if (container_->pSkinInfo && container_->bindPose)
            return container_->bindPose;
        return container_->MeshData.pMesh;
    }
    uint8_t* Vertex(size_t i) const { return vertices_ + i * stride_; }

    D3DMesh* container_;
    ID3DXMesh* locked_ = nullptr;
    bool translucent_ = false; // a vertex written in this lock is not opaque
    uint8_t* vertices_ = nullptr;
    size_t stride_ = 0;
    size_t count_ = 0;
    int colour_ = -1;
    int position_ = -1;
};

class EffectGraphicsServicesImpl final : public IEffectGraphics {
  public:
    D3DObject* FindMeshObject(const WCHAR* key) override {
        return key ? D3DObject::FindByName(key) : nullptr;
    }
    HRESULT CreateMeshObject(D3DObject** slot, const WCHAR* path) override {
        HRESULT hr = S_OK;
        *slot = path ? D3DObject::Create(path, 0, &hr) : nullptr;
        return *slot ? S_OK : (FAILED(hr) ? hr : E_FAIL);
    }
    void SetMeshObjectName(D3DObject* object, const WCHAR* key) override {
        if (object && key)
            object->SetFileName(key);
    }
    void AddMeshObjectRef(D3DObject* object) override {
        if (object)
            object->AddRef();
    }
    void ReleaseMeshObject(D3DObject* object) override {
        if (object)
            object->Release();
    }
    void UpdateMeshObject(D3DObject* object, double dt) override {
        if (object)
            object->Update(dt);
    }
    void SetMeshObjectWorld(D3DObject* object, const D3DXMATRIX* world) override {
        if (object == nullptr || world == nullptr)
            return;
        object->worldMatrix = *world;
        object->flags = (object->flags & ~D3DObject::kRecomposeWorld) | D3DObject::kUpdateFrames;
    }
    void RenderMeshObject(D3DObject* object) override {
        if (object)
            object->Render();
    }
    void SetMeshObjectAnimation(D3DObject* object, double transition, int index) override {
        if (object)
            object->SetAnimation(transition, index);
    }
    void SetMeshObjectAlpha(D3DObject* object, int alpha) override {
        if (object == nullptr || object->root == nullptr)
            return;
        alpha = std::clamp(alpha, 0, 255);
        D3DObject::ForEachMeshContainer(object, object->root, &SetAlphaCallback, &alpha);
    }
    void PlaceMeshObject(D3DObject* object, const D3DXVECTOR3& position, const D3DXVECTOR3& scale,
                         float yaw) override {
        if (object == nullptr)
            return;
        object->translation = position;
        object->scaling = scale;
        object->rotation = D3DXVECTOR3(0, yaw, 0);
        object->flags |= D3DObject::kRecomposeWorld;
    }
    void ReleaseModel(CModel* model) override {
        if (model)
            model->Release();
    }

    CFieldMap* FindFieldMap(const WCHAR* path) override {
        return path ? CFieldMap::FindByMeshName(path) : nullptr;
    }
    CFieldMap* LoadFieldMap(const WCHAR* path) override {
        if (path == nullptr || *path == 0)
            return nullptr;
        std::unique_ptr<CXFileExtend> extend = CreateXFileExtend(path);
        auto* map = new CFieldMap();
        if (map->Load(path, extend.get(), nullptr, 0, 0, 0) == nullptr) {
            map->Release();
            return nullptr;
        }
        return map;
    }
    void AddFieldMapRef(CFieldMap* map) override {
        if (map)
            map->AddRef();
    }
    void ReleaseFieldMap(CFieldMap* map) override {
        if (map)
            map->Release();
    }
    void WidenFieldMapBounds(CFieldMap* map, D3DXVECTOR3* min, D3DXVECTOR3* max) override {
        if (map == nullptr || map->model == nullptr)
            return;
        D3DXVECTOR3* box[2] = {min, max};
        ForEachModelSubset(
            map->model,
            [](CModel*, D3DFrame*, D3DMesh* container, CModelSubset* subset, void* user) {
                if (container == nullptr || subset == nullptr)
                    return 1;
                D3DXVECTOR3 lo, hi;
                if (SUCCEEDED(ComputeSubsetBoundingBox(container, subset, &lo, &hi))) {
                    auto** b = static_cast<D3DXVECTOR3**>(user);
                    b[0]->x = std::min(b[0]->x, lo.x), b[0]->y = std::min(b[0]->y, lo.y);
                    b[0]->z = std::min(b[0]->z, lo.z);
                    b[1]->x = std::max(b[1]->x, hi.x), b[1]->y = std::max(b[1]->y, hi.y);
                    b[1]->z = std::max(b[1]->z, hi.z);
                }
                return 1;
            },
            box);
    }
    void ForEachFieldMesh(CFieldMap* map, const std::function<void(IFieldFadeMesh&)>& visit) override {
        if (map == nullptr || map->model == nullptr || map->model->object == nullptr)
            return;
        std::vector<D3DMesh*> containers;
        D3DObject::ForEachMeshContainer(
            map->model->object, map->model->object->root,
            [](D3DObject*, D3DFrame*, D3DMesh* container, void* user) {
                static_cast<std::vector<D3DMesh*>*>(user)->push_back(container);
                return 1;
            },
            &containers);
        for (D3DMesh* container : containers) {
            ContainerFade fade(container);
            visit(fade);
        }
    }
    void SetFieldModelMatrix(CFieldMap* map, const D3DXMATRIX* matrix) override {
        if (map && map->model && matrix)
            map->model->SetMatrix(*matrix);
    }
    void StartFieldModelAnimation(CFieldMap* map, int set, double at) override {
        if (map == nullptr || map->model == nullptr || map->model->object == nullptr)
            return;
        D3DObject* object = map->model->object;
        if (FAILED(object->SetAnimation(0, set)))
            return;
        if (at > 0)
            object->AdvanceTime(at);
    }
    void UpdateFieldModelFrames(CFieldMap* map) override {
        if (map && map->model)
            map->model->Update(0, map);
    }
    void ShowFieldModel(CFieldMap* map, bool shown) override {
        if (map == nullptr || map->model == nullptr)
            return;
        if (shown)
            map->model->flags |= CModel::kDrawn;
        else
            map->model->flags &= (uint8_t)~CModel::kDrawn;
    }
    void SetFieldLevel(float level) override { SetFieldFadeLevel(level); }
};

} // namespace

IEffectGraphics& EffectGraphicsServices() {
    static EffectGraphicsServicesImpl services;
    return services;
}

void InstallEffectGraphicsServices() {
    SetEffectGraphics(&EffectGraphicsServices());
}

} // namespace program
