#include "graphics/field/FieldScenePass.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "graphics/text/XFileExtend.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <algorithm>
#include <climits>

namespace {

int32_t g_maxOrder[CModelData::kKinds];
bool g_tableReady = false;
bool g_suspended = false;
// The pass table's serial when the models' own maxima were last computed (0: never).
uint64_t g_maximaSerial = 0;

// Per kind, the models (their places in Models()) that a walk of the kind can draw: those whose object has
// records of the kind and those with a draw callback, which every visible model gets in every walk. Made
// again when the models' maxima or the set of models, their objects or callbacks moved on.
struct KindWalks {
    uint64_t passSerial = 0, setSerial = 0;
    std::vector<uint32_t> models[CModelData::kKinds];
};
KindWalks g_walks;

IDirect3DDevice9* FieldScenePassDevice() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

void WaitForSkinning() {
    if (SkinningPending())
        WaitSkinning();
}

void EnsureTable() {
    if (!g_tableReady) {
        std::fill(std::begin(g_maxOrder), std::end(g_maxOrder), -1);
        g_tableReady = true;
    }
}

bool DrawnByField(const CModel* model) {
    return (model->flags & CModel::kDrawn) != 0;
}

const CModelData* DataOf(const CModel* model) {
    return model->object ? static_cast<const CModelData*>(model->object->perModel) : nullptr;
}

// The walk list of the kind, or null while the models' maxima may be behind their records (the table
// suspended or marked stale since).
const std::vector<uint32_t>* KindWalk(int kind) {
    if (g_suspended || kind < 0 || kind >= CModelData::kKinds || g_maximaSerial != ModelPassTableSerial())
        return nullptr;
    if (g_walks.passSerial != g_maximaSerial || g_walks.setSerial != ModelSetSerial()) {
        for (std::vector<uint32_t>& list : g_walks.models)
            list.clear();
        const std::vector<CModel*>& models = Models();
        for (size_t i = 0; i < models.size(); ++i) {
            const CModelData* data = DataOf(models[i]);
            if (!data)
                continue;
            const bool called = models[i]->DrawCallback() != nullptr;
            for (int k = 0; k < CModelData::kKinds; ++k)
                if (called || data->maxOrder[k] >= 0)
                    g_walks.models[k].push_back(uint32_t(i));
        }
        g_walks.passSerial = g_maximaSerial;
        g_walks.setSerial = ModelSetSerial();
    }
    return &g_walks.models[kind];
}

// Visits, in the order of Models(), every model drawn by the field that may have records of the kind at the
// order (with `callbacks`, also every one with a draw callback): only those on the kind's walk list while it
// holds. A visit that adds or removes a model or moves a record to another kind or order sends the rest of
// the walk over every model, as a visit may add models that are then met in the same walk. A negative order,
// which the maxima do not show, is looked for in every model.
template <class Visit> void WalkModels(int kind, int order, bool callbacks, Visit visit) {
    const std::vector<CModel*>& models = Models();
    size_t next = 0;
    if (const std::vector<uint32_t>* list = order >= 0 ? KindWalk(kind) : nullptr) {
        const uint64_t passSerial = ModelPassTableSerial(), setSerial = ModelSetSerial();
        const auto held = [&] {
            return passSerial == ModelPassTableSerial() && setSerial == ModelSetSerial();
        };
        for (size_t j = 0; j < list->size() && held(); ++j) {
            if (j + kModelPrefetchDistance < list->size())
                PrefetchModel(models[(*list)[j + kModelPrefetchDistance]]);
            CModel* model = models[(*list)[j]];
            next = size_t((*list)[j]) + 1;
            if (DrawnByField(model) &&
                (DataOf(model)->maxOrder[kind] >= order || (callbacks && model->DrawCallback())))
                visit(model);
        }
        if (held())
            return;
    }
    for (size_t i = next; i < models.size(); ++i)
        if (DrawnByField(models[i]))
            visit(models[i]);
}

// Draws one collected list (far to near already), placing each model and container once per run.
void DrawList(std::vector<CModelDrawEntry>& list, int kind, int order, uint32_t mask, void* context) {
    IDirect3DDevice9* device = FieldScenePassDevice();
    CModel* model = nullptr;
    D3DFrame* frame = nullptr;
    D3DMesh* container = nullptr;
    for (const CModelDrawEntry& e : list) {
        if (e.model != model) {
            model = e.model;
            model->SetMatrix(model->world);
            if (model->object)
                D3DFrame::UpdateMatrices(model->object->root, &model->object->worldMatrix);
        }
        if (e.frame != frame || e.container != container) {
            frame = e.frame;
            container = e.container;
            if (FAILED(D3DMesh::SetWorldTransform(frame, container)))
                return;
        }
        const CModelPassCallback callback = model->DrawCallback();
        if (callback && callback(model, 1, kind, order, mask, context, model->DrawUser()))
            continue;
        CModelSubset* s = e.subset;
        if (!s->draw || !s->draw(model, frame, container, s, context)) {
            const DWORD i = DWORD(s->index);
            if (device && container->pMaterials && i < container->NumMaterials)
                device->SetMaterial(&container->pMaterials[i].MatD3D);
            D3DTexture* texture = i < container->textures.size() ? container->textures[i] : nullptr;
            if (device) {
                HRESULT hr = device->SetTexture(0, texture ? texture->texture() : nullptr);
                if (FAILED(hr))
                    quillon::log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
            }
            if (!container->MeshData.pMesh || FAILED(container->MeshData.pMesh->DrawSubset(i)))
                return;
        }
        if (callback)
            callback(model, 0, kind, order, mask, context, model->DrawUser());
    }
}

} // namespace

void SetKindOrderSuspended(bool suspended) {
    // Rebuilds asked for while suspended were dropped: the next model update makes the table anew.
    if (g_suspended && !suspended)
        MarkModelPassTableStale();
    g_suspended = suspended;
}

bool KindOrderSuspended() {
    return g_suspended;
}

void UpdateKindOrderMaxima() {
    if (g_suspended)
        return;
    std::fill(std::begin(g_maxOrder), std::end(g_maxOrder), -1);
    g_tableReady = true;
    g_maximaSerial = ModelPassTableSerial();
    for (CModel* model : Models()) {
        auto* data = model->object ? static_cast<CModelData*>(model->object->perModel) : nullptr;
        if (!data)
            continue;
        std::fill(std::begin(data->maxOrder), std::end(data->maxOrder), -1);
        model->UpdateOrderMaxima(model->object->root);
        for (int k = 0; k < CModelData::kKinds; ++k)
            g_maxOrder[k] = std::max(g_maxOrder[k], data->maxOrder[k]);
    }
}

int32_t GetKindMaxOrder(int kind) {
    EnsureTable();
    return kind >= 0 && kind < CModelData::kKinds ? g_maxOrder[kind] : -1;
}

int DrawModelsOfKind(int kind, int order, uint32_t mask, void* context) {
    WaitForSkinning();
    // A draw may add models (appended, drawn in this pass too).
    if (order != INT_MAX) {
        WalkModels(kind, order, true, [&](CModel* model) { model->Draw(kind, order, mask, context); });
        return 0;
    }
    const int32_t top = GetKindMaxOrder(kind);
    for (int32_t o = 0; o <= top; ++o)
        WalkModels(kind, o, true, [&](CModel* model) { model->Draw(kind, o, mask, context); });
    return 0;
}

int DrawModelsSorted(int kind, int order, uint32_t mask, void*) {
    WaitForSkinning();
    std::vector<CModelDrawEntry> list;
    CModelPassState& pass = ModelPassState();
    const CModelPassState saved = pass;
    pass.kind = kind;
    pass.mask = mask;
    pass.list = &list;
    pass.context = &list;
    pass.view = nullptr;
    auto run = [&](int o) {
        pass.order = o;
        WalkModels(kind, o, false, [](CModel* model) { model->Collect(); });
        SortDrawListByDepth(list);
        DrawList(list, kind, o, mask, &list);
        list.clear();
    };
    if (order == INT_MAX) {
        for (int32_t o = 0; o <= GetKindMaxOrder(kind); ++o)
            run(o);
    } else {
        run(order);
    }
    pass = saved;
    return 0;
}

void SetSamplerFilters(DWORD minFilter, DWORD magFilter, DWORD maxAnisotropy) {
    IDirect3DDevice9* device = FieldScenePassDevice();
    if (!device)
        return;
    for (DWORD s = 0; s < 2; ++s) {
        device->SetSamplerState(s, D3DSAMP_MINFILTER, minFilter);
        device->SetSamplerState(s, D3DSAMP_MAGFILTER, magFilter);
        device->SetSamplerState(s, D3DSAMP_MAXANISOTROPY, maxAnisotropy);
    }
}

void DrawFieldScenePass(CFieldMap* map) {
    IDirect3DDevice9* device = FieldScenePassDevice();
    if (!device)
        return;
    FieldRenderState& state = FieldState();
    auto hook = [&](int32_t point) {
        return state.hook ? state.hook(point, state.passBits, state.hookContext ? state.hookContext : map)
                          : true;
    };
    auto rs = [&](D3DRENDERSTATETYPE s, DWORD v) { device->SetRenderState(s, v); };
    auto blend = [&](DWORD src, DWORD dst) {
        rs(D3DRS_SRCBLEND, src);
        rs(D3DRS_DESTBLEND, dst);
    };
    const DWORD savedCull = (state.passBits & kPassReflect) ? D3DCULL_CW : D3DCULL_CCW;
    rs(D3DRS_CULLMODE, savedCull);
    if (!hook(kFieldHookStart))
        return;
    DWORD savedMin = 0, savedMag = 0, savedAniso = 0;
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &savedMin);
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &savedMag);
    device->GetSamplerState(0, D3DSAMP_MAXANISOTROPY, &savedAniso);
    const DWORD clampedMin = std::min<DWORD>(savedMin, D3DTEXF_LINEAR);
    const DWORD clampedMag = std::min<DWORD>(savedMag, D3DTEXF_LINEAR);
    auto clamped = [&] { SetSamplerFilters(clampedMin, clampedMag, 0); };
    auto restored = [&] { SetSamplerFilters(savedMin, savedMag, savedAniso); };
    const int all = INT_MAX;
    constexpr uint32_t kPlainOrTrans = kMaterialPlain | kMaterialTrans;
    auto fogSpecLight = [&](DWORD kept[3]) {
        device->GetRenderState(D3DRS_FOGENABLE, &kept[0]);
        device->GetRenderState(D3DRS_SPECULARENABLE, &kept[1]);
        device->GetRenderState(D3DRS_LIGHTING, &kept[2]);
    };
    auto restoreFogSpecLight = [&](const DWORD kept[3]) {
        rs(D3DRS_FOGENABLE, kept[0]);
        rs(D3DRS_SPECULARENABLE, kept[1]);
        rs(D3DRS_LIGHTING, kept[2]);
    };

    // 2.
    rs(D3DRS_ZWRITEENABLE, TRUE);
    rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rs(D3DRS_ALPHABLENDENABLE, FALSE);
    rs(D3DRS_ALPHATESTENABLE, FALSE);
    // 3. Clip marks count into the stencil, drawing no colour.
    if (state.renderFlags & kMaterialClip) {
        DWORD shade = D3DSHADE_GOURAUD;
        device->GetRenderState(D3DRS_SHADEMODE, &shade);
        rs(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        rs(D3DRS_ZENABLE, FALSE);
        rs(D3DRS_ZWRITEENABLE, FALSE);
        rs(D3DRS_STENCILENABLE, TRUE);
        rs(D3DRS_STENCILREF, 0);
        rs(D3DRS_STENCILMASK, 0xFFFFFFFF);
        rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
        rs(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        rs(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
        rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        clamped();
        rs(D3DRS_ALPHABLENDENABLE, TRUE);
        blend(D3DBLEND_ZERO, D3DBLEND_ONE);
        DrawModelsOfKind(1, all, kMaterialClip, map);
        restored();
        rs(D3DRS_SHADEMODE, shade);
        rs(D3DRS_ZENABLE, TRUE);
        rs(D3DRS_ZWRITEENABLE, TRUE);
        rs(D3DRS_STENCILENABLE, FALSE);
        rs(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    // 4.
    ShadowMap* shadow = state.shadowMap.get();
    const bool shadows =
        shadow && (state.renderFlags & kFieldShadow) && !(state.passBits & (kPassReflect | kPassUnder));
    if (shadows)
        device->GetLight(0, &shadow->light);
    const int sweeps = shadows ? 3 : 1;
    // 5. The opaque group.
    for (int r = 0; r < sweeps; ++r) {
        rs(D3DRS_CULLMODE, savedCull);
        rs(D3DRS_ALPHABLENDENABLE, FALSE);
        rs(D3DRS_ALPHATESTENABLE, FALSE);
        blend(D3DBLEND_ONE, D3DBLEND_ZERO);
        if (r == 1) {
            clamped();
            shadow->BeginScene();
            shadow->BeginCasterPass();
            state.passBits |= kPassShadowMap;
        } else if (r == 2) {
            shadow->BeginReceiverPass();
            state.passBits |= kPassShadowReceive;
        }
        if (state.renderFlags & kMaterialPocket) {
            if (r == 1) {
                DrawModelsOfKind(1, all, kMaterialPocket, map);
            } else {
                rs(D3DRS_STENCILENABLE, TRUE);
                rs(D3DRS_STENCILREF, 1);
                rs(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
                rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
                if (r == 0) {
                    rs(D3DRS_ALPHABLENDENABLE, TRUE);
                    blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
                }
                DrawModelsOfKind(1, all, kMaterialPocket, map);
                if (r == 0) {
                    rs(D3DRS_ALPHABLENDENABLE, FALSE);
                    blend(D3DBLEND_ONE, D3DBLEND_ZERO);
                }
                rs(D3DRS_STENCILENABLE, FALSE);
            }
        }
        DrawModelsOfKind(1, all, kPlainOrTrans, map);
        rs(D3DRS_CULLMODE, D3DCULL_NONE);
        rs(D3DRS_ALPHATESTENABLE, TRUE);
        if (GetKindMaxOrder(4) >= 0) {
            if (r == 0)
                clamped();
            DrawModelsOfKind(4, all, kPlainOrTrans, map);
            if (r == 0)
                restored();
        }
        DrawModelsOfKind(7, all, kPlainOrTrans, map);
        rs(D3DRS_CULLMODE, savedCull);
        hook(1);
        if (r == 0)
            blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        rs(D3DRS_ALPHABLENDENABLE, TRUE);
        rs(D3DRS_ALPHATESTENABLE, FALSE);
        DrawModelsSorted(2, all, kPlainOrTrans, map);
        rs(D3DRS_CULLMODE, D3DCULL_NONE);
        if (GetKindMaxOrder(3) >= 0) {
            rs(D3DRS_ALPHATESTENABLE, TRUE);
            if (r == 0)
                clamped();
            DrawModelsOfKind(3, all, kPlainOrTrans, map);
            if (r == 0)
                restored();
            rs(D3DRS_ALPHATESTENABLE, FALSE);
        }
        if (r == 1 && (state.renderFlags & kMaterialTrans)) {
            rs(D3DRS_CULLMODE, savedCull);
            blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            rs(D3DRS_ALPHATESTENABLE, TRUE);
            DrawModelsSorted(9, all, kMaterialTrans, map);
            rs(D3DRS_ALPHATESTENABLE, FALSE);
        }
        if (r == 1) {
            state.passBits &= ~uint32_t(kPassShadowMap);
            shadow->EndCasterPass();
        } else if (r == 2) {
            state.passBits &= ~uint32_t(kPassShadowReceive);
            shadow->EndPass();
        }
    }
    // 6.
    if (shadows)
        shadow->EndScene();
    rs(D3DRS_CULLMODE, D3DCULL_NONE);
    rs(D3DRS_ALPHABLENDENABLE, TRUE);
    blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    rs(D3DRS_ALPHATESTENABLE, FALSE);
    // 7.
    DrawModelsOfKind(5, all, kPlainOrTrans, map);
    hook(5);
    // 8.
    clamped();
    rs(D3DRS_CULLMODE, D3DCULL_NONE);
    blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    rs(D3DRS_ZWRITEENABLE, FALSE);
    DrawModelsSorted(8, all, kPlainOrTrans, map);
    rs(D3DRS_CULLMODE, D3DCULL_NONE);
    hook(8);
    // 9. Additive glow without specular or lighting.
    DWORD kept[3];
    fogSpecLight(kept);
    rs(D3DRS_SPECULARENABLE, FALSE);
    rs(D3DRS_LIGHTING, FALSE);
    blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    DrawModelsOfKind(12, all, kPlainOrTrans, map);
    hook(12);
    restoreFogSpecLight(kept);
    // 10. Multiplied surfaces.
    rs(D3DRS_CULLMODE, D3DCULL_NONE);
    rs(D3DRS_ZWRITEENABLE, FALSE);
    blend(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
    if (GetKindMaxOrder(6) >= 0)
        DrawModelsOfKind(6, all, kPlainOrTrans, map);
    hook(6);
    // 11. Subtracted surfaces.
    fogSpecLight(kept);
    rs(D3DRS_FOGENABLE, FALSE);
    rs(D3DRS_SPECULARENABLE, FALSE);
    rs(D3DRS_LIGHTING, FALSE);
    blend(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
    DrawModelsOfKind(14, all, kPlainOrTrans, map);
    hook(14);
    restoreFogSpecLight(kept);
    // 12. Alpha surfaces of plain materials, far to near.
    rs(D3DRS_CULLMODE, D3DCULL_NONE);
    blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    rs(D3DRS_ZWRITEENABLE, FALSE);
    DrawModelsSorted(9, all, kMaterialPlain, map);
    rs(D3DRS_CULLMODE, D3DCULL_NONE);
    hook(9);
    // 13. The soft texels of anti surfaces.
    if (GetKindMaxOrder(7) >= 0) {
        rs(D3DRS_ALPHATESTENABLE, TRUE);
        rs(D3DRS_ALPHAFUNC, D3DCMP_LESS);
        DrawModelsOfKind(7, all, kPlainOrTrans, map);
        rs(D3DRS_ALPHATESTENABLE, FALSE);
        rs(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    }
    // 14.
    DrawModelsSorted(10, all, kPlainOrTrans, map);
    rs(D3DRS_CULLMODE, D3DCULL_NONE);
    hook(10);
    // 15. Additive surfaces.
    fogSpecLight(kept);
    rs(D3DRS_FOGENABLE, FALSE);
    rs(D3DRS_SPECULARENABLE, FALSE);
    rs(D3DRS_LIGHTING, FALSE);
    blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    DrawModelsOfKind(13, all, kPlainOrTrans, map);
    hook(13);
    restoreFogSpecLight(kept);
    // 16.
    blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    DrawModelsSorted(11, all, kPlainOrTrans, map);
    rs(D3DRS_CULLMODE, D3DCULL_NONE);
    hook(11);
    // 17. Fading walls, with their shadows when shadows are on.
    if (state.renderFlags & kMaterialTrans) {
        const int transSweeps = shadows ? 2 : 1;
        for (int r = 0; r < transSweeps; ++r) {
            if (r == 1) {
                shadow->BeginScene();
                shadow->BeginReceiverPass();
                state.passBits |= kPassShadowReceive;
            }
            rs(D3DRS_CULLMODE, savedCull);
            if (r == 0)
                blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            DrawModelsSorted(9, all, kMaterialTrans, map);
            rs(D3DRS_ALPHATESTENABLE, FALSE);
            if (r == 1) {
                state.passBits &= ~uint32_t(kPassShadowReceive);
                shadow->EndPass();
                shadow->EndScene();
            }
        }
    }
    // 18.
    restored();
}
