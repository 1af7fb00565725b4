// The pieces field material drawing is made of (used by the callbacks of FieldMaterial.h and by tests).
#pragma once

#include "graphics/mesh/Model.h"

#include <cstddef>
#include <vector>

// Draws the subset with its material's depth test, depth write and cull overrides; alpha kinds 8 to 11 draw
// back faces first (the order swaps when exactly one of reflection and mirroring holds).
HRESULT DrawSubsetWithOverrides(D3DMesh* container, CModelSubset* subset, bool reflection, bool mirrored);
// The texture transform of a scrolled stage at time value x: stage 0 moves only; further stages are scaled
// and turned a little as well.
void BuildScrollMatrix(float speedU, float speedV, bool animated, double x, D3DXMATRIX* out, int stage);
// Writes the normal into every listed vertex of the drawn mesh.
HRESULT SetSubsetNormals(D3DMesh* container, const std::vector<uint32_t>& vertices,
                         const D3DXVECTOR3& normal);
// floor(frames x clock / interval) mod frames; 0 for an interval that is not a positive finite number.
size_t FieldAnimationFrame(size_t frames, double clock, double interval);
