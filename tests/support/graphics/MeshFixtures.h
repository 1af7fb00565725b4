// Mesh test support: a skinned two-bone figure as a text X file, and helpers that pose it and read its
// vertices.
#pragma once

#include "graphics/mesh/D3DObject.h"

#include <vector>

namespace meshtest {

// A quad from y = 0 to 2 (x from -0.5 to 0.5) whose lower vertices follow "Bone1" and upper ones "Bone2", the
// joint at y = 1; one white material; frames Root > Bone1 > Bone2.
extern const char kSkinnedFigure[];

// Turns Bone2 a quarter about z around its joint and updates the object's frames.
void Bend(D3DObject* object);
// The positions of a mesh's vertices (its first three floats).
std::vector<D3DXVECTOR3> Positions(ID3DXMesh* mesh);
// Sets every position to zero.
void Zero(ID3DXMesh* mesh);

} // namespace meshtest
