// Graphic state objects and render-state guards against the recording fake device: every scope restores
// what it changed, failed reads change nothing, blend captures find their presets, filters are chosen from
// the transform.
#include "app/Settings.h"
#include "scene/graphic_scopes.h"
#include "tests/support/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace graphic_state_test {

namespace {

using namespace quillon::graphic;
using scenetest::DeviceSnapshot;
using scenetest::RefCount;

class GraphicState : public scenetest::FakeDeviceTest {
  public:
    void SetUp() override {
        FakeDeviceTest::SetUp();
        auto& d = device();
        // A device in a state unlike any the scopes set.
        for (DWORD rs : {D3DRS_CULLMODE, D3DRS_ZFUNC, D3DRS_ALPHAFUNC, D3DRS_SRCBLEND, D3DRS_DESTBLEND})
            d.renderStates[rs] = 7;
        d.renderStates[D3DRS_LIGHTING] = TRUE;
        d.renderStates[D3DRS_FOGENABLE] = TRUE;
        d.renderStates[D3DRS_AMBIENT] = 0xFF202020;
        d.renderStates[D3DRS_ALPHAREF] = 0x40;
        d.renderStates[D3DRS_TEXTUREFACTOR] = 0x12345678;
        d.renderStates[D3DRS_SEPARATEALPHABLENDENABLE] = TRUE;
        d.samplerStates[{0, D3DSAMP_MINFILTER}] = D3DTEXF_ANISOTROPIC;
        d.samplerStates[{0, D3DSAMP_ADDRESSU}] = D3DTADDRESS_MIRROR;
        d.samplerStates[{1, D3DSAMP_MAXANISOTROPY}] = 8;
        d.stageStates[{0, D3DTSS_COLOROP}] = D3DTOP_MODULATE;
        d.stageStates[{1, D3DTSS_COLOROP}] = D3DTOP_ADD;
        d.stageStates[{2, D3DTSS_ALPHAOP}] = D3DTOP_SELECTARG2;
        d.fvf = 0x152;
        D3DXMATRIX world;
        D3DXMatrixTranslation(&world, 3.0f, 4.0f, 5.0f);
        d.transforms[D3DTS_WORLD] = world;
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_POINT;
        light.Range = 42.0f;
        d.lights[0] = light;
        d.lightEnabled[0] = TRUE;
        ASSERT_EQ(d.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
        ASSERT_EQ(d.CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), S_OK);
        ASSERT_EQ(d.CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), S_OK);
        d.SetTexture(0, texture);
        d.SetStreamSource(0, vertices, 0, 16);
        d.SetIndices(indices);
        d.ClearCalls();
    }
    void TearDown() override {
        device().SetTexture(0, nullptr);
        device().SetStreamSource(0, nullptr, 0, 0);
        device().SetIndices(nullptr);
        texture->Release();
        vertices->Release();
        indices->Release();
        FakeDeviceTest::TearDown();
    }
    DWORD rs(D3DRENDERSTATETYPE state) { return device().renderStates[state]; }
    DWORD sampler(DWORD s, D3DSAMPLERSTATETYPE t) { return device().samplerStates[{s, t}]; }
    DWORD stage(DWORD s, D3DTEXTURESTAGESTATETYPE t) { return device().stageStates[{s, t}]; }

    IDirect3DTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
};

struct ScopeCase {
    const char* name;
    std::function<void(GraphicState&)> inside;
};

TEST_F(GraphicState, EveryScopeLeavesStatesBindingsLightsAndCountsAsBefore) {
    const ScopeCase cases[] = {
        {"flat_state_t",
         [](GraphicState& t) {
             flat_state_t flat;
             EXPECT_EQ(t.device().fvf, 0x44u);
             EXPECT_EQ(t.device().textures[0], nullptr);
             EXPECT_EQ(t.rs(D3DRS_ZENABLE), (DWORD)FALSE);
             EXPECT_EQ(t.rs(D3DRS_CULLMODE), (DWORD)D3DCULL_CCW);
             EXPECT_EQ(t.sampler(0, D3DSAMP_MINFILTER), (DWORD)D3DTEXF_POINT) << "interface scale 1.0";
             EXPECT_EQ(t.sampler(0, D3DSAMP_ADDRESSU), (DWORD)D3DTADDRESS_CLAMP);
             EXPECT_EQ(t.sampler(1, D3DSAMP_ADDRESSU), (DWORD)D3DTADDRESS_WRAP);
             EXPECT_EQ(t.rs(D3DRS_TEXTUREFACTOR), 0xFFFFFFFFu) << "blend-ex preset 1";
             EXPECT_EQ(t.rs(D3DRS_SEPARATEALPHABLENDENABLE), (DWORD)FALSE);
         }},
        {"scene_state_t",
         [](GraphicState& t) {
             scene_state_t scene;
             EXPECT_EQ(t.rs(D3DRS_LIGHTING), (DWORD)TRUE);
             EXPECT_EQ(t.rs(D3DRS_ZENABLE), (DWORD)TRUE);
             EXPECT_EQ(t.rs(D3DRS_FOGENABLE), (DWORD)TRUE) << "fog is only saved";
             EXPECT_EQ(t.sampler(0, D3DSAMP_MINFILTER), (DWORD)D3DTEXF_LINEAR) << "TextureFilterMin 1";
             EXPECT_EQ(t.sampler(1, D3DSAMP_MINFILTER), (DWORD)D3DTEXF_POINT);
             EXPECT_EQ(t.rs(D3DRS_SEPARATEALPHABLENDENABLE), (DWORD)TRUE) << "the extended blend is captured";
             D3DLIGHT9 changed{};
             t.device().SetLight(0, &changed);
             t.device().LightEnable(0, FALSE);
         }},
        {"auto_invert_texture01_t",
         [](GraphicState& t) {
             auto_invert_texture01_t invert;
             EXPECT_EQ(t.stage(0, D3DTSS_COLOROP), (DWORD)D3DTOP_SUBTRACT);
             EXPECT_EQ(t.stage(0, D3DTSS_CONSTANT), 0xFFFFFFFFu);
             EXPECT_EQ(t.stage(2, D3DTSS_ALPHAOP), (DWORD)D3DTOP_DISABLE);
             EXPECT_FALSE(shader_enabled);
         }},
        {"nested filter_scope_t",
         [](GraphicState& t) {
             filter_scope_t outer(D3DTEXF_LINEAR);
             {
                 filter_scope_t inner(D3DTEXF_POINT);
                 EXPECT_EQ(t.sampler(0, D3DSAMP_MAGFILTER), (DWORD)D3DTEXF_POINT);
             }
             EXPECT_EQ(t.sampler(0, D3DSAMP_MAGFILTER), (DWORD)D3DTEXF_LINEAR);
         }},
        {"world_transform_saver_t",
         [](GraphicState& t) {
             world_transform_saver_t saver;
             EXPECT_EQ(std::memcmp(&t.device().transforms[D3DTS_WORLD], identity_data(), 64), 0);
             EXPECT_EQ(std::memcmp(&D3DApplication::Get()->world, identity_data(), 64), 0);
         }},
        {"everything nested",
         [](GraphicState& t) {
             scene_state_t scene;
             flat_state_t flat;
             auto_invert_texture01_t invert;
             world_transform_saver_t world;
             blend_saver_t blend;
             apply_blend_preset(6);
             EXPECT_EQ(t.rs(D3DRS_BLENDOP), (DWORD)D3DBLENDOP_REVSUBTRACT);
         }},
    };
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceSnapshot before(device());
        const ULONG textureRefs = RefCount(texture), vertexRefs = RefCount(vertices),
                    indexRefs = RefCount(indices);
        shader_enabled = true;
        c.inside(*this);
        EXPECT_TRUE(DeviceSnapshot(device()) == before);
        EXPECT_EQ(RefCount(texture), textureRefs);
        EXPECT_EQ(RefCount(vertices), vertexRefs);
        EXPECT_EQ(RefCount(indices), indexRefs);
        EXPECT_TRUE(shader_enabled);
        EXPECT_EQ(device().textures[0], texture);
    }
}

struct FailCase {
    const char* failing;
    const char* untouched;
    std::function<void()> scope;
};

TEST_F(GraphicState, AFailedReadNeitherSetsNorRestores) {
    const FailCase cases[] = {
        // (A composite scope still applies its blend-ex preset: captures report success whatever they read.)
        {"GetRenderState", "SetRenderState(", [] { render_state_saver_t s(D3DRS_ZENABLE, TRUE); }},
        {"GetSamplerState", "SetSamplerState(", [] { flat_state_t s; }},
        {"GetFVF", "SetFVF(", [] { flat_state_t s; }},
        {"GetTexture", "SetTexture(", [] { scene_state_t s; }},
        {"GetStreamSource", "SetStreamSource(", [] { scene_state_t s; }},
        {"GetIndices", "SetIndices(", [] { flat_state_t s; }},
        {"GetLight", "SetLight(", [] { scene_state_t s; }},
        {"GetLightEnable", "LightEnable(", [] { scene_state_t s; }},
        {"GetTextureStageState", "SetTextureStageState(", [] { auto_invert_texture01_t s; }},
        {"GetTransform", "SetTransform(", [] { world_transform_saver_t s; }},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.failing);
        device().Fail(c.failing, E_FAIL);
        device().ClearCalls();
        c.scope();
        EXPECT_EQ(device().Count(c.untouched), 0u);
        device().Fail(c.failing, D3D_OK);
    }
}

TEST_F(GraphicState, AtAnyOtherInterfaceScaleTheFlatStateFiltersLinearly) {
    D3DApplication::Get()->presentParameters.BackBufferWidth = 1920;
    D3DApplication::Get()->presentParameters.BackBufferHeight = 1080;
    reset_default_2d_filter();
    flat_state_t flat;
    EXPECT_EQ(sampler(0, D3DSAMP_MINFILTER), (DWORD)D3DTEXF_LINEAR);
    EXPECT_EQ(sampler(0, D3DSAMP_MAGFILTER), (DWORD)D3DTEXF_LINEAR);
}

TEST_F(GraphicState, TheSceneStateTakesTheConfiguredTextureFilters) {
    const struct {
        DWORD min, mag, minFilter, magFilter, anisotropy;
    } cases[] = {
        {0, 0, D3DTEXF_POINT, D3DTEXF_POINT, 1},
        {1, 0, D3DTEXF_LINEAR, D3DTEXF_POINT, 1},
        {2, 1, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, 2},
        {3, 4, D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC, 8},
    };
    const GameSettings saved = g_settings;
    for (const auto& c : cases) {
        g_settings.textureFilterMin = c.min;
        g_settings.textureFilterMag = c.mag;
        scene_state_t scene;
        EXPECT_EQ(sampler(0, D3DSAMP_MINFILTER), c.minFilter) << c.min << "/" << c.mag;
        EXPECT_EQ(sampler(0, D3DSAMP_MAGFILTER), c.magFilter) << c.min << "/" << c.mag;
        EXPECT_EQ(sampler(0, D3DSAMP_MAXANISOTROPY), c.anisotropy) << c.min << "/" << c.mag;
    }
    g_settings = saved;
}

TEST_F(GraphicState, BlendCapturesFindPresetsFromOneUpwards) {
    const struct {
        DWORD src, dest, op;
        int preset;
    } cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 1},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, 2},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 6},
        {D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, -1},
    };
    for (const auto& c : cases) {
        device().renderStates[D3DRS_SRCBLEND] = c.src;
        device().renderStates[D3DRS_DESTBLEND] = c.dest;
        device().renderStates[D3DRS_BLENDOP] = c.op;
        std::shared_ptr<raw_blend_t> slot;
        EXPECT_TRUE(push_blend(slot));
        EXPECT_EQ(slot->preset, c.preset);
        if (c.preset > 0)
            EXPECT_EQ(slot, blend_presets()[c.preset]) << "a preset is shared, not copied";
        else
            EXPECT_EQ(slot->src_blend, c.src);
    }
}

TEST_F(GraphicState, BlendExCapturesCompareTheSeparateAlphaByteAndFifteenWords) {
    for (int preset = 1; preset < 6; ++preset) {
        blend_ex_presets()[preset]->apply();
        std::shared_ptr<raw_blend_ex_t> slot;
        raw_blend_ex_t::capture(slot);
        EXPECT_EQ(slot, blend_ex_presets()[preset]);
    }
    blend_ex_presets()[0]->apply();
    std::shared_ptr<raw_blend_ex_t> slot;
    raw_blend_ex_t::capture(slot);
    EXPECT_EQ(slot->preset, 1) << "preset 0 is never matched";

    blend_ex_presets()[2]->apply();
    device().renderStates[D3DRS_SEPARATEALPHABLENDENABLE] = TRUE;
    raw_blend_ex_t::capture(slot);
    EXPECT_EQ(slot->preset, -1);
    EXPECT_EQ(slot->separate_alpha, (DWORD)TRUE);
    EXPECT_EQ(slot->dest_blend, (DWORD)D3DBLEND_ONE);
    // Only the low byte of the first word counts.
    device().renderStates[D3DRS_SEPARATEALPHABLENDENABLE] = 0x100;
    raw_blend_ex_t::capture(slot);
    EXPECT_EQ(slot->preset, 2);
}

TEST_F(GraphicState, ChooseFilterFollowsTheTransform) {
    auto rotation = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixRotationZ(rotation.get(), 1.5707964f);
    auto scale = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixScaling(scale.get(), 1.0001f, 1.0f, 1.0f);
    auto identity_copy = std::make_shared<D3DXMATRIXA16>(*identity_matrix());
    auto full_turn = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixRotationZ(full_turn.get(), 0.0f);
    const struct {
        const char* name;
        DWORD explicit_filter, parent;
        matrix_ptr matrix;
        DWORD chosen;
    } cases[] = {
        {"translation", 0, D3DTEXF_POINT, make_translation(10.0f, -3.0f), D3DTEXF_POINT},
        {"rotation 90", 0, D3DTEXF_POINT, rotation, D3DTEXF_LINEAR},
        {"scale 1.0001", 0, D3DTEXF_POINT, scale, D3DTEXF_LINEAR},
        {"explicit wins", D3DTEXF_POINT, D3DTEXF_POINT, scale, D3DTEXF_POINT},
        {"explicit over a linear parent", D3DTEXF_POINT, D3DTEXF_LINEAR, rotation, D3DTEXF_POINT},
        {"linear parent inherited", 0, D3DTEXF_LINEAR, make_translation(1.0f, 0.0f), D3DTEXF_LINEAR},
        {"shared identity", 0, 0, identity_matrix(), D3DTEXF_POINT},
        {"identity by value", 0, D3DTEXF_POINT, identity_copy, D3DTEXF_POINT},
    };
    for (const auto& c : cases) {
        matrix_ptr m = c.matrix;
        auto chosen = choose_filter(c.explicit_filter, c.parent, m);
        EXPECT_EQ(chosen.first, c.parent) << c.name;
        EXPECT_EQ(chosen.second, c.chosen) << c.name;
    }
    matrix_ptr m = identity_copy;
    choose_filter(0, D3DTEXF_POINT, m);
    EXPECT_EQ(m, identity_matrix()) << "an identity by value becomes the shared identity";
}

TEST_F(GraphicState, TransformOriginPutsTheDefaultEyeAbove) {
    D3DXVECTOR3 eye = transform_origin(0.0f, 0.7853982f, -141.42136f);
    EXPECT_NEAR(eye.x, 0.0f, 1e-3);
    EXPECT_NEAR(eye.y, 100.0f, 1e-3);
    EXPECT_NEAR(eye.z, -100.0f, 1e-3);
    D3DXVECTOR3 side = transform_origin(1.5707964f, 0.0f, -10.0f);
    EXPECT_NEAR(side.x, -10.0f, 1e-4) << "yaw turns the offset about the vertical axis";
    EXPECT_NEAR(side.z, 0.0f, 1e-4);
    D3DXVECTOR3 none = transform_origin(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(none, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

TEST_F(GraphicState, CopyOnWriteCopiesSharedRecordsOnly) {
    std::shared_ptr<raw_camera_t> camera = default_camera();
    raw_camera_t* mine = unique_camera(camera);
    EXPECT_NE(mine, default_camera().get()) << "the static default is never handed out for writing";
    EXPECT_EQ(mine->distance, default_camera()->distance);
    EXPECT_EQ(unique_camera(camera), mine) << "an exclusive record is returned as it is";
    std::shared_ptr<_FLDPERS> empty;
    _FLDPERS* fresh = unique_perspective(empty);
    EXPECT_EQ(fresh->fov, 0.0f);
    matrix_ptr m = identity_matrix();
    EXPECT_NE(unique_matrix(m), identity_matrix().get());
}

TEST_F(GraphicState, SharedDefaultsHoldTheirValues) {
    EXPECT_EQ(make_translation(0.0f, 0.0f), identity_matrix());
    EXPECT_EQ(make_translation(1.0f, 0.0f)->_41, 1.0f);
    EXPECT_EQ(default_light()->Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(default_light()->Direction.y, 1.0f);
    EXPECT_EQ(default_material()->Diffuse.a, 1.0f);
    EXPECT_EQ(default_perspective()->zf, 2000.0f);
    D3DXVECTOR3 eye(0.0f, 100.0f, -100.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR((&view._11)[i], (&default_view_matrix()->_11)[i], 1e-4);
    EXPECT_EQ(screen_viewport()->Width, 1280u);
    EXPECT_EQ(cached_screen_viewport(), screen_viewport());
    EXPECT_EQ(default_blend_ex()->preset, 1);
    EXPECT_TRUE(default_blend_ex()->same_states(*blend_ex_presets()[1]));
}

struct counting_texture : texture_t {
    void acquire() override { ++acquired; }
    int acquired = 0;
};

TEST_F(GraphicState, ATextureThatCannotBeLoadedIsBoundAsNoneAndNotTriedAgain) {
    auto holder = std::make_shared<counting_texture>();
    std::shared_ptr<texture_t> as_base = holder;
    texture_stage_t(0).set(&as_base);
    texture_stage_t(0).set(&as_base);
    EXPECT_EQ(holder->acquired, 1);
    EXPECT_EQ(holder->state, -1);
    EXPECT_EQ(device().textures[0], nullptr);
    {
        texture_stage_scope_t scope(&as_base);
        EXPECT_EQ(device().textures[0], nullptr);
    }
    EXPECT_EQ(holder->acquired, 1);
}

TEST_F(GraphicState, ATextureStageScopeOverAnEmptyStageReleasesNothing) {
    device().SetTexture(0, nullptr);
    const ULONG refs = RefCount(texture);
    { texture_stage_scope_t scope; }
    EXPECT_EQ(device().textures[0], nullptr);
    EXPECT_EQ(RefCount(texture), refs);
}

TEST(CopyStrided, CopiesTruncatesPadsAndHandlesOverlap) {
    const uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        uint8_t dst[8] = {};
        copy_strided(dst, src, 4, 2, 2, 2);
        EXPECT_EQ(std::vector<uint8_t>(dst, dst + 8), std::vector<uint8_t>(src, src + 8)) << "one block";
    }
    {
        uint8_t dst[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        copy_strided(dst, src, 2, 4, 2, 3); // 2 source bytes per element, one zeroed, one left alone
        EXPECT_EQ(std::vector<uint8_t>(dst, dst + 8), (std::vector<uint8_t>{1, 2, 0, 9, 3, 4, 0, 9}));
    }
    {
        uint8_t dst[4] = {};
        copy_strided(dst, src, 2, 2, 4, 2); // every second pair
        EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{1, 2, 5, 6}));
    }
    {
        // Spreading in place: the destination overlaps the source ahead of it.
        uint8_t buffer[12] = {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0};
        copy_strided(buffer + 2, buffer, 3, 3, 2, 2);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 12),
                  (std::vector<uint8_t>{1, 2, 1, 2, 5, 3, 4, 0, 5, 6, 0, 0}));
        uint8_t same[4] = {1, 2, 3, 4};
        copy_strided(same, same, 2, 2, 1, 2); // the same array: nothing
        EXPECT_EQ(std::vector<uint8_t>(same, same + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    }
    {
        uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        copy_strided(buffer + 2, buffer, 3, 2, 2, 2); // overlapping block copy
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), (std::vector<uint8_t>{1, 2, 1, 2, 3, 4, 5, 6}));
    }
}

} // namespace

} // namespace graphic_state_test
