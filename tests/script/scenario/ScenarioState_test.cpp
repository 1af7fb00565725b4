// What the backlog records at the end of a message.
#include "script/ScenarioFlags.h"
#include "script/scenario/ScenarioState.h"
#include "tests/support/script/ScenarioFixture.h"

namespace scripttest::ScenarioState_test {
namespace {

struct OpenWindow : IBacklogWindow {
    bool IsOpen() const override { return true; }
};

using ScenarioStateTest = ScenarioFixture;

TEST_F(ScenarioStateTest, CommitRules) {
    struct Case {
        const char* what;
        std::vector<std::u16string> lines;
        std::vector<const char16_t*> voices;
        bool backlogOpen;
        bool recorded;
    } cases[] = {
        {"text", {u"Hello"}, {}, false, true},
        {"blank text without voice", {u" \u3000\t", u"\r\n"}, {}, false, false},
        {"blank text with an empty voice name", {u"  "}, {nullptr}, false, true},
        {"backlog open", {u"Hello"}, {u"v001"}, true, false},
    };
    for (const Case& c : cases) {
        ScenarioState& s = GetScenarioState();
        s.Clear();
        if (c.backlogOpen)
            s.logWindow = std::make_unique<OpenWindow>();
        for (const auto& l : c.lines)
            s.AppendLogText(l);
        for (const char16_t* v : c.voices)
            s.AddVoice(v);
        s.current.speaker = u"Ash";
        s.Commit();
        EXPECT_EQ(s.log.size(), c.recorded ? 1u : 0u) << c.what;
        if (c.recorded) {
            EXPECT_EQ(s.log.back().speaker, u"Ash");
            EXPECT_TRUE(s.current.lines.empty()) << c.what;
            EXPECT_TRUE(s.current.speaker.empty()) << c.what;
        }
    }
    ScenarioState& s = GetScenarioState();
    s.Clear();
    scenario::recordDisabled = 1;
    s.AppendLogText(u"Hi");
    s.Commit();
    EXPECT_TRUE(s.log.empty());
    scenario::recordDisabled = 0;
    s.Commit();
    EXPECT_EQ(s.log.size(), 1u);
    s.Clear();
    EXPECT_TRUE(s.log.empty());
}

} // namespace
} // namespace scripttest::ScenarioState_test
