// The fake device's resources: surfaces, textures, buffers and vertex declarations.
#include "tests/support/platform/FakeDevice.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

namespace {

UINT BytesPerPixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_D16:
    case D3DFMT_R16F:
    case D3DFMT_D15S1:
        return 2;
    case D3DFMT_A16B16G16R16F:
        return 8;
    default:
        return 4;
    }
}

} // namespace

FakeSurface::FakeSurface(FakeDevice* device, const D3DSURFACE_DESC& desc, IUnknown* container)
    : device_(device), desc_(desc), container_(container),
      bytes_((size_t)desc.Width * desc.Height * BytesPerPixel(desc.Format)) {}

HRESULT FakeSurface::QueryInterface(REFIID riid, void** object) {
    if (riid == IID_IUnknown || riid == IID_IDirect3DSurface9 || riid == IID_IDirect3DResource9) {
        *object = static_cast<IDirect3DSurface9*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeSurface::AddRef() {
    return container_ ? container_->AddRef() : ++refs_;
}

ULONG FakeSurface::Release() {
    if (container_)
        return container_->Release();
    ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT FakeSurface::GetDevice(IDirect3DDevice9** device) {
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT FakeSurface::GetContainer(REFIID riid, void** container) {
    if (container_)
        return container_->QueryInterface(riid, container);
    return device_->QueryInterface(riid, container);
}

HRESULT FakeSurface::GetDesc(D3DSURFACE_DESC* desc) {
    *desc = desc_;
    return D3D_OK;
}

HRESULT FakeSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    UINT bpp = BytesPerPixel(desc_.Format);
    locked->Pitch = (INT)(desc_.Width * bpp);
    size_t offset = rect ? (size_t)rect->top * locked->Pitch + (size_t)rect->left * bpp : 0;
    locked->pBits = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT FakeSurface::UnlockRect() {
    return D3D_OK;
}

FakeTexture::FakeTexture(FakeDevice* device, UINT width, UINT height, UINT levels, DWORD usage,
                         D3DFORMAT format, D3DPOOL pool)
    : device_(device) {
    if (levels == 0) {
        levels = 1;
        for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
            ++levels;
    }
    for (UINT i = 0; i < levels; ++i) {
        D3DSURFACE_DESC desc{format,
                             D3DRTYPE_SURFACE,
                             usage,
                             pool,
                             D3DMULTISAMPLE_NONE,
                             0,
                             std::max(1u, width >> i),
                             std::max(1u, height >> i)};
        levels_.push_back(std::make_unique<FakeSurface>(device, desc, this));
    }
}

FakeTexture::~FakeTexture() = default;

HRESULT FakeTexture::QueryInterface(REFIID riid, void** object) {
    if (riid == IID_IUnknown || riid == IID_IDirect3DTexture9 || riid == IID_IDirect3DBaseTexture9 ||
        riid == IID_IDirect3DResource9) {
        *object = static_cast<IDirect3DTexture9*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeTexture::Release() {
    ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT FakeTexture::GetDevice(IDirect3DDevice9** device) {
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT FakeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levels_.size())
        return D3DERR_INVALIDCALL;
    return levels_[level]->GetDesc(desc);
}

HRESULT FakeTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (level >= levels_.size())
        return D3DERR_INVALIDCALL;
    *surface = levels_[level].get();
    AddRef();
    return D3D_OK;
}

HRESULT FakeTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level >= levels_.size())
        return D3DERR_INVALIDCALL;
    return levels_[level]->LockRect(locked, rect, flags);
}

HRESULT FakeTexture::UnlockRect(UINT level) {
    return level < levels_.size() ? D3D_OK : D3DERR_INVALIDCALL;
}

FakeBuffer::FakeBuffer(FakeDevice* device, UINT length, DWORD usage, DWORD fvf, D3DFORMAT format,
                       D3DPOOL pool, bool index)
    : device_(device), index_(index), usage_(usage), fvf_(fvf), format_(format), pool_(pool), bytes_(length) {
}

HRESULT FakeBuffer::QueryInterface(REFIID riid, void** object) {
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 ||
        riid == (index_ ? IID_IDirect3DIndexBuffer9 : IID_IDirect3DVertexBuffer9)) {
        *object = index_ ? (void*)static_cast<IDirect3DIndexBuffer9*>(this)
                         : (void*)static_cast<IDirect3DVertexBuffer9*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeBuffer::Release() {
    ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT FakeBuffer::GetDevice(IDirect3DDevice9** device) {
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT FakeBuffer::Lock(UINT offset, UINT, void** data, DWORD) {
    if (FAILED(device_->bufferLockResult))
        return device_->bufferLockResult;
    if (offset > bytes_.size())
        return D3DERR_INVALIDCALL;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT FakeBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, pool_, (UINT)bytes_.size(), fvf_};
    return D3D_OK;
}

HRESULT FakeBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    *desc = {format_, D3DRTYPE_INDEXBUFFER, usage_, pool_, (UINT)bytes_.size()};
    return D3D_OK;
}

FakeVertexDeclaration::FakeVertexDeclaration(FakeDevice* device, const D3DVERTEXELEMENT9* elements)
    : device_(device) {
    do
        elements_.push_back(*elements);
    while ((elements++)->Stream != 0xFF);
}

HRESULT FakeVertexDeclaration::QueryInterface(REFIID riid, void** object) {
    if (riid == IID_IUnknown) {
        *object = static_cast<IDirect3DVertexDeclaration9*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeVertexDeclaration::Release() {
    ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT FakeVertexDeclaration::GetDevice(IDirect3DDevice9** device) {
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT FakeVertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
    if (count == nullptr)
        return D3DERR_INVALIDCALL;
    if (elements)
        std::copy(elements_.begin(), elements_.end(), elements);
    *count = (UINT)elements_.size();
    return D3D_OK;
}

} // namespace testsupport
