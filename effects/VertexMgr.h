// CVertexMgr: the effect that owns one layer's billboards, advances them in its update and draws them in as
// few indexed draws as the changes of texture, depth test and vertex format allow, from one shared buffer.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <vector>

class CBillboard;
class D3DTexture;

constexpr int kBillboardLayerCount = 16; // layers 0 to 15 have managers
constexpr unsigned kBatchQuads = 256;
constexpr unsigned kBatchVertices = kBatchQuads * 4; // 1024 vertices of at most 32 bytes

class CVertexMgr : public CEffect {
  public:
    // Hands the billboard to its layer's manager (made on first use); one already in a manager stays where
    // it is. Null in, null out; null (the caller keeps it) for a layer without managers.
    static CBillboard* AddPrimitive(CBillboard* billboard);
    // AddPrimitive, then the texture by name into the billboard.
    static CBillboard* AddPrimitiveTextured(CBillboard* billboard, const WCHAR* textureName);
    // The manager of a layer, or null.
    static CVertexMgr* ForLayer(int layer);

    ~CVertexMgr() override;
    bool Update(double dt) override;
    bool Draw() override;
    // Draws the vertices collected so far.
    void Flush();

    // The primitive list: null where a billboard left; free slots reused last-freed first.
    std::vector<CBillboard*> primitives;
    std::vector<int32_t> freeSlots;
    int32_t layerIndex;
    DWORD currentFVF = 0;
    UINT currentStride = 0;
    uint8_t currentDepthTest = 0;
    D3DTexture* currentTexture = nullptr; // not referenced

    size_t LiveCount() const { return primitives.size() - freeSlots.size(); }

  private:
    explicit CVertexMgr(int layer);
    void Add(CBillboard* billboard);
    // Takes the billboard out of the list; kept ones stay with their owner, others are deleted.
    void Remove(size_t index);
    void TakeBatchState(const CBillboard* billboard);
};

// The shared buffer's vertex count (tests).
unsigned BatchedVertexCount();
