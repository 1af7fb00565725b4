// Item rows and items made in code for the camp's list tests: "btUnit" rows kept alive by the fixture, items
// over them, and the "btUnit" and "btSkill" tables installed as data files.
#pragma once

#include "data/Items.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace camptest {

struct row_spec_t {
    int32_t id = 0;
    int32_t type = 6;
    int32_t group = 0;
    int32_t order = 0;
    int32_t weapon_class = 0; // also the stack limit of stackable rows
    uint8_t flags68 = 1;      // bit 0 always known, bit 3 a second slot
    int32_t use_kind = 0;
    uint32_t price_word = 0; // low 21 bits the price (tens), the top 11 bits a second price
    uint8_t flags73 = 0;     // unit flags: bit 2 keeps a valet off the lists
    int8_t base_level = 0;
};

class item_rows_t {
  public:
    // A row that lives as long as this object.
    const uint8_t* row(const row_spec_t& spec);
    // A stackable item (count) or a unique one (owner and level) over a row; flags add 0x08/0x10.
    quillon::data::item_t stack(const row_spec_t& spec, int32_t count, uint32_t flags = 0);
    quillon::data::item_t unique(const row_spec_t& spec, int32_t owner = 0, int32_t level = 0,
                                 uint32_t flags = 0);
    // Every row made so far as a "btUnit" table file.
    std::string unit_table() const;

  private:
    std::deque<std::array<uint8_t, 76>> rows_;
};

// A "btSkill" table of rows {id, kind, words at 32, 36, 40, reals at 52, 56, 60}.
struct skill_spec_t {
    int32_t id = 0;
    int32_t kind = 0;
    int32_t words[3] = {0, 0, 0};
    float reals[3] = {0, 0, 0};
};
std::string skill_table(const std::vector<skill_spec_t>& skills);

} // namespace camptest
