// Textures: creation from sizes and from picture files with the format substitutions, the cache keyed by
// upper-cased path, backups around device resets, pastes, fills and the screen-quad drawing helpers.
#include "app/D3DTexture.h"

#include "app/GraphicsDevice.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "qlib/File.h"
#include "qlib/HResult.h"
#include "qlib/log.h"
#include "qlib/string_cast.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

int32_t TextureMipLevels = 1;
int32_t TextureSizeDivisor = 1;

namespace {

// Every live texture in creation order, and the cache: upper-cased path to the textures cached under it in
// the order they were added. Both only under the graphics lock.
std::vector<D3DTexture*>& D3DTextureRegistry() {
    static std::vector<D3DTexture*> registry;
    return registry;
}

std::unordered_map<std::u16string, std::vector<D3DTexture*>>& Cache() {
    static std::unordered_map<std::u16string, std::vector<D3DTexture*>> cache = [] {
        std::unordered_map<std::u16string, std::vector<D3DTexture*>> map;
        map.max_load_factor(1.0f);
        return map;
    }();
    return cache;
}

// "<caller>: <code name> "<wide name>"", the name without the localisation marker.
void D3DTextureLogNamed(const char* caller, HRESULT hr, LPCWSTR name, const char16_t* fallback) {
    quillon::log_print_w(u"%S: %S \"%s\"", caller, HResultName(hr), PathForMessages(name, fallback).c_str());
}

void D3DTextureLogCall(const char* operation, HRESULT hr) {
    quillon::log_print("%s: %s", operation, HResultName(hr));
}

bool OutOfMemory(HRESULT hr) {
    return hr == D3DERR_OUTOFVIDEOMEMORY || hr == E_OUTOFMEMORY;
}

D3DFORMAT BackBufferFormat(IDirect3DDevice9* device) {
    IDirect3DSurface9* back = nullptr;
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
        back->GetDesc(&desc);
        back->Release();
    }
    return desc.Format != D3DFMT_UNKNOWN ? desc.Format : D3DFMT_X8R8G8B8;
}

// CheckDeviceFormat for the device's adapter with the HAL device and the back-buffer format.
bool FormatSupported(IDirect3DDevice9* device, D3DFORMAT format, D3DRESOURCETYPE type) {
    IDirect3D9* d3d = nullptr;
    if (FAILED(device->GetDirect3D(&d3d)) || d3d == nullptr)
        return false;
    D3DDEVICE_CREATION_PARAMETERS creation{};
    device->GetCreationParameters(&creation);
    const HRESULT hr = d3d->CheckDeviceFormat(creation.AdapterOrdinal, D3DDEVTYPE_HAL,
                                              BackBufferFormat(device), 0, type, format);
    d3d->Release();
    return SUCCEEDED(hr);
}

} // namespace

HRESULT D3DTexture::SubstituteFormat(const std::function<bool(D3DFORMAT)>& supported, D3DFORMAT* format) {
    for (int steps = 0; steps < 8; ++steps) {
        if (supported(*format))
            return S_OK;
        switch (*format) {
        case D3DFMT_A8R8G8B8:
            *format = D3DFMT_A4R4G4B4;
            break;
        case D3DFMT_X8R8G8B8:
            *format = D3DFMT_R5G6B5;
            break;
        case D3DFMT_R5G6B5:
            return D3DERR_NOTAVAILABLE;
        default:
            *format = D3DFMT_X8R8G8B8;
            break;
        }
    }
    return D3DERR_NOTAVAILABLE;
}

HRESULT D3DTexture::SubstituteFormat(IDirect3DDevice9* device, D3DFORMAT* format, D3DRESOURCETYPE type) {
    return SubstituteFormat([&](D3DFORMAT f) { return FormatSupported(device, f, type); }, format);
}

D3DTexture::D3DTexture() {
    CriticalSectionLock lock(GraphicsLock());
    D3DTextureRegistry().push_back(this);
}

D3DTexture::~D3DTexture() {
    CriticalSectionLock lock(GraphicsLock());
    ReleaseTexture();
    if (backup_)
        backup_->Release();
    SetPath(nullptr);
    auto& registry = D3DTextureRegistry();
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
    pastes_.clear();
}

ULONG D3DTexture::Release() {
    const LONG left = refs_.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return (ULONG)std::max<LONG>(left, 0);
}

void D3DTexture::ReleaseTexture() {
    if (texture_)
        texture_->Release();
    texture_ = nullptr;
}

size_t D3DTexture::Count() {
    CriticalSectionLock lock(GraphicsLock());
    return D3DTextureRegistry().size();
}

// ---- Cache ----

D3DTexture* D3DTexture::FindCachedImpl(LPCWSTR path, bool skipBlank, D3DFORMAT format, bool reference) {
    if (path == nullptr || path[0] == 0)
        return nullptr;
    const std::u16string key = StrToUpperW(path);
    CriticalSectionLock lock(GraphicsLock());
    const auto it = Cache().find(key);
    if (it == Cache().end())
        return nullptr;
    for (D3DTexture* texture : it->second) {
        if (skipBlank && (texture->flags_ & kBlank))
            continue;
        if (format != D3DFMT_UNKNOWN && texture->format_ != format)
            continue;
        if (reference) {
            // A texture whose count already reached 0 is being destroyed on another thread (its destructor
            // waits for the lock to leave the cache): it is not handed out.
            LONG count = texture->refs_.load();
            while (count > 0 && !texture->refs_.compare_exchange_weak(count, count + 1)) {
            }
            if (count <= 0)
                continue;
        }
        return texture;
    }
    return nullptr;
}

D3DTexture* D3DTexture::FindCached(LPCWSTR path, bool skipBlank, D3DFORMAT format) {
    return FindCachedImpl(path, skipBlank, format, false);
}

D3DTexture* D3DTexture::FindByName(LPCWSTR name) {
    if (name == nullptr)
        return nullptr;
    CriticalSectionLock lock(GraphicsLock());
    for (D3DTexture* texture : D3DTextureRegistry())
        if (texture->hasName_ && lstrcmpiW(texture->name_.c_str(), name) == 0)
            return texture;
    return nullptr;
}

bool D3DTexture::SetPath(LPCWSTR path) {
    CriticalSectionLock lock(GraphicsLock());
    path_ = path ? path : u"";
    const std::u16string key = path_.empty() ? std::u16string() : StrToUpperW(path_.c_str());
    if (key != cacheKey_) {
        auto& cache = Cache();
        if (!cacheKey_.empty()) {
            const auto it = cache.find(cacheKey_);
            if (it != cache.end()) {
                auto& list = it->second;
                const auto mine = std::find(list.begin(), list.end(), this);
                if (mine != list.end())
                    list.erase(mine);
                if (list.empty())
                    cache.erase(it);
            }
        }
        cacheKey_ = key;
        if (!cacheKey_.empty())
            cache[cacheKey_].push_back(this);
    }
    return !path_.empty();
}

HRESULT D3DTexture::SetName(LPCWSTR name) {
    if (name == nullptr)
        return E_OUTOFMEMORY;
    name_ = name;
    hasName_ = true;
    return S_OK;
}

HRESULT D3DTexture::AcquireImpl(LPCWSTR path, D3DTexture** out, DWORD flags, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, bool cube) {
    if (out == nullptr)
        return E_INVALIDARG;
    *out = nullptr;
    if (GraphicsDevice() == nullptr)
        return E_FAIL;
    if (!(flags & kAcquireNew)) {
        // The reference is taken under the lock, so a hit cannot die between the look-up and the count.
        if (D3DTexture* hit = FindCachedImpl(path, true, cube ? D3DFMT_UNKNOWN : format, true)) {
            *out = hit;
            return S_OK;
        }
    }
    D3DTexture* texture = new (std::nothrow) D3DTexture();
    if (texture == nullptr)
        return E_OUTOFMEMORY;
    DWORD size = 0;
    PictureData data = LoadPictureFile(path, ImageCacheInUse(), &size);
    if (data.Empty()) {
        D3DTextureLogNamed("D3DTexture::Acquire", E_FAIL, path, u"(NILL)");
        texture->Release();
        return E_FAIL;
    }
    // The picture is decoded before the texture enters the cache: one that cannot be decoded is a failure and
    // is never handed out from the cache as if it were good.
    const HRESULT hr = cube ? texture->CreateCubeTex(data.Data(), size)
                            : texture->CreateFromMemory(data.Data(), size, usage, format, pool, path);
    if (FAILED(hr)) {
        texture->Release();
        return hr;
    }
    if (!texture->SetPath(path)) {
        D3DTextureLogNamed("D3DTexture::Acquire", E_OUTOFMEMORY, path, u"(NILL)");
        texture->Release();
        return E_OUTOFMEMORY;
    }
    if (!texture->hasName_)
        texture->SetName(PathFindFileNameW(path));
    *out = texture;
    return S_OK;
}

HRESULT D3DTexture::Acquire(LPCWSTR path, D3DTexture** out, DWORD flags, DWORD usage, D3DFORMAT format,
                            D3DPOOL pool) {
    return AcquireImpl(path, out, flags, usage, format, pool, false);
}

HRESULT D3DTexture::AcquireCube(LPCWSTR path, D3DTexture** out) {
    return AcquireImpl(path, out, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, true);
}

HRESULT D3DTexture::CreateNew(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              D3DTexture** out) {
    if (out == nullptr)
        return E_INVALIDARG;
    *out = nullptr;
    D3DTexture* texture = new (std::nothrow) D3DTexture();
    if (texture == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = texture->Create(width, height, usage, format, pool);
    if (FAILED(hr)) {
        texture->Release();
        return hr;
    }
    *out = texture;
    return S_OK;
}

HRESULT D3DTexture::CreateNewFromMemory(const void* data, DWORD size, D3DTexture** out, D3DFORMAT format) {
    if (out == nullptr)
        return E_INVALIDARG;
    *out = nullptr;
    D3DTexture* texture = new (std::nothrow) D3DTexture();
    if (texture == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = texture->CreateFromMemory(data, size, 0, format, D3DPOOL_DEFAULT, nullptr);
    if (FAILED(hr)) {
        texture->Release();
        return hr;
    }
    *out = texture;
    return S_OK;
}

// ---- Creation ----

HRESULT D3DTexture::Create(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (device == nullptr)
        return E_FAIL;
    ReleaseTexture();
    flags_ = kBlank;
    if (format == D3DFMT_UNKNOWN)
        format = BackBufferFormat(device);
    if (pool == D3DPOOL_MANAGED)
        pool = D3DPOOL_DEFAULT;
    IDirect3DTexture9* texture = nullptr;
    HRESULT hr = D3DXCreateTexture(device, width, height, 1, usage, format, pool, &texture);
    if (FAILED(hr) && pool == D3DPOOL_DEFAULT && OutOfMemory(hr)) {
        pool = D3DPOOL_SYSTEMMEM;
        hr = D3DXCreateTexture(device, width, height, 1, usage, format, pool, &texture);
    }
    if (FAILED(hr)) {
        D3DTextureLogCall("D3DTexture::Create", hr);
        return hr;
    }
    texture_ = texture;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    width_ = desc.Width;
    height_ = desc.Height;
    usedWidth_ = pictureWidth_ = width;
    usedHeight_ = pictureHeight_ = height;
    usage_ = usage;
    format_ = format;
    pool_ = pool;
    return S_OK;
}

HRESULT D3DTexture::CreateFromMemoryImpl(const void* data, DWORD size, DWORD usage, D3DFORMAT format,
                                         D3DPOOL pool, LPCWSTR pathForMessages, bool cube) {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    HRESULT hr = E_FAIL;
    D3DXIMAGE_INFO info{};
    if (device != nullptr)
        hr = D3DXGetImageInfoFromFileInMemory(data, size, &info);
    if (SUCCEEDED(hr)) {
        if (format == D3DFMT_UNKNOWN)
            format = info.Format;
        hr = SubstituteFormat(device, &format, cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE);
    }
    if (FAILED(hr)) {
        if (cube)
            D3DTextureLogCall("D3DTexture::CreateCubeTex(memory)", hr);
        else
            D3DTextureLogNamed("D3DTexture::CreateFromMemory", hr, pathForMessages, u"(NILL)");
        return hr;
    }
    const UINT divisor = TextureSizeDivisor > 0 ? (UINT)TextureSizeDivisor : 1;
    const UINT width = std::max(1u, info.Width / divisor), height = std::max(1u, info.Height / divisor);
    const DWORD filter = divisor < 2 ? D3DX_FILTER_NONE : D3DX_FILTER_LINEAR;
    const UINT levels = TextureMipLevels > 0 ? (UINT)TextureMipLevels : 1;
    if (pool == D3DPOOL_MANAGED)
        pool = D3DPOOL_DEFAULT;
    IDirect3DBaseTexture9* made = nullptr;
    auto make = [&](D3DPOOL p) {
        if (cube) {
            IDirect3DCubeTexture9* t = nullptr;
            const HRESULT r =
                D3DXCreateCubeTextureFromFileInMemoryEx(device, data, size, width, levels, 0, format, p,
                                                        filter, D3DX_DEFAULT, 0, nullptr, nullptr, &t);
            made = t;
            return r;
        }
        IDirect3DTexture9* t = nullptr;
        const HRESULT r =
            D3DXCreateTextureFromFileInMemoryEx(device, data, size, width, height, levels, usage, format, p,
                                                filter, D3DX_DEFAULT, 0, nullptr, nullptr, &t);
        made = t;
        return r;
    };
    hr = make(pool);
    if (FAILED(hr) && pool == D3DPOOL_DEFAULT && OutOfMemory(hr)) {
        pool = D3DPOOL_SYSTEMMEM;
        hr = make(pool);
    }
    if (FAILED(hr)) {
        if (cube)
            D3DTextureLogCall("D3DTexture::CreateCubeTex(memory)", hr);
        else
            D3DTextureLogNamed("D3DTexture::CreateFromMemory", hr, pathForMessages, u"(NILL)");
        return hr;
    }
    ReleaseTexture();
    texture_ = made;
    D3DSURFACE_DESC desc{};
    if (cube)
        static_cast<IDirect3DCubeTexture9*>(made)->GetLevelDesc(0, &desc);
    else
        static_cast<IDirect3DTexture9*>(made)->GetLevelDesc(0, &desc);
    width_ = desc.Width;
    height_ = desc.Height;
    usedWidth_ = std::min(desc.Width, std::max(width, info.Width));
    usedHeight_ = std::min(desc.Height, std::max(height, info.Height));
    pictureWidth_ = info.Width;
    pictureHeight_ = info.Height;
    usage_ = cube ? 0 : usage;
    format_ = desc.Format;
    pool_ = pool;
    filter_ = filter;
    flags_ = cube ? (uint32_t)kCube : 0u;
    return S_OK;
}

HRESULT D3DTexture::CreateFromMemory(const void* data, DWORD size, DWORD usage, D3DFORMAT format,
                                     D3DPOOL pool, LPCWSTR pathForMessages) {
    return CreateFromMemoryImpl(data, size, usage, format, pool, pathForMessages, false);
}

HRESULT D3DTexture::CreateCubeTex(const void* data, DWORD size) {
    return CreateFromMemoryImpl(data, size, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, path(), true);
}

// ---- Contents ----

HRESULT D3DTexture::Load(const void* data, DWORD size, const RECT* rect) {
    if (GraphicsDevice() == nullptr || texture_ == nullptr || (flags_ & kCube))
        return E_FAIL;
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr = static_cast<IDirect3DTexture9*>(texture_)->GetSurfaceLevel(0, &surface);
    if (SUCCEEDED(hr)) {
        hr = D3DXLoadSurfaceFromFileInMemory(surface, nullptr, rect, data, size, nullptr, D3DX_FILTER_NONE, 0,
                                             nullptr);
        surface->Release();
    }
    if (FAILED(hr))
        D3DTextureLogCall("D3DTexture::Load", hr);
    return hr;
}

HRESULT D3DTexture::PasteFile(LPCWSTR path, int x, int y) {
    DWORD size = 0;
    PictureData data = LoadPictureFile(path, ImageCacheInUse(), &size);
    if (data.Empty())
        return E_FAIL;
    D3DXIMAGE_INFO info{};
    HRESULT hr = D3DXGetImageInfoFromFileInMemory(data.Data(), size, &info);
    if (FAILED(hr))
        return hr;
    const RECT rect{x, y, x + (LONG)info.Width, y + (LONG)info.Height};
    return Load(data.Data(), size, &rect);
}

HRESULT D3DTexture::PreparePaste(LPCWSTR path, int x, int y) {
    DWORD size = 0;
    PictureData data = LoadPictureFile(path, ImageCacheInUse(), &size);
    if (data.Empty())
        return E_FAIL;
    D3DXIMAGE_INFO info{};
    HRESULT hr = D3DXGetImageInfoFromFileInMemory(data.Data(), size, &info);
    if (FAILED(hr))
        return hr;
    CriticalSectionLock lock(GraphicsLock());
    PasteRecord record;
    record.data = std::move(data);
    record.size = size;
    record.rect = RECT{x, y, x + (LONG)info.Width, y + (LONG)info.Height};
    pastes_.push_back(std::move(record));
    return S_OK;
}

namespace {

IDirect3DSurface9* LevelZero(IDirect3DBaseTexture9* texture, bool cube, UINT face) {
    IDirect3DSurface9* surface = nullptr;
    if (cube)
        static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface((D3DCUBEMAP_FACES)face, 0, &surface);
    else
        static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(0, &surface);
    return surface;
}

// Copies level 0 of every face, unfiltered, stopping at the first failure.
HRESULT CopyFaces(IDirect3DBaseTexture9* to, IDirect3DBaseTexture9* from, bool cube) {
    for (UINT face = 0; face < (cube ? 6u : 1u); ++face) {
        IDirect3DSurface9* dest = LevelZero(to, cube, face);
        IDirect3DSurface9* src = LevelZero(from, cube, face);
        HRESULT hr = dest && src ? D3DXLoadSurfaceFromSurface(dest, nullptr, nullptr, src, nullptr, nullptr,
                                                              D3DX_FILTER_NONE, 0)
                                 : D3DERR_INVALIDCALL;
        if (dest)
            dest->Release();
        if (src)
            src->Release();
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace

HRESULT D3DTexture::Backup() {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (device == nullptr || texture_ == nullptr)
        return E_FAIL;
    const bool cube = (flags_ & kCube) != 0;
    HRESULT hr = S_OK;
    if (backup_ == nullptr) {
        if (cube) {
            IDirect3DCubeTexture9* t = nullptr;
            hr = D3DXCreateCubeTexture(device, width_, 1, 0, format_, D3DPOOL_SYSTEMMEM, &t);
            backup_ = t;
        } else {
            IDirect3DTexture9* t = nullptr;
            hr = D3DXCreateTexture(device, width_, height_, 1, 0, format_, D3DPOOL_SYSTEMMEM, &t);
            backup_ = t;
        }
    }
    if (SUCCEEDED(hr))
        hr = CopyFaces(backup_, texture_, cube);
    if (FAILED(hr))
        D3DTextureLogNamed("D3DTexture::Backup", hr, name(), u"no name");
    return hr;
}

HRESULT D3DTexture::Restore() {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (device == nullptr)
        return E_FAIL;
    const bool cube = (flags_ & kCube) != 0;
    HRESULT hr = S_OK;
    if (texture_ == nullptr) {
        if (cube) {
            IDirect3DCubeTexture9* t = nullptr;
            hr = device->CreateCubeTexture(width_, 1, usage_, format_, pool_, &t, nullptr);
            texture_ = t;
        } else {
            IDirect3DTexture9* t = nullptr;
            hr = device->CreateTexture(width_, height_, 1, usage_, format_, pool_, &t, nullptr);
            texture_ = t;
        }
    }
    if (SUCCEEDED(hr)) {
        if (backup_)
            hr = CopyFaces(texture_, backup_, cube);
        else if (cube) {
            // Without a backup a cube map comes back black on every face, like a flat texture.
            for (UINT face = 0; face < 6 && SUCCEEDED(hr); ++face) {
                IDirect3DSurface9* surface = LevelZero(texture_, true, face);
                hr = surface ? device->ColorFill(surface, nullptr, 0xFF000000u) : D3DERR_INVALIDCALL;
                if (surface)
                    surface->Release();
            }
        } else
            hr = Fill(nullptr, 0xFF000000u);
    }
    if (FAILED(hr))
        D3DTextureLogNamed("D3DTexture::Restore", hr, name(), u"no name");
    return hr;
}

HRESULT D3DTexture::Fill(const RECT* rect, D3DCOLOR color) {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (device == nullptr || texture_ == nullptr || (flags_ & kCube))
        return E_FAIL;
    RECT r{0, 0, (LONG)width_, (LONG)height_};
    if (rect) {
        r.left = std::max<LONG>(rect->left, 0);
        r.top = std::max<LONG>(rect->top, 0);
        r.right = std::min<LONG>(rect->right, (LONG)width_);
        r.bottom = std::min<LONG>(rect->bottom, (LONG)height_);
        if (r.left >= r.right || r.top >= r.bottom)
            return S_OK; // nothing of the rectangle is inside
    }
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr = static_cast<IDirect3DTexture9*>(texture_)->GetSurfaceLevel(0, &surface);
    if (SUCCEEDED(hr)) {
        hr = device->ColorFill(surface, &r, color);
        surface->Release();
    }
    return hr;
}

// ---- Device reset and release ----

void D3DTexture::TakeDownAll() {
    CriticalSectionLock lock(GraphicsLock());
    for (D3DTexture* texture : D3DTextureRegistry()) {
        if (texture->pool_ != D3DPOOL_DEFAULT || texture->texture_ == nullptr)
            continue;
        texture->Backup();
        texture->ReleaseTexture();
    }
}

HRESULT D3DTexture::RestoreAll() {
    CriticalSectionLock lock(GraphicsLock());
    for (D3DTexture* texture : D3DTextureRegistry()) {
        if (texture->pool_ != D3DPOOL_DEFAULT || texture->width_ == 0)
            continue;
        const HRESULT hr = texture->Restore();
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

void D3DTexture::ReleaseAll() {
    CriticalSectionLock lock(GraphicsLock());
    while (!D3DTextureRegistry().empty())
        D3DTextureRegistry().front()->Release();
}

void D3DTexture::ClearCacheNames() {
    CriticalSectionLock lock(GraphicsLock());
    for (auto& entry : Cache())
        for (D3DTexture* texture : entry.second)
            texture->cacheKey_.clear();
    Cache().clear();
}

// ---- Drawing ----

void D3DTexture::ScreenQuad(const D3DTexture* texture, const float dest[4], const float* source,
                            D3DCOLOR color, float angle, ScreenVertex out[4]) {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (source != nullptr && texture != nullptr && texture->width_ > 0 && texture->height_ > 0) {
        float sx[2] = {source[0], source[2]}, sy[2] = {source[1], source[3]};
        for (float& x : sx) {
            if (texture->usedWidth_ != texture->pictureWidth_ && texture->pictureWidth_ != 0)
                x = x * (float)texture->usedWidth_ / (float)texture->pictureWidth_;
            x /= (float)texture->width_;
        }
        for (float& y : sy) {
            if (texture->usedHeight_ != texture->pictureHeight_ && texture->pictureHeight_ != 0)
                y = y * (float)texture->usedHeight_ / (float)texture->pictureHeight_;
            y /= (float)texture->height_;
        }
        u0 = sx[0];
        u1 = sx[1];
        v0 = sy[0];
        v1 = sy[1];
    }
    const float l = dest[0] - 0.5f, t = dest[1] - 0.5f, r = dest[2] - 0.5f, b = dest[3] - 0.5f;
    ScreenVertex* v = out;
    v[0] = {l, t, ScreenQuadDepth, 1.0f, color, u0, v0};
    v[1] = {r, t, ScreenQuadDepth, 1.0f, color, u1, v0};
    v[2] = {l, b, ScreenQuadDepth, 1.0f, color, u0, v1};
    v[3] = {r, b, ScreenQuadDepth, 1.0f, color, u1, v1};
    if (angle != 0.0f) {
        const float cx = (dest[0] + dest[2]) / 2, cy = (dest[1] + dest[3]) / 2;
        const float c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < 4; ++i) {
            ScreenVertex& q = v[i];
            const float dx = q.x - cx, dy = q.y - cy;
            q.x = cx + dx * c - dy * s;
            q.y = cy + dx * s + dy * c;
        }
    }
}

HRESULT D3DTexture::DrawQuad(D3DTexture* texture, const float dest[4], const float* source, D3DCOLOR color,
                             float angle) {
    ScreenVertex v[4];
    ScreenQuad(texture, dest, source, color, angle, v);
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (device == nullptr)
        return E_FAIL;
    const HRESULT hr = device->SetTexture(0, texture ? texture->texture_ : nullptr);
    if (FAILED(hr)) {
        D3DTextureLogCall("D3D_SetTexture", hr);
        return hr;
    }
    return DrawStrip(texture, SCREEN_VERTEX_FVF, v, sizeof(ScreenVertex));
}

HRESULT D3DTexture::Draw(D3DTexture* texture, const int dest[4], const int* source, D3DCOLOR color,
                         float angle) {
    const float d[4] = {(float)dest[0], (float)dest[1], (float)dest[2], (float)dest[3]};
    float s[4];
    const float* src = nullptr;
    if (source) {
        for (int i = 0; i < 4; ++i)
            s[i] = (float)source[i];
        src = s;
    } else if (texture) {
        // The used area, in picture pixels.
        s[0] = 0;
        s[1] = 0;
        s[2] = (float)texture->pictureWidth_;
        s[3] = (float)texture->pictureHeight_;
        src = s;
    }
    return DrawQuad(texture, d, src, color, angle);
}

HRESULT D3DTexture::DrawStrip(D3DTexture* texture, DWORD fvf, const void* vertices, UINT stride) {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (device == nullptr)
        return E_FAIL;
    HRESULT hr = device->SetTexture(0, texture ? texture->texture_ : nullptr);
    if (FAILED(hr))
        D3DTextureLogCall("D3D_SetTexture", hr);
    else {
        hr = device->SetFVF(fvf);
        if (SUCCEEDED(hr))
            hr = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, stride);
    }
    if (FAILED(hr))
        D3DTextureLogNamed("D3DTexture::DrawStrip", hr, texture ? texture->name() : nullptr, u"no name");
    return hr;
}
