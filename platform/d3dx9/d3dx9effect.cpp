// The effect registry (effects found by the name of the file they replace) and the GLSL effect base.
#include "platform/win32/comobject.h"
#include "platform/d3dx9/GLSLEffect.h"
#include "platform/d3d9/D3D9Internal.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace {

class Buffer final : public ComObject<ID3DXBuffer> {
  public:
    explicit Buffer(DWORD bytes) : bytes_(bytes, 0) {}
    LPVOID GetBufferPointer() override { return bytes_.data(); }
    DWORD GetBufferSize() override { return (DWORD)bytes_.size(); }

  private:
    std::vector<uint8_t> bytes_;
};

std::string D3dx9effectLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return (char)std::tolower(c); });
    return text;
}

std::mutex g_registryMutex;
std::map<std::string, D3DXEffectFactory>& D3dx9effectRegistry() {
    static std::map<std::string, D3DXEffectFactory> registry;
    return registry;
}

void ErrorText(ID3DXBuffer** errors, const std::string& text) {
    if (errors == nullptr)
        return;
    *errors = nullptr;
    if (SUCCEEDED(D3DXCreateBuffer((DWORD)text.size() + 1, errors)))
        std::memcpy((*errors)->GetBufferPointer(), text.c_str(), text.size() + 1);
}

// "shader\ShadowMap.fxo" -> "shadowmap"; only ASCII matters for effect names.
std::string EffectName(LPCWSTR path) {
    std::string name;
    for (const WCHAR* p = path; p && *p; ++p) {
        if (*p == u'\\' || *p == u'/')
            name.clear();
        else
            name.push_back(*p < 128 ? (char)*p : '?');
    }
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return D3dx9effectLower(name);
}

} // namespace

HRESULT D3DXCreateBuffer(DWORD bytes, ID3DXBuffer** buffer) {
    if (buffer == nullptr)
        return D3DERR_INVALIDCALL;
    *buffer = new Buffer(bytes);
    return S_OK;
}

void D3DXRegisterEffect(const char* name, D3DXEffectFactory factory) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    D3dx9effectRegistry()[D3dx9effectLower(name)] = factory;
}

void D3DXUnregisterEffect(const char* name) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    D3dx9effectRegistry().erase(D3dx9effectLower(name));
}

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, LPCVOID, UINT, const D3DXMACRO*, ID3DXInclude*, DWORD,
                         ID3DXEffectPool*, ID3DXEffect** effect, ID3DXBuffer** errors) {
    if (device == nullptr || effect == nullptr)
        return D3DERR_INVALIDCALL;
    *effect = nullptr;
    ErrorText(errors, "effect files are not compiled here; the effect is chosen by its file path");
    return D3DXERR_INVALIDDATA;
}

HRESULT D3DXCreateEffectByPath(IDirect3DDevice9* device, LPCWSTR path, LPCVOID, UINT, const D3DXMACRO*,
                               ID3DXInclude*, DWORD, ID3DXEffectPool*, ID3DXEffect** effect,
                               ID3DXBuffer** errors) {
    if (errors)
        *errors = nullptr;
    if (device == nullptr || effect == nullptr || path == nullptr)
        return D3DERR_INVALIDCALL;
    *effect = nullptr;
    std::string name = EffectName(path);
    D3DXEffectFactory factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        auto it = D3dx9effectRegistry().find(name);
        if (it != D3dx9effectRegistry().end())
            factory = it->second;
    }
    if (factory == nullptr) {
        ErrorText(errors, "no effect named \"" + name + "\"");
        return D3DXERR_INVALIDDATA;
    }
    return factory(device, effect, errors);
}

namespace d3dx9gl {

struct GLSLEffect::Value {
    EffectParameter definition;
    std::vector<float> floats;
    GLint integer = 0;
    IDirect3DBaseTexture9* texture = nullptr;
    std::vector<uint8_t> blob;
};

struct GLSLEffect::Compiled {
    d3d9gl::Device::ProgramOverride program;
    std::map<GLuint, std::vector<GLint>> locations; // per program, per value
};

GLSLEffect::GLSLEffect(IDirect3DDevice9* device, std::vector<EffectTechnique> techniques,
                       std::vector<EffectParameter> parameters)
    : device_(device), techniques_(std::move(techniques)), override_(std::make_unique<Compiled>()) {
    device_->AddRef();
    for (EffectParameter& p : parameters) {
        auto value = std::make_unique<Value>();
        size_t floats = 0;
        switch (p.type) {
        case ParameterType::Float:
            floats = p.count;
            break;
        case ParameterType::Vector:
            floats = 4 * (size_t)p.count;
            break;
        case ParameterType::Matrix:
            floats = 16 * (size_t)p.count;
            break;
        case ParameterType::Blob:
            value->blob.assign(p.blobBytes, 0);
            break;
        default:
            break;
        }
        value->floats.assign(floats, 0.0f);
        value->definition = std::move(p);
        values_.push_back(std::move(value));
    }
    for (const EffectTechnique& t : techniques_)
        programs_.emplace_back(t.passes.size(), 0u);
}

GLSLEffect::~GLSLEffect() {
    if (inPass_ || begun_)
        End();
    auto* device = d3d9gl::AsDevice(device_);
    for (auto& value : values_)
        if (value->texture)
            value->texture->Release();
    if (device)
        for (auto& technique : programs_)
            for (unsigned program : technique)
                device->garbage()->AddProgram(program);
    device_->Release();
}

HRESULT GLSLEffect::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

D3DXHANDLE GLSLEffect::GetTechniqueByName(LPCSTR name) {
    if (name == nullptr)
        return nullptr;
    for (const EffectTechnique& t : techniques_)
        if (t.name == name)
            return t.name.c_str();
    return nullptr;
}

D3DXHANDLE GLSLEffect::GetParameterByName(D3DXHANDLE parent, LPCSTR name) {
    if (parent != nullptr || name == nullptr)
        return nullptr;
    for (const auto& value : values_)
        if (value->definition.name == name)
            return value->definition.name.c_str();
    return nullptr;
}

HRESULT GLSLEffect::SetTechnique(D3DXHANDLE technique) {
    if (technique == nullptr)
        return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < techniques_.size(); ++i)
        if (techniques_[i].name.c_str() == technique || techniques_[i].name == technique) {
            technique_ = i;
            return D3D_OK;
        }
    return D3DERR_INVALIDCALL;
}

D3DXHANDLE GLSLEffect::GetCurrentTechnique() {
    return techniques_.empty() ? nullptr : techniques_[technique_].name.c_str();
}

bool GLSLEffect::Compile(std::string* errors) {
    auto* device = d3d9gl::AsDevice(device_);
    if (device == nullptr || !device->makeCurrent())
        return false;
    for (size_t t = 0; t < techniques_.size(); ++t)
        for (size_t p = 0; p < techniques_[t].passes.size(); ++p) {
            if (programs_[t][p] != 0)
                continue;
            const EffectPass& pass = techniques_[t].passes[p];
            std::string log;
            GLuint id = d3d9gl::CompileProgram(std::string("#version 330 core\n") +
                                                   d3d9gl::kClipSpaceHelperGLSL + pass.vertex,
                                               std::string("#version 330 core\n") + pass.fragment, &log);
            if (id == 0) {
                if (errors)
                    *errors += techniques_[t].name + " pass " + std::to_string(p) + ": " + log;
                return false;
            }
            programs_[t][p] = id;
        }
    return true;
}

HRESULT GLSLEffect::Begin(UINT* passes, DWORD) {
    if (techniques_.empty() || begun_)
        return D3DERR_INVALIDCALL;
    begun_ = true;
    if (passes)
        *passes = (UINT)techniques_[technique_].passes.size();
    return D3D_OK;
}

HRESULT GLSLEffect::BeginPass(UINT pass) {
    if (!begun_ || inPass_ || pass >= techniques_[technique_].passes.size())
        return D3DERR_INVALIDCALL;
    auto* device = d3d9gl::AsDevice(device_);
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    std::string errors;
    if (programs_[technique_][pass] == 0 && !Compile(&errors)) {
        d3d9gl::Log("effect pass did not build: %s", errors.c_str());
        return E_FAIL;
    }
    override_->program.program = programs_[technique_][pass];
    override_->program.apply = &GLSLEffect::Apply;
    override_->program.user = this;
    device->setProgramOverride(&override_->program);
    inPass_ = true;
    return D3D_OK;
}

HRESULT GLSLEffect::EndPass() {
    if (!inPass_)
        return D3DERR_INVALIDCALL;
    if (auto* device = d3d9gl::AsDevice(device_))
        device->setProgramOverride(nullptr);
    inPass_ = false;
    return D3D_OK;
}

HRESULT GLSLEffect::End() {
    if (!begun_)
        return D3DERR_INVALIDCALL;
    if (inPass_)
        EndPass();
    begun_ = false;
    return D3D_OK;
}

GLSLEffect::Value* GLSLEffect::find(D3DXHANDLE handle, ParameterType type) {
    if (handle == nullptr)
        return nullptr;
    for (auto& value : values_)
        if ((value->definition.name.c_str() == handle || value->definition.name == handle))
            return value->definition.type == type ? value.get() : nullptr;
    return nullptr;
}

HRESULT GLSLEffect::SetValue(D3DXHANDLE parameter, LPCVOID data, UINT bytes) {
    if (data == nullptr)
        return D3DERR_INVALIDCALL;
    for (auto& value : values_) {
        if (value->definition.name.c_str() != parameter &&
            value->definition.name != (parameter ? parameter : ""))
            continue;
        if (value->definition.type == ParameterType::Blob) {
            if (bytes > value->blob.size())
                return D3DERR_INVALIDCALL;
            std::memcpy(value->blob.data(), data, bytes);
            return D3D_OK;
        }
        if (bytes > value->floats.size() * sizeof(float))
            return D3DERR_INVALIDCALL;
        std::memcpy(value->floats.data(), data, bytes);
        return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT GLSLEffect::SetBool(D3DXHANDLE parameter, BOOL b) {
    Value* value = find(parameter, ParameterType::Bool);
    if (value == nullptr)
        return D3DERR_INVALIDCALL;
    value->integer = b ? 1 : 0;
    return D3D_OK;
}

HRESULT GLSLEffect::SetInt(D3DXHANDLE parameter, INT i) {
    Value* value = find(parameter, ParameterType::Int);
    if (value == nullptr)
        return D3DERR_INVALIDCALL;
    value->integer = i;
    return D3D_OK;
}

HRESULT GLSLEffect::SetFloat(D3DXHANDLE parameter, FLOAT f) {
    Value* value = find(parameter, ParameterType::Float);
    if (value == nullptr)
        return D3DERR_INVALIDCALL;
    value->floats[0] = f;
    return D3D_OK;
}

HRESULT GLSLEffect::SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* v) {
    Value* value = find(parameter, ParameterType::Vector);
    if (value == nullptr || v == nullptr)
        return D3DERR_INVALIDCALL;
    std::memcpy(value->floats.data(), &v->x, sizeof(float) * 4);
    return D3D_OK;
}

HRESULT GLSLEffect::SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* m) {
    Value* value = find(parameter, ParameterType::Matrix);
    if (value == nullptr || m == nullptr)
        return D3DERR_INVALIDCALL;
    std::memcpy(value->floats.data(), &m->_11, sizeof(float) * 16);
    return D3D_OK;
}

HRESULT GLSLEffect::SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) {
    Value* value = find(parameter, ParameterType::Texture);
    if (value == nullptr)
        return D3DERR_INVALIDCALL;
    if (texture)
        texture->AddRef();
    if (value->texture)
        value->texture->Release();
    value->texture = texture;
    return D3D_OK;
}

// GL programs survive a reset; the calls are kept so the device's take-down and bring-up order stays visible.
HRESULT GLSLEffect::OnLostDevice() {
    lost_ = true;
    return D3D_OK;
}

HRESULT GLSLEffect::OnResetDevice() {
    lost_ = false;
    return D3D_OK;
}

void GLSLEffect::UploadBlob(const EffectParameter&, unsigned, const std::vector<uint8_t>&) {}

int GLSLEffect::UniformLocation(unsigned program, const char* name) const {
    return glGetUniformLocation(program, name);
}

void GLSLEffect::Apply(void* self, unsigned program) {
    static_cast<GLSLEffect*>(self)->apply(program);
}

void GLSLEffect::apply(unsigned program) {
    auto& locations = override_->locations[program];
    if (locations.empty())
        for (auto& value : values_)
            locations.push_back(glGetUniformLocation(program, value->definition.name.c_str()));
    GLint unit = 0;
    for (size_t i = 0; i < values_.size(); ++i) {
        Value& v = *values_[i];
        GLint location = locations[i];
        switch (v.definition.type) {
        case ParameterType::Float:
            glUniform1fv(location, (GLsizei)v.definition.count, v.floats.data());
            break;
        case ParameterType::Vector:
            glUniform4fv(location, (GLsizei)v.definition.count, v.floats.data());
            break;
        case ParameterType::Matrix:
            glUniformMatrix4fv(location, (GLsizei)v.definition.count, GL_FALSE, v.floats.data());
            break;
        case ParameterType::Bool:
        case ParameterType::Int:
            glUniform1i(location, v.integer);
            break;
        case ParameterType::Blob:
            UploadBlob(v.definition, program, v.blob);
            break;
        case ParameterType::Texture: {
            if (location < 0)
                break;
            // The unit's sampler carries the device's sampler states for that index.
            if (auto* device = d3d9gl::AsDevice(device_))
                device->bindSamplingTexture(unit, d3d9gl::AsTextureBase(v.texture));
            glUniform1i(location, unit);
            ++unit;
            break;
        }
        }
    }
}

} // namespace d3dx9gl
