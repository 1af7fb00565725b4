// The window's menu as a person uses it in the running demo, with single key edges: File > Return to title
// and File > Restart bring the title back and the game answers afterwards, and a quick save in the new game
// saves that game, not the one before; a quick load brings back the page the quick save was made on, before
// the story's save point and after it; Return on a save slot saves and the story stays on its page; Escape
// that closes the menu leaves the message window as it was.
#include "app/MainLoop.h"
#include "data/SaveImage.h"
#include "data/SaveSlots.h"
#include "platform/win32/byteorder.h"
#include "script/LuaScript.h"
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

// The File item chosen and its question, if any, answered Yes; then the title is back, and a click on it
// starts the story again.
std::vector<Action> BackToTheTitleAndIntoTheStory(const TitleCase& c) {
    std::vector<Action> answer{Return()};
    if (c.confirmed)
        answer = {Return(), Press(SDL_SCANCODE_UP, SDLK_UP), Return()};
    return Join(
        {FileItem(c.downs),
         answer,
         {WaitFor("[demo] top", 2), MenuClosed(), ClickAfter("[demo] top"), WaitFor("[demo] page 1", 2)}});
}

const TitleCase kTitleCases[] = {{"ReturnToTitle", 4, true}, {"Restart", 5, false}};

std::string TitleCaseName(const ::testing::TestParamInfo<TitleCase>& info) {
    return info.param.name;
}

class TitleReturnTest : public WindowMenuTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleReturnTest, TheTitleComesBackAndTheStoryStartsAgainOnAClick) {
    RunActions(Join({ToPageOne(), BackToTheTitleAndIntoTheStory(GetParam())}));
    const std::string log = LogText();
    EXPECT_EQ(log.find("label is not found"), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, "[demo] restart"), 1u) << log;
}

INSTANTIATE_TEST_SUITE_P(File, TitleReturnTest, ::testing::ValuesIn(kTitleCases), TitleCaseName);

// Page 3's question answered "Stay in the room": the answer's page, in the question's label.
std::vector<Action> ToTheAnswer() {
    return {ClickAfter("[demo] top"),
            ClickAfter("[demo] page 1"),
            ClickAfter("[demo] page 2"),
            WaitFor("[demo] page 3"),
            Down(),
            Return(),
            WaitFor("[demo] choice 1")};
}

// The story's page 4, its save point: the question answered "Stay in the room".
std::vector<Action> ToPageFour() {
    return Join({ToTheAnswer(), {ClickAfter("[demo] choice"), WaitFor("[demo] page 4")}});
}

// The story's page 5 (the last before the title).
std::vector<Action> ToPageFive() {
    return Join({ToPageFour(), {ClickAfter("[demo] page 4"), WaitFor("[demo] page 5")}});
}

using NewGameSaveTest = TitleReturnTest;

// A game played to its save point, then the title and a new game: a quick save on the new game's first page,
// before any save point of its own, saves the new game where it stands, and a quick load brings that back.
TEST_P(NewGameSaveTest, AQuickSaveBeforeTheNewGamesSavePointSavesTheNewGame) {
    namespace data = quillon::data;
    std::string labelAtTheSavePoint, labelAfterTheLoad;
    data::SaveHeader saved;
    std::string why = "no quick save was read";
    auto readQuickSave = [&] {
        if (data::ReadSaveFileHeader(data::SlotFilePath(0).c_str(), 0, saved, &why))
            why.clear();
    };
    auto readLabel = [&] {
        if (Script* core = Script::Get(); core && !core->stack.empty())
            labelAfterTheLoad = core->stack.back().label;
    };
    RunActions(Join(
        {ToPageFour(),
         {Do([&] { labelAtTheSavePoint = data::main_save_image().header.label(); })},
         BackToTheTitleAndIntoTheStory(GetParam()),
         FileItem(3),
         {Return(), MenuClosed(), WaitUntil([] { return data::slot_cache_entry(0).valid != 0; }),
          Do(readQuickSave)},
         FileItem(2),
         {Return(), MenuClosed(), WaitUntil([] { return data::last_loaded_slot() == 0; }), Do(readLabel)}}));
    const std::string log = LogText();
    ASSERT_EQ(labelAtTheSavePoint, "after_choice") << "the first game reached its save point\n" << log;
    ASSERT_EQ(why, "");
    EXPECT_EQ(saved.label(), "story") << "the quick save does not resume where the new game stands";
    EXPECT_EQ(saved.name(), u"") << "the quick save carries the title of the first game's save point";
    EXPECT_EQ(labelAfterTheLoad, "story");
    EXPECT_EQ(CountOf(log, "[demo] page 4"), 1u) << "the quick load brought back the first game\n" << log;
}

INSTANTIATE_TEST_SUITE_P(File, NewGameSaveTest, ::testing::ValuesIn(kTitleCases), TitleCaseName);

// The story's page 2, before any save point.
std::vector<Action> ToPageTwo() {
    return Join({ToPageOne(), {ClickAfter("[demo] page 1"), WaitFor("[demo] page 2")}});
}

struct QuickSaveCase {
    const char* name;
    std::vector<Action> (*toPage)();
    const char* page; // the log's mark of the page saved on
    const char* next; // the mark of what follows that page
    const char* label;
    uint32_t pages; // the pages the load replays from the label's start
};

void PrintTo(const QuickSaveCase& c, std::ostream* os) {
    *os << c.name;
}

// Before the story's save point the quick save resumes at the label running (the title's page, shown before
// that label started, is not one of its pages); from the save point on, at the save point's label.
const QuickSaveCase kQuickSaveCases[] = {
    {"PageOne", ToPageOne, "[demo] page 1", "[demo] page 2", "story", 1},
    {"PageTwo", ToPageTwo, "[demo] page 2", "[demo] page 3", "story", 2},
    {"TheAnswer", ToTheAnswer, "[demo] choice 1", "[demo] page 4", "question", 1},
    {"TheSavePoint", ToPageFour, "[demo] page 4", "[demo] page 5", "after_choice", 1},
    {"AfterTheSavePoint", ToPageFive, "[demo] page 5", "[demo] top", "after_choice", 2},
};

class QuickSaveTest : public WindowMenuTest, public ::testing::WithParamInterface<QuickSaveCase> {};

// A quick save through the File menu, then a quick load: the game comes back on the page it was saved on,
// not on the page after it.
TEST_P(QuickSaveTest, AQuickLoadShowsThePageTheQuickSaveWasMadeOn) {
    namespace data = quillon::data;
    const QuickSaveCase& c = GetParam();
    size_t pageMarks = 0, nextMarks = 0;
    data::SaveImage saved;
    std::string why = "no quick save was read";
    RunActions(Join(
        {c.toPage(),
         {Do([&] {
             const std::string log = LogText();
             pageMarks = CountOf(log, c.page);
             nextMarks = CountOf(log, c.next);
         })},
         FileItem(3),
         {Return(), MenuClosed(), WaitUntil([] { return data::slot_cache_entry(0).valid != 0; }), Do([&] {
              if (data::ReadSaveFile(data::SlotFilePath(0).c_str(), 0, saved, &why))
                  why.clear();
          })},
         FileItem(2),
         {Return(), MenuClosed(), WaitUntil([] { return data::last_loaded_slot() == 0; })}}));
    const std::string log = LogText();
    ASSERT_EQ(why, "");
    EXPECT_EQ(saved.header.label(), c.label);
    ASSERT_GE(saved.resume.size(), 8u);
    EXPECT_EQ(le_u32(saved.resume.data() + 4), c.pages) << "the pages the save resumes with";
    EXPECT_EQ(CountOf(log, c.page), pageMarks + 1) << "the load replays up to the saved page\n" << log;
    EXPECT_EQ(CountOf(log, c.next), nextMarks) << "the load went past the saved page\n" << log;
}

INSTANTIATE_TEST_SUITE_P(File, QuickSaveTest, ::testing::ValuesIn(kQuickSaveCases),
                         [](const ::testing::TestParamInfo<QuickSaveCase>& info) { return info.param.name; });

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
