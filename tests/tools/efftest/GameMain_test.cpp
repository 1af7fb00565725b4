// The bench's process: the scenario player kept above a new bench, the backdrop walk over the stack (which
// processes it draws, in which order, with the bench's draw flag off), the handle cleared with the process,
// and the game's calls through the process.
#include "tools/efftest/GameMain.h"

#include "tests/tools/efftest/BenchFixture.h"
#include "tools/efftest/EffTest.h"

#include <string>
#include <vector>

namespace GameMain_test {

namespace {

using namespace lumenta;

std::vector<std::string> g_drawn;

// A process that records its draws and whether the bench's draw flag was on meanwhile.
class Recorder : public CProcess {
  public:
    explicit Recorder(const char* name) : CProcess(name) {}
    bool Draw() override {
        std::string entry = GetName();
        if (EffTestHandle && !EffTestHandle->drawEnabled_)
            entry += " (bench off)";
        g_drawn.push_back(entry);
        return true;
    }
};

// A game that records its calls.
class CountingGame : public CEffTest {
  public:
    void Update(double) override { calls.push_back("Update"); }
    void Draw() override { calls.push_back("Draw"); }
    void Prepare() override { calls.push_back("Prepare"); }
    void OnActivate() override { calls.push_back("OnActivate"); }
    void Hook() override { calls.push_back("Hook"); }
    int WndProc(HWND, UINT, WPARAM, LPARAM) override {
        calls.push_back("WndProc");
        return 7;
    }
    static std::vector<std::string> calls;
};
std::vector<std::string> CountingGame::calls;

class GameProcTest : public efftest::BenchTest {
  protected:
    void SetUp() override {
        BenchTest::SetUp();
        g_drawn.clear();
        ASSERT_TRUE(GetProcessStack().empty());
    }
    void TearDown() override {
        SetEffTestFactory(nullptr);
        while (CProcess* p = GetTopProcess())
            delete p;
        EffTestHandle = nullptr;
        BenchTest::TearDown();
    }
    // A bench process on top of recorders of the names (bottom first; "-" marks one whose draw flag is off),
    // the handle set. The bench comes first so that it moves none of them.
    EffTestProc* Bench(const std::vector<const char*>& below) {
        auto* bench = new EffTestProc();
        EffTestHandle = bench;
        for (const char* name : below) {
            auto* p = new Recorder(name[0] == '-' ? name + 1 : name);
            if (name[0] == '-')
                p->drawEnabled_ = 0;
        }
        MoveProcessToTop(bench);
        return bench;
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (CProcess* p : GetProcessStack())
            names.push_back(p->GetName());
        return names;
    }
};

TEST_F(GameProcTest, ANewBenchStaysBelowTheScenarioPlayer) {
    new Recorder("Title");
    new Recorder("Script");
    auto* bench = new EffTestProc();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Title", "EffTest", "Script"}));
    ASSERT_NE(bench->game, nullptr);
    EXPECT_EQ(bench->game->name, "EffTest");
    EXPECT_EQ(bench->refCount_, 1);
    EXPECT_EQ(bench->updateEnabled_, 1);
    EXPECT_EQ(bench->drawEnabled_, 1);
    EffTestHandle = bench;
    std::weak_ptr<CEffTest> game = bench->game;
    EXPECT_EQ(bench->Release(), 0);
    EXPECT_EQ(EffTestHandle, nullptr);
    EXPECT_TRUE(game.expired());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Title", "Script"}));
}

TEST_F(GameProcTest, TheBackdropWalk) {
    const struct {
        std::vector<const char*> below; // bottom first; "-" marks a process whose draw flag is off
        std::vector<std::string> drawn;
    } cases[] = {
        {{"A", "Script"}, {"Script (bench off)", "A (bench off)"}},
        {{"Script"}, {"Script (bench off)"}},
        {{"A", "SystemMenu", "Script"}, {"Script (bench off)", "A (bench off)"}},
        {{"Script", "A"}, {"A (bench off)"}},
        {{"A", "B", "Script"}, {"B (bench off)", "A (bench off)"}},
        {{"-A", "Script"}, {"Script (bench off)"}},
        {{"SystemMenu"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EffTestProc* bench = Bench(c.below);
        g_drawn.clear();
        bench->Draw();
        EXPECT_EQ(g_drawn, c.drawn) << c.below.size();
        EXPECT_EQ(bench->drawEnabled_, 1);
        while (CProcess* p = GetTopProcess())
            delete p;
    }
}

TEST_F(GameProcTest, NoBackdropUnlessTheBenchIsOnTop) {
    new Recorder("A");
    auto* bench = new EffTestProc();
    new Recorder("Script");
    g_drawn.clear();
    bench->Draw();
    EXPECT_TRUE(g_drawn.empty());
}

TEST_F(GameProcTest, TheProcessHandsItsCallsToTheGame) {
    SetEffTestFactory([]() -> std::shared_ptr<CEffTest> { return std::make_shared<CountingGame>(); });
    CountingGame::calls.clear();
    auto* bench = new EffTestProc();
    EXPECT_TRUE(bench->Update(0.1));
    EXPECT_EQ(bench->WndProc(nullptr, WM_ACTIVATE, 1, 0), 7);
    EXPECT_EQ(bench->WndProc(nullptr, WM_ACTIVATE, 0, 0), 7);
    bench->Hook();
    EXPECT_TRUE(bench->Draw());
    EXPECT_EQ(CountingGame::calls,
              (std::vector<std::string>{"Prepare", "Update", "Prepare", "OnActivate", "WndProc", "Prepare",
                                        "WndProc", "Hook", "Prepare", "Draw"}));
    // Without a game the process answers for it.
    bench->game.reset();
    CountingGame::calls.clear();
    EXPECT_TRUE(bench->Update(0.1));
    EXPECT_EQ(bench->WndProc(nullptr, WM_MOUSEMOVE, 0, 0), 1);
    bench->Hook();
    EXPECT_TRUE(CountingGame::calls.empty());
}

} // namespace

} // namespace GameMain_test
