// The effect registry, loading through the file layer, the active effect and reset handling.
#include "app/D3DEffect.h"

#include "app/D3DApplication.h"
#include "qlib/File.h"
#include "qlib/HResult.h"
#include "qlib/local_buffer.h"
#include "qlib/log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

D3DEffect* D3DEffect::s_active = nullptr;

namespace {

std::vector<D3DEffect*>& D3DEffectRegistry() {
    static std::vector<D3DEffect*> registry;
    return registry;
}

size_t Length(const WCHAR* text) {
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

WCHAR* Copy(const WCHAR* text) {
    size_t n = Length(text);
    auto* copy = static_cast<WCHAR*>(std::malloc((n + 1) * sizeof(WCHAR)));
    if (copy)
        std::memcpy(copy, text, (n + 1) * sizeof(WCHAR));
    return copy;
}

WCHAR Fold(WCHAR c) {
    return c >= u'a' && c <= u'z' ? (WCHAR)(c - u'a' + u'A') : c;
}

bool SamePath(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        if (Fold(*a) != Fold(*b))
            return false;
        if (*a == 0)
            return true;
    }
}

const WCHAR* FilePart(const WCHAR* path) {
    const WCHAR* part = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == u'\\' || *p == u'/' || *p == u':')
            part = p + 1;
    return part;
}

void LogEnded(const D3DEffect* effect) {
    quillon::log_print_w(u"%S: %s", "", effect->name ? effect->name : u"(no name)");
}

} // namespace

size_t D3DEffect::Count() {
    CriticalSectionLock lock(GraphicsLock());
    return D3DEffectRegistry().size();
}

HRESULT D3DEffect::Create(D3DEffect** out, LPCWSTR path) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    auto* effect = new D3DEffect();
    {
        CriticalSectionLock lock(GraphicsLock());
        D3DEffectRegistry().push_back(effect);
    }
    HRESULT hr = effect->Load(path);
    if (FAILED(hr)) {
        effect->Release();
        return hr;
    }
    *out = effect;
    return hr;
}

D3DEffect* D3DEffect::FindByPath(LPCWSTR path) {
    if (path == nullptr)
        return nullptr;
    CriticalSectionLock lock(GraphicsLock());
    for (D3DEffect* e : D3DEffectRegistry())
        if (e->path && SamePath(e->path, path))
            return e;
    return nullptr;
}

HRESULT D3DEffect::Load(LPCWSTR file) {
    if (effect) {
        effect->Release();
        effect = nullptr;
    }
    HRESULT hr = S_OK;
    DWORD size = 0;
    quillon::local_buffer_t data(file ? LoadFile(file, &size) : nullptr);
    if (data.get() == nullptr) {
        hr = E_OUTOFMEMORY;
    } else {
        D3DApplication* app = D3DApplication::Get();
        ID3DXBuffer* errors = nullptr;
        hr = D3DXCreateEffectByPath(app ? app->device : nullptr, file, data.get(), size, nullptr, nullptr,
                                    D3DXFX_NOT_CLONEABLE | D3DXSHADER_SKIPVALIDATION, nullptr, &effect,
                                    &errors);
        if (FAILED(hr) && errors && quillon::log_active()) {
            const char* text = static_cast<const char*>(errors->GetBufferPointer());
            if (text && *text)
                LogLine(text);
        }
        if (errors)
            errors->Release();
        if (SUCCEEDED(hr)) {
            WCHAR* copy = Copy(file);
            if (copy == nullptr) {
                hr = E_OUTOFMEMORY;
            } else {
                std::free(path);
                path = copy;
                if (name == nullptr && (name = Copy(FilePart(file))) == nullptr)
                    hr = E_OUTOFMEMORY;
            }
        }
    }
    if (FAILED(hr))
        quillon::log_print_w(u"%S: %S \"%s\"", "D3DEffect::Load", HResultName(hr),
                             PathForMessages(file).c_str());
    return hr;
}

HRESULT D3DEffect::Begin() {
    CriticalSectionLock lock(GraphicsLock());
    if (s_active) {
        LogEnded(s_active);
        if (s_active->effect)
            s_active->effect->End();
        s_active = nullptr;
    }
    s_active = this;
    return effect ? effect->Begin(nullptr, 0) : E_FAIL;
}

HRESULT D3DEffect::End() {
    CriticalSectionLock lock(GraphicsLock());
    if (s_active == this)
        s_active = nullptr;
    return effect ? effect->End() : E_FAIL;
}

LONG D3DEffect::Release() {
    LONG left = --refCount;
    if (left == 0)
        delete this;
    return left;
}

D3DEffect::~D3DEffect() {
    CriticalSectionLock lock(GraphicsLock());
    if (s_active == this) {
        LogEnded(this);
        if (effect)
            effect->End();
        s_active = nullptr;
    }
    if (effect)
        effect->Release();
    std::free(path);
    std::free(name);
    auto& registry = D3DEffectRegistry();
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
}

void D3DEffect::OnLostDevice() {
    CriticalSectionLock lock(GraphicsLock());
    for (D3DEffect* e : D3DEffectRegistry())
        if (e->effect)
            e->effect->OnLostDevice();
}

HRESULT D3DEffect::OnResetDevice() {
    CriticalSectionLock lock(GraphicsLock());
    for (D3DEffect* e : D3DEffectRegistry())
        if (e->effect) {
            HRESULT hr = e->effect->OnResetDevice();
            if (FAILED(hr))
                return hr;
        }
    return S_OK;
}

void D3DEffect::ReleaseAll() {
    CriticalSectionLock lock(GraphicsLock());
    while (!D3DEffectRegistry().empty())
        D3DEffectRegistry().front()->Release();
}
