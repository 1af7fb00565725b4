// The demo field in the real program window under Xvfb: a scene process loads the demo field and its
// environment record and draws it through the frame function, the field's models stepped a fixed tenth of a
// second per frame (so the wall in front of the target has faded to its minimum when the picture is taken);
// the screenshot, shrunk 8 x 8 by averaging, is compared with tests/graphics/golden/field_window.png
// (VELMORRA_UPDATE_GOLDEN=1 rewrites it; VELMORRA_KEEP_SCREENSHOT=<file> keeps the full frame).
#include "graphics/field/FieldMap.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/ProcessBody.h"
#include "app/Startup.h"
#include "app/WndProc.h"
#include "graphics/field/FieldMaterial.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/field/FieldScenePass.h"
#include "graphics/mesh/SkinningPool.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/d3dx9/d3dx9fieldfx.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"
#include "qlib/StaticInit.h"
#include "tests/support/app/WindowProgram.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace FieldDemo_window_test {

namespace {

constexpr int kWidth = 1280, kHeight = 720, kShrink = 8, kFramesBeforeShot = 6;

// The field as a scene's 3D layer draws it: the record's view, lights, ambient and fog, then the map.
struct field_scene {
    CFieldMap* map = nullptr;
    _FLDPERS record;
    bool loaded = false;
    int frames = 0;

    field_scene() {
        D3DXRegisterFieldEffects();
        InstallFieldModels();
        map = new CFieldMap();
        const LPCWSTR path = CreateFileName(21, u"demo01");
        std::unique_ptr<CXFileExtend> extend = CreateXFileExtend(path);
        loaded = map->Load(path, extend.get(), nullptr, 0, 0, 0x110) != nullptr &&
                 record.Load(u"mesh\\map\\demo01_env.txt");
    }
    ~field_scene() {
        if (map)
            map->Release();
        WaitSkinning();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
    }
    void step(CProcess*, bool, double) {}
    bool draw(CProcess*) {
        if (!loaded)
            return true;
        const auto& p = record.perspectiveValues;
        D3DApplication::Get()->SetPerspective(p.fov, float(kWidth) / float(kHeight), p.zn, p.zf);
        record.SetupView();
        record.ApplyLights();
        record.ApplyAmbient();
        record.ApplyFog();
        CModel::UpdateAll(map, 0.1); // fixed steps: the picture does not depend on the frame rate
        CFieldMap::Render(nullptr, &record, nullptr, map);
        ++frames;
        return true;
    }
    bool window_message(HWND, UINT, WPARAM, LPARAM) { return true; } // true: not handled here
};

using holder_t = quillon::process::immediate::process_t<field_scene>;
std::unique_ptr<holder_t> g_holder;
std::shared_ptr<field_scene> g_scene;
std::filesystem::path g_picture;
bool g_saved = false;

struct FieldStartup : IStartupServices {
    int ShowLauncher() override {
        g_screen.width = kWidth;
        g_screen.height = kHeight;
        return IDOK;
    }
    bool StartScripts() override {
        g_holder = std::make_unique<holder_t>("Field");
        g_holder->start({[] { return g_scene = std::make_shared<field_scene>(); }});
        return true;
    }
    void ShutdownGame() override {
        g_holder.reset();
        g_scene.reset();
        D3DTexture::ReleaseAll();
    }
};

void SaveFrame(void*) {
    if (g_saved || !g_scene || g_scene->frames < kFramesBeforeShot)
        return;
    g_saved = testsupport::SaveBackBuffer(g_picture);
}

class FieldWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::UseProgramHome(home.path(), VELMORRA_GAME_DIR); // the demo meshes and pictures
        quillon::StaticInitialise();
        g_picture = home.path() / "frame.png";
        g_saved = false;
    }
    testsupport::TempDir home;
};

TEST_F(FieldWindow, DemoFieldDrawsInTheProgramWindow) {
    FieldStartup startup;
    static bool loadFailed;
    loadFailed = false;
    const bool closed = testsupport::RunProgramUntil(startup, [] {
        loadFailed = g_scene && !g_scene->loaded;
        return loadFailed || g_saved;
    }, SaveFrame) && !loadFailed;
    ASSERT_FALSE(loadFailed) << "the demo field did not load (see the log above)";
    ASSERT_TRUE(closed) << "the program ended before a frame was saved";
    ASSERT_TRUE(g_saved);

    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        std::filesystem::copy_file(g_picture, keep, std::filesystem::copy_options::overwrite_existing);
    std::ifstream file(g_picture, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    d3dxpic::Picture pic;
    std::string error;
    ASSERT_TRUE(d3dxpic::DecodePicture(bytes.data(), bytes.size(), &pic, &error)) << error;
    ASSERT_EQ(pic.width, uint32_t(kWidth));
    ASSERT_EQ(pic.height, uint32_t(kHeight));
    std::vector<uint32_t> argb((size_t)pic.width * pic.height);
    ASSERT_TRUE(d3dxpic::ReadArgb(pic.format, pic.Level(0, 0),
                                  d3dxpic::RowPitch(*d3dxpic::FindPixelFormat(pic.format), pic.width),
                                  pic.width, pic.height, argb.data()));
    // Averaged 8 x 8 blocks: the comparison looks at the layout and colours, not at single rasterised edges.
    constexpr int w = kWidth / kShrink, h = kHeight / kShrink;
    std::vector<uint32_t> small((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t sum[3] = {};
            for (int dy = 0; dy < kShrink; ++dy)
                for (int dx = 0; dx < kShrink; ++dx) {
                    const uint32_t c = argb[(size_t)(y * kShrink + dy) * kWidth + x * kShrink + dx];
                    sum[0] += (c >> 16) & 0xFF, sum[1] += (c >> 8) & 0xFF, sum[2] += c & 0xFF;
                }
            constexpr uint32_t n = kShrink * kShrink;
            small[(size_t)y * w + x] = 0xFF000000 | (sum[0] / n) << 16 | (sum[1] / n) << 8 | sum[2] / n;
        }
    testsupport::ExpectGolden("graphics", "field_window.png", small, w, h, 32);
}

} // namespace

} // namespace FieldDemo_window_test
