// The demo's cave played down to its boss in the real program under Xvfb, with every service the game
// installs: the cave is entered from the title as a player enters it, its floors laid out from pinned seed
// words and a pinned random state as the headless descent lays them out. Each floor's opening shows its name
// (a screenshot); the battle console's advance word, typed under the Application key, takes the party down to
// the next floor as the stair does, and the cave's label lays that floor out with Mirelle and Brannoc. On the
// second floor, once its title has gone, the valet's panel stands under the player's and the radar in its
// corner (a screenshot). On the last floor the victory word strikes down every enemy, the Deepwarden among
// them: its defeat wins the battle and the story goes on. The pictures' HUD parts are compared with goldens,
// and the log has no error line. (Walking three floors by key edges takes far too long for a window test; the
// headless descent plays them on recorded input.) In another cave the party waits on the second floor until a
// Bog Lurker spits venom at Brannoc: the log tells the skill and the poison, its cloud draws over the field
// and the poison's mark stands beside him.
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/marks.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/radar_t.h"
#include "battle/interface/interface_t.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "effects/Effect.h"
#include "effects/catalog/StatusClouds.h"
#include "qlib/Xorshift.h"
#include "tests/support/app/SteppedRun.h"
#include "tests/support/camp/CampProgram.h"
#include "tests/support/camp/DemoBattleProbe.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/SdlEvents.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace DemoCaveFloors_window_test {

namespace {

using namespace camprun;

constexpr int32_t kDeepwarden = 0x20001140;
// A fixed random state for the program (the headless descent's first seed) and fixed seed words for the
// dungeon (those the headless descent's second cave is laid out from).
constexpr std::array<uint32_t, 4> kSeed{0x7E57CA5Eu, 0x00C0FFEEu, 0x12345678u, 0x0BADF00Du};
constexpr std::array<int32_t, 4> kWords{0x13579BDF, 0x2468ACE0, 0x0F1E2D3C, 0x4B5A6978};

// What the run saw: the floor serial of each opening, whether Brannoc stood on each, whether the Deepwarden
// stood on the cave's floors and whether it fell.
struct seen_t {
    std::vector<int32_t> floors;
    std::vector<bool> valet;
    bool boss = false, boss_fell = false;
};
seen_t g_seen;
int g_shotTick = 0;
// How often the log told the label of the word being typed before it was typed.
size_t g_toldBefore = 0;

// What stands on the floor just opened.
void SeeFloor() {
    quillon::battle::system_t* battle = quillon::battle::current_battle();
    g_seen.floors.push_back(quillon::data::ivalue_at(7));
    bool valet = false;
    if (battle)
        for (const auto& [id, unit] : battle->units) {
            valet = valet || (unit && unit->row_id() == 0x20000001);
            g_seen.boss = g_seen.boss || (unit && unit->row_id() == kDeepwarden);
        }
    g_seen.valet.push_back(valet);
}

bool DeepwardenStands() {
    quillon::battle::system_t* battle = quillon::battle::current_battle();
    if (!battle)
        return false;
    for (const auto& [id, unit] : battle->units)
        if (unit && unit->row_id() == kDeepwarden)
            return true;
    return false;
}

// A console word typed under the Application key over three steps (from `step`): the key held once the player
// may act, the word, the key let go once the console has told the word in the log. Answers whether it took
// the tick.
bool TypeWord(int step, const std::string& log, const char* word, const char* label) {
    if (g_step == step) {
        if (PlayerReady() && Settled()) {
            g_toldBefore = steppedrun::CountOf(log, label);
            PushKey(SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, true);
            Next();
        }
    } else if (g_step == step + 1) {
        testsupport::PushText(word);
        Next();
    } else if (g_step == step + 2) {
        if (steppedrun::CountOf(log, label) > g_toldBefore) {
            PushKey(SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, false);
            Next();
        }
    } else {
        return false;
    }
    return true;
}

// The floor whose battle started `count` times in all has been drawn a few frames: its opening, while the
// floor's title stands.
bool FloorOpened(const std::string& log, size_t count) {
    return steppedrun::CountOf(log, "[demo] battle start") >= count && Settled();
}

// The opening of the floor whose battle started `count` times in all: what stands on it, a screenshot when
// `shot`, and the tick it was seen at. Answers whether it was seen.
bool SeeOpening(const std::string& log, size_t count, bool shot) {
    if (!FloorOpened(log, count))
        return false;
    SeeFloor();
    if (shot)
        Shot();
    g_shotTick = g_ticks;
    Next();
    return true;
}

// Whether the radar's pings have all faded (each kind that pings at all pings a few times, a second apart, from
// the floor's opening); pings of a kind without a limit do not count. Until then the radar's corner changes
// with the battle's time, which a loaded machine advances more slowly than the wall clock.
bool RadarPingsDone() {
    quillon::battle::system_t* battle = quillon::battle::current_battle();
    if (!battle || !battle->presentation || !battle->presentation->implement ||
        !battle->presentation->implement->cockpit_raw)
        return false;
    const auto& radar = battle->presentation->implement->cockpit_raw->radar;
    if (!radar)
        return false;
    using radar_t = quillon::Interface::radar_t;
    return std::none_of(radar->pings.begin(), radar->pings.end(), [](const radar_t::ping_t& ping) {
        return ping.style && ping.style->count != radar_t::no_ping_limit;
    });
}

// The title stands for 3 s of the battle's time: a screenshot once it has gone and the radar's pings with it.
void ShotOnceTitleGone() {
    if (g_ticks > g_shotTick + 45 && Settled() && RadarPingsDone()) {
        Shot();
        Next();
    }
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    if (WalkIntoPinnedCave(log, kSeed, kWords, 1200))
        return;
    switch (g_step) {
    case 16:
        SeeOpening(log, 1, true);
        break;
    case 20:
        SeeOpening(log, 2, true);
        break;
    case 21:
        // The HUD once the title has gone.
        ShotOnceTitleGone();
        break;
    case 25:
        SeeOpening(log, 3, true);
        break;
    case 29:
        // The victory word's blows fell the Deepwarden: its defeat ends the battle as a win.
        if (!DeepwardenStands())
            g_seen.boss_fell = true;
        if (log.find("[demo] battle end 2") != std::string::npos && Settled())
            CloseNow();
        break;
    default:
        // Down the stair twice, then the victory word.
        if (!TypeWord(17, log, "qznx", "@QZNX") && !TypeWord(22, log, "qznx", "@QZNX"))
            TypeWord(26, log, "qzw", "@QZW");
        break;
    }
    CloseAtTickLimit(1200);
}

using DemoCaveFloorsTest = GameProgramTest;

TEST_F(DemoCaveFloorsTest, TheCaveOpensEachFloorWithItsValetAndEndsInTheDeepwardensDefeat) {
    g_seen = {};
    g_pressed = false;
    g_toldBefore = 0;
    RunStepped(&Tick);
    const std::string log = LogText();
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;

    EXPECT_EQ(g_seen.floors, (std::vector<int32_t>{21, 22, 23})) << log;
    EXPECT_EQ(g_seen.valet, (std::vector<bool>{true, true, true})) << "Brannoc came down with the party";
    EXPECT_TRUE(g_seen.boss) << "the Deepwarden stood on the last floor";
    EXPECT_TRUE(g_seen.boss_fell) << log;
    EXPECT_NE(log.find("[demo] battle end 2"), std::string::npos) << "the boss's defeat won the battle\n"
                                                                  << log;
    EXPECT_NE(log.find("[demo] kill 536875328"), std::string::npos)
        << "the Deepwarden's defeat reached the script";

    const std::vector<steppedrun::fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 4u);
    // Each floor's name in white letters on the title band across the top (the floor under the band moves
    // with the camera's swing, so the letters are counted rather than compared).
    // The screenshot of each floor's opening, with the floor's place in the run.
    const std::pair<size_t, size_t> openings[] = {{0, 0}, {1, 1}, {3, 2}};
    for (const auto& [shot, floor] : openings) {
        uint32_t w = 0, h = 0;
        const std::vector<uint32_t> p = Pixels(shots[shot], &w, &h);
        ASSERT_EQ(p.size(), size_t(1280 * 720));
        int white = 0;
        for (uint32_t y = 48; y < 78; ++y)
            for (uint32_t x = 540; x < 740; ++x)
                white += Near(p[y * w + x], 0xFFFFFF, 55);
        EXPECT_GT(white, 200) << "the name of floor " << 21 + floor;
    }
    // The second floor's HUD: the player's panel with Brannoc's under it in the top left corner, and the
    // radar in the lower right.
    testsupport::ExpectGoldenScreenshotArea(shots[2].string(), 1280, 720, "camp", "cave_floor_22_panels.png",
                                            0, 0, 320, 150);
    testsupport::ExpectGoldenScreenshotArea(shots[2].string(), 1280, 720, "camp", "cave_floor_22_radar.png",
                                            1040, 560, 240, 160);
}

// ---- an enemy's skill on the second floor ----

// Seed words whose second floor sends a Bog Lurker at the party: on the sixth wait it spits venom at Brannoc
// (the headless run of these words plays the same turns, one wait a turn).
constexpr std::array<int32_t, 4> kLurkerWords{int32_t(0x9E9AB61Bu), int32_t(0xC36FF4D7u),
                                              int32_t(0x83544F8Du), int32_t(0x5E18B13Fu)};

// Where a condition mark stood on the screen when it was seen: the marks it shows, its actor's foot point
// (window pixels), its scale and the body height it stands above.
struct mark_seen_t {
    std::vector<int32_t> images;
    int32_t x = 0, y = 0;
    float scale = 0.0f, height = 0.0f;
};

// What the run saw of the spit: the waits taken, the turn before the last one, whether the poison cloud was
// caught in its bubbling half, the battle log's lines at the end, and Brannoc's condition mark once the
// cloud had gone (shot then).
struct spit_seen_t {
    int waits = 0;
    uint32_t turn_at_wait = 0;
    bool cloud_shot = false;
    std::vector<std::string> lines;
    bool mark_shot = false;
    mark_seen_t mark;
};
spit_seen_t g_spit;

// The poison cloud's age when one is live, else a negative value.
double PoisonCloudAge() {
    CEffectTable& table = CEffectTable::Get();
    for (size_t i = 0; i < table.Count(); ++i)
        if (auto* cloud = dynamic_cast<efEffect::CBatPoison*>(table.At(i)))
            return cloud->time;
    return -1.0;
}

std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    for (const std::u16string& line : BattleLogLines()) {
        std::string text;
        for (char16_t c : line)
            text += c < 128 ? char(c) : '?';
        lines.push_back(text);
    }
    return lines;
}

// Brannoc's condition mark as his actor holds it; false when he or his actor has none, or it was not drawn
// yet.
bool SeeBrannocsMark(mark_seen_t& seen) {
    quillon::battle::system_t* battle = quillon::battle::current_battle();
    if (!battle || !battle->presentation || !battle->presentation->implement)
        return false;
    for (const auto& [id, unit] : battle->units) {
        if (!unit || unit->row_id() != 0x20000001)
            continue;
        const std::shared_ptr<quillon::Interface::actor_t> actor =
            battle->presentation->implement->find_actor(id);
        if (!actor || !actor->conditions || !actor->conditions->laid_out)
            return false;
        const quillon::Interface::conditions_t& mark = *actor->conditions;
        seen = {mark.images, mark.layout_x, mark.layout_y, mark.layout_scale, mark.layout_height};
        return true;
    }
    return false;
}

bool BrannocPoisoned() {
    for (const std::string& line : LogLines())
        if (line.find("Brannoc[] is poisoned!") != std::string::npos)
            return true;
    return false;
}

void SpitTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    if (WalkIntoPinnedCave(log, kSeed, kLurkerWords, 1200))
        return;
    // The cloud puffs smoke for 0.6 s, then bubbles until 1.2 s: the picture while it bubbles.
    if (g_step >= 21 && !g_spit.cloud_shot && PoisonCloudAge() >= 0.7) {
        Shot();
        g_spit.cloud_shot = true;
    }
    switch (g_step) {
    case 16:
        SeeOpening(log, 1, false);
        break;
    case 20:
        SeeOpening(log, 2, false);
        break;
    case 21:
        // The second floor before any wait, once its title has gone.
        ShotOnceTitleGone();
        break;
    case 22:
        // A wait: the stay key held, the act key pressed and let go in one go (held, it would act again).
        if (PlayerReady() && Settled()) {
            g_spit.turn_at_wait = Snapshot().turn;
            PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE, true);
            Next();
        }
        break;
    case 23:
        PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
        PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
        Next();
        break;
    case 24:
        if (Snapshot().turn != g_spit.turn_at_wait) {
            PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE, false);
            ++g_spit.waits;
            Next();
        }
        break;
    case 25:
        if (PlayerReady() && Settled()) {
            if (BrannocPoisoned() || g_spit.waits >= 10) {
                g_spit.lines = LogLines();
                Next();
            } else {
                g_step = 22;
            }
        }
        break;
    case 26:
        // His mark, once the cloud has gone from over the field.
        if (PoisonCloudAge() < 0.0 && Settled() && SeeBrannocsMark(g_spit.mark)) {
            Shot();
            g_spit.mark_shot = true;
            Next();
        } else if (!BrannocPoisoned()) {
            CloseNow();
        }
        break;
    case 27:
        CloseNow();
        break;
    default:
        TypeWord(17, log, "qznx", "@QZNX");
        break;
    }
    CloseAtTickLimit(1200);
}

// Bright green pixels in columns [x0, x1) of rows [y0, y1): the poison cloud's bubbles and glow, the poison's
// mark.
int GreenCount(const std::vector<uint32_t>& p, uint32_t w, uint32_t x0, uint32_t x1, uint32_t y0,
               uint32_t y1) {
    int n = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            const uint32_t c = p[y * w + x];
            const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
            n += g >= 120 && g > r + 50 && g > b + 50;
        }
    return n;
}

using DemoCaveSkillTest = GameProgramTest;

// On the second floor the party waits, one turn a wait, until a Bog Lurker spits venom at Brannoc: the skill
// names itself in the battle log with the condition it gives, and its poison cloud draws over the field (its
// green bubbles, against the same view before the first wait); once the cloud has gone, the poison's mark, a
// green drop, stands beside Brannoc. The log has no error line.
TEST_F(DemoCaveSkillTest, ABogLurkersVenomSpitDrawsItsCloudAndPoisonsTheValet) {
    g_seen = {};
    g_spit = {};
    g_pressed = false;
    g_toldBefore = 0;
    RunStepped(&SpitTick);
    const std::string log = LogText();
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;

    EXPECT_EQ(g_seen.floors, (std::vector<int32_t>{21, 22})) << log;
    EXPECT_EQ(g_spit.waits, 6) << "the Lurker spits on the sixth wait, as the headless run of the words does";
    std::string lines;
    for (const std::string& line : g_spit.lines)
        lines += line + '\n';
    EXPECT_NE(lines.find("[ff8000]Bog Lurker[] uses a skill.\n[80ffff]Brannoc[] is poisoned!"),
              std::string::npos)
        << lines;
    ASSERT_TRUE(g_spit.cloud_shot) << "the poison cloud was made";

    const std::vector<steppedrun::fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 3u);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> before = Pixels(shots[0], &w, &h);
    const std::vector<uint32_t> cloud = Pixels(shots[1], &w, &h);
    ASSERT_EQ(before.size(), size_t(1280 * 720));
    ASSERT_EQ(cloud.size(), size_t(1280 * 720));
    // The field between the HUD's top row and the battle log.
    const int greenBefore = GreenCount(before, w, 0, w, 120, 560),
              greenCloud = GreenCount(cloud, w, 0, w, 120, 560);
    EXPECT_GT(greenCloud, greenBefore + 5000) << "the cloud's bubbles over the field";

    // Brannoc's poison mark: the green drop beside him, where his mark was laid out, against the same place
    // before the first wait.
    ASSERT_TRUE(g_spit.mark_shot) << "Brannoc's actor shows a condition mark";
    const mark_seen_t& mark = g_spit.mark;
    EXPECT_EQ(mark.images, (std::vector<int32_t>{0x24000001})) << "the poison's mark";
    const std::vector<uint32_t> marked = Pixels(shots[2], &w, &h);
    ASSERT_EQ(marked.size(), size_t(1280 * 720));
    // The drop's picture is 64 pixels square at scale 1, its foot centred on the mark's point; a disc of
    // radius 22.5 pixels at scale 1 is most of it.
    const float s = mark.scale, cx = float(mark.x) + 50.0f * s,
                foot = float(mark.y) - 22.5f * mark.height * s;
    const auto clamp = [](float v, uint32_t limit) { return uint32_t(std::clamp(v, 0.0f, float(limit))); };
    const uint32_t x0 = clamp(cx - 32.0f * s - 2.0f, w), x1 = clamp(cx + 32.0f * s + 2.0f, w);
    const uint32_t y0 = clamp(foot - 64.0f * s - 2.0f, h), y1 = clamp(foot + 2.0f, h);
    ASSERT_GT(s, 0.1f);
    ASSERT_GT(x1, x0);
    ASSERT_GT(y1, y0);
    const int dropBefore = GreenCount(before, w, x0, x1, y0, y1),
              drop = GreenCount(marked, w, x0, x1, y0, y1);
    const int disc = int(3.14159f * 22.5f * 22.5f * s * s);
    EXPECT_GT(drop, dropBefore + disc / 2)
        << "the drop in " << x0 << ".." << x1 << " x " << y0 << ".." << y1 << " at scale " << s << ": "
        << drop << " green pixels, " << dropBefore << " before";
}
} // namespace

} // namespace DemoCaveFloors_window_test
