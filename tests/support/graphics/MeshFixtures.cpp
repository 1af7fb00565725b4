#include "tests/support/graphics/MeshFixtures.h"

#include <cstring>

namespace meshtest {

const char kSkinnedFigure[] = R"(xof 0303txt 0032
Frame Root {
 Frame Bone1 {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Frame Bone2 {
   FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; }
  }
 }
 Mesh Skin {
  4; -0.5;0;0;, 0.5;0;0;, 0.5;2;0;, -0.5;2;0;;
  2; 3; 0,2,1;, 3; 0,3,2;;
  MeshNormals { 1; 0;0;-1;; 2; 3; 0,0,0;, 3; 0,0,0;; }
  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1.0; 0;0;0;; 0;0;0;; } }
  SkinWeights { "Bone1"; 2; 0, 1; 1.0, 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  SkinWeights { "Bone2"; 2; 2, 3; 1.0, 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,-1,0,1;; }
 }
}
)";

void Bend(D3DObject* object) {
    D3DXFRAME* bone = D3DXFrameFind(object->root, "Bone2");
    D3DXMATRIX turn, move;
    D3DXMatrixRotationZ(&turn, 3.14159265f / 2);
    D3DXMatrixTranslation(&move, 0, 1, 0);
    bone->TransformationMatrix = turn * move;
    object->flags |= D3DObject::kUpdateFrames;
    object->Update(0);
}

std::vector<D3DXVECTOR3> Positions(ID3DXMesh* mesh) {
    std::vector<D3DXVECTOR3> out(mesh->GetNumVertices());
    const uint8_t* v = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v);
    for (size_t i = 0; i < out.size(); ++i)
        std::memcpy(&out[i], v + i * mesh->GetNumBytesPerVertex(), sizeof(D3DXVECTOR3));
    mesh->UnlockVertexBuffer();
    return out;
}

void Zero(ID3DXMesh* mesh) {
    uint8_t* v = nullptr;
    mesh->LockVertexBuffer(0, (void**)&v);
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i)
        std::memset(v + size_t(i) * mesh->GetNumBytesPerVertex(), 0, sizeof(D3DXVECTOR3));
    mesh->UnlockVertexBuffer();
}

} // namespace meshtest
