#include "battle/state/dungeon_roles.h"

#include "data/StatusRecords.h"
#include "qlib/Xorshift.h"

#include <memory>

namespace quillon::battle::logic {

double life_bonus() {
    data::dungeon_section_t* section = data::dungeon_if_present();
    return section ? section->get().value8 : 0.0;
}

int32_t tp_bonus() {
    data::dungeon_section_t* section = data::dungeon_if_present();
    return section ? section->get().after_value8[1] : 0;
}

void clear_floor_summons() {
    data::dungeon_t& record = data::dungeon().edit();
    record.byte_b = 0;
    record.after_byte_b[1] = 0;
}

bool valet_summoned() {
    return data::dungeon().get().byte_b != 0;
}

void set_valet_summoned(bool on) {
    data::dungeon().edit().byte_b = on ? 1 : 0;
}

int32_t ring_summon_count() {
    return data::dungeon().get().after_byte_b[1];
}

void count_ring_summon() {
    data::dungeon_t& record = data::dungeon().edit();
    if (record.after_byte_b[1] < INT32_MAX)
        ++record.after_byte_b[1];
    record.byte_b = 0;
}

const formation_places_t& formation_places() {
    return data::dungeon().get().marks;
}

void remember_formation_places(formation_places_t places) {
    data::dungeon().edit().marks = std::move(places);
}

bool formation_flag() {
    return data::dungeon().get().after_marks != 0;
}

void set_formation_flag() {
    data::dungeon().edit().after_marks = 1;
}

void clear_formation() {
    data::dungeon_t& d = data::dungeon().edit();
    d.marks.clear();
    d.after_marks = 0;
}

void clear_per_turn_list() {
    const data::dungeon_t& d = data::dungeon().get();
    if (!d.per_turn_flag && d.per_turn.empty())
        return;
    data::dungeon_t& e = data::dungeon().edit();
    e.per_turn.clear();
    e.per_turn_count = 0;
    e.per_turn_flag = 0;
}

void remember_form_serial(int32_t serial) {
    data::dungeon().edit().after_byte_b[0] = serial;
}

int32_t form_serial() {
    return data::dungeon().get().after_byte_b[0];
}

uint8_t entry_voice_byte() {
    return data::dungeon().get().byte_c;
}

void set_passive_14_counter(int32_t value) {
    data::dungeon().edit().after_seed24 = value;
}

int32_t passive_14_counter() {
    return data::dungeon().get().after_seed24;
}

void set_reveal_flags(uint32_t flags) {
    data::dungeon_t& record = data::dungeon().edit();
    for (int k = 0; k < 4; ++k)
        record.byte_flags[k] = uint8_t(flags >> (8 * k));
}

uint32_t reveal_flags() {
    const data::dungeon_t& record = data::dungeon().get();
    return uint32_t(record.byte_flags[0]) | uint32_t(record.byte_flags[1]) << 8 |
           uint32_t(record.byte_flags[2]) << 16 | uint32_t(record.byte_flags[3]) << 24;
}

std::optional<pending_arrival_t> take_pending_arrival() {
    data::dungeon_section_t* section = data::dungeon_if_present();
    if (!section || !section->get().block)
        return std::nullopt;
    const std::unique_ptr<std::array<int32_t, 8>> record = std::move(section->edit().block);
    const std::array<int32_t, 8>& b = *record;
    return pending_arrival_t{b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]};
}

int32_t remembered_arrival_value() {
    return data::dungeon().get().after_seed25;
}

void remember_arrival_value(int32_t value) {
    data::dungeon().edit().after_seed25 = value;
}

bool take_arrival_speech_flag() {
    if (!data::dungeon().get().flag_a)
        return false;
    data::dungeon().edit().flag_a = 0;
    return true;
}

bool dungeon_chance(double p) {
    if (!(p > 0.0))
        return false;
    data::dungeon_t& record = data::dungeon().edit();
    return Xorshift::bernoulli32(record.seed[chance_seed], p);
}

std::optional<std::array<int32_t, 8>> take_pending_valet_call() {
    data::dungeon_section_t* section = data::dungeon_if_present();
    if (!section || !section->get().block)
        return std::nullopt;
    std::unique_ptr<std::array<int32_t, 8>> call = std::move(section->edit().block);
    return *call;
}

Xorshift::xorshift_t<32>& effect_stream(int32_t seed, bool second) {
    return data::dungeon().edit().seed[seed + (second ? 1 : 0)];
}

void step_stream_once(Xorshift::xorshift_t<32>& stream, const uint8_t* effect_row) {
    if (!effect_row || !(effect_row[84] & 0x80))
        stream.discard(1);
}

} // namespace quillon::battle::logic
