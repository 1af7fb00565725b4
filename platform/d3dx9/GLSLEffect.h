// The base of this port's effects: techniques of GLSL passes and typed named parameters, drawn through the
// device's program override. Effect implementations in platform/ derive from it and register a factory.
#pragma once

#include "platform/d3dx9/d3dx9effect.h"
#include "platform/win32/comobject.h"

#include <memory>
#include <string>
#include <vector>

namespace d3dx9gl {

// GLSL sources without a #version line. Vertex attributes use the device's locations: 0 position,
// 1 normal, 2 colour 0, 3 colour 1, 4..11 texture coordinates 0..7, 12 blend weight, 13 tangent,
// 14 binormal. Vertex shaders leave clip space through d3d_to_gl_clip(), which is prepended. Matrices
// arrive so that `m * v` applies the row-vector matrix as Direct3D does.
struct EffectPass {
    std::string vertex, fragment;
};

struct EffectTechnique {
    std::string name;
    std::vector<EffectPass> passes;
};

enum class ParameterType { Float, Vector, Matrix, Bool, Int, Texture, Blob };

struct EffectParameter {
    std::string name;
    ParameterType type;
    UINT count = 1;     // array length for Float, Vector and Matrix
    UINT blobBytes = 0; // size of a Blob parameter (unpacked by the effect's UploadBlob)
};

class GLSLEffect : public ComObject<ID3DXEffect> {
  public:
    GLSLEffect(IDirect3DDevice9* device, std::vector<EffectTechnique> techniques,
               std::vector<EffectParameter> parameters);
    ~GLSLEffect() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DXHANDLE GetTechniqueByName(LPCSTR name) override;
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override;
    HRESULT SetTechnique(D3DXHANDLE technique) override;
    D3DXHANDLE GetCurrentTechnique() override;
    HRESULT Begin(UINT* passes, DWORD flags) override;
    HRESULT BeginPass(UINT pass) override;
    HRESULT CommitChanges() override { return inPass_ ? D3D_OK : D3DERR_INVALIDCALL; }
    HRESULT EndPass() override;
    HRESULT End() override;
    HRESULT SetValue(D3DXHANDLE parameter, LPCVOID data, UINT bytes) override;
    HRESULT SetBool(D3DXHANDLE parameter, BOOL value) override;
    HRESULT SetInt(D3DXHANDLE parameter, INT value) override;
    HRESULT SetFloat(D3DXHANDLE parameter, FLOAT value) override;
    HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* value) override;
    HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* value) override;
    HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;

    bool lost() const { return lost_; }
    // Compiles every pass now; false with the GL messages in `errors` when one does not build.
    bool Compile(std::string* errors);

  protected:
    // Raw blobs (light arrays, materials) are unpacked into uniforms by the effect itself.
    virtual void UploadBlob(const EffectParameter& parameter, unsigned program,
                            const std::vector<uint8_t>& bytes);
    // Location of a uniform in the bound program (-1 when the pass does not use it).
    int UniformLocation(unsigned program, const char* name) const;

  private:
    struct Value;
    struct Compiled;
    Value* find(D3DXHANDLE handle, ParameterType type);
    static void Apply(void* self, unsigned program);
    void apply(unsigned program);

    IDirect3DDevice9* device_;
    std::vector<EffectTechnique> techniques_;
    std::vector<std::unique_ptr<Value>> values_;
    std::vector<std::vector<unsigned>> programs_; // per technique, per pass (0 until compiled)
    size_t technique_ = 0;
    bool begun_ = false, inPass_ = false, lost_ = false;
    std::unique_ptr<Compiled> override_;
};

} // namespace d3dx9gl
