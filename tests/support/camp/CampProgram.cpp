#include "tests/support/camp/CampProgram.h"

#include "app/MainLoop.h"
#include "app/Startup.h"
#include "app/WndProc.h"
#include "battle/api/BattleServices.h"
#include "battle/stratum/floor_t.h"
#include "camp/camp_entries.h"
#include "data/SaveSlots.h"
#include "effects/catalog/CatalogEffects.h"
#include "graphics/FrameServices.h"
#include "graphics/field/FieldServices.h"
#include "graphics/mesh/D3DObject.h"
#include "menus/SystemMenu.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/win32/registry.h"
#include "qlib/RegistrySettings.h"
#include "qlib/StaticInit.h"
#include "scene/graphic_scopes.h"
#include "script/ScriptServices.h"
#include "script/api/ScriptApi.h"
#include "script/live2d/LAppContext.h"
#include "script/live2d/Live2DServices.h"
#include "tests/support/platform/SdlEvents.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/qlib/LogFile.h"
#include "ui/FrameServices.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace camprun {

int g_step = 0;
int g_ticks = 0;

namespace {

uint32_t g_frameAtStep = 0;
int g_stalledAtStep = -1;

class CampRunStartup : public IStartupServices {
  public:
    void ReadMessageFontSetting() override { script::ReadMessageFontSetting(); }
    void SetupScripts() override { script::SetupScripts(); }
    bool StartScripts() override { return script::StartScripts(); }
    void ShutdownGame() override { script::ShutdownGame(); }
    void CloseScripts() override { script::CloseScripts(); }
    void StartLive2D() override { live2d::StartLive2D(); }
    void StopLive2D() override { live2d::StopLive2D(); }
    void ReadSaveSlotList() override { quillon::data::RestoreInterruptSave(); }
};

CampRunStartup g_startup;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace

void InstallCampRunServices() {
    graphics::InstallFrameServices();
    InstallMeshServices();
    ui::InstallFrameServices();
    menus::InstallSystemMenus();
    quillon::graphic::install_shader_switch();
    InstallEffectCatalog();
    InstallScriptApi();
    script::InstallScriptServices();
    live2d::InstallSceneModelServices();
    SetStartupServices(&g_startup);
    graphics::InstallFieldServices();
    quillon::battle::install_battle_services();
    quillon::camp::install_camp_services();
    quillon::stratum::install_floor_services();
}

void CampProgramTest::SetUp() {
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("VELMORRA_PROGRAM_DIR", (home.path() / "game").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::ResetRegistryForTesting();
    const char* source = std::getenv("VELMORRA_TEST_SOURCE");
    ASSERT_NE(source, nullptr);
    fs::create_directories(home.path() / "game");
    for (const auto& entry : fs::directory_iterator(VELMORRA_GAME_DIR))
        if (entry.is_directory())
            fs::copy(entry.path(), home.path() / "game" / entry.path().filename(),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path demo = fs::path(source) / "demo";
    for (const auto& entry : fs::recursive_directory_iterator(demo))
        if (entry.path().extension() == ".json" &&
            entry.path().string().find("/tables/") == std::string::npos)
            home.write("game/" + fs::relative(entry.path(), demo).string(), ReadFile(entry.path()));
    WritePak();
    quillon::StaticInitialise();
    RegWriteDword(12, u"main", u"TextSpeed");
    RegWriteDword(0, u"main", u"AdvEffectEnable");
    InstallCampRunServices();
}

void CampProgramTest::TearDown() {
    SetStartupServices(nullptr);
}

void CampProgramTest::WritePak(const std::string& trial) {
    testsupport::PakWriter pak;
    const fs::path scripts = fs::path(std::getenv("VELMORRA_TEST_SOURCE")) / "demo" / "script";
    for (const auto& entry : fs::directory_iterator(scripts)) {
        const std::string name = entry.path().filename().string();
        pak.add_file("script/" + name,
                     name == "trial.lua" && !trial.empty() ? trial : ReadFile(entry.path()));
    }
    home.write("game/demo.pak", pak.build());
}

fs::path DataFolder() {
    return fs::path(std::getenv("XDG_DATA_HOME")) / "Orvendale" / "velmorra_2_trial";
}

std::string LogText() {
    return testsupport::ReadLogFileAscii(DataFolder());
}

std::vector<fs::path> Screenshots() {
    std::vector<fs::path> out;
    const fs::path ss = DataFolder() / "ss";
    if (fs::exists(ss))
        for (const auto& e : fs::directory_iterator(ss))
            out.push_back(e.path());
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
    return out;
}

std::vector<uint32_t> Pixels(const fs::path& file, uint32_t* w, uint32_t* h) {
    const std::string bytes = ReadFile(file);
    d3dxpic::Picture pic;
    std::string error;
    EXPECT_TRUE(
        d3dxpic::DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &pic, &error))
        << error;
    std::vector<uint32_t> argb((size_t)pic.width * pic.height);
    if (const d3dxpic::PixelFormatInfo* format = d3dxpic::FindPixelFormat(pic.format))
        d3dxpic::ReadArgb(pic.format, pic.Level(0, 0), d3dxpic::RowPitch(*format, pic.width), pic.width,
                          pic.height, argb.data());
    *w = pic.width;
    *h = pic.height;
    return argb;
}

bool Near(uint32_t p, uint32_t rgb, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs((int)((p >> shift) & 0xFF) - (int)((rgb >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

void CloseNow() {
    PostMessageA(GetMainWindow(), WM_APP_CLOSE_NOW, 0, 0);
}

void CloseAtTickLimit(int limit) {
    if (g_ticks <= limit)
        return;
    if (g_stalledAtStep < 0)
        g_stalledAtStep = g_step;
    CloseNow();
}

void RunStepped(TIMERPROC tick) {
    g_step = 0;
    g_ticks = 0;
    g_frameAtStep = 0;
    g_stalledAtStep = -1;
    SetTimer(nullptr, 0, 100, tick);
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(g_stalledAtStep, -1) << "the run stalled at step " << g_stalledAtStep << "\n" << LogText();
}

void Next() {
    ++g_step;
    g_frameAtStep = g_frame.drawCount;
}

bool Settled() {
    return g_frame.drawCount >= g_frameAtStep + 10;
}

bool SettledAfter(const std::string& log, const char* mark) {
    return log.find(mark) != std::string::npos && Settled();
}

void PushKey(SDL_Scancode code, SDL_Keycode sym, bool down) {
    testsupport::PushKey(code, sym, down);
}

void PushClick(int x, int y, bool down) {
    testsupport::PushClickAt(x, y, down);
}

void Shot() {
    PostMessageA(GetMainWindow(), WM_COMMAND, 41005, 0);
}

} // namespace camprun
