#include "graphics/field/FieldMap.h"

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

void CFieldMap::ReleaseModel() {
    if (model)
        g_models->ReleaseModel(model);
    model = nullptr;
}

CFieldMap* CFieldMap::FindByMeshName(LPCWSTR path) {
    if (!path)
        return nullptr;
    for (CFieldMap* map : g_maps) {
        if (!map->model)
            continue;
        const WCHAR* file = g_models->MeshFileName(map->model);
        if (file && lstrcmpiW(file, path) == 0)
            return map;
    }
    return nullptr;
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

    if (!shared && model) {
        g_state.renderFlags |= record.collectedFlags | kFieldAlwaysRequested;
        if (record.waterCount != 0) {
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
    }
    if (extend)
        *extend = std::move(*kept);
    return model;
}
