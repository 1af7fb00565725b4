#include "tests/support/app/SteppedRun.h"

#include "app/DIApplication.h"
#include "app/MainLoop.h"
#include "app/Startup.h"
#include "app/WndProc.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/win32/registry.h"
#include "qlib/PackArchive.h"
#include "qlib/log.h"
#include "tests/support/app/WindowProgram.h"
#include "tests/support/qlib/LogFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace steppedrun {

int g_step = 0;
int g_ticks = 0;
uint32_t g_frameAtStep = 0;
int g_tickAtStep = 0;

namespace {

// The step at which a run's tick limit closed the program (-1 while none did): a run that stalls says which
// step it waited at.
int g_stalledAtStep = -1;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace

bool PrepareGameHome(const testsupport::TempDir& home, const char* gameDir) {
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("VELMORRA_PROGRAM_DIR", (home.path() / "game").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::ResetRegistryForTesting();
    const char* source = std::getenv("VELMORRA_TEST_SOURCE");
    EXPECT_NE(source, nullptr) << "VELMORRA_TEST_SOURCE names the source tree";
    if (!source)
        return false;
    fs::create_directories(home.path() / "game");
    for (const auto& entry : fs::directory_iterator(gameDir))
        if (entry.is_directory())
            fs::copy(entry.path(), home.path() / "game" / entry.path().filename(),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path demo = fs::path(source) / "demo";
    for (const auto& entry : fs::recursive_directory_iterator(demo))
        if (entry.path().extension() == ".json" &&
            entry.path().string().find("/tables/") == std::string::npos)
            home.write("game/" + fs::relative(entry.path(), demo).string(), ReadFile(entry.path()));
    return true;
}

fs::path DataFolder() {
    return fs::path(std::getenv("XDG_DATA_HOME")) / "Orvendale" / "velmorra_2_trial";
}

std::string LogText() {
    return testsupport::ReadLogFileAscii(DataFolder());
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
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

void KeepScreenshots() {
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        for (const fs::path& shot : Screenshots())
            fs::copy_file(shot, std::string(keep) + "-" + shot.filename().string(),
                          fs::copy_options::overwrite_existing);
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
    // Patience counts from the last step, so that a loaded machine, which draws and steps slowly, does not run
    // out of it while the run still moves on; a run that keeps stepping without end closes at four times it.
    if (g_ticks - g_tickAtStep <= limit && g_ticks <= 4 * limit)
        return;
    if (g_stalledAtStep < 0)
        g_stalledAtStep = g_step;
    CloseNow();
}

void RunStepped(TIMERPROC tick) {
    g_step = 0;
    g_ticks = 0;
    g_tickAtStep = 0;
    g_frameAtStep = 0;
    g_stalledAtStep = -1;
    testsupport::ForgetEarlierProgramRuns();
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, tick);
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    // The thread's timer would outlive the run and step the next run with this one's script.
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_stalledAtStep, -1) << "the run stalled at step " << g_stalledAtStep << "\n" << LogText();
}

void Next() {
    ++g_step;
    g_frameAtStep = g_frame.drawCount;
    g_tickAtStep = g_ticks;
}

bool Settled() {
    return g_frame.drawCount >= g_frameAtStep + 10;
}

bool SettledAfter(const std::string& log, const char* mark) {
    return log.find(mark) != std::string::npos && Settled();
}

void Shot() {
    PostMessageA(GetMainWindow(), WM_COMMAND, 41005, 0);
}

void PushKey(SDL_Scancode code, SDL_Keycode sym, bool down) {
    testsupport::PushKey(code, sym, down);
}

void PushClick(int x, int y, bool down) {
    testsupport::PushClickAt(x, y, down);
}

bool g_pressed = false;

namespace {

// A press is let go only once the program has drawn four frames with it held: a held direction counts after a
// frame's time and a little more, so a loaded machine that draws more slowly than the steps tick still sees
// every press as it would at full speed.
bool ReadyToPushOrRelease() {
    return g_pressed ? g_frame.drawCount >= g_frameAtStep + 4 : Settled();
}

} // namespace

bool Key(SDL_Scancode code, SDL_Keycode sym) {
    if (!ReadyToPushOrRelease())
        return false;
    g_pressed = !g_pressed;
    PushKey(code, sym, g_pressed);
    Next();
    return true;
}

bool ReleaseWhen(bool answered, SDL_Scancode code, SDL_Keycode sym) {
    if (!g_pressed || (!answered && g_frame.drawCount < g_frameAtStep + 200))
        return false;
    g_pressed = false;
    PushKey(code, sym, false);
    Next();
    return true;
}

bool Tap(SDL_Scancode code, SDL_Keycode sym, uint32_t vk) {
    if (!g_pressed)
        return Key(code, sym);
    const DIApplication* in = DIApplication::Get();
    const bool seen = in && vk < sizeof in->keys_ && (in->keys_[vk] & 0x80) && g_frame.drawCount > g_frameAtStep;
    return ReleaseWhen(seen, code, sym);
}

bool Click(const std::string& log, const char* mark) {
    if (g_pressed ? !ReadyToPushOrRelease() : !SettledAfter(log, mark))
        return false;
    g_pressed = !g_pressed;
    PushClick(640, 650, g_pressed);
    Next();
    return true;
}

bool KeyAfter(const std::string& log, const char* mark, SDL_Scancode code, SDL_Keycode sym) {
    if (!g_pressed && log.find(mark) == std::string::npos)
        return false;
    return Key(code, sym);
}

bool WalkToGardenChoice(const std::string& log) {
    static const char* const kClicked[] = {"[demo] top", "[demo] page 1", "[demo] page 2"};
    if (g_step < 6)
        Click(log, kClicked[g_step / 2]);
    else if (g_step < 8)
        KeyAfter(log, "[demo] page 3", SDL_SCANCODE_RETURN, SDLK_RETURN); // the garden
    else if (g_step < 10)
        Click(log, "[demo] choice 0");
    else
        return false;
    return true;
}

bool WalkIntoCave(const std::string& log) {
    if (WalkToGardenChoice(log))
        return true;
    if (g_step < 14)
        KeyAfter(log, "[demo] outing", SDL_SCANCODE_DOWN, SDLK_DOWN); // past "Go on"
    else if (g_step < 16)
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN); // enter the cave
    else
        return false;
    return true;
}

} // namespace steppedrun
