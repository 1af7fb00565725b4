// Fuzzes collision meshes: an X file merged into one mesh, the faces and outlines built from it, and a body
// placed and moved over the result.
#include "graphics/collision/Collision.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    if (FAILED(D3DXLoadMeshFromXInMemory(data, DWORD(size), D3DXMESH_SYSTEMMEM, nullptr, nullptr, &materials,
                                         nullptr, &count, &mesh)))
        return 0;
    Collision collision;
    if (SUCCEEDED(SetCollisionFromMesh(&collision, mesh, materials,
                                       static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()),
                                       count))) {
        CollisionMover body(D3DXVECTOR3(0, 0, 0), 0.25f, 2.0f);
        if (collision.Place(&body, collision.centroids[0]) >= 0) {
            Collision::MoveBy(&collision, &body, D3DXVECTOR3(3, 0, 1));
            body.flags |= CollisionMover::kAirborne;
            Collision::MoveBy(&collision, &body, D3DXVECTOR3(-1, -2, 0));
        }
    }
    materials->Release();
    mesh->Release();
    return 0;
}
