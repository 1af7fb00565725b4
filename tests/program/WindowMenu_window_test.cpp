// The window's menu as a person uses it in the running demo, with single key edges: File > Return to title
// and File > Restart bring the title back and the game answers afterwards; Return on a save slot saves and
// the story stays on its page; Escape that closes the menu leaves the message window as it was.
#include "app/MainLoop.h"
#include "script/scenario/TextPacing.h"
#include "tests/program/DemoRun.h"

#include <cstdlib>

namespace WindowMenu_window_test {

using namespace demorun;
using WindowMenuTest = DemoGameTest;

Action Down() {
    return Press(SDL_SCANCODE_DOWN, SDLK_DOWN);
}
Action Return() {
    return Press(SDL_SCANCODE_RETURN, SDLK_RETURN);
}

// From the title to page 1 of the story.
std::vector<Action> ToPageOne() {
    return {ClickAfter("[demo] top"), WaitFor("[demo] page 1")};
}

// The File menu's item `downs` rows below its first (Load, Save, Quick load, Quick save, Return to title,
// Restart), reached with the keyboard.
std::vector<Action> FileItem(int downs) {
    std::vector<Action> a{OpenWindowMenu(), Down(), Return()};
    for (int i = 0; i < downs; ++i)
        a.push_back(Down());
    return a;
}

struct TitleCase {
    const char* name;
    int downs;      // the File item
    bool confirmed; // asks first: "Yes" is one row up from the box's selected "No"
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class TitleReturnTest : public WindowMenuTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleReturnTest, TheTitleComesBackAndTheStoryStartsAgainOnAClick) {
    const TitleCase c = GetParam();
    std::vector<Action> answer{Return()};
    if (c.confirmed)
        answer = {Return(), Press(SDL_SCANCODE_UP, SDLK_UP), Return()};
    RunActions(Join(
        {ToPageOne(),
         FileItem(c.downs),
         answer,
         {WaitFor("[demo] top", 2), MenuClosed(), ClickAfter("[demo] top"), WaitFor("[demo] page 1", 2)}}));
    const std::string log = LogText();
    EXPECT_EQ(log.find("label is not found"), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, "[demo] restart"), 1u) << log;
}

INSTANTIATE_TEST_SUITE_P(File, TitleReturnTest,
                         ::testing::Values(TitleCase{"ReturnToTitle", 4, true},
                                           TitleCase{"Restart", 5, false}),
                         [](const ::testing::TestParamInfo<TitleCase>& info) { return info.param.name; });

// The story's page 5 (the last before the title): the question answered "Stay in the room", then pages 4
// and 5.
std::vector<Action> ToPageFive() {
    return {ClickAfter("[demo] top"),
            ClickAfter("[demo] page 1"),
            ClickAfter("[demo] page 2"),
            WaitFor("[demo] page 3"),
            Down(),
            Return(),
            ClickAfter("[demo] choice"),
            ClickAfter("[demo] page 4"),
            WaitFor("[demo] page 5")};
}

// The slot files of the save folder (saveNNN.dat below 900; the files from 900 on keep the game's own
// records, such as the choices made).
size_t SaveFiles() {
    size_t n = 0;
    std::error_code e;
    for (const auto& f : fs::directory_iterator(DataFolder() / "save", e)) {
        const std::string name = f.path().stem().string();
        n += f.path().extension() == ".dat" && name.size() == 7 && name.rfind("save", 0) == 0 &&
             std::atoi(name.c_str() + 4) < 900;
    }
    return n;
}

TEST_F(WindowMenuTest, ReturnOnASaveSlotSavesAndTheStoryStaysOnItsPage) {
    size_t savedFiles = 0;
    RunActions(Join({ToPageFive(),
                     FileItem(1),
                     // Save opens its slots with the first chosen; Return saves there.
                     {Return(), Return(), MenuClosed(), WaitUntil([] { return SaveFiles() > 0; }),
                      // Time for a page turn to show: the text appears at once in these runs.
                      WaitFrames(40), Do([&] { savedFiles = SaveFiles(); })}}));
    const std::string log = LogText();
    std::string files;
    std::error_code e;
    for (const auto& f : fs::directory_iterator(DataFolder() / "save", e))
        files += " " + f.path().filename().string();
    EXPECT_EQ(savedFiles, 1u) << files;
    EXPECT_EQ(CountOf(log, "[demo] page 5"), 1u) << log;
    EXPECT_EQ(CountOf(log, "[demo] top"), 1u) << "the Return that saved also turned the page to the title\n"
                                              << log;
}

// Whether the page's arrow shows, which goes with the message window (ThePageArrowGoesWithTheMessageWindow).
bool ArrowShown() {
    return (scenario::enterCursorFlags & 2) != 0;
}

TEST_F(WindowMenuTest, EscapeThatClosesTheMenuLeavesTheMessageWindowShown) {
    bool onThePage = false, afterTheMenu = false, afterTheGamesEscape = true;
    // The window fades out within 0.2 s when it goes.
    RunActions(Join({ToPageOne(),
                     {Do([&] { onThePage = ArrowShown(); }), OpenWindowMenu(),
                      Press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), MenuClosed(), WaitFrames(30),
                      Do([&] { afterTheMenu = ArrowShown(); }), Press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
                      WaitFrames(30), Do([&] { afterTheGamesEscape = ArrowShown(); })}}));
    EXPECT_TRUE(onThePage);
    EXPECT_TRUE(afterTheMenu) << "the Escape that closed the menu also hid the message window";
    EXPECT_FALSE(afterTheGamesEscape) << "an Escape of the game's own hides it";
}

} // namespace WindowMenu_window_test
