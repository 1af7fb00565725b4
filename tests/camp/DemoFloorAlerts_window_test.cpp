// The floor-wide alert and silence in the real program under Xvfb, with every service the game installs: the
// cave is entered from the title as a player enters it, its first floor laid out from pinned seed words and a
// pinned random state. The player walks with the arrow keys onto the floor's Alarm Plate, and the red alert
// overlay pulses over the screen (a screenshot at the pulse's height, one in its pause: the screen's edges
// turn red between them); then shortcut key 6 reads the Hush Scroll the cave handed out, and the silence
// overlay joins it. A quick save in the cave and a quick load bring the battle back, and the restored
// battle's opening shows both overlays again, pulsing together: at their height the silence's dark blue lies
// over the alert's red at the edges, and in their pause the floor is bare again. The log has no error line.
#include "app/WndProc.h"
#include "battle/interface/hud/alert_overlays.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/interface_t.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "qlib/Xorshift.h"
#include "tests/support/camp/CampProgram.h"
#include "tests/support/camp/DemoBattleProbe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace DemoFloorAlerts_window_test {

namespace {

using namespace camprun;

constexpr int32_t kAlarmPlate = 0x01000002;
// A fixed random state for the program and fixed seed words for the dungeon, which lay the first floor out
// with its Alarm Plate four steps from where the party starts.
constexpr std::array<uint32_t, 4> kSeed{0x7E57CA5Eu, 0x00C0FFEEu, 0x12345678u, 0x0BADF00Du};
constexpr std::array<int32_t, 4> kWords{0x13579BDF, 0x2468ACE0, 0x0F1E2D3C, 0x4B5A698A};

// What the run saw.
struct seen_t {
    int plate_x = -1, plate_y = -1;
    bool alert_in_play = false, silence_in_play = false;
    bool alert_restored = false, silence_restored = false;
    bool saved = false;
    // The battle log's lines before the save.
    std::vector<std::u16string> lines;
};
seen_t g_seen;
bool g_keyDown = false;
SDL_Scancode g_keyCode = SDL_SCANCODE_RETURN;
SDL_Keycode g_keySym = SDLK_RETURN;
uint32_t g_pressTurn = 0;
int g_pressTick = 0;
size_t g_shotsBefore = 0;

quillon::battle::system_t* Battle() {
    return quillon::battle::current_battle();
}

quillon::Interface::cockpit_t* Cockpit() {
    quillon::battle::system_t* battle = Battle();
    if (!battle || !battle->presentation || !battle->presentation->implement)
        return nullptr;
    return battle->presentation->implement->cockpit_raw;
}

// The overlay's pulse state (0 fade-in, 1 height, 2 fade-out, 3 pause) while it is on, else -1.
template <class T> int PulseOf(const std::weak_ptr<T>& slot) {
    const std::shared_ptr<T> overlay = slot.lock();
    return overlay && overlay->active && overlay->owner ? overlay->state : -1;
}
int AlertPulse() {
    quillon::Interface::cockpit_t* cockpit = Cockpit();
    return cockpit ? PulseOf(cockpit->alert_overlay) : -1;
}
int SilencePulse() {
    quillon::Interface::cockpit_t* cockpit = Cockpit();
    return cockpit ? PulseOf(cockpit->anacoustic_overlay) : -1;
}

void FindPlate() {
    if (quillon::battle::system_t* battle = Battle())
        for (const auto& [cell, object] : battle->lowers.entries)
            if (auto* trap = dynamic_cast<quillon::battle::unit::ltrap_t*>(object.get());
                trap && trap->row_id() == kAlarmPlate) {
                g_seen.plate_x = trap->position().x;
                g_seen.plate_y = trap->position().y;
            }
}

// A shot once the last one has been written.
bool ShotAfterLast() {
    if (Screenshots().size() != g_shotsBefore)
        return false;
    Shot();
    ++g_shotsBefore;
    return true;
}

// One arrow press a turn toward the Alarm Plate, until the floor is on alert. Answers whether the walk is
// over.
bool WalkOntoThePlate() {
    quillon::battle::system_t* battle = Battle();
    if (g_keyDown) {
        // Let go once the program has answered the press (the turn moved on), or after two hundred frames.
        if (Snapshot().turn == g_pressTurn && g_frame.drawCount < steppedrun::g_frameAtStep + 200)
            return false;
        PushKey(g_keyCode, g_keySym, false);
        g_keyDown = false;
        return false;
    }
    if (battle && battle->condition_record.alert)
        return true;
    if (!PlayerReady() || !Settled() || (Snapshot().turn == g_pressTurn && g_ticks < g_pressTick + 30))
        return false;
    SetPlayerHp(30.0);
    const arrow_key_t arrow = ArrowFor(StepToward(g_seen.plate_x, g_seen.plate_y, false));
    // Without a way (the hound in it), a blow where the player faces.
    g_keyCode = arrow.code != SDL_SCANCODE_UNKNOWN ? arrow.code : SDL_SCANCODE_RETURN;
    g_keySym = arrow.code != SDL_SCANCODE_UNKNOWN ? arrow.sym : SDLK_RETURN;
    g_pressTurn = Snapshot().turn;
    g_pressTick = g_ticks;
    steppedrun::g_frameAtStep = g_frame.drawCount;
    PushKey(g_keyCode, g_keySym, true);
    g_keyDown = true;
    return false;
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    if (WalkIntoPinnedCave(log, kSeed, kWords, 900))
        return;
    switch (g_step) {
    case 16:
        if (SettledAfter(log, "[demo] battle start") && PlayerReady()) {
            FindPlate();
            if (g_seen.plate_x < 0) {
                CloseNow();
                return;
            }
            Next();
        }
        break;
    case 17:
        if (WalkOntoThePlate())
            Next();
        break;
    case 18:
        // The alert at the height of its pulse, then in its pause.
        if (AlertPulse() == 1 && ShotAfterLast()) {
            g_seen.alert_in_play = true;
            Next();
        }
        break;
    case 19:
        if (AlertPulse() == 3 && ShotAfterLast())
            Next();
        break;
    case 20:
    case 21:
        // The Hush Scroll on shortcut key 6.
        KeyWhenReady(SDL_SCANCODE_6, SDLK_6);
        break;
    case 22:
        // The scroll's turn is over and the player may act again: the idle save has run.
        if (Battle() && Battle()->condition_record.anacoustic && PlayerReady() && Settled() &&
            SilencePulse() >= 0) {
            g_seen.silence_in_play = true;
            g_seen.saved = true;
            g_seen.lines = BattleLogLines();
            PostMessageA(GetMainWindow(), WM_COMMAND, 40400, 0); // quick save
            Next();
        }
        break;
    case 23:
        if (Settled()) {
            PostMessageA(GetMainWindow(), WM_COMMAND, 40200, 0); // quick load
            Next();
        }
        break;
    case 24:
        // The restored battle's opening starts both overlays together: their height, then their pause.
        if (SettledAfter(log, "[demo] battle restored") && AlertPulse() == 1 && SilencePulse() == 1 &&
            ShotAfterLast()) {
            g_seen.alert_restored = g_seen.silence_restored = true;
            Next();
        }
        break;
    case 25:
        if (AlertPulse() == 3 && SilencePulse() == 3 && ShotAfterLast())
            Next();
        break;
    case 26:
        if (Screenshots().size() == g_shotsBefore && Settled())
            CloseNow();
        break;
    default:
        break;
    }
    CloseAtTickLimit(900);
}

// The mean change of each channel (red, green, blue) from `before` to `after` along the screen's left edge,
// between the HUD's top panels and the battle log; the camera stays on the player on the plate throughout.
std::array<double, 3> EdgeChange(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after,
                                 uint32_t w) {
    std::array<double, 3> sum{};
    int n = 0;
    for (uint32_t y = 200; y < 520; ++y)
        for (uint32_t x = 0; x < 32; x += 4) {
            const uint32_t a = after[y * w + x], b = before[y * w + x];
            for (int c = 0; c < 3; ++c)
                sum[size_t(c)] += double(int((a >> (16 - 8 * c)) & 0xFF) - int((b >> (16 - 8 * c)) & 0xFF));
            ++n;
        }
    for (double& s : sum)
        s /= double(n);
    return sum;
}

using DemoFloorAlertsTest = GameProgramTest;

TEST_F(DemoFloorAlertsTest,
       TheAlarmPlateAndTheHushScrollShowTheirOverlaysAndTheRestoredOpeningShowsThemAgain) {
    g_seen = {};
    g_pressed = g_keyDown = false;
    g_pressTurn = 0;
    g_pressTick = 0;
    g_shotsBefore = 0;
    const std::string log = RunKeepingScreenshots(&Tick);
    ASSERT_GE(g_seen.plate_x, 0) << "the first floor has its Alarm Plate\n" << log;
    // The battle log told of both.
    for (const std::u16string told : {u"An alarm rings across the floor!", u"A hush falls over the floor."})
        EXPECT_TRUE(std::any_of(
            g_seen.lines.begin(), g_seen.lines.end(),
            [&told](const std::u16string& line) { return line.find(told) != std::u16string::npos; }))
            << std::string(told.begin(), told.end());
    EXPECT_TRUE(g_seen.alert_in_play) << log;
    EXPECT_TRUE(g_seen.silence_in_play) << log;
    ASSERT_TRUE(g_seen.saved) << log;
    EXPECT_EQ(steppedrun::CountOf(log, "[demo] battle start"), 2u) << log;
    EXPECT_TRUE(g_seen.alert_restored && g_seen.silence_restored) << "the restored opening\n" << log;

    const std::vector<steppedrun::fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 4u) << log;
    uint32_t w = 0, h = 0;
    std::vector<std::vector<uint32_t>> p;
    for (const steppedrun::fs::path& shot : shots) {
        p.push_back(Pixels(shot, &w, &h));
        ASSERT_EQ(p.back().size(), size_t(1280 * 720));
    }
    // The alert alone, from its pause to its height: its red picture gathers at the edges.
    const std::array<double, 3> alert = EdgeChange(p[1], p[0], w);
    EXPECT_GT(alert[0], 20.0) << "red " << alert[0] << " green " << alert[1] << " blue " << alert[2];
    EXPECT_GT(alert[0], alert[2] + 20.0) << "red " << alert[0] << " blue " << alert[2];
    // The restored opening's height against the alert's alone: the silence's dark blue picture over the red
    // takes far more red than blue from the edges.
    const std::array<double, 3> silence = EdgeChange(p[0], p[2], w);
    EXPECT_LT(silence[0], -15.0) << "red " << silence[0] << " green " << silence[1] << " blue " << silence[2];
    EXPECT_GT(silence[2], silence[0] + 15.0) << "red " << silence[0] << " blue " << silence[2];
    // And both pulse: their pause shows the bare floor again.
    const std::array<double, 3> both = EdgeChange(p[3], p[2], w);
    EXPECT_GT(std::abs(both[0]) + std::abs(both[1]) + std::abs(both[2]), 20.0)
        << "red " << both[0] << " green " << both[1] << " blue " << both[2];
}

} // namespace

} // namespace DemoFloorAlerts_window_test
