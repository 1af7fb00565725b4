#include "data/DropTables.h"

#include "data/BattleTextSource.h"
#include "data/MasterTables.h"
#include "qlib/qdlDiagnostics.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace quillon::info {

const char16_t* const drop_table_names[drop_table_kinds] = {
    u"btDroppedkaeraz1", u"btDroppedkaeraz2",  u"btDroppedkodoku1",
    u"btDropped",        u"btDroppedveryeasy", u"btDroppedeasy",
    u"btDroppednormal",  u"btDroppedhard",     u"btDroppednightmare",
};

namespace {

constexpr const char* drop_tables_source = "data/DropTables";

dungeon_style_t style_state;

// FNV-1a over the id's four little-endian bytes.
struct id_hash_t {
    size_t operator()(int32_t id) const {
        uint32_t h = 2166136261u;
        for (int k = 0; k < 4; ++k) {
            h ^= (uint32_t(id) >> (8 * k)) & 0xFF;
            h *= 16777619u;
        }
        return h;
    }
};
using seen_set_t = std::unordered_set<int32_t, id_hash_t>;

any_table_t& table_of(drop_table_kind_t kind) {
    switch (kind) {
    case drop_kaeraz1:
        return dropped_table<drop_kaeraz1>();
    case drop_kaeraz2:
        return dropped_table<drop_kaeraz2>();
    case drop_kodoku1:
        return dropped_table<drop_kodoku1>();
    case drop_veryeasy:
        return dropped_table<drop_veryeasy>();
    case drop_easy:
        return dropped_table<drop_easy>();
    case drop_normal:
        return dropped_table<drop_normal>();
    case drop_hard:
        return dropped_table<drop_hard>();
    case drop_nightmare:
        return dropped_table<drop_nightmare>();
    case drop_nml_dungeon:
    default:
        return dropped_table<drop_nml_dungeon>();
    }
}

// Walks the difficulty table's rows that pass the style test, then the style table's rows whose id no such
// row carried, calling take(row) for each.
template <class Take> void walk_rows(int32_t difficulty, size_t reserve_hint, Take take) {
    seen_set_t seen;
    seen.reserve(reserve_hint);
    drop_table_kind_t by_difficulty = difficulty_dropped_kind(difficulty);
    for (auto it = dropped_begin(by_difficulty), end = dropped_end(by_difficulty); it != end; ++it) {
        droppedinf_t row = *it;
        if (!style_applies(row.style_bits()))
            continue;
        take(row);
        seen.insert(row.id());
    }
    drop_table_kind_t by_style = mode_dropped_kind();
    for (auto it = dropped_begin(by_style), end = dropped_end(by_style); it != end; ++it) {
        droppedinf_t row = *it;
        if (!seen.count(row.id()))
            take(row);
    }
}

std::vector<int32_t> presence_list(int floor, int32_t difficulty, drop_category_t category) {
    std::vector<int32_t> out;
    out.reserve(5);
    walk_rows(difficulty, 16, [&](const droppedinf_t& row) {
        if (drop_category(row.id()) == category && row.present_on(floor))
            out.push_back(row.id());
    });
    return out;
}

drop_candidates_t weighted_list(int floor, int32_t difficulty, drop_category_t category) {
    drop_candidates_t out;
    size_t rows = difficulty_dropped_count(difficulty) + mode_dropped_count();
    out.entries.reserve(rows);
    walk_rows(difficulty, rows, [&](const droppedinf_t& row) {
        if (drop_category(row.id()) != category)
            return;
        double rate = interpolated_rate(row, floor);
        if (rate > 0) {
            out.entries.push_back({rate, row.id()});
            out.total += rate;
        }
    });
    return out;
}

std::u16string drop_tables_ascii(const char* text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Element n of general text `id`, else the id's hexadecimal form.
std::u16string general_text(int32_t id, int32_t text, int32_t n) {
    std::optional<std::u16string> found = data::battle_texts().text_at(0, text, n);
    return found ? *found : hex_id_text(id);
}

} // namespace

bool droppedinf_t::present_on(int floor) const {
    if (floor < first_floor() || floor > last_floor())
        return false;
    int64_t distance = int64_t(floor) - first_floor();
    int64_t step = floor_step();
    if (step == 0)
        return distance == 0;
    return distance % step == 0;
}

void warn_zero_floor_steps(const uint8_t* first, size_t count, const char16_t* table) {
    for (size_t i = 0; i < count; ++i) {
        droppedinf_t row(first + i * droppedinf_t::size);
        if (row.floor_step() == 0)
            data::report_warning(drop_tables_source, __LINE__,
                                 u"floor step 0; the row stays on its first floor only. id:" +
                                     hex_id_text(row.id()) + u" " + table);
    }
}

// ---- style state ----

dungeon_style_t& dungeon_style() {
    return style_state;
}

void set_dungeon_style(int32_t style, int32_t maze_like, int32_t maze_param, bool maze_flag) {
    dungeon_style_t& s = style_state;
    s.style = style;
    s.maze_like = maze_like > 3 ? 3 : std::max(maze_like, style != 0 ? 1 : 0);
    s.effective_maze_like = s.maze_like;
    if (s.maze_like != 0 && maze_flag)
        s.effective_maze_like = s.maze_like - 2;
    s.maze_param = maze_param;
    s.maze_flag = maze_flag;
    s.style_set = true;
}

void reset_dungeon_style() {
    style_state = dungeon_style_t{};
}

std::u16string style_name(int32_t style) {
    switch (style) {
    case 0:
        return u"Normal";
    case 1:
        return u"Kaerazu";
    case 2:
        return u"_rouge";
    case 3:
        return u"Kodoku";
    default:
        return drop_tables_ascii(std::to_string(style).c_str());
    }
}

bool style_applies(uint8_t bits) {
    const dungeon_style_t& s = style_state;
    switch (s.style) {
    case 1:
        if (s.maze_like == 1)
            return bits & 0x10;
        if (s.maze_like == 2 || s.maze_like == 3)
            return bits & 0x20;
        return false;
    case 3:
        if (s.maze_like >= 1 && s.maze_like <= 3)
            return bits & 0x80;
        return false;
    default:
        return bits & 0x01;
    }
}

// ---- table selection ----

drop_iterator dropped_begin(drop_table_kind_t kind) {
    any_table_t& table = table_of(kind);
    table.ensure_loaded();
    return drop_iterator(table.first);
}

drop_iterator dropped_end(drop_table_kind_t kind) {
    any_table_t& table = table_of(kind);
    table.ensure_loaded();
    return drop_iterator(table.last);
}

std::optional<droppedinf_t> dropped_row(drop_table_kind_t kind, int32_t id) {
    drop_iterator first = dropped_begin(kind), last = dropped_end(kind);
    droppedinf_t::fld_less less;
    drop_iterator it = std::lower_bound(first, last, id, less);
    if (it == last || (*it).id() != id)
        return std::nullopt;
    return *it;
}

drop_table_kind_t mode_dropped_kind() {
    const dungeon_style_t& s = style_state;
    if (s.style == 1 && s.maze_like == 1)
        return drop_kaeraz1;
    if (s.style == 1 && (s.maze_like == 2 || s.maze_like == 3))
        return drop_kaeraz2;
    if (s.style == 3 && s.maze_like >= 1 && s.maze_like <= 3)
        return drop_kodoku1;
    return drop_nml_dungeon;
}

drop_iterator mode_dropped_begin() {
    return dropped_begin(mode_dropped_kind());
}
drop_iterator mode_dropped_end() {
    return dropped_end(mode_dropped_kind());
}
size_t mode_dropped_count() {
    return size_t(mode_dropped_end() - mode_dropped_begin());
}
std::optional<droppedinf_t> mode_dropped_row(int32_t id) {
    return dropped_row(mode_dropped_kind(), id);
}

drop_table_kind_t difficulty_dropped_kind(int32_t difficulty) {
    if (difficulty == 0)
        return drop_normal;
    if (difficulty == 1 || difficulty == -1)
        return drop_easy;
    return difficulty < 0 ? drop_veryeasy : drop_nightmare;
}

drop_iterator difficulty_dropped_begin(int32_t difficulty) {
    return dropped_begin(difficulty_dropped_kind(difficulty));
}
drop_iterator difficulty_dropped_end(int32_t difficulty) {
    return dropped_end(difficulty_dropped_kind(difficulty));
}
size_t difficulty_dropped_count(int32_t difficulty) {
    if (difficulty == 1 || difficulty == -1)
        return easy_dropped_count();
    return size_t(difficulty_dropped_end(difficulty) - difficulty_dropped_begin(difficulty));
}
std::optional<droppedinf_t> difficulty_dropped_row(int32_t id, int32_t difficulty) {
    if (difficulty == 1 || difficulty == -1)
        return easy_dropped_row(id);
    return dropped_row(difficulty_dropped_kind(difficulty), id);
}
std::optional<droppedinf_t> easy_dropped_row(int32_t id) {
    return dropped_row(drop_easy, id);
}
size_t easy_dropped_count() {
    return size_t(dropped_end(drop_easy) - dropped_begin(drop_easy));
}

// ---- categories, rates and lists ----

drop_category_t drop_category(int32_t id) {
    if (id < 0)
        return drop_category_t::none;
    switch (uint32_t(id) >> 24) {
    case 0x00:
        return drop_category_t::extra;
    case 0x01:
        return drop_category_t::trap;
    case 0x26:
        return drop_category_t::stopper_zero;
    case 0x29:
        return drop_category_t::stopper_negative;
    case 0x2A:
        return drop_category_t::stopper_positive;
    default:
        return drop_category_t::item;
    }
}

drop_category_t stopper_category(int32_t sign) {
    if (sign < 0)
        return drop_category_t::stopper_negative;
    return sign == 0 ? drop_category_t::stopper_zero : drop_category_t::stopper_positive;
}

double interpolated_rate(const droppedinf_t& row, int floor) {
    for (int k = 0; k < 2; ++k) {
        int from = row.segment_from(k), to = row.segment_to(k);
        if (from > floor || floor > to)
            continue;
        double t = from == to ? 1.0 : double(floor - from) / double(to - from);
        int start = row.segment_start(k), end = row.segment_end(k);
        double value = start == end ? double(start) : double(start) + double(end - start) * t;
        return std::max(0.0, value / 100.0);
    }
    return 0.0;
}

std::vector<int32_t> floor_drop_rows(int floor, int32_t difficulty) {
    return presence_list(floor, difficulty, drop_category_t::trap);
}
std::vector<int32_t> floor_drop_rows_by_difficulty(int floor, int32_t difficulty, int32_t sign) {
    return presence_list(floor, difficulty, stopper_category(sign));
}
std::vector<int32_t> floor_item_ids(int floor, int32_t difficulty) {
    return presence_list(floor, difficulty, drop_category_t::item);
}
std::vector<int32_t> floor_extra_ids(int floor, int32_t difficulty) {
    return presence_list(floor, difficulty, drop_category_t::extra);
}

drop_candidates_t floor_drop_candidates(int floor, int32_t difficulty) {
    return weighted_list(floor, difficulty, drop_category_t::trap);
}
drop_candidates_t drop_candidates(int floor, int32_t difficulty, int32_t sign) {
    return weighted_list(floor, difficulty, stopper_category(sign));
}
drop_candidates_t mode_drop_candidates(int floor, int32_t difficulty) {
    return weighted_list(floor, difficulty, drop_category_t::item);
}
drop_candidates_t extra_drop_candidates(int floor, int32_t difficulty) {
    return weighted_list(floor, difficulty, drop_category_t::extra);
}

// ---- names ----

std::u16string hex_id_text(int32_t id) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "0x%08x", unsigned(id));
    return drop_tables_ascii(buffer);
}

std::u16string drop_name(int32_t id) {
    drop_category_t category = drop_category(id);
    bool stopper = category == drop_category_t::stopper_zero ||
                   category == drop_category_t::stopper_negative ||
                   category == drop_category_t::stopper_positive;
    std::optional<std::u16string> text = data::battle_texts().text(1, stopper ? (id & 0xFFFFFF) : id);
    return text ? *text : hex_id_text(id);
}

std::u16string extra_name(int32_t id) {
    switch (id) {
    case -1:
        return u"seal";
    case 0:
        return u"none";
    case 1:
        return general_text(id, 265, 5);
    case 2:
        return u"weapon_not_use";
    case 19:
        return general_text(id, 266, 5);
    case 21:
        return general_text(id, 265, 10);
    case 22:
        return u"protect_not_use";
    case 39:
        return general_text(id, 266, 10);
    case 41:
        return general_text(id, 277, 1);
    default:
        break;
    }
    if (id >= 3 && id <= 9)
        return general_text(id, 267 + (id - 3), 5);
    if (id >= 23 && id <= 29)
        return general_text(id, 267 + (id - 23), 10);
    return hex_id_text(id);
}

} // namespace quillon::info
