// ID3DXSkinInfo: bones with offset matrices and weighted vertex influences, and software skinning.
#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/win32/comobject.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

const IID IID_ID3DXSkinInfo = {0x11EAA540, 0xF9A6, 0x4D49, {0xAE, 0x6A, 0xE1, 0x92, 0x21, 0xF7, 0x0C, 0xC4}};

namespace {

struct SkinInfoBone {
    std::string name;
    bool named = false;
    D3DXMATRIX offset;
    std::vector<DWORD> vertices;
    std::vector<float> weights;
};

class SkinInfo final : public ComObject<ID3DXSkinInfo, IID_ID3DXSkinInfo> {
  public:
    SkinInfo(DWORD vertices, const D3DVERTEXELEMENT9* decl, DWORD fvf, DWORD bones)
        : vertices_(vertices), fvf_(fvf), bones_(bones) {
        SetLayout(decl, fvf);
        for (SkinInfoBone& bone : bones_)
            D3DXMatrixIdentity(&bone.offset);
    }

    HRESULT SetBoneInfluence(DWORD bone, DWORD influences, const DWORD* vertices,
                             const float* weights) override {
        if (bone >= bones_.size() || (influences && (!vertices || !weights)))
            return D3DERR_INVALIDCALL;
        for (DWORD i = 0; i < influences; ++i)
            if (vertices[i] >= vertices_)
                return D3DERR_INVALIDCALL;
        bones_[bone].vertices.assign(vertices, vertices + influences);
        bones_[bone].weights.assign(weights, weights + influences);
        return D3D_OK;
    }
    DWORD GetNumBoneInfluences(DWORD bone) override {
        return bone < bones_.size() ? DWORD(bones_[bone].vertices.size()) : 0;
    }
    HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) override {
        if (bone >= bones_.size() || !vertices || !weights)
            return D3DERR_INVALIDCALL;
        std::copy(bones_[bone].vertices.begin(), bones_[bone].vertices.end(), vertices);
        std::copy(bones_[bone].weights.begin(), bones_[bone].weights.end(), weights);
        return D3D_OK;
    }
    HRESULT GetMaxVertexInfluences(DWORD* influences) override {
        if (!influences)
            return D3DERR_INVALIDCALL;
        std::vector<DWORD> count(vertices_, 0);
        DWORD most = 0;
        for (const SkinInfoBone& bone : bones_)
            for (DWORD v : bone.vertices)
                most = std::max(most, ++count[v]);
        *influences = most;
        return D3D_OK;
    }
    DWORD GetNumBones() override { return DWORD(bones_.size()); }
    HRESULT SetBoneName(DWORD bone, LPCSTR name) override {
        if (bone >= bones_.size() || !name)
            return D3DERR_INVALIDCALL;
        bones_[bone].name = name;
        bones_[bone].named = true;
        return D3D_OK;
    }
    LPCSTR GetBoneName(DWORD bone) override {
        return bone < bones_.size() && bones_[bone].named ? bones_[bone].name.c_str() : nullptr;
    }
    HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* offset) override {
        if (bone >= bones_.size() || !offset)
            return D3DERR_INVALIDCALL;
        bones_[bone].offset = *offset;
        return D3D_OK;
    }
    D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) override {
        return bone < bones_.size() ? &bones_[bone].offset : nullptr;
    }
    HRESULT Clone(ID3DXSkinInfo** clone) override {
        if (!clone)
            return D3DERR_INVALIDCALL;
        SkinInfo* copy = new (std::nothrow) SkinInfo(*this);
        *clone = copy;
        return copy ? D3D_OK : E_OUTOFMEMORY;
    }
    HRESULT SetFVF(DWORD fvf) override {
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        if (FAILED(D3DXDeclaratorFromFVF(fvf, decl)))
            return D3DERR_INVALIDCALL;
        SetLayout(decl, fvf);
        return D3D_OK;
    }
    HRESULT SetDeclaration(const D3DVERTEXELEMENT9* declaration) override {
        if (!declaration)
            return D3DERR_INVALIDCALL;
        DWORD fvf = 0;
        if (FAILED(D3DXFVFFromDeclarator(declaration, &fvf)))
            fvf = 0;
        SetLayout(declaration, fvf);
        return D3D_OK;
    }
    DWORD GetFVF() override { return fvf_; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override {
        if (!declaration)
            return D3DERR_INVALIDCALL;
        std::copy(decl_.begin(), decl_.end(), declaration);
        return D3D_OK;
    }
    HRESULT UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposes,
                              LPCVOID source, LPVOID destination) override;

  private:
    SkinInfo(const SkinInfo& other)
        : ComObject(), vertices_(other.vertices_), fvf_(other.fvf_), decl_(other.decl_),
          stride_(other.stride_), position_(other.position_), normal_(other.normal_), bones_(other.bones_) {}

    void SetLayout(const D3DVERTEXELEMENT9* decl, DWORD fvf) {
        UINT n = D3DXGetDeclLength(decl);
        decl_.assign(decl, decl + n);
        decl_.push_back(D3DDECL_END());
        fvf_ = fvf;
        stride_ = D3DXGetDeclVertexSize(decl, 0);
        normal_ = -1;
        position_ = -1;
        for (UINT i = 0; i < n; ++i) {
            if (decl[i].Stream != 0 || decl[i].Type != D3DDECLTYPE_FLOAT3)
                continue;
            if (decl[i].Usage == D3DDECLUSAGE_POSITION && decl[i].UsageIndex == 0)
                position_ = decl[i].Offset;
            if (decl[i].Usage == D3DDECLUSAGE_NORMAL && decl[i].UsageIndex == 0)
                normal_ = decl[i].Offset;
        }
    }

    DWORD vertices_;
    DWORD fvf_;
    std::vector<D3DVERTEXELEMENT9> decl_;
    UINT stride_ = 0;
    int position_ = -1;
    int normal_ = -1;
    std::vector<SkinInfoBone> bones_;
};

HRESULT SkinInfo::UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposes,
                                    LPCVOID source, LPVOID destination) {
    if (!boneTransforms || !source || !destination || position_ < 0 || stride_ == 0)
        return D3DERR_INVALIDCALL;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    // Everything but positions and normals is taken from the source; the two are summed over the bones.
    std::memcpy(dst, src, size_t(vertices_) * stride_);
    std::vector<float> total(vertices_, 0.0f);
    std::vector<D3DXVECTOR3> positions(vertices_, D3DXVECTOR3(0, 0, 0));
    std::vector<D3DXVECTOR3> normals(normal_ >= 0 ? vertices_ : 0, D3DXVECTOR3(0, 0, 0));
    for (size_t b = 0; b < bones_.size(); ++b) {
        const SkinInfoBone& bone = bones_[b];
        const D3DXMATRIX& m = boneTransforms[b];
        const D3DXMATRIX& n = boneInvTransposes ? boneInvTransposes[b] : m;
        for (size_t i = 0; i < bone.vertices.size(); ++i) {
            DWORD v = bone.vertices[i];
            float w = bone.weights[i];
            const uint8_t* vertex = src + size_t(v) * stride_;
            D3DXVECTOR3 p, out;
            std::memcpy(&p, vertex + position_, sizeof p);
            D3DXVec3TransformCoord(&out, &p, &m);
            positions[v].x += out.x * w;
            positions[v].y += out.y * w;
            positions[v].z += out.z * w;
            if (normal_ >= 0) {
                std::memcpy(&p, vertex + normal_, sizeof p);
                D3DXVec3TransformNormal(&out, &p, &n);
                normals[v].x += out.x * w;
                normals[v].y += out.y * w;
                normals[v].z += out.z * w;
            }
            total[v] += w;
        }
    }
    for (DWORD v = 0; v < vertices_; ++v) {
        if (total[v] == 0.0f)
            continue;
        uint8_t* vertex = dst + size_t(v) * stride_;
        std::memcpy(vertex + position_, &positions[v], sizeof(D3DXVECTOR3));
        if (normal_ >= 0)
            std::memcpy(vertex + normal_, &normals[v], sizeof(D3DXVECTOR3));
    }
    return D3D_OK;
}

} // namespace

HRESULT D3DXCreateSkinInfo(DWORD vertices, const D3DVERTEXELEMENT9* declaration, DWORD bones,
                           ID3DXSkinInfo** skinInfo) {
    if (!skinInfo || !declaration)
        return D3DERR_INVALIDCALL;
    DWORD fvf = 0;
    if (FAILED(D3DXFVFFromDeclarator(declaration, &fvf)))
        fvf = 0;
    *skinInfo = new (std::nothrow) SkinInfo(vertices, declaration, fvf, bones);
    return *skinInfo ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT D3DXCreateSkinInfoFVF(DWORD vertices, DWORD fvf, DWORD bones, ID3DXSkinInfo** skinInfo) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (!skinInfo || FAILED(D3DXDeclaratorFromFVF(fvf, decl)))
        return D3DERR_INVALIDCALL;
    return D3DXCreateSkinInfo(vertices, decl, bones, skinInfo);
}
