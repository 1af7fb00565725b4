#include "tests/support/battle/ControllerBench.h"

#include "app/Cursor.h"
#include "battle/io/btIo.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/KeyConfig.h"
#include "platform/win32/time.h"
#include "qlib/SystemTimer.h"
#include "scene/pointer_keeper.h"
#include "scene/pre_shared.h"

#include <algorithm>

namespace battletest {

using namespace quillon;

namespace {

int64_t fake_ns = 0;
int64_t FakeClock() {
    return fake_ns;
}

} // namespace

void ControllerBench::SetUp() {
    BattleBench::SetUp();
    SetTable(u"btUnit", "unit", R"([
        {"id": 536870913, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
        {"id": 536875009, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]}])");
    UseGrid(10, 8);
    // Every test's clock starts at the same reading (the system timer goes on from its own last value).
    fake_ns = 10'000'000'000;
    platform::SetMonotonicClockSource(FakeClock);
    // The system timer counts from its first reading: the battle's block time 0 must lie behind it.
    SystemTimer::now();
    Advance(1.0);
    ASSERT_EQ(DIApplication::Initialize(), S_OK);
    in = DIApplication::Get();
    std::fill(std::begin(in->keys_), std::end(in->keys_), 0);
    std::fill(std::begin(in->previousKeys_), std::end(in->previousKeys_), 0);
    in->mouse_state_ = in->previousMouse_ = {};
    in->pad_state_ = in->previousPad_ = {};
    data::KEYCFG::instance() = data::KEYCFG::defaults();
    saved_settings = g_settings;
    g_settings.cursorAutoMove = 0;
    g_settings.btlSkipEnable = 0;
    data::last_result() = data::last_result_t{};
    core::pointer_keeper.in_use = true;
    // The controller hands the game's view of the battle to the camp screens, as the game installs it.
    battle::set_view_maker(&battle::make_battle_view);
}

void ControllerBench::TearDown() {
    battle::set_view_maker(nullptr);
    controller.reset();
    if (battle)
        battle->owned->release_all();
    delete in->xinput_;
    in->xinput_ = nullptr;
    DIApplication::Release();
    g_settings = saved_settings;
    g_cursor.target = {-1, -1};
    core::pointer_keeper.in_use = false;
    platform::SetMonotonicClockSource(nullptr);
    BattleBench::TearDown();
}

void ControllerBench::Advance(double seconds) {
    fake_ns += int64_t(seconds * 1e9);
}

battle::main_t& ControllerBench::Make() {
    phase = battle::current_phase(Battle());
    controller = pre_shared::make_pre_shared<battle::main_t>(&Battle(), 0, &phase);
    return *controller;
}

inputter::state_t ControllerBench::State() {
    inputter::state_t s;
    s.dt = s.running_dt = 1.0 / 60.0;
    s.window_active = s.on_top = s.running = s.accepts_input = s.fresh_input = true;
    s.input_summary = &summary;
    return s;
}

void ControllerBench::NextFrame() {
    std::copy(std::begin(in->keys_), std::end(in->keys_), std::begin(in->previousKeys_));
    in->previousMouse_ = in->mouse_state_;
    in->previousPad_ = in->pad_state_;
}

void ControllerBench::PadFlags(uint32_t flags) {
    if (!in->xinput_)
        in->xinput_ = new XInputPad{};
    in->xinput_->current.buttonWord = flags << 16;
}

bool ControllerBench::PlayOut(battle::main_t& c, int frames) {
    battle::system_t& b = Battle();
    for (int frame = 0; frame < frames && c.is_busy(); ++frame) {
        const inputter::state_t s = State();
        b.advancers->sort_if_stale();
        b.advancers->for_each(s);
        Advance(s.dt);
    }
    return !c.is_busy();
}

void ControllerBench::OpenPhase(battle::main_t& c) {
    const inputter::state_t s = State();
    c.update_phase_flags(s);
    ASSERT_TRUE(c.input_open);
}

quillon::data::item_list_t& Bag() {
    return quillon::data::item_section(quillon::data::item_list_id_t::items).edit();
}

quillon::data::item_t Item(int32_t id, int32_t count) {
    quillon::data::item_t item = quillon::data::item_ref_t(quillon::info::unit_row(id)->data(), 2);
    if (!item.is_unique())
        item.stack() = count;
    return item;
}

} // namespace battletest
