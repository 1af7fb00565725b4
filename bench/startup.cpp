// Start-up time of the real program, from starting the executable under Xvfb with the demo data (build/game)
// to its first frame shown in the window. Each run is a fresh process with fresh settings and documents
// folders and the audio the machine offers; the program announces its first frame on a pipe named by
// VELMORRA_FIRST_FRAME_FD and is then stopped. The runs share one cache folder, warmed by an untimed first
// start, as a player's machine keeps the GL driver's compiled shaders between starts (a cold cache costs
// about a quarter of the start's processor time in llvmpipe's shader compiler). The counter cpu_ms is the
// processor time the program spent up to its first frame (all threads): on a busy machine the wall time
// follows the load, this does not. StartupFloor starts bench/floor/startup_floor the same way: an SDL program
// that only shows one cleared GL frame, the part of every start (SDL's video, the GL driver and its context)
// that is not the program's own; its line in the table is the reference under the target.
#include "bench/BenchFigure.h"
#include "tests/support/platform/TempDir.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace bench_startup {

namespace {

// One Xvfb server for all runs; it chooses a free display number and tells it on a pipe.
class XServer {
  public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten",
                   "tcp", "-noreset", (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

XServer& Server() {
    static XServer server;
    return server;
}

// The game folder beside the benchmark programs (build/bin -> build/game).
std::filesystem::path GameFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "game";
}

// The processor time in milliseconds a process has spent so far, over all its threads; 0 when unknown.
double ProcessCpuMs(pid_t pid) {
    double ticks = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        FILE* f = std::fopen((task.path() / "stat").c_str(), "r");
        if (!f)
            continue;
        char line[1024] = {};
        const size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        const char* end = std::strrchr(line, ')');
        if (!end || n == 0)
            continue;
        // Fields after the name: state is field 3; utime and stime are fields 14 and 15.
        unsigned long utime = 0, stime = 0;
        if (std::sscanf(end + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) == 2)
            ticks += double(utime + stime);
    }
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// One cache folder (the GL driver's shader cache) for every start of this benchmark program.
const std::filesystem::path& CacheFolder() {
    static testsupport::TempDir cache;
    return cache.path();
}

// Milliseconds from starting the program to its first shown frame; negative when it never showed one.
// `cpuMs` receives the processor time it spent until then.
double StartOnce(const std::filesystem::path& game, const std::string& display, double* cpuMs = nullptr,
                 const std::filesystem::path& program = "./velmorra_2") {
    testsupport::TempDir home;
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (chdir(game.c_str()) != 0)
            _exit(127);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", CacheFolder().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home.path() / "run").c_str(), 1);
        std::filesystem::create_directories(home.path() / "run");
        setenv("VELMORRA_FIRST_FRAME_FD", std::to_string(fds[1]).c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        // The first-start dialogs answer as a player who starts at once: the offered language, no network,
        // start.
        setenv("VELMORRA_DIALOG_ANSWERS", "language=1,consent=7,launcher=1", 1);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("VELMORRA_PROGRAM_DIR");
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(program.c_str(), program.filename().c_str(), (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    double ms = -1;
    if (child > 0) {
        pollfd p{fds[0], POLLIN, 0};
        char byte = 0;
        if (poll(&p, 1, 20000) > 0 && read(fds[0], &byte, 1) == 1) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (cpuMs)
                *cpuMs = ProcessCpuMs(child);
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    close(fds[0]);
    return ms;
}

// Runs `program` (started in the game folder) ten times to its first frame.
void MeasureStarts(benchmark::State& state, const std::filesystem::path& program) {
    const std::string& display = Server().display();
    if (display.empty()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    const std::filesystem::path game = GameFolder();
    if (!std::filesystem::exists(game / "velmorra_2")) {
        state.SkipWithError("no game folder beside the benchmarks");
        return;
    }
    if (!std::filesystem::exists(program.is_absolute() ? program : game / program)) {
        state.SkipWithError("the program to start is missing");
        return;
    }
    static const bool warmed = StartOnce(game, display) >= 0; // fills the shader cache
    (void)warmed;
    double cpu = 0;
    for (auto _ : state) {
        double once = 0;
        double ms = StartOnce(game, display, &once, program);
        if (ms < 0) {
            state.SkipWithError("the program did not show its first frame");
            break;
        }
        cpu += once;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void StartupToFirstFrame(benchmark::State& state) {
    MeasureStarts(state, "./velmorra_2");
}
BENCHMARK(StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCH_FIGURE("start-up to the first shown frame", "StartupToFirstFrame/iterations:10/manual_time", "200ms",
             1.0);

// The floor program lives beside the benchmark programs (build/bin).
void StartupFloor(benchmark::State& state) {
    MeasureStarts(state, std::filesystem::read_symlink("/proc/self/exe").parent_path() / "startup_floor");
}
BENCHMARK(StartupFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCH_FIGURE("start-up reference: SDL + GL driver, one frame, nothing else",
             "StartupFloor/iterations:10/manual_time", "200ms", 1.0);

} // namespace

} // namespace bench_startup
