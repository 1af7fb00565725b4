// Fast-forward and wait-skip inputs: the fast-forward binding stack (the battle controller pushes its
// binding while it runs) and the two input tests the scene step and the battle read.
#pragma once

#include <cstdint>
#include <vector>

namespace quillon::core {

struct boost_binding_t {
    uint32_t key;        // virtual-key code, 0 for none
    uint32_t pad_button; // counted from 1, 0 for none
};
// Only the top entry counts; empty means Ctrl or pad button index 1.
extern std::vector<boost_binding_t> boost_bindings;

// The fast-forward input is held now.
bool is_boost_input_held();
// Ctrl, pad button index 1, or the shell's fast-forward mode while the scenario player is on top.
bool is_wait_skip_held();

} // namespace quillon::core
