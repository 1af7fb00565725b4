// The demo played round and round under Xvfb as a player clicks through it: its full-screen pictures are
// decoded again in every round, and once warm the memory the process holds no longer grows from round to
// round.
#include "app/MainLoop.h"
#include "script/scenario/SelectMenu.h"
#include "tests/program/DemoRun.h"
#include "tests/support/platform/SdlEvents.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <unistd.h>
#include <vector>

namespace DemoLoopMemory_window_test {

namespace {

using namespace demorun;

using DemoLoopMemoryTest = DemoGameTest;

constexpr size_t kWarmRound = 3, kRounds = 10;

double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    double size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (double)sysconf(_SC_PAGESIZE);
}

// The resident size sampled at every step, by round.
std::map<size_t, std::vector<double>> g_samples;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The garden gate's answer that goes on with the story.
constexpr int32_t kGoOn = 1;
// The input pressed last (released by the next step).
SDL_Scancode g_held = SDL_SCANCODE_UNKNOWN;
// The frame at which the gate's choice menu was first seen open (0: not open).
uint32_t g_choiceSeenAt = 0;

// The open choice menu once it has been open for a few frames (null before): the gate's text goes before
// it, and a key pressed while the text still runs is not the menu's.
CMenu* SettledChoice() {
    const auto it = std::find_if(CMenu::List().begin(), CMenu::List().end(),
                                 [](CMenu* m) { return dynamic_cast<CSelectMenu*>(m) != nullptr; });
    const bool open = it != CMenu::List().end();
    if (!open)
        g_choiceSeenAt = 0;
    else if (g_choiceSeenAt == 0)
        g_choiceSeenAt = g_frame.drawCount;
    return open && g_frame.drawCount >= g_choiceSeenAt + 10 ? *it : nullptr;
}

// Clicks through every page; page 3's question is answered with Enter (its first answer), the garden gate's
// choice by moving its cursor onto "go on" and Enter. The cursor is steered by where it is, not by a count of
// presses: a press held over a slow frame repeats, and a second step down would enter the cave.
void LoopTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    const size_t round = CountOf(log, "[demo] top");
    // The run's path never enters the cave: once it has, the rounds can no longer be counted, and the run
    // ends at once (its round count falls short) instead of clicking on until the tick limit.
    if (round > kRounds || CountOf(log, "[demo] cave") > 0) {
        CloseNow();
        return;
    }
    CloseAtTickLimit(int(kRounds) * 400);
    if (!Settled())
        return;
    g_samples[round].push_back(ResidentBytes());
    const bool asked = CountOf(log, "[demo] page 3") > CountOf(log, "[demo] choice");
    const bool gate = CountOf(log, "[demo] outing") > CountOf(log, "[demo] page 4");
    if (g_step % 2 == 1) {
        // Let go of what the last step pressed.
        if (g_held == SDL_SCANCODE_UNKNOWN)
            PushMouse(false);
        else
            PushKey(g_held, SDL_GetKeyFromScancode(g_held), false);
    } else {
        g_held = SDL_SCANCODE_UNKNOWN;
        if (asked) {
            g_held = SDL_SCANCODE_RETURN;
        } else if (gate) {
            const CMenu* choice = SettledChoice();
            if (!choice)
                return;
            g_held = choice->selection < kGoOn   ? SDL_SCANCODE_DOWN
                     : choice->selection > kGoOn ? SDL_SCANCODE_UP
                                                 : SDL_SCANCODE_RETURN;
        }
        if (g_held == SDL_SCANCODE_UNKNOWN)
            PushMouse(true);
        else
            PushKey(g_held, SDL_GetKeyFromScancode(g_held), true);
    }
    Next();
}

TEST_F(DemoLoopMemoryTest, RoundAfterRoundTheProcessStaysAsLargeAsItWasWhenWarm) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator holds freed blocks back on purpose";
#endif
    g_samples.clear();
    g_held = SDL_SCANCODE_UNKNOWN;
    g_choiceSeenAt = 0;
    RunStepped(&LoopTick);
    ASSERT_EQ(g_samples.size(), kRounds) << LogText();
    // Medians of each round's samples: the size within a round swings with the pictures on screen.
    const double warm = Median(g_samples[kWarmRound]), end = Median(g_samples[kRounds]);
    EXPECT_LT(end / warm, 1.1) << "warm " << warm / 1048576 << " MiB, end " << end / 1048576 << " MiB";
}

} // namespace

} // namespace DemoLoopMemory_window_test
