#include "scene/input_info.h"

#include "app/DIApplication.h"
#include "app/Settings.h"
#include "scene/screen_geometry.h"
#include "scene/system_hooks.h"

#include <algorithm>
#include <cmath>

namespace quillon::input_info {

std::vector<const direction_keys_t*> direction_key_bindings;
std::vector<const direction_keys_t*> diagonal_key_bindings;

namespace {

constexpr double kPi = 3.14159265358979323846;

bool key_down(const BYTE* keys, uint32_t code) {
    return code < 256 && keys[code] != 0;
}

int32_t skip_zero_increment(int32_t v) {
    v = (int32_t)((uint32_t)v + 1);
    return v == 0 ? 1 : v;
}

} // namespace

// ---- key directions ----

void input_inf_t::key_directions_t::read(const BYTE* keys) {
    const direction_keys_t* first = direction_key_bindings.empty() ? nullptr : direction_key_bindings.back();
    const direction_keys_t* second = diagonal_key_bindings.empty() ? nullptr : diagonal_key_bindings.back();
    static const direction_keys_t kArrows{VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
    static const direction_keys_t kDiagonals{VK_NUMPAD7, VK_NUMPAD9, VK_NUMPAD3, VK_NUMPAD1};
    const direction_keys_t& arrows = first ? *first : kArrows;
    left = key_down(keys, arrows[0]);
    up = key_down(keys, arrows[1]);
    right = key_down(keys, arrows[2]);
    this->down = key_down(keys, arrows[3]);
    if (left && right)
        left = right = 0;
    if (up && this->down)
        up = this->down = 0;

    const direction_keys_t& diagonals = second ? *second : kDiagonals;
    // Straight single keys: the first binding's when both bindings exist, else the keypad.
    uint32_t straight[4] = {VK_NUMPAD8, VK_NUMPAD6, VK_NUMPAD2, VK_NUMPAD4}; // up, right, down, left
    if (first && second) {
        straight[0] = (*first)[1];
        straight[1] = (*first)[2];
        straight[2] = (*first)[3];
        straight[3] = (*first)[0];
    }
    single[0] = key_down(keys, straight[0]);
    single[1] = key_down(keys, diagonals[1]);
    single[2] = key_down(keys, straight[1]);
    single[3] = key_down(keys, diagonals[2]);
    single[4] = key_down(keys, straight[2]);
    single[5] = key_down(keys, diagonals[3]);
    single[6] = key_down(keys, straight[3]);
    single[7] = key_down(keys, diagonals[0]);
    int held = 0;
    for (uint8_t s : single)
        held += s ? 1 : 0;
    if (held > 1 || any_arrow())
        std::fill(std::begin(single), std::end(single), 0);
}

bool input_inf_t::key_directions_t::any_single() const {
    return std::any_of(std::begin(single), std::end(single), [](uint8_t s) { return s != 0; });
}

// ---- trackers ----

void input_inf_t::direction_t::reset() {
    *this = direction_t{};
}

void input_inf_t::direction_t::from_keys(const key_directions_t& current, const key_directions_t& previous) {
    bool pressed_before;
    if (!current.any_single()) {
        if (!current.any_arrow()) {
            event = 0;
            magnitude = 0.0f;
            source = -1;
            return;
        }
        if (current.up)
            direction8 = current.right ? 1 : current.left ? 7 : 0;
        else if (current.down)
            direction8 = current.right ? 3 : current.left ? 5 : 4;
        else
            direction8 = current.right ? 2 : 6;
        angle = (float)(direction8 * kPi / 4.0);
        direction4 = current.up ? 0 : current.down ? 4 : current.right ? 2 : 6;
        pressed_before = previous.any_arrow();
    } else {
        static const int32_t kFour[8] = {0, 2, 2, 4, 4, 6, 6, 0};
        direction8 = (int32_t)(std::find_if(std::begin(current.single), std::end(current.single),
                                            [](uint8_t s) { return s != 0; }) -
                               std::begin(current.single));
        direction4 = kFour[direction8];
        pressed_before = previous.any_single();
    }
    const double now = scene_system::hooks().clock();
    const DIApplication* in = DIApplication::Get();
    const double delay = in ? in->repeatDelay_ : 0.5, interval = in ? in->repeatInterval_ : 0.04;
    if (!pressed_before) {
        event = 2;
        next_repeat = now + delay;
    } else if (next_repeat < now) {
        event = 1;
        next_repeat = now + interval;
    } else {
        event = -1;
    }
    magnitude = 1.0f;
    source = 1;
}

void input_inf_t::direction_t::from_stick(const float current[3], const float previous[3]) {
    const float x = current[0], y = current[2];
    magnitude = std::sqrt(x * x + y * y);
    double a = std::atan2((double)x, (double)y);
    if (a < 0.0)
        a += 2.0 * kPi;
    if (magnitude > 0.4f && !std::isnan(a)) {
        angle = (float)a;
        int32_t eight = (int32_t)std::floor((a + 0.40142572) / (kPi / 4.0)) % 8;
        int32_t four = (int32_t)std::floor((a + 0.80285144) / (kPi / 2.0)) % 4;
        direction8 = eight < 0 ? eight + 8 : eight;
        direction4 = 2 * (four < 0 ? four + 4 : four);
        const double now = scene_system::hooks().clock();
        const DIApplication* in = DIApplication::Get();
        const double delay = in ? in->repeatDelay_ : 0.5, interval = in ? in->repeatInterval_ : 0.04;
        const float px = previous[0], py = previous[2];
        if (std::sqrt(px * px + py * py) > 0.4f) {
            if (next_repeat < now) {
                event = 1;
                next_repeat = now + interval;
            } else {
                event = -1;
            }
        } else {
            event = 2;
            next_repeat = now + delay;
        }
        source = 2;
    } else {
        event = 0;
        magnitude = 0.0f;
        source = -1;
    }
}

// ---- summary ----

void input_inf_t::update() {
    const DIApplication* in = DIApplication::Get();
    static const BYTE kNoKeys[256] = {};

    // Right stick and trigger (XInput only).
    if (!in || !in->xinput_) {
        right_stick.reset();
        trigger_state = -1;
        trigger_value = 0.0f;
    } else {
        const XInputGamepadState& c = in->xinput_->current;
        const XInputGamepadState& p = in->xinput_->previous;
        const float cur[3] = {(float)(c.rx / 32767.0), 0.0f, (float)(c.ry / 32767.0)};
        const float prev[3] = {(float)(p.rx / 32767.0), 0.0f, (float)(p.ry / 32767.0)};
        right_stick.from_stick(cur, prev);
        trigger_value = (float)(((int)c.leftTrigger - (int)c.rightTrigger) / 255.0);
        if (std::fabs(trigger_value) > 0.1f) {
            trigger_value = std::clamp(trigger_value, -1.0f, 1.0f);
            trigger_state = 2;
        } else {
            trigger_state = -1;
        }
    }

    // Left stick: the joystick axes over the range on their side, up positive.
    float left_cur[3] = {0, 0, 0}, left_prev[3] = {0, 0, 0};
    if (in) {
        auto axis = [&](LONG v) -> float {
            const double range = v < 0 ? std::abs((double)in->rangeMin_) : (double)in->rangeMax_;
            return range > 0.0 ? (float)(v / range) : 0.0f;
        };
        left_cur[0] = axis(in->pad_state_.js.lX);
        left_cur[2] = -axis(in->pad_state_.js.lY);
        left_prev[0] = axis(in->previousPad_.js.lX);
        left_prev[2] = -axis(in->previousPad_.js.lY);
    }
    left_stick.from_stick(left_cur, left_prev);

    key_directions_t keys_now, keys_before;
    keys_now.read(in ? in->keys_ : kNoKeys);
    keys_before.read(in ? in->previousKeys_ : kNoKeys);
    keyboard.from_keys(keys_now, keys_before);

    // The combined tracker keeps to the input that was active.
    if (combined.source == 1) {
        combined.from_keys(keys_now, keys_before);
        if (combined.source == -1)
            combined.from_stick(left_cur, left_prev);
    } else {
        combined.from_stick(left_cur, left_prev);
        if (combined.source == -1)
            combined.from_keys(keys_now, keys_before);
    }

    // Wheel notches.
    if (in && g_settings.wheelEnable && in->halfWheelStep_ > 0 && in->mouse_state_.wheel != 0) {
        const int32_t d = in->mouse_state_.wheel, n = in->halfWheelStep_, r = in->halfWheelStepMinusOne_;
        if (wheel_position == 0x7FFFFFFF)
            wheel_position = d >= 0 ? -r : r;
        wheel_total += d;
        wheel_position += d;
        if (wheel_position < -n) {
            wheel_position = r;
            --wheel_notches;
        } else if (wheel_position > n) {
            wheel_position = -r;
            ++wheel_notches;
        }
    }

    step_counter = skip_zero_increment(step_counter);
    update_counter = skip_zero_increment(update_counter);
}

void input_inf_t::cursor_t::update() {
    POINT p{};
    if (!scene_system::hooks().cursor_position(&p))
        return;
    const D3DXVECTOR2 position((float)p.x + 0.5f, (float)p.y + 0.5f);
    if (position == value.first)
        return;
    value.first = position;
    const RECT layout = screen_geometry::layout_rect();
    value.second = layout.left <= p.x && p.x < layout.right && layout.top <= p.y && p.y < layout.bottom;
    ++owner->cursor_revision;
}

// ---- key operations ----

bool erase_key(std::vector<std::pair<uint32_t, int32_t>>& pairs, uint32_t key) {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                               [](const std::pair<uint32_t, int32_t>& p, uint32_t k) { return p.first < k; });
    if (it == pairs.end() || it->first != key)
        return false;
    pairs.erase(it);
    return true;
}

} // namespace quillon::input_info
