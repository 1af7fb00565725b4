// Leaving the demo's cave in the real program under Xvfb: from the title through the garden answer into the
// cave, whose label placed the cave's mouth in a room away from the party's. Once the player may act, the
// Application key is held while the console's dump word is typed (the state line and the dump reach the log,
// and letting the key go opens no menu). Then a herb lies on a free cell beside the player and the arrow key
// walks onto it (picked up, its log line in an F12 screenshot); a stop of the mouth's row lies on another
// free cell beside the player and the arrow key walks onto it. It asks whether to leave (a screenshot shows
// the question over the floor); Up and Return answer yes, the battle ends with the exit's result and no win,
// the script is on top again and the story goes on with page 4. Before the walk, the radar word turns every
// radar layer on (a screenshot), and a throw's range and arc are held on the floor (a screenshot) as a screen
// that aims a throw holds them.
#include "battle/control/btMain.h"
#include "battle/interface/interface_t.h"
#include "battle/io/btIo.h"
#include "battle/stratum/grid.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/GameStateViews.h"
#include "data/MasterTables.h"
#include "tests/support/camp/CampProgram.h"
#include "tests/support/platform/SdlEvents.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace DemoBattleExit_window_test {

namespace {

using namespace camprun;

constexpr int32_t kMouthRow = 0x01000010;
constexpr int32_t kMouthCode = int32_t(0x80000003u);
constexpr int32_t kHerb = 0x02000001;

int32_t g_result_kind = 0, g_result_value = 0;
// The cave's own mouth, and the herb and the exit stop laid beside the player.
quillon::stratum::grid_point g_mouth{-1, -1}, g_herb{-1, -1}, g_exit{-1, -1};
bool g_on_mouth = false, g_herb_taken = false, g_menu_free = false, g_item_regarded = false;
int g_herbs_before = -1, g_herbs_after = -1;
// The presentation's radar flags after the radar word, and the throw's display while it was held.
uint32_t g_radar_word = 0;
quillon::camp::screen_views_t::view_part_t g_range;
// The tick at which the camera was sent to a unit: the picture waits three seconds for it to get there.
int g_regard_tick = 0;

// The run's screenshots are written: the picture of the screen as it stood at the F12, before the next step
// changes it.
bool ShotsWritten(size_t count) {
    return Screenshots().size() >= count;
}

quillon::battle::system_t* Battle() {
    return quillon::battle::current_battle();
}

bool PlayerReady() {
    quillon::battle::system_t* battle = Battle();
    return battle && battle->player_ready();
}

quillon::stratum::grid_point PlayerCell() {
    quillon::battle::system_t* battle = Battle();
    if (!battle || !battle->player())
        return {-1, -1};
    return battle->player()->area.low;
}

int HerbsHeld() {
    int n = 0;
    for (const quillon::data::item_t& item : quillon::data::sections().items.get().items)
        n += item.id == kHerb ? item.count() : 0;
    return n;
}

// The cave's own mouth.
void FindMouth() {
    for (const auto& [cell, object] : Battle()->lowers.entries)
        if (auto* trap = dynamic_cast<quillon::battle::unit::ltrap_t*>(object.get());
            trap && trap->row_id() == kMouthRow)
            g_mouth = trap->position();
}

// The arrow key that walks toward a direction, with the direction.
struct arrow_t {
    int32_t direction;
    SDL_Scancode code;
    SDL_Keycode sym;
};
arrow_t g_herb_arrow{-1, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN},
    g_exit_arrow{-1, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN};
int g_retries = 0;

// A free cell beside the player that an arrow key walks to, with nothing lying on it; its arrow.
std::optional<std::pair<arrow_t, quillon::stratum::grid_point>> FreeCellBesidePlayer() {
    using namespace quillon;
    battle::system_t* battle = Battle();
    const std::shared_ptr<battle::unit::player_unit_t> player = battle ? battle->player() : nullptr;
    if (!player)
        return std::nullopt;
    const std::array<arrow_t, 4> arrows{{{2, SDL_SCANCODE_RIGHT, SDLK_RIGHT},
                                         {6, SDL_SCANCODE_LEFT, SDLK_LEFT},
                                         {4, SDL_SCANCODE_DOWN, SDLK_DOWN},
                                         {0, SDL_SCANCODE_UP, SDLK_UP}}};
    for (const arrow_t& arrow : arrows) {
        if (!battle::logic::can_step(*player, arrow.direction, 0))
            continue;
        const stratum::grid_point step = stratum::direction_offset(arrow.direction);
        const stratum::grid_point cell{player->area.low.x + step.x, player->area.low.y + step.y};
        battle->lowers.refresh_index();
        if (battle->lowers.collect_in_rect({cell, {cell.x + 1, cell.y + 1}}).empty())
            return std::make_pair(arrow, cell);
    }
    return std::nullopt;
}

// A herb on a free cell beside the player; its arrow.
arrow_t LayHerbBesidePlayer() {
    using namespace quillon;
    const auto free = FreeCellBesidePlayer();
    const std::optional<info::unitinf_t> row = info::unit_row(kHerb);
    if (!free || !row)
        return {-1, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN};
    if (!Battle()->add_item(*row, free->second, 6, data::item_ref_t(row->data(), 2), nullptr).object)
        return {-1, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN};
    g_herb = free->second;
    return free->first;
}

// A stop of the mouth's row on a free cell beside the player; its arrow.
arrow_t LayExitBesidePlayer() {
    using namespace quillon;
    const auto free = FreeCellBesidePlayer();
    const std::optional<info::unitinf_t> row = info::unit_row(kMouthRow);
    if (!free || !row || !Battle()->add_lower(*row, free->second, kMouthCode, 1, nullptr, true))
        return {-1, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN};
    g_exit = free->second;
    return free->first;
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    if (WalkIntoCave(log)) {
        CloseAtTickLimit(2400);
        return;
    }
    switch (g_step) {
    case 16:
        if (SettledAfter(log, "[demo] battle start") && PlayerReady() && Settled()) {
            FindMouth();
            g_herbs_before = HerbsHeld();
            if (g_mouth.x < 0) {
                CloseNow();
                return;
            }
            // The console: the Application key held while the dump word is typed.
            PushKey(SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, true);
            Next();
        }
        break;
    case 17:
        testsupport::PushText("qzd");
        Next();
        break;
    case 18:
        if (log.find("@QZD\t") != std::string::npos) {
            PushKey(SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, false);
            Next();
        }
        break;
    case 19:
        // No menu stands in the way: the walk below goes on. The camera goes to one of the floor's items, so
        // that its footer falls in the picture once the radar word writes it; the floor before the word.
        if (!Settled())
            break;
        if (!g_item_regarded) {
            if (quillon::battle::system_t* battle = Battle())
                for (const auto& [cell, object] : battle->lowers.entries)
                    if (dynamic_cast<quillon::battle::unit::litem_t*>(object.get())) {
                        battle->presentation->implement->regard_unit(object->id);
                        break;
                    }
            g_item_regarded = true;
            g_regard_tick = g_ticks;
        } else if (g_ticks > g_regard_tick + 30) {
            Shot();
            Next();
        }
        break;
    case 20:
        // The radar word for every layer, typed under the Application key as well.
        if (ShotsWritten(1)) {
            PushKey(SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, true);
            Next();
        }
        break;
    case 21:
        testsupport::PushText("qzm");
        Next();
        break;
    case 22:
        if (log.find("@qzm on ") != std::string::npos) {
            PushKey(SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, false);
            Next();
        }
        break;
    case 23:
        // The layers have reached the presentation: the radar revealed, the floor's things marked on it.
        if (Settled()) {
            if (quillon::battle::system_t* battle = Battle(); battle && battle->presentation)
                g_radar_word = battle->presentation->implement->radar_word();
            Shot();
            Next();
        }
        break;
    case 24:
        // A throw's range and arc held on the floor, as a screen that aims a throw holds them, with the
        // camera on the player.
        if (ShotsWritten(2) && Settled()) {
            // The player faces across the screen: an arc thrown toward the viewer would be seen edge on, as
            // a short line.
            if (quillon::battle::system_t* battle = Battle(); battle && battle->player()) {
                battle->player()->dir = 2;
                battle->presentation->implement->regard_unit(battle->player()->id);
            }
            if (const std::shared_ptr<quillon::camp::io_t> io = quillon::battle::main_t::make_io())
                g_range = quillon::camp::screen_views(io.get()).show_action_range_aimed(
                    quillon::battle::io_t::throw_row(0), nullptr);
            g_regard_tick = g_ticks;
            Next();
        }
        break;
    case 25:
        if (g_ticks > g_regard_tick + 30 && Settled()) {
            Shot();
            Next();
        }
        break;
    case 26:
        // Letting the handle go takes the display away.
        if (ShotsWritten(3) && Settled()) {
            g_range = {};
            Next();
        }
        break;
    case 27:
        // A herb beside the player, and a step onto it.
        g_herb_arrow = LayHerbBesidePlayer();
        if (g_herb_arrow.direction < 0) {
            CloseNow();
            return;
        }
        g_menu_free = true;
        Next();
        break;
    case 28:
        // The herb has been laid and the player may act: a press now is not lost.
        if (PlayerReady() && Settled())
            Next();
        break;
    case 29:
    case 30:
        Key(g_herb_arrow.code, g_herb_arrow.sym);
        break;
    case 31:
        if (PlayerReady() && Settled()) {
            g_herb_taken = PlayerCell().x == g_herb.x && PlayerCell().y == g_herb.y;
            if (!g_herb_taken && g_retries < 3) {
                ++g_retries;
                g_step = 29;
                break;
            }
            g_herbs_after = HerbsHeld();
            Shot();
            g_exit_arrow = LayExitBesidePlayer();
            if (g_exit_arrow.direction < 0) {
                CloseNow();
                return;
            }
            g_retries = 0;
            Next();
        }
        break;
    case 32:
        if (PlayerReady() && Settled())
            Next();
        break;
    case 33:
    case 34:
        Key(g_exit_arrow.code, g_exit_arrow.sym);
        break;
    case 35:
        // The question stands over the floor once the step has been shown; a press the busy program lost
        // is given again.
        if (Settled()) {
            g_on_mouth = PlayerCell().x == g_exit.x && PlayerCell().y == g_exit.y;
            if (!g_on_mouth && PlayerReady() && g_retries < 3) {
                ++g_retries;
                g_step = 33;
                break;
            }
            Shot();
            Next();
        }
        break;
    case 36:
    case 37:
        Key(SDL_SCANCODE_UP, SDLK_UP); // from "No" to the yes row
        break;
    case 38:
    case 39:
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
        break;
    case 40:
        g_result_kind = quillon::data::last_result().code;
        g_result_value = quillon::data::last_result().value;
        if (log.find("[demo] page 4") != std::string::npos)
            CloseNow();
        break;
    default:
        break;
    }
    CloseAtTickLimit(2400);
}

using DemoBattleExitTest = GameProgramTest;

TEST_F(DemoBattleExitTest, TheDumpWordThenTheHerbThenAYesAtTheCavesMouthEndTheBattleAndTheStoryGoesOn) {
    g_pressed = false;
    g_result_kind = g_result_value = 0;
    g_mouth = g_herb = g_exit = {-1, -1};
    g_on_mouth = g_herb_taken = g_menu_free = g_item_regarded = false;
    g_regard_tick = 0;
    g_herbs_before = g_herbs_after = -1;
    g_herb_arrow = g_exit_arrow = {-1, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN};
    g_retries = 0;
    RunStepped(&Tick);
    const std::string log = LogText();
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT")) {
        std::printf("%s\n", log.c_str());
        for (const steppedrun::fs::path& shot : Screenshots())
            steppedrun::fs::copy_file(shot, std::string(keep) + "-" + shot.filename().string(),
                                      steppedrun::fs::copy_options::overwrite_existing);
    }
    ASSERT_NE(log.find("[demo] battle start"), std::string::npos) << log;
    // The cave's label placed its mouth, away from the player's room.
    ASSERT_GE(g_mouth.x, 0) << "the cave placed no mouth: " << log;
    EXPECT_NE(log.find(" mouth "), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;

    // The dump word typed under the Application key wrote the state line and the dump; letting the key go
    // opened no menu, so the walk went on.
    const size_t dump = log.find("@QZD\t");
    ASSERT_NE(dump, std::string::npos) << log;
    EXPECT_NE(log.find("turn:pc", dump), std::string::npos) << log;
    EXPECT_NE(log.find("-------------------------", dump), std::string::npos) << "the dump's rules";
    EXPECT_TRUE(g_menu_free) << "the walk never went on after the console";

    // The step onto the herb picked it up.
    ASSERT_GE(g_herb_arrow.direction, 0) << "no free cell beside the player";
    EXPECT_TRUE(g_herb_taken) << "the step onto the herb at " << g_herb.x << "," << g_herb.y;
    EXPECT_EQ(g_herbs_after, g_herbs_before + 1);

    // The step reached the exit, and the battle ended through it, not by a win; the script went on.
    ASSERT_GE(g_exit_arrow.direction, 0) << "no second free cell beside the player";
    EXPECT_TRUE(g_on_mouth) << "the step onto the exit at " << g_exit.x << "," << g_exit.y;
    const size_t end = log.find("[demo] battle end");
    ASSERT_NE(end, std::string::npos) << "result " << g_result_kind << " " << g_result_value;
    EXPECT_EQ(log.find("[demo] battle won"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] page 4", end), std::string::npos) << log;
    EXPECT_EQ(g_result_kind, 4);
    EXPECT_EQ(g_result_value, kMouthCode);

    // The radar word turned every layer on in the presentation's radar flags.
    EXPECT_EQ(g_radar_word & 0x3Fu, 0x3Fu) << std::hex << g_radar_word;

    // The first three screenshots are the floor around one of its items before and after the radar word,
    // and the player with the throw's display held. The radar word marks the floor's things on the radar
    // (green) and writes the items' footers on the floor (white text); the display adds the red arc and the
    // orange reach on the floor.
    // The fourth shows the pick-up's log line at the bottom left, the herb's name in the items' yellow; the
    // last one is the question box, its light rows in the middle of the screen.
    const std::vector<steppedrun::fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 5u);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> before = Pixels(shots[0], &w, &h);
    ASSERT_EQ(w, 1280u);
    const std::vector<uint32_t> radar = Pixels(shots[1], &w, &h);
    ASSERT_EQ(w, 1280u);
    auto count = [w](const std::vector<uint32_t>& p, uint32_t colour, int tolerance, uint32_t x0, uint32_t y0,
                     uint32_t x1, uint32_t y1) {
        int n = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                n += Near(p[y * w + x], colour, tolerance);
        return n;
    };
    EXPECT_GT(count(radar, 0x00FF00, 90, 1030, 480, 1280, 720),
              count(before, 0x00FF00, 90, 1030, 480, 1280, 720))
        << "marks on the radar";
    EXPECT_GT(count(radar, 0xFFFFFF, 30, 0, 60, 1030, 700),
              count(before, 0xFFFFFF, 30, 0, 60, 1030, 700) + 30)
        << "the items' footers on the floor";
    const std::vector<uint32_t> aimed = Pixels(shots[2], &w, &h);
    ASSERT_EQ(w, 1280u);
    const std::vector<uint32_t> picked = Pixels(shots[3], &w, &h);
    ASSERT_EQ(w, 1280u);
    ASSERT_EQ(h, 720u);
    // Red (the arc) and orange (the reach's outlines) in the band of the floor the player stands in: she
    // faces to the right, so the arc runs from the middle of the picture toward its right edge. Held against
    // the picture after the walk, when the camera is on the player again and nothing is shown; the radar's
    // corner (whose red marks are in both) lies below the band.
    auto tinted = [w](const std::vector<uint32_t>& p, bool orange) {
        int n = 0;
        for (uint32_t y = 100; y < 480; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t c = p[y * w + x];
                const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
                n += r > 150 && b < 90 && (orange ? g >= 90 && g < 180 : g < 80);
            }
        return n;
    };
    EXPECT_GT(tinted(aimed, false), tinted(picked, false) + 500) << "the throw's red arc";
    EXPECT_GT(tinted(aimed, true), tinted(picked, true) + 20) << "the reach's orange";
    int yellow = 0;
    for (uint32_t y = 680; y < 720; ++y)
        for (uint32_t x = 0; x < 400; ++x)
            yellow += Near(picked[y * w + x], 0xFFFF40, 40);
    EXPECT_GT(yellow, 40) << "the herb's name in the log line";
    const std::vector<uint32_t> question = Pixels(shots.back(), &w, &h);
    ASSERT_EQ(w, 1280u);
    int light = 0;
    for (uint32_t y = 260; y < 460; ++y)
        for (uint32_t x = 400; x < 880; ++x)
            light += Near(question[y * w + x], 0xFFFFFF, 40);
    EXPECT_GT(light, 200) << "the question's text";
}

} // namespace

} // namespace DemoBattleExit_window_test
