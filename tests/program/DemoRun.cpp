#include "tests/program/DemoRun.h"

#include "app/Startup.h"
#include "program/Services.h"
#include "qlib/RegistrySettings.h"
#include "qlib/StaticInit.h"
#include "tests/support/platform/SdlEvents.h"
#include "tests/support/qlib/ArchiveFixtures.h"

#include <cstdlib>

namespace demorun {

void DemoGameTest::SetUp() {
    // The first-start dialogs answer as a player who starts at once: the offered language, no network, start.
    setenv("VELMORRA_DIALOG_ANSWERS", "language=1,consent=7,launcher=1", 1);
    // The game folder as the build ships it (the program itself stays out); demo.pak and the localisation
    // files come from the source tree, so the tests follow the scripts as they are edited.
    ASSERT_TRUE(steppedrun::PrepareGameHome(home, VELMORRA_GAME_DIR));
    home.write("game/demo.pak", testsupport::DemoScriptPak(std::getenv("VELMORRA_TEST_SOURCE")));
    if (Language())
        RegWriteDword(Language(), u"main", u"Language");
    // The locale and fonts come from the localisation file written above.
    quillon::StaticInitialise();
    RegWriteDword(12, u"main", u"TextSpeed");
    RegWriteDword(0, u"main", u"AdvEffectEnable");
    program::InstallServices();
}

void DemoGameTest::TearDown() {
    SetStartupServices(nullptr);
}

bool Bright(uint32_t p) {
    return ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) > 160 && (p & 0xFF) > 160;
}

void PushMouse(bool down) {
    testsupport::PushClickAt(640, 650, down);
}

void PushKey(SDL_Scancode code, SDL_Keycode sym, bool down) {
    testsupport::PushKey(code, sym, down, code == SDL_SCANCODE_PRINTSCREEN ? KMOD_LSHIFT : KMOD_NONE);
}

bool ClickAfter(const std::string& log, const char* mark, int at) {
    if (g_step == at) {
        if (SettledAfter(log, mark)) {
            PushMouse(true);
            Next();
        }
        return true;
    }
    if (g_step == at + 1) {
        PushMouse(false);
        Next();
        return true;
    }
    return false;
}

bool StepToPageOne(const std::string& log) {
    if (ClickAfter(log, "[demo] top", 0))
        return true;
    if (g_step == 2) {
        if (SettledAfter(log, "[demo] page 1"))
            Next();
        return true;
    }
    return false;
}

bool StepThroughTheQuestion(const std::string& log, bool menuShot) {
    if (ClickAfter(log, "[demo] top", 0) || ClickAfter(log, "[demo] page 1", 2) ||
        ClickAfter(log, "[demo] page 2", 4))
        return true;
    switch (g_step) {
    case 6:
        if (SettledAfter(log, "[demo] page 3")) {
            if (menuShot)
                Shot();
            Next();
        }
        return true;
    case 7:
    case 8:
        if (Settled()) {
            PushKey(SDL_SCANCODE_DOWN, SDLK_DOWN, g_step == 7);
            Next();
        }
        return true;
    case 9:
    case 10:
        if (Settled()) {
            PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, g_step == 9);
            Next();
        }
        return true;
    default:
        return false;
    }
}

bool StepToPageFour(const std::string& log) {
    if (StepThroughTheQuestion(log, false) || ClickAfter(log, "[demo] choice", 11))
        return true;
    switch (g_step) {
    case 13:
        if (SettledAfter(log, "[demo] page 4"))
            Next();
        return true;
    default:
        return false;
    }
}

} // namespace demorun
