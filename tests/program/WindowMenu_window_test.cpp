// The window's menu as a person uses it in the running demo, with single key edges: File > Return to title
// and File > Restart bring the title back and the game answers afterwards.
#include "app/MainLoop.h"
#include "script/scenario/TextPacing.h"
#include "tests/program/DemoRun.h"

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

} // namespace WindowMenu_window_test
