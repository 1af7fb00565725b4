// The demo field drawn on the headless device: targets made for its reflection, glare and shadows, the
// landscape background, the water's reflection and the fading wall, against a small reference picture; a
// start hook that refuses leaves only the background; a wall between camera and target fades and comes back.
#include "graphics/field/FieldMap.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "app/Startup.h"
#include "graphics/field/FieldMaterial.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/field/FieldScenePass.h"
#include "graphics/mesh/SkinningPool.h"
#include "platform/d3dx9/d3dx9fieldfx.h"
#include "qlib/FileName.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace FieldRender_gl_test {

namespace {

constexpr uint32_t kWidth = 160, kHeight = 90;

class FieldRenderGlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VELMORRA_PROGRAM_DIR", VELMORRA_GAME_DIR,
               1); // the folder's destructor puts the old value back
        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, kWidth, kHeight, nullptr, true, true);
        DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_EQ(app()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK)
            << "headless OpenGL unavailable";
        D3DXRegisterFieldEffects();
        InstallFieldModels();
        map = new CFieldMap();
        const LPCWSTR path = CreateFileName(21, u"demo01");
        std::unique_ptr<CXFileExtend> extend = CreateXFileExtend(path);
        ASSERT_NE(map->Load(path, extend.get(), nullptr, 0, 0, 0x110), nullptr) << log.text();
        ASSERT_TRUE(record.Load(u"mesh\\map\\demo01_env.txt")) << log.text();
    }
    void TearDown() override {
        SetFieldFadeLevel(1.0f);
        if (map)
            map->Release();
        WaitSkinning();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
        D3DTexture::ReleaseAll();
        D3DApplication::Release();
    }
    static D3DApplication* app() { return D3DApplication::Get(); }

    // One frame as the 3D layer draws it: the record's view, lights, ambient and fog, the models stepped.
    void Frame(double dt = 0.1) {
        const auto& p = record.perspectiveValues;
        app()->SetPerspective(p.fov, float(kWidth) / float(kHeight), p.zn, p.zf);
        record.SetupView();
        record.ApplyLights();
        record.ApplyAmbient();
        record.ApplyFog();
        CModel::UpdateAll(map, dt);
        IDirect3DDevice9* device = app()->device;
        device->BeginScene();
        CFieldMap::Render(nullptr, &record, nullptr, map);
        device->EndScene();
    }
    std::vector<uint32_t> ReadBack() {
        std::vector<uint32_t> pixels(kWidth * kHeight);
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(app()->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        for (uint32_t y = 0; y < kHeight; ++y)
            std::memcpy(&pixels[y * kWidth], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        kWidth * 4);
        back->UnlockRect();
        back->Release();
        return pixels;
    }

    testsupport::ProgramFolder folder;
    testsupport::LogCapture log;
    CFieldMap* map = nullptr;
    _FLDPERS record;
};

TEST_F(FieldRenderGlTest, DemoFieldWithReflectionGlareAndShadows) {
    Frame();
    const FieldRenderState& state = FieldState();
    // 160 x 90: base 256, so the reflection is 64, the under-water view 128 and the glare 32.
    ASSERT_TRUE(state.reflect);
    EXPECT_EQ(state.reflect->width(), 64u);
    ASSERT_TRUE(state.glare);
    EXPECT_EQ(state.glare->width(), 32u);
    ASSERT_TRUE(state.scene);
    EXPECT_EQ(state.scene->width(), kWidth);
    EXPECT_TRUE(state.sky);
    EXPECT_TRUE(state.shadowMap);
    EXPECT_FALSE(state.under); // no normal map: no under-water view
    const std::vector<uint32_t> pixels = ReadBack();
    testsupport::ExpectGolden("graphics", "field_demo.png", pixels, kWidth, kHeight, 32);
}

TEST_F(FieldRenderGlTest, RefusingStartHookLeavesTheBackground) {
    // Every call, the closing one included, carries the installed context.
    static int calls = 0, strayContexts = 0;
    FieldState().hook = [](int32_t point, uint32_t, void* context) {
        ++calls;
        strayContexts += context != &calls;
        return point != kFieldHookStart;
    };
    FieldState().hookContext = &calls;
    Frame();
    EXPECT_EQ(strayContexts, 0);
    EXPECT_GE(calls, 2);
    const std::vector<uint32_t> refused = ReadBack();
    FieldState().hook = nullptr;
    Frame();
    const std::vector<uint32_t> drawn = ReadBack();
    size_t differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        differing += (refused[i] & 0xFFFFFF) != (drawn[i] & 0xFFFFFF);
    EXPECT_GT(differing, drawn.size() / 10) << "the field's models must change a good part of the picture";
}

TEST_F(FieldRenderGlTest, WallFadesWhileItHidesTheTargetAndComesBack) {
    CModelSubset* wall = static_cast<D3DMesh*>(map->model->object->root->pMeshContainer)->subsets[2];
    SFieldMaterialExtend* ext = FieldExtendOf(wall);
    ASSERT_NE(ext, nullptr);
    // The camera looks at a point behind the wall (the wall stands at z = -20, the camera in front).
    record.cameraValues.x = 0, record.cameraValues.y = 10, record.cameraValues.z = 0;
    record.cameraValues.yaw = 0, record.cameraValues.pitch = 0.2f, record.cameraValues.distance = 120;
    Frame(0.0);
    for (int i = 0; i < 3; ++i)
        Frame(0.1);
    EXPECT_NEAR(ext->fadeAlpha, 0.4f, 1e-5f); // 1 -> 0.4 in 0.3 s, held at the minimum
    EXPECT_EQ(wall->kind, 9);
    record.cameraValues.z = -80; // the target in front of the wall: nothing hides it
    for (int i = 0; i < 3; ++i)
        Frame(0.1);
    EXPECT_FLOAT_EQ(ext->fadeAlpha, 1.0f);
    EXPECT_EQ(wall->kind, ext->blend);
}

// A model left unchanged for some frames and then moved into view, hidden, shown, moved away, or made anew,
// is drawn where it is in the very next frame: each picture is the field alone or the field with the model
// in view, as a first frame draws them.
TEST_F(FieldRenderGlTest, AModelChangedAfterStillFramesIsDrawnWhereItIsTheNextFrame) {
    // Pixels of the two pictures that differ by more than a rounding step in a colour channel.
    const auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        size_t n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > 2) {
                    ++n;
                    break;
                }
        return n;
    };
    record.cameraValues.x = 0, record.cameraValues.y = 10, record.cameraValues.z = -80;
    record.cameraValues.yaw = 0, record.cameraValues.pitch = 0.2f, record.cameraValues.distance = 120;
    D3DXMATRIX inView, away, scale, place;
    D3DXMatrixScaling(&scale, 8, 8, 8);
    D3DXMatrixTranslation(&place, 0, 10, -80);
    inView = scale * place;
    D3DXMatrixTranslation(&away, 100000, 10, -80);
    const auto load = [&] {
        FieldLoadRecord loadRecord;
        CModel* model =
            FieldModels().LoadModel(CreateFileName(20, u"obj\\crush_break"), loadRecord, 0, 0, 0x110);
        EXPECT_NE(model, nullptr) << log.text();
        return model;
    };
    CModel* model = load();
    ASSERT_NE(model, nullptr);
    model->SetMatrix(away);
    Frame(0.0);
    const std::vector<uint32_t> alone = ReadBack();
    model->SetMatrix(inView);
    Frame(0.0);
    const std::vector<uint32_t> shown = ReadBack();
    ASSERT_GT(differing(alone, shown), size_t(200)) << "the model must take a good part of the picture";

    struct Step {
        const char* what;
        std::function<void()> change;
        bool inView;
    };
    const Step steps[] = {
        {"moved away", [&] { model->SetMatrix(away); }, false},
        {"moved back into view", [&] { model->SetMatrix(inView); }, true},
        {"hidden", [&] { model->flags &= uint8_t(~CModel::kDrawn); }, false},
        {"shown", [&] { model->flags |= CModel::kDrawn; }, true},
        {"placed away by its world matrix alone", [&] { model->world = away; }, false},
        {"released", [&] { FieldModels().ReleaseModel(std::exchange(model, nullptr)); }, false},
        {"made anew in view", [&] { (model = load())->SetMatrix(inView); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (int still = 0; still < 3; ++still)
            Frame(0.0);
        step.change();
        Frame(0.0);
        const std::vector<uint32_t> now = ReadBack();
        EXPECT_LT(differing(now, step.inView ? shown : alone), now.size() / 200);
    }
    FieldModels().ReleaseModel(model);
}

// The effects' field level darkens the whole field as it is drawn, the record's own brightness kept as it is.
TEST_F(FieldRenderGlTest, TheFieldIsDrawnDarkerAtALowerFieldLevel) {
    const auto total = [](const std::vector<uint32_t>& pixels) {
        long sum = 0;
        for (uint32_t p : pixels)
            sum += long((p >> 16) & 0xFF) + long((p >> 8) & 0xFF) + long(p & 0xFF);
        return sum;
    };
    Frame(0.0);
    const std::vector<uint32_t> lit = ReadBack();
    SetFieldFadeLevel(0.0f);
    Frame(0.0);
    const std::vector<uint32_t> dark = ReadBack();
    EXPECT_EQ(record.brightness, 1.0f);
    EXPECT_LT(total(dark) * 2, total(lit)) << "not even half as bright";
    int brighter = 0;
    for (size_t i = 0; i < lit.size(); ++i)
        brighter += (dark[i] & 0xFF) > (lit[i] & 0xFF) + 8;
    EXPECT_LT(brighter, int(lit.size() / 50));
    SetFieldFadeLevel(1.0f);
    Frame(0.0);
    EXPECT_NEAR(double(total(ReadBack())), double(total(lit)), 0.02 * double(total(lit))) << "lit again";
}

} // namespace

} // namespace FieldRender_gl_test
