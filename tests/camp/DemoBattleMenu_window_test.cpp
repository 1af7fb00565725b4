// The battle's menu in the real program under Xvfb: from the title through the garden answer into the cave.
// Once the player may act, the menu key opens the camp's command column over the battle; its status panel
// shows the player unit's life, attack and defence as the battle has them. Up twice reaches Save, and Return
// writes the game to the first save slot (a fresh home has none there, so nothing asks first).
#include "app/MainLoop.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "camp/node_t.h"
#include "camp/system_t.h"
#include "camp/viewers.h"
#include "data/SaveSlots.h"
#include "tests/support/camp/CampProgram.h"

#include <algorithm>
#include <climits>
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

// The command column's Save row.
constexpr int32_t kSaveCommand = 41;
constexpr int32_t kNoColumn = INT32_MIN;

// The command under the cursor of the camp's open command column; kNoColumn while none is open.
int32_t CommandUnderCursor() {
    const std::shared_ptr<quillon::camp::system_t> camp = quillon::camp::current_system();
    if (!camp)
        return kNoColumn;
    for (quillon::camp::node_t* node : camp->live_nodes) {
        auto* column = node->is_command_menu() ? dynamic_cast<quillon::camp::menu_node_t*>(node) : nullptr;
        int32_t command = 0;
        if (column && quillon::camp::int_of(column->cursor_value(), command))
            return command;
    }
    return kNoColumn;
}

bool SlotOneSaved() {
    return fs::exists(Native(quillon::data::SlotFilePath(0)));
}

std::vector<std::u16string> g_expected, g_panel;
bool g_saved_before = true, g_saved = false;
// The command under the cursor as the last step left it.
int32_t g_cursor = kNoColumn;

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
            g_saved_before = SlotOneSaved();
            Next();
        }
        break;
    case 17:
    case 18:
        Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); // the battle's menu
        break;
    case 19:
        if (Settled() && quillon::camp::current_status_viewer() && CommandUnderCursor() != kNoColumn) {
            g_expected = AsTheBattleHasIt();
            for (const quillon::camp::view_line_t& line :
                 quillon::camp::current_status_viewer()->shown_lines())
                g_panel.push_back(line.text);
            g_cursor = CommandUnderCursor();
            Next();
        }
        break;
    case 20:
    case 22:
        Key(SDL_SCANCODE_UP, SDLK_UP); // around to Save
        break;
    case 21:
    case 23: {
        // Held until the column's cursor has moved: a loaded machine may draw the frame that reads the key
        // well after it went down.
        const int32_t now = CommandUnderCursor();
        if (ReleaseWhen(now != g_cursor, SDL_SCANCODE_UP, SDLK_UP))
            g_cursor = now;
        break;
    }
    case 24:
        // Return would run any other command: the run ends here and the test says where the cursor stood.
        if (g_cursor != kSaveCommand)
            CloseNow();
        else
            Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
        break;
    case 25:
        g_saved = SlotOneSaved();
        ReleaseWhen(g_saved, SDL_SCANCODE_RETURN, SDLK_RETURN);
        break;
    default:
        // The save may land after the key is let go; two hundred drawn frames are long past any answer.
        g_saved = SlotOneSaved();
        if (g_saved || g_frame.drawCount >= steppedrun::g_frameAtStep + 200)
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
    g_cursor = kNoColumn;
    RunStepped(&Tick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[demo] battle start"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    ASSERT_EQ(g_expected.size(), 4u) << "the player stood on the floor";
    EXPECT_EQ(g_panel, g_expected);
    EXPECT_FALSE(g_saved_before);
    EXPECT_EQ(g_cursor, kSaveCommand) << "two Up presses reach Save";
    EXPECT_TRUE(g_saved) << "the first slot's save\n" << log;
}

} // namespace DemoBattleMenu_window_test
