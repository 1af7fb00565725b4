// Drawing a D3DObject on its own, fading mesh containers through their vertex colours, vertex-declaration
// helpers, bounding boxes and the search for containers by material name.
#pragma once

#include "graphics/mesh/D3DObject.h"

#include <string>
#include <vector>

// The byte offset of the element of that usage and index in the mesh's vertices, or -1.
int FindVertexElement(ID3DXMesh* mesh, BYTE usage, BYTE usageIndex);
// Appends the element at the end of the declaration (offset: the vertex size before it) unless an element of
// its usage and index is there already.
HRESULT AddVertexElement(D3DVERTEXELEMENT9* declaration, const D3DVERTEXELEMENT9& element);
// The box of the mesh's vertex positions, transformed by `matrix` when given.
HRESULT ComputeMeshBoundingBox(ID3DXMesh* mesh, D3DXVECTOR3* min, D3DXVECTOR3* max, const D3DXMATRIX* matrix);
// Grows min and max by the world-space corners of every container of the tree.
HRESULT ComputeBoundingBoxMesh(D3DFrame* frame, D3DXVECTOR3* min, D3DXVECTOR3* max);

// For D3DObject::ForEachMeshContainer with a pointer to an int alpha: fades every container.
int SetAlphaCallback(D3DObject* object, D3DFrame* frame, D3DMesh* container, void* alpha);

struct MaterialQuery {
    std::string name;
    int index = -1;
    std::vector<D3DMesh*> containers;
};
// For D3DObject::ForEachMeshContainer with a MaterialQuery: collects the containers with a material of the
// name.
int FindMaterialCallback(D3DObject* object, D3DFrame* frame, D3DMesh* container, void* query);
