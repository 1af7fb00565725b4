// The camp in the real program under Xvfb: a test script opens a camp over "Script" whose facility shows the
// demo's camp background and opens one menu; an F12 screenshot shows the background around the menu; Escape
// closes the menu, the camp ends and the script below goes on to its next log line.
#include "battle/api/BattleServices.h"
#include "camp/facilities.h"
#include "camp/system_t.h"
#include "data/CampIo.h"
#include "tests/support/camp/CampFixture.h"
#include "tests/support/camp/CampProgram.h"

#include <lua.hpp>

namespace CampCore_window_test {

namespace {

using namespace quillon;
using namespace camprun;

struct shown_facility_t : camp::facilitator_t, camp::has_bg_name_t {
    shown_facility_t() {
        keep_battle_still = 1;
        advance_script = 1;
    }
    void start(camp::system_t& system) override {
        system.io_ptr->holder_3d();
        pre_shared::make_pre_shared<camptest::plain_node_t>(&system, camp::node_t::path_t{});
    }
    std::u16string bg_name() const override { return u"camp\\bg_camp"; }
};

int OpenCamp(lua_State*) {
    camp::run_camp(std::make_shared<shown_facility_t>(), std::make_shared<camp::camp_io_t>());
    return 0;
}

int CampRuns(lua_State* L) {
    lua_pushboolean(L, camp::camp_process().body() != nullptr);
    return 1;
}

void BindTest(lua_State* L) {
    lua_register(L, "_TEST_OpenCamp", &OpenCamp);
    lua_register(L, "_TEST_CampRuns", &CampRuns);
}

const char* const kScript = R"(
define_labels("trial", {
    top = function()
        _DispDebugMsg("[test] top")
        _TEST_OpenCamp()
        _DispDebugMsg("[test] camp open")
        while _TEST_CampRuns() do
            wait_frame()
        end
        _DispDebugMsg("[test] after camp")
        while true do
            wait_frame()
        end
    end,
})
)";

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    switch (g_step) {
    case 0:
        if (SettledAfter(log, "[test] camp open")) {
            Shot();
            Next();
        }
        break;
    case 1:
    case 2:
        if (!Screenshots().empty() && Settled()) {
            PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, g_step == 1);
            Next();
        }
        break;
    default:
        if (log.find("[test] after camp") != std::string::npos)
            CloseNow();
        break;
    }
    CloseAtTickLimit(300);
}

using CampWindowTest = CampProgramTest;

TEST_F(CampWindowTest, TheCampShowsItsBackgroundAndEscapeHandsBackToTheScript) {
    WritePak(kScript);
    battle::add_script_binder(&BindTest);
    RunStepped(&Tick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[test] camp open"), std::string::npos) << log;
    EXPECT_NE(log.find("[test] after camp"), std::string::npos) << log;

    const std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 1u);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> p = Pixels(shots[0], &w, &h);
    ASSERT_EQ(w, 1280u);
    ASSERT_EQ(h, 720u);
    EXPECT_TRUE(Near(p[100 * w + 100], 0x1C2A4A)) << std::hex << p[100 * w + 100];
    EXPECT_TRUE(Near(p[650 * w + 100], 0x4A3A22)) << std::hex << p[650 * w + 100];
    EXPECT_TRUE(Near(p[540 * w + 640], 0xE08030)) << std::hex << p[540 * w + 640];
}

} // namespace

} // namespace CampCore_window_test
