// The operation guide: its cell texts over a key configuration and battle texts of the test's own, the
// table's layout and drawing on the recording device, the global pages on a fake clock, and the two script
// functions.
#include "battle/api/ApiGuide.h"
#include "battle/interface/hud/hud_text.h"
#include "battle/interface/hud/manual_draw_t.h"
#include "battle/interface/hud/operation_guide.h"

#include "tests/support/battle/HudFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace OperationGuide_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;
using quillon::data::KEYCFG;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

uint32_t keys(uint8_t left, uint8_t up, uint8_t right, uint8_t down) {
    return uint32_t(left) | uint32_t(up) << 8 | uint32_t(right) << 16 | uint32_t(down) << 24;
}

class OperationGuideTest : public battletest::HudTest {
  protected:
    void SetUp() override {
        HudTest::SetUp();
        texts.texts = {
            {{0, 315}, {u"Command", u"Mouse", u"Keys", u"Pad"}},
            {{0, 316}, {u"Decide", u"LClick"}},
            {{0, 317}, {u"Cancel", u"RClick", u"BS / Del", u"X1 / X2"}},
            {{0, 318}, {u"Turn", u"Wheel"}},
            {{0, 319}, {u"Wait"}},
            {{0, 320}, {u"Move", u"Click", u"Arrows", u"Stick"}},
            {{0, 321}, {u"Dash"}},
            {{0, 322}, {u"Look"}},
            {{0, 323}, {u"Next"}},
            {{0, 325}, {u"Menu"}},
            {{0, 326}, {u"Camera"}},
            {{0, 327}, {u"Zoom"}},
            {{0, 328}, {u"Rotate"}},
            {{0, 329}, {u"A label far too long for its cell"}},
        };
        manual_draw_t::clock = [this] { return now; };
    }
    void TearDown() override {
        manual_draw_t::clear_global_pages();
        manual_draw_t::clock = nullptr;
        in->pad_ = nullptr;
        HudTest::TearDown();
    }
    double now = 100.0;
};

TEST_F(OperationGuideTest, CellTextsFollowTheKeyConfigurationAndTheBattleTexts) {
    struct {
        uint32_t movement;
        int32_t id;
        int column, variant;
        bool short_form;
        std::u16string text;
    } cases[] = {
        {0, 315, 2, 1, false, u"Keys"},
        {0, 316, 0, 1, false, u"Decide"},
        {0, 316, 1, 1, false, u"LClick"},
        {0, 316, 2, 1, false, u"Enter"},
        {0, 316, 3, 1, false, u"X0"},
        {0, 317, 2, 1, false, u"BS / Del"},
        {0, 317, 2, 1, true, u"BS"},
        {0, 318, 2, 1, false, u"Space + Decide"},
        {0, 319, 3, 1, false, u"X1 + Decide"},
        {0, 320, 2, 1, false, u"Arrows"},
        {0, 320, 3, 1, false, u"Stick"},
        {0, 321, 2, 0, false, u"Ctrl"},
        {0, 321, 2, 1, false, u"Ctrl + Move"},
        {0, 322, 2, 1, false, u"Shift + Move"},
        {0, 322, 2, 2, false, u"Shift + Arrows"},
        {0, 322, 3, 2, false, u"X4 + Stick"},
        {0, 322, 1, 2, false, u"-"}, // the mouse column has no combination, and no text here
        {0, 323, 2, 0, false, u"Tab"},
        {0, 325, 2, 1, false, u"Space / Esc"},
        {0, 325, 3, 1, false, u"X2"},
        {0, 326, 2, 1, false, u"Ins / Del"},
        {0, 326, 3, 1, false, u"-"},
        {0, 327, 2, 1, false, u"Home / End"},
        {0, 327, 3, 1, false, u"X5"},
        {0, 328, 2, 1, false, u"PgUp / PgDn"},
        {0, 329, 2, 1, false, u"-"},
        {0, 999, 0, 1, false, u"-"},
        // W, A, S and D run together; longer names are joined, in brackets after a key.
        {keys('A', 'W', 'D', 'S'), 320, 2, 1, false, u"WASD"},
        {keys('A', 'W', 'D', 'S'), 322, 2, 1, false, u"Shift + Move"},
        {keys('A', 'W', 'D', 'S'), 322, 2, 2, false, u"Shift + WASD"},
        {keys('A', 'W', 'D', 'S'), 322, 3, 2, false, u"X4 + Stick"},
        {keys(VK_HOME, VK_PRIOR, VK_END, VK_NEXT), 320, 2, 1, false, u"PgUp / Home / PgDn / End"},
        {keys(VK_HOME, VK_PRIOR, VK_END, VK_NEXT), 322, 2, 2, false, u"Shift + (PgUp / Home / PgDn / End)"},
        {keys(VK_HOME, VK_PRIOR, VK_END, VK_NEXT), 322, 2, 2, true, u"Shift + (PgUp / Home / PgDn / End)"},
    };
    for (const auto& c : cases) {
        KEYCFG::instance().direction_keys = c.movement ? c.movement : keys(VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN);
        EXPECT_EQ(operation_guide_text(c.id, c.column, c.variant, c.short_form), c.text)
            << c.id << " column " << c.column << " variant " << c.variant << (c.short_form ? " short" : "");
    }
}

TEST_F(OperationGuideTest, AlternativeControlsAndDirectInputPadNamesChangeTheirCells) {
    // A device takes the alternative scheme when action 4 is bound on it: here the keyboard only.
    KEYCFG::instance().action_4 = KEYCFG::overlapable_t::of('Q', -1);
    EXPECT_TRUE(guide_alternative_controls(1));
    EXPECT_FALSE(guide_alternative_controls(2));
    EXPECT_EQ(operation_guide_text(317, 2, 1, false), u"Ctrl + Decide");
    EXPECT_EQ(operation_guide_text(318, 2, 1, false), u"Q");
    EXPECT_EQ(operation_guide_text(319, 2, 1, false), u"Ctrl + Turn");
    EXPECT_EQ(operation_guide_text(317, 3, 1, false), u"X1 / X2") << "the pad keeps its own scheme";
    KEYCFG::instance().action_4 = KEYCFG::overlapable_t::of(0, 3);
    EXPECT_FALSE(guide_alternative_controls(1));
    EXPECT_TRUE(guide_alternative_controls(2));
    EXPECT_EQ(operation_guide_text(318, 3, 1, false), u"X3") << "the pad's own binding";
    EXPECT_EQ(operation_guide_text(318, 2, 1, false), u"Space + Decide") << "the keyboard's combination";
    KEYCFG::instance().action_4 = KEYCFG::overlapable_t::of(0, -1);
    // A DirectInput pad: its own names from the key configuration, and XInput names in texts replaced.
    in->pad_ = reinterpret_cast<IDirectInputDevice8A*>(this); // present, never called here
    EXPECT_EQ(operation_guide_text(319, 3, 1, false), u"D1 + Decide");
    EXPECT_EQ(operation_guide_text(317, 3, 1, false), u"D1 / D2");
    EXPECT_EQ(operation_guide_text(317, 3, 1, true), u"D1");
    EXPECT_EQ(operation_guide_text(317, 2, 1, false), u"BS / Del") << "only the pad column";
}

TEST_F(OperationGuideTest, TrimAndTheShortFormKeepWhatTheyShould) {
    const struct {
        std::u16string in, trimmed, first;
    } cases[] = {
        {u"", u"", u""},
        {u" \t\u3000 ", u"", u" \t\u3000 "},
        {u"  a b  ", u"a b", u"  a b  "},
        {u"Ctrl / Pad 1", u"Ctrl / Pad 1", u"Ctrl"},
        {u"A/B/C", u"A/B/C", u"A"},
        {u"A /", u"A /", u"A /"},
        {u"A /\nB / C", u"A /\nB / C", u"A /\nB"},
        {u"A / x\nB / C", u"A / x\nB / C", u"A\nB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_white(c.in), c.trimmed);
        EXPECT_EQ(first_alternative(c.in), c.first);
    }
}

TEST_F(OperationGuideTest, TheTableIsLaidOutAtScaleOne) {
    manual_draw_t table(NaN, 0.0);
    EXPECT_EQ(table.label_width, 200.0f);
    EXPECT_EQ(table.column_width, 312.0f);
    EXPECT_EQ(table.row_height, 40.0f);
    EXPECT_EQ(table.table_width, 1136.0f);
    EXPECT_EQ(table.table_height, 560.0f);
    EXPECT_EQ(table.x0, 72.0f) << "centred";
    EXPECT_EQ(table.y0, 88.0f) << "55 % of the free 160";
    EXPECT_EQ(table.x1, 1208.0f);
    EXPECT_EQ(table.y1, 648.0f);
    ASSERT_TRUE(table.border_line && table.grid_line);
    EXPECT_EQ(table.border_line->GetWidth(), 3.0f);
    EXPECT_EQ(table.grid_line->GetWidth(), 1.0f);
    EXPECT_TRUE(table.grid_line->GetAntialias());
    const std::vector<D3DXVECTOR2> columns = {{272, 88}, {272, 648}, {584, 648},
                                              {584, 88}, {896, 88},  {896, 648}};
    EXPECT_EQ(table.column_points, columns) << "one strip, alternating";
    ASSERT_EQ(table.row_points.size(), 26u);
    EXPECT_EQ(table.row_points[0], D3DXVECTOR2(72, 128));
    EXPECT_EQ(table.row_points[3], D3DXVECTOR2(72, 168));
    EXPECT_EQ(table.row_points[25], D3DXVECTOR2(1208, 608));
    EXPECT_EQ(table.border_points.front(), table.border_points.back());
    EXPECT_EQ(table.fill_vertices[0].color, 0xB300000Eu);
    EXPECT_EQ(table.fill_vertices[4].color, 0xB3113172u);
    EXPECT_EQ(table.fill_vertices[11].color, 0xB3222121u);
    EXPECT_EQ(table.fill_vertices[6].x, 272.0f);
    EXPECT_EQ(table.fill_vertices[6].y, 648.0f);
    EXPECT_EQ(table.opacity, 1.0) << "no fade";
    EXPECT_EQ(table.text_colour, 0xFFFFFFFFu);
    EXPECT_EQ(manual_draw_t(0.0f, 0.0).y0, 0.0f);
    // Faded to 0.4: fills keep their colours with a scaled alpha, the texts take the alpha.
    table.opacity = 0.4;
    table.set_opacity();
    EXPECT_EQ(table.fill_vertices[0].color, 0x4700000Eu);
    EXPECT_EQ(table.text_colour, 0x66FFFFFFu);
}

TEST_F(OperationGuideTest, DrawingSqueezesWideTextsAndPutsTheDeviceBack) {
    manual_draw_t table(NaN, 0.0);
    const scenetest::DeviceSnapshot before(device());
    const D3DVIEWPORT9 viewport = device().viewport;
    engine->draws.clear();
    device().ClearCalls();
    table.draw();
    EXPECT_TRUE(scenetest::DeviceSnapshot(device()) == before) << "every state put back";
    EXPECT_EQ(device().viewport.MaxZ, viewport.MaxZ);
    EXPECT_EQ(device().viewport.Width, viewport.Width);
    EXPECT_TRUE(device().Called("SetViewport(0, 0, 1280, 720, 0, 1000)")) << device().calls.front();
    EXPECT_EQ(device().Count("DrawIndexedPrimitiveUP(4, 0, 12, 6, 101, 20)"), 1u);
    ASSERT_EQ(engine->draws.size(), 14u * 4u) << "the header and 13 rows of four cells";
    // Each cell is centred; the long label is squeezed to 97 % of its cell across and by the root down.
    const auto& header = engine->draws[0];
    EXPECT_EQ(header.text, u"Command");
    const int advance = uitest::FixedTextEngine::Advance(header.height);
    EXPECT_EQ(header.x, int(std::nearbyint(72 + 100 - 7 * advance / 2.0)));
    EXPECT_EQ(engine->draws[2].flags & 0x4000000u, 0x4000000u) << "the keyboard column's flag";
    EXPECT_EQ(engine->draws[3].flags & 0x4000000u, 0u);
    const auto& longest = engine->draws[13 * 4];
    ASSERT_EQ(longest.text, u"A label far too long for its cell");
    const float width = float(longest.text.size() * uitest::FixedTextEngine::Advance(longest.height));
    const float sx = 0.97f * 200.0f / width;
    EXPECT_LT(sx, 1.0f);
    EXPECT_EQ(longest.x, int(std::nearbyint(72 + 100 - width * sx / 2)));
    EXPECT_EQ(longest.x, int(std::nearbyint(72 + 3))) << "1.5 % of the cell on each side";
    // A forced device reset: the lines let go of their device resources and draw again afterwards.
    ASSERT_EQ(D3DApplication::Get()->Reset(nullptr), S_OK);
    device().ClearCalls();
    table.draw();
    EXPECT_GE(device().Count("DrawIndexedPrimitiveUP(", ", 102, 20)"), 2u)
        << "grid and border (32-bit indices)";
}

TEST_F(OperationGuideTest, GlobalPagesFadeOnTheClockFasterWhileFastForwardIsHeld) {
    manual_draw_t::set_global(true, NaN, 0.5);
    ASSERT_EQ(manual_draw_t::global_pages().size(), 1u);
    manual_draw_t& page = *manual_draw_t::global_pages().front();
    EXPECT_TRUE(page.fading);
    EXPECT_EQ(page.opacity, 0.0);
    EXPECT_FALSE(manual_draw_t::update_global(page));
    EXPECT_LT(page.opacity, 1e-9) << "the first update sees almost no time";
    now += 0.25;
    manual_draw_t::update_global(page);
    EXPECT_NEAR(page.opacity, 0.5, 1e-9);
    in->keys_[VK_LCONTROL] = 0x80; // fast forward: five times the time
    now += 0.05;
    manual_draw_t::update_global(page);
    in->keys_[VK_LCONTROL] = 0;
    EXPECT_EQ(page.opacity, 1.0);
    EXPECT_FALSE(page.fading);
    // Closing fades out and then reports the page finished, without drawing it.
    manual_draw_t::set_global(false, NaN, 0.5);
    EXPECT_FALSE(page.showing);
    EXPECT_TRUE(std::isnan(page.last_time));
    manual_draw_t::update_global(page);
    now += 0.25;
    EXPECT_FALSE(manual_draw_t::update_global(page));
    EXPECT_NEAR(page.opacity, 0.5, 1e-9);
    now += 0.25;
    device().ClearCalls();
    EXPECT_TRUE(manual_draw_t::update_global(page));
    EXPECT_EQ(device().Count("DrawIndexedPrimitiveUP"), 0u);
    manual_draw_t::draw_global_pages();
    EXPECT_TRUE(manual_draw_t::global_pages().empty()) << "the overlay drops finished pages";
}

TEST_F(OperationGuideTest, OpeningAgainReplacesThePageAndAShortFadeHidesAtOnce) {
    manual_draw_t::set_global(true, NaN, 0.0);
    manual_draw_t::set_global(true, 0.0f, 0.0);
    auto& pages = manual_draw_t::global_pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_FALSE(pages[0]->showing) << "the first closed at once";
    EXPECT_EQ(pages[0]->opacity, 0.0);
    EXPECT_TRUE(pages[1]->showing);
    EXPECT_EQ(pages[1]->opacity, 1.0);
    manual_draw_t::draw_global_pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->y0, 0.0f);
    manual_draw_t::set_global(false, NaN, 1.0 / 60.0);
    EXPECT_EQ(pages[0]->opacity, 0.0);
    EXPECT_TRUE(manual_draw_t::update_global(*pages[0]));
    manual_draw_t::set_global(true, NaN, 0.0);
    manual_draw_t::reset_all();
    manual_draw_t::draw_global_pages();
    EXPECT_TRUE(pages.empty());
}

TEST_F(OperationGuideTest, TheScriptFunctionsOpenThePageAndAnswerKeyAndCellTexts) {
    api_BTL_SetOperationGuide(true, 0.25f, 0.0);
    ASSERT_EQ(manual_draw_t::global_pages().size(), 1u);
    EXPECT_EQ(manual_draw_t::global_pages()[0]->y0, std::nearbyint(160 * 0.25f));
    api_BTL_SetOperationGuide(false, 0.55f, 0.0);
    EXPECT_FALSE(manual_draw_t::global_pages()[0]->showing);
    const struct {
        int id, device;
        std::string text;
    } cases[] = {
        {2, 2, "Enter"},   {2, 3, "X0"},       {2, 1, ""},        {6, 2, "Tab"},
        {4, 2, ""},        {1001, 2, "Enter"}, {1006, 2, "Ctrl"}, {2006, 2, "Ctrl + Arrows"},
        {1006, 0, "Dash"}, {1000, 3, "Pad"},   {1015, 2, ""},     {2015, 2, ""},
        {1999, 2, ""},     {5000, 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(api_BTL_GetInputKeyText(c.id, c.device, true, false)), c.text)
            << c.id << "/" << c.device;
}

} // namespace

} // namespace OperationGuide_test
