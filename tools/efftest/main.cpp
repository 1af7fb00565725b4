// Entry of the efftest program: the game with the effect test bench, started on the demo's effect test
// script; effects are played by id from the keyboard or the command line (efftest --help).
#include "app/Startup.h"
#include "platform/user/display.h"
#include "program/Services.h"
#include "qlib/StaticInit.h"
#include "tools/efftest/EffTestProgram.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    lumenta::EffTestOptions options;
    std::string error;
    if (!lumenta::ParseEffTestArguments(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "efftest: %s\n%s", error.c_str(), lumenta::EffTestUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(lumenta::EffTestUsage(), stdout);
        return 0;
    }
    if (options.headless) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    } else {
        // A bench nobody sees would run on until killed: without a display it ends at once.
        std::string why;
        if (!platform::DisplayReachable(&why)) {
            std::fprintf(stderr, "efftest: no display to show the effects on (--headless runs without one): %s\n",
                         why.c_str());
            return 1;
        }
    }
    quillon::StaticInitialise();
    program::InstallServices();
    lumenta::InstallEffTestProgram(options);
    const int result = WinMain(nullptr, nullptr, nullptr, 1);
    return result != 0 ? result : (lumenta::EffTestProgramSucceeded() ? 0 : 1);
}
