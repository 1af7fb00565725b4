#include "data/StatusRecords.h"

#include "data/GameState.h"
#include "data/SectionCodecs.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <bit>

namespace quillon::data {

namespace {

std::unique_ptr<status_section_t> status_holder;
std::unique_ptr<dungeon_section_t> dungeon_holder;
std::unique_ptr<dung2_t> dung2_record;

void reset_status(status_t& s) {
    s.reset();
}

void rebuild_dungeon(dungeon_t& d) {
    d.build(dungeon_seed_t::current());
}

} // namespace

valet_state_t::valet_state_t() : section_t<valet_state_value_t>("valet") {
    attach_valet_state_codec(*this);
}

int32_t status_t::capped_limit() const {
    int32_t cap = std::max(0, btConfig::get_int_or(3, 1));
    return std::clamp(tp, 0, cap);
}

void status_t::reset() {
    hp = DBL_MAX;
    mp = 0x7FFFFFFF;
    tp = 0x7FFFFFFF;
    carried = 0;
    conditions.clear();
    valet_states.clear();
    cache_a = 0;
    cache_b = -1;
    cache_c = 0;
}

valet_state_t& status_t::valet_state(int32_t valet) {
    return valet_states.try_emplace(valet).first->second;
}

uint32_t dungeon_seed_t::draw() {
    s[0] = std::rotl(s[0] - 1, 1);
    s[1] = s[1] + 1;
    s[2] = s[2] - 1;
    s[3] = std::rotr(s[3] + 1, 1);
    if (s[0] == 0 && (s[0] = s[3] ^ s[2] ^ s[1]) == 0)
        s[0] = 123456789u;
    if (s[1] == 0 && (s[1] = s[2] ^ s[3] ^ s[0]) == 0)
        s[1] = 362436069u;
    if (s[2] == 0 && (s[2] = s[3] ^ s[1] ^ s[0]) == 0)
        s[2] = 521288629u;
    if (s[3] == 0 && (s[3] = s[2] ^ s[1] ^ s[0]) == 0)
        s[3] = 88675123u;
    return s[0];
}

dungeon_seed_t dungeon_seed_t::current() {
    return {
        {uint32_t(ivalue_at(8)), uint32_t(ivalue_at(9)), uint32_t(ivalue_at(10)), uint32_t(ivalue_at(11))}};
}

void dungeon_t::build(dungeon_seed_t generator) {
    first = 0;
    counter = 4;
    identified.set_empty();
    identified.bytes.clear();
    flag_a = 1;
    std::fill(std::begin(after_seed17), std::end(after_seed17), 0);
    cell[0] = cell[1] = INT32_MIN;
    flag_b = 1;
    marks.clear();
    after_marks = 0;
    after_seed24 = 0;
    after_seed25 = 0;
    byte_b = 0;
    after_byte_b[0] = after_byte_b[1] = 0;
    block.reset();
    value8 = 0;
    after_value8[0] = after_value8[1] = 0;
    byte_c = 0;
    std::fill(std::begin(byte_flags), std::end(byte_flags), 0);
    per_turn.clear();
    per_turn_count = 0;
    per_turn_flag = 0;
    // The fixed values between the seeds take no draws: seeds 1 to 29 are drawn in field order.
    for (int k = 1; k <= seed_count; ++k)
        seed[k].x = generator.draw();
}

std::unique_ptr<reserve_t<0>> make_reserve(int32_t kind) {
    switch (kind) {
    case 1:
        return std::make_unique<reserve_t<1>>();
    case 2:
        return std::make_unique<reserve_t<2>>();
    case 3:
        return std::make_unique<reserve_t<3>>();
    default:
        return nullptr;
    }
}

status_section_t::status_section_t() : section_t<status_t>("status", &reset_status) {
    attach_status_codec(*this);
}

dungeon_section_t::dungeon_section_t() : section_t<dungeon_t>("dungeon", &rebuild_dungeon) {
    attach_identified_codec(value.identified);
    attach_dungeon_codec(*this);
}

status_section_t& status() {
    if (!status_holder)
        status_holder = std::make_unique<status_section_t>();
    return *status_holder;
}

dungeon_section_t& dungeon() {
    if (!dungeon_holder) {
        auto holder = std::make_unique<dungeon_section_t>();
        holder->value.build(dungeon_seed_t::current());
        dungeon_holder = std::move(holder);
    }
    return *dungeon_holder;
}

dung2_t& dung2() {
    if (!dung2_record)
        dung2_record = std::make_unique<dung2_t>();
    return *dung2_record;
}

status_section_t* status_if_present() {
    return status_holder.get();
}
dungeon_section_t* dungeon_if_present() {
    return dungeon_holder.get();
}
dung2_t* dung2_if_present() {
    return dung2_record.get();
}

void install_status(std::unique_ptr<status_section_t> holder) {
    status_holder = std::move(holder);
}
void install_dungeon(std::unique_ptr<dungeon_section_t> holder) {
    dungeon_holder = std::move(holder);
}
void install_dung2(std::unique_ptr<dung2_t> record) {
    dung2_record = std::move(record);
}

} // namespace quillon::data
