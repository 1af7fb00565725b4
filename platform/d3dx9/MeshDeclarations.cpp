// Vertex declarations and flexible vertex formats: conversion both ways and sizes.
#include "platform/d3dx9/d3dx9mesh.h"

#include <cmath>

namespace {

UINT TypeSize(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2:
        return 4;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4:
        return 8;
    case D3DDECLTYPE_FLOAT3:
        return 12;
    case D3DDECLTYPE_FLOAT4:
        return 16;
    default:
        return 0;
    }
}

bool IsEnd(const D3DVERTEXELEMENT9& e) {
    return e.Stream == 0xFF && e.Type == D3DDECLTYPE_UNUSED;
}

void MeshDeclarationsPut(D3DVERTEXELEMENT9* decl, UINT& n, WORD& offset, BYTE type, BYTE usage, BYTE index) {
    decl[n++] = {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
    offset = WORD(offset + TypeSize(type));
}

const BYTE kFloatTypes[] = {D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4};

} // namespace

HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
    if (!declaration)
        return D3DERR_INVALIDCALL;
    UINT n = 0;
    WORD offset = 0;
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    switch (position) {
    case 0:
        break;
    case D3DFVF_XYZ:
        MeshDeclarationsPut(declaration, n, offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        break;
    case D3DFVF_XYZRHW:
        MeshDeclarationsPut(declaration, n, offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
        break;
    case D3DFVF_XYZW:
        MeshDeclarationsPut(declaration, n, offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
        break;
    default: {
        if (position < D3DFVF_XYZB1 || position > D3DFVF_XYZB5)
            return D3DERR_INVALIDCALL;
        MeshDeclarationsPut(declaration, n, offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        int values = (int(position) - D3DFVF_XYZB1) / 2 + 1;
        bool lastIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
        int weights = lastIndices ? values - 1 : values;
        if (weights > 0)
            MeshDeclarationsPut(declaration, n, offset, kFloatTypes[weights - 1], D3DDECLUSAGE_BLENDWEIGHT,
                                0);
        if (lastIndices)
            MeshDeclarationsPut(declaration, n, offset,
                                (fvf & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR,
                                D3DDECLUSAGE_BLENDINDICES, 0);
        break;
    }
    }
    if (fvf & D3DFVF_NORMAL)
        MeshDeclarationsPut(declaration, n, offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE)
        MeshDeclarationsPut(declaration, n, offset, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE)
        MeshDeclarationsPut(declaration, n, offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR)
        MeshDeclarationsPut(declaration, n, offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    UINT textures = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (textures > 8)
        return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < textures; ++i) {
        static const BYTE bySize[] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                      D3DDECLTYPE_FLOAT1};
        MeshDeclarationsPut(declaration, n, offset, bySize[(fvf >> (16 + i * 2)) & 3], D3DDECLUSAGE_TEXCOORD,
                            BYTE(i));
    }
    declaration[n] = D3DDECL_END();
    return D3D_OK;
}

HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, DWORD* fvf) {
    if (!declaration || !fvf)
        return D3DERR_INVALIDCALL;
    *fvf = 0;
    // Tries each format the elements could come from: the one whose own declaration matches.
    DWORD candidate = 0;
    UINT i = 0;
    auto at = [&](BYTE usage, BYTE index) {
        return !IsEnd(declaration[i]) && declaration[i].Usage == usage && declaration[i].UsageIndex == index;
    };
    if (at(D3DDECLUSAGE_POSITION, 0)) {
        candidate |= declaration[i].Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ;
        ++i;
        if (at(D3DDECLUSAGE_BLENDWEIGHT, 0)) {
            UINT size = TypeSize(declaration[i].Type) / 4;
            ++i;
            bool indices = at(D3DDECLUSAGE_BLENDINDICES, 0);
            if (indices) {
                candidate |= declaration[i].Type == D3DDECLTYPE_UBYTE4 ? D3DFVF_LASTBETA_UBYTE4
                                                                       : D3DFVF_LASTBETA_D3DCOLOR;
                ++i;
            }
            UINT values = size + (indices ? 1 : 0);
            if (values < 1 || values > 5)
                return D3DERR_INVALIDCALL;
            candidate = (candidate & ~DWORD(D3DFVF_POSITION_MASK)) | (D3DFVF_XYZB1 + (values - 1) * 2);
        }
    } else if (at(D3DDECLUSAGE_POSITIONT, 0)) {
        candidate |= D3DFVF_XYZRHW;
        ++i;
    }
    if (at(D3DDECLUSAGE_NORMAL, 0)) {
        candidate |= D3DFVF_NORMAL;
        ++i;
    }
    if (at(D3DDECLUSAGE_PSIZE, 0)) {
        candidate |= D3DFVF_PSIZE;
        ++i;
    }
    if (at(D3DDECLUSAGE_COLOR, 0)) {
        candidate |= D3DFVF_DIFFUSE;
        ++i;
    }
    if (at(D3DDECLUSAGE_COLOR, 1)) {
        candidate |= D3DFVF_SPECULAR;
        ++i;
    }
    DWORD textures = 0;
    while (textures < 8 && at(D3DDECLUSAGE_TEXCOORD, BYTE(textures))) {
        switch (declaration[i].Type) {
        case D3DDECLTYPE_FLOAT1:
            candidate |= D3DFVF_TEXCOORDSIZE1(textures);
            break;
        case D3DDECLTYPE_FLOAT3:
            candidate |= D3DFVF_TEXCOORDSIZE3(textures);
            break;
        case D3DDECLTYPE_FLOAT4:
            candidate |= D3DFVF_TEXCOORDSIZE4(textures);
            break;
        default:
            break;
        }
        ++textures;
        ++i;
    }
    candidate |= textures << D3DFVF_TEXCOUNT_SHIFT;
    if (!IsEnd(declaration[i]))
        return D3DERR_INVALIDCALL;
    D3DVERTEXELEMENT9 check[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(candidate, check)))
        return D3DERR_INVALIDCALL;
    for (UINT k = 0; k <= i; ++k) {
        const D3DVERTEXELEMENT9 &a = check[k], &b = declaration[k];
        if (a.Stream != b.Stream || a.Offset != b.Offset || a.Type != b.Type || a.Usage != b.Usage ||
            a.UsageIndex != b.UsageIndex)
            return D3DERR_INVALIDCALL;
    }
    *fvf = candidate;
    return D3D_OK;
}

UINT D3DXGetFVFVertexSize(DWORD fvf) {
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, declaration)))
        return 0;
    return D3DXGetDeclVertexSize(declaration, 0);
}

UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* declaration) {
    if (!declaration)
        return 0;
    UINT n = 0;
    while (n < MAXD3DDECLLENGTH && !IsEnd(declaration[n]))
        ++n;
    return n;
}

UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream) {
    if (!declaration)
        return 0;
    UINT size = 0;
    for (UINT i = 0; i < MAXD3DDECLLENGTH && !IsEnd(declaration[i]); ++i) {
        if (declaration[i].Stream != stream)
            continue;
        UINT end = declaration[i].Offset + TypeSize(declaration[i].Type);
        if (end > size)
            size = end;
    }
    return size;
}

UINT MeshDeclTypeSize(BYTE type) {
    return TypeSize(type);
}

HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* firstPosition, DWORD count, DWORD stride, D3DXVECTOR3* min,
                               D3DXVECTOR3* max) {
    if (!firstPosition || !min || !max || count == 0)
        return D3DERR_INVALIDCALL;
    const BYTE* p = reinterpret_cast<const BYTE*>(firstPosition);
    *min = *max = *firstPosition;
    for (DWORD i = 1; i < count; ++i) {
        const D3DXVECTOR3* v = reinterpret_cast<const D3DXVECTOR3*>(p + size_t(i) * stride);
        min->x = v->x < min->x ? v->x : min->x;
        min->y = v->y < min->y ? v->y : min->y;
        min->z = v->z < min->z ? v->z : min->z;
        max->x = v->x > max->x ? v->x : max->x;
        max->y = v->y > max->y ? v->y : max->y;
        max->z = v->z > max->z ? v->z : max->z;
    }
    return D3D_OK;
}

HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* firstPosition, DWORD count, DWORD stride,
                                  D3DXVECTOR3* centre, float* radius) {
    if (!firstPosition || !centre || !radius)
        return D3DERR_INVALIDCALL;
    if (count == 0)
        return E_FAIL;
    const BYTE* p = reinterpret_cast<const BYTE*>(firstPosition);
    auto at = [&](DWORD i) { return reinterpret_cast<const D3DXVECTOR3*>(p + size_t(i) * stride); };
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    for (DWORD i = 0; i < count; ++i) {
        sum.x += at(i)->x;
        sum.y += at(i)->y;
        sum.z += at(i)->z;
    }
    const float n = float(count);
    const D3DXVECTOR3 c(sum.x / n, sum.y / n, sum.z / n);
    float largest = 0.0f;
    for (DWORD i = 0; i < count; ++i) {
        const D3DXVECTOR3 d(at(i)->x - c.x, at(i)->y - c.y, at(i)->z - c.z);
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (!(distance <= largest))
            largest = distance;
    }
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(largest))
        return E_FAIL;
    *centre = c;
    *radius = largest;
    return D3D_OK;
}
