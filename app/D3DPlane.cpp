// Planes: vertex buffers of pre-transformed quads placed by a 2D matrix, textures and surfaces loaded from
// picture files, the plane list and the frame's passes, and the surfaces' part in device resets.
#include "app/D3DPlane.h"

#include "app/GraphicsDevice.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/win32/byteorder.h"
#include "qlib/File.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

constexpr DWORD kFvf1 = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x144, 28 bytes
constexpr DWORD kFvf2 = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2; // 0x244, 36 bytes

// Every live plane in creation order; only under the graphics lock.
std::vector<D3DPlane*>& PlaneList() {
    static std::vector<D3DPlane*> list;
    return list;
}

void D3DPlaneLogCall(const char* operation, HRESULT hr) {
    quillon::log_print("%s: %s", operation, HResultName(hr));
}

void D3DPlaneLogNamed(const char* caller, HRESULT hr, LPCWSTR name, const char16_t* fallback) {
    quillon::log_print_w(u"%S: %S \"%s\"", caller, HResultName(hr), PathForMessages(name, fallback).c_str());
}

struct QuadVertex { // FVF 0x144
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

} // namespace

D3DPlane::D3DPlane() {
    CriticalSectionLock lock(GraphicsLock());
    PlaneList().push_back(this);
}

D3DPlane::~D3DPlane() {
    CriticalSectionLock lock(GraphicsLock());
    ReleaseSurfaces();
    ReleaseTexture();
    ReleaseVB();
    auto& list = PlaneList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

ULONG D3DPlane::Release() {
    const LONG left = refs_.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return (ULONG)std::max<LONG>(left, 0);
}

size_t D3DPlane::Count() {
    CriticalSectionLock lock(GraphicsLock());
    return PlaneList().size();
}

HRESULT D3DPlane::SetName(LPCWSTR name) {
    if (name == nullptr)
        return E_OUTOFMEMORY;
    name_ = name;
    hasName_ = true;
    return S_OK;
}

void D3DPlane::LogNamedFailure(const char* caller, HRESULT hr) const {
    D3DPlaneLogNamed(caller, hr, name(), u"no name");
}

void D3DPlane::ReleaseSurfaces() {
    if (surface_)
        surface_->Release();
    if (systemSurface_)
        systemSurface_->Release();
    surface_ = systemSurface_ = nullptr;
}

void D3DPlane::ReleaseTexture() {
    if (texture_)
        texture_->Release();
    texture_ = nullptr;
    flags &= ~(uint32_t)kHasTexture;
}

void D3DPlane::SetTexture(D3DTexture* texture) {
    if (texture)
        texture->AddRef();
    ReleaseTexture();
    texture_ = texture;
    if (texture)
        flags |= kHasTexture;
}

HRESULT D3DPlane::ReleaseVB() {
    if (vertexBuffer_)
        vertexBuffer_->Release();
    vertexBuffer_ = nullptr;
    vertices_.clear();
    vertexCount_ = 0;
    flags &= ~(uint32_t)kHasVertexBuffer;
    return S_OK;
}

// ---- Vertices ----

HRESULT D3DPlane::CreateVB(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, UINT count, DWORD usage,
                           D3DPOOL pool) {
    ReleaseVB();
    if (fvf != kFvf1 && fvf != kFvf2) {
        quillon::log_print("%s: invalid fvf format.", "D3DPlane::CreateVB");
        return E_INVALIDARG;
    }
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (device == nullptr || vertices == nullptr || count == 0)
        return E_FAIL;
    const UINT stride = fvf == kFvf1 ? 28 : 36;
    vertices_.assign(static_cast<const uint8_t*>(vertices),
                     static_cast<const uint8_t*>(vertices) + count * stride);
    IDirect3DVertexBuffer9* vb = nullptr;
    HRESULT hr = device->CreateVertexBuffer(count * stride, usage, fvf, pool, &vb, nullptr);
    if (FAILED(hr)) {
        vertices_.clear();
        LogNamedFailure("D3DPlane::CreateVB", hr);
        return hr;
    }
    vertexBuffer_ = vb;
    flags |= kHasVertexBuffer;
    primitiveType_ = type;
    fvf_ = fvf;
    stride_ = stride;
    vertexCount_ = count;
    return UpdateVertices(true);
}

HRESULT D3DPlane::UpdateVertices(bool everything) {
    if (vertexBuffer_ == nullptr)
        return E_FAIL;
    D3DXMATRIX m, step;
    D3DXMatrixTranslation(&m, -pivotX, -pivotY, 0);
    if (scaleX < 0) {
        D3DXMatrixRotationY(&step, D3DX_PI);
        D3DXMatrixMultiply(&m, &m, &step);
    }
    if (scaleY < 0) {
        D3DXMatrixRotationX(&step, D3DX_PI);
        D3DXMatrixMultiply(&m, &m, &step);
    }
    D3DXMatrixScaling(&step, std::abs(scaleX), std::abs(scaleY), 1.0f);
    D3DXMatrixMultiply(&m, &m, &step);
    D3DXMatrixRotationZ(&step, rotation);
    D3DXMatrixMultiply(&m, &m, &step);
    D3DXMatrixTranslation(&step, x, y, z);
    D3DXMatrixMultiply(&m, &m, &step);

    bounds_[0] = bounds_[1] = FLT_MAX;
    bounds_[2] = bounds_[3] = -FLT_MAX;
    void* locked = nullptr;
    HRESULT hr = vertexBuffer_->Lock(0, 0, &locked, 0);
    if (FAILED(hr)) {
        LogNamedFailure("D3DPlane::UpdateVertices", hr);
        return hr;
    }
    auto* out = static_cast<uint8_t*>(locked);
    const bool place = everything || (flags & kPlacementChanged);
    const float centre = (flags & kPixelCentres) ? 0.5f : 0.0f;
    for (UINT i = 0; i < vertexCount_; ++i) {
        const uint8_t* src = vertices_.data() + (size_t)i * stride_;
        uint8_t* dst = out + (size_t)i * stride_;
        if (everything)
            std::memcpy(dst + 12, src + 12, stride_ - 12); // rhw, colour and texture coordinates
        if (place) {
            const D3DXVECTOR3 p(le_f32(src) + centre, le_f32(src + 4) + centre, 0.0f);
            D3DXVECTOR3 t;
            D3DXVec3TransformCoord(&t, &p, &m);
            put_le_f32(dst, t.x - centre);
            put_le_f32(dst + 4, t.y - centre);
            put_le_f32(dst + 8, std::clamp(t.z, 0.0f, 1.0f));
        }
        if (flags & kColorChanged)
            put_le_u32(dst + 16, color);
        else if (flags & kAlphaChanged)
            put_le_u32(dst + 16, (color & 0xFF000000u) | (le_u32(src + 16) & 0x00FFFFFFu));
        const float vx = le_f32(dst), vy = le_f32(dst + 4);
        bounds_[0] = std::min(bounds_[0], vx);
        bounds_[1] = std::min(bounds_[1], vy);
        bounds_[2] = std::max(bounds_[2], vx);
        bounds_[3] = std::max(bounds_[3], vy);
    }
    vertexBuffer_->Unlock();
    flags &= ~(uint32_t)(kPlacementChanged | kColorChanged | kAlphaChanged);
    return S_OK;
}

HRESULT D3DPlane::UseTwoTexCoords() {
    if (vertices_.empty())
        return E_FAIL;
    if (fvf_ == kFvf2)
        return S_OK;
    std::vector<uint8_t> wide((size_t)vertexCount_ * 36);
    for (UINT i = 0; i < vertexCount_; ++i) {
        const uint8_t* src = vertices_.data() + (size_t)i * 28;
        uint8_t* dst = wide.data() + (size_t)i * 36;
        std::memcpy(dst, src, 28);
        std::memcpy(dst + 28, src + 20, 8); // second pair = first pair
    }
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_SYSTEMMEM;
    D3DVERTEXBUFFER_DESC desc{};
    if (vertexBuffer_ && SUCCEEDED(vertexBuffer_->GetDesc(&desc))) {
        usage = desc.Usage;
        pool = desc.Pool;
    }
    return CreateVB(primitiveType_, kFvf2, wide.data(), vertexCount_, usage, pool);
}

// ---- Pictures ----

HRESULT D3DPlane::MakeQuad(UINT w, UINT h, D3DTexture* texture, bool mirrored, D3DPOOL pool) {
    const float tw = texture && texture->width() ? (float)texture->width() : 1.0f;
    const float th = texture && texture->height() ? (float)texture->height() : 1.0f;
    float u0 = 0, u1 = (float)w / tw;
    const float v1 = (float)h / th;
    if (mirrored)
        std::swap(u0, u1);
    const float r = (float)w - 0.5f, b = (float)h - 0.5f;
    const QuadVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, u0, 0},
                                {r, -0.5f, 0, 1, 0xFFFFFFFFu, u1, 0},
                                {-0.5f, b, 0, 1, 0xFFFFFFFFu, u0, v1},
                                {r, b, 0, 1, 0xFFFFFFFFu, u1, v1}};
    return CreateVB(D3DPT_TRIANGLESTRIP, kFvf1, quad, 4, 0, pool);
}

HRESULT D3DPlane::CreateTexture(UINT w, UINT h, DWORD usage, D3DFORMAT format, bool keepSize) {
    ReleaseTexture();
    ReleaseVB();
    D3DTexture* texture = nullptr;
    HRESULT hr = D3DTexture::CreateNew(w, h, usage, format, D3DPOOL_DEFAULT, &texture);
    if (SUCCEEDED(hr)) {
        texture_ = texture;
        flags |= kHasTexture | kOwnTexture;
        hr = MakeQuad(w, h, texture, (flags & kMirrored) != 0, D3DPOOL_SYSTEMMEM);
    }
    if (FAILED(hr)) {
        D3DPlaneLogCall("D3DPlane::CreateTexture", hr);
        return hr;
    }
    if (keepSize) {
        width = (int32_t)texture_->usedWidth();
        height = (int32_t)texture_->usedHeight();
        surfacePool_ = D3DPOOL_DEFAULT;
    }
    return S_OK;
}

HRESULT D3DPlane::LoadTexture(LPCWSTR path, DWORD textureFlags, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    ReleaseTexture();
    ReleaseVB();
    D3DTexture* texture = nullptr;
    HRESULT hr = D3DTexture::Acquire(path, &texture, textureFlags, usage, format, pool);
    if (SUCCEEDED(hr)) {
        texture_ = texture;
        flags |= kHasTexture;
        if (!hasName_ && path)
            SetName(PathFindFileNameW(path));
        const bool mirrored = (textureFlags & kMirrored) != 0;
        if (mirrored)
            flags |= kMirrored;
        else
            flags &= ~(uint32_t)kMirrored;
        hr = MakeQuad(texture->usedWidth(), texture->usedHeight(), texture, mirrored, D3DPOOL_SYSTEMMEM);
        if (SUCCEEDED(hr)) {
            width = (int32_t)texture->usedWidth();
            height = (int32_t)texture->usedHeight();
            surfacePool_ = pool;
        }
    }
    if (FAILED(hr))
        D3DPlaneLogNamed("D3DPlane::LoadTexture", hr, path, u"(NILL)");
    return hr;
}

HRESULT D3DPlane::CreateSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, LPCWSTR surfaceName) {
    ReleaseSurfaces();
    IDirect3DDevice9Ex* device = GraphicsDevice();
    HRESULT hr =
        device ? device->CreateOffscreenPlainSurface(w, h, format, pool, &surface_, nullptr) : E_FAIL;
    if (SUCCEEDED(hr) && pool == D3DPOOL_DEFAULT)
        hr = device->CreateOffscreenPlainSurface(w, h, format, D3DPOOL_SYSTEMMEM, &systemSurface_, nullptr);
    if (FAILED(hr)) {
        ReleaseSurfaces();
        D3DPlaneLogNamed("D3DPlane::CreateSurface", hr, surfaceName, u"(NILL)");
        return hr;
    }
    flags |= kHasSurface;
    width = (int32_t)w;
    height = (int32_t)h;
    surfacePool_ = pool;
    return S_OK;
}

HRESULT D3DPlane::LoadSurface(LPCWSTR path, D3DFORMAT format, D3DPOOL pool) {
    DWORD size = 0;
    BYTE* block = path ? LoadFile(path, &size) : nullptr;
    if (block == nullptr)
        return E_FAIL;
    IDirect3DDevice9Ex* device = GraphicsDevice();
    HRESULT hr = device ? S_OK : E_FAIL;
    if (SUCCEEDED(hr) && surface_ == nullptr) {
        D3DXIMAGE_INFO info{};
        hr = D3DXGetImageInfoFromFileInMemory(block, size, &info);
        if (SUCCEEDED(hr)) {
            if (format == D3DFMT_UNKNOWN)
                format = info.Format;
            hr = D3DTexture::SubstituteFormat(device, &format, D3DRTYPE_SURFACE);
        }
        if (SUCCEEDED(hr)) {
            hr = CreateSurface(info.Width, info.Height, format,
                               pool == D3DPOOL_MANAGED ? D3DPOOL_DEFAULT : pool, path);
            if (FAILED(hr)) {
                LocalFree(block);
                return hr;
            }
        }
    }
    if (SUCCEEDED(hr)) {
        IDirect3DSurface9* target = systemSurface_ ? systemSurface_ : surface_;
        hr = D3DXLoadSurfaceFromFileInMemory(target, palette, nullptr, block, size, nullptr, D3DX_FILTER_NONE,
                                             0, nullptr);
        if (SUCCEEDED(hr) && systemSurface_)
            hr = device->UpdateSurface(systemSurface_, nullptr, surface_, nullptr);
    }
    LocalFree(block);
    if (SUCCEEDED(hr)) {
        if (!hasName_)
            SetName(PathFindFileNameW(path));
        return S_OK;
    }
    ReleaseSurfaces();
    flags &= ~(uint32_t)kHasSurface;
    D3DPlaneLogNamed("D3DPlane::LoadSurface", hr, path, u"(NILL)");
    return hr;
}

// ---- Drawing and updates ----

HRESULT D3DPlane::Draw(bool applyBlend) {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (device == nullptr)
        return E_FAIL;
    HRESULT hr = S_OK;
    if (flags & (kPlacementChanged | kColorChanged | kAlphaChanged))
        hr = UpdateVertices(false);
    if (SUCCEEDED(hr) && vertexBuffer_ == nullptr)
        hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        if (filter != D3DTEXF_NONE) {
            device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        }
        if (applyBlend) {
            device->SetRenderState(D3DRS_SRCBLEND, srcBlend);
            device->SetRenderState(D3DRS_DESTBLEND, destBlend);
        }
        hr = device->SetStreamSource(0, vertexBuffer_, 0, stride_);
        if (SUCCEEDED(hr))
            hr = device->SetFVF(fvf_);
        if (SUCCEEDED(hr)) {
            hr = device->SetTexture(0, texture_ ? texture_->texture() : nullptr);
            if (FAILED(hr))
                D3DPlaneLogCall("D3D_SetTexture", hr);
        }
        if (SUCCEEDED(hr))
            hr = device->DrawPrimitive(primitiveType_, 0, vertexCount_ >= 2 ? vertexCount_ - 2 : 0);
    }
    if (FAILED(hr))
        LogNamedFailure("D3DPlane::Draw", hr);
    return hr;
}

HRESULT D3DPlane::Update(double dt) {
    if (callback == nullptr)
        return S_OK;
    if (callback(this, dt, callbackUser) == 0) {
        LogNamedFailure("D3DPlane::Update", E_FAIL);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT D3DPlane::CreateFromFile(LPCWSTR path, D3DPlane** out, bool asTexture, DWORD textureFlags,
                                 D3DFORMAT format, D3DPOOL pool) {
    if (out == nullptr)
        return E_INVALIDARG;
    D3DPlane* plane = new (std::nothrow) D3DPlane();
    *out = plane;
    if (plane == nullptr)
        return E_OUTOFMEMORY;
    return asTexture ? plane->LoadTexture(path, textureFlags, 0, format, pool)
                     : plane->LoadSurface(path, format, pool);
}

HRESULT D3DPlane::CreateFromTexture(D3DTexture* texture, D3DPlane** out, const RECT* rect) {
    if (out == nullptr || texture == nullptr)
        return E_INVALIDARG;
    *out = nullptr;
    const RECT r = rect ? *rect : RECT{0, 0, (LONG)texture->width(), (LONG)texture->height()};
    const float tw = texture->width() ? (float)texture->width() : 1.0f;
    const float th = texture->height() ? (float)texture->height() : 1.0f;
    const float right = (float)(r.right - r.left) - 0.5f, bottom = (float)(r.bottom - r.top) - 0.5f;
    const float u0 = (float)r.left / tw, u1 = (float)r.right / tw, v0 = (float)r.top / th,
                v1 = (float)r.bottom / th;
    const QuadVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, u0, v0},
                                {right, -0.5f, 0, 1, 0xFFFFFFFFu, u1, v0},
                                {-0.5f, bottom, 0, 1, 0xFFFFFFFFu, u0, v1},
                                {right, bottom, 0, 1, 0xFFFFFFFFu, u1, v1}};
    D3DPlane* plane = new (std::nothrow) D3DPlane();
    if (plane == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = plane->CreateVB(D3DPT_TRIANGLESTRIP, kFvf1, quad, 4, 0, D3DPOOL_DEFAULT);
    if (FAILED(hr)) {
        plane->Release();
        return hr;
    }
    plane->ReleaseSurfaces();
    texture->AddRef();
    plane->texture_ = texture;
    plane->flags |= kHasTexture;
    *out = plane;
    return S_OK;
}

// ---- The list ----

void D3DPlane::UpdatePass(double dt) {
    CriticalSectionLock lock(GraphicsLock());
    for (D3DPlane* plane : PlaneList())
        if (plane->callback)
            plane->flags |= kUpdatePending;
    // Each step starts again at the head, so callbacks may remove planes (their own or others) safely; planes
    // added during the pass have no pending mark and wait for the next one.
    for (;;) {
        D3DPlane* next = nullptr;
        for (D3DPlane* plane : PlaneList())
            if (plane->flags & kUpdatePending) {
                next = plane;
                break;
            }
        if (next == nullptr)
            break;
        next->flags &= ~(uint32_t)kUpdatePending;
        next->Update(dt);
    }
}

void D3DPlane::OverlayPass() {
    CriticalSectionLock lock(GraphicsLock());
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (device == nullptr)
        return;
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const std::vector<D3DPlane*> planes = PlaneList();
    for (D3DPlane* plane : planes)
        if (plane->flags & kOverlay)
            plane->Draw(true);
}

void D3DPlane::SurfacesLost() {
    CriticalSectionLock lock(GraphicsLock());
    for (D3DPlane* plane : PlaneList())
        if (plane->surfacePool_ == D3DPOOL_DEFAULT && plane->surface_ && plane->systemSurface_) {
            plane->surface_->Release();
            plane->surface_ = nullptr;
        }
}

HRESULT D3DPlane::SurfacesRestore() {
    CriticalSectionLock lock(GraphicsLock());
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (device == nullptr)
        return E_FAIL;
    for (D3DPlane* plane : PlaneList()) {
        if (plane->systemSurface_ == nullptr || plane->surfacePool_ != D3DPOOL_DEFAULT)
            continue;
        HRESULT hr = S_OK;
        if (plane->surface_ == nullptr) {
            D3DSURFACE_DESC desc{};
            hr = plane->systemSurface_->GetDesc(&desc);
            if (SUCCEEDED(hr))
                hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                         D3DPOOL_DEFAULT, &plane->surface_, nullptr);
        }
        if (SUCCEEDED(hr))
            hr = device->UpdateSurface(plane->systemSurface_, nullptr, plane->surface_, nullptr);
        if (FAILED(hr)) {
            plane->LogNamedFailure("D3DPlane::SurfacesRestore", hr);
            return hr;
        }
    }
    return S_OK;
}

void D3DPlane::ReleaseAll() {
    CriticalSectionLock lock(GraphicsLock());
    while (!PlaneList().empty())
        PlaneList().front()->Release();
}
