#include "effects/VertexMgr.h"

#include "app/D3DApplication.h"
#include "effects/Billboard.h"
#include "effects/EffectResources.h"
#include "effects/RenderStateGuard.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <array>

namespace {

CVertexMgr* g_managers[kBillboardLayerCount] = {};

alignas(16) unsigned char g_vertices[kBatchVertices * 32];
unsigned g_vertexCount = 0;

// How many places ahead the update and draw walks start loading a piece: a busy layer's thousands of pieces
// lie all over the piece blocks, in no order their slots follow, and a walk that meets each one cold waits on
// its cache lines in turn.
constexpr size_t kPiecePrefetchDistance = 4;

// The update runs every track: the whole piece.
void PrefetchUpdatedPiece(const CBillboard* piece) {
    const char* bytes = reinterpret_cast<const char*>(piece);
    for (size_t offset = 0; offset < sizeof(CBillboard); offset += 64)
        __builtin_prefetch(bytes + offset);
}

// The draw reads the kind, the drawing state and the current values, and a world quad's facing after them.
void PrefetchDrawnPiece(const CBillboard* piece) {
    const char* bytes = reinterpret_cast<const char*>(piece);
    __builtin_prefetch(bytes);
    __builtin_prefetch(&piece->time);
    __builtin_prefetch(&piece->current.uv);
    __builtin_prefetch(bytes + sizeof(CBillboard) - 1);
}

// Quad i: 4i, 4i+1, 4i+2, 4i+2, 4i+1, 4i+3.
const std::array<uint16_t, kBatchQuads * 6>& QuadIndices() {
    static const std::array<uint16_t, kBatchQuads* 6> indices = [] {
        std::array<uint16_t, kBatchQuads * 6> a{};
        for (unsigned i = 0; i < kBatchQuads; ++i) {
            const uint16_t b = (uint16_t)(4 * i);
            const uint16_t q[6] = {b,
                                   (uint16_t)(b + 1),
                                   (uint16_t)(b + 2),
                                   (uint16_t)(b + 2),
                                   (uint16_t)(b + 1),
                                   (uint16_t)(b + 3)};
            std::copy(q, q + 6, a.begin() + 6 * i);
        }
        return a;
    }();
    return indices;
}

} // namespace

unsigned BatchedVertexCount() {
    return g_vertexCount;
}

CVertexMgr* CVertexMgr::ForLayer(int layer) {
    return layer >= 0 && layer < kBillboardLayerCount ? g_managers[layer] : nullptr;
}

// Every pass, every group; on layers 1 and 2 appended after the effects already there, elsewhere in a free
// slot.
CVertexMgr::CVertexMgr(int layerIn)
    : CEffect(layerIn, kEffectGroupAll, kEffectMaskAll, 0.0, 5), layerIndex(layerIn) {
    g_managers[layerIn] = this;
    QuadIndices();
}

CVertexMgr::~CVertexMgr() {
    for (CBillboard* b : primitives) {
        if (b == nullptr)
            continue;
        if (b->flags & BILLBOARD_KEEP)
            b->flags &= ~BILLBOARD_IN_MANAGER;
        else
            delete b;
    }
    primitives.clear();
    if (layerIndex >= 0 && layerIndex < kBillboardLayerCount && g_managers[layerIndex] == this)
        g_managers[layerIndex] = nullptr;
}

CBillboard* CVertexMgr::AddPrimitive(CBillboard* billboard) {
    if (billboard == nullptr)
        return nullptr;
    if (billboard->flags & BILLBOARD_IN_MANAGER)
        return billboard;
    const int layer = billboard->layer;
    if (layer < 0 || layer >= kBillboardLayerCount) {
        quillon::log_print("CVertexMgr::AddPrimitive: no billboards on layer %d", layer);
        return nullptr;
    }
    CVertexMgr* manager = g_managers[layer];
    if (manager == nullptr)
        manager = new CVertexMgr(layer);
    manager->Add(billboard);
    return billboard;
}

CBillboard* CVertexMgr::AddPrimitiveTextured(CBillboard* billboard, const WCHAR* textureName) {
    if (AddPrimitive(billboard))
        LoadEffectTexture(&billboard->texture, textureName);
    return billboard;
}

void CVertexMgr::Add(CBillboard* billboard) {
    if (!freeSlots.empty()) {
        billboard->slot = freeSlots.back();
        freeSlots.pop_back();
        primitives[(size_t)billboard->slot] = billboard;
    } else {
        billboard->slot = (int32_t)primitives.size();
        primitives.push_back(billboard);
    }
    billboard->flags |= BILLBOARD_IN_MANAGER;
}

void CVertexMgr::Remove(size_t index) {
    CBillboard* b = primitives[index];
    b->flags &= ~BILLBOARD_IN_MANAGER;
    primitives[index] = nullptr;
    freeSlots.push_back((int32_t)index);
    if (b->flags & BILLBOARD_KEEP)
        b->flags |= BILLBOARD_UPDATED;
    else
        delete b;
}

bool CVertexMgr::Update(double dt) {
    for (size_t i = 0; i < primitives.size(); ++i) {
        if (i + kPiecePrefetchDistance < primitives.size())
            if (const CBillboard* ahead = primitives[i + kPiecePrefetchDistance])
                PrefetchUpdatedPiece(ahead);
        CBillboard* b = primitives[i];
        if (b == nullptr)
            continue;
        double step = dt * b->speed;
        if (b->time < 0) {
            b->time += step;
            if (b->time < 0)
                continue;
        }
        if (!(b->flags & BILLBOARD_UPDATED) || !(b->timeGroup & effectUpdateMask))
            step = 0;
        b->time += step;
        if (b->Update(step))
            b->flags |= BILLBOARD_UPDATED;
        else
            Remove(i);
    }
    return LiveCount() != 0;
}

void CVertexMgr::TakeBatchState(const CBillboard* b) {
    currentTexture = b->texture.get();
    currentDepthTest = b->depthTest;
    currentFVF = b->GetFVF();
    currentStride = b->GetStride();
}

bool CVertexMgr::Draw() {
    if (LiveCount() == 0)
        return false;
    D3DApplication* app = EffectApplication();
    if (app == nullptr || app->device == nullptr)
        return LiveCount() != 0;
    CSamplerStateGuard addressU(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    CSamplerStateGuard addressV(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    CRenderStateGuard depth(D3DRS_ZENABLE, FALSE);
    CRenderStateGuard lighting(D3DRS_LIGHTING, FALSE);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    app->SetTransform(D3DTS_WORLD, &identity);

    size_t first = 0;
    while (first < primitives.size() &&
           !(primitives[first] && (primitives[first]->drawMask & effectDrawMask)))
        ++first;
    if (first < primitives.size())
        TakeBatchState(primitives[first]);
    g_vertexCount = 0;
    for (size_t i = first; i < primitives.size(); ++i) {
        if (i + kPiecePrefetchDistance < primitives.size())
            if (const CBillboard* ahead = primitives[i + kPiecePrefetchDistance])
                PrefetchDrawnPiece(ahead);
        CBillboard* b = primitives[i];
        if (b == nullptr || b->time < 0 || !(b->drawMask & effectDrawMask))
            continue;
        if (!(b->flags & BILLBOARD_UPDATED)) {
            if (!b->Update(0)) {
                Remove(i);
                continue;
            }
            b->flags |= BILLBOARD_UPDATED;
        }
        if (b->texture.get() != currentTexture || b->depthTest != currentDepthTest ||
            b->GetFVF() != currentFVF || g_vertexCount == kBatchVertices) {
            if (g_vertexCount != 0)
                Flush();
            TakeBatchState(b);
        }
        g_vertexCount += (unsigned)b->WriteVertices(g_vertices + (size_t)currentStride * g_vertexCount);
    }
    if (g_vertexCount != 0)
        Flush();
    return LiveCount() != 0;
}

void CVertexMgr::Flush() {
    IDirect3DDevice9Ex* device = EffectDevice();
    const unsigned n = g_vertexCount;
    g_vertexCount = 0;
    if (device == nullptr || n == 0)
        return;
    device->SetFVF(currentFVF);
    const HRESULT hr = device->SetTexture(0, currentTexture ? currentTexture->texture() : nullptr);
    if (FAILED(hr))
        quillon::log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
    device->SetRenderState(D3DRS_ZENABLE, currentDepthTest != 0);
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, n, n / 2, QuadIndices().data(), D3DFMT_INDEX16,
                                   g_vertices, currentStride);
}
