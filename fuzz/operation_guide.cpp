// Fuzzes the operation guide's cell texts: key names, movement keys and battle texts taken from the input,
// every cell of the table in every variant and form, and the trim and the short form over the raw texts.
#include "app/DIApplication.h"
#include "battle/interface/hud/hud_text.h"
#include "battle/interface/hud/operation_guide.h"
#include "data/BattleTextSource.h"
#include "data/KeyConfig.h"
#include "fuzz/harness/FuzzHarness.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The input's texts: UTF-16 units separated by zero units.
std::vector<std::u16string> g_texts;

const std::u16string& piece(size_t n) {
    static const std::u16string empty;
    return g_texts.empty() ? empty : g_texts[n % g_texts.size()];
}

std::u16string key_name(UINT vk) {
    return piece(vk);
}

class fuzz_texts_t : public quillon::data::battle_text_source_t {
  public:
    std::optional<std::u16string> text(int32_t group, int32_t id) override { return text_at(group, id, 0); }
    std::optional<std::u16string> text_at(int32_t group, int32_t id, int32_t n) override {
        if (group != 0 || n < 0 || n > 3)
            return std::nullopt;
        const size_t at = size_t(id) * 4 + size_t(n);
        if (at % 7 == 3)
            return std::nullopt;
        return piece(at + 11);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    using namespace quillon;
    using data::KEYCFG;
    uint32_t movement = 0x28272625;
    if (size >= 4) {
        std::memcpy(&movement, data, 4);
        data += 4;
        size -= 4;
    }
    g_texts.assign(1, std::u16string());
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(data[i] | data[i + 1] << 8);
        if (unit == 0)
            g_texts.emplace_back();
        else
            g_texts.back().push_back(unit);
    }
    static fuzz_texts_t texts;
    data::set_battle_texts(&texts);
    SetKeyNameSource({&key_name, nullptr});
    KEYCFG& keys = KEYCFG::instance();
    keys.assign(KEYCFG::defaults());
    keys.direction_keys = movement;
    size_t total = 0;
    for (bool alt : {false, true}) {
        keys.action_4 = KEYCFG::overlapable_t::of(alt ? 'Q' : 0, alt ? 4 : -1);
        for (int32_t id = 314; id <= 330; ++id)
            for (int column = -1; column <= 4; ++column)
                for (int variant = 0; variant <= 2; ++variant)
                    for (bool short_form : {false, true})
                        total += Interface::operation_guide_text(id, column, variant, short_form).size();
    }
    for (const std::u16string& t : g_texts)
        total += Interface::trim_white(t).size() + Interface::first_alternative(t).size();
    (void)total;
    SetKeyNameSource({});
    data::set_battle_texts(nullptr);
    return 0;
}
