// The effect registry and the GLSL effect base, drawn for real.
#include "tests/support/platform/D3D9DeviceFixture.h"

#include "platform/d3dx9/GLSLEffect.h"
#include "platform/d3dx9/d3dx9fieldfx.h"

#include <cstdlib>
#include <cstring>

namespace d3dx9_effect_gl_test {

namespace {

using d3dx9gl::EffectParameter;
using d3dx9gl::EffectPass;
using d3dx9gl::EffectTechnique;
using d3dx9gl::ParameterType;

const char* kVertex = R"(
layout(location = 0) in vec4 a_position;
uniform mat4 mWVP;
void main() { gl_Position = d3d_to_gl_clip(mWVP * vec4(a_position.xyz, 1.0)); }
)";

const char* kFragment = R"(
uniform vec4 Color;
uniform float Smooth;
out vec4 o_color;
void main() { o_color = vec4(Color.rgb * Smooth, 1.0); }
)";

const char* kInvert = R"(
uniform vec4 Color;
out vec4 o_color;
void main() { o_color = vec4(1.0 - Color.rgb, 1.0); }
)";

HRESULT MakeFlat(IDirect3DDevice9* device, ID3DXEffect** effect, ID3DXBuffer**) {
    std::vector<EffectTechnique> techniques = {{"Flat", {EffectPass{kVertex, kFragment}}},
                                               {"Inverted", {EffectPass{kVertex, kInvert}}}};
    std::vector<EffectParameter> parameters = {{"mWVP", ParameterType::Matrix},
                                               {"Color", ParameterType::Vector},
                                               {"Smooth", ParameterType::Float},
                                               {"Material", ParameterType::Blob, 1, 68}};
    *effect = new d3dx9gl::GLSLEffect(device, techniques, parameters);
    return S_OK;
}

const char* kTexturedVertex = R"(
layout(location = 0) in vec4 a_position;
layout(location = 4) in vec4 a_tex0;
out vec2 v_uv;
void main() { gl_Position = d3d_to_gl_clip(vec4(a_position.xyz, 1.0)); v_uv = a_tex0.xy; }
)";

const char* kTexturedFragment = R"(
in vec2 v_uv;
uniform sampler2D Picture;
out vec4 o_color;
void main() { o_color = texture(Picture, v_uv); }
)";

HRESULT MakeTextured(IDirect3DDevice9* device, ID3DXEffect** effect, ID3DXBuffer**) {
    *effect =
        new d3dx9gl::GLSLEffect(device, {{"Textured", {EffectPass{kTexturedVertex, kTexturedFragment}}}},
                                {{"Picture", ParameterType::Texture}});
    return S_OK;
}

struct Xyz {
    float x, y, z;
};

class Effects : public D3D9DeviceTest {
  protected:
    void SetUp() override {
        D3D9DeviceTest::SetUp();
        D3DXRegisterEffect("TestFlat", &MakeFlat);
    }
    void TearDown() override {
        D3DXUnregisterEffect("TestFlat");
        D3D9DeviceTest::TearDown();
    }
    void DrawFullScreen(ID3DXEffect* effect) {
        Xyz quad[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
        device->SetFVF(D3DFVF_XYZ);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
        ASSERT_EQ(passes, 1u);
        ASSERT_EQ(effect->BeginPass(0), S_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), S_OK);
        effect->EndPass();
        effect->End();
    }
};

TEST_F(Effects, EffectIsFoundByTheFileNameOfItsPath) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXCreateEffectByPath(device, u"shader\\TESTFLAT.fxo", "x", 1, nullptr, nullptr,
                                     D3DXFX_NOT_CLONEABLE | D3DXSHADER_SKIPVALIDATION, nullptr, &effect,
                                     &errors),
              S_OK);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(errors, nullptr);
    effect->Release();
    ASSERT_EQ(D3DXCreateEffectByPath(device, u"shader/TestFlat.fx", nullptr, 0, nullptr, nullptr, 0, nullptr,
                                     &effect, nullptr),
              S_OK);
    effect->Release();
}

TEST_F(Effects, UnknownEffectFailsWithAnErrorText) {
    ID3DXEffect* effect = reinterpret_cast<ID3DXEffect*>(1);
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXCreateEffectByPath(device, u"shader\\Missing.fxo", "x", 1, nullptr, nullptr, 0, nullptr,
                                     &effect, &errors),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(effect, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(std::strstr(static_cast<const char*>(errors->GetBufferPointer()), "missing"), nullptr);
    errors->Release();
    EXPECT_EQ(D3DXCreateEffect(device, "x", 1, nullptr, nullptr, 0, nullptr, &effect, nullptr),
              D3DXERR_INVALIDDATA);
}

TEST_F(Effects, PassDrawsWithItsParametersAndTechnique) {
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(D3DXCreateEffectByPath(device, u"TestFlat.fxo", nullptr, 0, nullptr, nullptr, 0, nullptr,
                                     &effect, nullptr),
              S_OK);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXHANDLE color = effect->GetParameterByName(nullptr, "Color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(effect->SetMatrix("mWVP", &identity), S_OK);
    D3DXVECTOR4 c(1.0f, 0.5f, 0.25f, 1.0f);
    EXPECT_EQ(effect->SetVector(color, &c), S_OK);
    EXPECT_EQ(effect->SetFloat("Smooth", 1.0f), S_OK);
    EXPECT_EQ(effect->SetTechnique(effect->GetTechniqueByName("Flat")), S_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    DrawFullScreen(effect);
    EXPECT_TRUE(ColorNear(Pixel(10, 10), 0xFF8040, 1));

    EXPECT_EQ(effect->SetTechnique("Inverted"), S_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    DrawFullScreen(effect);
    EXPECT_TRUE(ColorNear(Pixel(10, 10), 0x0080C0, 1));

    // After End the fixed-function pipeline draws again.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    PixelQuad(0, 0, 4, 4, 0xFF00FF00);
    EXPECT_EQ(Pixel(1, 1), 0x00FF00u);
    effect->Release();
}

TEST_F(Effects, MisuseIsRefused) {
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(MakeFlat(device, &effect, nullptr), S_OK);
    EXPECT_EQ(effect->SetFloat("Color", 1.0f), D3DERR_INVALIDCALL); // wrong type
    EXPECT_EQ(effect->SetFloat("Nothing", 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetTechnique("Nothing"), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->GetTechniqueByName("Nothing"), nullptr);
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL); // before Begin
    char material[68] = {};
    EXPECT_EQ(effect->SetValue("Material", material, sizeof material), S_OK);
    EXPECT_EQ(effect->SetValue("Material", material, 69), D3DERR_INVALIDCALL);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    EXPECT_EQ(effect->BeginPass(1), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), S_OK);
    EXPECT_EQ(effect->OnLostDevice(), S_OK);
    EXPECT_TRUE(static_cast<d3dx9gl::GLSLEffect*>(effect)->lost());
    EXPECT_EQ(effect->OnResetDevice(), S_OK);
    EXPECT_FALSE(static_cast<d3dx9gl::GLSLEffect*>(effect)->lost());
    std::string errors;
    EXPECT_TRUE(static_cast<d3dx9gl::GLSLEffect*>(effect)->Compile(&errors)) << errors;
    EXPECT_EQ(effect->Release(), 0u);
}

TEST_F(Effects, TexturesOfAPassAreSampledWithTheDevicesSamplerStates) {
    // Two texels, red and blue, stretched twice across the target: wrapping repeats them, clamping holds
    // the last one; point filtering keeps them pure.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    static_cast<uint32_t*>(locked.pBits)[0] = 0xFFFF0000;
    static_cast<uint32_t*>(locked.pBits)[1] = 0xFF0000FF;
    texture->UnlockRect(0);
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(MakeTextured(device, &effect, nullptr), S_OK);
    ASSERT_EQ(effect->SetTexture("Picture", texture), S_OK);
    struct XyzUv {
        float x, y, z, u, v;
    } quad[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 2, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 2, 1}};
    auto draw = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
        ASSERT_EQ(effect->BeginPass(0), S_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), S_OK);
        effect->EndPass();
        effect->End();
    };
    draw();
    EXPECT_EQ(Pixel(8, 8), 0xFF0000u);
    EXPECT_EQ(Pixel(24, 8), 0x0000FFu);
    EXPECT_EQ(Pixel(40, 8), 0xFF0000u);
    EXPECT_EQ(Pixel(56, 8), 0x0000FFu);
    EXPECT_EQ(Pixel(31, 8), 0x0000FFu);
    EXPECT_EQ(Pixel(32, 8), 0xFF0000u);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    draw();
    EXPECT_EQ(Pixel(40, 8), 0x0000FFu);
    EXPECT_EQ(Pixel(8, 8), 0xFF0000u);
    effect->Release();
    texture->Release();
}

} // namespace

namespace {

// The field materials' effect: every technique builds; the plain technique draws texture x vertex colour
// and mixes the fog colour by the fog factor.
TEST_F(Effects, FieldMaterialEffectBuildsEveryTechniqueAndDrawsThePlainOne) {
    D3DXRegisterNormalMapEffect();
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(D3DXCreateEffectByPath(device, u"shader\\NormalMap.fxo", "x", 1, nullptr, nullptr, 0, nullptr,
                                     &effect, nullptr),
              S_OK);
    std::string errors;
    EXPECT_TRUE(static_cast<d3dx9gl::GLSLEffect*>(effect)->Compile(&errors)) << errors;
    for (const char* name : {"DefaultMap", "DefaultMap2", "NormalMap", "ParallaxMap", "ReflectMap",
                             "WaterMap", "UnderMap", "WaterUnderMap"})
        EXPECT_NE(effect->GetTechniqueByName(name), nullptr) << name;

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    static_cast<uint32_t*>(locked.pBits)[0] = 0xFF80FFFF;
    texture->UnlockRect(0);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (const char* m : {"mWV", "mP", "mTex0", "mTex1"})
        effect->SetMatrix(m, &identity);
    effect->SetTexture("DecaleTex", texture);
    struct V {
        float x, y, z;
        DWORD colour;
        float u, v;
    } quad[4] = {{-1, 1, 0.5f, 0xFFFF8000, 0, 0},
                 {1, 1, 0.5f, 0xFFFF8000, 1, 0},
                 {-1, -1, 0.5f, 0xFFFF8000, 0, 1},
                 {1, -1, 0.5f, 0xFFFF8000, 1, 1}};
    auto draw = [&] {
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        UINT passes = 0;
        ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("DefaultMap")), S_OK);
        ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
        ASSERT_EQ(effect->BeginPass(0), S_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), S_OK);
        effect->EndPass();
        effect->End();
    };
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    // Unlit: (0.5, 1, 1) x (1, 0.5, 0).
    const D3DXVECTOR4 noFog(0, 0, 0, 0), allFog(0, 0.0001f, 0, 0), grey(0.2f, 0.4f, 0.6f, 1);
    effect->SetVector("vFog", &noFog);
    effect->SetVector("FogColor", &grey);
    draw();
    EXPECT_TRUE(near(Pixel(8, 8), 0x808000)) << std::hex << Pixel(8, 8);
    // Fog factor 0 everywhere (depth 0.5 x a tiny slope): the fog colour alone.
    effect->SetVector("vFog", &allFog);
    draw();
    EXPECT_TRUE(near(Pixel(8, 8), 0x336699)) << std::hex << Pixel(8, 8);
    texture->Release();
    EXPECT_EQ(effect->Release(), 0u);
}

} // namespace

} // namespace d3dx9_effect_gl_test
