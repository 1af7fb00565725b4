// The graphics assets behind the 3D layer's field services: the field perspective record as its view block
// and field maps with their shared state (models and meshes join as they arrive).
#pragma once

#include "scene/field_services.h"

class CFieldMap;

namespace graphics {

class FieldServices : public quillon::core::IFieldServices {
  public:
    std::unique_ptr<quillon::core::field_view_t> MakeFieldView() override;
    // Models and meshes (graphics/mesh).
    void UpdateAllModels(CFieldMap* map, double dt) override;
    void ReleaseModel(CModel* model) override;
    // The link words are the model's draw callback and its user word.
    void ClearModelLinks(CModel* model) override;
    void SetModelStageHook(CModel* model, quillon::core::model_stage_hook_t hook, void* user) override;
    D3DObject* ModelMesh(CModel* model) override;
    const WCHAR* MeshName(D3DObject* mesh) override;
    void AddMeshRef(D3DObject* mesh) override;
    void ReleaseMesh(D3DObject* mesh) override;
    bool MeshHasAnimation(D3DObject* mesh) override;
    HRESULT SetAnimation(D3DObject* mesh, UINT index) override;
    CFieldMap* MakeFieldMap() override;
    // One frame of the field into the back buffer with the view block's record.
    void RenderFieldMap(CFieldMap* map, quillon::core::field_view_t& view, const SIZE& size) override;
    void ReleaseFieldMap(CFieldMap* map) override;
    void SetStageHook(quillon::core::field_stage_hook_t hook, void* context) override;
    // The pass table is not recomputed during a batch; the outermost one's end refreshes it.
    bool BeginModelBatch() override;
    void EndModelBatch(bool outermost) override;
};

// The program-wide instance.
FieldServices& GetFieldServices();
// Installs it with quillon::core::SetFieldServices.
void InstallFieldServices();

} // namespace graphics
