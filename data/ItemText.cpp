#include "data/ItemText.h"

#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/Passives.h"
#include "qlib/Grapheme.h"
#include "qlib/LocalText.h"
#include "qlib/basic_string.h"

#include <cstdio>
#include <vector>

namespace quillon::data {

const std::array<int32_t, 10> append_text_ids = {0,     0x109, 0,     0x10b, 0x10c,
                                                 0x10d, 0x10e, 0x10f, 0x110, 0x111};
const std::array<std::pair<int32_t, int32_t>, 7> effect_text_ids = {{{0x24000001, 0x118},
                                                                     {0x24000002, 0x119},
                                                                     {0x24000003, 0x11a},
                                                                     {0x24000004, 0x11b},
                                                                     {0x24000006, 0x11d},
                                                                     {0x24000005, 0x11c},
                                                                     {0x24000008, 0x11e}}};

namespace {

constexpr int32_t no_appearance = 0x21ffffff;

// Text n of (group, id): n = 0 the single text, n >= 1 element n of its list; empty when missing.
std::u16string text(int32_t group, int32_t id, int32_t n) {
    return battle_texts().text_at(group, id, n).value_or(std::u16string());
}

int32_t appearance_of(const item_t& item) {
    return item.info ? fld_detail::le_i32(item.info + 8) : 0;
}

int item_text_slot_count(const item_t& item) {
    return (item.info && info::unitinf_t(item.info).two_append_slots()) ? 2 : 1;
}

bool item_text_unique_and_locked(const item_t& item) {
    return (item.flags & (item_flag::unique | item_flag::lock)) == (item_flag::unique | item_flag::lock);
}

std::u16string item_text_ascii(const char* s) {
    return std::u16string(s, s + std::char_traits<char>::length(s));
}

std::u16string unidentified_name(const item_t& item) {
    const int32_t appearance = appearance_of(item);
    std::u16string a = text(0, 105, 4);
    std::u16string b = text(1, appearance, 0);
    // The list element is translated data: only its one string placeholder is filled.
    if (appearance != 0 && appearance != no_appearance && !a.empty() && !b.empty())
        return INTERNATIONAL::format_local(a, {std::u16string_view(b)});
    return text(0, 105, 0);
}

} // namespace

std::u16string item_description(const item_t& item, int32_t n_name, int32_t pre_weapon, int32_t pre_armour,
                                int32_t suf_weapon, int32_t suf_armour, bool icon, bool level,
                                bool force_known) {
    if (item.id == 0)
        return {};
    std::u16string out;
    bool coloured = false;
    if (icon) {
        int32_t number = 0;
        if (item.info) {
            int32_t appearance = appearance_of(item);
            number = info::image_icon(appearance != 0 ? appearance : item.id).value_or(0);
        }
        char tag[16];
        std::snprintf(tag, sizeof tag, "{%02x}", unsigned(number));
        out += item_text_ascii(tag);
        if (item_text_unique_and_locked(item) && (item.owner() != 0 || item.is_identified())) {
            out += u"[ff8080]";
            coloured = true;
        }
    }
    if (item.is_unidentified() && !force_known) {
        out += unidentified_name(item);
    } else {
        std::u16string prefix, suffixes;
        const int32_t type = item.type();
        if (type == 7 || type == 8) {
            const int32_t pre = type == 7 ? pre_weapon : pre_armour;
            const int32_t suf = type == 7 ? suf_weapon : suf_armour;
            const std::u16string sep = pre == suf ? u"-" : u"";
            const size_t slots = size_t(item_text_slot_count(item));
            std::vector<int32_t> ids;
            for (size_t k = 0; k < slots; ++k) {
                int32_t v = item.append(int(k));
                if (v > 0 && v < int32_t(append_text_ids.size()) && append_text_ids[size_t(v)] != 0)
                    ids.push_back(append_text_ids[size_t(v)]);
            }
            if (ids.size() < slots && item.is_unique() && (item.flags & item_flag::extra_append))
                ids.insert(ids.begin(), extra_append_text_id);
            if (ids.size() > slots)
                ids.resize(slots);
            for (size_t k = 0; k < ids.size(); ++k) {
                if (k == 0) {
                    std::u16string t = text(0, ids[k], pre);
                    if (!t.empty())
                        prefix = t + sep;
                } else {
                    std::u16string t = text(0, ids[k], suf);
                    if (!t.empty())
                        suffixes += u"-" + t;
                }
            }
        }
        out += prefix;
        out += text(1, item.id, n_name);
        out += suffixes;
        if (level && item.is_unique() && item.level() != 0) {
            const int64_t l = item.level();
            out += l > 0 ? u" +" : u" -";
            out += item_text_ascii(std::to_string(l > 0 ? l : -l).c_str());
        }
    }
    if (coloured)
        out += u"[]";
    return out;
}

std::u16string item_long_description(const item_t& item) {
    return item_description(item, 0, 5, 10, 3, 8, true, true, false);
}

std::u16string item_short_description(const item_t& item) {
    return item_description(item, 0, 3, 8, 3, 8, true, true, false);
}

std::u16string item_short_name_text(const item_t& item) {
    return item_description(item, 0, 5, 10, 3, 8, false, false, true);
}

std::u16string item_long_name(const item_t& item) {
    const int32_t n = item_detail(item).empty() ? 2 : 3;
    return item_description(item, n, 6, 11, 4, 9, false, false, false);
}

const std::u16string& item_detail(const item_t& item) {
    static std::u16string detail;
    static const std::u16string empty;
    if (item.is_unique()) {
        if (item.flags & item_flag::extra_append) {
            detail = text(1, item.id, 5);
            if (!detail.empty())
                return detail;
        }
        for (int k = 0; k < item_text_slot_count(item); ++k) {
            int32_t v = item.append(k);
            if (v < 1)
                continue;
            detail = text(1, item.id, v + 3);
            if (!detail.empty())
                return detail;
        }
        return empty;
    }
    if (item.info) {
        info::unitinf_t row(item.info);
        if (row.is_stackable() && row.use_kind() == 7) {
            // The note is translated data: only its number placeholder is filled.
            detail =
                INTERNATIONAL::format_local(text(1, item.id, 1), {int64_t(storage_settings().per_expansion)});
            return detail;
        }
    }
    return empty;
}

std::u16string item_detail_or_note(const item_t& item) {
    const std::u16string& detail = item_detail(item);
    if (!detail.empty())
        return detail;
    return text(1, item.id, 1);
}

void append_with_comma(std::u16string& accumulator, const std::u16string& value) {
    if (!value.empty())
        accumulator += u"," + value;
}

std::u16string item_effect_list(const item_t& item, int32_t owner) {
    std::u16string out;
    passive_map_ptr map = passives(item, owner, owner == 0);
    if (contains(*map, 21))
        append_with_comma(out, text(0, 229, 1));
    if (is_valued_kind(2) && contains_value(*map, 2, 0x24000014))
        append_with_comma(out, text(0, 279, 0));
    if (contains_value(*map, 3, 0x24000014))
        append_with_comma(out, text(0, 279, 1));
    const passive_totals_t kind2 = totals_of(*map, 2);
    const passive_totals_t kind3 = totals_of(*map, 3);
    for (const auto& [value, id] : effect_text_ids) {
        for (const auto& [passive, count] : kind2)
            if (passive.view().target() == value)
                for (uint32_t k = 0; k < count; ++k)
                    append_with_comma(out, text(0, id, 0));
        for (const auto& [passive, count] : kind3)
            if (passive.view().target() == value)
                for (uint32_t k = 0; k < count; ++k)
                    append_with_comma(out, text(0, id, 1));
    }
    if (contains(*map, 19))
        append_with_comma(out, text(0, 226, 1));
    if (contains(*map, 57)) {
        const std::u16string pattern = text(0, 227, 1);
        for (const auto& [passive, count] : totals_of(*map, 57)) {
            info::passiveinf_t row = passive.view();
            if (!(row.add_value() > 0 || row.multiply_value() > 0))
                continue;
            const std::u16string name = text(1, row.target(), 0);
            if (name.empty())
                continue;
            int segments = 0;
            GRAPHEME::segment(name.c_str(), int32_t(name.size()), [&](const GRAPHEME::SSEGMENT& s) {
                std::u16string_view part(name.data() + s.begin, size_t(s.end - s.begin));
                append_with_comma(out, INTERNATIONAL::format_local(pattern, {part}));
                ++segments;
                return true;
            });
            if (segments == 0)
                append_with_comma(out, INTERNATIONAL::format_local(pattern, {std::u16string_view(name)}));
        }
    }
    if (contains(*map, 20))
        append_with_comma(out, text(0, 228, 1));
    if (item.info && info::unitinf_t(item.info).cursed())
        append_with_comma(out, text(0, 225, 1));
    if (item_text_unique_and_locked(item))
        append_with_comma(out, text(0, 230, 1));
    return out;
}

std::string equipped_item_name(int32_t owner, int32_t type, bool short_form, bool details) {
    for (const item_t& item : sections().items.get().items) {
        if (!item.is_unique() || item.owner() != owner || item.type() != type)
            continue;
        std::u16string out = short_form ? item_description(item, 0, 3, 8, 3, 8, false, false, false)
                                        : item_description(item, 0, 5, 10, 3, 8, false, false, false);
        if (details) {
            if ((type == 7 || type == 8) && item.level() != 0) {
                char level[16];
                std::snprintf(level, sizeof level, "%+d", int(item.level()));
                out += item_text_ascii(level);
            }
            out += item_effect_list(item, owner);
        }
        if (out.empty())
            return {};
        return std::string(basic_string_t<char16_t>(out.c_str(), int32_t(out.size())).to_multibyte());
    }
    return {};
}

} // namespace quillon::data
