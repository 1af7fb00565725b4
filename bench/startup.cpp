// Start-up time of the real program, from starting the executable under Xvfb with the demo data (build/game)
// to its first frame shown in the window. Each run is a fresh process with fresh settings and documents
// folders and the audio the machine offers; the program announces its first frame on a pipe named by
// VELMORRA_FIRST_FRAME_FD and is then stopped. The runs share one cache folder, warmed by untimed first
// starts, as a player's machine keeps the GL driver's compiled shaders between starts (a cold cache costs
// about a quarter of the start's processor time in llvmpipe's shader compiler). The counter cpu_ms is the
// processor time the program spent up to its first frame (all threads): on a busy machine the wall time
// follows the load, this does not. StartupFloor starts bench/floor/startup_floor the same way: an SDL program
// that only shows one cleared GL frame, the part of every start (SDL's video, the GL driver and its context)
// that is not the program's own; its line in the table is the reference under the target. The program also
// marks the steps of its start on a second pipe (VELMORRA_STARTUP_MARKS_FD, platform/win32/startupmarks.h):
// the StartupShare lines are the time between two marks, over ten starts of their own. The IdleTitle lines
// watch the program left on its title.
#include "bench/BenchFigure.h"
#include "tests/support/platform/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

namespace bench_startup {

namespace {

// A started child goes with the benchmark program: one stopped by a signal or a time limit would otherwise
// leave its display server and game running, busy, beside every later measurement.
void DieWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) // the parent went before the request took hold
        _exit(127);
}

// One Xvfb server for all runs; it chooses a free display number and tells it on a pipe.
class XServer {
  public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            DieWithParent(parent);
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

// The processor time in milliseconds a process has spent so far, over all its threads, those that have
// ended included (the process's own line counts them; the lines of its living threads do not); 0 when
// unknown.
double ProcessCpuMs(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return 0;
    char line[1024] = {};
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    const char* end = std::strrchr(line, ')');
    if (!end || n == 0)
        return 0;
    // Fields after the name: state is field 3; utime and stime are fields 14 and 15.
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(end + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return 0;
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// One cache folder (the GL driver's shader cache) for every start of this benchmark program. It is made in
// the benchmark's own process before the first start: made in a started child, each start would get a fresh,
// empty one (and leave it behind, since the child execs and never runs its destructor).
const std::filesystem::path& CacheFolder() {
    static testsupport::TempDir cache;
    return cache.path();
}

// A start's marks: each mark's name and its milliseconds since the start.
using Marks = std::vector<std::pair<std::string, double>>;

// The marks written to the pipe so far, as milliseconds since `start` (both on the monotonic clock).
Marks ReadMarks(int fd, std::chrono::steady_clock::time_point start) {
    std::string text;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    const double origin = std::chrono::duration<double, std::milli>(start.time_since_epoch()).count();
    Marks marks;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        const size_t space = line.rfind(' ');
        if (space != std::string::npos)
            marks.emplace_back(line.substr(0, space), std::atof(line.c_str() + space + 1) - origin);
    }
    return marks;
}

// One start of a program in the game folder under the X server, with a fresh home of its own; stopped when
// the object goes.
class Started {
  public:
    // With `keepOutput`, what the program writes on its standard output and error (its log among it) is kept
    // (Output), else dropped.
    Started(const std::filesystem::path& game, const std::string& display,
            const std::filesystem::path& program, bool keepOutput = false) {
        const std::filesystem::path& cache = CacheFolder();
        int fds[2], markFds[2];
        if (pipe(fds) != 0)
            return;
        if (pipe(markFds) != 0) {
            close(fds[0]);
            close(fds[1]);
            return;
        }
        start_ = std::chrono::steady_clock::now();
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            DieWithParent(parent);
            close(fds[0]);
            close(markFds[0]);
            if (chdir(game.c_str()) != 0)
                _exit(127);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("HOME", home_.path().c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home_.path() / "config").c_str(), 1);
            setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);
            setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (home_.path() / "run").c_str(), 1);
            std::filesystem::create_directories(home_.path() / "run");
            setenv("VELMORRA_FIRST_FRAME_FD", std::to_string(fds[1]).c_str(), 1);
            setenv("VELMORRA_STARTUP_MARKS_FD", std::to_string(markFds[1]).c_str(), 1);
            unsetenv("SDL_VIDEODRIVER");
            // The first-start dialogs answer as a player who starts at once: the offered language, no
            // network, start.
            setenv("VELMORRA_DIALOG_ANSWERS", "language=1,consent=7,launcher=1", 1);
            unsetenv("SDL_AUDIODRIVER");
            unsetenv("VELMORRA_PROGRAM_DIR");
            int null = open("/dev/null", O_WRONLY);
            int output = keepOutput ? open(OutputFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
            dup2(output >= 0 ? output : null, STDOUT_FILENO);
            dup2(output >= 0 ? output : null, STDERR_FILENO);
            execl(program.c_str(), program.filename().c_str(), (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        close(markFds[1]);
        frameFd_ = fds[0];
        marksFd_ = markFds[0];
    }
    ~Started() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (frameFd_ >= 0)
            close(frameFd_);
        if (marksFd_ >= 0)
            close(marksFd_);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    pid_t pid() const { return pid_; }
    // Ends the program as a player's quit or logout does (the signal of a session's end), so that it closes
    // its GL context and the driver writes out what it has built; true when it ended within 30 s.
    bool EndInOrder() {
        if (pid_ <= 0 || kill(pid_, SIGTERM) != 0)
            return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Milliseconds from the start to the first shown frame; negative when none came within 20 s.
    double WaitForFirstFrame() {
        if (pid_ <= 0 || frameFd_ < 0)
            return -1;
        pollfd p{frameFd_, POLLIN, 0};
        char byte = 0;
        if (poll(&p, 1, 20000) <= 0 || read(frameFd_, &byte, 1) != 1)
            return -1;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }
    Marks MarksSoFar() const { return ReadMarks(marksFd_, start_); }
    // The output written so far (empty unless kept).
    std::string Output() const {
        std::string text;
        if (FILE* f = std::fopen(OutputFile().c_str(), "rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    }

  private:
    std::filesystem::path OutputFile() const { return home_.path() / "output.txt"; }

    testsupport::TempDir home_;
    pid_t pid_ = -1;
    int frameFd_ = -1, marksFd_ = -1;
    std::chrono::steady_clock::time_point start_;
};

// Milliseconds from starting the program to its first shown frame; negative when it never showed one.
// `cpuMs` receives the processor time it spent until then, `marks` the marks it wrote until then.
double StartOnce(const std::filesystem::path& game, const std::string& display, double* cpuMs = nullptr,
                 const std::filesystem::path& program = "./velmorra_2", Marks* marks = nullptr) {
    Started started(game, display, program);
    const double ms = started.WaitForFirstFrame();
    if (ms >= 0) {
        if (cpuMs)
            *cpuMs = ProcessCpuMs(started.pid());
        if (marks)
            *marks = started.MarksSoFar();
    }
    return ms;
}

// Fills the shared shader cache once, with untimed starts that end as a player's do. The driver writes its
// cache on a thread of its own, and a start killed right after its first frame, as the timed ones are, may
// die before the code built for that frame's last draws is written; a program that ends in order closes its
// context, and the driver finishes writing first.
void WarmShaderCache(const std::filesystem::path& game, const std::string& display) {
    static const bool warmed = [&] {
        for (int i = 0; i < 3; ++i) {
            Started started(game, display, "./velmorra_2");
            if (started.WaitForFirstFrame() >= 0)
                started.EndInOrder();
        }
        return true;
    }();
    (void)warmed;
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
    WarmShaderCache(game, display);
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
// The program's start at most one and a half times the floor.
BENCH_FIGURE("start-up to the first shown frame vs the SDL + GL floor (at most 1.5 x)", "StartupToFirstFrame",
             "StartupFloor", 1.0 / 1.5);

// The shares of a start, from one mark to the next (the process start is the mark "exec"): the program's
// loading and static set-up; the log, archives opened, Direct3D object and settings; the launcher dialog
// (with GTK's loading and start when it is drawn); the launcher until Start (the archive indexes); the main
// window; the GL device and sound; input, fonts and the window frame; the scripts set up and started; the
// title's first frame, whole and in its three parts.
struct Share {
    const char* name; // the benchmark's name after "StartupShare/"
    const char* from; // marks
    const char* to;
    const char* what; // the share in the figure table
};
constexpr Share kShares[] = {
    {"1-loading", "exec", "entry", "the program's loading and static set-up"},
    {"2-settings", "entry", "settings-read", "the log, archives, Direct3D object and settings"},
    {"3-gtk-launcher", "settings-read", "launcher-shown", "the launcher dialog (GTK when it is drawn)"},
    {"4-launcher-start", "launcher-shown", "launcher-closed", "the launcher until Start"},
    {"5-window", "launcher-closed", "window", "the main window and the GL driver's loading"},
    {"6-device", "window", "device", "the GL device and sound"},
    {"7-input-fonts", "device", "graphics-services", "input, fonts and the window frame"},
    {"8-scripts-set-up", "graphics-services", "scripts-set-up", "the scripts set up"},
    {"9-scripts-started", "scripts-set-up", "scripts-started", "the scripts started"},
    {"10-title-frame", "scripts-started", "first-frame", "the title's first frame"},
    // The title's first frame in three: its update (the title's script, its pictures, text and music), its
    // drawing (the software renderer compiles a program for each new combination of states) and its present.
    {"11-title-update", "scripts-started", "first-frame-updated", "the title's first frame: its update"},
    {"12-title-draw", "first-frame-updated", "first-frame-drawn", "the title's first frame: its drawing"},
    {"13-title-present", "first-frame-drawn", "first-frame", "the title's first frame: its present"},
};

// Ten starts of the program with their marks, made once for every share line.
const std::vector<Marks>& MarkedStarts(benchmark::State& state) {
    static std::vector<Marks> starts;
    static bool tried = false;
    if (tried)
        return starts;
    tried = true;
    const std::string& display = Server().display();
    const std::filesystem::path game = GameFolder();
    if (display.empty() || !std::filesystem::exists(game / "velmorra_2")) {
        state.SkipWithError("no Xvfb or no game folder");
        return starts;
    }
    WarmShaderCache(game, display);
    for (int i = 0; i < 10; ++i) {
        Marks marks;
        if (StartOnce(game, display, nullptr, "./velmorra_2", &marks) < 0)
            continue;
        marks.emplace_back("exec", 0.0);
        starts.push_back(std::move(marks));
    }
    return starts;
}

double MarkAt(const Marks& marks, const std::string& name) {
    for (const auto& [mark, ms] : marks)
        if (mark == name)
            return ms;
    return -1;
}

void StartupShare(benchmark::State& state, const Share& share) {
    const std::vector<Marks>& starts = MarkedStarts(state);
    if (starts.empty()) {
        state.SkipWithError("no start showed its first frame");
        return;
    }
    size_t i = 0;
    double indexed = 0;
    for (auto _ : state) {
        const Marks& marks = starts[i++ % starts.size()];
        const double from = MarkAt(marks, share.from), to = MarkAt(marks, share.to);
        if (from < 0 || to < 0) {
            state.SkipWithError("a mark is missing");
            break;
        }
        state.SetIterationTime(std::max(to - from, 0.0) / 1000.0);
        indexed += MarkAt(marks, "archives-indexed");
    }
    // When the archive indexes were merged, against the same start.
    state.counters["indexed_at_ms"] = benchmark::Counter(indexed, benchmark::Counter::kAvgIterations);
}

// Each share is also a line of the figure table: the whole start over the share, so a ratio of 4 is a
// quarter of the start. A share is never the whole start, so its target is met by any ratio above 1; the
// line is there to be read, the start's own figures above carry the targets.
[[maybe_unused]] const bool shares_registered = [] {
    int number = 0;
    for (const Share& share : kShares) {
        const std::string run = std::string("StartupShare/") + share.name;
        char place[16]; // two digits, so that the table keeps the shares in the start's order
        std::snprintf(place, sizeof place, "%02d", ++number);
        benchmark::RegisterBenchmark(run.c_str(),
                                     [&share](benchmark::State& state) { StartupShare(state, share); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(10);
        benchfigure::Declare(
            (std::string("start-up share ") + place + ": " + share.what + " (the whole start over it)")
                .c_str(),
            run.c_str(), "StartupToFirstFrame", 1.0);
    }
    return true;
}();

// Screens left idle: the program is started as above, walked to the screen as a player would (clicks and keys
// given through the X server's test extension, each once the program's output shows the page's mark and a
// moment has passed), left there a few seconds and then watched for five: the processor time of all its
// threads, and the frames it showed, counted from the X server's damage reports on its window (a present is
// one report). Xvfb tells no refresh rate, so the program paces its frames to the 60 Hz it then assumes.
constexpr double kDisplayHz = 60.0;

struct IdleWatch {
    double cores = 0;           // processor seconds per second of wall time
    double framesPerSecond = 0; // frames shown
    const char* problem = nullptr;
};

// The window of the X server with the largest viewable area: the program's main window, once the launcher
// has gone. `x` and `y` receive its place on the screen.
Window LargestWindow(Display* x, int* left = nullptr, int* top = nullptr) {
    Window root = DefaultRootWindow(x), parent = 0, found = 0, *children = nullptr;
    unsigned count = 0;
    long best = 0;
    if (XQueryTree(x, root, &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable &&
            long(attributes.width) * attributes.height > best) {
            best = long(attributes.width) * attributes.height;
            found = children[i];
            if (left && top)
                *left = attributes.x, *top = attributes.y;
        }
    }
    if (children)
        XFree(children);
    return found;
}

// One thing the player does on the way to a screen, once the program's output shows `mark`: a click on the
// message window, or a key (an X key symbol name) pressed and let go; no action only waits for the mark.
struct Step {
    const char* mark;
    enum class Act { Wait, Click, Key } act;
    const char* key = nullptr;
};

// The demo's opening as the window tests walk it: the title and the story's first pages clicked through, the
// garden chosen, the question answered; then the outing's menu, whose first row is the camp.
const std::vector<Step>& ToTheOuting() {
    using A = Step::Act;
    static const std::vector<Step> steps{{"[demo] top", A::Click},      {"[demo] page 1", A::Click},
                                         {"[demo] page 2", A::Click},   {"[demo] page 3", A::Key, "Return"},
                                         {"[demo] choice 0", A::Click}, {"[demo] outing", A::Wait}};
    return steps;
}

// How long one press or click is held, and the pause before acting on a page that has just come up (its
// transitions and the frames that settle it).
constexpr auto kHold = std::chrono::milliseconds(150);
constexpr auto kPageSettles = std::chrono::seconds(3);

void Perform(Display* x, const Step& step) {
    int left = 0, top = 0;
    LargestWindow(x, &left, &top);
    XTestFakeMotionEvent(x, -1, left + 640, top + 650, CurrentTime); // over the message window
    XSync(x, False);
    if (step.act == Step::Act::Click) {
        XTestFakeButtonEvent(x, 1, True, CurrentTime);
        XSync(x, False);
        std::this_thread::sleep_for(kHold);
        XTestFakeButtonEvent(x, 1, False, CurrentTime);
    } else if (step.act == Step::Act::Key) {
        const KeyCode code = XKeysymToKeycode(x, XStringToKeysym(step.key));
        XTestFakeKeyEvent(x, code, True, CurrentTime);
        XSync(x, False);
        std::this_thread::sleep_for(kHold);
        XTestFakeKeyEvent(x, code, False, CurrentTime);
    }
    XSync(x, False);
}

// Walks the started program through the steps; false when a mark did not come within a minute.
bool Walk(Display* x, const Started& started, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (started.Output().find(step.mark) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::this_thread::sleep_for(kPageSettles);
        Perform(x, step);
    }
    return true;
}

// A screen to watch: the steps that lead there from the start (none: the title) and the seconds it is left
// before the watch begins.
struct IdleScreen {
    std::vector<Step> steps;
    int settleSeconds;
};

IdleWatch WatchIdle(const IdleScreen& screen) {
    IdleWatch watch;
    const std::string& display = Server().display();
    const std::filesystem::path game = GameFolder();
    if (display.empty() || !std::filesystem::exists(game / "velmorra_2")) {
        watch.problem = "no Xvfb or no game folder";
        return watch;
    }
    WarmShaderCache(game, display);
    Started started(game, display, "./velmorra_2", true);
    if (started.WaitForFirstFrame() < 0) {
        watch.problem = "the program did not show its first frame";
        return watch;
    }
    Display* x = XOpenDisplay(display.c_str());
    int damageEvent = 0, damageError = 0, testEvent = 0, testError = 0, major = 0, minor = 0;
    if (x == nullptr || !XDamageQueryExtension(x, &damageEvent, &damageError) ||
        !XTestQueryExtension(x, &testEvent, &testError, &major, &minor)) {
        if (x)
            XCloseDisplay(x);
        watch.problem = "no X damage reports or test extension";
        return watch;
    }
    if (!Walk(x, started, screen.steps)) {
        XCloseDisplay(x);
        watch.problem = "the walk to the screen stopped";
        return watch;
    }
    std::this_thread::sleep_for(std::chrono::seconds(screen.settleSeconds));
    const Window window = LargestWindow(x);
    if (window == 0) {
        XCloseDisplay(x);
        watch.problem = "the program shows no window";
        return watch;
    }
    const Damage damage = XDamageCreate(x, window, XDamageReportRawRectangles);
    XSync(x, False);
    const double cpuBefore = ProcessCpuMs(started.pid());
    const auto from = std::chrono::steady_clock::now(), until = from + std::chrono::seconds(5);
    long frames = 0;
    for (auto now = from; now < until; now = std::chrono::steady_clock::now()) {
        while (XPending(x)) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == damageEvent + XDamageNotify &&
                !reinterpret_cast<XDamageNotifyEvent*>(&event)->more)
                ++frames;
        }
        pollfd p{ConnectionNumber(x), POLLIN, 0};
        poll(&p, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()) + 1);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    watch.cores = (ProcessCpuMs(started.pid()) - cpuBefore) / 1000.0 / seconds;
    watch.framesPerSecond = double(frames) / seconds;
    XDamageDestroy(x, damage);
    XCloseDisplay(x);
    return watch;
}

// The screens watched. The title's fireflies, the menus' pulsing highlight of the chosen row and the battle
// radar's pulsing marker change the picture every frame, so those screens keep drawing at the display's rate;
// the story's page waiting for a click changes nothing.
enum class Screen { Title, Camp, Battle, Page, Count };
const IdleScreen& ScreenOf(Screen screen) {
    using A = Step::Act;
    auto then = [](std::vector<Step> more) {
        std::vector<Step> steps = ToTheOuting();
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    static const IdleScreen screens[] = {
        {{}, 3},
        {then({{"[demo] outing", A::Key, "Return"}, {"[demo] camp open", A::Wait}}), 3},
        {then({{"[demo] outing", A::Key, "Down"},
               {"[demo] outing", A::Key, "Down"},
               {"[demo] outing", A::Key, "Return"},
               {"[demo] boss framed", A::Wait}}),
         5},
        {then({{"[demo] outing", A::Key, "Down"},
               {"[demo] outing", A::Key, "Return"},
               {"[demo] page 4", A::Wait}}),
         3},
    };
    return screens[size_t(screen)];
}

// The n-th watch of a screen, made when first asked for: the lines below read the same watches, whatever
// order the repetitions run in.
const IdleWatch& IdleWatchNumber(Screen screen, size_t n) {
    static std::vector<IdleWatch> watches[size_t(Screen::Count)];
    std::vector<IdleWatch>& made = watches[size_t(screen)];
    while (made.size() <= n)
        made.push_back(WatchIdle(ScreenOf(screen)));
    return made[n];
}

// Each line is one watch per repetition: the processor seconds per second, the time between two frames shown
// and the display's frame time.
enum class IdleLine { Cores, Frame, Display };

void Idle(benchmark::State& state, Screen screen, IdleLine line) {
    static size_t repetitions[size_t(Screen::Count)][3] = {};
    const IdleWatch& watch = IdleWatchNumber(screen, repetitions[size_t(screen)][size_t(line)]++);
    if (watch.problem || (line == IdleLine::Frame && watch.framesPerSecond <= 0)) {
        state.SkipWithError(watch.problem ? watch.problem : "the screen showed no frame");
        // The loop runs no iteration now, but entering it makes this repetition report the iteration count of
        // the others: the statistics over repetitions stop the whole program when the counts differ.
        for (auto _ : state)
            break;
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(line == IdleLine::Cores   ? watch.cores
                               : line == IdleLine::Frame ? 1.0 / watch.framesPerSecond
                                                         : 1.0 / kDisplayHz);
    state.counters["cores"] = watch.cores;
    state.counters["frames_per_s"] = watch.framesPerSecond;
    if (watch.framesPerSecond > 0)
        state.counters["cpu_ms_per_frame"] = watch.cores * 1000.0 / watch.framesPerSecond;
}

void IdleTitle(benchmark::State& state, IdleLine line) {
    Idle(state, Screen::Title, line);
}
BENCHMARK_CAPTURE(IdleTitle, cpu, IdleLine::Cores)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(IdleTitle, frame, IdleLine::Frame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(IdleTitle, display, IdleLine::Display)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
// The idle title's processor seconds per second of wall time, over all threads: at most one core.
BENCH_FIGURE("idle title: processor time per second, all threads (at most one core)", "IdleTitle/cpu", "1s",
             1.0);
// The title's frame time against the display's: below 1 it draws frames the display never shows.
BENCH_FIGURE("idle title: its frame time over the display's 60 Hz one (no faster than the display)",
             "IdleTitle/display", "IdleTitle/frame", 0.95);

BENCHMARK_CAPTURE(Idle, camp_menu, Screen::Camp, IdleLine::Cores)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(Idle, battle, Screen::Battle, IdleLine::Cores)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(Idle, story_page, Screen::Page, IdleLine::Cores)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCH_FIGURE("idle camp menu: processor time per second, all threads (at most one core)", "Idle/camp_menu",
             "1s", 1.0);
BENCH_FIGURE("idle battle: processor time per second, all threads (at most one core)", "Idle/battle", "1s",
             1.0);
// A page whose picture does not change needs no frame drawn: a tenth of a core at most.
BENCH_FIGURE("idle story page, picture unchanged: processor time per second, all threads (at most 0.1 core)",
             "Idle/story_page", "100ms", 1.0);

} // namespace

} // namespace bench_startup
