// The turn warnings' miasma in the real program under Xvfb, with every service the game installs: the cave is
// entered from the title as a player enters it, its first floor laid out from pinned seed words and a pinned
// random state. The party waits one turn a wait (the stay and fast-forward keys held, the act key pressed and
// let go) until the turns spent reach the first warning's threshold: the battle log tells the warning once, and
// the miasma's purple picture lies over the view at that level's opacity (a screenshot before the last wait
// against one once the miasma shows; the camera rests where the cave's label framed the Hound, so the view
// stays: along the screen's edges each pixel is the earlier one under the picture's colour at the picture's own
// alpha times the level's opacity). The log has no error line.
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/screen_overlays.h"
#include "battle/interface/interface_t.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "tests/support/camp/CampProgram.h"
#include "tests/support/camp/DemoBattleProbe.h"
#include "ui/widget/image_box.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace DemoCaveMiasma_window_test {

namespace {

using namespace camprun;

// A fixed random state for the program and fixed seed words for the dungeon, which lay the first floor out
// with the Cave Hound at least 85 steps from the party (found by a headless search, not kept): the enemy's
// streams are stirred by the wall clock, so its walk differs from run to run, but it cannot reach the party
// in the turns the warning takes.
constexpr std::array<uint32_t, 4> kSeed{0x7E57CA5Eu, 0x00C0FFEEu, 0x12345678u, 0x0BADF00Du};
constexpr std::array<int32_t, 4> kWords{int32_t(0x6421DF68u), int32_t(0xA652E14Eu), int32_t(0xB510D213u),
                                        int32_t(0x450E52FAu)};
// The demo's first warning: its threshold in turns spent, its opacity and its text.
constexpr uint32_t kThreshold = 40;
constexpr double kOpacity = 0.35;
const std::u16string kWarning = u"The air grows heavy. Something stirs in the dark.";

// What the run saw: the waits taken, the turns spent when the warning's level was reached, and the miasma's
// opacity target when it was shot (-1: never shown).
struct seen_t {
    int waits = 0;
    uint32_t spent_at_warning = 0;
    int32_t opacity = -1;
    bool before_shot = false, miasma_shot = false;
    // The turns spent at the last tick.
    uint32_t spent = 0;
    std::vector<std::u16string> lines;
};
seen_t g_seen;
uint32_t g_turnAtWait = 0;

quillon::battle::system_t* Battle() {
    return quillon::battle::current_battle();
}

// The turns spent on the floor, as the warnings count them.
uint32_t Spent() {
    quillon::battle::system_t* battle = Battle();
    return battle ? battle->turn.element[4] - battle->turn.element[7] : 0;
}

int32_t WarningLevel() {
    quillon::battle::system_t* battle = Battle();
    return battle ? battle->warning_state.current_level : -1;
}

// The miasma overlay once its picture shows the opacity it was set to.
std::shared_ptr<quillon::Interface::miasma_t> ShownMiasma() {
    quillon::battle::system_t* battle = Battle();
    if (!battle || !battle->presentation || !battle->presentation->implement ||
        !battle->presentation->implement->cockpit_raw)
        return nullptr;
    std::shared_ptr<quillon::Interface::miasma_t> miasma =
        battle->presentation->implement->cockpit_raw->miasma_overlay.lock();
    if (!miasma || miasma->changed ||
        std::lround(miasma->image->alpha() * 255.0) != long(miasma->opacity.target))
        return nullptr;
    return miasma;
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    g_seen.spent = Spent();
    if (WalkIntoPinnedCave(log, kSeed, kWords, 900))
        return;
    switch (g_step) {
    case 16:
        // The stay key and the fast-forward key are held for the whole run of waits, once the first floor's
        // opening has played.
        if (SettledAfter(log, "[demo] battle start") && PlayerReady()) {
            PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE, true);
            PushKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, true);
            Next();
        }
        break;
    case 17:
        // A wait as soon as the player may act: the act key pressed and let go in one go (held, it would act
        // again).
        if (!PlayerReady())
            break;
        if (WarningLevel() >= 0) {
            g_seen.spent_at_warning = Spent();
            g_step = 18;
            Next();
        } else if (Spent() + 1 == kThreshold && !g_seen.before_shot) {
            // The view before the wait that brings the warning, once it has settled.
            if (Settled()) {
                Shot();
                g_seen.before_shot = true;
                --g_step;
                Next();
            }
        } else if (Spent() + 1 < kThreshold || Settled()) {
            // (The last wait lets the shot before it be taken first.)
            g_turnAtWait = Snapshot().turn;
            PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
            PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
            Next();
        }
        break;
    case 18:
        if (Snapshot().turn != g_turnAtWait) {
            ++g_seen.waits;
            if (g_seen.waits > int(kThreshold) + 5)
                CloseNow();
            g_step = 17;
        }
        break;
    case 19:
        // The miasma at its level's opacity over the same view (the keys still held, as for the shot
        // before).
        if (const std::shared_ptr<quillon::Interface::miasma_t> miasma = ShownMiasma();
            miasma && PlayerReady() && Settled()) {
            g_seen.opacity = miasma->opacity.target;
            g_seen.lines = BattleLogLines();
            Shot();
            g_seen.miasma_shot = true;
            Next();
        }
        break;
    case 20:
        if (Screenshots().size() == 2 && Settled()) {
            PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE, false);
            PushKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, false);
            CloseNow();
        }
        break;
    default:
        break;
    }
    CloseAtTickLimit(900);
}

// Along the screen's left and right edges, between the HUD's top panels and the battle log: the mean change
// of each channel from `before` to `after`, and the mean change that the miasma picture would make over
// `before` at the level's opacity (the picture is the demo's purple, gathering toward the edges).
struct edge_change_t {
    std::array<double, 3> seen{}, expected{};
};
edge_change_t EdgeChange(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, uint32_t w) {
    constexpr uint32_t purple = 0x6A3A8A;
    edge_change_t change;
    int n = 0;
    for (uint32_t y = 200; y < 520; y += 2)
        for (const uint32_t x0 : {0u, w - 32u})
            for (uint32_t x = x0; x < x0 + 32; x += 4) {
                const double dx = (x + 0.5 - 640.0) / 640.0, dy = (y + 0.5 - 360.0) / 360.0;
                const double r = std::min(1.0, std::sqrt(dx * dx + dy * dy) / std::sqrt(2.0));
                const double alpha = std::round(std::pow(r, 0.8) * 255.0) / 255.0 * kOpacity;
                const uint32_t a = after[y * w + x], b = before[y * w + x];
                for (int c = 0; c < 3; ++c) {
                    const int shift = 16 - 8 * c;
                    const double was = double((b >> shift) & 0xFF), is = double((a >> shift) & 0xFF);
                    const double tint = double((purple >> shift) & 0xFF);
                    change.seen[size_t(c)] += is - was;
                    change.expected[size_t(c)] += (tint - was) * alpha;
                }
                ++n;
            }
    for (int c = 0; c < 3; ++c) {
        change.seen[size_t(c)] /= double(n);
        change.expected[size_t(c)] /= double(n);
    }
    return change;
}

using DemoCaveMiasmaTest = GameProgramTest;

TEST_F(DemoCaveMiasmaTest, TheTurnsSpentOnTheFirstFloorBringTheWarningAndItsMiasmaOverTheView) {
    g_seen = {};
    g_pressed = false;
    g_turnAtWait = 0;
    const std::string log = RunKeepingScreenshots(&Tick);

    EXPECT_EQ(g_seen.spent_at_warning, kThreshold)
        << "after " << g_seen.waits << " waits, " << g_seen.spent << " turns spent\n" << log;
    EXPECT_EQ(g_seen.waits, int(kThreshold)) << "one turn a wait";
    EXPECT_EQ(std::count(g_seen.lines.begin(), g_seen.lines.end(), kWarning), 1) << "the warning, told once";
    ASSERT_TRUE(g_seen.miasma_shot) << "the miasma showed\n" << log;
    EXPECT_EQ(g_seen.opacity, int32_t(kOpacity * 255.0)) << "the first level's opacity";

    const std::vector<steppedrun::fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 2u) << log;
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> before = Pixels(shots[0], &w, &h);
    const std::vector<uint32_t> miasma = Pixels(shots[1], &w, &h);
    ASSERT_EQ(before.size(), size_t(1280 * 720));
    ASSERT_EQ(miasma.size(), size_t(1280 * 720));
    const edge_change_t change = EdgeChange(before, miasma, w);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(change.seen[size_t(c)], change.expected[size_t(c)], 1.5)
            << "channel " << c << " (red, green, blue): seen " << change.seen[size_t(c)] << ", expected "
            << change.expected[size_t(c)];
    // The purple gathers: the edges gain blue against green.
    EXPECT_GT(change.seen[2] - change.seen[1], 8.0)
        << "green " << change.seen[1] << ", blue " << change.seen[2];
}

} // namespace

} // namespace DemoCaveMiasma_window_test
