// The scripted message box's callback: which codes close the box and hand the activation on, which open the
// backlog, what holds the box open (an open backlog, the close delay), and the box freed safely from inside
// its own callback.
#include "app/Process.h"
#include "app/ShellServices.h"
#include "script/scenario/MessageBoxCallback.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioState.h"
#include "tests/support/script/ScenarioFixture.h"

namespace scripttest::MessageBoxCallback_test {
namespace {

using namespace scenario;

class MessageBoxCallbackTest : public ScenarioFixture {
  protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        ScenarioServices services;
        services.playSound = [this](const char* name) { sounds.push_back(name); };
        services.backlogOpen = [this] { return backlogOpen; };
        services.openBacklog = [this] {
            ++backlogOpened;
            return true;
        };
        SetScenarioServices(services);
        messageBoxCloseDelay = 0;
        next = Box(nullptr);
        box = Box(next);
        box->SetActive();
    }
    void TearDown() override {
        while (!CMenu::List().empty())
            delete CMenu::List().back();
        messageBoxCloseDelay = 0;
        SetScenarioServices({});
        ScenarioFixture::TearDown();
    }
    // A box of three rows whose callback hands the activation to `following`.
    static CMenu* Box(CMenu* following) {
        CMenu* m = new CMenu;
        m->items.resize(3);
        m->callback = &MessageBoxCallback;
        m->user = following;
        return m;
    }

    bool backlogOpen = false;
    int backlogOpened = 0;
    CMenu* next = nullptr;
    CMenu* box = nullptr;
};

TEST_F(MessageBoxCallbackTest, DecideCancelTheLastRowAndTheWheelAwayCloseTheBoxAndActivateTheNext) {
    struct Case {
        int code;
        intptr_t argument;
        bool closes;
    } cases[] = {
        {1, 0, true},   {2, 1, true},  {10, 2, true},  {10, 1, false}, {13, 1, true},
        {13, 0, false}, {7, 0, false}, {17, 0, false}, {14, 2, false},
    };
    for (const Case& c : cases) {
        if (!CMenu::IsRegistered(box)) {
            box = Box(next);
            box->SetActive();
        }
        // Through the framework's own report, as the input update calls it.
        const int answer = box->Report(c.code, c.argument);
        EXPECT_EQ(answer, c.closes ? 1 : 0) << c.code << " " << c.argument;
        EXPECT_EQ(CMenu::IsRegistered(box), !c.closes) << c.code << " " << c.argument;
        if (c.closes) {
            EXPECT_EQ(CMenu::Active(), next) << c.code;
        }
    }
}

TEST_F(MessageBoxCallbackTest, AnOpenBacklogOrTheCloseDelayKeepTheBoxOpen) {
    backlogOpen = true;
    EXPECT_EQ(box->Report(1, 0), 0);
    EXPECT_TRUE(CMenu::IsRegistered(box));
    backlogOpen = false;
    messageBoxCloseDelay = 0.25;
    EXPECT_EQ(box->Report(2, 0), 0);
    EXPECT_TRUE(CMenu::IsRegistered(box));
    messageBoxCloseDelay = 0;
    delete next; // the next menu has gone: the box still closes, nothing is activated
    EXPECT_EQ(box->Report(1, 0), 1);
    EXPECT_FALSE(CMenu::IsRegistered(box));
    EXPECT_EQ(CMenu::Active(), nullptr);
}

TEST_F(MessageBoxCallbackTest, UpOnTheFirstRowPageUpAndTheWheelTowardTheTextAskForTheBacklog) {
    struct ScriptProcess : CProcess {
        ScriptProcess() : CProcess("Script") {}
        bool Update(double) override { return true; }
        bool Draw() override { return true; }
    } script;
    GetScenarioState().log.emplace_back();
    for (auto [code, argument] : {std::pair<int, intptr_t>{9, 0}, {5, 0}, {13, -1}}) {
        EXPECT_EQ(box->Report(code, argument), 0) << code;
        EXPECT_TRUE(CMenu::IsRegistered(box));
    }
    EXPECT_EQ(backlogOpened, 3);
    EXPECT_EQ(box->Report(9, 1), 0) << "up below the first row does nothing";
    backlogOpen = true;
    EXPECT_EQ(box->Report(13, -1), 0);
    EXPECT_EQ(backlogOpened, 3) << "an open backlog is left alone";
    GetScenarioState().log.clear();
}

TEST_F(MessageBoxCallbackTest, DestructionPutsTheWheelAtRest) {
    Input().wheelRest = 59;
    wheelAccum = 300;
    delete box;
    EXPECT_EQ(wheelAccum, 59);
}

} // namespace
} // namespace scripttest::MessageBoxCallback_test
