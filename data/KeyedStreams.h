// The game's keyed random streams: 64-bit xorshift states looked up by a pair of 32-bit keys. They are not
// saved; the game-state reset empties them.
#pragma once

#include "qlib/Xorshift.h"

#include <cstdint>
#include <map>
#include <utility>

namespace quillon::data {

using stream_key_t = std::pair<int32_t, int32_t>;
using keyed_streams_t = std::map<stream_key_t, Xorshift::xorshift_t<64>>;

// The program-wide map (window thread only).
keyed_streams_t& keyed_streams();

} // namespace quillon::data
