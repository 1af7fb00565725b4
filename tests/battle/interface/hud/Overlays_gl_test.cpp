// The radar and the sight on the headless GL device: the veil darkens the screen around a round hole (by the
// blend rule and a reference picture), the radar's ring shows in its colour, and both give back every device
// state they change.
#include "app/D3DTexture.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/radar_t.h"
#include "battle/interface/hud/screen_overlays.h"
#include "battle/interface/interface_t.h"
#include "platform/d3dx9/PictureCodec.h"
#include "scene/graphic_records.h"
#include "scene/graphic_scopes.h"
#include "scene/core.h"
#include "scene/field_services.h"
#include "scene/has_3d.h"
#include "tests/support/scene/CoreFixtures.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace Overlays_gl_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

// A texture made from pixels held in memory.
class memory_texture_t : public graphic::texture_t {
  public:
    memory_texture_t(uint32_t w, uint32_t h, std::vector<uint32_t> argb)
        : w(w), h(h), argb(std::move(argb)) {}
    void acquire() override {
        d3dxpic::Picture pic;
        pic.Allocate(d3dxpic::PixelFormat::A8R8G8B8, w, h);
        for (size_t i = 0; i < argb.size(); ++i)
            for (int k = 0; k < 4; ++k)
                pic.pixels[i * 4 + size_t(k)] = uint8_t(argb[i] >> (8 * k));
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(d3dxpic::EncodePicture(d3dxpic::FileKind::Png, pic, &file, &error)) << error;
        D3DTexture* made = nullptr;
        ASSERT_EQ(D3DTexture::CreateNewFromMemory(file.data(), DWORD(file.size()), &made, D3DFMT_A8R8G8B8),
                  S_OK);
        texture = graphic::make_texture_ptr(made, true);
    }
    uint32_t w, h;
    std::vector<uint32_t> argb;
};

// The states the radar and the sight change, read from the device.
struct device_states_t {
    DWORD fvf = 0;
    IDirect3DBaseTexture9* texture = nullptr;
    std::array<DWORD, 5> samplers{};
    std::array<DWORD, 6> renders{};
    std::array<DWORD, 2> stages{};
    bool operator==(const device_states_t&) const = default;
};

class HudOverlaysGlTest : public scenetest::GlDeviceTest {
  protected:
    void TearDown() override {
        D3DTexture::ReleaseAll();
        GlDeviceTest::TearDown();
    }
    device_states_t States() {
        device_states_t s;
        d->GetFVF(&s.fvf);
        d->GetTexture(0, &s.texture);
        if (s.texture)
            s.texture->Release();
        const D3DSAMPLERSTATETYPE samplers[] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER,
                                                D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV};
        for (size_t i = 0; i < s.samplers.size(); ++i)
            d->GetSamplerState(0, samplers[i], &s.samplers[i]);
        const D3DRENDERSTATETYPE renders[] = {D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE, D3DRS_CULLMODE,
                                              D3DRS_SRCBLEND,         D3DRS_DESTBLEND,       D3DRS_BLENDOP};
        for (size_t i = 0; i < s.renders.size(); ++i)
            d->GetRenderState(renders[i], &s.renders[i]);
        d->GetTextureStageState(0, D3DTSS_COLOROP, &s.stages[0]);
        d->GetTextureStageState(0, D3DTSS_ALPHAOP, &s.stages[1]);
        return s;
    }
    // Draws the node over a grey screen; the states must come back as they were.
    template <class Node> void DrawOver(Node& node) {
        graphic::flat_state_t flat; // the 2D draw list's states
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        d->SetRenderState(D3DRS_ALPHAREF, 0);
        d->SetFVF(D3DFVF_XYZ);
        const device_states_t before = States();
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080, 1.0f, 0);
        d->BeginScene();
        node.draw(graphic::draw_context_t(graphic::identity_matrix()));
        d->EndScene();
        EXPECT_TRUE(States() == before) << "every changed state is given back";
    }
};

TEST_F(HudOverlaysGlTest, TheSightVeilsTheScreenAroundItsHole) {
    // A hole picture: clear within a radius of 48 of its 128 pixels, opaque white outside.
    std::vector<uint32_t> hole(128 * 128);
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            const double u = x + 0.5 - 64.0, v = y + 0.5 - 64.0;
            hole[y * 128 + x] = std::sqrt(u * u + v * v) < 48.0 ? 0x00FFFFFFu : 0xFFFFFFFFu;
        }
    scope_t sight(nullptr, 1, true);
    sight.hole = std::make_shared<memory_texture_t>(128, 128, hole);
    DrawOver(sight);
    const int cx = 640, cy = int(720 * 0.4475);
    EXPECT_TRUE(scenetest::ColourNear(Pixel(cx, cy), 0x808080, 2)) << std::hex << Pixel(cx, cy);
    // The veil: black at 0x60 over the grey.
    const uint32_t veiled = uint32_t(std::lround(128.0 * (1.0 - 0x60 / 255.0))) * 0x010101;
    EXPECT_TRUE(scenetest::ColourNear(Pixel(10, 10), veiled, 2)) << std::hex << Pixel(10, 10);
    EXPECT_TRUE(scenetest::ColourNear(Pixel(1270, 710), veiled, 2)) << std::hex << Pixel(1270, 710);
    // Inside the hole's cell but outside its circle: veiled as well.
    const int corner_x = cx + int(sight.half_width) - 6, corner_y = cy - int(sight.half_height) + 6;
    EXPECT_TRUE(scenetest::ColourNear(Pixel(corner_x, corner_y), veiled, 3));
    testsupport::ExpectGolden("battle", "sight.png", Region(cx - 200, cy - 160, 400, 320), 400, 320);
}

TEST_F(HudOverlaysGlTest, AHeldSightDrawsNothingWhenFadedOut) {
    scope_t sight(nullptr, 0, false);
    DrawOver(sight);
    EXPECT_TRUE(scenetest::ColourNear(Pixel(10, 10), 0x808080, 1)) << "fade 0: no veil";
}

TEST_F(HudOverlaysGlTest, TheRadarDrawsItsRingsInTheirColour) {
    radar_t radar(nullptr);
    radar.set_mode(2);
    radar.texture.reset(); // no picture: the rings are plain quads of their colour
    radar.cycle_time = 0.0;
    radar.pings.push_back(radar_t::ping_t{{}, 0.5, D3DXVECTOR3(-50.0f, 0.0f, 50.0f), radar_t::style_of(8)});
    DrawOver(radar);
    ASSERT_EQ(radar.vertices.size(), 4u);
    const auto& v = radar.vertices;
    const int x = int((v[0].x + v[1].x) / 2), y = int((v[0].y + v[2].y) / 2);
    // Red at alpha trunc(192 - 160 / 4) = 152 over the grey.
    const double a = 152.0 / 255.0;
    const uint32_t expected = uint32_t(std::lround(255 * a + 128 * (1 - a))) << 16 |
                              uint32_t(std::lround(128 * (1 - a))) << 8 |
                              uint32_t(std::lround(128 * (1 - a)));
    EXPECT_TRUE(scenetest::ColourNear(Pixel(x, y), expected, 3))
        << std::hex << Pixel(x, y) << " at " << x << "," << y;
    EXPECT_TRUE(scenetest::ColourNear(Pixel(x - 30, y), 0x808080, 1));
}

} // namespace

namespace {

// The darkness on a lit surface: the stage's view blocks hold a white light and an ambient colour, the
// darkness adds its negative light and scales the ambient; the device sums them before it clamps.
class DarknessGlTest : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        core = pre_shared::make_pre_shared<scenetest::test_core>(5.0);
        layer = std::make_unique<core::has_3d_t>();
        layer->attach(*core);
        interface_t::make(handle, *layer, nullptr, &record);
        core::field_view_t& working = *layer->impl->view->working;
        layer->impl->view->loaded->ambient_colour() = 0xFF404040;
        working.ambient_colour() = 0xFF404040;
        D3DLIGHT9 white{};
        white.Type = D3DLIGHT_DIRECTIONAL;
        white.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
        white.Direction = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        working.lights()[0] = white;
        working.light_used()[0] = 1;
        saved_snapshot = core::view_snapshot;
        core::view_snapshot.yaw = 0.0f;
        core::view_snapshot.pitch = 0.0f;
        core::view_snapshot.distance = 10.0f;
    }
    void TearDown() override {
        core::view_snapshot = saved_snapshot;
        handle = interface_t();
        layer.reset();
        core.reset();
        GlDeviceTest::TearDown();
    }
    void Step(double dt) {
        inputter::state_t step;
        step.running = step.accepts_input = true;
        step.dt = step.running_dt = dt;
        core->advancers->sort_if_stale();
        core->advancers->for_each(step);
    }
    // A quad facing the viewer across the screen, lit by the view block's lights and ambient colour.
    void DrawLit() {
        struct vertex_t {
            float x, y, z, nx, ny, nz;
        };
        const vertex_t quad[4] = {
            {-1, -1, 5, 0, 0, -1}, {-1, 1, 5, 0, 0, -1}, {1, -1, 5, 0, 0, -1}, {1, 1, 5, 0, 0, -1}};
        D3DXMATRIX identity, projection;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixOrthoLH(&projection, 2.0f, 2.0f, 0.0f, 10.0f);
        d->SetTransform(D3DTS_WORLD, &identity);
        d->SetTransform(D3DTS_VIEW, &identity);
        d->SetTransform(D3DTS_PROJECTION, &projection);
        D3DMATERIAL9 material{};
        material.Diffuse = D3DCOLORVALUE{0.8f, 0.8f, 0.8f, 1.0f};
        material.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
        d->SetMaterial(&material);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetTexture(0, nullptr);
        d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        core::field_view_t& working = *layer->impl->view->working;
        working.ApplyAmbient();
        working.ApplyLights();
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        d->BeginScene();
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(vertex_t));
        d->EndScene();
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
    }

    std::shared_ptr<scenetest::test_core> core;
    std::unique_ptr<core::has_3d_t> layer;
    scene_record_t record;
    interface_t handle;
    core::view_snapshot_t saved_snapshot;
};

TEST_F(DarknessGlTest, ANegativeLightAndTheScaledAmbientDarkenALitSurface) {
    DrawLit();
    EXPECT_TRUE(scenetest::ColourNear(Pixel(640, 360), 0xFFFFFF, 1)) << "0.8 lit + 0.25 ambient, clamped";
    handle.implement->cockpit->set_darkness(1, 0.5f);
    for (int i = 0; i < 10; ++i)
        Step(0.1);
    ASSERT_EQ(handle.implement->cockpit->darkness_light().slot, 1);
    DrawLit();
    // 0.8 from the white light, 0.125 from the halved ambient, -0.5 from the darkness's ambient (its
    // diffuse part faces away from a surface that faces the camera): summed, then clamped.
    const int expected = int(std::lround(255.0 * (0.8 + 0x20 / 255.0 - 0.5)));
    EXPECT_TRUE(scenetest::ColourNear(Pixel(640, 360), uint32_t(expected) * 0x010101, 3))
        << std::hex << Pixel(640, 360);
    testsupport::ExpectGolden("battle", "darkness_lit.png", Region(600, 320, 80, 80), 80, 80);
}

} // namespace

} // namespace Overlays_gl_test
