// The black disguise in the running demo: F1 covers every frame with black and silences the game, and F1
// again, answered "yes", brings the scene back.
#include "app/Cursor.h"
#include "app/MainLoop.h"
#include "app/WndProc.h"
#include "launcher/disguise/Disguise.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"
#include "qlib/RegistrySettings.h"
#include "tests/program/DemoRun.h"

#include <cstdlib>

namespace {

using namespace demorun;

class DisguiseRunTest : public DemoGameTest {
  protected:
    void SetUp() override {
        DemoGameTest::SetUp();
        RegWriteDword(1, u"main", u"WindowDisguiseType");
        // The restore question answers "yes" as soon as it shows.
        setenv("VELMORRA_DIALOG_ANSWERS", "language=1,consent=7,launcher=1,disguise_question=6", 1);
    }
};

struct {
    bool disguised = false, restored = false;
    int litBefore = -1, litDisguised = -1, litAfter = -1;
    std::u16string titleDisguised;
} g_seen;

// How many of the frame's pixels (every 16th) are not black; -1 when no picture could be taken.
int LitPixels(const char* name) {
    char16_t path[512] = {};
    const std::u16string base = CreateUserFileName(0, Utf8ToUtf16(name).c_str());
    std::copy(base.begin(), base.end(), path);
    if (!SaveScreenshot(path, 512))
        return -1;
    // The picture gets the capture format's extension.
    const fs::path stem = HostPathFromGamePath(base);
    for (const auto& e : fs::directory_iterator(stem.parent_path())) {
        if (e.path().stem() != stem.filename())
            continue;
        uint32_t w = 0, h = 0;
        const std::vector<uint32_t> pixels = Pixels(e.path(), &w, &h);
        if (pixels.empty())
            return -1;
        int lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 16)
            lit += (pixels[i] & 0xFFFFFF) != 0;
        return lit;
    }
    return -1;
}

void DisguiseTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(900);
    switch (g_step) {
    case 0:
        if (SettledAfter(log, "[demo] top")) {
            g_seen.litBefore = LitPixels("before");
            PushKey(SDL_SCANCODE_F1, SDLK_F1, true);
            PushKey(SDL_SCANCODE_F1, SDLK_F1, false);
            Next();
        }
        break;
    case 1:
        // The first frame under the disguise pauses the game (and is black); then it stands still.
        if (launcher::ActiveDisguise() && g_pause.paused) {
            g_seen.disguised = true;
            g_seen.litDisguised = LitPixels("disguised");
            char16_t title[128] = {};
            GetWindowTextW(GetMainWindow(), title, 128);
            g_seen.titleDisguised = title;
            PushKey(SDL_SCANCODE_F1, SDLK_F1, true);
            PushKey(SDL_SCANCODE_F1, SDLK_F1, false);
            Next();
        }
        break;
    case 2:
        if (!launcher::ActiveDisguise()) {
            g_seen.restored = true;
            Next();
        }
        break;
    default:
        if (Settled()) {
            g_seen.litAfter = LitPixels("after");
            CloseNow();
        }
        break;
    }
}

TEST_F(DisguiseRunTest, F1CoversTheGameWithBlackAndF1AgainBringsItBack) {
    g_seen = {};
    RunStepped(&DisguiseTick);
    EXPECT_TRUE(g_seen.disguised);
    EXPECT_TRUE(g_seen.restored);
    EXPECT_GT(g_seen.litBefore, 1000);
    EXPECT_EQ(g_seen.litDisguised, 0);
    EXPECT_EQ(g_seen.titleDisguised, u"");
    EXPECT_GT(g_seen.litAfter, 1000);
}

} // namespace
