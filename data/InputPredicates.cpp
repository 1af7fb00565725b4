#include "data/InputPredicates.h"

#include "app/DIApplication.h"

#include <iterator>

namespace quillon::data {

namespace {

constexpr BYTE down_bit = 0x80;

bool key_down(const DIApplication& in, uint32_t key) {
    return key <= 255 && (in.keys_[key] & down_bit) != 0;
}

bool key_was_down(const DIApplication& in, uint32_t key) {
    return key <= 255 && (in.previousKeys_[key] & down_bit) != 0;
}

bool key_edge(const DIApplication& in, uint32_t key) {
    return key != 0 && key_down(in, key) && !key_was_down(in, key);
}

constexpr uint32_t pad_buttons = std::size(DIJOYSTATE2{}.rgbButtons);
constexpr uint32_t mouse_buttons = std::size(MouseState{}.buttons);

} // namespace

device_pair_t device_pair_t::from(bool keyboard_allowed) {
    const DIApplication* in = DIApplication::Get();
    const bool no_pad_flags = !in || in->GetPadFlags() == 0;
    return {keyboard_allowed, keyboard_allowed && no_pad_flags};
}

bool key_released(uint32_t key) {
    const DIApplication* in = DIApplication::Get();
    return in && key <= 255 && key_was_down(*in, key) && !key_down(*in, key);
}

bool mouse_released(uint32_t button) {
    const DIApplication* in = DIApplication::Get();
    return in && button < mouse_buttons && (in->previousMouse_.buttons[button] & down_bit) != 0 &&
           (in->mouse_state_.buttons[button] & down_bit) == 0;
}

bool pad_button_down(uint32_t index) {
    const DIApplication* in = DIApplication::Get();
    return in && index < pad_buttons && (in->pad_state_.js.rgbButtons[index] & down_bit) != 0;
}

bool pad_button_released(uint32_t index) {
    const DIApplication* in = DIApplication::Get();
    return in && index < pad_buttons && (in->previousPad_.js.rgbButtons[index] & down_bit) != 0 &&
           (in->pad_state_.js.rgbButtons[index] & down_bit) == 0;
}

bool binding_held(int device, int32_t code) {
    const DIApplication* in = DIApplication::Get();
    if (!in)
        return false;
    if (device == device_keyboard) {
        if (code == 0)
            return false;
        const uint32_t twin = input_info::twin_key(uint32_t(code));
        return key_down(*in, uint32_t(code)) || (twin != 0 && key_down(*in, twin));
    }
    if (device == device_pad)
        return code > 0 && pad_button_down(uint32_t(code - 1));
    return false;
}

bool binding_key_held(const KEYCFG::overlapable_t& binding) {
    return binding_held(device_keyboard, binding.key());
}

bool binding_key_pressed(const KEYCFG::overlapable_t& binding) {
    const DIApplication* in = DIApplication::Get();
    if (!in)
        return false;
    const uint32_t key = binding.key();
    return key_edge(*in, key) || key_edge(*in, input_info::twin_key(key));
}

bool binding_pad_pressed(const KEYCFG::overlapable_t& binding) {
    const DIApplication* in = DIApplication::Get();
    const int32_t button = binding.pad_button();
    return in && button > 0 && in->IsPadButtonTrigger(UINT(button - 1));
}

bool binding_pressed(const KEYCFG::overlapable_t& binding, int device) {
    if (device == device_keyboard)
        return binding_key_pressed(binding);
    if (device == device_pad)
        return binding_pad_pressed(binding);
    return false;
}

bool rearm_binding(bool keyboard_allowed, KEYCFG::overlapable_t& binding) {
    binding.consume_all_held(device_pair_t::from(keyboard_allowed));
    return false;
}

} // namespace quillon::data
