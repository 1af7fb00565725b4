#include "qlib/qdlDeserialize.h"

#include "platform/windows.h"
#include "qlib/log.h"
#include "qlib/string_cast.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace quillon::data {

namespace {

// True when w payload bytes follow the tag inside the document.
bool payload_fits(const uint8_t* tag, const uint8_t* limit, size_t w) {
    return tag < limit && size_t(limit - tag) - 1 >= w;
}

uint64_t read_le(const uint8_t* p, size_t w) {
    uint64_t v = 0;
    for (size_t i = 0; i < w; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    return v;
}

float read_single(const uint8_t* p) {
    uint32_t bits = uint32_t(read_le(p, 4));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

double read_double(const uint8_t* p) {
    uint64_t bits = read_le(p, 8);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Real to integer conversions: NaN and values out of range give the most negative value, as the
// processor's conversion does.
int32_t trunc_i32(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return INT32_MIN;
    return int32_t(d);
}

int64_t trunc_i64(double d) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return INT64_MIN;
    return int64_t(d);
}

uint64_t trunc_u64(double d) {
    if (d >= 9223372036854775808.0 && d < 18446744073709551616.0)
        return uint64_t(d);
    return uint64_t(trunc_i64(d));
}

uint32_t trunc_u32(double d) {
    return uint32_t(trunc_i64(d));
}

// The numeric source a tag holds.
struct source_t {
    enum kind_t { invalid, sint, uint, real, text } kind = invalid;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
};

source_t decode(const uint8_t* tag, const uint8_t* limit) {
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
        uint64_t v = read_le(tag + 1, w);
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
            src.d = read_single(tag + 1);
        } else if (s == 4 && payload_fits(tag, limit, 8)) {
            src.kind = source_t::real;
            src.d = read_double(tag + 1);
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

std::string format_real(double d) {
    // The default format of a text stream: six significant digits, %g style.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}

utf8_string_t utf8_of(const std::string& ascii) {
    return utf8_string_t(reinterpret_cast<const char8_t*>(ascii.data()), int32_t(ascii.size()));
}

std::u16string wide_of(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

bool is_ascii(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 0x80)
            return false;
    return true;
}

// The key an object member is stored under: the text form converted to the ANSI code page. Inline
// ASCII texts, the usual keys, need no conversion.
ansi_string_t key_text(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool) {
    unsigned s = tag_size_class(*tag);
    if (tag_code(*tag) == tag_text && s >= 1 && s <= 3 && payload_fits(tag, limit, tag_width(s))) {
        uint32_t n = uint32_t(read_le(tag + 1, tag_width(s)));
        const uint8_t* first = tag + 1 + tag_width(s);
        if (size_t(limit - first) >= n && n <= uint32_t(INT32_MAX) && is_ascii(first, n))
            return ansi_string_t(reinterpret_cast<const char*>(first), int32_t(n));
    }
    auto text = to_text(tag, limit, pool);
    return string_cast_t<char, char8_t>::cast(text.value);
}

// Lower-cases a key by the current code page's rules: ASCII letters, with the trail bytes of double-byte
// characters left alone.
ansi_string_t lower_case_key(const ansi_string_t& key) {
    std::string copy(key.c_str(), size_t(key.length()));
    for (size_t i = 0; i < copy.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(copy[i]);
        if (c >= 0x80 && IsDBCSLeadByte(c)) {
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            copy[i] = char(c - 'A' + 'a');
    }
    return ansi_string_t(copy.data(), int32_t(copy.size()));
}

} // namespace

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
                r.value = uint32_t(read_le(tag + 1, tag_width(s)));
                r.valid = true;
            }
            return r;
        }
    }
    source_t src = decode(tag, limit);
    switch (src.kind) {
    case source_t::sint:
        r = {uint32_t(src.i), true};
        break;
    case source_t::uint:
        r = {uint32_t(src.u), true};
        break;
    case source_t::real:
        r = {trunc_u32(src.d), true};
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
    source_t src = decode(tag, limit);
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
    source_t src = decode(tag, limit);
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
    source_t src = decode(tag, limit);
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
    source_t src = decode(tag, limit);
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
    source_t src = decode(tag, limit);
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
        return {read_le(tag + 1, w) != 0, true};
    }
    case tag_real: {
        source_t src = decode(tag, limit);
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
        source_t src = decode(tag, limit);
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
        source_t src = decode(tag, limit);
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
        uint64_t index = read_le(tag + 1, tag_width(s));
        if (index >= pool->size())
            return r;
        return {(*pool)[index], true};
    }
    default:
        r.value = u8"unknown";
        return r;
    }
}

// ---- the node ----

tagged_value_t::tagged_value_t(const tagged_value_t& other) : kind(other.kind), pool(other.pool) {
    if (other.is_array())
        data.array = other.data.array ? new array_t(*other.data.array) : nullptr;
    else if (other.is_object())
        data.object = other.data.object ? new object_t(*other.data.object) : nullptr;
    else
        data.tag = other.data.tag;
}

tagged_value_t::tagged_value_t(tagged_value_t&& other) noexcept
    : data(other.data), kind(other.kind), pool(std::move(other.pool)) {
    other.data.tag = nullptr;
    other.kind = kind_empty;
}

tagged_value_t& tagged_value_t::operator=(const tagged_value_t& other) {
    if (this != &other) {
        tagged_value_t copy(other);
        *this = std::move(copy);
    }
    return *this;
}

tagged_value_t& tagged_value_t::operator=(tagged_value_t&& other) noexcept {
    if (this != &other) {
        destroy();
        data = other.data;
        kind = other.kind;
        pool = std::move(other.pool);
        other.data.tag = nullptr;
        other.kind = kind_empty;
    }
    return *this;
}

tagged_value_t::~tagged_value_t() {
    destroy();
}

void tagged_value_t::destroy() noexcept {
    if (is_array())
        delete data.array;
    else if (is_object())
        delete data.object;
    data.tag = nullptr;
    kind = kind_empty;
}

tagged_value_t tagged_value_t::make_array(std::shared_ptr<const string_pool_t> pool) {
    tagged_value_t v;
    v.data.array = new array_t();
    v.kind = kind_array;
    v.pool = std::move(pool);
    return v;
}

tagged_value_t tagged_value_t::make_object(std::shared_ptr<const string_pool_t> pool) {
    tagged_value_t v;
    v.data.object = new object_t();
    v.kind = kind_object;
    v.pool = std::move(pool);
    return v;
}

tagged_value_t tagged_value_t::make_scalar(const uint8_t* tag, const uint8_t* limit,
                                           std::shared_ptr<const string_pool_t> pool) {
    tagged_value_t v;
    v.data.tag = tag;
    v.kind = reinterpret_cast<uintptr_t>(limit);
    v.pool = std::move(pool);
    return v;
}

int32_t tagged_value_t::as_int_or(int32_t def) const {
    auto r = as_int();
    return r.valid ? r.value : def;
}

uint32_t tagged_value_t::as_uint_or(uint32_t def) const {
    auto r = as_uint();
    return r.valid ? r.value : def;
}

double tagged_value_t::as_double_or(double def) const {
    if (!is_scalar())
        return def;
    auto r = to_double(tag(), limit(), pool.get());
    return r.valid ? r.value : def;
}

bool tagged_value_t::as_bool_or(bool def) const {
    if (!is_scalar())
        return def;
    auto r = quillon::data::as_bool(tag(), limit(), pool.get());
    return r.valid ? r.value : def;
}

result_t<int32_t> tagged_value_t::as_int() const {
    if (!is_scalar())
        return {};
    return to_int32(tag(), limit(), pool.get());
}

result_t<uint32_t> tagged_value_t::as_uint() const {
    if (!is_scalar())
        return {};
    return to_uint32(tag(), limit(), pool.get());
}

float tagged_value_t::next_as_float_or(array_cursor_t& cursor, float def) {
    if (!(cursor.current < cursor.end))
        return def;
    const tagged_value_t& node = *cursor.current++;
    if (!node.is_scalar())
        return def;
    auto r = to_float(node.tag(), node.limit(), node.pool.get());
    return r.valid ? r.value : def;
}

int32_t tagged_value_t::next_as_int_or(array_cursor_t& cursor, int32_t def) {
    if (!(cursor.current < cursor.end))
        return def;
    const tagged_value_t& node = *cursor.current++;
    return node.as_int_or(def);
}

int64_t tagged_value_t::as_int64() const {
    return is_scalar() ? to_int64(tag(), limit(), pool.get()).value : 0;
}

uint64_t tagged_value_t::as_uint64() const {
    return is_scalar() ? to_uint64(tag(), limit(), pool.get()).value : 0;
}

double tagged_value_t::as_double() const {
    return is_scalar() ? to_double(tag(), limit(), pool.get()).value : 0.0;
}

result_t<utf8_string_t> tagged_value_t::to_text() const {
    if (!is_scalar())
        return {};
    return quillon::data::to_text(tag(), limit(), pool.get());
}

result_t<ansi_string_t> tagged_value_t::as_string() const {
    auto t = to_text();
    return {string_cast_t<char, char8_t>::cast(t.value), t.valid};
}

result_t<wide_string_t> tagged_value_t::as_wstring() const {
    auto t = to_text();
    return {string_cast_t<char16_t, char8_t>::cast(t.value), t.valid};
}

byte_range_t tagged_value_t::get_binary() const {
    if (!is_scalar())
        return {};
    auto r = quillon::data::get_binary(tag(), limit());
    return r.valid ? r.value : byte_range_t{};
}

bool tagged_value_t::is_text() const {
    if (!is_scalar() || !(tag() < limit()))
        return false;
    unsigned code = tag_code(*tag());
    return code == tag_text || code == tag_pooled;
}

void tagged_value_t::print(std::u16string& out) const {
    if (empty()) {
        out += u"(empty)";
        return;
    }
    if (is_array()) {
        if (!data.array) {
            out += u"[array?]";
            return;
        }
        out += u'[';
        bool first = true;
        for (const auto& element : *data.array) {
            if (!first)
                out += u',';
            first = false;
            element.print(out);
        }
        out += u']';
        return;
    }
    if (is_object()) {
        if (!data.object) {
            out += u"{object?}";
            return;
        }
        out += u'{';
        bool first = true;
        for (const auto& [key, value] : *data.object) {
            out += first ? u"\"" : u",\"";
            first = false;
            out += string_cast_t<char16_t, char>::to_std(key.c_str(), key.length());
            out += u"\":";
            value.print(out);
        }
        out += u'}';
        return;
    }
    const uint8_t* t = tag();
    unsigned code = t < limit() ? tag_code(*t) : unsigned(tag_none);
    char buf[64];
    switch (code) {
    case tag_null:
        out += u"null";
        break;
    case tag_false:
        out += u"false";
        break;
    case tag_true:
        out += u"true";
        break;
    case tag_int:
        std::snprintf(buf, sizeof buf, "%lld", (long long)as_int64());
        out += wide_of(buf);
        break;
    case tag_uint:
        std::snprintf(buf, sizeof buf, "%llu", (unsigned long long)as_uint64());
        out += wide_of(buf);
        break;
    case tag_real:
        out += wide_of(format_real(as_double()));
        break;
    case tag_text:
    case tag_pooled:
        out += u'"';
        out += as_wstring().value.c_str();
        out += u'"';
        break;
    case tag_array:
        out += u"(array?)";
        break;
    case tag_object:
        out += u"(object?)";
        break;
    case tag_binary: {
        auto n = to_uint32(t, limit(), nullptr, true);
        std::snprintf(buf, sizeof buf, "(binary:%u)", n.value);
        out += wide_of(buf);
        break;
    }
    case tag_none:
        out += u"(unknown)";
        break;
    default:
        out += u"(error)";
        break;
    }
}

std::u16string tagged_value_t::print() const {
    std::u16string out;
    print(out);
    return out;
}

void tagged_value_t::print(LOG::logstream& out) const {
    out << print();
}

// ---- the reader ----

tagged_value_t deserialize(const uint8_t*& cursor, const uint8_t* limit, bool lower_case_keys) {
    tagged_value_t result;
    if (!cursor || !limit)
        return result;
    const uint8_t* p = cursor;
    std::shared_ptr<string_pool_t> pool;
    if (p < limit && *p == 0) {
        pool = std::make_shared<string_pool_t>();
        ++p;
        while (p < limit) {
            size_t n = *p++;
            if (n == 0)
                break;
            if (size_t(limit - p) < n) {
                p = limit;
                break;
            }
            pool->emplace_back(reinterpret_cast<const char8_t*>(p), int32_t(n));
            p += n;
        }
    }
    if (!(p < limit)) {
        cursor = p;
        return result;
    }
    std::shared_ptr<const string_pool_t> shared_pool = pool;
    result.pool = shared_pool;

    auto advance = [&] {
        size_t extent = value_extent(p, limit);
        p = extent >= size_t(limit - p) ? limit : p + extent;
    };

    // Open containers; a null node marks a subtree that is read but not kept (a repeated key
    // whose first value is a scalar).
    struct frame_t {
        tagged_value_t* node;
        bool object;
    };
    std::vector<frame_t> stack;
    stack.reserve(16);

    while (p < limit) {
        uint8_t t = *p;
        if (t & tag_close_bit) {
            if (stack.empty())
                break;
            stack.pop_back();
            if (stack.empty()) {
                advance();
                break;
            }
            if (tag_code(t) == 0) {
                advance();
                continue;
            }
        }
        frame_t* current = stack.empty() ? nullptr : &stack.back();
        ansi_string_t key;
        if (current && current->object) {
            key = key_text(p, limit, pool.get());
            if (lower_case_keys)
                key = lower_case_key(key);
            advance();
            if (!(p < limit))
                break;
        }
        unsigned code = tag_code(*p);
        if (code == tag_array || code == tag_object) {
            bool object = code == tag_object;
            if (stack.size() >= max_nesting)
                break;
            if (!current) {
                if (!result.empty())
                    break;
                result = object ? tagged_value_t::make_object(shared_pool)
                                : tagged_value_t::make_array(shared_pool);
                stack.push_back({&result, object});
            } else if (!current->node) {
                stack.push_back({nullptr, object});
            } else if (current->object) {
                auto [it, inserted] = current->node->object()->try_emplace(std::move(key));
                if (inserted) {
                    it->second = object ? tagged_value_t::make_object(shared_pool)
                                        : tagged_value_t::make_array(shared_pool);
                    stack.push_back({&it->second, object});
                } else if (it->second.is_array() || it->second.is_object()) {
                    // The later members join the container stored first.
                    stack.push_back({&it->second, it->second.is_object()});
                } else {
                    stack.push_back({nullptr, object});
                }
            } else {
                auto& elements = *current->node->array();
                elements.push_back(object ? tagged_value_t::make_object(shared_pool)
                                          : tagged_value_t::make_array(shared_pool));
                stack.push_back({&elements.back(), object});
            }
        } else {
            if (!current)
                break; // a scalar root reads as empty
            if (current->node) {
                if (current->object) {
                    auto& members = *current->node->object();
                    if (members.find(key) == members.end())
                        members.emplace(std::move(key), tagged_value_t::make_scalar(p, limit, shared_pool));
                } else {
                    current->node->array()->push_back(tagged_value_t::make_scalar(p, limit, shared_pool));
                }
            }
        }
        advance();
    }
    cursor = p;
    if (!result.is_array() && !result.is_object())
        return tagged_value_t();
    return result;
}

// ---- the writer ----

namespace {
constexpr size_t max_document = 0x7FFFFFFF;

void check_size(size_t have, size_t more) {
    if (more > max_document || have > max_document - more)
        throw std::length_error("tagged_writer_t: document larger than 2^31-1 bytes");
}
} // namespace

tagged_writer_t::tagged_writer_t(std::unique_ptr<state_t> owned, state_t* shared)
    : owned_(std::move(owned)), state_(shared), open_(true) {}

tagged_writer_t::tagged_writer_t(tagged_writer_t&& other) noexcept
    : owned_(std::move(other.owned_)), state_(other.state_), open_(other.open_) {
    other.open_ = false;
}

tagged_writer_t::~tagged_writer_t() {
    try {
        end();
    } catch (...) {
    }
}

tagged_writer_t tagged_writer_t::begin_root(container_t kind) {
    auto state = std::make_unique<state_t>();
    state_t* shared = state.get();
    tagged_writer_t scope(std::move(state), shared);
    scope.put_tag(kind, 0);
    return scope;
}

tagged_writer_t tagged_writer_t::begin_child(container_t kind) {
    put_tag(kind, 0);
    return tagged_writer_t(nullptr, state_);
}

void tagged_writer_t::attach_pool() {
    if (!state_->pool)
        state_->pool = std::make_unique<pool_t>();
}

void tagged_writer_t::put_bytes(const void* bytes, size_t n) {
    check_size(state_->body.size(), n);
    auto* b = static_cast<const uint8_t*>(bytes);
    state_->body.insert(state_->body.end(), b, b + n);
}

void tagged_writer_t::put_tag(unsigned type, unsigned size_class) {
    uint8_t tag = uint8_t((size_class << 4) | type);
    if (state_->pending_close) {
        state_->body.back() = uint8_t(tag_close_bit | tag);
        state_->pending_close = false;
    } else {
        put_bytes(&tag, 1);
    }
}

void tagged_writer_t::put_number(uint64_t v, unsigned size_class) {
    uint8_t bytes[8];
    size_t w = tag_width(size_class);
    for (size_t i = 0; i < w; ++i)
        bytes[i] = uint8_t(v >> (8 * i));
    put_bytes(bytes, w);
}

void tagged_writer_t::write_null() {
    put_tag(tag_null, 0);
}

void tagged_writer_t::write_bool(bool b) {
    put_tag(b ? tag_true : tag_false, 0);
}

void tagged_writer_t::write_int(int32_t v) {
    unsigned s = v == 0 ? 0 : (v >= -128 && v <= 127) ? 1 : (v >= -32768 && v <= 32767) ? 2 : 3;
    put_tag(tag_int, s);
    put_number(uint64_t(int64_t(v)), s);
}

void tagged_writer_t::write_int(int64_t v) {
    if (v >= INT32_MIN && v <= INT32_MAX) {
        write_int(int32_t(v));
        return;
    }
    put_tag(tag_int, 4);
    put_number(uint64_t(v), 4);
}

void tagged_writer_t::write_uint(uint32_t v) {
    unsigned s = v == 0 ? 0 : v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : 3;
    put_tag(tag_uint, s);
    put_number(v, s);
}

void tagged_writer_t::write_uint(uint64_t v) {
    if ((v >> 32) == 0) {
        write_uint(uint32_t(v));
        return;
    }
    put_tag(tag_uint, 4);
    put_number(v, 4);
}

void tagged_writer_t::write_float(float f) {
    int32_t i = trunc_i32(f);
    if (f == float(i)) {
        write_int(i);
        return;
    }
    if (f == 0.0f) {
        put_tag(tag_real, 0);
        return;
    }
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put_tag(tag_real, 3);
    put_number(bits, 3);
}

void tagged_writer_t::write_double(double d) {
    int64_t i = trunc_i64(d);
    if (d == double(i)) {
        write_int(i);
        return;
    }
    bool single = !std::isfinite(d) || (std::fabs(d) <= double(FLT_MAX) && double(float(d)) == d);
    if (single) {
        float f = float(d);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put_tag(tag_real, 3);
        put_number(bits, 3);
        return;
    }
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    put_tag(tag_real, 4);
    put_number(bits, 4);
}

void tagged_writer_t::put_inline(unsigned type, const uint8_t* bytes, size_t n) {
    if (n > 0xFFFFFFFFu)
        throw std::length_error("tagged_writer_t: text longer than 2^32-1 bytes");
    unsigned s = n == 0 ? 0 : n < 0x100 ? 1 : n < 0x10000 ? 2 : 3;
    put_tag(type, s);
    put_number(n, s);
    if (n)
        put_bytes(bytes, n);
}

void tagged_writer_t::put_string(const char* text, int length) {
    size_t n = 0;
    if (text)
        n = length < 0 ? std::strlen(text) : size_t(length);
    if (is_ascii(reinterpret_cast<const uint8_t*>(text), n)) {
        // ASCII reads the same in every ANSI code page and in UTF-8.
        put_utf8(text, n);
        return;
    }
    std::string utf8 = quillon::utf8_from_ansi(text, text + n);
    put_utf8(utf8.data(), utf8.size());
}

void tagged_writer_t::put_utf8(const char* text, size_t n) {
    pool_t* pool = state_->pool.get();
    if (!pool || n == 0 || n > 255) {
        put_inline(tag_text, reinterpret_cast<const uint8_t*>(text), n);
        return;
    }
    std::string key(text, n);
    auto it = pool->index.find(key);
    uint32_t index;
    if (it != pool->index.end()) {
        index = it->second;
    } else {
        index = uint32_t(pool->index.size());
        if (pool->buffer.empty()) {
            pool->buffer.reserve(4096);
            pool->buffer.push_back(0x00);
        }
        check_size(pool->buffer.size(), n + 1);
        pool->buffer.push_back(uint8_t(n));
        pool->buffer.insert(pool->buffer.end(), key.begin(), key.end());
        pool->index.emplace(std::move(key), index);
    }
    unsigned s = index == 0 ? 0 : index < 0x100 ? 1 : index < 0x10000 ? 2 : 3;
    put_tag(tag_pooled, s);
    put_number(index, s);
}

void tagged_writer_t::put_binary(const uint8_t* first, const uint8_t* last) {
    put_inline(tag_binary, first, first && last > first ? size_t(last - first) : 0);
}

void tagged_writer_t::end() {
    if (!open_)
        return;
    open_ = false;
    uint8_t close = tag_close_bit;
    put_bytes(&close, 1);
    state_->pending_close = true;
}

void tagged_writer_t::take_document(std::vector<uint8_t>& out, bool append) {
    end();
    pool_t* pool = state_->pool.get();
    std::vector<uint8_t>& body = state_->body;
    if (pool && !pool->buffer.empty()) {
        std::vector<uint8_t> doc;
        if (append && !out.empty())
            doc = std::move(out);
        check_size(doc.size(), pool->buffer.size());
        check_size(doc.size() + pool->buffer.size(), body.size() + 1);
        doc.reserve(doc.size() + pool->buffer.size() + 1 + body.size());
        doc.insert(doc.end(), pool->buffer.begin(), pool->buffer.end());
        doc.push_back(0x00);
        doc.insert(doc.end(), body.begin(), body.end());
        out = std::move(doc);
        pool->buffer.clear();
        pool->index.clear();
    } else if (append && !out.empty()) {
        out.insert(out.end(), body.begin(), body.end());
    } else {
        out = std::move(body);
    }
    body.clear();
    state_->pending_close = false;
}

void tagged_writer_t::finish(std::vector<uint8_t>& out) {
    take_document(out, false);
}

void tagged_writer_t::finish_append(std::vector<uint8_t>& out) {
    take_document(out, true);
}

} // namespace quillon::data
