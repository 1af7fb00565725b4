// Fuzzes the loading of a D3DObject from X-file bytes: the frame hierarchy and meshes through the program's
// allocator and user-data reader (transforms, event lists, material names), the skin set-up, a duplicate and
// the release of both. No device: the meshes are built but not drawn.
#include "graphics/mesh/D3DObject.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    D3DObject* object = new D3DObject();
    if (SUCCEEDED(object->LoadFromBytes(u"mesh\\fuzz.x", data, size, D3DXMESH_MANAGED))) {
        object->Update(0.5);
        if (D3DObject* copy = object->Duplicate())
            copy->Release();
    }
    object->Release();
    return 0;
}
