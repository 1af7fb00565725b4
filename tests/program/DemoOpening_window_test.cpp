// The program on the demo scripts under Xvfb with SDL's dummy audio: the scripts start from "trial" at its
// label "top" and the log shows it, without a script error.
#include "app/Startup.h"
#include "app/WndProc.h"
#include "platform/win32/registry.h"
#include "qlib/StaticInit.h"
#include "program/Services.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

class DemoOpeningTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
        setenv("VELMORRA_PROGRAM_DIR", (home.path() / "game").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::ResetRegistryForTesting();
        quillon::StaticInitialise();
        // demo.pak as the build packs it, from the demo's script folder.
        const char* source = std::getenv("VELMORRA_TEST_SOURCE");
        ASSERT_NE(source, nullptr);
        testsupport::PakWriter rooted;
        for (const auto& entry : std::filesystem::directory_iterator(std::string(source) + "/demo/script")) {
            std::ifstream in(entry.path(), std::ios::binary);
            rooted.add_file("script/" + entry.path().filename().string(),
                            std::string((std::istreambuf_iterator<char>(in)), {}));
        }
        home.write("game/demo.pak", rooted.build());
        // The localisation files beside the program, as the build copies them.
        std::filesystem::path demo = std::filesystem::path(source) / "demo";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(demo))
            if (entry.path().extension() == ".json") {
                std::ifstream in(entry.path(), std::ios::binary);
                home.write("game/" + std::filesystem::relative(entry.path(), demo).string(),
                           std::string((std::istreambuf_iterator<char>(in)), {}));
            }
        program::InstallServices();
    }
    void TearDown() override { SetStartupServices(nullptr); }
    std::string LogText() {
        std::filesystem::path dir = home.path() / "data" / "Orvendale" / "velmorra_2_trial";
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (e.path().extension() != ".log")
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            std::string ascii;
            for (size_t i = 2; i + 1 < bytes.size(); i += 2)
                ascii.push_back(bytes[i + 1] == 0 ? bytes[i] : '?');
            return ascii;
        }
        return "";
    }
    testsupport::TempDir home;
};

TEST_F(DemoOpeningTest, TheMainScriptStartsAtTop) {
    SetMessageBoxHook([](LPCWSTR, LPCWSTR, UINT type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; });
    SetTimer(nullptr, 0, 1000, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        PostMessageA(GetMainWindow(), WM_APP_CLOSE_NOW, 0, 0);
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    std::string log = LogText();
    EXPECT_NE(log.find("[demo] top"), std::string::npos) << log;
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
}

} // namespace
