// The time stop in the real program under Xvfb, with every service the game installs: the cave is entered
// from the title as a player enters it, its first floor laid out from pinned seed words and a pinned random
// state. Shortcut key 8 reads the Stillness Scroll the cave handed out: time stops, the dungeon's music is
// kept and fades, and the field draws with its colours inverted (a screenshot in the stop against one after
// it). The party waits the stop out one turn a wait (the stay key held, the act key pressed and let go); when
// time flows again the field draws as before and the kept music plays again. Then key 2 reads the Blink
// Scroll, which warps the player to another cell. The log has no error line.
#include "app/Music.h"
#include "battle/interface/callbacks.h"
#include "battle/interface/interface_t.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "scene/has_3d.h"
#include "script/LuaScript.h"
#include "tests/support/camp/CampProgram.h"
#include "tests/support/camp/DemoBattleProbe.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace DemoTimeStop_window_test {

namespace {

using namespace camprun;

// A fixed random state for the program and fixed seed words for the dungeon, which lay the first floor out
// with the Cave Hound far from the party, so that nothing comes near while the party reads and waits.
constexpr std::array<uint32_t, 4> kSeed{0x7E57CA5Eu, 0x00C0FFEEu, 0x12345678u, 0x0BADF00Du};
constexpr std::array<int32_t, 4> kWords{int32_t(0x6421DF68u), int32_t(0xA652E14Eu), int32_t(0xB510D213u),
                                        int32_t(0x450E52FAu)};

// The music as the program holds it: the playing number, whether the music thread plays, and the level the
// music is led toward.
struct music_state_t {
    int32_t number = -1;
    int run = -1;
    int target = -1;
};
music_state_t Music() {
    return {Script::GetWord("MusicNo"), g_Music.run.load(), g_Music.target};
}

// What the run saw.
struct seen_t {
    music_state_t before, in_stop, after;
    int32_t kept = -1;
    int32_t stop_turns = 0;
    bool inverted_in_stop = false;
    int waits = 0;
    turn_snapshot_t before_warp, after_warp;
    std::vector<std::u16string> lines;
};
seen_t g_seen;
uint32_t g_turnAtWait = 0;

quillon::battle::system_t* Battle() {
    return quillon::battle::current_battle();
}

bool TimeStopped() {
    quillon::battle::system_t* battle = Battle();
    return battle && battle->condition_record.stw;
}

// The stage's inversion is held (the field draws inverted).
bool FieldInverted() {
    quillon::battle::system_t* battle = Battle();
    if (!battle || !battle->presentation || !battle->presentation->implement)
        return false;
    quillon::core::has_3d_t* stage = battle->presentation->implement->stage;
    return stage && stage->impl && !stage->impl->invert_holder.expired();
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    if (WalkIntoPinnedCave(log, kSeed, kWords, 900))
        return;
    switch (g_step) {
    case 16:
        if (SettledAfter(log, "[demo] battle start") && PlayerReady()) {
            g_seen.before = Music();
            Next();
        }
        break;
    case 17:
    case 18:
        // The Stillness Scroll on shortcut key 8.
        KeyWhenReady(SDL_SCANCODE_8, SDLK_8);
        break;
    case 19:
        // The scroll's turn is over and the player may act again, in the stop.
        if (TimeStopped() && PlayerReady() && Settled()) {
            g_seen.in_stop = Music();
            g_seen.kept = quillon::Interface::dungeon_music();
            g_seen.stop_turns = Battle()->condition_record.stw->value;
            g_seen.inverted_in_stop = FieldInverted();
            Shot();
            Next();
        }
        break;
    case 20:
        // The stay key is held for the waits.
        if (Screenshots().size() == 1) {
            PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE, true);
            Next();
        }
        break;
    case 21:
        // A wait as soon as the player may act, until time flows again.
        if (!TimeStopped()) {
            PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE, false);
            g_step = 22;
            Next();
        } else if (PlayerReady() && Settled()) {
            g_turnAtWait = Snapshot().turn;
            PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
            PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
            Next();
        }
        break;
    case 22:
        if (Snapshot().turn != g_turnAtWait) {
            if (++g_seen.waits > 6)
                CloseNow();
            g_step = 21;
        }
        break;
    case 23:
        // Time flows again: the field's inversion let go, the music back.
        if (PlayerReady() && Settled() && !FieldInverted() && Music().number == g_seen.before.number &&
            Music().run == g_seen.before.run) {
            g_seen.after = Music();
            g_seen.lines = BattleLogLines();
            Shot();
            Next();
        }
        break;
    case 24:
        if (Screenshots().size() == 2 && PlayerReady() && Settled()) {
            g_seen.before_warp = Snapshot();
            Next();
        }
        break;
    case 25:
    case 26:
        // The Blink Scroll on shortcut key 2.
        KeyWhenReady(SDL_SCANCODE_2, SDLK_2);
        break;
    case 27:
        if (Snapshot().turn != g_seen.before_warp.turn && PlayerReady() && Settled()) {
            g_seen.after_warp = Snapshot();
            CloseNow();
        }
        break;
    default:
        break;
    }
    CloseAtTickLimit(900);
}

// Over the field's floor beside the party, left and right of the walkway between the HUD's top panels and the
// battle log (every fourth pixel of every fourth row; the party's actors, which move between the shots, stand
// on the walkway): the pixels the stop changed by more than a little, and those of them whose colour in the
// stop lies nearer the inverse of their colour after it than that colour itself.
struct inversion_t {
    int changed = 0, nearer_inverse = 0, sampled = 0;
};
inversion_t Inversion(const std::vector<uint32_t>& stopped, const std::vector<uint32_t>& plain, uint32_t w) {
    inversion_t seen;
    for (uint32_t y = 130; y < 560; y += 4)
        for (const uint32_t x0 : {32u, w - 360u})
            for (uint32_t x = x0; x < x0 + 312; x += 4) {
                const uint32_t s = stopped[y * w + x], p = plain[y * w + x];
                int to_plain = 0, to_inverse = 0;
                for (const int shift : {16, 8, 0}) {
                    const int sc = int((s >> shift) & 0xFF), pc = int((p >> shift) & 0xFF);
                    to_plain += std::abs(sc - pc);
                    to_inverse += std::abs(sc - (255 - pc));
                }
                ++seen.sampled;
                if (to_plain <= 24)
                    continue;
                ++seen.changed;
                if (to_inverse < to_plain)
                    ++seen.nearer_inverse;
            }
    return seen;
}

using DemoTimeStopTest = GameProgramTest;

TEST_F(DemoTimeStopTest, TheStillnessScrollInvertsTheFieldUntilTimeFlowsAgainAndTheMusicComesBack) {
    g_seen = {};
    g_pressed = false;
    g_turnAtWait = 0;
    const std::string log = RunKeepingScreenshots(&Tick);

    // The music of the cave played, was kept and led to silence in the stop, and plays again after it.
    EXPECT_GT(g_seen.before.number, 0) << log;
    EXPECT_EQ(g_seen.kept, g_seen.before.number);
    EXPECT_EQ(g_seen.in_stop.target, 0) << "the music fades in the stop";
    EXPECT_EQ(g_seen.after.number, g_seen.before.number) << log;
    EXPECT_EQ(g_seen.after.run, g_seen.before.run);
    EXPECT_GT(g_seen.after.target, 0) << "and is led back to its level";

    EXPECT_GT(g_seen.stop_turns, 0) << log;
    EXPECT_EQ(g_seen.waits, g_seen.stop_turns) << "one turn a wait";
    EXPECT_TRUE(g_seen.inverted_in_stop);
    for (const std::u16string told : {u"stops time!", u"Time flows again"})
        EXPECT_TRUE(std::any_of(
            g_seen.lines.begin(), g_seen.lines.end(),
            [&told](const std::u16string& line) { return line.find(told) != std::u16string::npos; }))
            << std::string(told.begin(), told.end());

    const std::vector<steppedrun::fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 2u) << log;
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> stopped = Pixels(shots[0], &w, &h);
    const std::vector<uint32_t> plain = Pixels(shots[1], &w, &h);
    ASSERT_EQ(stopped.size(), size_t(1280 * 720));
    ASSERT_EQ(plain.size(), size_t(1280 * 720));
    const inversion_t inversion = Inversion(stopped, plain, w);
    // Measured on this floor: every sampled pixel changed, 93.5 % of them nearer the inverse.
    EXPECT_GT(inversion.changed * 10, inversion.sampled * 9)
        << inversion.changed << " of " << inversion.sampled << " changed";
    EXPECT_GT(inversion.nearer_inverse * 100, inversion.changed * 85)
        << inversion.nearer_inverse << " of " << inversion.changed << " nearer the inverse";

    // The Blink Scroll's warp: the player stands on another cell.
    ASSERT_TRUE(g_seen.before_warp.valid && g_seen.after_warp.valid) << log;
    EXPECT_TRUE(g_seen.after_warp.x != g_seen.before_warp.x || g_seen.after_warp.y != g_seen.before_warp.y)
        << g_seen.before_warp.x << "," << g_seen.before_warp.y;
}

} // namespace

} // namespace DemoTimeStop_window_test
