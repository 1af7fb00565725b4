// Row kinds of the game's master-data tables: views over one fixed-size record each, reading its fields
// at their byte offsets (little-endian, never by casting the record).
#pragma once

#include "qlib/qdlFLD.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon::info {

// A read-only view over one record of N bytes.
template <size_t N> class row_view_t {
  public:
    static constexpr size_t size = N;
    explicit row_view_t(const uint8_t* record) : p_(record) {}
    const uint8_t* data() const { return p_; }
    // The signed 32-bit word at byte 0: the id of every row kind ordered by id.
    int32_t id() const { return i32(0); }

    uint8_t u8(size_t at) const { return p_[at]; }
    int8_t i8(size_t at) const { return int8_t(p_[at]); }
    int16_t i16(size_t at) const { return fld_detail::le_i16(p_ + at); }
    uint16_t u16(size_t at) const { return fld_detail::le_u16(p_ + at); }
    int32_t i32(size_t at) const { return fld_detail::le_i32(p_ + at); }
    uint32_t u32(size_t at) const { return fld_detail::le_u32(p_ + at); }
    float f32(size_t at) const { return fld_detail::le_f32(p_ + at); }
    double f64(size_t at) const { return fld_detail::le_f64(p_ + at); }
    bool bit(size_t at, int k) const { return (p_[at] >> k) & 1; }

  protected:
    const uint8_t* p_;
};

// Writes 0, 1, 2, ... into the 32-bit field at `Offset` of each record, in file order.
template <size_t RowSize, size_t Offset> struct record_order_writer_t {
    void operator()(uint8_t* first, size_t count) const {
        for (size_t i = 0; i < count; ++i)
            put_le_i32(first + i * RowSize + Offset, int32_t(i));
    }
};

// A skill slot (12 bytes inside master and deviltry rows): skill id (0 = empty), level window, and a rate
// that only deviltry rows use.
class skill_slot_t : public row_view_t<12> {
  public:
    using row_view_t::row_view_t;
    int32_t skill_id() const { return i32(0); }
    int16_t from_level() const { return i16(4); }
    int16_t to_level() const { return i16(6); }
    float rate() const { return f32(8); }
    // A from level of this value opens the slot by youriki rank (the to level is then the rank).
    static constexpr int16_t by_rank = 32767;
};

// "btUnit": one row per unit kind and per item kind.
class unitinf_t : public row_view_t<76> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<unitinf_t>;
    using recorde_order_t = record_order_writer_t<76, 64>;

    int32_t group() const { return i32(8); }
    int32_t type() const { return i32(12); }
    int32_t placement_word() const { return i32(16); }
    uint32_t equip_class_bits() const { return u32(20); }
    int32_t stack_limit() const { return i32(24); }
    // Type 7: the weapon's class bits (bit 4 makes stat 3 the main stat).
    int32_t weapon_class() const { return i32(24); }
    int32_t initial_count() const { return i32(28); }
    int32_t use_kind() const { return i32(32); }
    // Type 1 rows: the valet's minimum level (it overlaps the use kind of item rows).
    int8_t base_level() const { return i8(33); }
    int32_t use_parameter() const { return i32(36); }
    int32_t grow_id() const { return i32(40); }
    uint32_t bonus_descriptor() const { return u32(40); }
    // Unit rows: stat k (0..3) at level 1.
    float base_stat(int k) const { return f32(44 + 4 * size_t(k)); }
    // Item rows: the main-stat value (also the level offset of types 6, 7, 8).
    float main_value() const { return f32(44); }
    // Item rows: bonus value k (0..3).
    float bonus_value(int k) const { return f32(48 + 4 * size_t(k)); }
    int32_t record_order() const { return i32(64); }
    uint8_t item_flags() const { return u8(68); }
    uint8_t item_flags2() const { return u8(69); }
    uint8_t flags70() const { return u8(70); }
    uint8_t flags71() const { return u8(71); }
    uint8_t flags72() const { return u8(72); }
    uint8_t unit_flags() const { return u8(73); }
    uint8_t flags74() const { return u8(74); }

    bool identified_by_default() const { return bit(68, 0); }
    bool cursed() const { return bit(68, 2); }
    bool two_append_slots() const { return bit(68, 3); }
    bool guaranteed_append() const { return bit(69, 1); }
    bool counts_unidentified() const { return bit(71, 7); }
    bool suppresses_extra_passive() const { return bit(72, 2); }
    bool transient() const { return bit(73, 2); }
    bool storable() const { return bit(74, 2); }

    bool is_stackable() const { return type() == 6 || type() == 10 || type() == 11; }
    bool is_equipment() const { return type() >= 7 && type() <= 9; }
    bool is_type_6_10_11() const { return is_stackable(); }
    bool is_type_6_or_unmarked_7() const { return type() == 6 || (type() == 7 && !bit(24, 4)); }
    // The item category 1..13 shown by the item screens.
    int32_t category() const;
    // Skill-target filters: an item row of type 6 to 10 in group 0x21000060, 0x21000061 or 0x21000063.
    bool is_group_60() const { return is_item_of_group(0x21000060); }
    bool is_group_61() const { return is_item_of_group(0x21000061); }
    bool is_group_63() const { return is_item_of_group(0x21000063); }

  private:
    bool is_item_of_group(int32_t g) const { return type() >= 6 && type() <= 10 && group() == g; }
};

// "btSkill": one or more rows per skill id, kept in file order within the id.
class skillinf_t : public row_view_t<88> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<skillinf_t>;
    using recorde_order_t = record_order_writer_t<88, 24>;

    // The two signed cost bytes (bytes 4 and 5) the battle charges.
    int8_t cost_byte(int k) const { return i8(4 + size_t(k)); }
    // The cost inside a deviltry set.
    int16_t cost() const { return i16(6); }
    int32_t record_order() const { return i32(24); }
    int32_t kind() const { return i32(28); }
    int32_t parameter(int k) const { return i32(32 + 4 * size_t(k)); }
    uint8_t flags78() const { return u8(78); }
    uint8_t skill_flags() const { return u8(80); }
    // Flag bytes 81..87.
    uint8_t flag_byte(size_t at) const { return u8(at); }
    // Listed after every other skill of a deviltry set.
    bool listed_last() const { return bit(80, 5); }
    bool is_harmful() const;
};

// "btPassive": several rows per source id.
class passiveinf_t : public row_view_t<48> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<passiveinf_t>;

    int32_t source_id() const { return i32(0); }
    int32_t passive_id() const { return i32(4); }
    int32_t condition_word() const { return i32(8); }
    int32_t kind() const { return i32(12); }
    int32_t target() const { return i32(16); }
    float add_value() const { return f32(32); }
    float multiply_value() const { return f32(36); }
    uint32_t flag_word() const { return u32(44); }
    bool shared_with_party() const { return (flag_word() >> 1) & 1; }
    bool condition_negated() const { return (flag_word() >> 2) & 1; }
};

// "btCondition".
class conditioninf_t : public row_view_t<54> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<conditioninf_t>;

    int32_t compared_word() const { return i32(16); }
    uint32_t flag_word() const { return u32(44); }
    uint8_t flags50() const { return u8(50); }
    uint8_t flags51() const { return u8(51); }
    uint8_t flags52() const { return u8(52); }
    bool kept_when_protected() const { return bit(50, 2); }
    bool never_wears_off() const { return bit(50, 5); }
    bool movable() const { return bit(50, 6); }
    bool harmful() const { return bit(51, 0); }
    bool reported_on_wear_off() const { return bit(52, 2); }
    // The condition that wearing never halves.
    static constexpr int32_t unhalved_id = 0x24000004;
};

// "btGrow": growth rates and per-level increments of the four stats.
class growinf_t : public row_view_t<72> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<growinf_t>;
    double rate(int k) const { return f64(8 + 8 * size_t(k)); }
    double increment(int k) const { return f64(40 + 8 * size_t(k)); }
};

// "btLevel", kept in file order: row n belongs to level n.
class levelinf_t : public row_view_t<12> {
  public:
    using row_view_t::row_view_t;
    // What the battle's level-difference computation adds for a difference of n.
    double difference_value() const { return f64(0); }
    // Total experience needed for the level; 2147483647 marks a level that cannot be reached.
    int32_t experience() const { return i32(8); }
};

// "btMaster": the skills a unit's master teaches, in ten slots.
class masterinf_t : public row_view_t<128> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<masterinf_t>;
    static constexpr int slot_count = 10;
    int32_t unit_id() const { return i32(0); }
    skill_slot_t slot(int k) const { return skill_slot_t(p_ + 8 + 12 * size_t(k)); }
};

// "btDifficulty".
class difficultyinf_t : public row_view_t<196> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<difficultyinf_t>;
    float factor(int k) const { return f32(12 + 4 * size_t(k)); }
    // Step table 0 (bytes 28-51) or 1 (bytes 52-75): six {int16 threshold, int16 value} entries.
    const uint8_t* step_table(int k) const { return p_ + (k ? 52 : 28); }
    uint16_t packed_short(int k) const { return u16(76 + 6 * size_t(k)); }
    uint32_t packed_word(int k) const { return u32(78 + 6 * size_t(k)); }
    float last_factor() const { return f32(188); }
    uint8_t flags() const { return u8(192); }
};

// "btMaze": declared, read by nothing.
class mazeinf_t : public row_view_t<136> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<mazeinf_t>;
};

// "btCapture".
class captureinf_t : public row_view_t<32> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<captureinf_t>;
    int32_t yields() const { return i32(4); }
    float rate() const { return f32(28); }
};

// "btDeviltry": the skills a deviltry value opens.
class deviltryinf_t : public row_view_t<28> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<deviltryinf_t>;
    int32_t skill_id() const { return i32(0); }
    uint16_t threshold() const { return u16(6); }
    uint16_t battle_value() const { return u16(8); }
    uint16_t second_threshold() const { return u16(10); }
    int32_t completion_marker() const { return i32(12); }
    skill_slot_t slot() const { return skill_slot_t(p_ + 16); }
};

// "btShop" and "btExchange": several rows per shop, four item ids each (0 = empty).
class shopinf_t : public row_view_t<20> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<shopinf_t>;
    int32_t item(int k) const { return i32(4 + 4 * size_t(k)); }
};
class exchangeinf_t : public row_view_t<20> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<exchangeinf_t>;
    int32_t item(int k) const { return i32(4 + 4 * size_t(k)); }
};

// "btRemover".
class removerinf_t : public row_view_t<8> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<removerinf_t>;
    int32_t value() const { return i32(4); }
};

// "btRaceNo": ordered by the unsigned 64-bit key of bytes 0-7 (kind word low, unit id high).
class racenoinf_t : public row_view_t<12> {
  public:
    using row_view_t::row_view_t;
    uint32_t kind_word() const { return u32(0); }
    uint32_t unit_id() const { return u32(4); }
    uint64_t key() const { return fld_detail::le_u64(p_); }
    int32_t value() const { return i32(8); }
    static constexpr uint32_t race_kind = 0x20020;
    static uint64_t make_key(uint32_t unit, uint32_t kind) { return (uint64_t(unit) << 32) | kind; }

    struct fld_less {
        static uint64_t key_of(const racenoinf_t& r) { return r.key(); }
        static uint64_t key_of(uint64_t key) { return key; }
        template <class A, class B> bool operator()(const A& a, const B& b) const {
            return key_of(a) < key_of(b);
        }
    };
};

// "btExpansion", kept in file order: row n is the price of storage expansion step n.
class expansioninf_t : public row_view_t<4> {
  public:
    using row_view_t::row_view_t;
    int32_t price() const { return i32(0); }
};

// The floor table "btFloorVelmorra": one row per floor of a stage.
class floorinf_t : public row_view_t<160> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<floorinf_t>;

    // id() is the serial (the table's key); the second value is copied into game variable 18 on entering
    // the floor.
    int32_t floor_level() const { return i32(4); }
    int32_t stage_id() const { return i32(8); }
    // The floor word: bits 0-15 the floor number, 16-23 the floor type (kind), 24-31 its flags.
    uint32_t floor_word() const { return u32(12); }
    uint16_t floor_number() const { return u16(12); }
    uint8_t floor_kind() const { return u8(14); }
    uint8_t floor_flags() const { return u8(15); }
    // The layout value: a floor number for the floor builder, or the room extents x (low half) and z.
    int32_t layout_value() const { return i32(16); }
    int16_t layout_x() const { return i16(16); }
    int16_t layout_z() const { return i16(18); }
    // The field set's name (16 bytes, zero-terminated unless all 16 are used).
    std::string field_set_name() const {
        const char* p = reinterpret_cast<const char*>(data()) + 20;
        size_t n = 0;
        while (n < 16 && p[n])
            ++n;
        return std::string(p, n);
    }
    int16_t weapon_level_low() const { return i16(36); }
    int16_t weapon_level_high() const { return i16(38); }
    int16_t armour_level_low() const { return i16(40); }
    int16_t armour_level_high() const { return i16(42); }
    // Turns between reinforcement checks (0 or less: none) and the range of the population cap.
    int16_t reinforce_interval() const { return i16(88); }
    int8_t reinforce_min() const { return int8_t(u8(90)); }
    int8_t reinforce_max() const { return int8_t(u8(91)); }
    static constexpr int weight_count = 16;
    float weight(int k) const { return f32(92 + 4 * size_t(k)); }
    uint8_t flags() const { return u8(156); }

    // Caps one weight index of the flagged rows from configuration entries 98-100 and spreads the excess
    // over the other positive weights.
    struct modify_t {
        void operator()(uint8_t* first, size_t count) const;
    };
};

static_assert(unitinf_t::size == 76 && skillinf_t::size == 88 && passiveinf_t::size == 48);
static_assert(conditioninf_t::size == 54 && growinf_t::size == 72 && levelinf_t::size == 12);
static_assert(masterinf_t::size == 128 && difficultyinf_t::size == 196 && mazeinf_t::size == 136);
static_assert(captureinf_t::size == 32 && deviltryinf_t::size == 28 && shopinf_t::size == 20);
static_assert(exchangeinf_t::size == 20 && removerinf_t::size == 8 && racenoinf_t::size == 12);
static_assert(expansioninf_t::size == 4 && floorinf_t::size == 160 && skill_slot_t::size == 12);

} // namespace quillon::info
