// The battle's HUD in the real program under Xvfb: the demo's cave entered as the game enters it, the
// battle's presentation link is the game's own, and once the floor's title has gone the player's panel and
// the MP gauge stand in the top left corner of the screen, with the panel of Brannoc, the valet the party
// enters with, under them: a screenshot with them and one taken after they were let go differ there, and
// the log has no error line. The DP panel at the top of the valet column shows the party's DP with its own
// suffix glyph, and its gauge rows stay inside the panel's picture at every stage.
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/dp_drawer.h"
#include "battle/interface/hud/player_drawers.h"
#include "battle/interface/hud/valet_panels.h"
#include "battle/interface/interface_t.h"
#include "battle/system/btHudLink.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "tests/support/camp/CampProgram.h"

#include <algorithm>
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
    // The DP panel: the figure it shows and the DP the cockpit holds, the picture of its suffix glyph and of the
    // slash that joins the valet's current and maximum life, and every gauge row that left the panel's picture
    // or reached the first valet row at one of the stages.
    bool dp_panel = false;
    std::vector<int32_t> dp_codes;
    int32_t dp_value = -1;
    int32_t dp_suffix_image = 0, valet_slash_image = 0;
    std::vector<std::string> dp_rows_outside;
};
hud_state_t g_hud;
int g_shotTick = 0;

quillon::Interface::cockpit_t* Cockpit() {
    quillon::battle::system_t* battle = quillon::battle::current_battle();
    if (!battle || !battle->presentation || !battle->presentation->implement)
        return nullptr;
    return battle->presentation->implement->cockpit_raw;
}

// The top of the valet column's first row.
float FirstValetRow(const quillon::Interface::cockpit_t& cockpit) {
    float top = 1e9f;
    for (const auto& [unit, weak] : cockpit.valet_panels)
        if (const std::shared_ptr<quillon::Interface::vl_drawer_t> panel = weak.lock())
            top = std::min(top, panel->position.y);
    return top;
}

// Brings the DP panel to the first value of each stage and to its maximum, and notes every frame or piece of
// a shown row that lies outside the panel's picture or below `depth`, where the first valet row begins.
void CheckDpRows(quillon::Interface::dp_drawer_t& dp, float depth) {
    const quillon::widget::frect_t& back = dp.background->rect();
    const int32_t values[] = {0, 1, dp.per_stage + 1, 2 * dp.per_stage + 1, dp.maximum};
    for (const int32_t value : values) {
        dp.set_dp(value, true);
        auto check = [&](const auto& box, const char* what, size_t row) {
            if (box->alpha() <= 0.0)
                return;
            const quillon::widget::frect_t& r = box->rect();
            const D3DXVECTOR2 at = box->position(), s = box->scale();
            const float left = at.x + r.left * s.x, right = at.x + r.right * s.x;
            const float top = at.y + r.top * s.y, bottom = at.y + r.bottom * s.y;
            if (left < back.left || right > back.right || top < back.top || bottom > back.bottom ||
                bottom > depth)
                g_hud.dp_rows_outside.push_back("DP " + std::to_string(value) + ", row " + std::to_string(row) +
                                                " " + what + ": (" + std::to_string(left) + ", " +
                                                std::to_string(top) + ") - (" + std::to_string(right) + ", " +
                                                std::to_string(bottom) + ")");
        };
        for (size_t r = 0; r < dp.rows.size(); ++r) {
            check(dp.rows[r].frame, "frame", r);
            for (const auto& gauge : dp.rows[r].gauges)
                check(gauge, "piece", r);
        }
    }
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
                        if (panel->maximum_text && !panel->maximum_text->glyphs().empty())
                            g_hud.valet_slash_image = panel->maximum_text->glyphs().front().entry->image_id;
                    }
                }
            if (cockpit)
                if (const std::shared_ptr<quillon::Interface::dp_drawer_t> dp = cockpit->dp_drawer.lock()) {
                    g_hud.dp_panel = dp->position.x >= 0;
                    g_hud.dp_codes = dp->number->codes();
                    g_hud.dp_value = cockpit->dp_value;
                    if (!dp->number->glyphs().empty())
                        g_hud.dp_suffix_image = dp->number->glyphs().back().entry->image_id;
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
        if (Screenshots().size() == 3) {
            if (quillon::Interface::cockpit_t* cockpit = Cockpit())
                if (const std::shared_ptr<quillon::Interface::dp_drawer_t> dp = cockpit->dp_drawer.lock())
                    CheckDpRows(*dp, FirstValetRow(*cockpit) - dp->position.y);
            CloseNow();
        }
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

    // The DP panel shows the party's DP and a suffix of its own: not the slash of a life figure, which would
    // read as a maximum left out.
    EXPECT_TRUE(g_hud.dp_panel) << "the DP panel over Brannoc's";
    ASSERT_GE(g_hud.dp_codes.size(), 2u);
    EXPECT_EQ(g_hud.dp_codes.back(), 10) << "the suffix glyph";
    int32_t figure = 0;
    for (size_t i = 0; i + 1 < g_hud.dp_codes.size(); ++i)
        figure = figure * 10 + g_hud.dp_codes[i];
    EXPECT_EQ(figure, g_hud.dp_value);
    EXPECT_NE(g_hud.valet_slash_image, 0);
    EXPECT_NE(g_hud.dp_suffix_image, g_hud.valet_slash_image) << "the DP figure ends in the life figures' slash";
    // Every shown gauge row of every stage stays inside the panel's picture, above the valet column.
    EXPECT_TRUE(g_hud.dp_rows_outside.empty()) << ::testing::PrintToString(g_hud.dp_rows_outside);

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
