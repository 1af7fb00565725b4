// The callbacks a D3DObject load runs through: AllocateHierarchy makes its frames and mesh containers
// (materials, texture names, material names gathered from the file beforehand), D3DObjLoadUserData reads the
// program's own data objects (the base transform, animation-event lists and per-mesh material names).
#pragma once

#include "graphics/mesh/D3DObject.h"

#include <string>
#include <vector>

// Identifiers of the program's data templates.
extern const GUID DXFILEOBJ_MeshMaterialName;
extern const GUID DXFILEOBJ_D3DObjTransform;
extern const GUID DXFILEOBJ_D3DObjEvent;
// The template text of MeshMaterialName, registered before material names are gathered.
extern const char kMeshMaterialNameTemplate[];

// A copy of a frame or mesh name made with new[] (freed with delete[]); null for null or when memory runs out.
char* CopyName(const char* name);

class AllocateHierarchy final : public ID3DXAllocateHierarchy {
  public:
    // `object` may be null for destruction only.
    explicit AllocateHierarchy(D3DObject* object) : object_(object) {}

    // Gathers the material names of every mesh of the file (entry 0: the file-level materials).
    HRESULT LoadMaterialNames(const void* memory, size_t size);

    HRESULT CreateFrame(LPCSTR name, D3DXFRAME** frame) override;
    HRESULT CreateMeshContainer(LPCSTR name, const D3DXMESHDATA* meshData, const D3DXMATERIAL* materials,
                                const D3DXEFFECTINSTANCE* effects, DWORD numMaterials, const DWORD* adjacency,
                                ID3DXSkinInfo* skinInfo, D3DXMESHCONTAINER** container) override;
    HRESULT DestroyFrame(D3DXFRAME* frame) override;
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* container) override;

    struct MaterialNames {
        std::string mesh;
        std::vector<std::string> names;
    };
    const std::vector<MaterialNames>& materialNames() const { return names_; }

  private:
    HRESULT ReadMaterialNames(ID3DXFileData* data, size_t depth);

    D3DObject* object_;
    std::vector<MaterialNames> names_;
};

class D3DObjLoadUserData final : public ID3DXLoadUserData {
  public:
    explicit D3DObjLoadUserData(D3DObject* object) : object_(object) {}
    HRESULT LoadTopLevelData(ID3DXFileData* data) override;
    HRESULT LoadFrameChildData(D3DXFRAME*, ID3DXFileData*) override { return S_OK; }
    HRESULT LoadMeshChildData(D3DXMESHCONTAINER* container, ID3DXFileData* data) override;

  private:
    D3DObject* object_;
};
