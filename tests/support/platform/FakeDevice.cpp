// The recording fake device and Direct3D object (their resources are in FakeResources.cpp).
#include "tests/support/platform/FakeDevice.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace testsupport {

namespace {

std::string Arg(const void* p) {
    return p ? "ptr" : "null";
}
std::string Arg(float f) {
    std::ostringstream s;
    s << f;
    return s.str();
}
template <class T> std::string Arg(T v) {
    return std::to_string(v);
}

template <class... T> std::string Args(T... values) {
    std::string out;
    ((out += (out.empty() ? "" : ", ") + Arg(values)), ...);
    return out;
}

void DefaultCaps(D3DCAPS9* caps) {
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps->Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
    caps->RasterCaps = D3DPRASTERCAPS_SCISSORTEST;
    caps->PrimitiveMiscCaps = D3DPMISCCAPS_PERSTAGECONSTANT;
    caps->CursorCaps = D3DCURSORCAPS_COLOR;
    caps->MaxActiveLights = 8;
    caps->MaxAnisotropy = 16;
    caps->MaxTextureWidth = caps->MaxTextureHeight = 8192;
    caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                              D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFPOINT |
                              D3DPTFILTERCAPS_MAGFLINEAR;
}

} // namespace

// ---- Calls
// ---------------------------------------------------------------------------------------------------

template <class... T> HRESULT FakeCallLog::record(const char* method, const T&... arguments) {
    if (counting_)
        ++counted_;
    else
        calls.push_back(method + ("(" + Args(arguments...) + ")"));
    if (failures_.empty())
        return D3D_OK;
    auto it = failures_.find(method);
    return it == failures_.end() ? D3D_OK : it->second;
}

bool FakeCallLog::Called(const std::string& text) const {
    return std::find(calls.begin(), calls.end(), text) != calls.end();
}

// ---- Device
// ---------------------------------------------------------------------------------------------------

FakeDevice::FakeDevice() {
    DefaultCaps(&caps);
    presentParameters.BackBufferWidth = 1280;
    presentParameters.BackBufferHeight = 720;
    presentParameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    presentParameters.BackBufferCount = 1;
    presentParameters.Windowed = TRUE;
    presentParameters.EnableAutoDepthStencil = TRUE;
    presentParameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    D3DSURFACE_DESC back{D3DFMT_X8R8G8B8,
                         D3DRTYPE_SURFACE,
                         D3DUSAGE_RENDERTARGET,
                         D3DPOOL_DEFAULT,
                         D3DMULTISAMPLE_NONE,
                         0,
                         1280,
                         720};
    backBuffer = new FakeSurface(this, back);
    renderTarget = backBuffer;
    renderTarget->AddRef();
    D3DSURFACE_DESC depth = back;
    depth.Format = D3DFMT_D24S8;
    depth.Usage = D3DUSAGE_DEPTHSTENCIL;
    depthStencil = new FakeSurface(this, depth);
}

FakeDevice::~FakeDevice() {
    for (auto*& texture : textures)
        if (texture)
            texture->Release();
    if (stream_)
        stream_->Release();
    if (indices_)
        indices_->Release();
    if (renderTarget)
        renderTarget->Release();
    if (depthStencil)
        depthStencil->Release();
    if (backBuffer)
        backBuffer->Release();
}

size_t FakeDevice::Count(const std::string& prefix) const {
    return (size_t)std::count_if(calls.begin(), calls.end(),
                                 [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
}

size_t FakeDevice::Count(const std::string& prefix, const std::string& suffix) const {
    return (size_t)std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
        return call.starts_with(prefix) && call.ends_with(suffix);
    });
}

HRESULT FakeDevice::QueryInterface(REFIID riid, void** object) {
    if (riid == IID_IUnknown || riid == IID_IDirect3DDevice9 || riid == IID_IDirect3DDevice9Ex) {
        *object = static_cast<IDirect3DDevice9Ex*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeDevice::Release() {
    ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT FakeDevice::TestCooperativeLevel() {
    return record("TestCooperativeLevel");
}
UINT FakeDevice::GetAvailableTextureMem() {
    record("GetAvailableTextureMem");
    return availableTextureMem;
}
HRESULT FakeDevice::EvictManagedResources() {
    return record("EvictManagedResources");
}
HRESULT FakeDevice::GetDirect3D(IDirect3D9** d3d) {
    *d3d = nullptr;
    const HRESULT hr = record("GetDirect3D");
    if (!counting_ || direct3d_ == nullptr)
        return D3DERR_NOTAVAILABLE;
    if (SUCCEEDED(hr)) {
        direct3d_->AddRef();
        *d3d = direct3d_;
    }
    return hr;
}
HRESULT FakeDevice::GetDeviceCaps(D3DCAPS9* out) {
    HRESULT hr = record("GetDeviceCaps");
    if (SUCCEEDED(hr))
        *out = caps;
    return hr;
}
HRESULT FakeDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
    HRESULT hr = record("GetDisplayMode", swapChain);
    if (SUCCEEDED(hr))
        *mode = displayMode;
    return hr;
}
HRESULT FakeDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
    HRESULT hr = record("GetCreationParameters");
    if (SUCCEEDED(hr))
        *parameters = {0, D3DDEVTYPE_HAL, nullptr, 0};
    return hr;
}
HRESULT FakeDevice::SetCursorProperties(UINT x, UINT y, IDirect3DSurface9* bitmap) {
    return record("SetCursorProperties", x, y, (const void*)bitmap);
}
void FakeDevice::SetCursorPosition(int x, int y, DWORD flags) {
    record("SetCursorPosition", x, y, flags);
}
BOOL FakeDevice::ShowCursor(BOOL show) {
    record("ShowCursor", show);
    return FALSE;
}
HRESULT FakeDevice::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) {
    *swapChain = nullptr;
    HRESULT hr = record("GetSwapChain", index);
    return FAILED(hr) ? hr : D3DERR_NOTAVAILABLE;
}
HRESULT FakeDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
    return ResetEx(parameters, nullptr);
}
HRESULT FakeDevice::Present(const RECT*, const RECT*, HWND, const void*) {
    return record("Present");
}
HRESULT FakeDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9** surface) {
    HRESULT hr = record("GetBackBuffer", swapChain, index, (DWORD)type);
    *surface = nullptr;
    if (FAILED(hr))
        return hr;
    backBuffer->AddRef();
    *surface = backBuffer;
    return hr;
}
HRESULT FakeDevice::SetDialogBoxMode(BOOL enable) {
    return record("SetDialogBoxMode", enable);
}

HRESULT FakeDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture9** texture, HANDLE*) {
    HRESULT hr = record("CreateTexture", width, height, levels, usage, (DWORD)format, (DWORD)pool);
    *texture = SUCCEEDED(hr) ? new FakeTexture(this, width, height, levels, usage, format, pool) : nullptr;
    return hr;
}
HRESULT FakeDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture9** texture, HANDLE*) {
    *texture = nullptr;
    HRESULT hr = record("CreateCubeTexture", edge, levels, usage, (DWORD)format, (DWORD)pool);
    return FAILED(hr) ? hr : D3DERR_NOTAVAILABLE;
}
HRESULT FakeDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvfCode, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE*) {
    HRESULT hr = record("CreateVertexBuffer", length, usage, fvfCode, (DWORD)pool);
    *buffer = SUCCEEDED(hr) ? new FakeBuffer(this, length, usage, fvfCode, D3DFMT_VERTEXDATA, pool, false)
                            : nullptr;
    return hr;
}
HRESULT FakeDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE*) {
    HRESULT hr = record("CreateIndexBuffer", length, usage, (DWORD)format, (DWORD)pool);
    *buffer = SUCCEEDED(hr) ? new FakeBuffer(this, length, usage, 0, format, pool, true) : nullptr;
    return hr;
}
HRESULT FakeDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                       D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL lockable,
                                       IDirect3DSurface9** surface, HANDLE*) {
    HRESULT hr =
        record("CreateRenderTarget", width, height, (DWORD)format, (DWORD)multisample, quality, lockable);
    D3DSURFACE_DESC desc{
        format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multisample, quality, width,
        height};
    *surface = SUCCEEDED(hr) ? new FakeSurface(this, desc) : nullptr;
    return hr;
}
HRESULT FakeDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL discard,
                                              IDirect3DSurface9** surface, HANDLE*) {
    HRESULT hr = record("CreateDepthStencilSurface", width, height, (DWORD)format, (DWORD)multisample,
                        quality, discard);
    D3DSURFACE_DESC desc{
        format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multisample, quality, width,
        height};
    *surface = SUCCEEDED(hr) ? new FakeSurface(this, desc) : nullptr;
    return hr;
}
HRESULT FakeDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, HANDLE*) {
    HRESULT hr = record("CreateOffscreenPlainSurface", width, height, (DWORD)format, (DWORD)pool);
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    *surface = SUCCEEDED(hr) ? new FakeSurface(this, desc) : nullptr;
    return hr;
}
HRESULT FakeDevice::UpdateSurface(IDirect3DSurface9* source, const RECT*, IDirect3DSurface9* dest,
                                  const POINT*) {
    return record("UpdateSurface", (const void*)source, (const void*)dest);
}
HRESULT FakeDevice::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
    return record("UpdateTexture", (const void*)source, (const void*)dest);
}
HRESULT FakeDevice::GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dest) {
    return record("GetRenderTargetData", (const void*)target, (const void*)dest);
}
HRESULT FakeDevice::StretchRect(IDirect3DSurface9* source, const RECT*, IDirect3DSurface9* dest, const RECT*,
                                D3DTEXTUREFILTERTYPE filter) {
    return record("StretchRect", (const void*)source, (const void*)dest, (DWORD)filter);
}
HRESULT FakeDevice::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
    return record("ColorFill", (const void*)surface, (const void*)rect, color);
}
HRESULT FakeDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* target) {
    HRESULT hr = record("SetRenderTarget", index, (const void*)target);
    if (SUCCEEDED(hr) && index == 0 && target) {
        target->AddRef();
        if (renderTarget)
            renderTarget->Release();
        renderTarget = target;
    }
    return hr;
}
HRESULT FakeDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** target) {
    HRESULT hr = record("GetRenderTarget", index);
    *target = nullptr;
    if (FAILED(hr))
        return hr;
    if (renderTarget)
        renderTarget->AddRef();
    *target = renderTarget;
    return hr;
}
HRESULT FakeDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    HRESULT hr = record("SetDepthStencilSurface", (const void*)surface);
    if (SUCCEEDED(hr)) {
        if (surface)
            surface->AddRef();
        if (depthStencil)
            depthStencil->Release();
        depthStencil = surface;
    }
    return hr;
}
HRESULT FakeDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    HRESULT hr = record("GetDepthStencilSurface");
    *surface = nullptr;
    if (FAILED(hr))
        return hr;
    if (!depthStencil)
        return D3DERR_NOTFOUND;
    depthStencil->AddRef();
    *surface = depthStencil;
    return hr;
}
HRESULT FakeDevice::BeginScene() {
    return record("BeginScene");
}
HRESULT FakeDevice::EndScene() {
    return record("EndScene");
}
HRESULT FakeDevice::Clear(DWORD count, const D3DRECT*, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    return record("Clear", count, flags, color, z, stencil);
}
HRESULT FakeDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    HRESULT hr = record("SetTransform", (DWORD)state);
    if (SUCCEEDED(hr) && matrix)
        transforms[state] = *matrix;
    return hr;
}
HRESULT FakeDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    HRESULT hr = record("GetTransform", (DWORD)state);
    if (SUCCEEDED(hr)) {
        auto it = transforms.find(state);
        if (it != transforms.end()) {
            *matrix = it->second;
        } else {
            std::memset(matrix, 0, sizeof *matrix);
            matrix->_11 = matrix->_22 = matrix->_33 = matrix->_44 = 1.0f;
        }
    }
    return hr;
}
HRESULT FakeDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX*) {
    return record("MultiplyTransform", (DWORD)state);
}
HRESULT FakeDevice::SetViewport(const D3DVIEWPORT9* vp) {
    HRESULT hr = record("SetViewport", vp->X, vp->Y, vp->Width, vp->Height, vp->MinZ, vp->MaxZ);
    if (SUCCEEDED(hr))
        viewport = *vp;
    return hr;
}
HRESULT FakeDevice::GetViewport(D3DVIEWPORT9* vp) {
    HRESULT hr = record("GetViewport");
    if (SUCCEEDED(hr))
        *vp = viewport;
    return hr;
}
HRESULT FakeDevice::SetMaterial(const D3DMATERIAL9* m) {
    HRESULT hr = record("SetMaterial");
    if (SUCCEEDED(hr))
        material = *m;
    return hr;
}
HRESULT FakeDevice::GetMaterial(D3DMATERIAL9* m) {
    HRESULT hr = record("GetMaterial");
    if (SUCCEEDED(hr))
        *m = material;
    return hr;
}
HRESULT FakeDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    HRESULT hr = record("SetLight", index);
    if (SUCCEEDED(hr))
        lights[index] = *light;
    return hr;
}
HRESULT FakeDevice::GetLight(DWORD index, D3DLIGHT9* light) {
    HRESULT hr = record("GetLight", index);
    if (FAILED(hr))
        return hr;
    auto it = lights.find(index);
    if (it == lights.end())
        return D3DERR_INVALIDCALL;
    *light = it->second;
    return hr;
}
HRESULT FakeDevice::LightEnable(DWORD index, BOOL enable) {
    HRESULT hr = record("LightEnable", index, enable);
    if (SUCCEEDED(hr))
        lightEnabled[index] = enable;
    return hr;
}
HRESULT FakeDevice::GetLightEnable(DWORD index, BOOL* enable) {
    HRESULT hr = record("GetLightEnable", index);
    if (FAILED(hr))
        return hr;
    auto it = lightEnabled.find(index);
    if (it == lightEnabled.end() && !lights.count(index))
        return D3DERR_INVALIDCALL;
    *enable = it == lightEnabled.end() ? FALSE : it->second;
    return hr;
}
HRESULT FakeDevice::SetClipPlane(DWORD index, const float*) {
    return record("SetClipPlane", index);
}
HRESULT FakeDevice::GetClipPlane(DWORD index, float* plane) {
    HRESULT hr = record("GetClipPlane", index);
    if (SUCCEEDED(hr))
        std::memset(plane, 0, sizeof(float) * 4);
    return hr;
}
HRESULT FakeDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    HRESULT hr = record("SetRenderState", (DWORD)state, value);
    if (SUCCEEDED(hr))
        renderStates[state] = value;
    return hr;
}
HRESULT FakeDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    HRESULT hr = record("GetRenderState", (DWORD)state);
    if (SUCCEEDED(hr))
        *value = renderStates.count(state) ? renderStates[state] : 0;
    return hr;
}
uint64_t FakeDevice::GetRenderStateStamp() {
    if (renderStates != stampedStates_ || failures_ != stampedFailures_) {
        stampedStates_ = renderStates;
        stampedFailures_ = failures_;
        renderStamp_ = NewRenderStateStamp();
    }
    return renderStamp_;
}
HRESULT FakeDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    HRESULT hr = record("GetTexture", stage);
    *texture = nullptr;
    if (FAILED(hr) || stage >= 16)
        return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
    *texture = textures[stage];
    if (*texture)
        (*texture)->AddRef();
    return hr;
}
HRESULT FakeDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    HRESULT hr = record("SetTexture", stage, (const void*)texture);
    if (SUCCEEDED(hr) && stage < 16) {
        if (texture)
            texture->AddRef();
        if (textures[stage])
            textures[stage]->Release();
        textures[stage] = texture;
    }
    return hr;
}
HRESULT FakeDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    HRESULT hr = record("GetTextureStageState", stage, (DWORD)type);
    if (SUCCEEDED(hr)) {
        auto it = stageStates.find({stage, type});
        *value = it == stageStates.end() ? 0 : it->second;
    }
    return hr;
}
HRESULT FakeDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    HRESULT hr = record("SetTextureStageState", stage, (DWORD)type, value);
    if (SUCCEEDED(hr))
        stageStates[{stage, type}] = value;
    return hr;
}
HRESULT FakeDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    HRESULT hr = record("GetSamplerState", sampler, (DWORD)type);
    if (SUCCEEDED(hr)) {
        auto it = samplerStates.find({sampler, type});
        *value = it == samplerStates.end() ? 0 : it->second;
    }
    return hr;
}
HRESULT FakeDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    HRESULT hr = record("SetSamplerState", sampler, (DWORD)type, value);
    if (SUCCEEDED(hr))
        samplerStates[{sampler, type}] = value;
    return hr;
}
HRESULT FakeDevice::SetScissorRect(const RECT* rect) {
    HRESULT hr = record("SetScissorRect", rect->left, rect->top, rect->right, rect->bottom);
    if (SUCCEEDED(hr))
        scissor = *rect;
    return hr;
}
HRESULT FakeDevice::GetScissorRect(RECT* rect) {
    HRESULT hr = record("GetScissorRect");
    if (SUCCEEDED(hr))
        *rect = scissor;
    return hr;
}
HRESULT FakeDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
    return record("DrawPrimitive", (DWORD)type, start, count);
}
HRESULT FakeDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT vertices,
                                         UINT start, UINT count) {
    return record("DrawIndexedPrimitive", (DWORD)type, base, minIndex, vertices, start, count);
}
HRESULT FakeDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
    HRESULT hr = record("DrawPrimitiveUP", (DWORD)type, count, stride);
    if (counting_)
        return hr;
    UINT vertices = type == D3DPT_TRIANGLELIST ? count * 3 : type == D3DPT_LINELIST ? count * 2 : count + 2;
    const auto* bytes = static_cast<const uint8_t*>(data);
    lastVertices.assign(bytes, bytes + (size_t)vertices * stride);
    lastStride = stride;
    return hr;
}
HRESULT FakeDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT count,
                                           const void*, D3DFORMAT format, const void* data, UINT stride) {
    HRESULT hr =
        record("DrawIndexedPrimitiveUP", (DWORD)type, minIndex, vertices, count, (DWORD)format, stride);
    if (counting_)
        return hr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    lastVertices.assign(bytes, bytes + (size_t)(minIndex + vertices) * stride);
    lastStride = stride;
    return hr;
}
HRESULT FakeDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** decl) {
    *decl = nullptr;
    HRESULT hr = record("CreateVertexDeclaration");
    if (FAILED(hr) || !counting_)
        return FAILED(hr) ? hr : D3DERR_NOTAVAILABLE;
    *decl = new FakeVertexDeclaration(this, elements);
    return hr;
}
HRESULT FakeDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
    return record("SetVertexDeclaration", (const void*)decl);
}
HRESULT FakeDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) {
    *decl = nullptr;
    return record("GetVertexDeclaration");
}
HRESULT FakeDevice::SetFVF(DWORD code) {
    HRESULT hr = record("SetFVF", code);
    if (SUCCEEDED(hr))
        fvf = code;
    return hr;
}
HRESULT FakeDevice::GetFVF(DWORD* code) {
    HRESULT hr = record("GetFVF");
    if (SUCCEEDED(hr))
        *code = fvf;
    return hr;
}
HRESULT FakeDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* data, UINT offset, UINT stride) {
    HRESULT hr = record("SetStreamSource", stream, (const void*)data, offset, stride);
    if (SUCCEEDED(hr) && stream == 0) {
        if (data)
            data->AddRef();
        if (stream_)
            stream_->Release();
        stream_ = data;
    }
    return hr;
}
HRESULT FakeDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** data, UINT* offset, UINT* stride) {
    HRESULT hr = record("GetStreamSource", stream);
    *data = nullptr;
    if (FAILED(hr))
        return hr;
    *data = stream_;
    if (stream_)
        stream_->AddRef();
    *offset = 0;
    *stride = 0;
    return hr;
}
HRESULT FakeDevice::SetIndices(IDirect3DIndexBuffer9* data) {
    HRESULT hr = record("SetIndices", (const void*)data);
    if (SUCCEEDED(hr)) {
        if (data)
            data->AddRef();
        if (indices_)
            indices_->Release();
        indices_ = data;
    }
    return hr;
}
HRESULT FakeDevice::GetIndices(IDirect3DIndexBuffer9** data) {
    HRESULT hr = record("GetIndices");
    *data = nullptr;
    if (FAILED(hr))
        return hr;
    *data = indices_;
    if (indices_)
        indices_->AddRef();
    return hr;
}
HRESULT FakeDevice::PresentEx(const RECT*, const RECT*, HWND, const void*, DWORD flags) {
    return record("PresentEx", flags);
}
HRESULT FakeDevice::CheckDeviceState(HWND) {
    return record("CheckDeviceState");
}
HRESULT FakeDevice::ResetEx(D3DPRESENT_PARAMETERS* parameters, D3DDISPLAYMODEEX* mode) {
    HRESULT hr = record("ResetEx", parameters->BackBufferWidth, parameters->BackBufferHeight,
                        parameters->Windowed, (const void*)mode);
    if (SUCCEEDED(hr))
        presentParameters = *parameters;
    return hr;
}
HRESULT FakeDevice::GetDisplayModeEx(UINT swapChain, D3DDISPLAYMODEEX* mode, D3DDISPLAYROTATION* rotation) {
    HRESULT hr = record("GetDisplayModeEx", swapChain);
    if (SUCCEEDED(hr)) {
        *mode = {sizeof(D3DDISPLAYMODEEX), displayMode.Width,  displayMode.Height,
                 displayMode.RefreshRate,  displayMode.Format, D3DSCANLINEORDERING_PROGRESSIVE};
        if (rotation)
            *rotation = D3DDISPLAYROTATION_IDENTITY;
    }
    return hr;
}

// ---- Direct3D object
// ------------------------------------------------------------------------------------------

FakeDirect3D::FakeDirect3D() : device(new FakeDevice()) {
    device->direct3d_ = this;
    DefaultCaps(&caps);
    std::strcpy(identifier.Description, "Fake Renderer");
    std::strcpy(identifier.Driver, "fake.so");
    identifier.DriverVersion.u.HighPart = (LONG)(22 << 16 | 3);
    identifier.DriverVersion.u.LowPart = 6u << 16 | 0;
}

FakeDirect3D::~FakeDirect3D() {
    device->direct3d_ = nullptr;
    device->Release();
}

void FakeDirect3D::UseForBenchmarks() {
    counting_ = device->counting_ = true;
    ClearCalls();
    device->ClearCalls();
}

HRESULT FakeDirect3D::QueryInterface(REFIID riid, void** object) {
    if (riid == IID_IUnknown || riid == IID_IDirect3D9 || riid == IID_IDirect3D9Ex) {
        *object = static_cast<IDirect3D9Ex*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeDirect3D::Release() {
    ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT FakeDirect3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* out) {
    HRESULT hr = record("GetAdapterIdentifier", adapter, flags);
    if (SUCCEEDED(hr))
        *out = identifier;
    return hr;
}
UINT FakeDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    record("GetAdapterModeCount", adapter, (DWORD)format);
    if (adapters.empty())
        return 1;
    if (adapter >= adapters.size())
        return 0;
    UINT n = 0;
    for (const D3DDISPLAYMODE& m : adapters[adapter].modes)
        n += m.Format == format ? 1 : 0;
    return n;
}
HRESULT FakeDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* result) {
    HRESULT hr = record("EnumAdapterModes", adapter, (DWORD)format, mode);
    if (FAILED(hr))
        return hr;
    if (adapters.empty()) {
        *result = displayMode;
        return hr;
    }
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    for (const D3DDISPLAYMODE& m : adapters[adapter].modes)
        if (m.Format == format && mode-- == 0) {
            *result = m;
            return hr;
        }
    return D3DERR_INVALIDCALL;
}
HRESULT FakeDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    HRESULT hr = record("GetAdapterDisplayMode", adapter);
    if (SUCCEEDED(hr)) {
        if (adapters.empty())
            *mode = displayMode;
        else if (adapter < adapters.size())
            *mode = adapters[adapter].desktop;
        else
            hr = D3DERR_INVALIDCALL;
    }
    return hr;
}
HRESULT FakeDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      D3DFORMAT backBufferFormat, BOOL windowed) {
    return record("CheckDeviceType", adapter, (DWORD)type, (DWORD)adapterFormat, (DWORD)backBufferFormat,
                  windowed);
}
HRESULT FakeDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                        D3DRESOURCETYPE resourceType, D3DFORMAT format) {
    const HRESULT hr = record("CheckDeviceFormat", adapter, (DWORD)type, (DWORD)adapterFormat, usage,
                              (DWORD)resourceType, (DWORD)format);
    return SUCCEEDED(hr) && refusedFormats.count(format) ? D3DERR_NOTAVAILABLE : hr;
}
HRESULT FakeDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format,
                                                 BOOL windowed, D3DMULTISAMPLE_TYPE multisample, DWORD*) {
    return record("CheckDeviceMultiSampleType", adapter, (DWORD)type, (DWORD)format, windowed,
                  (DWORD)multisample);
}
HRESULT FakeDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                             D3DFORMAT target, D3DFORMAT depth) {
    return record("CheckDepthStencilMatch", adapter, (DWORD)type, (DWORD)adapterFormat, (DWORD)target,
                  (DWORD)depth);
}
HRESULT FakeDirect3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                                  D3DFORMAT target) {
    return record("CheckDeviceFormatConversion", adapter, (DWORD)type, (DWORD)source, (DWORD)target);
}
HRESULT FakeDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* out) {
    HRESULT hr = record("GetDeviceCaps", adapter, (DWORD)type);
    if (SUCCEEDED(hr))
        *out = caps;
    return hr;
}
HMONITOR FakeDirect3D::GetAdapterMonitor(UINT adapter) {
    record("GetAdapterMonitor", adapter);
    return adapter < adapters.size() ? adapters[adapter].monitor : nullptr;
}
HRESULT FakeDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                                   D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** out) {
    IDirect3DDevice9Ex* ex = nullptr;
    HRESULT hr = CreateDeviceEx(adapter, type, focus, behavior, parameters, nullptr, &ex);
    *out = ex;
    return hr;
}
UINT FakeDirect3D::GetAdapterModeCountEx(UINT adapter, const D3DDISPLAYMODEFILTER*) {
    record("GetAdapterModeCountEx", adapter);
    return 1;
}
HRESULT FakeDirect3D::EnumAdapterModesEx(UINT adapter, const D3DDISPLAYMODEFILTER*, UINT mode,
                                         D3DDISPLAYMODEEX* result) {
    HRESULT hr = record("EnumAdapterModesEx", adapter, mode);
    if (SUCCEEDED(hr))
        *result = {sizeof(D3DDISPLAYMODEEX), displayMode.Width,  displayMode.Height,
                   displayMode.RefreshRate,  displayMode.Format, D3DSCANLINEORDERING_PROGRESSIVE};
    return hr;
}
HRESULT FakeDirect3D::GetAdapterDisplayModeEx(UINT adapter, D3DDISPLAYMODEEX* mode,
                                              D3DDISPLAYROTATION* rotation) {
    HRESULT hr = record("GetAdapterDisplayModeEx", adapter);
    if (SUCCEEDED(hr)) {
        *mode = {sizeof(D3DDISPLAYMODEEX), displayMode.Width,  displayMode.Height,
                 displayMode.RefreshRate,  displayMode.Format, D3DSCANLINEORDERING_PROGRESSIVE};
        if (rotation)
            *rotation = D3DDISPLAYROTATION_IDENTITY;
    }
    return hr;
}
HRESULT FakeDirect3D::CreateDeviceEx(UINT adapter, D3DDEVTYPE type, HWND, DWORD behavior,
                                     D3DPRESENT_PARAMETERS* parameters, D3DDISPLAYMODEEX* mode,
                                     IDirect3DDevice9Ex** out) {
    HRESULT hr = record("CreateDeviceEx", adapter, (DWORD)type, behavior, (const void*)mode);
    lastBehavior = behavior;
    lastHadFullscreenMode = mode != nullptr;
    if (mode)
        lastFullscreenMode = *mode;
    *out = nullptr;
    if (FAILED(hr))
        return hr;
    device->presentParameters = *parameters;
    device->AddRef();
    *out = device;
    return hr;
}

} // namespace testsupport
