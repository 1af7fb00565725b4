// Reading the values of saved battle objects: the tag of a value, whether it is an integer, and an integer
// with a default for anything else (a missing key, another kind).
#pragma once

#include "qlib/qdlDeserialize.h"

#include <cstdint>

namespace quillon::battle::unit {

// The value's tag code; 0 for an empty value.
inline unsigned saved_tag(const data::tagged_value_t& v) {
    return v.empty() || !v.tag() ? 0u : data::tag_code(*v.tag());
}

inline bool saved_is_integer(const data::tagged_value_t& v) {
    const unsigned k = saved_tag(v);
    return k == data::tag_int || k == data::tag_uint;
}

inline int32_t saved_int_or(const data::tagged_value_t& v, int32_t def) {
    return saved_is_integer(v) ? int32_t(v.as_int64()) : def;
}

} // namespace quillon::battle::unit
