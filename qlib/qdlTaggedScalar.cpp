#include "qlib/qdlTaggedScalar.h"

#include "platform/win32/byteorder.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quillon::data {

namespace {

// True when w payload bytes follow the tag inside the document.
bool payload_fits(const uint8_t* tag, const uint8_t* limit, size_t w) {
    return tag < limit && size_t(limit - tag) - 1 >= w;
}

uint64_t trunc_u64(double d) {
    if (d >= 9223372036854775808.0 && d < 18446744073709551616.0)
        return uint64_t(d);
    return uint64_t(trunc_i64(d));
}

uint32_t qdl_tagged_scalar_trunc_u32(double d) {
    return uint32_t(trunc_i64(d));
}

// The numeric source a tag holds.
struct source_t {
    enum kind_t { invalid, sint, uint, real, text } kind = invalid;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
};

source_t qdl_tagged_scalar_decode(const uint8_t* tag, const uint8_t* limit) {
    source_t src;
    if (!tag || tag >= limit)
        return src;
    unsigned code = tag_code(*tag), s = tag_size_class(*tag);
    switch (code) {
    case tag_int:
    case tag_uint: {
        if (s > 4)
            return src;
        size_t w = tag_width(s);
        if (!payload_fits(tag, limit, w))
            return src;
        uint64_t v = le_scalar(tag + 1, w);
        if (code == tag_int) {
            src.kind = source_t::sint;
            if (w > 0 && w < 8 && (v >> (8 * w - 1)) & 1)
                v |= ~uint64_t(0) << (8 * w);
            src.i = int64_t(v);
        } else {
            src.kind = source_t::uint;
            src.u = v;
        }
        return src;
    }
    case tag_real:
        if (s == 0) {
            src.kind = source_t::real;
            src.d = 0.0;
        } else if (s == 3 && payload_fits(tag, limit, 4)) {
            src.kind = source_t::real;
            src.d = le_f32(tag + 1);
        } else if (s == 4 && payload_fits(tag, limit, 8)) {
            src.kind = source_t::real;
            src.d = le_f64(tag + 1);
        }
        return src;
    case tag_text:
    case tag_pooled:
        src.kind = source_t::text;
        return src;
    default:
        return src;
    }
}

// Text parsed by the runtime's text-to-number rules: 32-bit "long" clamps at its own range.
int32_t parse_long(const utf8_string_t& text) {
    long long v = std::strtoll(reinterpret_cast<const char*>(text.c_str()), nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

int64_t parse_long64(const utf8_string_t& text) {
    return std::strtoll(reinterpret_cast<const char*>(text.c_str()), nullptr, 10);
}

double parse_double(const utf8_string_t& text) {
    return std::strtod(reinterpret_cast<const char*>(text.c_str()), nullptr);
}

// A source that is text converts to a number that is carried but not valid.
template <class T, class Parse>
result_t<T> from_text(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool, Parse parse) {
    result_t<T> r;
    auto text = to_text(tag, limit, pool);
    if (text.valid)
        r.value = parse(text.value);
    return r;
}

utf8_string_t utf8_of(const std::string& ascii) {
    return utf8_string_t(reinterpret_cast<const char8_t*>(ascii.data()), int32_t(ascii.size()));
}

} // namespace

std::string format_real(double d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}

size_t value_extent(const uint8_t* tag, const uint8_t* limit) {
    if (!tag || tag >= limit)
        return 1;
    unsigned code = tag_code(*tag), s = tag_size_class(*tag);
    size_t extent = 1 + tag_width(s);
    if (code == tag_text || code == tag_binary)
        extent += to_uint32(tag, limit, nullptr, true).value;
    return extent;
}

result_t<uint32_t> to_uint32(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool, bool raw) {
    result_t<uint32_t> r;
    if (raw && tag && tag < limit) {
        unsigned code = tag_code(*tag), s = tag_size_class(*tag);
        if (code == tag_text || code == tag_binary) {
            if (s <= 4 && payload_fits(tag, limit, tag_width(s))) {
                r.value = uint32_t(le_scalar(tag + 1, tag_width(s)));
                r.valid = true;
            }
            return r;
        }
    }
    source_t src = qdl_tagged_scalar_decode(tag, limit);
    switch (src.kind) {
    case source_t::sint:
        r = {uint32_t(src.i), true};
        break;
    case source_t::uint:
        r = {uint32_t(src.u), true};
        break;
    case source_t::real:
        r = {qdl_tagged_scalar_trunc_u32(src.d), true};
        break;
    case source_t::text:
        r = from_text<uint32_t>(tag, limit, pool,
                                [](const utf8_string_t& t) { return uint32_t(parse_long(t)); });
        break;
    case source_t::invalid:
        break;
    }
    return r;
}

result_t<int32_t> to_int32(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool) {
    source_t src = qdl_tagged_scalar_decode(tag, limit);
    switch (src.kind) {
    case source_t::sint:
        return {int32_t(uint32_t(src.i)), true};
    case source_t::uint:
        return {int32_t(uint32_t(src.u)), true};
    case source_t::real:
        return {trunc_i32(src.d), true};
    case source_t::text:
        return from_text<int32_t>(tag, limit, pool, parse_long);
    case source_t::invalid:
        break;
    }
    return {};
}

result_t<int16_t> to_int16(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool) {
    auto r = to_int32(tag, limit, pool);
    return {int16_t(uint16_t(uint32_t(r.value))), r.valid};
}

result_t<int64_t> to_int64(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool) {
    source_t src = qdl_tagged_scalar_decode(tag, limit);
    switch (src.kind) {
    case source_t::sint:
        return {src.i, true};
    case source_t::uint:
        return {int64_t(src.u), true};
    case source_t::real:
        return {trunc_i64(src.d), true};
    case source_t::text:
        return from_text<int64_t>(tag, limit, pool, parse_long64);
    case source_t::invalid:
        break;
    }
    return {};
}

result_t<uint64_t> to_uint64(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool) {
    source_t src = qdl_tagged_scalar_decode(tag, limit);
    switch (src.kind) {
    case source_t::sint:
        return {uint64_t(src.i), true};
    case source_t::uint:
        return {src.u, true};
    case source_t::real:
        return {trunc_u64(src.d), true};
    case source_t::text:
        return from_text<uint64_t>(tag, limit, pool,
                                   [](const utf8_string_t& t) { return uint64_t(parse_long64(t)); });
    case source_t::invalid:
        break;
    }
    return {};
}

result_t<double> to_double(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool) {
    source_t src = qdl_tagged_scalar_decode(tag, limit);
    switch (src.kind) {
    case source_t::sint:
        return {double(src.i), true};
    case source_t::uint:
        return {double(src.u), true};
    case source_t::real:
        return {src.d, true};
    case source_t::text:
        return from_text<double>(tag, limit, pool, parse_double);
    case source_t::invalid:
        break;
    }
    return {};
}

result_t<float> to_float(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool) {
    source_t src = qdl_tagged_scalar_decode(tag, limit);
    auto narrow = [](double d) {
        // Out of the single range the conversion saturates to infinity, as the hardware does.
        if (std::isfinite(d) && std::fabs(d) > double(FLT_MAX))
            return d > 0 ? HUGE_VALF : -HUGE_VALF;
        return float(d);
    };
    switch (src.kind) {
    case source_t::sint:
        return {float(src.i), true};
    case source_t::uint:
        return {float(src.u), true};
    case source_t::real:
        return {narrow(src.d), true};
    case source_t::text: {
        auto r = from_text<double>(tag, limit, pool, parse_double);
        return {narrow(r.value), false};
    }
    case source_t::invalid:
        break;
    }
    return {};
}

result_t<bool> as_bool(const uint8_t* tag, const uint8_t* limit, const string_pool_t*) {
    if (!tag || tag >= limit)
        return {};
    unsigned code = tag_code(*tag), s = tag_size_class(*tag);
    switch (code) {
    case tag_false:
        return {false, true};
    case tag_true:
        return {true, true};
    case tag_int:
    case tag_uint: {
        if (s > 4)
            return {};
        size_t w = tag_width(s);
        if (!payload_fits(tag, limit, w))
            return {};
        return {le_scalar(tag + 1, w) != 0, true};
    }
    case tag_real: {
        source_t src = qdl_tagged_scalar_decode(tag, limit);
        if (src.kind != source_t::real)
            return {};
        return {!(src.d == 0.0), true};
    }
    default:
        return {};
    }
}

result_t<byte_range_t> get_binary(const uint8_t* tag, const uint8_t* limit) {
    if (!tag || tag >= limit || tag_code(*tag) != tag_binary)
        return {};
    unsigned s = tag_size_class(*tag);
    if (s == 0)
        return {{tag + 1, tag + 1}, true};
    auto n = to_uint32(tag, limit, nullptr, true);
    if (!n.valid)
        return {};
    const uint8_t* first = tag + 1 + tag_width(s);
    if (size_t(limit - first) < n.value)
        return {};
    return {{first, first + n.value}, true};
}

result_t<utf8_string_t> to_text(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool) {
    result_t<utf8_string_t> r;
    if (!tag || tag >= limit) {
        r.value = u8"unknown";
        return r;
    }
    unsigned code = tag_code(*tag), s = tag_size_class(*tag);
    char buf[64];
    switch (code) {
    case tag_null:
        return {utf8_string_t(u8"null"), true};
    case tag_false:
        return {utf8_string_t(u8"false"), true};
    case tag_true:
        return {utf8_string_t(u8"true"), true};
    case tag_int:
    case tag_uint: {
        source_t src = qdl_tagged_scalar_decode(tag, limit);
        if (src.kind == source_t::invalid)
            return r;
        if (code == tag_int && s == 4)
            std::snprintf(buf, sizeof buf, "%lld", (long long)src.i);
        else if (code == tag_int)
            std::snprintf(buf, sizeof buf, "%d", int(int32_t(src.i)));
        else if (s == 4)
            std::snprintf(buf, sizeof buf, "%llu", (unsigned long long)src.u);
        else
            std::snprintf(buf, sizeof buf, "%u", unsigned(src.u));
        return {utf8_of(buf), true};
    }
    case tag_real: {
        source_t src = qdl_tagged_scalar_decode(tag, limit);
        if (src.kind == source_t::invalid)
            return r;
        if (s == 0)
            return {utf8_string_t(u8"0"), true};
        return {utf8_of(format_real(src.d)), true};
    }
    case tag_text: {
        if (s == 0)
            return {utf8_string_t(), true};
        auto n = to_uint32(tag, limit, nullptr, true);
        if (!n.valid)
            return r;
        const uint8_t* first = tag + 1 + tag_width(s);
        if (size_t(limit - first) < n.value || n.value > uint32_t(INT32_MAX))
            return r;
        return {utf8_string_t(reinterpret_cast<const char8_t*>(first), int32_t(n.value)), true};
    }
    case tag_array:
        return {utf8_string_t(u8"(array?)"), true};
    case tag_object:
        return {utf8_string_t(u8"(object?)"), true};
    case tag_binary: {
        auto n = to_uint32(tag, limit, nullptr, true);
        if (!n.valid)
            return r;
        std::snprintf(buf, sizeof buf, "binary(size:%u)", n.value);
        return {utf8_of(buf), true};
    }
    case tag_pooled: {
        if (!pool || s > 3 || !payload_fits(tag, limit, tag_width(s)))
            return r;
        uint64_t index = le_scalar(tag + 1, tag_width(s));
        if (index >= pool->size())
            return r;
        const std::u8string_view& entry = (*pool)[index];
        return {utf8_string_t(entry.data(), int32_t(entry.size())), true};
    }
    default:
        r.value = u8"unknown";
        return r;
    }
}

result_t<std::u8string_view> text_view(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool) {
    if (!tag || tag >= limit)
        return {};
    unsigned code = tag_code(*tag), s = tag_size_class(*tag);
    if (code == tag_pooled) {
        if (!pool || s > 3 || !payload_fits(tag, limit, tag_width(s)))
            return {};
        uint64_t index = le_scalar(tag + 1, tag_width(s));
        if (index >= pool->size())
            return {};
        return {(*pool)[index], true};
    }
    if (code != tag_text)
        return {};
    if (s == 0)
        return {{}, true};
    auto n = to_uint32(tag, limit, nullptr, true);
    if (!n.valid)
        return {};
    const uint8_t* first = tag + 1 + tag_width(s);
    if (size_t(limit - first) < n.value)
        return {};
    return {{reinterpret_cast<const char8_t*>(first), n.value}, true};
}

} // namespace quillon::data
