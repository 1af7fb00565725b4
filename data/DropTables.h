// Drop tables: what a dungeon floor may hold (traps, stoppers, floor items, extra properties of found
// equipment), chosen by the dungeon style and the difficulty; presence lists, weighted candidate lists and
// display names of drop ids.
#pragma once

#include "data/MasterRows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::info {

// One drop row (36 bytes; the same layout in all nine drop tables).
class droppedinf_t : public row_view_t<36> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<droppedinf_t>;

    int16_t first_floor() const { return i16(4); }
    int16_t last_floor() const { return i16(6); }
    int32_t floor_step() const { return i32(8); }
    // Rate segment k (0, 1): {from, to, start, end}.
    int16_t segment_from(int k) const { return i16(16 + 8 * size_t(k)); }
    int16_t segment_to(int k) const { return i16(18 + 8 * size_t(k)); }
    int16_t segment_start(int k) const { return i16(20 + 8 * size_t(k)); }
    int16_t segment_end(int k) const { return i16(22 + 8 * size_t(k)); }
    uint8_t style_bits() const { return u8(32); }

    // Whether the row is present on floor x. A step of 0 means the first floor only.
    bool present_on(int floor) const;
};
static_assert(droppedinf_t::size == 36);

// The row kind of drop table `Kind` (index into drop_table_names); all share droppedinf_t's layout. The
// step after loading warns once per load about rows whose floor step is 0.
template <int Kind> class dropped_row_t : public droppedinf_t {
  public:
    using droppedinf_t::droppedinf_t;
    using fld_less = fld_detail::first_int32_less<dropped_row_t>;
    struct check_steps_t {
        void operator()(uint8_t* first, size_t count) const;
    };
};

enum drop_table_kind_t : int {
    drop_kaeraz1,
    drop_kaeraz2,
    drop_kodoku1,
    drop_nml_dungeon,
    drop_veryeasy,
    drop_easy,
    drop_normal,
    drop_hard,
    drop_nightmare,
    drop_table_kinds
};
extern const char16_t* const drop_table_names[drop_table_kinds];
// Writes one warning per row with floor step 0 (the presence test treats them as "first floor only").
void warn_zero_floor_steps(const uint8_t* first, size_t count, const char16_t* table);

template <int Kind> void dropped_row_t<Kind>::check_steps_t::operator()(uint8_t* first, size_t count) const {
    warn_zero_floor_steps(first, count, drop_table_names[Kind]);
}

using droppedinf_kaeraz1_t = dropped_row_t<drop_kaeraz1>;
using droppedinf_kaeraz2_t = dropped_row_t<drop_kaeraz2>;
using droppedinf_kodoku1_t = dropped_row_t<drop_kodoku1>;
using droppedinf_nml_dungeon_t = dropped_row_t<drop_nml_dungeon>;
using droppedinf_veryeasy_t = dropped_row_t<drop_veryeasy>;
using droppedinf_easy_t = dropped_row_t<drop_easy>;
using droppedinf_normal_t = dropped_row_t<drop_normal>;
using droppedinf_hard_t = dropped_row_t<drop_hard>;
using droppedinf_nightmare_t = dropped_row_t<drop_nightmare>;

// ---- the dungeon style state ----

struct dungeon_style_t {
    int32_t style = 0;     // 0 "Normal", 1 "Kaerazu", 2 "_rouge", 3 "Kodoku"
    int32_t maze_like = 0; // maze rank 0..3
    int32_t maze_param = 0;
    bool maze_flag = false;
    int32_t effective_maze_like = 0;
    bool style_set = true;
};
// The one global style state (window thread).
dungeon_style_t& dungeon_style();
void set_dungeon_style(int32_t style, int32_t maze_like, int32_t maze_param, bool maze_flag);
// The game-state reset's form: all zeros, style_set true.
void reset_dungeon_style();
std::u16string style_name(int32_t style);
// Whether a difficulty-table row applies under the current style state.
bool style_applies(uint8_t style_bits);

// ---- table selection ----

using drop_iterator = fld_detail::record_iterator<droppedinf_t>;

// The style table of the current style state.
drop_table_kind_t mode_dropped_kind();
drop_iterator mode_dropped_begin();
drop_iterator mode_dropped_end();
size_t mode_dropped_count();
std::optional<droppedinf_t> mode_dropped_row(int32_t id);

// The difficulty table: 0 normal, 1 and -1 easy, -2 and below very easy, 2 and above nightmare.
drop_table_kind_t difficulty_dropped_kind(int32_t difficulty);
drop_iterator difficulty_dropped_begin(int32_t difficulty);
drop_iterator difficulty_dropped_end(int32_t difficulty);
size_t difficulty_dropped_count(int32_t difficulty);
std::optional<droppedinf_t> difficulty_dropped_row(int32_t id, int32_t difficulty);
std::optional<droppedinf_t> easy_dropped_row(int32_t id);
size_t easy_dropped_count();

// Rows of one drop table by kind (loaded on first use).
drop_iterator dropped_begin(drop_table_kind_t kind);
drop_iterator dropped_end(drop_table_kind_t kind);
std::optional<droppedinf_t> dropped_row(drop_table_kind_t kind, int32_t id);

// ---- categories, rates and lists ----

enum class drop_category_t { none, extra, trap, stopper_zero, stopper_negative, stopper_positive, item };
drop_category_t drop_category(int32_t id);
// The stopper category a sign selects: negative 0x29, zero 0x26, positive 0x2A.
drop_category_t stopper_category(int32_t sign);

// The weight of a row on a floor (0 outside both rate segments).
double interpolated_rate(const droppedinf_t& row, int floor);

struct drop_candidate_t {
    double weight = 0;
    int32_t id = 0;
};
struct drop_candidates_t {
    std::vector<drop_candidate_t> entries;
    double total = 0;
};

// Presence lists: ids of one category present on the floor, difficulty rows first.
std::vector<int32_t> floor_drop_rows(int floor, int32_t difficulty);
std::vector<int32_t> floor_drop_rows_by_difficulty(int floor, int32_t difficulty, int32_t sign);
std::vector<int32_t> floor_item_ids(int floor, int32_t difficulty);
std::vector<int32_t> floor_extra_ids(int floor, int32_t difficulty);

// Weighted candidate lists: ids of one category with a positive rate on the floor.
drop_candidates_t floor_drop_candidates(int floor, int32_t difficulty);
drop_candidates_t drop_candidates(int floor, int32_t difficulty, int32_t sign);
drop_candidates_t mode_drop_candidates(int floor, int32_t difficulty);
drop_candidates_t extra_drop_candidates(int floor, int32_t difficulty);

// ---- names ----

// The battle text of the id (a stopper's by its low 24 bits), else its "0x%08x" form.
std::u16string drop_name(int32_t id);
// The display name of an extra property.
std::u16string extra_name(int32_t id);
std::u16string hex_id_text(int32_t id);

} // namespace quillon::info
