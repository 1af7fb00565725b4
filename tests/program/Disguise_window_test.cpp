// The black disguise in the running demo: F1 covers every frame with black and silences the game, and F1
// again, answered "yes", brings the scene back.
#include "app/Cursor.h"
#include "app/MainLoop.h"
#include "app/WndProc.h"
#include "launcher/disguise/Disguise.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialogtest.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"
#include "qlib/RegistrySettings.h"
#include "tests/program/DemoRun.h"

#include <cstdlib>

namespace Disguise_window_test {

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

// The notepad (the default disguise) in the running demo: F1 opens it over the game with the game's own loop
// standing still; its restore command, answered "yes", closes it and stores the memo.
class NotepadRunTest : public DemoGameTest {
  protected:
    void SetUp() override {
        DemoGameTest::SetUp();
        setenv("VELMORRA_DIALOG_ANSWERS", "language=1,consent=7,launcher=1,disguise_question=6", 1);
    }
};

struct {
    bool opened = false, closed = false;
    unsigned framesWhileOpen = 0;
} g_notepad;
unsigned g_openedAt = 0;

HWND FindNotepad() {
    HWND dialogs[16];
    const int n = ListDialogs(dialogs, 16);
    for (int i = 0; i < n; ++i)
        if (DialogName(dialogs[i]) == std::string("disguise_notepad"))
            return dialogs[i];
    return nullptr;
}

void NotepadTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(900);
    switch (g_step) {
    case 0:
        if (SettledAfter(log, "[demo] top")) {
            PushKey(SDL_SCANCODE_F1, SDLK_F1, true);
            PushKey(SDL_SCANCODE_F1, SDLK_F1, false);
            Next();
        }
        break;
    case 1:
        // The notepad runs a loop of its own; the timer still ticks in it.
        if (HWND notepad = FindNotepad(); notepad && IsWindowVisible(notepad)) {
            g_notepad.opened = true;
            g_openedAt = g_frame.drawCount;
            SetDlgItemTextW(notepad, 1300, u"note");
            Next();
        }
        break;
    case 2:
        if (g_ticks % 20 == 0) {
            g_notepad.framesWhileOpen = g_frame.drawCount - g_openedAt;
            PostMessageW(FindNotepad(), WM_COMMAND, launcher::kCommandRestore, 0);
            Next();
        }
        break;
    default:
        if (!FindNotepad() && !launcher::ActiveDisguise()) {
            g_notepad.closed = true;
            CloseNow();
        }
        break;
    }
}

TEST_F(NotepadRunTest, F1OpensTheNotepadAndItsRestoreBringsTheGameBack) {
    g_notepad = {};
    RunStepped(&NotepadTick);
    EXPECT_TRUE(g_notepad.opened);
    EXPECT_TRUE(g_notepad.closed);
    EXPECT_EQ(g_notepad.framesWhileOpen, 0u);
    const fs::path memo = HostPathFromGamePath(std::u16string(CreateUserFileName(0, u"memo.txt")));
    EXPECT_EQ(fs::file_size(memo), 2u + 2 * 4);
    // A first notepad has no memo file yet, and its question nests in the disguise's own dialog bracket:
    // neither is a fault for the log.
    const std::string log = LogText();
    for (const char* noise : {"memo.txt", "EnableDialogBox"})
        EXPECT_EQ(log.find(noise), std::string::npos) << noise << " in the log:\n" << log;
}

} // namespace

} // namespace Disguise_window_test
