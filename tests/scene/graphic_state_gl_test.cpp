// Graphic state objects on the headless GL device at 1280 x 720: the flat 2D state draws texel-exact, every
// blend and extended-blend preset gives the pixels of its equation, the inverting scope inverts.
#include "app/D3DApplication.h"
#include "scene/graphic_scopes.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace graphic_state_gl_test {

namespace {

using namespace quillon::graphic;

struct ColorVertex { // XYZRHW | DIFFUSE
    float x, y, z, rhw;
    D3DCOLOR color;
};
struct TexturedVertex { // XYZRHW | DIFFUSE | TEX1
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

class GraphicStateGl : public scenetest::GlDeviceTest {
  protected:
    // Covers exactly the pixels [x0, x1) x [y0, y1).
    void ColorQuad(int x0, int y0, int x1, int y1, D3DCOLOR color) {
        ColorVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0.0f, 1.0f, color},
                            {x1 - 0.5f, y0 - 0.5f, 0.0f, 1.0f, color},
                            {x0 - 0.5f, y1 - 0.5f, 0.0f, 1.0f, color},
                            {x1 - 0.5f, y1 - 0.5f, 0.0f, 1.0f, color}};
        ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex)), S_OK);
    }
    void TexturedQuad(int x0, int y0, int x1, int y1, D3DCOLOR color) {
        TexturedVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0.0f, 1.0f, color, 0.0f, 0.0f},
                               {x1 - 0.5f, y0 - 0.5f, 0.0f, 1.0f, color, 1.0f, 0.0f},
                               {x0 - 0.5f, y1 - 0.5f, 0.0f, 1.0f, color, 0.0f, 1.0f},
                               {x1 - 0.5f, y1 - 0.5f, 0.0f, 1.0f, color, 1.0f, 1.0f}};
        ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexturedVertex)), S_OK);
    }
    // An 8 x 8 opaque texture of distinct texels.
    IDirect3DTexture9* PatternTexture() {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), S_OK);
        D3DLOCKED_RECT locked{};
        t->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                    Texel(x, y);
        t->UnlockRect(0);
        return t;
    }
    static uint32_t Texel(int x, int y) {
        return 0xFF000000u | (x * 31 + 7) << 16 | (y * 29 + 3) << 8 | (x * 13 + y * 17);
    }
};

int Channel(uint32_t c, int shift) {
    return (int)((c >> shift) & 0xFF);
}

// Applies a per-channel rule (source, destination and source alpha as 0..1) to two colours.
uint32_t Blend(uint32_t src, uint32_t dst, const std::function<double(double, double, double)>& rule) {
    const double a = (src >> 24) / 255.0;
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        double v = rule(Channel(src, shift) / 255.0, Channel(dst, shift) / 255.0, a);
        out |= (uint32_t)std::lround(std::clamp(v, 0.0, 1.0) * 255.0) << shift;
    }
    return out;
}

TEST_F(GraphicStateGl, TheFlatStateDrawsATexturedQuadTexelExact) {
    IDirect3DTexture9* texture = PatternTexture();
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    DWORD fvf = 0;
    {
        flat_state_t flat;
        d->SetTexture(0, texture);
        {
            fvf_saver_t textured(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            TexturedQuad(100, 200, 108, 208, 0xFFFFFFFF);
        }
        d->GetFVF(&fvf);
        EXPECT_EQ(fvf, 0x44u) << "the scope's format back after the inner one";
    }
    d->EndScene();
    d->GetFVF(&fvf);
    EXPECT_NE(fvf, 0x44u) << "the device's own format back after the scope";
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(Pixel(100 + x, 200 + y), Texel(x, y) & 0xFFFFFF) << x << "," << y;
    EXPECT_EQ(Pixel(99, 200), 0u);
    EXPECT_EQ(Pixel(108, 207), 0u);
    texture->Release();
}

struct PresetCase {
    int preset;
    std::function<double(double, double, double)> rule;
};

constexpr uint32_t kBackground = 0x4080C0;
constexpr uint32_t kSource = 0x80C04020; // alpha 0x80

TEST_F(GraphicStateGl, EveryBlendPresetFollowsItsEquation) {
    const PresetCase cases[] = {
        {0, [](double s, double d, double a) { return s * a + d * (1 - a); }},
        {1, [](double s, double d, double a) { return s * a + d * (1 - a); }},
        {2, [](double s, double d, double a) { return s * a + d; }},
        {3, [](double s, double d, double) { return d * (1 - s); }},
        {4, [](double, double d, double) { return d * (1 - d); }},
        {5, [](double s, double d, double) { return d * s; }},
        {6, [](double s, double d, double a) { return d - s * a; }},
    };
    for (const PresetCase& c : cases) {
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000 | kBackground, 1.0f, 0);
        d->BeginScene();
        {
            flat_state_t flat;
            apply_blend_preset(c.preset);
            ColorQuad(10, 10, 20, 20, kSource);
        }
        d->EndScene();
        EXPECT_TRUE(scenetest::ColourNear(Pixel(15, 15), Blend(kSource, kBackground, c.rule)))
            << "blend preset " << c.preset;
        EXPECT_EQ(Pixel(25, 15), kBackground);
    }
}

TEST_F(GraphicStateGl, EveryExtendedBlendPresetFollowsItsEquation) {
    const PresetCase cases[] = {
        {0, [](double s, double d, double a) { return s * a + d * (1 - a); }},
        {1, [](double s, double d, double a) { return s * a + d * (1 - a); }},
        {2, [](double s, double d, double a) { return s * a + d; }},
        {3, [](double s, double d, double a) { return d - s * a; }},
        {4, [](double, double d, double) { return d * (1 - d); }},
        // The drawn colour faded towards white by its alpha, multiplied into the destination.
        {5, [](double s, double d, double a) { return d * (s * a + (1 - a)); }},
    };
    for (const PresetCase& c : cases) {
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000 | kBackground, 1.0f, 0);
        d->BeginScene();
        {
            flat_state_t flat;
            blend_ex_saver_t blend(c.preset);
            ColorQuad(10, 10, 20, 20, kSource);
        }
        d->EndScene();
        EXPECT_TRUE(scenetest::ColourNear(Pixel(15, 15), Blend(kSource, kBackground, c.rule)))
            << "blend-ex preset " << c.preset;
    }
}

TEST_F(GraphicStateGl, TheInvertingScopeDrawsTheInverseTexelTimesTheDiffuseColour) {
    IDirect3DTexture9* texture = PatternTexture();
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    const uint32_t diffuse = 0xFF80C0FF;
    d->BeginScene();
    {
        flat_state_t flat;
        d->SetTexture(0, texture);
        fvf_saver_t textured(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        auto_invert_texture01_t invert;
        TexturedQuad(300, 300, 308, 308, diffuse);
    }
    d->EndScene();
    for (int y = 0; y < 8; y += 3)
        for (int x = 0; x < 8; x += 3) {
            uint32_t expected =
                Blend(Texel(x, y), diffuse, [](double t, double c, double) { return (1 - t) * c; });
            EXPECT_TRUE(scenetest::ColourNear(Pixel(300 + x, 300 + y), expected)) << x << "," << y;
        }
    texture->Release();
}

} // namespace

} // namespace graphic_state_gl_test
