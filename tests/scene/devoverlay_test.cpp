// The developer overlay: switched by the code word with the Applications key held, element words, and the
// panel's lines and background on the recording device.
#include "app/Process.h"
#include "app/WndProc.h"
#include "scene/devoverlay.h"
#include "tests/support/scene/CoreFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace devoverlay_test {

namespace {

using namespace quillon;
using scenetest::recorded;

struct line_t {
    int x, y;
    std::u16string text;
};
std::vector<line_t> g_lines;

struct recording_font : devoverlay::font_t {
    void draw(int x, int y, const WCHAR* text) override { g_lines.push_back({x, y, text}); }
};

class Overlay : public scenetest::CoreTest {
  public:
    void SetUp() override {
        CoreTest::SetUp();
        g_lines.clear();
        devoverlay::set_font_maker(
            []() -> std::unique_ptr<devoverlay::font_t> { return std::make_unique<recording_font>(); });
        core = MakeCore();
        overlay = core->overlay;
    }
    void TearDown() override {
        devoverlay::set_font_maker(nullptr);
        IsTypedWord(nullptr);
        CoreTest::TearDown();
    }
    // Types a word and lets the overlay's input node see one step of input.
    void Type(const char* word, bool apps_key = true) {
        std::strncpy(g_wnd.typed, word, sizeof g_wnd.typed - 1);
        Key(0x5D, apps_key);
        inputter::state_t state;
        state.window_active = true;
        overlay->implement->input(state);
    }
    bool TextShown() { return overlay->implement->text->shown; }
    bool TextListed() {
        for (auto& e : core->drawers->entries)
            if (e.lock() == overlay->implement->text)
                return true;
        return false;
    }

    CProcess body{"Battle"};
    std::shared_ptr<scenetest::test_core> core;
    std::shared_ptr<devoverlay::debug_t> overlay;
};

TEST_F(Overlay, TheCodeWordSwitchesTheOverlayOnlyWithTheApplicationsKeyHeld) {
    Type("xxPINVOLETH", false);
    EXPECT_FALSE(TextShown());
    EXPECT_STREQ(g_wnd.typed, "xxPINVOLETH") << "the buffer is left alone";
    Type("xxPINVOLETH");
    EXPECT_TRUE(TextShown());
    EXPECT_TRUE(TextListed());
    EXPECT_STREQ(g_wnd.typed, "");
    EXPECT_TRUE(overlay->is_active());
    Key(0x5D, false);
    EXPECT_FALSE(overlay->is_active()) << "active only while the key is held";
    Type("pinvoleth");
    EXPECT_FALSE(TextShown());
    EXPECT_FALSE(TextListed());
    EXPECT_EQ(recorded().sounds, (std::vector<std::u16string>{u"se001", u"se002"}));
}

TEST_F(Overlay, ElementWordsSwitchTheTextOnlyWhileTheOverlayIsOn) {
    Type("tvisible");
    EXPECT_STREQ(g_wnd.typed, "tvisible") << "overlay off: no effect";
    Type("pinvoleth");
    recorded().sounds.clear();
    Type("tvisible");
    EXPECT_FALSE(TextShown());
    EXPECT_FALSE(overlay->implement->text->visible);
    Type("tvisible");
    EXPECT_TRUE(TextShown());
    EXPECT_EQ(recorded().sounds, (std::vector<std::u16string>{u"se002", u"se001"}));
    Type("visible");
    EXPECT_STREQ(g_wnd.typed, "");
    EXPECT_TRUE(TextShown()) << "a word for no element switches nothing";
    EXPECT_EQ(recorded().sounds.size(), 2u);
}

TEST_F(Overlay, ThePanelDrawsItsLinesFromTheBottomUpOverAHalfBlackQuad) {
    auto first = overlay->raw_push([](basic_string_t<WCHAR>& s) { s = u"first"; });
    auto empty = overlay->raw_push([](basic_string_t<WCHAR>& s) { s = basic_string_t<WCHAR>(); });
    auto second = overlay->raw_push([](basic_string_t<WCHAR>& s) { s = u"second"; });
    auto third = overlay->raw_push([](basic_string_t<WCHAR>& s) { s = u"third"; });
    EXPECT_TRUE(overlay->raw_push(nullptr)) << "an empty function gives a token and registers nothing";
    EXPECT_EQ(overlay->implement->text->suppliers.size(), 4u);
    Type("pinvoleth");
    device().ClearCalls();
    core->draw(&body);
    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[0].text, u"first");
    EXPECT_EQ(g_lines[0].y, 706);
    EXPECT_EQ(g_lines[1].y, 692);
    EXPECT_EQ(g_lines[2].y, 678);
    EXPECT_EQ(g_lines[2].x, 1);
    EXPECT_EQ(overlay->implement->text->height, 42);
    ASSERT_TRUE(device().Called("DrawPrimitiveUP(6, 2, 20)")) << "a fan of two triangles";
    ASSERT_EQ(device().lastVertices.size(), 80u);
    auto vertex = [&](int i) {
        devoverlay::text_draw_t::vertex_t v;
        std::memcpy(&v, device().lastVertices.data() + i * 20, 20);
        return v;
    };
    EXPECT_FLOAT_EQ(vertex(0).y, 676.5f);
    EXPECT_FLOAT_EQ(vertex(1).y, 676.5f);
    EXPECT_FLOAT_EQ(vertex(2).y, 719.5f);
    EXPECT_FLOAT_EQ(vertex(0).x, -0.5f);
    EXPECT_FLOAT_EQ(vertex(2).x, 1279.5f);
    EXPECT_EQ(vertex(0).colour, 0x80000000u);

    // A dropped supplier disappears at the next draw and its entry at the next registration.
    g_lines.clear();
    second.reset();
    core->draw(&body);
    EXPECT_EQ(g_lines.size(), 2u);
    auto fourth = overlay->raw_push([](basic_string_t<WCHAR>& s) { s = u"fourth"; });
    EXPECT_EQ(overlay->implement->text->suppliers.size(), 4u);
}

TEST_F(Overlay, HidingTheTextDropsItsFontAndHeight) {
    auto line = overlay->raw_push([](basic_string_t<WCHAR>& s) { s = u"line"; });
    Type("pinvoleth");
    core->draw(&body);
    EXPECT_EQ(overlay->implement->text->height, 14);
    Type("pinvoleth");
    EXPECT_EQ(overlay->implement->text->height, 0);
    EXPECT_EQ(overlay->implement->text->font, nullptr);
}

} // namespace

} // namespace devoverlay_test
