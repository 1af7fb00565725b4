// X files: the template registry, enumeration of a file's data objects and their data, in the text, binary
// and compressed (MSZIP) encodings. Data objects are read as their templates lay them out: numbers packed
// little-endian (floats as 32-bit), strings inline with a terminating zero, nested template members inline.
#pragma once

#include "platform/win32/windef.h"
#include "platform/win32/winerror.h"

struct ID3DXFile;
struct ID3DXFileEnumObject;
struct ID3DXFileData;

typedef DWORD D3DXF_FILEFORMAT;
#define D3DXF_FILEFORMAT_BINARY 0
#define D3DXF_FILEFORMAT_TEXT 1
#define D3DXF_FILEFORMAT_COMPRESSED 2

typedef DWORD D3DXF_FILELOADOPTIONS;
#define D3DXF_FILELOAD_FROMFILE 0x00
#define D3DXF_FILELOAD_FROMWFILE 0x01
#define D3DXF_FILELOAD_FROMRESOURCE 0x02
#define D3DXF_FILELOAD_FROMMEMORY 0x03

struct D3DXF_FILELOADMEMORY {
    LPCVOID lpMemory;
    SIZE_T dSize;
};

#define _FACD3DXF 0x876
#define D3DXFERR_BADOBJECT MAKE_HRESULT(1, _FACD3DXF, 900)
#define D3DXFERR_BADVALUE MAKE_HRESULT(1, _FACD3DXF, 901)
#define D3DXFERR_BADTYPE MAKE_HRESULT(1, _FACD3DXF, 902)
#define D3DXFERR_NOTFOUND MAKE_HRESULT(1, _FACD3DXF, 903)
#define D3DXFERR_NOTDONEYET MAKE_HRESULT(1, _FACD3DXF, 904)
#define D3DXFERR_FILENOTFOUND MAKE_HRESULT(1, _FACD3DXF, 905)
#define D3DXFERR_RESOURCENOTFOUND MAKE_HRESULT(1, _FACD3DXF, 906)
#define D3DXFERR_BADRESOURCE MAKE_HRESULT(1, _FACD3DXF, 907)
#define D3DXFERR_BADFILETYPE MAKE_HRESULT(1, _FACD3DXF, 908)
#define D3DXFERR_BADFILEVERSION MAKE_HRESULT(1, _FACD3DXF, 909)
#define D3DXFERR_BADFILEFLOATSIZE MAKE_HRESULT(1, _FACD3DXF, 910)
#define D3DXFERR_BADFILE MAKE_HRESULT(1, _FACD3DXF, 911)
#define D3DXFERR_PARSEERROR MAKE_HRESULT(1, _FACD3DXF, 912)
#define D3DXFERR_BADARRAYSIZE MAKE_HRESULT(1, _FACD3DXF, 913)
#define D3DXFERR_BADDATAREFERENCE MAKE_HRESULT(1, _FACD3DXF, 914)
#define D3DXFERR_NOMOREOBJECTS MAKE_HRESULT(1, _FACD3DXF, 915)
#define D3DXFERR_NOMOREDATA MAKE_HRESULT(1, _FACD3DXF, 916)
#define D3DXFERR_BADCACHEFILE MAKE_HRESULT(1, _FACD3DXF, 917)

extern const IID IID_ID3DXFile;
extern const IID IID_ID3DXFileEnumObject;
extern const IID IID_ID3DXFileData;

// The registry of templates; a file's own templates count for that file's enumeration.
struct ID3DXFile : IUnknown {
    virtual HRESULT CreateEnumObject(LPCVOID source, D3DXF_FILELOADOPTIONS options,
                                     ID3DXFileEnumObject** enumObject) = 0;
    virtual HRESULT CreateSaveObject(LPCVOID data, D3DXF_FILELOADOPTIONS options, D3DXF_FILEFORMAT format,
                                     IUnknown** saveObject) = 0;
    // Templates written as an X file (any encoding) that holds template definitions.
    virtual HRESULT RegisterTemplates(LPCVOID data, SIZE_T size) = 0;
    virtual HRESULT RegisterEnumTemplates(ID3DXFileEnumObject* enumObject) = 0;
};

// The top-level data objects of one file.
struct ID3DXFileEnumObject : IUnknown {
    virtual HRESULT GetFile(ID3DXFile** file) = 0;
    virtual HRESULT GetChildren(SIZE_T* children) = 0;
    // D3DXFERR_NOMOREOBJECTS past the last one.
    virtual HRESULT GetChild(SIZE_T index, ID3DXFileData** data) = 0;
    virtual HRESULT GetDataObjectById(REFGUID id, ID3DXFileData** data) = 0;
    virtual HRESULT GetDataObjectByName(LPCSTR name, ID3DXFileData** data) = 0;
};

// One data object: its template, name, data and children (nested objects or references to named ones).
struct ID3DXFileData : IUnknown {
    virtual HRESULT GetEnum(ID3DXFileEnumObject** enumObject) = 0;
    // With a null buffer `size` receives the length with the terminating zero.
    virtual HRESULT GetName(LPSTR name, SIZE_T* size) = 0;
    virtual HRESULT GetId(GUID* id) = 0;
    virtual HRESULT Lock(SIZE_T* size, LPCVOID* data) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetType(GUID* type) = 0;
    virtual BOOL IsReference() = 0;
    virtual HRESULT GetChildren(SIZE_T* children) = 0;
    virtual HRESULT GetChild(SIZE_T index, ID3DXFileData** data) = 0;
};

HRESULT D3DXFileCreate(ID3DXFile** file);

// The standard templates (Header, Frame, Mesh, Material, animation and skinning templates ...) as an X file.
extern const char D3DRM_XTEMPLATES[];
extern const SIZE_T D3DRM_XTEMPLATE_BYTES;

// Identifiers of the standard templates.
extern const GUID TID_D3DRMHeader;
extern const GUID TID_D3DRMVector;
extern const GUID TID_D3DRMCoords2d;
extern const GUID TID_D3DRMMatrix4x4;
extern const GUID TID_D3DRMColorRGBA;
extern const GUID TID_D3DRMColorRGB;
extern const GUID TID_D3DRMIndexedColor;
extern const GUID TID_D3DRMMaterial;
extern const GUID TID_D3DRMTextureFilename;
extern const GUID TID_D3DRMMeshFace;
extern const GUID TID_D3DRMMesh;
extern const GUID TID_D3DRMMeshNormals;
extern const GUID TID_D3DRMMeshTextureCoords;
extern const GUID TID_D3DRMMeshVertexColors;
extern const GUID TID_D3DRMMeshMaterialList;
extern const GUID TID_D3DRMFrame;
extern const GUID TID_D3DRMFrameTransformMatrix;
extern const GUID TID_D3DRMFloatKeys;
extern const GUID TID_D3DRMTimedFloatKeys;
extern const GUID TID_D3DRMAnimationKey;
extern const GUID TID_D3DRMAnimationOptions;
extern const GUID TID_D3DRMAnimation;
extern const GUID TID_D3DRMAnimationSet;
extern const GUID DXFILEOBJ_XSkinMeshHeader;
extern const GUID DXFILEOBJ_VertexDuplicationIndices;
extern const GUID DXFILEOBJ_SkinWeights;
extern const GUID DXFILEOBJ_AnimTicksPerSecond;
