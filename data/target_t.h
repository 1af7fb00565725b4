// What a skill or item row says about its targets beyond its range: whether its effect shows as a number.
#pragma once

#include <cstdint>

namespace quillon::data {

class target_t {
  public:
    // True for rows whose effect shows a number on its targets: kinds 2, 9, 11, 18 and 34; kind 4 when its
    // condition's row has bit 0 of flag byte 51; kind 8 when one of its three values is negative. False for
    // every other kind and for no row.
    static bool info_flag(const uint8_t* row);
};

} // namespace quillon::data
