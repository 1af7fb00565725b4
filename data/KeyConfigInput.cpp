// The per-frame tests of the key configuration's bindings: presses and holds, and the records of shared keys
// that let one press fire only one of the bindings sharing it.
#include "data/InputPredicates.h"
#include "data/KeyConfig.h"

#include "app/DIApplication.h"

namespace quillon::data {

using overlap_list_t = std::vector<std::shared_ptr<KEYCFG::overlapable_t::overlap_t>>;

namespace {

constexpr uint16_t state_idle = 0;
constexpr uint16_t state_armed = 1;
constexpr uint16_t state_used = 2;

// The shared key or button went up this frame (a key through either of its twins).
bool record_released(int device, uint16_t code) {
    if (device == device_keyboard) {
        const uint32_t twin = input_info::twin_key(code);
        return key_released(code) || (twin != 0 && key_released(twin));
    }
    return code > 0 && pad_button_released(uint32_t(code) - 1);
}

// Held records arm (armed and used ones stay), the others go idle.
void arm_held(overlap_list_t& records, int device, bool allowed) {
    for (const auto& record : records) {
        if (allowed && binding_held(device, record->code)) {
            if (record->state == state_idle)
                record->state = state_armed;
        } else {
            record->state = state_idle;
        }
    }
}

void set_all(overlap_list_t& records, uint16_t state) {
    for (const auto& record : records)
        record->state = state;
}

} // namespace

overlap_list_t& KEYCFG::overlapable_t::overlaps(int device) {
    return device == device_pad ? pad_overlaps : keyboard_overlaps;
}

void KEYCFG::overlapable_t::use_held(int device) {
    for (const auto& record : overlaps(device))
        if (record->state != state_used && binding_held(device, record->code))
            record->state = state_used;
}

KEYCFG::overlapable_t::press_t KEYCFG::overlapable_t::press_by_device(int device, bool allowed) const {
    if (!allowed)
        return {false, false};
    const overlap_list_t& records = device == device_pad ? pad_overlaps : keyboard_overlaps;
    if (records.empty())
        return {binding_pressed(*this, device), false};
    // Only the first record counts: a shared key fires when it is released after it armed.
    const overlap_t& first = *records.front();
    if (first.state != state_armed || binding_held(device, first.code))
        return {false, true};
    return {record_released(device, first.code), true};
}

KEYCFG::overlapable_t::press_t& KEYCFG::overlapable_t::poll_press(press_t& out, const device_pair_t& pair,
                                                                  bool force) {
    out = {false, false};
    if (force) {
        out = {true, false};
    } else {
        const press_t keyboard = press_by_device(device_keyboard, pair.keyboard);
        if (keyboard.fired)
            out = {true, keyboard.on_release};
        if (pair.pad) {
            const press_t pad = press_by_device(device_pad, true);
            if (pad.fired) {
                out.fired = true;
                out.on_release = out.on_release || pad.on_release;
            }
        }
    }
    if (out.fired) {
        set_all(keyboard_overlaps, state_idle);
        set_all(pad_overlaps, state_idle);
    } else {
        arm_held(keyboard_overlaps, device_keyboard, pair.keyboard);
        arm_held(pad_overlaps, device_pad, pair.pad);
    }
    return out;
}

void KEYCFG::overlapable_t::update_overlaps(int device, bool allowed, bool reset) {
    if (reset)
        set_all(overlaps(device), state_idle);
    else
        arm_held(overlaps(device), device, allowed);
}

bool KEYCFG::overlapable_t::pressed_consuming(const device_pair_t& pair) {
    if ((pair.keyboard && binding_key_pressed(*this)) || (pair.pad && binding_pad_pressed(*this)))
        return true;
    use_held(device_keyboard);
    use_held(device_pad);
    return false;
}

bool KEYCFG::overlapable_t::held_by_device(int device, const device_pair_t& pair, bool force) {
    const bool keyboard = pair.keyboard && binding_key_held(*this);
    const bool pad = pair.pad && binding_held(device_pad, pad_button());
    bool held = force;
    if (device == device_both)
        held = held || keyboard || pad;
    else if (device == device_keyboard)
        held = held || keyboard;
    else if (device == device_pad)
        held = held || pad;
    if (!held) {
        if (device == device_both || device == device_keyboard)
            use_held(device_keyboard);
        if (device == device_both || device == device_pad)
            use_held(device_pad);
    }
    return held;
}

void KEYCFG::overlapable_t::set_overlap_states(int device, uint16_t state) {
    if (device == device_both || device == device_keyboard)
        set_all(keyboard_overlaps, state);
    if (device == device_both || device == device_pad)
        set_all(pad_overlaps, state);
}

void KEYCFG::overlapable_t::mark_held_overlaps(int device, const device_pair_t& pair) {
    const bool allowed = device == device_pad ? pair.pad : pair.keyboard;
    for (const auto& record : overlaps(device)) {
        if (record->state == state_used)
            continue;
        record->state = allowed && binding_held(device, record->code) ? state_used : state_idle;
    }
}

void KEYCFG::overlapable_t::consume_all_held(const device_pair_t& pair) {
    mark_held_overlaps(device_keyboard, pair);
    mark_held_overlaps(device_pad, pair);
}

bool KEYCFG::rearm_all(bool keyboard_allowed) {
    // Bindings 1 to 5 and 6a, then the second group and the shortcuts: every binding, none skipped.
    for (const binding_ref_t& b : bindings())
        rearm_binding(keyboard_allowed, *b.binding);
    return false;
}

} // namespace quillon::data
