// Start-up time to the first presented frame, on the demo data, headless (SDL's offscreen video driver and
// dummy audio). Each run is a child process: the program can start only once per process.
#include "bench/BenchFigure.h"
#include "app/MainLoop.h"
#include "app/Startup.h"
#include "qlib/StaticInit.h"
#include "tests/support/platform/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void StartupToFirstFrame(benchmark::State& state) {
    testsupport::TempDir home;
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The demo game folder beside the benchmark programs (build/bin -> build/game).
    if (!std::getenv("VELMORRA_PROGRAM_DIR")) {
        std::filesystem::path game =
            std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "game";
        setenv("VELMORRA_PROGRAM_DIR", game.c_str(), 1);
    }
    for (auto _ : state) {
        pid_t child = fork();
        if (child == 0) {
            quillon::StaticInitialise();
            // Leave as soon as a frame has been drawn and presented.
            SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) {
                if (g_frame.drawCount > 0)
                    _exit(0);
            });
            WinMain(nullptr, nullptr, nullptr, 1);
            _exit(1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not reach its first frame");
            break;
        }
    }
}
BENCHMARK(StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCH_FIGURE("start-up to the first presented frame", "StartupToFirstFrame/iterations:5", "200ms", 1.0);

} // namespace
