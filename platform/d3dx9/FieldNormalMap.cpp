// The "NormalMap" effect of field materials: eight techniques over one set of GLSL sources (plain and
// two-layer surfaces lit per vertex; normal-mapped, parallax, reflecting and water surfaces lit per pixel in
// tangent space), with the device's lights and material unpacked from their Direct3D records.
#include "platform/d3dx9/GLSLEffect.h"
#include "platform/d3dx9/d3dx9fieldfx.h"
#include "platform/win32/byteorder.h"

#include <epoxy/gl.h>

#include <string>

namespace {

using d3dx9gl::EffectParameter;
using d3dx9gl::EffectPass;
using d3dx9gl::ParameterType;

constexpr UINT kLightBytes = 104; // one D3DLIGHT9
constexpr UINT kMaterialBytes = 68;

const char* kFieldNormalMapVertex = R"(
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 4) in vec4 a_tex0;
layout(location = 13) in vec3 a_tangent;
layout(location = 14) in vec3 a_binormal;
uniform mat4 mWV;
uniform mat4 mP;
uniform mat4 mTex0;
uniform mat4 mTex1;
uniform vec4 vEyePos;
uniform vec4 AmbientColor;
uniform vec4 vFog;
uniform int L_Type[8];
uniform vec4 L_Diffuse[8];
uniform vec3 L_Position[8];
uniform vec3 L_Direction[8];
uniform vec3 L_Atten[8];
uniform float L_Theta[8];
uniform vec4 M_Diffuse;
uniform vec4 M_Ambient;
uniform vec4 M_Emissive;
out vec4 v_color;
out vec2 v_uv0;
out vec2 v_uv1;
out float v_fog;
out vec4 v_clip;
out vec3 v_light;  // light 0 toward the surface, tangent space
out vec3 v_view;   // toward the eye, tangent space
out vec3 v_lightColor;
void main() {
    vec3 p = a_position.xyz;
    vec3 n = normalize(a_normal);
    vec3 lit = AmbientColor.rgb * M_Ambient.rgb + M_Emissive.rgb;
    bool lighting = false;
    vec3 toLight0 = vec3(0.0, 1.0, 0.0);
    vec3 colour0 = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
        vec3 l;
        float a = 1.0;
        if (L_Type[i] == 3) {
            l = -normalize(L_Direction[i]);
            if (L_Theta[i] > 0.5) lighting = true;
        } else if (L_Type[i] == 1 || L_Type[i] == 2) {
            vec3 d = L_Position[i] - p;
            float k = length(d);
            l = k > 0.0 ? d / k : vec3(0.0, 1.0, 0.0);
            a = 1.0 / max(L_Atten[i].x + L_Atten[i].y * k + L_Atten[i].z * k * k, 1e-4);
            lighting = true;
        } else {
            continue;
        }
        if (colour0 == vec3(0.0)) {
            toLight0 = l;
            colour0 = L_Diffuse[i].rgb * a;
        }
        lit += L_Diffuse[i].rgb * M_Diffuse.rgb * max(dot(n, l), 0.0) * a;
    }
    v_color = lighting ? vec4(a_color.rgb * lit, a_color.a * M_Diffuse.a) : a_color;
    v_lightColor = lighting ? colour0 * M_Diffuse.rgb : vec3(0.0);
    vec4 uv = vec4(a_tex0.xy, 1.0, 0.0);
    v_uv0 = (mTex0 * uv).xy;
    v_uv1 = (mTex1 * uv).xy;
    vec4 view = mWV * vec4(p, 1.0);
    v_fog = (vFog.x == 0.0 && vFog.y == 0.0) ? 1.0 : clamp(vFog.x + vFog.y * view.z, 0.0, 1.0);
    vec3 t = normalize(a_tangent), b = normalize(a_binormal);
    v_light = vec3(dot(toLight0, t), dot(toLight0, b), dot(toLight0, n));
    vec3 e = vEyePos.xyz - p;
    v_view = vec3(dot(e, t), dot(e, b), dot(e, n));
    v_clip = mP * view;
    gl_Position = d3d_to_gl_clip(v_clip);
}
)";

const char* kFieldNormalMapFragment = R"(
in vec4 v_color;
in vec2 v_uv0;
in vec2 v_uv1;
in float v_fog;
in vec4 v_clip;
in vec3 v_light;
in vec3 v_view;
in vec3 v_lightColor;
uniform sampler2D DecaleTex;
uniform sampler2D NormalMap;
uniform sampler2D ReflectMap;
uniform samplerCube CubeMap;
uniform sampler2D UnderMap;
uniform vec4 FogColor;
uniform vec4 LightSpecular;
uniform float Power;
uniform float WaterWave;
uniform float UnderWave;
uniform float Aspect;
uniform float HeightScale;
uniform bool ReflectEnable;
uniform bool CubeEnable;
out vec4 o_color;
void main() {
    vec2 uv = v_uv0;
#if TECHNIQUE == 3
    float height = texture(NormalMap, uv).a;
    vec3 e = normalize(v_view);
    uv += (height - 0.5) * HeightScale * e.xy / max(e.z, 0.1);
#endif
    vec4 base = texture(DecaleTex, uv);
#if TECHNIQUE == 0
    vec4 c = base * v_color;
#elif TECHNIQUE == 1
    vec4 second = texture(DecaleTex, v_uv1);
    vec4 c = vec4(base.rgb * v_color.rgb * second.rgb,
                  clamp(clamp(base.a * v_color.a * 2.0, 0.0, 1.0) * second.a * 2.0, 0.0, 1.0));
#else
    vec3 n = normalize(texture(NormalMap, uv).xyz * 2.0 - 1.0);
    vec3 l = normalize(v_light);
    vec3 h = normalize(l + normalize(v_view));
    float diffuse = max(dot(n, l), 0.0);
    float specular = Power > 0.0 ? pow(max(dot(n, h), 0.0), Power) : 0.0;
    vec4 c = vec4(base.rgb * (v_color.rgb + v_lightColor * (diffuse - max(l.z, 0.0))) +
                  LightSpecular.rgb * specular, base.a * v_color.a);
    // Where this pixel sits on the screen, moved by the surface's ripples.
    vec2 screen = vec2(v_clip.x / v_clip.w * 0.5 + 0.5, 0.5 - v_clip.y / v_clip.w * 0.5);
    vec2 wave = n.xy * WaterWave;
#if TECHNIQUE >= 4
    vec3 mirrored = vec3(0.0);
    float mirror = 0.0;
    if (ReflectEnable) {
        mirrored = texture(ReflectMap, screen + wave * vec2(1.0, Aspect)).rgb;
        mirror = 1.0;
    } else if (CubeEnable) {
        mirrored = texture(CubeMap, reflect(-normalize(v_view), n)).rgb;
        mirror = 1.0;
    }
#endif
#if TECHNIQUE == 4
    c.rgb = mix(c.rgb, mirrored, 0.35 * mirror);
#elif TECHNIQUE == 5
    c.rgb = mix(c.rgb, mirrored, 0.6 * mirror);
#elif TECHNIQUE == 6 || TECHNIQUE == 7
    vec3 under = texture(UnderMap, screen + n.xy * UnderWave).rgb;
    float facing = clamp(normalize(v_view).z, 0.0, 1.0);
    vec3 surface = TECHNIQUE == 7 ? mix(c.rgb, mirrored, 0.6 * mirror) : c.rgb;
    c = vec4(mix(surface, under, facing * 0.5), max(c.a, 0.5));
#endif
#endif
    o_color = vec4(mix(FogColor.rgb, c.rgb, v_fog), c.a);
}
)";

class NormalMapEffect final : public d3dx9gl::GLSLEffect {
  public:
    using GLSLEffect::GLSLEffect;

  protected:
    // "LightObj": eight Direct3D lights; "Material": one Direct3D material.
    void UploadBlob(const EffectParameter& parameter, unsigned program,
                    const std::vector<uint8_t>& bytes) override {
        if (parameter.name == "LightObj" && bytes.size() >= 8 * kLightBytes) {
            GLint types[8];
            float diffuse[32], position[24], direction[24], attenuation[24], theta[8];
            for (int i = 0; i < 8; ++i) {
                const uint8_t* l = bytes.data() + size_t(i) * kLightBytes;
                types[i] = GLint(le_u32(l));
                for (int k = 0; k < 4; ++k)
                    diffuse[i * 4 + k] = le_f32(l + 4 + 4 * k);
                for (int k = 0; k < 3; ++k) {
                    position[i * 3 + k] = le_f32(l + 52 + 4 * k);
                    direction[i * 3 + k] = le_f32(l + 64 + 4 * k);
                    attenuation[i * 3 + k] = le_f32(l + 84 + 4 * k);
                }
                theta[i] = le_f32(l + 96);
            }
            glUniform1iv(UniformLocation(program, "L_Type"), 8, types);
            glUniform4fv(UniformLocation(program, "L_Diffuse"), 8, diffuse);
            glUniform3fv(UniformLocation(program, "L_Position"), 8, position);
            glUniform3fv(UniformLocation(program, "L_Direction"), 8, direction);
            glUniform3fv(UniformLocation(program, "L_Atten"), 8, attenuation);
            glUniform1fv(UniformLocation(program, "L_Theta"), 8, theta);
        } else if (parameter.name == "Material" && bytes.size() >= kMaterialBytes) {
            const char* names[4] = {"M_Diffuse", "M_Ambient", "M_Specular", "M_Emissive"};
            for (int c = 0; c < 4; ++c) {
                float v[4];
                for (int k = 0; k < 4; ++k)
                    v[k] = le_f32(bytes.data() + 16 * c + 4 * k);
                glUniform4fv(UniformLocation(program, names[c]), 1, v);
            }
        }
    }
};

HRESULT MakeNormalMap(IDirect3DDevice9* device, ID3DXEffect** effect, ID3DXBuffer**) {
    static const char* const names[8] = {"DefaultMap", "DefaultMap2", "NormalMap", "ParallaxMap",
                                         "ReflectMap", "WaterMap",    "UnderMap",  "WaterUnderMap"};
    std::vector<d3dx9gl::EffectTechnique> techniques;
    for (int i = 0; i < 8; ++i) {
        const std::string define = "#define TECHNIQUE " + std::to_string(i) + "\n";
        techniques.push_back(
            {names[i], {EffectPass{define + kFieldNormalMapVertex, define + kFieldNormalMapFragment}}});
    }
    const std::vector<EffectParameter> parameters = {{"DecaleTex", ParameterType::Texture},
                                                     {"NormalMap", ParameterType::Texture},
                                                     {"ReflectMap", ParameterType::Texture},
                                                     {"CubeMap", ParameterType::Texture},
                                                     {"UnderMap", ParameterType::Texture},
                                                     {"mWV", ParameterType::Matrix},
                                                     {"mP", ParameterType::Matrix},
                                                     {"mTex0", ParameterType::Matrix},
                                                     {"mTex1", ParameterType::Matrix},
                                                     {"vEyePos", ParameterType::Vector},
                                                     {"AmbientColor", ParameterType::Vector},
                                                     {"LightSpecular", ParameterType::Vector},
                                                     {"vFog", ParameterType::Vector},
                                                     {"FogColor", ParameterType::Vector},
                                                     {"Power", ParameterType::Float},
                                                     {"WaterWave", ParameterType::Float},
                                                     {"UnderWave", ParameterType::Float},
                                                     {"Aspect", ParameterType::Float},
                                                     {"HeightScale", ParameterType::Float},
                                                     {"ReflectEnable", ParameterType::Bool},
                                                     {"CubeEnable", ParameterType::Bool},
                                                     {"LightObj", ParameterType::Blob, 1, 8 * kLightBytes},
                                                     {"Material", ParameterType::Blob, 1, kMaterialBytes}};
    *effect = new NormalMapEffect(device, techniques, parameters);
    return S_OK;
}

} // namespace

void D3DXRegisterNormalMapEffect() {
    D3DXRegisterEffect("NormalMap", &MakeNormalMap);
}
