// Field materials: the subset set-up a field's model load runs for every material (kind, order and mask from
// the material text, the per-subset extension, the vertex format the field materials need, extra textures and
// the water surface), and the subset callbacks that draw and fade field materials.
#pragma once

#include "graphics/mesh/Model.h"
#include "graphics/text/XFileExtend.h"

// The subset set-up hook of field models (context: the FieldLoadRecord of the load, or null). Never fails.
HRESULT FieldMaterialSetup(CModel* model, D3DFrame* frame, D3DMesh* container, CModelSubset* subset,
                           void* context);
// After D3DXComputeTangent: the binormal becomes t x n, the tangent turns about n by atan2(-n.z, n.x), then
// the two change places. E_FAIL without normal, tangent and binormal elements.
HRESULT AdjustTangentFrame(ID3DXMesh* mesh);
// The subset's field extension (null for subsets the set-up did not prepare).
SFieldMaterialExtend* FieldExtendOf(CModelSubset* subset);

// Subset callbacks.
int FieldMaterialDraw(CModel* model, D3DFrame* frame, D3DMesh* container, CModelSubset* subset,
                      void* context);
int FieldClipDraw(CModel* model, D3DFrame* frame, D3DMesh* container, CModelSubset* subset, void* context);
int FieldTransDraw(CModel* model, D3DFrame* frame, D3DMesh* container, CModelSubset* subset, void* context);
void FieldTransUpdate(CModel* model, D3DFrame* frame, D3DMesh* container, CModelSubset* subset, void* context,
                      double dt);
