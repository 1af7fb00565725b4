// Small writers and readers through which the save sections build and read their tagged documents: 32- and
// 64-bit numbers in their smallest size class, word pairs, named pairs, members and spans of parsed objects.
#pragma once

#include "qlib/Xorshift.h"
#include "qlib/qdlDeserialize.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace quillon::data {

// ---- writers (on an open container of a tagged_writer_t) ----

// An unsigned value through a pointer (tag 5, smallest class).
inline void write_id(tagged_writer_t& out, const uint32_t* value) {
    out.write_uint(*value);
}
inline void write_int64(tagged_writer_t& out, int64_t value) {
    out.write_int(value);
}
inline void write_uint64(tagged_writer_t& out, uint64_t value) {
    out.write_uint(value);
}
// A low-high word pair as one unsigned 64-bit value.
inline void write_pair(tagged_writer_t& out, const uint32_t words[2]) {
    out.write_uint((uint64_t(words[1]) << 32) | words[0]);
}
// An object member: the key (null: the empty key), then the value as an unsigned 64-bit number.
void write_named_pair(tagged_writer_t& out, const char* key, uint64_t value);

} // namespace quillon::data
