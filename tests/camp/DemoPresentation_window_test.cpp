// The battle's HUD in the real program under Xvfb: the demo's cave entered as the game enters it, the
// battle's presentation link is the game's own, and once the floor's title has gone the player's panel and
// the MP gauge stand in the top left corner of the screen, with the panel of Brannoc, the valet the party
// enters with, under them: a screenshot with them and one taken after they were let go differ there, and
// the log has no error line.
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/player_drawers.h"
#include "battle/interface/hud/valet_panels.h"
#include "battle/interface/interface_t.h"
#include "battle/system/btHudLink.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "tests/support/camp/CampProgram.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace DemoPresentation_window_test {

namespace {

using namespace camprun;

// What the HUD held when the first screenshot was taken.
struct hud_state_t {
    bool game_link = false, player_panel = false, mp_gauge = false;
    int32_t mp_shown = -1;
    // The valet panels that stood on the screen, and the life the first of them showed.
    int valet_panels = 0;
    int32_t valet_hp = -1, valet_maximum = 0;
};
hud_state_t g_hud;
int g_shotTick = 0;

quillon::Interface::cockpit_t* Cockpit() {
    quillon::battle::system_t* battle = quillon::battle::current_battle();
    if (!battle || !battle->presentation || !battle->presentation->implement)
        return nullptr;
    return battle->presentation->implement->cockpit_raw;
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    if (WalkIntoCave(log)) {
        CloseAtTickLimit(900);
        return;
    }
    switch (g_step) {
    case 16:
        if (SettledAfter(log, "[demo] battle start")) {
            g_shotTick = g_ticks;
            Next();
        }
        break;
    case 17:
        // The floor's title stands for 3 s of the battle's time: the corner is shot once it has gone.
        if (g_ticks > g_shotTick + 45 && Settled()) {
            quillon::battle::system_t* battle = quillon::battle::current_battle();
            quillon::Interface::cockpit_t* cockpit = Cockpit();
            g_hud.game_link =
                battle && dynamic_cast<quillon::battle::hud_link_t*>(battle->presentation_link.get());
            g_hud.player_panel = cockpit && cockpit->pc_drawer;
            g_hud.mp_gauge = cockpit && cockpit->mp_drawer;
            g_hud.mp_shown = cockpit && cockpit->mp_drawer ? cockpit->mp_drawer->value : -1;
            if (cockpit)
                for (const auto& [unit, weak] : cockpit->valet_panels) {
                    const std::shared_ptr<quillon::Interface::vl_drawer_t> panel = weak.lock();
                    if (!panel || !panel->shown || panel->position.x < 0)
                        continue;
                    if (g_hud.valet_panels++ == 0) {
                        g_hud.valet_hp = panel->hp_state.value.target;
                        g_hud.valet_maximum = panel->hp_state.maximum;
                    }
                }
            Shot();
            Next();
        }
        break;
    case 18:
        // The same screen without the player's panels.
        if (Screenshots().size() == 1 && Settled()) {
            if (quillon::Interface::cockpit_t* cockpit = Cockpit()) {
                cockpit->pc_drawer.reset();
                cockpit->mp_drawer.reset();
                cockpit->tp_drawer.reset();
            }
            Next();
        }
        break;
    case 19:
        if (Settled()) {
            Shot();
            Next();
        }
        break;
    case 20:
        // The same screen without the valets' panels: each jumps off the left edge.
        if (Screenshots().size() == 2) {
            if (quillon::Interface::cockpit_t* cockpit = Cockpit())
                for (const auto& [unit, weak] : cockpit->valet_panels)
                    if (const std::shared_ptr<quillon::Interface::vl_drawer_t> panel = weak.lock())
                        panel->move_to(D3DXVECTOR2(-300.0f, panel->position.y), true, false);
            Next();
        }
        break;
    case 21:
        if (Settled()) {
            Shot();
            Next();
        }
        break;
    case 22:
        if (Screenshots().size() == 3)
            CloseNow();
        break;
    default:
        break;
    }
    CloseAtTickLimit(900);
}

using DemoPresentationTest = GameProgramTest;

// The pixels of the rectangle [x0, x1) x [y0, y1) that differ between two screenshots of width w.
int ChangedIn(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, uint32_t w, uint32_t x0,
              uint32_t x1, uint32_t y0, uint32_t y1) {
    int changed = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            changed += !Near(a[y * w + x], b[y * w + x] & 0xFFFFFF, 24);
    return changed;
}

TEST_F(DemoPresentationTest, TheCaveShowsThePlayersAndTheValetsPanelsThroughTheGamesLink) {
    g_hud = {};
    g_pressed = false;
    RunStepped(&Tick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[demo] battle start"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;

    EXPECT_TRUE(g_hud.game_link) << "the battle asks the game's HUD link";
    EXPECT_TRUE(g_hud.player_panel);
    EXPECT_TRUE(g_hud.mp_gauge);
    EXPECT_GE(g_hud.mp_shown, 0);
    EXPECT_EQ(g_hud.valet_panels, 1) << "Brannoc's panel";
    EXPECT_GT(g_hud.valet_hp, 0);
    EXPECT_LE(g_hud.valet_hp, g_hud.valet_maximum);

    const std::vector<steppedrun::fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 3u);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> with = Pixels(shots[0], &w, &h);
    ASSERT_EQ(w, 1280u);
    ASSERT_EQ(h, 720u);
    const std::vector<uint32_t> without = Pixels(shots[1], &w, &h);
    ASSERT_EQ(without.size(), with.size());
    // The top band: the MP gauge's box beside the party's panels and the TP box on the right. With a valet in
    // the party the top left panels stay when the player's drawers go, so the gauge and the TP box are what
    // changes: about a thousand pixels of frames, pips and figures, against none on a screen without them.
    EXPECT_GT(ChangedIn(with, without, w, 0, 1280, 0, 100), 600)
        << "the player's gauge and TP box drew nothing over the field in the top band";

    // The valet's panel in the left column, under the party's panels: its frame, face, level and life gauge,
    // about four thousand pixels, gone in the last shot.
    const std::vector<uint32_t> bare = Pixels(shots[2], &w, &h);
    ASSERT_EQ(bare.size(), with.size());
    EXPECT_GT(ChangedIn(without, bare, w, 0, 320, 70, 150), 2000)
        << "no valet panel under the player's panel";

    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        for (size_t i = 0; i < shots.size(); ++i)
            steppedrun::fs::copy_file(shots[i], std::string(keep) + "-panels-" + std::to_string(i) + ".bmp",
                                      steppedrun::fs::copy_options::overwrite_existing);
}

} // namespace

} // namespace DemoPresentation_window_test
