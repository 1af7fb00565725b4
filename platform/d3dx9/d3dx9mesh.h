// D3DX meshes: indexed triangle meshes kept in system memory and uploaded to the device when first drawn,
// software skinning information, frame hierarchies loaded from X files with the caller's allocation and
// user-data callbacks, and the helpers around vertex declarations and bounds.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/d3dx9/d3dx9xof.h"

// Mesh options.
#define D3DXMESH_32BIT 0x001
#define D3DXMESH_DONOTCLIP 0x002
#define D3DXMESH_POINTS 0x004
#define D3DXMESH_RTPATCHES 0x008
#define D3DXMESH_NPATCHES 0x4000
#define D3DXMESH_VB_SYSTEMMEM 0x010
#define D3DXMESH_VB_MANAGED 0x020
#define D3DXMESH_VB_WRITEONLY 0x040
#define D3DXMESH_VB_DYNAMIC 0x080
#define D3DXMESH_VB_SOFTWAREPROCESSING 0x8000
#define D3DXMESH_IB_SYSTEMMEM 0x100
#define D3DXMESH_IB_MANAGED 0x200
#define D3DXMESH_IB_WRITEONLY 0x400
#define D3DXMESH_IB_DYNAMIC 0x800
#define D3DXMESH_IB_SOFTWAREPROCESSING 0x10000
#define D3DXMESH_VB_SHARE 0x1000
#define D3DXMESH_USEHWONLY 0x2000
#define D3DXMESH_SYSTEMMEM 0x110
#define D3DXMESH_MANAGED 0x220
#define D3DXMESH_WRITEONLY 0x440
#define D3DXMESH_DYNAMIC 0x880
#define D3DXMESH_SOFTWAREPROCESSING 0x18000

#define MAX_FVF_DECL_SIZE (MAXD3DDECLLENGTH + 1)

enum D3DXMESHDATATYPE { D3DXMESHTYPE_MESH = 1, D3DXMESHTYPE_PMESH = 2, D3DXMESHTYPE_PATCHMESH = 3 };

struct D3DXATTRIBUTERANGE {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
};

struct D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    LPSTR pTextureFilename;
};

struct D3DXEFFECTDEFAULT {
    LPSTR pParamName;
    DWORD Type;
    DWORD NumBytes;
    LPVOID pValue;
};

struct D3DXEFFECTINSTANCE {
    LPSTR pEffectFilename;
    DWORD NumDefaults;
    D3DXEFFECTDEFAULT* pDefaults;
};

struct D3DXBONECOMBINATION;

extern const IID IID_ID3DXBaseMesh;
extern const IID IID_ID3DXMesh;
extern const IID IID_ID3DXSkinInfo;

struct ID3DXMesh;

struct ID3DXBaseMesh : IUnknown {
    virtual HRESULT DrawSubset(DWORD attribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) = 0;
    virtual HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                              ID3DXMesh** clone) = 0;
    virtual HRESULT LockVertexBuffer(DWORD flags, LPVOID* data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, LPVOID* data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    // With a null table `size` receives the number of ranges.
    virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) = 0;
    // Three neighbour faces per face (0xFFFFFFFF for none): faces meet where their edges' end points are
    // equal within `epsilon`.
    virtual HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) = 0;
};

struct ID3DXMesh : ID3DXBaseMesh {
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    // Replaces the attribute table (the faces are expected in its order).
    virtual HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) = 0;
};

// Bones with their influences over the vertices of one mesh, and the skinning of its vertices.
struct ID3DXSkinInfo : IUnknown {
    virtual HRESULT SetBoneInfluence(DWORD bone, DWORD influences, const DWORD* vertices,
                                     const float* weights) = 0;
    virtual DWORD GetNumBoneInfluences(DWORD bone) = 0;
    virtual HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) = 0;
    virtual HRESULT GetMaxVertexInfluences(DWORD* influences) = 0;
    virtual DWORD GetNumBones() = 0;
    virtual HRESULT SetBoneName(DWORD bone, LPCSTR name) = 0;
    virtual LPCSTR GetBoneName(DWORD bone) = 0;
    virtual HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* offset) = 0;
    virtual D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) = 0;
    virtual HRESULT Clone(ID3DXSkinInfo** clone) = 0;
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    virtual HRESULT SetDeclaration(const D3DVERTEXELEMENT9* declaration) = 0;
    virtual DWORD GetFVF() = 0;
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) = 0;
    // Each vertex of `source` transformed by its bones' matrices, weighted, into `destination` (same layout):
    // positions by the matrices, normals by the inverse-transposes when given, else by the matrices.
    // Vertices no bone influences are copied unchanged.
    virtual HRESULT UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposes,
                                      LPCVOID source, LPVOID destination) = 0;
};

// ---- frame hierarchies ----

struct D3DXMESHDATA {
    D3DXMESHDATATYPE Type;
    ID3DXMesh* pMesh;
};

struct D3DXMESHCONTAINER {
    LPSTR Name;
    D3DXMESHDATA MeshData;
    D3DXMATERIAL* pMaterials;
    D3DXEFFECTINSTANCE* pEffects;
    DWORD NumMaterials;
    DWORD* pAdjacency;
    ID3DXSkinInfo* pSkinInfo;
    D3DXMESHCONTAINER* pNextMeshContainer;
};
typedef D3DXMESHCONTAINER* LPD3DXMESHCONTAINER;

struct D3DXFRAME {
    LPSTR Name;
    D3DXMATRIX TransformationMatrix;
    D3DXMESHCONTAINER* pMeshContainer;
    D3DXFRAME* pFrameSibling;
    D3DXFRAME* pFrameFirstChild;
};
typedef D3DXFRAME* LPD3DXFRAME;

// The caller's allocation of frames and mesh containers (not reference-counted).
struct ID3DXAllocateHierarchy {
    virtual HRESULT CreateFrame(LPCSTR name, D3DXFRAME** frame) = 0;
    virtual HRESULT CreateMeshContainer(LPCSTR name, const D3DXMESHDATA* meshData,
                                        const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE* effects,
                                        DWORD numMaterials, const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                        D3DXMESHCONTAINER** container) = 0;
    virtual HRESULT DestroyFrame(D3DXFRAME* frame) = 0;
    virtual HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* container) = 0;

  protected:
    ~ID3DXAllocateHierarchy() = default;
};

// The caller's reading of data objects the loader does not know: at the top level, inside frames and inside
// meshes (after the mesh container has been made).
struct ID3DXLoadUserData {
    virtual HRESULT LoadTopLevelData(ID3DXFileData* data) = 0;
    virtual HRESULT LoadFrameChildData(D3DXFRAME* frame, ID3DXFileData* data) = 0;
    virtual HRESULT LoadMeshChildData(D3DXMESHCONTAINER* container, ID3DXFileData* data) = 0;

  protected:
    ~ID3DXLoadUserData() = default;
};

struct ID3DXAnimationController;

// Loads the frames and meshes of an X file. Several top-level frames become siblings of the first; a mesh at
// the top level gets a frame of its own. The controller is null when the file holds no animation.
HRESULT D3DXLoadMeshHierarchyFromXInMemory(LPCVOID memory, DWORD size, DWORD options,
                                           IDirect3DDevice9* device, ID3DXAllocateHierarchy* allocate,
                                           ID3DXLoadUserData* userData, D3DXFRAME** rootFrame,
                                           ID3DXAnimationController** controller);
// The frame of that name in the tree (the root, its siblings and all children); null when none.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, LPCSTR name);
// Destroys the tree through the allocator: containers, then frames, children and siblings included.
HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* allocate);

// ---- creation and helpers ----

// Every mesh of an X file placed by its frames and merged into one (in the first mesh's vertex format; 32-bit
// indices when needed), with the materials of all meshes in file order (texture names inside the buffer).
HRESULT D3DXLoadMeshFromXInMemory(LPCVOID memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effects,
                                  DWORD* materialCount, ID3DXMesh** mesh);
// Vertex normals from the area-weighted normals of the faces around each vertex (adjacency not needed).
HRESULT D3DXComputeNormals(ID3DXBaseMesh* mesh, const DWORD* adjacency);
// Tangents (and binormals) of every vertex from the directions in which the texture coordinates of set
// `texStage` grow over the faces around it, made perpendicular to the vertex normal. Needs position, normal,
// that coordinate set and a tangent or binormal element (usage indices as given); wrapping and adjacency are
// not looked at.
HRESULT D3DXComputeTangent(ID3DXMesh* mesh, DWORD texStage, DWORD tangentIndex, DWORD binormIndex, DWORD wrap,
                           const DWORD* adjacency);
// Whether the ray meets the triangle (both sides); u, v: the hit's weights of p1 and p2; distance in units of
// the direction's length.
BOOL D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                      const D3DXVECTOR3* rayPosition, const D3DXVECTOR3* rayDirection, float* u, float* v,
                      float* distance);
// The nearest face of attribute `attribId` the ray meets (hit, its face, weights and distance); countOfHits
// counts every face met. No list of all hits is made (allHits receives null).
HRESULT D3DXIntersectSubset(ID3DXBaseMesh* mesh, DWORD attribId, const D3DXVECTOR3* rayPosition,
                            const D3DXVECTOR3* rayDirection, BOOL* hit, DWORD* faceIndex, float* u, float* v,
                            float* distance, ID3DXBuffer** allHits, DWORD* countOfHits);

// A mesh made without a device (this port allows it) can be read and changed but not drawn.
HRESULT D3DXCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh);
HRESULT D3DXCreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh);
HRESULT D3DXCreateSkinInfoFVF(DWORD vertices, DWORD fvf, DWORD bones, ID3DXSkinInfo** skinInfo);
HRESULT D3DXCreateSkinInfo(DWORD vertices, const D3DVERTEXELEMENT9* declaration, DWORD bones,
                           ID3DXSkinInfo** skinInfo);

HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]);
HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, DWORD* fvf);
UINT D3DXGetFVFVertexSize(DWORD fvf);
UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* declaration);
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream);

HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* firstPosition, DWORD count, DWORD stride, D3DXVECTOR3* min,
                               D3DXVECTOR3* max);
// The centre is the points' mean (summed in order in single precision, then divided by the count), the radius
// the largest distance from it. E_FAIL for no points or a result that is not finite.
HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* firstPosition, DWORD count, DWORD stride,
                                  D3DXVECTOR3* centre, float* radius);

// This port's addition: releases the device's copies of a mesh's buffers (the device is going away); they are
// made again when the mesh is next drawn.
void D3DXMeshDropDeviceBuffers(ID3DXMesh* mesh);
