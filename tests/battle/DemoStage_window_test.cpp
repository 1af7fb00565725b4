// The battle stage in the real program window under Xvfb: a scene core with a 3D layer showing the demo
// field, the demo beast (a model with faces) and the demo unit (a sprite) made from the demo's actor rows,
// first hidden, then standing, then hit. The screenshots show each body where it stands, and its motion
// changing.
#include "battle/interface/actor/actor_table.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/puppet/puppet_loader.h"

#include "app/D3DTexture.h"
#include "app/MainWindow.h"
#include "app/ProcessBody.h"
#include "app/Startup.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/field/FieldServices.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "graphics/text/XFileExtend.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/d3dx9/d3dx9fieldfx.h"
#include "qlib/FileName.h"
#include "qlib/StaticInit.h"
#include "scene/core.h"
#include "scene/has_3d.h"
#include "tests/support/app/WindowProgram.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

using namespace quillon;

constexpr int kWidth = 1280, kHeight = 720;

struct stage_core_t : core::core_t {
    stage_core_t(const std::shared_ptr<stage_core_t>& self, core::has_3d_t* layer)
        : core::core_t(self, layer, nullptr) {}
};

// The stage: the demo field, two bodies, and the scripted steps of the test.
struct stage_scene_t {
    core::has_3d_t layer;
    std::shared_ptr<stage_core_t> core = pre_shared::make_pre_shared<stage_core_t>(&layer);
    std::shared_ptr<puppet::load_accelerator_storage_t> loader =
        puppet::load_accelerator_storage_t::get_or_make();
    std::shared_ptr<puppet::puppet_t> beast, unit;
    std::shared_ptr<double> beast_fade, unit_fade;
    bool loaded = false;
    int frames = 0;

    stage_scene_t() {
        core->activate();
        loaded = layer.impl->load_field([](core::view_t& view, CFieldMap* field, std::vector<CModel*>&) {
            const std::u16string path = CreateFileName(21, u"demo01");
            std::unique_ptr<CXFileExtend> extend = CreateXFileExtend(path.c_str());
            auto* record = dynamic_cast<_FLDPERS*>(view.loaded.get());
            return field->Load(path.c_str(), extend.get(), nullptr, 0, 0, 0x110) != nullptr && record &&
                   record->Load(u"mesh\\map\\demo01_env.txt");
        });
        const std::optional<Interface::actorinf_t> model = Interface::actor_row(1),
                                                   sprite = Interface::actor_row(2);
        if (!model || !sprite) {
            loaded = false;
            return;
        }
        beast = Interface::make_actor_puppet(core.get(), *model, true, 6.0f, 1.0f, false, true).first;
        unit = Interface::make_actor_puppet(core.get(), *sprite, true, 40.0f, 1.0f, false, true).first;
        beast->impl->position = D3DXVECTOR3(-18, 0, 0);
        unit->impl->position = D3DXVECTOR3(18, 0, 0);
        beast_fade = beast->add_fade(0.0);
        unit_fade = unit->add_fade(0.0);
        for (auto* p : {beast.get(), unit.get()})
            p->update_now(0.0);
    }
    ~stage_scene_t() {
        beast.reset();
        unit.reset();
        core.reset();
    }
    void show() { *beast_fade = *unit_fade = 1.0; }
    void hit() {
        const double none = std::numeric_limits<double>::quiet_NaN();
        beast->play_once(basic_string_t<char>("DAMAGE"), 0, true, false, none);
        unit->play_once(basic_string_t<char>("DAMAGE"), 0, true, false, none);
    }
    void step(CProcess* body, bool hold, double dt) { core->step(body, hold, dt); }
    bool draw(CProcess* body) {
        core->draw(body);
        ++frames;
        return true;
    }
    bool window_message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        return core->window_message(hwnd, msg, wParam, lParam);
    }
};

using holder_t = process::immediate::process_t<stage_scene_t>;
std::unique_ptr<holder_t> g_holder;
std::shared_ptr<stage_scene_t> g_scene;
std::filesystem::path g_folder;
int g_shots = 0;
POINT g_beast{}, g_unit{};

struct StageStartup : IStartupServices {
    int ShowLauncher() override {
        g_screen.width = kWidth;
        g_screen.height = kHeight;
        return IDOK;
    }
    bool StartScripts() override {
        graphics::InstallFieldServices();
        D3DXRegisterFieldEffects();
        g_holder = std::make_unique<holder_t>("Battle");
        g_holder->start({[] { return g_scene = std::make_shared<stage_scene_t>(); }});
        return true;
    }
    void ShutdownGame() override {
        g_holder.reset();
        g_scene.reset();
        WaitSkinning();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
        D3DTexture::ReleaseAll();
    }
};

POINT Project(const D3DXVECTOR3& world) {
    const core::view_snapshot_t& s = core::view_snapshot;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR3 screen;
    D3DXVec3Project(&screen, &world, &s.viewport, (const D3DXMATRIX*)&s.projection,
                    (const D3DXMATRIX*)&s.view, &identity);
    return POINT{LONG(screen.x), LONG(screen.y)};
}

// Hidden bodies at frame 4, standing at frame 12 (they show from frame 6), hit at frame 20 (from frame 14).
void AfterDraw(void*) {
    if (!g_scene || !g_scene->loaded)
        return;
    const int f = g_scene->frames;
    if (f == 4 || f == 12 || f == 20) {
        if (testsupport::SaveBackBuffer(g_folder / ("shot" + std::to_string(g_shots) + ".png")))
            ++g_shots;
        g_beast = Project(g_scene->beast->impl->world_position + D3DXVECTOR3(0, 6, 0));
        g_unit = Project(g_scene->unit->impl->world_position + D3DXVECTOR3(0, 10, 0));
    }
    if (f == 6)
        g_scene->show();
    if (f == 14)
        g_scene->hit();
}

std::vector<uint32_t> Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    d3dxpic::Picture pic;
    std::string error;
    if (!d3dxpic::DecodePicture(bytes.data(), bytes.size(), &pic, &error) || pic.width != kWidth ||
        pic.height != kHeight)
        return {};
    std::vector<uint32_t> argb(size_t(kWidth) * kHeight);
    d3dxpic::ReadArgb(pic.format, pic.Level(0, 0),
                      d3dxpic::RowPitch(*d3dxpic::FindPixelFormat(pic.format), pic.width), pic.width,
                      pic.height, argb.data());
    return argb;
}

// Pixels that differ clearly between two shots in a box around a screen point.
int Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, POINT at, int half) {
    int n = 0;
    for (int y = std::max(0, int(at.y) - half); y < std::min(kHeight, int(at.y) + half); ++y)
        for (int x = std::max(0, int(at.x) - half); x < std::min(kWidth, int(at.x) + half); ++x) {
            const uint32_t p = a[size_t(y) * kWidth + x], q = b[size_t(y) * kWidth + x];
            int d = 0;
            for (int shift : {0, 8, 16})
                d += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
            n += d > 24;
        }
    return n;
}

TEST(DemoStage, ModelAndSpriteBodiesStandAndGetHitOnTheDemoField) {
    testsupport::TempDir home;
    testsupport::UseProgramHome(home.path(), VELMORRA_GAME_DIR);
    quillon::StaticInitialise();
    g_folder = home.path();
    g_shots = 0;
    StageStartup startup;
    static bool failed;
    failed = false;
    const bool closed = testsupport::RunProgramUntil(
        startup,
        [] {
            failed = g_scene && !g_scene->loaded;
            return failed || g_shots == 3;
        },
        AfterDraw);
    const std::string log = testsupport::ReadLogInFolder(home.path());
    ASSERT_FALSE(failed) << "the demo field or the actor rows did not load\n" << log;
    ASSERT_TRUE(closed) << log;
    const std::vector<uint32_t> hidden = Read(home.path() / "shot0.png"),
                                standing = Read(home.path() / "shot1.png"),
                                hit = Read(home.path() / "shot2.png");
    ASSERT_FALSE(hidden.empty() || standing.empty() || hit.empty());
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        for (int i = 0; i < 3; ++i)
            std::filesystem::copy_file(home.path() / ("shot" + std::to_string(i) + ".png"),
                                       std::string(keep) + std::to_string(i) + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
    EXPECT_GT(Changed(hidden, standing, g_beast, 60), 400)
        << "the beast stands at " << g_beast.x << "," << g_beast.y;
    EXPECT_GT(Changed(hidden, standing, g_unit, 40), 100)
        << "the unit stands at " << g_unit.x << "," << g_unit.y;
    EXPECT_GT(Changed(standing, hit, g_beast, 60), 50) << "the beast leans back when hit";
    EXPECT_GT(Changed(standing, hit, g_unit, 40), 50) << "the unit shows its hit frame";
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
}

} // namespace
