// The frame-hierarchy loader behind D3DXLoadMeshHierarchyFromXInMemory, with a hook for the animation data of
// the file (animation sets and the tick rate), which the animation controller reads.
#pragma once

#include "platform/d3dx9/d3dx9mesh.h"

namespace meshload {

// Receives the top-level AnimationSet and AnimTicksPerSecond objects in file order.
struct AnimationSink {
    virtual HRESULT Read(ID3DXFileData* data) = 0;

  protected:
    ~AnimationSink() = default;
};

HRESULT LoadHierarchy(LPCVOID memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                      ID3DXAllocateHierarchy* allocate, ID3DXLoadUserData* userData, AnimationSink* animation,
                      D3DXFRAME** rootFrame);

} // namespace meshload
