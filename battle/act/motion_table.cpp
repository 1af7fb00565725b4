#include "battle/act/motion_t.h"

#include "battle/act/blow_part.h"
#include "battle/act/body_parts.h"
#include "battle/act/mark_parts.h"
#include "battle/act/stage_parts.h"
#include "battle/act/step_parts.h"

#include "qlib/qdlDeserialize.h"
#include "qlib/qdlDiagnostics.h"
#include "platform/windows.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace quillon::battle::act {

namespace {

using data::tagged_value_t;

constexpr const char* kMotionTableSource = "battle/act/motion_table.cpp";

std::unique_ptr<motion_table_t> g_table;

std::array<part_maker_t, 32> default_makers() {
    std::array<part_maker_t, 32> table{};
    table[1] = &step_t::make;
    table[2] = &damage_t::make;
    table[3] = &se_t::make;
    table[4] = &hitmark_t::make;
    table[5] = &effect_t::make;
    table[9] = &shake_t::make;
    table[12] = &warp_t::make;
    table[14] = &user_move_t::make;
    table[15] = &voice_t::make;
    table[16] = &blow_t::make;
    table[17] = &singly_t::make;
    table[18] = &alpha_t::make;
    table[19] = &valets_flash_t::make;
    table[20] = &recipro_t::make;
    table[21] = &scale_t::make;
    table[22] = &end_regard_t::make;
    table[23] = &resume_music_t::make;
    table[24] = &dark_t::make;
    table[25] = &support_t::make;
    table[26] = &passive_anime_t::make;
    table[27] = &pause_bogey_t::make;
    table[28] = &rise_t::make;
    table[29] = &fall_t::make;
    table[30] = &toss_t::make;
    table[31] = &preload_t::make;
    return table;
}

std::array<part_maker_t, 32>& motion_table_makers() {
    static std::array<part_maker_t, 32> table = default_makers();
    return table;
}

unsigned tag_of(const tagged_value_t& v) {
    if (!v.is_scalar() || !v.tag() || !(v.tag() < v.limit()))
        return data::tag_none;
    return data::tag_code(*v.tag());
}

bool motion_table_is_number(const tagged_value_t& v) {
    const unsigned code = tag_of(v);
    return code == data::tag_int || code == data::tag_uint || code == data::tag_real;
}

// A key's number: its leading decimal digits after optional white space and sign (0 without digits),
// clamped to 32 bits as the tagged conversions clamp.
int32_t key_number(std::string_view key) {
    const std::string text(key);
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

int32_t element_int(const tagged_value_t& v, int32_t def) {
    if (!v.is_scalar())
        return def;
    const auto r = v.as_int();
    return r.valid ? r.value : def;
}

} // namespace

part_args_t::part_args_t(const tagged_value_t& entry, size_t first)
    : entry_(entry), at_(first), size_(entry.size()) {}

const tagged_value_t* part_args_t::next() {
    if (at_ >= size_)
        return nullptr;
    current_ = entry_.at(at_++);
    return current_.is_scalar() ? &current_ : nullptr;
}

int32_t part_args_t::integer(int32_t def) {
    const tagged_value_t* v = next();
    return v ? element_int(*v, def) : def;
}

double part_args_t::real(double def) {
    const tagged_value_t* v = next();
    if (!v)
        return def;
    const auto r = data::to_double(v->tag(), v->limit(), v->pool());
    return r.valid ? r.value : def;
}

float part_args_t::single(float def) {
    const tagged_value_t* v = next();
    if (!v)
        return def;
    const auto r = data::to_float(v->tag(), v->limit(), v->pool());
    return r.valid ? r.value : def;
}

bool part_args_t::boolean(bool def) {
    const tagged_value_t* v = next();
    return v ? v->as_bool_or(def) : def;
}

basic_string_t<char> part_args_t::text() {
    const tagged_value_t* v = next();
    if (!v)
        return {};
    auto r = v->as_string();
    return r.valid ? r.value : basic_string_t<char>();
}

part_maker_t& part_maker(uint32_t kind) {
    static part_maker_t none = nullptr;
    if (kind >= motion_table_makers().size()) {
        none = nullptr;
        return none;
    }
    return motion_table_makers()[kind];
}

void make_part(uint32_t kind, part_args_t& args, uint32_t code, motion_t& motion, motion_t::track_t& track,
               uint32_t anchor, double offset) {
    const part_maker_t maker = kind < motion_table_makers().size() ? motion_table_makers()[kind] : nullptr;
    if (!maker)
        return;
    std::shared_ptr<part_t> part = maker(args, code);
    if (!part)
        return;
    motion.has_timing_part = motion.has_timing_part || part->holds_timing();
    motion.has_damage_part = motion.has_damage_part || part->is_damage();
    motion.has_valets_flash_part = motion.has_valets_flash_part || part->is_valets_flash();
    track[anchor][offset].push_back(std::move(part));
}

void read_motion(const tagged_value_t& array, motion_t& motion) {
    const size_t size = array.size();
    size_t i = 0;
    if (i < size && motion_table_is_number(array.at(i)))
        motion.number = element_int(array.at(i++), 0);
    if (i < size) {
        const tagged_value_t slot = array.at(i);
        if (tag_of(slot) != data::tag_null) {
            auto name = slot.as_string();
            motion.name = name.valid ? name.value : basic_string_t<char>();
            ++i;
        }
    }
    uint32_t anchor = 0x100;
    double offset = 0.0;
    for (; i < size; ++i) {
        const tagged_value_t entry = array.at(i);
        if (!entry.is_array() || entry.size() == 0)
            continue;
        const uint32_t code = uint32_t(element_int(entry.at(0), 0));
        if (code & 0x1F00) {
            anchor = code & 0x1F00;
            const tagged_value_t at = entry.at(1);
            offset = at.is_scalar() ? at.as_double_or(0.0) : 0.0;
            continue;
        }
        const uint32_t conditions = code & 0x0FFF0000;
        if ((code & 0xFF) == 0x80) {
            motion.end_anchor = anchor;
            motion.end_time = offset;
            motion.end_flags = int32_t(conditions);
            continue;
        }
        const uint32_t kind = code & 0xFF;
        // One part per count track the entry names; otherwise one in the moved, stayed or always track.
        const std::pair<uint32_t, motion_t::track_t*> count_tracks[] = {
            {0x10000, &motion.multi}, {0x4000000, &motion.some}, {0x20000, &motion.none}};
        bool filed = false;
        for (const auto& [bit, track] : count_tracks)
            if (code & bit) {
                part_args_t args(entry, 1);
                make_part(kind, args, code, motion, *track, anchor, offset);
                filed = true;
            }
        if (filed)
            continue;
        motion_t::track_t& track = (code & 0x80000)    ? motion.moved
                                   : (code & 0x100000) ? motion.stayed
                                                       : motion.always;
        part_args_t args(entry, 1);
        make_part(kind, args, code, motion, track, anchor, offset);
    }
}

bool read_motion_table(const uint8_t* bytes, size_t size, motion_table_t& table) {
    if (!bytes || size == 0)
        return false;
    const uint8_t* cursor = bytes;
    data::tagged_document_t document = data::deserialize(cursor, bytes + size, false);
    const tagged_value_t root = document.root();
    if (!root.is_object())
        return false;
    for (const tagged_value_t motion_member : root) {
        if (!motion_member.is_object())
            continue;
        const int32_t motion_id = key_number(motion_member.key());
        for (const tagged_value_t type_member : motion_member) {
            if (!type_member.is_array() || type_member.size() == 0)
                continue;
            read_motion(type_member, table[{motion_id, key_number(type_member.key())}]);
        }
    }
    return true;
}

const motion_table_t& load_motion_table() {
    if (g_table)
        return *g_table;
    g_table = std::make_unique<motion_table_t>();
    size_t size = 0;
    HLOCAL block = data::read_data_file(u"btMotion", size);
    if (!block || size == 0) {
        if (block)
            LocalFree(block);
        data::report_error(kMotionTableSource, __LINE__, u"can't load. btMotion: no action motions are read");
        return *g_table;
    }
    if (!read_motion_table(static_cast<const uint8_t*>(block), size, *g_table))
        data::report_error(kMotionTableSource, __LINE__,
                           u"can't deserialize. btMotion: its root is not an object");
    LocalFree(block);
    return *g_table;
}

const motion_t* find_motion(int32_t motion_id, int32_t unit_type) {
    const motion_table_t& table = load_motion_table();
    if (unit_type != 0) {
        auto found = table.find({motion_id, unit_type});
        if (found != table.end())
            return &found->second;
    }
    auto found = table.find({motion_id, 0});
    return found != table.end() ? &found->second : nullptr;
}

void free_motion_table() {
    g_table.reset();
}

} // namespace quillon::battle::act
