#include "battle/interface/hud/operation_guide.h"

#include "app/DIApplication.h"
#include "battle/interface/hud/hud_text.h"
#include "data/BattleTextSource.h"
#include "data/KeyConfig.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace quillon::Interface {

namespace {

// Element n of battle text id of group 0 (the empty text when missing).
std::u16string operation_guide_element(int32_t id, int n) {
    return data::battle_texts().text_at(0, id, n).value_or(std::u16string());
}

// The display text of binding n on a device (1 keyboard, 2 game pad).
std::u16string name(int device, int32_t n) {
    std::u16string out;
    const data::KEYCFG::accept_t all = [](const void*) { return true; };
    data::KEYCFG::instance().binding_text(out, device, n, all);
    return out;
}

// The distinct non-empty names separated by " / ", in brackets when asked and two or more were joined.
std::u16string join(std::initializer_list<std::u16string> names, bool bracket) {
    std::vector<const std::u16string*> kept;
    for (const std::u16string& n : names)
        if (!n.empty() &&
            std::none_of(kept.begin(), kept.end(), [&](const std::u16string* k) { return *k == n; }))
            kept.push_back(&n);
    std::u16string out;
    for (const std::u16string* n : kept) {
        if (!out.empty())
            out += u" / ";
        out += *n;
    }
    if (bracket && kept.size() >= 2)
        out = u"(" + out + u")";
    return out;
}

constexpr uint32_t kArrowKeys = 0x28272625; // left, up, right, down

// The keyboard's four movement keys, up, left, down and right (as W, A, S, D read).
std::u16string movement_keys(bool bracket) {
    const std::u16string keys[4] = {name(1, 51), name(1, 50), name(1, 53), name(1, 52)};
    const bool single =
        std::all_of(std::begin(keys), std::end(keys), [](const auto& k) { return k.size() == 1; });
    std::u16string out;
    for (const std::u16string& k : keys) {
        if (!single && !out.empty())
            out += u" / ";
        out += k;
    }
    if (!single && bracket)
        out = u"(" + out + u")";
    return out;
}

bool dinput_pad_current() {
    const DIApplication* in = DIApplication::Get();
    return in && in->pad_ && !in->xinput_;
}

// Every XInput button name (buttons 0 to 9) becomes the DirectInput name of the same button, in one pass,
// the longest name winning where two start at the same place.
std::u16string to_dinput_names(const std::u16string& text) {
    const DIApplication* in = DIApplication::Get();
    if (!in)
        return text;
    std::vector<std::pair<std::u16string, std::u16string>> table;
    for (int b = 0; b <= 9; ++b) {
        std::u16string from = in->GetPadButtonName(b, 2), to = in->GetPadButtonName(b, 1);
        if (!from.empty() && from != to)
            table.emplace_back(std::move(from), std::move(to));
    }
    if (table.empty())
        return text;
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const std::pair<std::u16string, std::u16string>* best = nullptr;
        for (const auto& entry : table)
            if (text.compare(i, entry.first.size(), entry.first) == 0 &&
                (!best || entry.first.size() > best->first.size()))
                best = &entry;
        if (best) {
            out += best->second;
            i += best->first.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

} // namespace

bool guide_alternative_controls(int device) {
    // A device on which action 4 has a binding of its own plays with that one key what the other scheme
    // reaches through a held combination; the battle's input reads the same binding to choose between them.
    const data::KEYCFG::overlapable_t& turn = data::KEYCFG::instance().action_4;
    if (device == 1)
        return turn.key() != 0;
    if (device == 2)
        return turn.pad_button() > 0;
    return false;
}

std::u16string key_text(int32_t id, int column, bool bracket) {
    if (column != guide_keyboard && column != guide_pad)
        return operation_guide_element(id, column);
    const bool keyboard = column == guide_keyboard;
    const int device = keyboard ? 1 : 2;
    const bool alt = guide_alternative_controls(device);
    auto first = [](int32_t i) { return operation_guide_element(i, 0); };
    switch (id) {
    case 316:
        return name(device, 2);
    case 317:
        return alt ? name(device, 1) + u" + " + first(316) : operation_guide_element(317, column);
    case 318:
        return alt ? name(device, 4) : name(device, 3) + u" + " + first(316);
    case 319:
        return name(device, 1) + u" + " + (alt ? first(318) : first(316));
    case 320:
        if (keyboard && data::KEYCFG::instance().direction_keys != kArrowKeys)
            return movement_keys(bracket);
        return operation_guide_element(320, column);
    case 321:
        return name(device, 1);
    case 322:
        return name(device, 5);
    case 323:
        return name(device, 6);
    case 325:
        if (keyboard)
            return join({name(device, 7), data::KEYCFG::binding_name(VK_ESCAPE)}, bracket);
        return name(device, 7);
    case 326:
        return join({name(device, 12), name(device, 13), name(device, 14)}, bracket);
    case 327:
        return join({name(device, 8), name(device, 9)}, bracket);
    case 328:
        return join({name(device, 10), name(device, 11)}, bracket);
    default:
        return operation_guide_element(id, column);
    }
}

std::u16string operation_guide_text(int32_t id, int column, int variant, bool short_form) {
    const bool controls = column == guide_keyboard || column == guide_pad;
    const bool combined = variant != 0 && controls && id >= 321 && id <= 323;
    std::u16string text = key_text(id, column, combined);
    if (text.empty())
        return u"-";
    auto append_movement = [&] {
        if (!combined)
            return;
        const std::u16string movement = key_text(320, variant == 1 ? guide_label : column, true);
        if (!movement.empty())
            text += u" + " + movement;
    };
    const bool pad_case = column == guide_pad && dinput_pad_current();
    if (!short_form && !pad_case) {
        append_movement();
        return text;
    }
    if (short_form)
        text = first_alternative(text);
    append_movement();
    if (pad_case)
        text = to_dinput_names(text);
    return text;
}

} // namespace quillon::Interface
