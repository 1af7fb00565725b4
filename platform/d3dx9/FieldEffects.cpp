#include "platform/d3dx9/d3dx9fieldfx.h"

#include "platform/d3dx9/GLSLEffect.h"

namespace {

using d3dx9gl::EffectParameter;
using d3dx9gl::EffectPass;
using d3dx9gl::ParameterType;

// Pass 0: casters seen from the light; the red channel holds depth (z / w) in the light's projection.
const char* kCasterVertex = R"(
layout(location = 0) in vec4 a_position;
uniform mat4 mWVP;
out float v_depth;
void main() {
    vec4 p = mWVP * vec4(a_position.xyz, 1.0);
    v_depth = p.z / p.w;
    gl_Position = d3d_to_gl_clip(p);
}
)";

const char* kCasterFragment = R"(
in float v_depth;
out vec4 o_color;
void main() { o_color = vec4(v_depth, 0.0, 0.0, 1.0); }
)";

// Pass 1: receivers seen by the camera; where the light's depth map holds something nearer, the colour is
// LightAmbient (1 - fade x darkness), else white, and the blend multiplies it into the frame.
const char* kReceiverVertex = R"(
layout(location = 0) in vec4 a_position;
layout(location = 4) in vec4 a_tex0;
uniform mat4 mWV;
uniform mat4 mP;
uniform mat4 mLVP;
uniform mat4 mTex0;
out vec4 v_light;
out vec2 v_uv;
void main() {
    vec4 p = vec4(a_position.xyz, 1.0);
    v_light = mLVP * p;
    v_uv = (mTex0 * vec4(a_tex0.xy, 1.0, 0.0)).xy;
    gl_Position = d3d_to_gl_clip(mP * (mWV * p));
}
)";

const char* kReceiverFragment = R"(
in vec4 v_light;
in vec2 v_uv;
uniform sampler2D ShadowTex;
uniform float TexSize;
uniform float Bias;
uniform vec4 LightAmbient;
out vec4 o_color;
void main() {
    vec3 ndc = v_light.xyz / v_light.w;
    vec2 uv = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
    bool inside = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0))) && ndc.z <= 1.0;
    float stored = texture(ShadowTex, uv).r;
    bool shadowed = inside && ndc.z - Bias > stored;
    o_color = shadowed ? vec4(LightAmbient.rgb, 1.0) : vec4(1.0);
}
)";

HRESULT MakeShadowMap(IDirect3DDevice9* device, ID3DXEffect** effect, ID3DXBuffer**) {
    const std::vector<d3dx9gl::EffectTechnique> techniques = {
        {"RenderShadowScene",
         {EffectPass{kCasterVertex, kCasterFragment}, EffectPass{kReceiverVertex, kReceiverFragment}}}};
    const std::vector<EffectParameter> parameters = {
        {"mP", ParameterType::Matrix},        {"mWVP", ParameterType::Matrix},
        {"mWV", ParameterType::Matrix},       {"mLVP", ParameterType::Matrix},
        {"mTex0", ParameterType::Matrix},     {"ShadowTex", ParameterType::Texture},
        {"TexSize", ParameterType::Float},    {"Bias", ParameterType::Float},
        {"SceneTex", ParameterType::Texture}, {"LightAmbient", ParameterType::Vector}};
    *effect = new d3dx9gl::GLSLEffect(device, techniques, parameters);
    return S_OK;
}

} // namespace

void D3DXRegisterFieldEffects() {
    D3DXRegisterEffect("ShadowMap", &MakeShadowMap);
    D3DXRegisterNormalMapEffect();
}
