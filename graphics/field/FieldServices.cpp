#include "graphics/field/FieldServices.h"

#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/field/FieldScenePass.h"
#include "graphics/mesh/Model.h"
#include "platform/d3dx9/d3dx9fieldfx.h"

#include <type_traits>

namespace graphics {

std::unique_ptr<quillon::core::field_view_t> FieldServices::MakeFieldView() {
    return std::make_unique<_FLDPERS>();
}

void FieldServices::UpdateAllModels(CFieldMap* map, double dt) {
    CModel::UpdateAll(map, dt);
}

void FieldServices::ReleaseModel(CModel* model) {
    if (model)
        model->Release();
}

static_assert(std::is_same_v<quillon::core::model_stage_hook_t, CModelPassCallback>,
              "a model's stage hook is its draw callback");

void FieldServices::ClearModelLinks(CModel* model) {
    SetModelStageHook(model, nullptr, nullptr);
}

void FieldServices::SetModelStageHook(CModel* model, quillon::core::model_stage_hook_t hook, void* user) {
    if (!model)
        return;
    model->SetDrawCallback(hook, user);
}

D3DObject* FieldServices::ModelMesh(CModel* model) {
    return model ? model->object : nullptr;
}

const WCHAR* FieldServices::MeshName(D3DObject* mesh) {
    return mesh && !mesh->fileName.empty() ? mesh->fileName.c_str() : nullptr;
}

void FieldServices::AddMeshRef(D3DObject* mesh) {
    if (mesh)
        mesh->AddRef();
}

void FieldServices::ReleaseMesh(D3DObject* mesh) {
    if (mesh)
        mesh->Release();
}

bool FieldServices::MeshHasAnimation(D3DObject* mesh) {
    return mesh && mesh->controller;
}

HRESULT FieldServices::SetAnimation(D3DObject* mesh, UINT index) {
    return mesh ? mesh->SetAnimation(0.0, int(index)) : E_FAIL;
}

CFieldMap* FieldServices::MakeFieldMap() {
    return new CFieldMap();
}

void FieldServices::RenderFieldMap(CFieldMap* map, quillon::core::field_view_t& view, const SIZE& size) {
    const RECT rect{0, 0, size.cx, size.cy};
    CFieldMap::Render(nullptr, dynamic_cast<_FLDPERS*>(&view), size.cx > 0 && size.cy > 0 ? &rect : nullptr,
                      map);
}

void FieldServices::ReleaseFieldMap(CFieldMap* map) {
    if (map)
        map->Release();
}

void FieldServices::SetStageHook(quillon::core::field_stage_hook_t hook, void* context) {
    FieldState().hook = hook;
    FieldState().hookContext = context;
}

FieldServices& GetFieldServices() {
    static FieldServices services;
    return services;
}

bool FieldServices::BeginModelBatch() {
    const bool outermost = !KindOrderSuspended();
    SetKindOrderSuspended(true);
    return outermost;
}

void FieldServices::EndModelBatch(bool outermost) {
    if (!outermost)
        return;
    SetKindOrderSuspended(false);
    UpdateKindOrderMaxima();
}

void InstallFieldServices() {
    D3DXRegisterFieldEffects();
    InstallFieldModels();
    quillon::core::SetFieldServices(&GetFieldServices());
}

} // namespace graphics
