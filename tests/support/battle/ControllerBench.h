// The battle controller's bench: the battle-logic bench with scripted DIApplication input, a fake monotonic
// clock that only moves forward, the default key configuration and a controller whose player phase is the
// bench battle's current phase.
#pragma once

#include "app/DIApplication.h"
#include "app/Settings.h"
#include "battle/control/btMain.h"
#include "data/Items.h"
#include "scene/input_info.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <memory>

namespace battletest {

constexpr int32_t hero_row = 0x20000001;
constexpr int32_t rat_row = 0x20001001;

class ControllerBench : public BattleBench {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Moves the fake clock on.
    static void Advance(double seconds);
    // A controller for the bench battle whose player phase is the battle's current phase.
    quillon::battle::main_t& Make();
    // The step state of a frame in which the battle is on top and input flows.
    quillon::inputter::state_t State();
    // The next frame: what is down now was down before.
    void NextFrame();
    void Key(BYTE vk, bool down) { in->keys_[vk] = down ? 0x80 : 0; }
    void Mouse(int button, bool down) { in->mouse_state_.buttons[button] = down ? 0x80 : 0; }
    void Pad(int index, bool down) { in->pad_state_.js.rgbButtons[index] = down ? 0x80 : 0; }
    void PadFlags(uint32_t flags);
    // Plays the battle's frames (its presentation, not its input) until the controller is no longer busy,
    // at most `frames` of them; false when it is still busy.
    bool PlayOut(quillon::battle::main_t& c, int frames = 600);
    // Opens the input phase (a player stands on the floor).
    void OpenPhase(quillon::battle::main_t& c);

    DIApplication* in = nullptr;
    quillon::input_info::input_inf_t summary;
    quillon::battle::main_t::phase_pair_t phase{};
    std::shared_ptr<quillon::battle::main_t> controller;
    GameSettings saved_settings;
};

// The party's belongings (the list the bag slots read), to fill or clear.
quillon::data::item_list_t& Bag();
// An item of unit row `id` (stackable ones hold `count`).
quillon::data::item_t Item(int32_t id, int32_t count = 1);

} // namespace battletest
