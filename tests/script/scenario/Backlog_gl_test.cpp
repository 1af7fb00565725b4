// The backlog window on the headless device: five entries over a two-coloured scene (the half-alpha backdrop,
// the highlight of the selected row, the yellow voice mark, a colour tag running on into the entry's next
// line), the page rendered once and again only after a scroll, and a device reset that takes the page down.
//
// Reference pictures live in tests/script/golden/; run with VELMORRA_UPDATE_GOLDEN=1 to write them anew.
#include "app/D3DApplication.h"
#include "app/D3DFont.h"
#include "app/D3DPlane.h"
#include "app/D3DTexture.h"
#include "app/GdiPlus.h"
#include "app/Settings.h"
#include "app/Volume.h"
#include "qlib/FileName.h"
#include "script/scenario/BacklogWindow.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/VoiceTable.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/script/ScenarioFixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace scripttest::Backlog_gl_test {
namespace {

using namespace scenario;

constexpr int kWidth = 1280, kHeight = 720;
constexpr D3DCOLOR kSceneLeft = 0xFF4080C0, kSceneRight = 0xFFC08040;

NameInfo TestNames(const std::u16string& speaker) {
    if (speaker == u"Mirelle")
        return NameInfo{u"Mirelle", u"- %s -", 1, 0xFFFFC0C0};
    return NameInfo{u"*", u"%s", 0, 0xFFFFFFFF};
}

class BacklogGlTest : public ScenarioFixture {
  protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, kWidth, kHeight, nullptr, true, true);
        DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_EQ(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK)
            << "headless OpenGL device unavailable";
        GDIPLUS::Initialize();
        ReadMessageFontSetting();
        for (MessageWindow& w : messageWindows)
            w.Reset();
        g_settings.advEffectEnable = 0; // no fades: the window shows at full alpha at once
        quillon::sound::g_voice_level = 10000;
        ResetVoiceSettingsForTesting();
        SetNameTable(&TestNames);
    }
    void TearDown() override {
        GetScenarioState().logWindow.reset();
        SetNameTable(nullptr);
        MessageFontCache::Clear();
        for (MessageWindow& w : messageWindows)
            w.ReleaseObjects();
        D3DFont::ReleaseAll();
        GDIPLUS::Uninitialize();
        D3DApplication::Release();
        unsetenv("VELMORRA_PROGRAM_DIR");
        ScenarioFixture::TearDown();
    }

    static IDirect3DDevice9Ex* Device() { return D3DApplication::Get()->device; }

    // The scene under the window: two flat halves (or one colour).
    static void Scene(D3DCOLOR left, D3DCOLOR right) {
        const D3DRECT halves[2] = {{0, 0, kWidth / 2, kHeight}, {kWidth / 2, 0, kWidth, kHeight}};
        Device()->Clear(1, &halves[0], D3DCLEAR_TARGET, left, 1.0f, 0);
        Device()->Clear(1, &halves[1], D3DCLEAR_TARGET, right, 1.0f, 0);
    }
    static std::vector<uint32_t> BackBuffer() {
        IDirect3DSurface9* back = nullptr;
        Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        std::vector<uint32_t> out((size_t)kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&out[(size_t)y * kWidth], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        (size_t)kWidth * 4);
        back->UnlockRect();
        back->Release();
        return out;
    }
    static int Channel(uint32_t p, int shift) { return (int)((p >> shift) & 0xFF); }
    // A pixel of the scene darkened by the backdrop at half alpha.
    static void ExpectHalved(uint32_t pixel, D3DCOLOR scene, const char* where) {
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(Channel(pixel, shift), Channel(scene, shift) / 2, 3)
                << where << " channel " << shift << " pixel " << std::hex << pixel;
    }
    static void Fill(std::initializer_list<LogEntry> entries) {
        ScenarioState& s = GetScenarioState();
        for (const LogEntry& e : entries)
            s.log.push_back(e);
    }
    static LogEntry Entry(std::u16string speaker, std::vector<std::u16string> lines,
                          std::vector<std::u16string> voices = {}) {
        LogEntry e;
        e.speaker = std::move(speaker);
        e.lines = std::move(lines);
        e.voices = std::move(voices);
        return e;
    }
    // One frame: the scene, then the backlog over it.
    static std::vector<uint32_t> Frame(D3DCOLOR left, D3DCOLOR right) {
        Scene(left, right);
        GetScenarioState().DrawBacklog();
        return BackBuffer();
    }

    testsupport::TempDir dir;
};

TEST_F(BacklogGlTest, FiveEntriesOverTheSceneMatchTheReference) {
    Fill({Entry(u"", {u"The first entry, scrolled out of view."}),
          Entry(u"Tobin", {u"Is the lamp still lit?"}),
          Entry(u"", {u"[ffd040]The wind turns at the gate,", u"and the lanterns answer in gold.[]"}),
          Entry(u"Tobin", {u"Then we wait for morning."}),
          Entry(u"Mirelle", {u"Hush. Listen to the bells."}, {u"La0001"})});
    GetScenarioState().OpenBacklog(false);
    BacklogWindow* w = Backlog();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->selected, 3);
    const std::vector<uint32_t> pixels = Frame(kSceneLeft, kSceneRight);

    ASSERT_NE(w->page, nullptr);
    EXPECT_TRUE(w->pageDrawn);
    EXPECT_EQ(std::u16string(w->page->name()), u"BACK MSG MESSAGE");
    ASSERT_NE(w->page->texture(), nullptr);
    EXPECT_EQ(std::u16string(w->page->texture()->name()), u"BACK MSG MESSAGE");

    // Geometry as the window lays it out.
    const RECT area = InterfaceRect();
    const int rowHeight = (area.bottom - area.top) / 4;
    const int lh = (int)std::trunc(1.1 * MessageFontSize());
    const int k = (int)std::trunc(1.45 * lh);
    const int columnLeft = area.left + ((area.right - area.left) - 28 * lh) / 2;
    auto textTop = [&](int slot) { return area.top + slot * rowHeight + (rowHeight - 4 * k) / 2; };
    auto at = [&](int x, int y) { return pixels[(size_t)y * kWidth + x]; };

    // Left of the text column: the backdrop halves the scene; the highlight adds blue to the selected row.
    ExpectHalved(at(20, area.top + 5), kSceneLeft, "row 0");
    ExpectHalved(at(kWidth - 100, area.top + rowHeight + 5), kSceneRight, "row 1");
    const uint32_t lit = at(20, area.top + 3 * rowHeight + 5);
    EXPECT_NEAR(Channel(lit, 16), Channel(kSceneLeft, 16) / 2, 3) << std::hex << lit;
    EXPECT_NEAR(Channel(lit, 0), std::min(255, Channel(kSceneLeft, 0) / 2 + 0xA0 * 192 / 255), 4)
        << std::hex << lit;

    // The yellow voice mark stands left of Mirelle's row only.
    auto yellow = [&](int slot) {
        int n = 0;
        for (int y = textTop(slot); y < textTop(slot) + 4 * k && y < kHeight; ++y)
            for (int x = std::max(0, columnLeft - 4 * lh); x < columnLeft - lh; ++x) {
                const uint32_t p = at(x, y);
                n += Channel(p, 16) > 200 && Channel(p, 8) > 200 && Channel(p, 0) < 90;
            }
        return n;
    };
    EXPECT_GT(yellow(3), 10);
    EXPECT_EQ(yellow(2), 0);

    // The colour tag of the first line colours the second one too (slot 1, away from the highlight).
    D3DFont* font = CurrentWindow().font;
    ASSERT_NE(font, nullptr);
    const int advance = MetricsOf(font).height + k - lh;
    const int secondLine = textTop(1) + (int)std::trunc(4 * InterfaceScale()) + k + advance;
    int gold = 0, white = 0;
    for (int y = secondLine; y < secondLine + advance && y < kHeight; ++y)
        for (int x = columnLeft - lh; x < columnLeft + 27 * lh; ++x) {
            const uint32_t p = at(x, y);
            gold += Channel(p, 16) > 220 && Channel(p, 8) > 170 && Channel(p, 8) < 230 && Channel(p, 0) < 110;
            white += Channel(p, 16) > 230 && Channel(p, 8) > 230 && Channel(p, 0) > 230;
        }
    EXPECT_GT(gold, 40) << "the second line stays gold";
    EXPECT_LT(white, gold / 4);

    testsupport::ExpectGolden("script", "backlog_page.png", pixels, kWidth, kHeight);
}

TEST_F(BacklogGlTest, ThePageIsRenderedOnceAndAgainAfterAScroll) {
    for (int i = 0; i < 8; ++i)
        Fill({Entry(u"", {u"entry"})});
    ScenarioState& s = GetScenarioState();
    s.OpenBacklog(false);
    BacklogWindow* w = Backlog();
    const RECT area = InterfaceRect();
    const int x = area.left + 20, y = area.top + 5; // left of the text column, above the highlight

    ExpectHalved(Frame(0xFFC04040, 0xFFC04040)[(size_t)y * kWidth + x], 0xFFC04040, "first frame");
    ExpectHalved(Frame(0xFF40C040, 0xFF40C040)[(size_t)y * kWidth + x], 0xFFC04040,
                 "the page keeps the scene it was rendered over");

    ASSERT_TRUE(s.BacklogUp(1));
    EXPECT_FALSE(w->pageDrawn) << "a scroll asks for the page anew";
    ExpectHalved(Frame(0xFF40C040, 0xFF40C040)[(size_t)y * kWidth + x], 0xFF40C040, "after the scroll");

    // While the window fades, the page lies over the live scene at the window's alpha.
    w->fade = 0.1;
    const uint32_t half = Frame(0xFF000000, 0xFF000000)[(size_t)y * kWidth + x];
    EXPECT_NEAR(Channel(half, 8), 0x60 / 2, 4) << std::hex << half;
}

TEST_F(BacklogGlTest, ADeviceResetReleasesThePageAndTheNextDrawRendersItAgain) {
    Fill({Entry(u"", {u"one"}), Entry(u"", {u"two"})});
    GetScenarioState().OpenBacklog(false);
    BacklogWindow* w = Backlog();
    Frame(kSceneLeft, kSceneRight);
    ASSERT_NE(w->page, nullptr);
    ASSERT_NE(D3DTexture::FindByName(u"BACK MSG MESSAGE"), nullptr);

    ASSERT_EQ(D3DApplication::Get()->Reset(&g_presentParameters), S_OK);
    EXPECT_EQ(w->page, nullptr);
    EXPECT_FALSE(w->pageDrawn);
    EXPECT_EQ(D3DTexture::FindByName(u"BACK MSG MESSAGE"), nullptr) << "the page's texture is gone";

    const RECT area = InterfaceRect();
    const std::vector<uint32_t> pixels = Frame(0xFF2020E0, 0xFF2020E0);
    ASSERT_NE(w->page, nullptr);
    EXPECT_TRUE(w->pageDrawn);
    ExpectHalved(pixels[(size_t)(area.top + 5) * kWidth + area.left + 20], 0xFF2020E0, "after the reset");

    // Closing without fades removes the window, and its page with it, in the next draw.
    GetScenarioState().CloseBacklog();
    GetScenarioState().DrawBacklog();
    EXPECT_FALSE(GetScenarioState().logWindow);
    EXPECT_EQ(D3DTexture::FindByName(u"BACK MSG MESSAGE"), nullptr);
}

} // namespace
} // namespace scripttest::Backlog_gl_test
