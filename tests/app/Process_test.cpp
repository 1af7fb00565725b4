// The process stack and the process bodies that wrap scene cores.
#include "app/Process.h"
#include "app/ProcessBody.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Process_test {

namespace {

std::string StackNames() {
    std::string s;
    for (CProcess* p : GetProcessStack())
        s += std::string(s.empty() ? "" : ",") + p->GetName();
    return s;
}

TEST(ProcessStackTest, EmptyStackHasNoTopAndFindsNothing) {
    EXPECT_EQ(GetTopProcess(), nullptr);
    EXPECT_FALSE(IsTopProcess("Script"));
    EXPECT_EQ(CProcess::Find("Script"), nullptr);
}

TEST(ProcessStackTest, ProcessesPushOnConstructionAndLeaveOnDestructionKeepingOrder) {
    auto a = std::make_unique<CProcess>("A");
    auto b = std::make_unique<CProcess>("B");
    auto c = std::make_unique<CProcess>("C");
    auto d = std::make_unique<CProcess>("D");
    EXPECT_EQ(StackNames(), "A,B,C,D");
    b.reset();
    EXPECT_EQ(StackNames(), "A,C,D");
    EXPECT_EQ(GetTopProcess(), d.get());
}

TEST(ProcessStackTest, FindReturnsTheLaterOfTwoProcessesWithOneName) {
    CProcess first("Script");
    CProcess other("Title");
    CProcess second("Script");
    EXPECT_EQ(CProcess::Find("Script"), &second);
    EXPECT_EQ(CProcess::Find("Camp"), nullptr);
}

TEST(ProcessStackTest, MoveToTopRotatesAndReportsUnknownProcesses) {
    CProcess a("A"), b("B"), c("C"), d("D");
    EXPECT_EQ(MoveProcessToTop(&b), &b);
    EXPECT_EQ(StackNames(), "A,C,D,B");
    EXPECT_EQ(MoveProcessToTop(&b), &b);
    EXPECT_EQ(StackNames(), "A,C,D,B");
    EXPECT_EQ(MoveProcessToTop(nullptr), nullptr);
    auto* gone = new CProcess("X");
    delete gone;
    EXPECT_EQ(StackNames(), "A,C,D,B");
}

TEST(ProcessStackTest, NamesCompareCaseSensitively) {
    CProcess s("Script");
    EXPECT_TRUE(IsTopProcess("Script"));
    EXPECT_FALSE(IsTopProcess("script"));
    EXPECT_TRUE(quillon::process_name_compare(&s, "Script"));
    EXPECT_FALSE(quillon::process_name_compare(&s, "Scrip"));
}

// A scene core that records what the body asks of it.
struct FakeCore {
    explicit FakeCore(std::vector<std::string>* l) : log(l) {}
    std::vector<std::string>* log;
    bool finished = false;
    bool pass_on = true;
    void step(CProcess*, bool hold, double dt) {
        log->push_back("step " + std::to_string(hold) + " " + std::to_string(dt));
    }
    bool draw(CProcess*) {
        log->push_back("draw");
        return !finished;
    }
    bool window_message(HWND, UINT msg, WPARAM, LPARAM) {
        log->push_back("msg " + std::to_string(msg));
        return pass_on;
    }
    void ready() { log->push_back("ready"); }
    void pause() { log->push_back("pause"); }
    ~FakeCore() { log->push_back("core gone"); }
};

TEST(ProcessBodyTest, CampBodyRunsTheCoreAndLeavesTheStackWhenTheCoreFinishes) {
    std::vector<std::string> log;
    quillon::process::immediate::process_t<FakeCore> camp("Camp");
    std::shared_ptr<FakeCore> core;
    quillon::process::request_t<FakeCore> req{[&] { return core = std::make_shared<FakeCore>(&log); }};
    ASSERT_EQ(camp.start(req), 1);
    EXPECT_EQ(camp.start(req), -1);
    CProcess* body = camp.body();
    ASSERT_TRUE(IsTopProcess("Camp"));
    EXPECT_EQ(body->updateEnabled_, 1);
    EXPECT_TRUE(body->Update(0.5));
    EXPECT_EQ(body->WndProc(nullptr, 0x100, 0, 0), 1);
    EXPECT_TRUE(body->Draw());
    core->finished = true;
    core.reset();
    EXPECT_FALSE(body->Draw());
    EXPECT_EQ(GetTopProcess(), nullptr);
    EXPECT_EQ(camp.body(), nullptr);
    std::vector<std::string> expect{"step 0 0.500000", "msg 256", "draw", "draw", "core gone"};
    EXPECT_EQ(log, expect);
    // The holder can start a new camp at once.
    EXPECT_EQ(camp.start(req), 1);
}

TEST(ProcessBodyTest, EmptyFactoryThrowsAndLeavesTheHolderEmpty) {
    quillon::process::immediate::process_t<FakeCore> camp("Camp");
    EXPECT_THROW(camp.start({}), std::bad_function_call);
    EXPECT_EQ(camp.body(), nullptr);
    EXPECT_EQ(GetTopProcess(), nullptr);
}

TEST(ProcessBodyTest, BattleBodyGoesJustAboveTheScenarioPlayerInactive) {
    std::vector<std::string> log;
    CProcess title("Title"), script("Script"), menu("SystemMenu");
    quillon::process::stepping::process_t<FakeCore> battle;
    quillon::process::request_t<FakeCore> req{[&] { return std::make_shared<FakeCore>(&log); }};
    ASSERT_EQ(battle.start(req), 1);
    EXPECT_EQ(StackNames(), "Title,Script,Battle,SystemMenu");
    EXPECT_EQ(battle.body()->updateEnabled_, 0);
    EXPECT_EQ(battle.body()->drawEnabled_, 0);
    EXPECT_TRUE(log.empty()); // never active yet: no pause

    ASSERT_TRUE(battle.activate());
    EXPECT_EQ(StackNames(), "Title,Script,SystemMenu,Battle");
    EXPECT_EQ(battle.body()->updateEnabled_, 1);
    battle.suspend();
    EXPECT_EQ(StackNames(), "Title,Script,Battle,SystemMenu");
    EXPECT_EQ(battle.body()->updateEnabled_, 0);
    std::vector<std::string> expect{"ready", "pause"};
    EXPECT_EQ(log, expect);
}

TEST(ProcessBodyTest, BattleBodyWithoutScenarioPlayerGoesToTheBottom) {
    std::vector<std::string> log;
    CProcess title("Title"), menu("SystemMenu");
    {
        quillon::process::stepping::process_t<FakeCore> battle;
        quillon::process::request_t<FakeCore> req{[&] { return std::make_shared<FakeCore>(&log); }};
        ASSERT_EQ(battle.start(req), 1);
        EXPECT_EQ(StackNames(), "Battle,Title,SystemMenu");
    }
    // The holder's destruction lets the body and its core go.
    EXPECT_EQ(StackNames(), "Title,SystemMenu");
    EXPECT_EQ(log.back(), "core gone");
}

} // namespace

} // namespace Process_test
