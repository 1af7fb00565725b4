// The effects' graphics interface on the mesh objects and field maps of the graphics assets.
#include "program/EffectGraphicsServices.h"

#include "effects/EffectGraphics.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/D3DObject.h"
#include "graphics/mesh/MeshDraw.h"
#include "graphics/mesh/Model.h"
#include "graphics/text/XFileExtend.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace program {

namespace {

// One mesh container of a field model: its alpha is set through the container's materials. A field model's
// vertices carry no colours of their own here, so a gradient fade (which writes vertex colours) leaves it
// as it is.
class ContainerFade final : public IFieldFadeMesh {
  public:
    explicit ContainerFade(D3DMesh* container) : container_(container) {}
    void SetUniformAlpha(int alpha) override { D3DMesh::SetAlpha(container_, std::clamp(alpha, 0, 255)); }
    bool BeginColors() override { return false; }
    void EndColors() override {}
    size_t VertexCount() override { return 0; }
    size_t BaseColorCount() override { return 0; }
    D3DXVECTOR3 Position(size_t) override { return D3DXVECTOR3(0, 0, 0); }
    D3DCOLOR BaseColor(size_t) override { return 0; }
    void SetColor(size_t, D3DCOLOR) override {}

  private:
    D3DMesh* container_;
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
