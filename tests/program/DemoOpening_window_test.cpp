// The program on the demo scripts under Xvfb with SDL's dummy audio: the scripts start from "trial" at its
// label "top", whose page shows in message window 0 over the title picture; a click leads into the story and
// its room; Shift+Print Screen dumps the scenario state; page 3's question is answered in the choice menu; a
// quick save on page 4 or 5 loads back by replay onto its own page.
#include "app/MainLoop.h"
#include "app/ShellServices.h"
#include "app/WndProc.h"
#include "effects/Billboard.h"
#include "effects/SceneParticles.h"
#include "script/scenario/BacklogWindow.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "tests/program/DemoRun.h"
#include "tests/support/platform/SdlEvents.h"

#include <cmath>

namespace DemoOpening_window_test {

namespace {

using namespace demorun;

using DemoOpeningTest = DemoGameTest;

// The title's fireflies that show over the title picture: drawn (an effect draws only once it has been
// updated, and the scene manager the title's script makes during a frame has its first update in the next
// one), well lit, and in front of the scene camera, above the message window. The fireflies drift in a box
// around the camera, so at times none of them is in view: the shot waits for a moment when some are. The
// title leaves the scene camera as it starts, at the origin looking along +z with a 60 degree field of view.
int FirefliesInView() {
    const CSceneMgr* scene = CSceneMgr::Get();
    if (scene == nullptr || !scene->visible || !(scene->flags & EFFECT_UPDATED))
        return 0;
    const float tanHalf = std::tan(kEffectPi / 6), aspect = 1280.0f / 720.0f;
    int seen = 0;
    for (const CBillboard* particle : scene->particles) {
        if (particle == nullptr || !(particle->flags & BILLBOARD_IN_MANAGER) ||
            (particle->current.color >> 24) < 128)
            continue;
        const D3DXVECTOR3& at = particle->current.position;
        if (at.z < 2)
            continue;
        const float x = 640 * (1 + at.x / (at.z * tanHalf * aspect)), y = 360 * (1 - at.y / (at.z * tanHalf));
        seen += x >= 0 && x < 1280 && y >= 0 && y < 480;
    }
    return seen;
}

// Whether the opening's run saw fireflies in view for its first screenshot.
bool g_firefliesInView = false;

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    switch (g_step) {
    case 0:
        // The shot shows the frame the tick follows, whose fireflies these are.
        if (SettledAfter(log, "[demo] top") && FirefliesInView() >= 3) {
            g_firefliesInView = true;
            Shot();
            Next();
        }
        break;
    case 1:
        if (Settled()) {
            PushMouse(true);
            Next();
        }
        break;
    case 2:
        PushMouse(false);
        Next();
        break;
    case 3:
        if (SettledAfter(log, "[demo] page 1")) {
            Shot();
            Next();
        }
        break;
    case 4:
        if (Settled()) {
            // Shift stays down until the Print Screen release has been handled (key states follow the queue).
            PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
            PushKey(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, true);
            PushKey(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, false);
            Next();
        }
        break;
    case 5:
        if (Settled()) {
            PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
            Next();
        }
        break;
    default:
        if (log.find("ScriptStack: ") != std::string::npos)
            CloseNow();
        break;
    }
    CloseAtTickLimit(600);
}

// Runs the program through the test's steps; the screenshots of the opening page and of the story's page.
void RunOpening(std::vector<uint32_t>* first, std::vector<uint32_t>* second) {
    g_firefliesInView = false;
    RunStepped(&Tick);
    std::string log = LogText();
    EXPECT_TRUE(g_firefliesInView) << "no firefly came into view over the title\n" << log;
    EXPECT_NE(log.find("[demo] top"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] page 1"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] music 1"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] voice 1"), std::string::npos) << log;
    EXPECT_NE(log.find("ScriptStack: 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;

    std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 2u);
    uint32_t w = 0, h = 0, w2 = 0, h2 = 0;
    *first = Pixels(shots[0], &w, &h);
    *second = Pixels(shots[1], &w2, &h2);
    ASSERT_EQ(w, 1280u);
    ASSERT_EQ(h, 720u);
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        fs::copy_file(shots[0], keep, fs::copy_options::overwrite_existing);
}

// The backlog run: into the story's second page, a wheel-up there opens the backlog, Escape closes it;
// a screenshot of the page, of the backlog and of the page again.
void BacklogTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(900);
    if (ClickAfter(log, "[demo] top", 0) || ClickAfter(log, "[demo] page 1", 2))
        return;
    switch (g_step) {
    case 4:
        if (SettledAfter(log, "[demo] page 2")) {
            Shot();
            Next();
        }
        break;
    case 5:
        if (Settled()) {
            // One notch up, as a person turns the wheel once.
            testsupport::PushWheel(1);
            Next();
        }
        break;
    case 6:
        if (Settled()) {
            Shot();
            Next();
        }
        break;
    case 7:
        if (Settled()) {
            PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
            Next();
        }
        break;
    case 8:
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
        Next();
        break;
    case 9:
        if (Settled()) {
            Shot();
            Next();
        }
        break;
    default:
        if (Settled())
            CloseNow();
        break;
    }
}

TEST_F(DemoOpeningTest, TheOpeningShowsItsPageAndAClickLeadsIntoTheStory) {
    std::vector<uint32_t> first, second;
    RunOpening(&first, &second);
    ASSERT_EQ(first.size(), 1280u * 720u);
    ASSERT_EQ(second.size(), first.size());
    // Window 0's text rectangle: bright text. Above the message window the title picture shows its gold disc
    // on violet with the fireflies' glow; after the click the room's wall covers it and the fireflies are
    // gone.
    int text = 0, changed = 0, fireflies = 0, afterClick = 0;
    for (uint32_t y = 584; y < 720; ++y)
        for (uint32_t x = 262; x < 1072; ++x) {
            size_t i = (size_t)y * 1280 + x;
            text += Bright(first[i]);
            changed += (first[i] & 0xFFFFFF) != (second[i] & 0xFFFFFF);
        }
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 1280; ++x) {
            const size_t i = (size_t)y * 1280 + x;
            fireflies += !Near(first[i], kTitleViolet) && !Near(first[i], kTitleGold);
            afterClick += !Near(second[i], kRoomWall);
        }
    EXPECT_GT(text, 100);
    EXPECT_GT(changed, 100) << "the story's page replaced the opening's";
    int disc = 0;
    for (int dy : {-40, 0, 40})
        for (int dx : {-40, 0, 40})
            disc += Near(first[(size_t)(260 + dy) * 1280 + 640 + dx], kTitleGold);
    EXPECT_GE(disc, 6) << "the title's disc";
    EXPECT_TRUE(Near(second[(size_t)120 * 1280 + 640], kRoomWall))
        << std::hex << second[(size_t)120 * 1280 + 640];
    EXPECT_GT(fireflies, 20) << "fireflies over the title";
    EXPECT_EQ(afterClick, 0) << "the room covers the title and the fireflies left";
}

TEST_F(DemoOpeningTest, WithTheDemoSpritesTheWindowHasItsBackFrameButtonsAndCursor) {
    std::vector<uint32_t> first, second;
    RunOpening(&first, &second);
    ASSERT_EQ(first.size(), 1280u * 720u);
    auto at = [&](int x, int y) { return first[(size_t)y * 1280 + x] & 0xFFFFFF; };
    // The back picture tints the bottom band blue; the frame's top line lies above it.
    const uint32_t back = at(100, 560);
    EXPECT_GT(back & 0xFF, (back >> 16) & 0xFF) << std::hex << back;
    int line = 0, buttons = 0, cursor = 0, text = 0;
    for (int x = 0; x < 1280; ++x)
        line += Bright(first[(size_t)498 * 1280 + x]);
    EXPECT_GT(line, 1000) << "the frame's top line";
    // The eight buttons at the lower right, each with its label.
    for (int y = 692; y < 716; ++y)
        for (int x = 744; x < 1272; ++x)
            buttons += Bright(first[(size_t)y * 1280 + x]);
    EXPECT_GT(buttons, 200);
    // The enter cursor at the frame's point 0, the page's text below the name plate.
    for (int y = 658; y < 670; ++y)
        for (int x = 1172; x < 1188; ++x)
            cursor += Bright(first[(size_t)y * 1280 + x]);
    EXPECT_GT(cursor, 20);
    for (int y = 560; y < 690; ++y)
        for (int x = 262; x < 1072; ++x)
            text += Bright(first[(size_t)y * 1280 + x]);
    EXPECT_GT(text, 100);
}

// The choice run: through the story's first two pages to the question of page 3; a screenshot with the
// choice menu, then Down and Enter answer "Stay in the room" and a screenshot of the answer's page.
void ChoiceTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(900);
    if (StepThroughTheQuestion(log, true))
        return;
    switch (g_step) {
    case 11:
        if (SettledAfter(log, "[demo] choice")) {
            Shot();
            Next();
        }
        break;
    default:
        if (Settled())
            CloseNow();
        break;
    }
}

TEST_F(DemoOpeningTest, DownThenEnterInThePageThreeChoiceKeepsTheRoom) {
    RunStepped(&ChoiceTick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[demo] page 3"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] choice 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 2u) << log;
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> menu = Pixels(shots[0], &w, &h), answer = Pixels(shots[1], &w, &h);
    ASSERT_EQ(menu.size(), 1280u * 720u);
    ASSERT_EQ(answer.size(), menu.size());
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        fs::copy_file(shots[0], keep, fs::copy_options::overwrite_existing);
    // The menu stands in the middle of the room's wall; after the answer the wall is whole again.
    int menuPixels = 0, menuText = 0, wallAfter = 0;
    for (uint32_t y = 240; y < 480; ++y)
        for (uint32_t x = 320; x < 960; ++x) {
            const size_t i = (size_t)y * 1280 + x;
            menuPixels += !Near(menu[i], kRoomWall);
            menuText += Bright(menu[i]);
        }
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 1280; ++x)
            wallAfter += !Near(answer[(size_t)y * 1280 + x], kRoomWall);
    EXPECT_GT(menuPixels, 2000) << "the choice menu's frame";
    EXPECT_GT(menuText, 100) << "the answers' text";
    EXPECT_TRUE(Near(menu[(size_t)60 * 1280 + 640], kRoomWall)) << std::hex << menu[(size_t)60 * 1280 + 640];
    EXPECT_EQ(wallAfter, 0) << "answer 1 keeps the room and the menu has gone";
}

// What the File menu and the frame buttons are told on page 4: saving allowed, and whether a quick save
// exists before and after the quick save.
struct {
    bool allowedOnPage4 = false, quickSaveBefore = true, quickSaveAfter = false;
    // The text lines of the message window on page 5, the operation guide's page (none read yet: many).
    int guidePageLines = 1000;
} g_saving;

// The save-point run: through the question (Down and Enter) to page 4, a screenshot, a quick save and a quick
// load (the game restarts at the save point and replays up to page 4), a second screenshot; then page 5 and
// back to "top".
void SavePointTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(1200);
    if (StepThroughTheQuestion(log, false))
        return;
    switch (g_step) {
    case 12:
    case 19:
    case 23:
        PushMouse(false);
        Next();
        break;
    case 11: // the answer's page; a click leads to the save point
        if (SettledAfter(log, "[demo] choice")) {
            PushMouse(true);
            Next();
        }
        break;
    case 13:
        if (SettledAfter(log, "[demo] page 4")) {
            Shot();
            Next();
        }
        break;
    case 14:
        if (Settled()) {
            g_saving.allowedOnPage4 = ShellServices().SaveAllowed();
            g_saving.quickSaveBefore = ShellServices().QuickSaveExists();
            PostMessageA(GetMainWindow(), WM_COMMAND, 40400, 0); // quick save
            Next();
        }
        break;
    case 15:
        if (Settled()) {
            g_saving.quickSaveAfter = ShellServices().QuickSaveExists();
            PostMessageA(GetMainWindow(), WM_COMMAND, 40200, 0); // quick load
            Next();
        }
        break;
    case 16:
        if (CountOf(log, "[demo] page 4") >= 2 && Settled()) {
            Shot();
            Next();
        }
        break;
    case 17:
        if (Settled())
            Next();
        break;
    case 18:
        if (Settled()) {
            PushMouse(true);
            Next();
        }
        break;
    case 20: // page 5 with the operation guide fading in over it
        if (SettledAfter(log, "[demo] guide"))
            Next();
        break;
    case 21:
        if (Settled()) {
            g_saving.guidePageLines = scenario::CurrentWindow().lineCount;
            Shot();
            Next();
        }
        break;
    case 22:
        if (Settled()) {
            PushMouse(true);
            Next();
        }
        break;
    default:
        if (CountOf(log, "[demo] top") >= 2 && Settled())
            CloseNow();
        break;
    }
}

TEST_F(DemoOpeningTest, AQuickSaveOnTheSavePointPageLoadsBackByReplayWithTheSamePicture) {
    RunStepped(&SavePointTick);
    const std::string log = LogText();
    EXPECT_TRUE(g_saving.allowedOnPage4) << "the story allows saving";
    EXPECT_FALSE(g_saving.quickSaveBefore);
    EXPECT_TRUE(g_saving.quickSaveAfter) << "quick load is offered once the quick save exists";
    EXPECT_NE(log.find("[demo] choice 1"), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, "[demo] page 4"), 2u) << "once played, once replayed by the load\n" << log;
    EXPECT_NE(log.find("[demo] page 5"), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, "[demo] top"), 2u) << "page 5 leads back to the title\n" << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    EXPECT_EQ(log.find("Replay:"), std::string::npos) << "the replay reached its page\n" << log;
    std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 3u) << log;
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> saved = Pixels(shots[0], &w, &h), loaded = Pixels(shots[1], &w, &h);
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        fs::copy_file(shots[2], std::string(keep) + ".guide.png", fs::copy_options::overwrite_existing);
    ASSERT_EQ(saved.size(), 1280u * 720u);
    ASSERT_EQ(loaded.size(), saved.size());
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT")) {
        fs::copy_file(shots[0], std::string(keep) + ".saved.png", fs::copy_options::overwrite_existing);
        fs::copy_file(shots[1], std::string(keep) + ".loaded.png", fs::copy_options::overwrite_existing);
    }
    // The loaded page looks like the saved one: the room, the name and page 4's text. Left out: the enter
    // cursor at the frame's point 0, which bobs, and the frame's button bar, whose quick-load button lights
    // up once the quick save exists.
    size_t differing = 0, text = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        const size_t x = i % 1280, y = i / 1280;
        if ((x >= 1160 && x < 1200 && y >= 640 && y < 690) || (x >= 740 && y >= 690))
            continue;
        differing += !Near(saved[i], loaded[i] & 0xFFFFFF);
        text += y >= 480 && Bright(saved[i]);
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(text, 100u) << "page 4's text";
    EXPECT_TRUE(Near(saved[(size_t)60 * 1280 + 640], kRoomWall))
        << std::hex << saved[(size_t)60 * 1280 + 640];
    // Page 5 under the operation guide, 1136 x 560 from (72, 88) at this size: the header band, the label
    // column and the body lie over the wall in their translucent fills, and the room shows above the table.
    const std::vector<uint32_t> guide = Pixels(shots[2], &w, &h);
    ASSERT_EQ(guide.size(), saved.size());
    auto over_wall = [](uint32_t fill) {
        const double a = double(fill >> 24) / 255.0;
        uint32_t out = 0;
        for (int shift : {16, 8, 0}) {
            const double c = ((fill >> shift) & 0xFF) * a + ((kRoomWall >> shift) & 0xFF) * (1.0 - a);
            out |= uint32_t(c + 0.5) << shift;
        }
        return out;
    };
    const struct {
        const char* part;
        int x, y;
        uint32_t fill;
    } fills[] = {{"header", 76, 92, 0xB300000E},
                 {"label column", 76, 134, 0xB3113172},
                 {"body", 278, 134, 0xB3222121},
                 {"body, right", 1200, 300, 0xB3222121}};
    for (const auto& f : fills)
        EXPECT_TRUE(Near(guide[(size_t)f.y * 1280 + f.x], over_wall(f.fill)))
            << f.part << ": " << std::hex << guide[(size_t)f.y * 1280 + f.x];
    EXPECT_TRUE(Near(guide[(size_t)60 * 1280 + 640], kRoomWall))
        << std::hex << guide[(size_t)60 * 1280 + 640];
    size_t bright = 0;
    for (int y = 88; y < 128; ++y)
        for (int x = 72; x < 1208; ++x)
            bright += Bright(guide[(size_t)y * 1280 + x]);
    EXPECT_GT(bright, 500u) << "the header texts and the border";
    // The guide's page holds no text, so no message window runs under the guide's last rows.
    EXPECT_LE(g_saving.guidePageLines, 0) << "a text line under the operation guide";
}

// The run past the save point: page 5 saved into File > Save > slot 3 and quick saved, then quick loaded and
// loaded from slot 3; each load replays from the save point onto page 5, whose click leads to "top".
void PageFiveTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(1500);
    if (StepToPageFour(log) || ClickAfter(log, "[demo] page 4", 14) || ClickAfter(log, "[demo] page 5", 20))
        return;
    switch (g_step) {
    case 16:
        if (SettledAfter(log, "[demo] page 5")) {
            PostMessageA(GetMainWindow(), WM_COMMAND, 40403, 0); // File > Save > slot 3
            PostMessageA(GetMainWindow(), WM_COMMAND, 40400, 0); // quick save
            Next();
        }
        break;
    case 17:
        if (Settled()) {
            PostMessageA(GetMainWindow(), WM_COMMAND, 40200, 0); // quick load
            Next();
        }
        break;
    case 18:
        if (CountOf(log, "[demo] page 5") >= 2 && Settled()) {
            PostMessageA(GetMainWindow(), WM_COMMAND, 40203, 0); // File > Load > slot 3
            Next();
        }
        break;
    case 19:
        if (CountOf(log, "[demo] page 5") >= 3 && Settled())
            Next();
        break;
    default:
        if (CountOf(log, "[demo] top") >= 2 && Settled())
            CloseNow();
        break;
    }
}

TEST_F(DemoOpeningTest, AGameSavedOnThePageAfterTheSavePointLoadsOnThatPage) {
    RunStepped(&PageFiveTick);
    const std::string log = LogText();
    EXPECT_EQ(CountOf(log, "[demo] page 5"), 3u) << "played once, replayed by each load\n" << log;
    EXPECT_EQ(CountOf(log, "[demo] page 4"), 3u) << "each replay passes page 4 silently\n" << log;
    EXPECT_EQ(CountOf(log, "[demo] top"), 2u) << "one click on the loaded page 5 leads to the title\n" << log;
    EXPECT_EQ(log.find("Replay:"), std::string::npos) << "the replay reached its page\n" << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
}

TEST_F(DemoOpeningTest, AWheelUpOnTheSecondPageOpensTheBacklogAndEscapeBringsThePageBack) {
    RunStepped(&BacklogTick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[demo] voice 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 3u) << log;
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> page = Pixels(shots[0], &w, &h), backlog = Pixels(shots[1], &w, &h),
                                again = Pixels(shots[2], &w, &h);
    ASSERT_EQ(page.size(), 1280u * 720u);
    ASSERT_EQ(backlog.size(), page.size());
    ASSERT_EQ(again.size(), page.size());
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        fs::copy_file(shots[1], keep, fs::copy_options::overwrite_existing);
    auto luminance = [](const std::vector<uint32_t>& p, int x0, int y0, int x1, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t c = p[(size_t)y * 1280 + x];
                sum += 0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF);
            }
        return sum / ((x1 - x0) * (y1 - y0));
    };
    // The message back below the backlog's third row: darker behind the backlog's cover.
    EXPECT_LT(luminance(backlog, 20, 505, 120, 535), luminance(page, 20, 505, 120, 535) - 3);
    // The voice mark: yellow left of the text column, beside the row Mirelle spoke.
    auto yellow = [](uint32_t c) {
        return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) < 100;
    };
    int marks = 0, marksBefore = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 120; x < 262; ++x) {
            marks += yellow(backlog[(size_t)y * 1280 + x]);
            marksBefore += yellow(page[(size_t)y * 1280 + x]);
        }
    EXPECT_GT(marks, 10);
    EXPECT_EQ(marksBefore, 0);
    // Escape: the page is back as it was.
    int text = 0, differ = 0;
    for (uint32_t y = 584; y < 720; ++y)
        for (uint32_t x = 262; x < 1072; ++x) {
            const size_t i = (size_t)y * 1280 + x;
            text += Bright(again[i]);
            differ += (again[i] & 0xFFFFFF) != (page[i] & 0xFFFFFF);
        }
    EXPECT_GT(text, 100);
    EXPECT_LT(differ, 200);
}

// The wheel as a person turns it, one notch at a time: down turns page 1, up opens the backlog on page 2,
// down past its newest entry closes it, and down once more (after the wheel's short rest) turns page 2.
struct {
    bool openAfterUp = false, openAfterDown = true;
} g_wheel;

void WheelTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(900);
    if (StepToPageOne(log))
        return;
    switch (g_step) {
    case 3:
        testsupport::PushWheel(-1);
        Next();
        break;
    case 4:
        if (SettledAfter(log, "[demo] page 2") && scenario::inputBlockTimer <= 0) {
            testsupport::PushWheel(1);
            Next();
        }
        break;
    case 5:
        // Opening the backlog holds the input back for a moment; a notch turned then is dropped, as it is for
        // a person.
        if (Settled() && scenario::inputBlockTimer <= 0) {
            g_wheel.openAfterUp = scenario::IsBacklogOpen();
            testsupport::PushWheel(-1);
            Next();
        }
        break;
    case 6:
        if (Settled()) {
            g_wheel.openAfterDown = scenario::IsBacklogOpen();
            Next();
        }
        break;
    case 7:
        // The wheel rests a moment after the backlog closed.
        if (g_frame.drawCount >= g_frameAtStep + 10 && scenario::wheelBlockTimer <= 0 &&
            scenario::inputBlockTimer <= 0) {
            testsupport::PushWheel(-1);
            Next();
        }
        break;
    default:
        if (SettledAfter(log, "[demo] page 3"))
            CloseNow();
        break;
    }
}

TEST_F(DemoOpeningTest, OneWheelNotchTurnsThePageOrOpensAndLeavesTheBacklog) {
    g_wheel = {};
    RunStepped(&WheelTick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[demo] page 2"), std::string::npos) << "a notch down turned page 1\n" << log;
    EXPECT_TRUE(g_wheel.openAfterUp) << "a notch up opened the backlog";
    EXPECT_FALSE(g_wheel.openAfterDown) << "a notch down past the newest entry closed it";
    EXPECT_NE(log.find("[demo] page 3"), std::string::npos) << "a notch down turned page 2\n" << log;
}

} // namespace

namespace {

using namespace demorun;

// The characters' run: the face beside Mirelle's page, then on the second page Ilsa's stand picture and
// Mirelle's Live2D stand; once her idle motion has rested, a click on her answers with a voice and a nod.
constexpr int kMirelleX = 960, kMirelleY = 324; // slot 5

int g_ticksAtStep = 0;

void CharactersTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    auto next = [] {
        Next();
        g_ticksAtStep = g_ticks;
    };
    switch (g_step) {
    case 0:
    case 3:
        if (SettledAfter(log, g_step == 0 ? "[demo] top" : "[demo] page 1")) {
            if (g_step == 3)
                Shot(); // F12: the face
            PushMouse(true);
            next();
        }
        break;
    case 1:
    case 4:
        PushMouse(false);
        next();
        break;
    case 2:
        next();
        break;
    case 5:
        if (SettledAfter(log, "[demo] page 2")) {
            Shot(); // F12: the stands
            next();
        }
        break;
    case 6:
        // The idle motion (3 s) must have rested: at least 4.5 s of wall time and of frame time (frames step
        // the model by at most 1/15 s each).
        if (g_ticks - g_ticksAtStep >= 45 && g_frame.drawCount >= g_frameAtStep + 70) {
            testsupport::PushClickAt(kMirelleX, kMirelleY, true);
            next();
        }
        break;
    case 7:
        testsupport::PushClickAt(kMirelleX, kMirelleY, false);
        next();
        break;
    default:
        if (SettledAfter(log, "[APP]touch"))
            CloseNow();
        break;
    }
    CloseAtTickLimit(900);
}

TEST_F(DemoOpeningTest, MirellesFaceAndTheStandsShowAndATouchOnHerAnswers) {
    RunStepped(&CharactersTick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[demo] l2d ok"), std::string::npos) << log;
    EXPECT_NE(log.find("[APP]touch s_Mirelle Body: voice La0002, motion Nod started"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("[demo] page 3"), std::string::npos) << "the click was Mirelle's; the page stays\n"
                                                            << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 2u) << log;
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> page1 = Pixels(shots[0], &w, &h), page2 = Pixels(shots[1], &w, &h);
    ASSERT_EQ(page1.size(), 1280u * 720u);
    ASSERT_EQ(page2.size(), page1.size());
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT")) {
        fs::copy_file(shots[0], std::string(keep) + ".page1.png", fs::copy_options::overwrite_existing);
        fs::copy_file(shots[1], std::string(keep) + ".page2.png", fs::copy_options::overwrite_existing);
    }
    constexpr uint32_t kSkin = 0xF2D2BE, kMirelleHair = 0x6A3C8C, kMirelleDress = 0x8E5CC2,
                       kIlsaHair = 0xC8783C, kIlsaDress = 0x3C8E5C;
    auto at = [](const std::vector<uint32_t>& p, int x, int y) { return p[(size_t)y * 1280 + x] & 0xFFFFFF; };
    // Page 1: Mirelle's face at the interface's bottom-left corner, beside the text.
    EXPECT_TRUE(Near(at(page1, 64, 670), kSkin)) << std::hex << at(page1, 64, 670);
    EXPECT_TRUE(Near(at(page1, 64, 620), kMirelleHair)) << std::hex << at(page1, 64, 620);
    // Page 2: Ilsa's stand picture around slot 4 (320, 324), Mirelle's model around slot 5 (960, 324), both
    // at scale 0.8; the room's wall between them.
    EXPECT_TRUE(Near(at(page2, 320, 400), kIlsaDress)) << std::hex << at(page2, 320, 400);
    EXPECT_TRUE(Near(at(page2, 320, 175), kIlsaHair)) << std::hex << at(page2, 320, 175);
    EXPECT_TRUE(Near(at(page2, kMirelleX, 400), kMirelleDress)) << std::hex << at(page2, kMirelleX, 400);
    EXPECT_TRUE(Near(at(page2, kMirelleX, 175), kMirelleHair)) << std::hex << at(page2, kMirelleX, 175);
    EXPECT_TRUE(Near(at(page2, 640, 200), kRoomWall)) << std::hex << at(page2, 640, 200);
}

} // namespace

} // namespace DemoOpening_window_test
