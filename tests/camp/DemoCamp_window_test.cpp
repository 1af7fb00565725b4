// The demo's camp visit in the real program under Xvfb: keys and clicks lead from the title through the
// garden answer to the outing, whose "Rest at the camp" opens the camp over the script; an F12 screenshot
// shows the command column over the camp background; the belongings open, are organised, and the blade is
// equipped (its equipper icon appears in the second screenshot); the list backs out and the close row ends
// the camp, whose leave mode the script logs.
#include "camp/command_menu.h"
#include "camp/register_shortcut_menu.h"
#include "camp/shortcut_viewer.h"
#include "camp/shortcuts_menu.h"
#include "camp/skill_menus.h"
#include "camp/system_t.h"
#include "camp/viewers.h"
#include "data/GameState.h"
#include "data/Valets.h"
#include "ui/menu2/Menu2.h"
#include "ui/widget/menu/menu.h"
#include "tests/support/camp/CampProgram.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace DemoCamp_window_test {

namespace {

using namespace camprun;

constexpr uint32_t kSky = 0x1C2A4A, kFire = 0xE08030, kIcon = 0xFF40C0, kGround = 0x4A3A22;

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    if (WalkToGardenChoice(log)) {
        CloseAtTickLimit(900);
        return;
    }
    switch (g_step) {
    case 10:
    case 11:
        KeyAfter(log, "[demo] outing", SDL_SCANCODE_RETURN, SDLK_RETURN); // rest at the camp
        break;
    case 12:
        if (SettledAfter(log, "[demo] camp open")) {
            Shot();
            Next();
        }
        break;
    case 13:
    case 14:
        if (Screenshots().size() == 1)
            Key(SDL_SCANCODE_RETURN, SDLK_RETURN); // belongings
        break;
    case 15:
    case 16:
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN); // organise
        break;
    case 17:
    case 18:
    case 19:
    case 20:
        Key(SDL_SCANCODE_DOWN, SDLK_DOWN); // past the tonics to the blade
        break;
    case 21:
    case 22:
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN); // the blade's commands
        break;
    case 23:
    case 24:
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN); // equip
        break;
    case 25:
        if (Settled()) {
            Shot();
            Next();
        }
        break;
    case 26:
    case 27:
        if (Screenshots().size() == 2)
            Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); // back to the command column
        break;
    case 28:
    case 29:
        Key(SDL_SCANCODE_UP, SDLK_UP); // around to the close row
        break;
    case 30:
    case 31:
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
        break;
    default:
        if (log.find("[demo] camp closed") != std::string::npos)
            CloseNow();
        break;
    }
    CloseAtTickLimit(900);
}

size_t CountNear(const std::vector<uint32_t>& p, uint32_t w, int x0, int y0, int x1, int y1, uint32_t rgb,
                 int tolerance) {
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += Near(p[size_t(y) * w + size_t(x)], rgb, tolerance);
    return n;
}

using DemoCampTest = CampProgramTest;

TEST_F(DemoCampTest, TheCampVisitEquipsTheBladeAndClosesWithItsLeaveMode) {
    g_pressed = false;
    RunStepped(&Tick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[demo] outing"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] camp open"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] camp closed 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;

    const std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 2u);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> camp = Pixels(shots[0], &w, &h);
    ASSERT_EQ(w, 1280u);
    ASSERT_EQ(h, 720u);
    EXPECT_TRUE(Near(camp[60 * w + 1100], kSky)) << std::hex << camp[60 * w + 1100];
    EXPECT_TRUE(Near(camp[540 * w + 640], kFire)) << std::hex << camp[540 * w + 640];
    // The command column stands over the sky at its top left.
    EXPECT_LT(CountNear(camp, w, 75, 140, 260, 300, kSky, 6), size_t(185 * 160 / 2));

    const std::vector<uint32_t> equipped = Pixels(shots[1], &w, &h);
    EXPECT_GT(CountNear(equipped, w, 0, 100, 1280, 600, kIcon, 24), 20u) << "the equipper's icon";
    EXPECT_EQ(CountNear(camp, w, 0, 100, 1280, 600, kIcon, 24), 0u);
}

// ---- the camp's neighbours ----

// One step of a visit: wait for the log to hold `mark` `count` times (and the screen to settle), then run the
// check, take a screenshot, click or press the key.
struct visit_step_t {
    const char* mark = nullptr;
    int count = 1;
    SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
    SDL_Keycode sym = 0;
    bool click = false, shot = false;
    std::function<void()> check;
};

std::vector<visit_step_t> g_visit;
size_t g_at = 0;
bool g_down = false;
// The tick of the last key edge: a menu opened again ignores keys while it opens, so a press waits a while.
int g_edgeTick = 0;

size_t Count(const std::string& log, const char* mark) {
    size_t n = 0;
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
        ++n;
    return n;
}

visit_step_t KeyStep(SDL_Scancode code, SDL_Keycode sym, const char* mark = nullptr, int count = 1) {
    visit_step_t step;
    step.code = code;
    step.sym = sym;
    step.mark = mark;
    step.count = count;
    return step;
}
visit_step_t Enter(const char* mark = nullptr, int count = 1) {
    return KeyStep(SDL_SCANCODE_RETURN, SDLK_RETURN, mark, count);
}
visit_step_t Down() {
    return KeyStep(SDL_SCANCODE_DOWN, SDLK_DOWN);
}
visit_step_t Up() {
    return KeyStep(SDL_SCANCODE_UP, SDLK_UP);
}
visit_step_t Escape() {
    return KeyStep(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
}
visit_step_t ClickAfter(const char* mark) {
    visit_step_t step;
    step.mark = mark;
    step.click = true;
    return step;
}
visit_step_t Check(std::function<void()> check, bool shot = false) {
    visit_step_t step;
    step.check = std::move(check);
    step.shot = shot;
    return step;
}

void VisitTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    CloseAtTickLimit(1500);
    const std::string log = LogText();
    if (g_at >= g_visit.size()) {
        CloseNow();
        return;
    }
    const visit_step_t& step = g_visit[g_at];
    if (g_down) {
        if (step.click)
            PushClick(640, 650, false);
        else
            PushKey(step.code, step.sym, false);
        g_down = false;
        ++g_at;
        Next();
        return;
    }
    if (!Settled() || g_ticks < g_edgeTick + 3 || (step.mark && Count(log, step.mark) < size_t(step.count)))
        return;
    if (step.check)
        step.check();
    if (step.shot)
        Shot();
    // Only a press starts the wait for the next one: a check or a mark opens no menu.
    if (step.click) {
        PushClick(640, 650, true);
        g_down = true;
        g_edgeTick = g_ticks;
    } else if (step.code != SDL_SCANCODE_UNKNOWN) {
        PushKey(step.code, step.sym, true);
        g_down = true;
        g_edgeTick = g_ticks;
    } else {
        ++g_at;
    }
    Next();
}

int32_t Money() {
    const std::vector<int32_t>& values = quillon::data::ivalues();
    return values.size() > 3 ? values[3] : 0;
}

const quillon::data::item_list_t& List(quillon::data::item_list_id_t id) {
    return quillon::data::item_section(id).get();
}

int32_t Units(quillon::data::item_list_id_t id, int32_t item) {
    int32_t n = 0;
    for (const quillon::data::item_t& entry : List(id).items)
        if (entry.id == item)
            n += entry.is_unique() ? 1 : entry.stack();
    return n;
}

constexpr int32_t kTonic = 0x02000001, kBlade = 0x02000011, kShield = 0x02000021, kFlask = 0x02000002,
                  kAxe = 0x02000013;

TEST_F(DemoCampTest, TheShopTheSmithyAndTheStorehouseTradeTemperAndStore) {
    using quillon::data::item_list_id_t;
    struct seen_t {
        int32_t money_after_sale = -1, money_after_purchase = -1, money_after_refine = -1, blade_level = -1;
        int32_t stored_tonics = -1, tonics_back = -1, box_left = -1, stored_flasks = -1, stored_axes = -1,
                shields = -1;
    } seen;
    g_visit = {
        ClickAfter("[demo] top"),
        ClickAfter("[demo] page 1"),
        ClickAfter("[demo] page 2"),
        Enter("[demo] page 3"),
        ClickAfter("[demo] choice 0"),
        Enter("[demo] outing"),
        // The camp closes at once; its neighbours' choice follows.
        KeyStep(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, "[demo] camp open"),
        // The shop: sell the shield (the Sell row, past the organise row and the blade).
        Enter("[demo] facilities"),
        Down(),
        Enter(),
        Down(),
        Down(),
        Enter(),
        Enter(),
        Check([&] { seen.money_after_sale = Money(); }),
        // Buy two tonics: the quantities start on one; one up is two.
        Escape(),
        Up(),
        Enter(),
        Enter(),
        Up(),
        Check([] {}, true),
        Enter(),
        Check([&] { seen.money_after_purchase = Money(); }),
        Escape(),
        Escape(),
        // The smithy: temper the blade by one step.
        KeyStep(SDL_SCANCODE_DOWN, SDLK_DOWN, "[demo] facilities", 2),
        Enter(),
        Enter(),
        Down(),
        Enter(),
        Enter(),
        Check([&] {
            seen.money_after_refine = Money();
            for (const auto& entry : List(item_list_id_t::items).items)
                if (entry.id == kBlade)
                    seen.blade_level = entry.level();
        }),
        Escape(),
        Escape(),
        // The storehouse: entrust a tonic, withdraw it again, then take the delivery box to storage.
        KeyStep(SDL_SCANCODE_DOWN, SDLK_DOWN, "[demo] facilities", 3),
        Down(),
        Enter(),
        Enter(),
        Down(),
        Down(),
        Enter(),
        Check([&] { seen.stored_tonics = Units(item_list_id_t::strage, kTonic); }, true),
        Escape(),
        Down(),
        Enter(),
        Down(),
        Enter(),
        Check([&] { seen.tonics_back = Units(item_list_id_t::items, kTonic); }),
        Escape(),
        Down(),
        Enter(),
        Down(),
        // The question starts on "no": up to "yes"; then the notice that follows.
        Enter(),
        Up(),
        Enter(),
        Enter(),
        Check([&] {
            seen.box_left = int32_t(List(item_list_id_t::delivery).size());
            seen.stored_flasks = Units(item_list_id_t::strage, kFlask);
            seen.stored_axes = Units(item_list_id_t::strage, kAxe);
            seen.shields = Units(item_list_id_t::items, kShield);
        }),
        Escape(),
        Escape(),
        // Leave: back at the garden gate.
        KeyStep(SDL_SCANCODE_DOWN, SDLK_DOWN, "[demo] facilities", 4),
        Down(),
        Down(),
        Enter(),
        Check([] {}),
    };
    g_at = 0;
    g_down = false;
    g_edgeTick = 0;
    RunStepped(&VisitTick);
    const std::string log = LogText();
    EXPECT_EQ(g_at, g_visit.size()) << log;
    for (const char* mark :
         {"[demo] facility 2 closed", "[demo] facility 3 closed", "[demo] facility 4 closed"})
        EXPECT_NE(log.find(mark), std::string::npos) << mark << "\n" << log;
    EXPECT_EQ(Count(log, "[demo] outing"), 2u) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;

    EXPECT_EQ(seen.money_after_sale, 60) << "the shield sells for half its worth";
    EXPECT_EQ(seen.money_after_purchase, 40) << "two tonics at ten";
    EXPECT_EQ(seen.money_after_refine, 0) << "the first step costs forty";
    EXPECT_EQ(seen.blade_level, 1);
    EXPECT_EQ(seen.stored_tonics, 1);
    EXPECT_EQ(seen.tonics_back, 5);
    EXPECT_EQ(seen.box_left, 0);
    EXPECT_EQ(seen.stored_flasks, 1);
    EXPECT_EQ(seen.stored_axes, 1);
    EXPECT_EQ(seen.shields, 0);

    const std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 2u);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> shop = Pixels(shots[0], &w, &h);
    ASSERT_EQ(w, 1280u);
    // The scene below shows behind the shop: its sky and ground are the references.
    const uint32_t sky = shop[60 * w + 1100] & 0xFFFFFF, ground = shop[560 * w + 640] & 0xFFFFFF;
    // The money viewer stands at the bottom right with the purchase's change line; the goods list left of
    // the middle.
    EXPECT_LT(CountNear(shop, w, 960, 630, 1240, 700, ground, 6), size_t(280 * 70 / 2));
    EXPECT_LT(CountNear(shop, w, 360, 150, 820, 300, sky, 6), size_t(460 * 150 / 2));
    const std::vector<uint32_t> store = Pixels(shots[1], &w, &h);
    EXPECT_LT(CountNear(store, w, 430, 150, 750, 300, sky, 6), size_t(320 * 150 / 2)) << "the entrust list";
    EXPECT_EQ(CountNear(store, w, 960, 630, 1240, 700, ground, 6), size_t(280 * 70)) << "no money viewer";
}

// ---- the valet screens ----

constexpr int32_t kBrannoc = 0x20000001;

TEST_F(DemoCampTest, TheValetScreensDistributeBuildUpRaiseARankAndShowTheRecord) {
    struct seen_t {
        int32_t money_after_sale = -1, points = -1, pool = -1, money_after_distribute = -1, level = -1,
                money_after_buildup = -1, rank = -1, money_after_rank = -1;
    } seen;
    g_visit = {
        ClickAfter("[demo] top"),
        ClickAfter("[demo] page 1"),
        ClickAfter("[demo] page 2"),
        Enter("[demo] page 3"),
        ClickAfter("[demo] choice 0"),
        Enter("[demo] outing"),
        KeyStep(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, "[demo] camp open"),
        // The shop buys the shield: the money the valet screens spend.
        Enter("[demo] facilities"),
        Down(),
        Enter(),
        Down(),
        Down(),
        Enter(),
        Enter(),
        Check([&] { seen.money_after_sale = Money(); }),
        Escape(),
        Escape(),
        // Leave the neighbours and rest at the camp again.
        KeyStep(SDL_SCANCODE_DOWN, SDLK_DOWN, "[demo] facilities", 2),
        Down(),
        Down(),
        Enter(),
        Enter("[demo] outing", 2),
        // The youkon list (the eighth command), the first valet, distribute: five points on the first row.
        KeyStep(SDL_SCANCODE_DOWN, SDLK_DOWN, "[demo] camp open", 2),
        Down(),
        Down(),
        Down(),
        Down(),
        Down(),
        Down(),
        Enter(),
        Enter(),
        Enter(),
        Check([] {}, true),
        Enter(),
        // Down to the confirm row; the question starts on "no".
        Down(),
        Down(),
        Down(),
        Check([] {}, true),
        Enter(),
        Up(),
        Enter(),
        Check([&] {
            seen.points = quillon::data::valet_youkon_points(kBrannoc, 1);
            seen.pool = quillon::data::ivalues().size() > 4 ? quillon::data::ivalues()[4] : -1;
            seen.money_after_distribute = Money();
        }),
        // Close the sub-menu and the list; the build-up list is one row up.
        Escape(),
        Escape(),
        Up(),
        Enter(),
        Enter(),
        Check([] {}, true),
        Enter(),
        // The growth report.
        Enter(),
        Check([&] {
            seen.level = quillon::data::valet_best_level(kBrannoc);
            seen.money_after_buildup = Money();
        }),
        Escape(),
        // The youriki list, two rows down; the first valet's rank screen starts on rank 1.
        Down(),
        Down(),
        Enter(),
        Enter(),
        Check([] {}, true),
        Enter(),
        Enter(),
        Check([&] {
            seen.rank = quillon::data::valet_youriki_rank(kBrannoc);
            seen.money_after_rank = Money();
        }),
        Escape(),
        // The record: both lists.
        Down(),
        Enter(),
        Enter(),
        Check([] {}, true),
        Escape(),
        Down(),
        Enter(),
        Check([] {}, true),
        Escape(),
        Escape(),
        Check([] {}),
    };
    g_at = 0;
    g_down = false;
    g_edgeTick = 0;
    RunStepped(&VisitTick);
    const std::string log = LogText();
    EXPECT_EQ(g_at, g_visit.size()) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;

    EXPECT_EQ(seen.money_after_sale, 60);
    EXPECT_EQ(seen.points, 5) << "five points on the first kind";
    EXPECT_EQ(seen.pool, 35) << "taken from the pool of forty";
    EXPECT_EQ(seen.money_after_distribute, 55) << "one a point";
    EXPECT_EQ(seen.level, 2);
    EXPECT_EQ(seen.money_after_buildup, 5) << "level 2 costs fifty";
    EXPECT_EQ(seen.rank, 1);
    EXPECT_EQ(seen.money_after_rank, 0) << "rank 1 costs five";

    const std::vector<fs::path> shots = Screenshots();
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOTS"))
        for (size_t i = 0; i < shots.size(); ++i)
            fs::copy_file(shots[i],
                          fs::path(keep) / ("shot" + std::to_string(i) + shots[i].extension().string()),
                          fs::copy_options::overwrite_existing);
    ASSERT_EQ(shots.size(), 6u);
    uint32_t w = 0, h = 0;
    // The distribute grid stands in the middle over the sky (its cursor is checked on the GL device).
    const std::vector<uint32_t> grid = Pixels(shots[0], &w, &h);
    const uint32_t sky = grid[60 * w + 640] & 0xFFFFFF;
    EXPECT_LT(CountNear(grid, w, 440, 270, 840, 450, sky, 6), size_t(400 * 180 / 4));
    EXPECT_GT(CountNear(Pixels(shots[1], &w, &h), w, 440, 390, 840, 420, 0xFFFF00, 40), 50u) << "confirm";
    // The record by name: the party's valets in yellow.
    EXPECT_GT(CountNear(Pixels(shots[5], &w, &h), w, 300, 150, 700, 210, 0xFFFF00, 40), 100u);
}

} // namespace

// ---- the shortcut keys ----

namespace {

std::shared_ptr<quillon::camp::register_shortcut_menu_t> RegistrationScreen() {
    std::shared_ptr<quillon::camp::system_t> system = quillon::camp::current_system();
    if (!system)
        return nullptr;
    for (const auto& node : *system->owned)
        if (auto screen = std::dynamic_pointer_cast<quillon::camp::register_shortcut_menu_t>(node);
            screen && !screen->closing_depth)
            return screen;
    return nullptr;
}

} // namespace

TEST_F(DemoCampTest, AShortcutKeyInTheBelongingsRegistersAnItemAndTheSkillListShows) {
    struct seen_t {
        int32_t slot = -1, entry = -1, register_colour = 0, stored = -1, first_slot = -1;
        std::u16string line;
        std::vector<int32_t> skills;
        int32_t enabled_skills = -1;
    } seen;
    g_visit = {
        ClickAfter("[demo] top"),
        ClickAfter("[demo] page 1"),
        ClickAfter("[demo] page 2"),
        Enter("[demo] page 3"),
        ClickAfter("[demo] choice 0"),
        Enter("[demo] outing"),
        // The belongings, the first item row, and the key of shortcut 2.
        Enter("[demo] camp open"),
        Down(),
        KeyStep(SDL_SCANCODE_2, SDLK_2),
        Check(
            [&] {
                seen.first_slot = quillon::data::shortcut()[0].first;
                if (auto screen = RegistrationScreen()) {
                    seen.slot = screen->slot;
                    seen.entry = screen->entry.first;
                    seen.register_colour = int32_t(screen->menu->raw()->GetItemAt(0, 1)->normalColor);
                    if (screen->viewer) {
                        const auto lines = screen->viewer->shown_lines();
                        seen.line = lines.back().text;
                    }
                }
            },
            true),
        // Register it, back to the column and into the skill list.
        Enter(),
        Check([&] { seen.stored = quillon::data::shortcut()[1].first; }),
        Escape(),
        Down(),
        Enter(),
        Check(
            [&] {
                // Mirelle's skills, listed from her master's row; none can be used outside a battle.
                std::shared_ptr<quillon::camp::system_t> system = quillon::camp::current_system();
                if (!system)
                    return;
                for (const auto& node : *system->owned) {
                    auto list = std::dynamic_pointer_cast<quillon::camp::itemlike_menu_t>(node);
                    auto* skills =
                        list ? dynamic_cast<quillon::camp::skill_menu_t::plugin_t*>(list->plugin.get())
                             : nullptr;
                    if (!skills)
                        continue;
                    seen.skills = skills->skills_of_player();
                    seen.enabled_skills = 0;
                    for (int32_t id : seen.skills)
                        seen.enabled_skills +=
                            quillon::camp::skill_menu_t::data_t(system.get(), id).is_enabled();
                }
            },
            true),
        Escape(),
        Escape(),
        Check([] {}),
    };
    g_at = 0;
    g_down = false;
    g_edgeTick = 0;
    RunStepped(&VisitTick);
    const std::string log = LogText();
    EXPECT_EQ(g_at, g_visit.size()) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;

    EXPECT_EQ(seen.skills,
              (std::vector<int32_t>{0x10000101, 0x10000102, 0x10000103, 0x10000104, 0x1000002C, 0x10000105,
                                    0x10000106, 0x10000107, 0x10000108, 0x10000109}));
    EXPECT_EQ(seen.enabled_skills, 1) << "only the valet call, which opens its list";
    EXPECT_EQ(seen.first_slot, kTonic) << "the new game put the tonic on key 1";
    EXPECT_EQ(seen.slot, 1);
    EXPECT_NE(seen.entry, 0);
    EXPECT_EQ(uint32_t(seen.register_colour), 0xFFFFFFFFu) << "the register option is white";
    EXPECT_EQ(seen.line.substr(0, 2), u"2 ") << "the viewer previews slot 2";
    EXPECT_EQ(seen.stored, seen.entry);

    const std::vector<fs::path> shots = Screenshots();
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOTS"))
        for (size_t i = 0; i < shots.size(); ++i)
            fs::copy_file(shots[i],
                          fs::path(keep) / ("key" + std::to_string(i) + shots[i].extension().string()),
                          fs::copy_options::overwrite_existing);
    ASSERT_EQ(shots.size(), 2u);
    uint32_t w = 0, h = 0;
    // The viewer's edited line in orange at the bottom right of the registration screen.
    const std::vector<uint32_t> viewer = Pixels(shots[0], &w, &h);
    EXPECT_GT(CountNear(viewer, w, 621, 217 + 24 * 2 + 20, 861, 217 + 24 * 3 + 20, 0xEB9358, 40), 20u);
}

// ---- every camp screen's texts ----

namespace {

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// A text that still holds a printf placeholder: a per cent sign, its flags, width and precision, a length and
// a conversion letter (a lone per cent sign, as in "25%", is no placeholder).
bool HasRawFormat(const std::u16string& text) {
    const std::u16string_view flags = u"-+ #0123456789.", lengths = u"lhIL",
                              conversions = u"diouxXcsSfFeEgGp%";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        size_t k = i + 1;
        while (k < text.size() && flags.find(text[k]) != std::u16string_view::npos)
            ++k;
        while (k < text.size() && lengths.find(text[k]) != std::u16string_view::npos)
            ++k;
        if (k < text.size() && conversions.find(text[k]) != std::u16string_view::npos)
            return true;
    }
    return false;
}

// A character the English interface does not write: CJK ideographs and symbols, kana, hangul, full-width
// forms.
bool OutsideEnglish(const std::u16string& text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) {
        return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
               (c >= 0xFF00 && c <= 0xFFEF);
    });
}

struct screen_audit_t {
    std::vector<std::string> seen, faults;
    // The leader's figures in the status panel at the command column, and the shortcut list's first row.
    std::vector<std::u16string> panel;
    std::u16string first_shortcut;
    // The status panel's frame top and the command column's frame bottom, at the widest panel.
    float panel_top = 0, column_bottom = 0, panel_right = 0, counter_left = 0;
};
screen_audit_t g_audit;

void Fault(const char* screen, const std::u16string& text, const char* what) {
    g_audit.faults.push_back(std::string(screen) + ": \"" + Narrow(text) + "\" " + what);
}

void CheckText(const char* screen, const std::u16string& text) {
    if (HasRawFormat(text))
        Fault(screen, text, "holds a raw format");
    if (OutsideEnglish(text))
        Fault(screen, text, "is not English");
}

// Every text of the open camp screens and of the viewers: no raw format, English, inside its box, and no two
// texts of one row over one another.
void Audit(const char* screen) {
    using namespace quillon;
    g_audit.seen.push_back(screen);
    std::shared_ptr<camp::system_t> system = camp::current_system();
    if (!system) {
        g_audit.faults.push_back(std::string(screen) + ": no camp");
        return;
    }
    for (const auto& node : *system->owned) {
        auto menu = std::dynamic_pointer_cast<camp::menu_node_t>(node);
        if (!menu || !menu->menu || menu->closing_depth)
            continue;
        const menu2::SFloatRect body = menu->menu->raw()->body;
        std::vector<widget::menu::menu_t::placed_text_t> placed = menu->menu->placed_texts();
        for (const auto& text : placed) {
            CheckText(screen, text.text);
            if (text.left < body.left - 0.5f)
                Fault(screen, text.text, "is cut at its box's left edge");
            if (text.right > body.right + 0.5f)
                Fault(screen, text.text, "is cut at its box's right edge");
        }
        std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
            return a.cell.y != b.cell.y ? a.cell.y < b.cell.y : a.left < b.left;
        });
        for (size_t i = 1; i < placed.size(); ++i)
            if (placed[i].cell.y == placed[i - 1].cell.y && placed[i].left < placed[i - 1].right - 0.5f)
                Fault(screen, placed[i].text, ("runs into \"" + Narrow(placed[i - 1].text) + "\"").c_str());
    }
    for (camp::base_viewer_t* viewer : std::initializer_list<camp::base_viewer_t*>{
             system->balloon_viewer.get(), system->status_viewer.get(), system->counter_viewer.get()}) {
        if (!viewer)
            continue;
        const std::array<float, 4> box = viewer->box_rect();
        for (const auto& line : viewer->placed_lines()) {
            CheckText(screen, line.text);
            if (line.left < box[0] || line.right > box[2])
                Fault(screen, line.text, "stands outside its viewer's box");
        }
    }
}

std::shared_ptr<quillon::camp::menu_node_t>
OpenMenu(const std::function<bool(quillon::camp::menu_node_t&)>& is) {
    std::shared_ptr<quillon::camp::system_t> system = quillon::camp::current_system();
    if (system)
        for (const auto& node : *system->owned)
            if (auto menu = std::dynamic_pointer_cast<quillon::camp::menu_node_t>(node);
                menu && menu->menu && !menu->closing_depth && is(*menu))
                return menu;
    return nullptr;
}

// The status panel against the command column and the counter viewer: their frames apart.
void MeasurePanel() {
    using namespace quillon;
    std::shared_ptr<camp::system_t> system = camp::current_system();
    auto column = OpenMenu([](camp::menu_node_t& m) { return dynamic_cast<camp::command_menu_t*>(&m); });
    if (!system || !column || !system->status_viewer || !system->counter_viewer)
        return;
    const menu2::CMenu2& grid = *column->menu->raw();
    float left = 0, top = 0, right = 0, bottom = 0;
    if (auto* frame = dynamic_cast<menu2::CStandardFrameAppearance*>(grid.frameAppearance.get()))
        frame->GetMargins(&left, &top, &right, &bottom);
    // Both frames are the standard frame around their rectangles.
    g_audit.column_bottom = grid.y + grid.height + bottom;
    g_audit.panel_top = system->status_viewer->box_rect()[1] - top;
    g_audit.panel_right = system->status_viewer->box_rect()[2] + right;
    g_audit.counter_left = system->counter_viewer->box_rect()[0] - left;
}

} // namespace

TEST_F(DemoCampTest, EveryCampScreenShowsItsTextsWholeFormattedAndInEnglish) {
    g_audit = {};
    auto audit = [](const char* screen) { return Check([screen] { Audit(screen); }); };
    auto shot_audit = [](const char* screen) { return Check([screen] { Audit(screen); }, true); };
    g_visit = {
        ClickAfter("[demo] top"),
        ClickAfter("[demo] page 1"),
        ClickAfter("[demo] page 2"),
        Enter("[demo] page 3"),
        ClickAfter("[demo] choice 0"),
        Enter("[demo] outing"),
        // The camp's command column, with the leader's figures in the status panel.
        KeyStep(SDL_SCANCODE_UNKNOWN, 0, "[demo] camp open"),
        Check([] {
            Audit("camp");
            if (auto viewer = quillon::camp::current_status_viewer())
                for (const quillon::camp::view_line_t& line : viewer->shown_lines())
                    g_audit.panel.push_back(line.text);
        }),
        // The belongings, the blade's row with its comparison, its commands.
        Enter(),
        audit("belongings"),
        Down(),
        Check([] {
            Audit("belongings, the blade");
            MeasurePanel();
        }),
        Enter(),
        audit("the blade's commands"),
        Escape(),
        Escape(),
        Down(),
        Enter(),
        shot_audit("skills"),
        Escape(),
        Down(),
        Enter(),
        shot_audit("deviltry"),
        Escape(),
        Down(),
        Enter(),
        audit("repos"),
        Escape(),
        Down(),
        Enter(),
        audit("summon"),
        Escape(),
        Down(),
        Enter(),
        Check(
            [] {
                Audit("shortcuts");
                auto list = OpenMenu([](quillon::camp::menu_node_t& m) {
                    auto* items = dynamic_cast<quillon::camp::itemlike_menu_t*>(&m);
                    return items &&
                           dynamic_cast<quillon::camp::shortcuts_menu_t::plugin_t*>(items->plugin.get());
                });
                if (list)
                    if (const menu2::CMenu2Item* first = list->menu->raw()->GetItemAt(0, 0))
                        g_audit.first_shortcut = first->text;
            },
            true),
        Escape(),
        Down(),
        Enter(),
        audit("build up"),
        Escape(),
        Down(),
        Enter(),
        audit("youkon"),
        Enter(),
        audit("youkon, the valet's commands"),
        Escape(),
        Escape(),
        Down(),
        Enter(),
        audit("youriki"),
        Escape(),
        Down(),
        Enter(),
        audit("record"),
        Enter(),
        audit("record by kind"),
        Escape(),
        Down(),
        Enter(),
        audit("record by name"),
        Escape(),
        Escape(),
        // Out of the camp to its neighbours: the shop's goods and the sale list.
        Escape(),
        Enter("[demo] facilities"),
        audit("shop"),
        Enter(),
        audit("shop, the goods"),
        Escape(),
        Down(),
        Enter(),
        audit("shop, selling"),
        Escape(),
        Escape(),
        // The smithy.
        KeyStep(SDL_SCANCODE_DOWN, SDLK_DOWN, "[demo] facilities", 2),
        Enter(),
        audit("smithy"),
        Enter(),
        audit("smithy, tempering"),
        Escape(),
        Escape(),
        // The storehouse: entrust, withdraw, the delivery box.
        KeyStep(SDL_SCANCODE_DOWN, SDLK_DOWN, "[demo] facilities", 3),
        Down(),
        Enter(),
        audit("storehouse"),
        Enter(),
        audit("storehouse, entrusting"),
        Escape(),
        Down(),
        Enter(),
        audit("storehouse, withdrawing"),
        Escape(),
        Down(),
        Enter(),
        shot_audit("storehouse, the delivery box"),
        Escape(),
        Escape(),
        KeyStep(SDL_SCANCODE_DOWN, SDLK_DOWN, "[demo] facilities", 4),
        Down(),
        Down(),
        Enter(),
        Check([] {}),
    };
    g_at = 0;
    g_down = false;
    g_edgeTick = 0;
    RunStepped(&VisitTick);
    const std::string log = LogText();
    EXPECT_EQ(g_at, g_visit.size()) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    EXPECT_EQ(g_audit.seen.size(), 25u);
    std::string faults;
    for (const std::string& fault : g_audit.faults)
        faults += fault + "\n";
    EXPECT_TRUE(g_audit.faults.empty()) << faults;

    // A new game's party is led by Mirelle: the panel shows her figures and key 1 the tonic the new game put
    // there.
    EXPECT_EQ(g_audit.panel,
              (std::vector<std::u16string>{u"Mirelle", u"Lv 1", u"HP 30/30", u"ATK 10  DEF 8"}));
    EXPECT_NE(g_audit.first_shortcut.find(u"Healing Tonic"), std::u16string::npos)
        << Narrow(g_audit.first_shortcut);
    // The panel, grown by the blade's comparison, stands below the command column and left of the counter.
    EXPECT_GT(g_audit.panel_top, g_audit.column_bottom);
    EXPECT_LT(g_audit.panel_right, g_audit.counter_left);
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOTS")) {
        const std::vector<fs::path> shots = Screenshots();
        for (size_t i = 0; i < shots.size(); ++i)
            fs::copy_file(shots[i],
                          fs::path(keep) / ("screen" + std::to_string(i) + shots[i].extension().string()),
                          fs::copy_options::overwrite_existing);
    }
}

} // namespace DemoCamp_window_test
