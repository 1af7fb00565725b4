// The battle's menu in the real program under Xvfb: from the title through the garden answer into the cave.
// Once the player may act, the menu key opens the camp's command column over the battle; its status panel
// shows the player unit's life, attack and defence as the battle has them. Up twice reaches Save, and Return
// writes the game to the first save slot (a fresh home has none there, so nothing asks first).
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "camp/system_t.h"
#include "camp/viewers.h"
#include "data/SaveSlots.h"
#include "tests/support/camp/CampProgram.h"

#include <algorithm>
#include <string>
#include <vector>

namespace DemoBattleMenu_window_test {

using namespace camprun;

quillon::battle::system_t* Battle() {
    return quillon::battle::current_battle();
}

bool PlayerReady() {
    quillon::battle::system_t* battle = Battle();
    return battle && battle->player_ready();
}

fs::path Native(const std::u16string& path) {
    std::string s(path.begin(), path.end());
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::u16string Figure(double v) {
    const std::string s = std::to_string(int64_t(v));
    return std::u16string(s.begin(), s.end());
}

std::vector<std::u16string> g_expected, g_panel;
bool g_saved_before = true, g_saved = false;
int g_waitTick = 0;

// The lines a status panel shows for the battle's player unit as the battle has it now.
std::vector<std::u16string> AsTheBattleHasIt() {
    const std::shared_ptr<quillon::battle::unit::player_unit_t> player = Battle()->player();
    if (!player)
        return {};
    const quillon::data::stats_t figures = player->stat_block();
    const double life = std::min(player->life(), player->max_life());
    return {u"Mirelle", u"Lv 1", u"HP " + Figure(life) + u"/" + Figure(player->max_life()),
            u"ATK " + Figure(figures[1]) + u"  DEF " + Figure(figures[2])};
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    if (WalkIntoCave(log)) {
        CloseAtTickLimit(1800);
        return;
    }
    switch (g_step) {
    case 16:
        if (SettledAfter(log, "[demo] battle start") && PlayerReady() && Settled()) {
            g_saved_before = fs::exists(Native(quillon::data::SlotFilePath(0)));
            Next();
        }
        break;
    case 17:
    case 18:
        Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); // the battle's menu
        break;
    case 19:
        if (Settled() && quillon::camp::current_status_viewer()) {
            g_expected = AsTheBattleHasIt();
            for (const quillon::camp::view_line_t& line :
                 quillon::camp::current_status_viewer()->shown_lines())
                g_panel.push_back(line.text);
            Next();
        }
        break;
    case 20:
    case 21:
    case 22:
    case 23:
        Key(SDL_SCANCODE_UP, SDLK_UP); // around to Save
        break;
    case 24:
    case 25:
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
        g_waitTick = g_ticks;
        break;
    default:
        g_saved = fs::exists(Native(quillon::data::SlotFilePath(0)));
        if (g_saved || g_ticks > g_waitTick + 100)
            CloseNow();
        break;
    }
    CloseAtTickLimit(1800);
}

using DemoBattleMenuTest = GameProgramTest;

TEST_F(DemoBattleMenuTest, TheMenusPanelShowsTheBattlesFiguresAndItsSaveWritesTheFirstSlot) {
    g_pressed = false;
    g_expected.clear();
    g_panel.clear();
    g_saved_before = true;
    g_saved = false;
    g_waitTick = 0;
    RunStepped(&Tick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[demo] battle start"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    ASSERT_EQ(g_expected.size(), 4u) << "the player stood on the floor";
    EXPECT_EQ(g_panel, g_expected);
    EXPECT_FALSE(g_saved_before);
    EXPECT_TRUE(g_saved) << "the first slot's save\n" << log;
}

} // namespace DemoBattleMenu_window_test
