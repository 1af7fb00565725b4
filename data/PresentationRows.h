// Row kinds of the master-data tables that belong to the presentation layers and the battle field. Only
// the record size and the id order are fixed here; each owner adds its field readers (and btField its
// pre-sort step) to its row kind when it is built. The widgets' picture tables, "btImage" and "btChCode",
// are the shell's (app/ImageTables.h).
#pragma once

#include "app/ImageTables.h"
#include "data/MasterRows.h"

#include <string>
#include <string_view>

namespace quillon {

namespace Interface {
// "btActor": one battle actor's look by race.
class actorinf_t : public info::row_view_t<132> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<actorinf_t>;

    int32_t race() const { return i32(0); }
    int32_t kind() const { return i32(4); } // 'E', 'M' or 'S'
    int32_t sprite_no() const { return i32(8); }
    // The texts in the thread's code page, read inside their fields (a field may fill up without a zero).
    std::string model_name() const { return text(12, 32); }
    std::string standing_motion() const { return text(44, 12); }
    float folder_sign() const { return f32(56); }
    float effect_param() const { return f32(60); }
    float scale() const { return f32(64); }
    float shadow_size() const { return f32(68); }
    float centre_height() const { return f32(72); }
    float depth() const { return f32(76); }
    float hover() const { return f32(80); }
    float width() const { return f32(84); }
    float height() const { return f32(88); }
    float hug_offset(size_t i) const { return i < 5 ? f32(92 + 4 * i) : 0.0f; }
    float portrait_offset(size_t i) const { return i < 2 ? f32(112 + 4 * i) : 0.0f; }
    float portrait_scale() const { return f32(120); }
    float popup_scale() const { return f32(124); }
    uint8_t flags() const { return u8(128); }
    uint8_t flags2() const { return u8(129); }

  private:
    std::string text(size_t at, size_t bytes) const {
        const char* p = reinterpret_cast<const char*>(p_ + at);
        size_t n = 0;
        while (n < bytes && p[n])
            ++n;
        return std::string(p, n);
    }
};
// "btSingly": a one-shot effect placed on a unit's body. A NaN float is a field not given.
class singlyinf_t : public info::row_view_t<32> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<singlyinf_t>;

    int32_t effect() const { return i32(4); }
    float height() const { return f32(8); }
    float fixed_size() const { return f32(12); }    // the field `size` (a row kind's `size` is its length)
    float height_factor() const { return f32(16); } // in units of the body height
    float size_factor() const { return f32(20); }   // in units of the body width
    float camera_offset() const { return f32(24); }
    uint32_t flags() const { return u32(28); } // bit 0: silent pass; bit 1: half-volume pass
};
// "btEffect": an effect spawned once per (origin, target) pair of a unit's action.
class effectinf_t : public info::row_view_t<92> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<effectinf_t>;

    int32_t effect() const { return i32(4); }
    uint8_t flags0() const { return u8(8); }
    uint8_t flags1() const { return u8(9); }
    uint8_t flags2() const { return u8(10); }
    float scale() const { return f32(12); }
    float height_offset() const { return f32(16); }
    float from_angle() const { return f32(20); }
    float from_radius() const { return f32(24); } // cells
    float from_height() const { return f32(28); } // cells
    float to_angle() const { return f32(36); }
    float to_radius() const { return f32(40); }
    float to_height() const { return f32(44); }
    float param_a() const { return f32(52); }
    float param_b() const { return f32(56); }
    // Four times in seconds (0 to 3); 0 outside them.
    double times(size_t i) const { return i < 4 ? f64(60 + 8 * i) : 0.0; }
};
} // namespace Interface

namespace stratum {
// "btField": the field sets, ordered by name (byte-wise, stable). Loading upper-cases the names and gives the
// row of id 0x2DFFFFFF the name ":".
class fieldinf_t : public info::row_view_t<44> {
  public:
    using row_view_t::row_view_t;
    static constexpr size_t name_size = 16;
    static constexpr int32_t colon_id = 0x2DFFFFFF;
    // The name as far as its terminator (at most 16 characters).
    std::string_view name() const {
        const char* text = reinterpret_cast<const char*>(p_ + 4);
        size_t n = 0;
        while (n < name_size && text[n] != 0)
            ++n;
        return {text, n};
    }
    // The 8-byte value (NaN: unset, the default entry's value applies).
    double value() const { return f64(20); }
    int32_t value_word(int k) const { return i32(28 + 4 * size_t(k)); }
    uint32_t flags() const { return u32(40); }

    struct name_less {
        static std::string_view key_of(const fieldinf_t& r) { return r.name(); }
        static std::string_view key_of(std::string_view name) { return name; }
        template <class A, class B> bool operator()(const A& a, const B& b) const {
            return key_of(a).compare(key_of(b)) < 0;
        }
    };
    using fld_less = name_less;
    // Upper-cases every name (ASCII letters) and names the row of id 0x2DFFFFFF ":".
    struct presort_t {
        void operator()(uint8_t* first, size_t count) const;
    };
};
// "btRoom": the parameters of a random floor, ordered by their key read unsigned (a stable order, so rows
// with one key keep their file order).
class roominf_t : public info::row_view_t<68> {
  public:
    using row_view_t::row_view_t;
    struct key_less {
        static uint32_t key_of(const roominf_t& r) { return r.key(); }
        static uint32_t key_of(uint32_t key) { return key; }
        template <class A, class B> bool operator()(const A& a, const B& b) const {
            return key_of(a) < key_of(b);
        }
    };
    using fld_less = key_less;

    uint32_t key() const { return u32(0); }
    // Field k (0..16) as a signed word.
    int32_t field(int k) const { return i32(4 * size_t(k)); }
    // The block layout: columns and rows, least and greatest rectangle size in blocks, rectangle count.
    int32_t block_columns() const { return field(1); }
    int32_t block_rows() const { return field(2); }
    int32_t min_rect_width() const { return field(3); }
    int32_t min_rect_height() const { return field(4); }
    int32_t max_rect_width() const { return field(5); }
    int32_t max_rect_height() const { return field(6); }
    int32_t rect_count_low() const { return field(7); }
    int32_t rect_count_high() const { return field(8); }
    // The cells: least and greatest block size, least room size.
    int32_t min_block_width() const { return field(9); }
    int32_t min_block_height() const { return field(10); }
    int32_t max_block_width() const { return field(11); }
    int32_t max_block_height() const { return field(12); }
    int32_t min_room_width() const { return field(13); }
    int32_t min_room_height() const { return field(14); }
    // The size of a floor of one room.
    int32_t one_room_width() const { return field(15); }
    int32_t one_room_height() const { return field(16); }
};
} // namespace stratum

static_assert(Interface::actorinf_t::size == 132 && Interface::singlyinf_t::size == 32);
static_assert(Interface::effectinf_t::size == 92 && stratum::fieldinf_t::size == 44);
static_assert(stratum::roominf_t::size == 68);

} // namespace quillon
