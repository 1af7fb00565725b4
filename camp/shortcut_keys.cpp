#include "camp/shortcut_keys.h"

#include "app/DIApplication.h"
#include "data/KeyConfig.h"

namespace quillon::camp {

int32_t pad_shortcut_number(uint32_t modifier, const std::array<bool, 6>& went_down) {
    if (modifier != 1 && modifier != 2)
        return -1;
    static constexpr int32_t slots[6] = {0, 1, 2, 3, 4, 4};
    const int32_t base = modifier == 1 ? 0 : 5;
    for (size_t b = 0; b < went_down.size(); ++b)
        if (went_down[b])
            return base + slots[b];
    return -1;
}

int32_t pressed_shortcut_number() {
    const DIApplication* in = DIApplication::Get();
    const bool has_pad = in && (in->pad_ || in->xinput_);
    const uint32_t modifier = in ? uint32_t(in->GetPadFlags()) : 0;
    // The pad's bindings count only while no shortcut modifier is held.
    const data::device_pair_t pair{true, !has_pad || modifier == 0};
    data::KEYCFG& keys = data::KEYCFG::instance();
    for (int32_t i = 0; i < 10; ++i) {
        data::KEYCFG::overlapable_t::press_t press;
        if (keys.number_keys[i].poll_press(press, pair, false).fired)
            return i;
    }
    if (!has_pad)
        return -1;
    std::array<bool, 6> went_down{};
    for (size_t b = 0; b < went_down.size(); ++b)
        went_down[b] = in->IsPadButtonTrigger(UINT(b));
    return pad_shortcut_number(modifier, went_down);
}

} // namespace quillon::camp
