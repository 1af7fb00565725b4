// Fields of master-data rows read in place: 32-bit little-endian words at byte offsets of a row.
#pragma once

#include "platform/win32/byteorder.h"

#include <cstddef>
#include <cstdint>

namespace quillon::battle {

// The byte at `at` of a row; 0 when there is no row.
inline uint8_t row_byte(const uint8_t* row, size_t at) {
    return row ? row[at] : 0;
}

// The integer at byte `at` of a row; 0 when there is no row.
inline int32_t row_int(const uint8_t* row, size_t at) {
    return row ? le_i32(row + at) : 0;
}

// The single-precision real at byte `at` of a row; 0 when there is no row.
inline float row_real(const uint8_t* row, size_t at) {
    return row ? le_f32(row + at) : 0.0f;
}

} // namespace quillon::battle
