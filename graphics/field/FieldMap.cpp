#include "graphics/field/FieldMap.h"

#include "graphics/field/FieldMaterial.h"
#include "graphics/field/FieldScenePass.h"
#include "graphics/mesh/Model.h"
#include "graphics/text/XFileExtend.h"
#include "platform/win32/codepage.h"

#include <algorithm>
#include <list>
#include <optional>

namespace {

std::list<CFieldMap*> g_maps;
FieldRenderState g_state;
IFieldModels g_defaultModels;
IFieldModels* g_models = &g_defaultModels;

std::u16string FieldMapFilePart(const WCHAR* path) {
    const std::u16string text = path;
    const size_t slash = text.find_last_of(u"\\/");
    return slash == std::u16string::npos ? text : text.substr(slash + 1);
}

} // namespace

void FieldLoadRecord::AddWaterSubset(const D3DXVECTOR3& centre, const float* lowest) {
    waterPointSum += centre;
    if (lowest)
        waterLowest = waterCount == 0 ? *lowest : std::min(waterLowest, *lowest);
    ++waterCount;
}

FieldRenderState& FieldState() {
    return g_state;
}

void SetFieldModels(IFieldModels* models) {
    g_models = models ? models : &g_defaultModels;
}

IFieldModels& FieldModels() {
    return *g_models;
}

CFieldMap::CFieldMap() {
    if (g_maps.empty())
        g_state = FieldRenderState{};
    g_maps.push_back(this);
}

CFieldMap::~CFieldMap() {
    ReleaseModel();
    g_maps.remove(this);
    if (g_maps.empty()) {
        g_state.background.reset();
        g_state.reflect.reset();
        g_state.under.reset();
        g_state.sky.reset();
        g_state.scene.reset();
        g_state.glare.reset();
        g_state.shadowMap.reset();
        g_state.effect.reset();
    }
}

LONG CFieldMap::Release() {
    const LONG left = --refs;
    if (left == 0)
        delete this;
    return left;
}

size_t CFieldMap::Count() {
    return g_maps.size();
}

CFieldMap* CFieldMap::First() {
    return g_maps.empty() ? nullptr : g_maps.front();
}

CModel* CModelFieldModels::LoadModel(LPCWSTR path, FieldLoadRecord& record, int32_t, int32_t option2,
                                     uint32_t option3) {
    CModel* model = new CModel();
    if (FAILED(model->Load(path, nullptr, &record, nullptr, option2 != 0, option3))) {
        model->Release();
        return nullptr;
    }
    return model;
}

void CModelFieldModels::ReleaseModel(CModel* model) {
    if (model)
        model->Release();
}

const WCHAR* CModelFieldModels::MeshFileName(CModel* model) {
    return model && model->object && !model->object->fileName.empty() ? model->object->fileName.c_str()
                                                                      : nullptr;
}

void InstallFieldModels() {
    static CModelFieldModels models;
    SetFieldModels(&models);
    SetModelFieldHooks(
        {FieldMaterialSetup, UpdateKindOrderMaxima, [] { return static_cast<void*>(CFieldMap::First()); }});
}

void CFieldMap::ReleaseModel() {
    if (model)
        g_models->ReleaseModel(model);
    model = nullptr;
}

CFieldMap* CFieldMap::FindByMeshName(LPCWSTR path) {
    if (!path)
        return nullptr;
    // Mesh objects keep the file name only: folders on either side are not compared.
    const std::u16string name = FieldMapFilePart(path);
    for (CFieldMap* map : g_maps) {
        if (!map->model)
            continue;
        const WCHAR* file = g_models->MeshFileName(map->model);
        if (file && lstrcmpiW(FieldMapFilePart(file).c_str(), name.c_str()) == 0)
            return map;
    }
    return nullptr;
}

void ApplyFieldFirstLoad(const FieldLoadRecord& record) {
    g_state.renderFlags |= record.collectedFlags | kFieldAlwaysRequested;
    if (record.waterCount == 0)
        return;
    const float n = (float)record.waterCount;
    D3DXVECTOR3 point(record.waterPointSum.x / n, record.waterLowest, record.waterPointSum.z / n);
    D3DXVECTOR3 normal;
    D3DXVec3Normalize(&normal, &record.waterNormal);
    if (D3DXVec3LengthSq(&g_state.waterNormal) > 0.0f) {
        g_state.waterPoint = (g_state.waterPoint + point) * 0.5f;
        g_state.waterNormal = (g_state.waterNormal + normal) * 0.5f;
    } else {
        g_state.waterPoint = point;
        g_state.waterNormal = normal;
    }
    D3DXPlaneFromPointNormal(&g_state.waterPlane, &g_state.waterPoint, &g_state.waterNormal);
}

CModel* CFieldMap::Load(LPCWSTR path, CXFileExtend* extend, void* user, int32_t option1, int32_t option2,
                        uint32_t option3) {
    // The set-up may change the extension it is given; the caller gets it back as it was.
    std::optional<CXFileExtend> kept;
    if (extend)
        kept = *extend;
    FieldLoadRecord record;
    record.extend = extend;
    record.user = user;
    const bool shared = FindByMeshName(path) != nullptr;

    ReleaseModel();
    model = g_models->LoadModel(path, record, option1, option2, option3);

    if (!shared && model)
        ApplyFieldFirstLoad(record);
    if (extend)
        *extend = std::move(*kept);
    return model;
}
