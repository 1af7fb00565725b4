#include "scene/boost.h"

#include "app/DIApplication.h"
#include "app/Process.h"
#include "app/ShellServices.h"
#include "scene/input_info.h"

namespace quillon::core {

std::vector<boost_binding_t> boost_bindings;

namespace {

bool key_held(const DIApplication& in, uint32_t code) {
    return code != 0 && code < 256 && (in.keys_[code] & 0x80) != 0;
}

// A pad button (1 to 128) counts only while no trigger is held; any other number never counts.
bool pad_button_held(const DIApplication& in, uint32_t button) {
    return button >= 1 && button <= 128 && (in.pad_state_.js.rgbButtons[button - 1] & 0x80) != 0 &&
           in.GetPadFlags() == 0;
}

bool ctrl_or_pad_held(const DIApplication& in) {
    return key_held(in, VK_LCONTROL) || key_held(in, VK_RCONTROL) ||
           ((in.pad_state_.js.rgbButtons[1] & 0x80) != 0 && in.GetPadFlags() == 0);
}

} // namespace

bool is_boost_input_held() {
    const DIApplication* in = DIApplication::Get();
    if (!in)
        return false;
    if (!boost_bindings.empty()) {
        const boost_binding_t& b = boost_bindings.back();
        if (b.key != 0 || b.pad_button != 0)
            return key_held(*in, b.key) || key_held(*in, input_info::twin_key(b.key)) ||
                   pad_button_held(*in, b.pad_button);
    }
    return ctrl_or_pad_held(*in);
}

bool is_wait_skip_held() {
    const DIApplication* in = DIApplication::Get();
    if (in && ctrl_or_pad_held(*in))
        return true;
    return ShellServices().FastForwardOn() && IsTopProcess("Script");
}

} // namespace quillon::core
