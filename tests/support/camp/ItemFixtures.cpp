#include "tests/support/camp/ItemFixtures.h"

#include "platform/win32/byteorder.h"
#include "tests/support/qlib/DataFixtures.h"

#include <cstring>

namespace camptest {

using namespace quillon;

const uint8_t* item_rows_t::row(const row_spec_t& spec) {
    std::array<uint8_t, 76>& r = rows_.emplace_back();
    r.fill(0);
    put_le_i32(r.data() + 0, spec.id);
    put_le_i32(r.data() + 8, spec.group);
    put_le_i32(r.data() + 12, spec.type);
    put_le_u32(r.data() + 20, spec.price_word);
    put_le_i32(r.data() + 24, spec.weapon_class);
    put_le_i32(r.data() + 32, spec.use_kind);
    put_le_i32(r.data() + 64, spec.order);
    r[68] = spec.flags68;
    r[73] = spec.flags73;
    if (spec.base_level) // shares its byte with the use kind of item rows
        r[33] = uint8_t(spec.base_level);
    return r.data();
}

data::item_t item_rows_t::stack(const row_spec_t& spec, int32_t count, uint32_t flags) {
    data::item_t item;
    item.id = spec.id;
    item.info = row(spec);
    item.flags = flags;
    item.stack() = count;
    return item;
}

data::item_t item_rows_t::unique(const row_spec_t& spec, int32_t owner, int32_t level, uint32_t flags) {
    data::item_t item;
    item.id = spec.id;
    item.info = row(spec);
    item.flags = data::item_flag::unique | flags;
    item.owner() = owner;
    item.level() = level;
    return item;
}

std::string item_rows_t::unit_table() const {
    std::string records;
    for (const auto& r : rows_)
        records.append(reinterpret_cast<const char*>(r.data()), r.size());
    return testsupport::fld_table({}, 76, records);
}

std::string skill_table(const std::vector<skill_spec_t>& skills) {
    std::string records(skills.size() * 88, '\0');
    for (size_t i = 0; i < skills.size(); ++i) {
        uint8_t* r = reinterpret_cast<uint8_t*>(records.data()) + i * 88;
        const skill_spec_t& s = skills[i];
        put_le_i32(r, s.id);
        put_le_i32(r + 28, s.kind);
        for (int k = 0; k < 3; ++k) {
            put_le_i32(r + 32 + 4 * k, s.words[k]);
            uint32_t bits;
            std::memcpy(&bits, &s.reals[k], 4);
            put_le_u32(r + 52 + 4 * k, bits);
        }
    }
    return testsupport::fld_table({}, 88, records);
}

} // namespace camptest
