#include "platform/d3d9/D3D9Internal.h"
#include "platform/d3dx9/GLSLEffect.h"
#include "platform/d3dx9/d3dx9scenefx.h"

#include <epoxy/gl.h>

namespace {

using d3dx9gl::EffectParameter;
using d3dx9gl::EffectPass;
using d3dx9gl::ParameterType;

const char* kSceneEffectsVertex = R"(
layout(location = 0) in vec4 a_position;
layout(location = 2) in vec4 a_color0;
layout(location = 4) in vec2 a_tex0;
layout(location = 5) in vec2 a_tex1;
uniform vec4 u_viewportRect;
uniform int u_maskSet;
out vec4 v_diffuse;
out vec2 v_picture;
out vec2 v_mask;
void main() {
    float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;
    vec2 ndc = vec2((a_position.x + 0.5 - u_viewportRect.x) / u_viewportRect.z * 2.0 - 1.0,
                    1.0 - (a_position.y + 0.5 - u_viewportRect.y) / u_viewportRect.w * 2.0);
    gl_Position = d3d_to_gl_clip(vec4(ndc, a_position.z, 1.0) * w);
    v_diffuse = a_color0;
    v_picture = a_tex0;
    v_mask = u_maskSet == 1 ? a_tex1 : a_tex0;
}
)";

const char* kSceneEffectsFragment = R"(
in vec4 v_diffuse;
in vec2 v_picture;
in vec2 v_mask;
uniform sampler2D u_picture;
uniform sampler2D u_mask;
uniform int u_hasPicture;
uniform float Smooth;
out vec4 o_color;
void main() {
    vec4 t = u_hasPicture == 1 ? texture(u_picture, v_picture) : vec4(1.0);
    float m = texture(u_mask, v_mask).r;
    float p = v_diffuse.a;
    float a = Smooth > 0.0 ? clamp((p * (1.0 + Smooth) - m) / Smooth, 0.0, 1.0) : (p >= m ? 1.0 : 0.0);
    o_color = vec4(t.rgb * v_diffuse.rgb, a * t.a);
}
)";

// The effect reads the device's own stage textures, viewport and mask coordinate set at each draw.
class TransitionEffect : public d3dx9gl::GLSLEffect {
  public:
    TransitionEffect(IDirect3DDevice9* device, std::vector<d3dx9gl::EffectTechnique> techniques,
                     std::vector<EffectParameter> parameters)
        : GLSLEffect(device, std::move(techniques), std::move(parameters)), device_(device) {}

  protected:
    void UploadBlob(const EffectParameter&, unsigned program, const std::vector<uint8_t>&) override {
        d3d9gl::Device* device = d3d9gl::AsDevice(device_);
        if (!device)
            return;
        IDirect3DBaseTexture9* textures[2] = {};
        for (int stage = 0; stage < 2; ++stage)
            device_->GetTexture((DWORD)stage, &textures[stage]);
        device->bindSamplingTexture(0, textures[0] ? d3d9gl::AsTextureBase(textures[0]) : nullptr);
        device->bindSamplingTexture(1, textures[1] ? d3d9gl::AsTextureBase(textures[1]) : nullptr);
        glUniform1i(UniformLocation(program, "u_picture"), 0);
        glUniform1i(UniformLocation(program, "u_mask"), 1);
        glUniform1i(UniformLocation(program, "u_hasPicture"), textures[0] ? 1 : 0);
        for (IDirect3DBaseTexture9* t : textures)
            if (t)
                t->Release();
        D3DVIEWPORT9 vp{};
        device_->GetViewport(&vp);
        glUniform4f(UniformLocation(program, "u_viewportRect"), (float)vp.X, (float)vp.Y, (float)vp.Width,
                    (float)vp.Height);
        DWORD set = 0;
        device_->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &set);
        glUniform1i(UniformLocation(program, "u_maskSet"), (int)(set & 7));
    }

  private:
    IDirect3DDevice9* device_;
};

HRESULT MakeTransition(IDirect3DDevice9* device, ID3DXEffect** effect, ID3DXBuffer**) {
    std::vector<d3dx9gl::EffectTechnique> techniques = {
        {"universal", {EffectPass{kSceneEffectsVertex, kSceneEffectsFragment}}}};
    std::vector<EffectParameter> parameters = {{"Smooth", ParameterType::Float},
                                               {"DeviceStages", ParameterType::Blob, 1, 0}};
    *effect = new TransitionEffect(device, std::move(techniques), std::move(parameters));
    return S_OK;
}

} // namespace

void D3DXRegisterSceneEffects() {
    D3DXRegisterEffect("transition", &MakeTransition);
}
