#include "platform/d3dx9/d3dx9live2dfx.h"

#include "platform/d3dx9/GLSLEffect.h"

namespace {

using d3dx9gl::EffectParameter;
using d3dx9gl::EffectPass;
using d3dx9gl::ParameterType;

const char* kLive2DEffectsVertex = R"(
layout(location = 0) in vec4 a_position;
layout(location = 4) in vec4 a_tex0;
out vec2 v_uv;
void main() {
    v_uv = vec2(a_tex0.x, 1.0 - a_tex0.y);
    gl_Position = d3d_to_gl_clip(vec4(a_position.xy, 0.0, 1.0));
}
)";

const char* kLive2DEffectsFragment = R"(
in vec2 v_uv;
uniform sampler2D mainTexture;
uniform vec4 baseColor;
out vec4 o_color;
void main() { o_color = texture(mainTexture, v_uv) * baseColor; }
)";

HRESULT MakeScreen(IDirect3DDevice9* device, ID3DXEffect** effect, ID3DXBuffer**) {
    const std::vector<d3dx9gl::EffectTechnique> techniques = {
        {"ShaderNames_Normal", {EffectPass{kLive2DEffectsVertex, kLive2DEffectsFragment}}}};
    const std::vector<EffectParameter> parameters = {{"baseColor", ParameterType::Vector},
                                                     {"mainTexture", ParameterType::Texture}};
    *effect = new d3dx9gl::GLSLEffect(device, techniques, parameters);
    return S_OK;
}

} // namespace

void D3DXRegisterLive2DEffects() {
    D3DXRegisterEffect("Live2DScreen", &MakeScreen);
}
