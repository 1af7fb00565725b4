#include "battle/act/fate_text.h"

#include "battle/act/action_t.h"
#include "data/BattleTextSource.h"

namespace quillon::battle::act {

namespace {

constexpr const char16_t* beaten_colour = u"[ff8000]";
constexpr const char16_t* ally_colour = u"[80ffff]";
constexpr int32_t tag_str = 6;
constexpr int32_t tag_col = 7;

} // namespace

std::u16string fate_text(const result_entry_t& entry, const action_t& action) {
    data::battle_text_source_t& texts = data::battle_texts();
    const bool special = entry.row && (entry.row[70] & 0x02);
    const int32_t id = special ? 141 : entry.fate_cause == 2 ? 244 : entry.fate_cause >= 3 ? 106 : 107;
    std::u16string text = texts.expand(id, 0);
    texts.put_unit_coloured(text, entry.row_id, beaten_colour);
    if (id == 244) {
        const int32_t party_row = entry.culprit ? entry.culprit->row_id : action.user.row_id;
        const uint32_t party_group = entry.culprit ? entry.culprit->group : action.user.group;
        texts.put_tag(text, tag_col, (party_group & 0xFF) ? ally_colour : beaten_colour, nullptr);
        texts.put_tag(text, tag_str, texts.text(1, party_row).value_or(std::u16string()), nullptr);
    }
    return text;
}

} // namespace quillon::battle::act
