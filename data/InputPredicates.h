// The edge and level tests of keys, mouse buttons, pad buttons and key bindings against the input layer's
// current and previous state.
#pragma once

#include "data/KeyConfig.h"

#include <cstdint>

namespace quillon::data {

// Down before, up now; false for a key above 255 (nothing is read).
bool key_released(uint32_t key);
// Mouse button 0 left, 1 right, 2 middle, 3 and 4 the side buttons: down before, up now.
bool mouse_released(uint32_t button);
// A pad button by index 0-127, down now.
bool pad_button_down(uint32_t index);
// A pad button by index 0-127, down before and up now.
bool pad_button_released(uint32_t index);

// Device 1: a key code (not 0) or its left/right twin is down; device 2: a 1-based pad button (above 0) is
// down; any other device: false.
bool binding_held(int device, int32_t code);
// The binding's key or its twin is down now.
bool binding_key_held(const KEYCFG::overlapable_t& binding);
// The binding's key went down this frame; otherwise the same edge on its twin.
bool binding_key_pressed(const KEYCFG::overlapable_t& binding);
// The binding's pad button (1-based, above 0) went down this frame.
bool binding_pad_pressed(const KEYCFG::overlapable_t& binding);
// Device 1: binding_key_pressed; device 2: binding_pad_pressed; any other: false.
bool binding_pressed(const KEYCFG::overlapable_t& binding, int device);

// Re-arms one binding with the pair made from the keyboard flag (shared keys still held count as used);
// always false, so a walk over every binding never stops early.
bool rearm_binding(bool keyboard_allowed, KEYCFG::overlapable_t& binding);

} // namespace quillon::data
