// The shortcut keys: the slot number of a shortcut key pressed this frame, from the ten number bindings of
// the key configuration or, with a pad modifier held, from the first six pad buttons.
#pragma once

#include <array>
#include <cstdint>

namespace quillon::camp {

// The slot (0 to 9) of a shortcut key pressed this frame, or -1.
int32_t pressed_shortcut_number();

// The slot a pad gives: modifier 1 maps buttons 0 to 5 on slots 0, 1, 2, 3, 4, 4 and modifier 2 on 5, 6, 7,
// 8, 9, 9; the first button that went down this frame wins. Any other modifier, or no button: -1.
int32_t pad_shortcut_number(uint32_t modifier, const std::array<bool, 6>& went_down);

// The number the player sees for a slot: 1 to 9, then 0.
constexpr int32_t shortcut_number(int32_t slot) {
    return (slot + 1) % 10;
}

} // namespace quillon::camp
