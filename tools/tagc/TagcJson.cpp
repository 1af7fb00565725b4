#include "tools/tagc/TagcJson.h"

#include "platform/win32/hex.h"
#include "qlib/Json.h"
#include "qlib/qdlDeserialize.h"
#include "qlib/string_cast.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tagctool {

using quillon::data::tagged_value_t;
using quillon::data::tagged_writer_t;

namespace {

constexpr double exact_limit = 9007199254740992.0; // 2^53

bool parse_decimal(const picojson::value& v, bool is_unsigned, uint64_t& bits) {
    if (v.is<double>()) {
        double d = v.get<double>();
        if (d != std::floor(d) || std::fabs(d) > exact_limit || (is_unsigned && d < 0))
            return false;
        bits = is_unsigned ? uint64_t(d) : uint64_t(int64_t(d));
        return true;
    }
    if (!v.is<std::string>())
        return false;
    const std::string& s = v.get<std::string>();
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    if (is_unsigned) {
        if (s[0] == '-')
            return false;
        bits = std::strtoull(s.c_str(), &end, 10);
    } else {
        bits = uint64_t(std::strtoll(s.c_str(), &end, 10));
    }
    return errno == 0 && end && *end == 0;
}

bool parse_hex(const std::string& hex, std::vector<uint8_t>& out) {
    if (hex.size() % 2)
        return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return true;
}

// Writes one value; a special form is a one-member object whose key starts with '$'.
bool write_value(tagged_writer_t& w, const picojson::value& v, std::string& error);

bool write_special(tagged_writer_t& w, const std::string& key, const picojson::value& v, std::string& error) {
    if (key == "$uint" || key == "$int") {
        uint64_t bits = 0;
        if (!parse_decimal(v, key == "$uint", bits)) {
            error = "bad " + key + " value " + v.serialize();
            return false;
        }
        if (key == "$uint")
            w.write_uint(bits);
        else
            w.write_int(int64_t(bits));
        return true;
    }
    if (key == "$float" && v.is<double>()) {
        w.write_float(float(v.get<double>()));
        return true;
    }
    if (key == "$real" && v.is<std::string>()) {
        const std::string& s = v.get<std::string>();
        if (s == "nan" || s == "inf" || s == "-inf") {
            w.write_double(s == "nan" ? std::nan("") : s == "inf" ? HUGE_VAL : -HUGE_VAL);
            return true;
        }
    }
    if (key == "$binary" && v.is<std::string>()) {
        std::vector<uint8_t> bytes;
        if (parse_hex(v.get<std::string>(), bytes)) {
            w.put_binary(bytes.data(), bytes.data() + bytes.size());
            return true;
        }
    }
    error = "bad " + key + " value " + v.serialize();
    return false;
}

bool is_special(const picojson::object& o) {
    return o.size() == 1 && !o.begin()->first.empty() && o.begin()->first[0] == '$';
}

bool write_members(tagged_writer_t& w, const picojson::value& v, std::string& error) {
    if (v.is<picojson::array>()) {
        for (const auto& element : v.get<picojson::array>())
            if (!write_value(w, element, error))
                return false;
        return true;
    }
    for (const auto& [key, member] : v.get<picojson::object>()) {
        w.put_utf8(key.data(), key.size());
        if (!write_value(w, member, error))
            return false;
    }
    return true;
}

bool write_value(tagged_writer_t& w, const picojson::value& v, std::string& error) {
    if (v.is<picojson::null>()) {
        w.write_null();
    } else if (v.is<bool>()) {
        w.write_bool(v.get<bool>());
    } else if (v.is<double>()) {
        w.write_double(v.get<double>());
    } else if (v.is<std::string>()) {
        const std::string& s = v.get<std::string>();
        w.put_utf8(s.data(), s.size());
    } else if (v.is<picojson::object>() && is_special(v.get<picojson::object>())) {
        const auto& o = v.get<picojson::object>();
        return write_special(w, o.begin()->first, o.begin()->second, error);
    } else {
        auto child =
            w.begin_child(v.is<picojson::array>() ? tagged_writer_t::array : tagged_writer_t::object);
        return write_members(child, v, error);
    }
    return true;
}

// Values of the document being decoded that did not convert.
thread_local size_t invalid_values = 0;

picojson::value special(const char* key, picojson::value v) {
    if (std::strcmp(key, "$invalid") == 0)
        ++invalid_values;
    picojson::object o;
    o[key] = std::move(v);
    return picojson::value(o);
}

std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

picojson::value to_json(const tagged_value_t& node) {
    if (node.is_array()) {
        picojson::array out;
        for (tagged_value_t element : node)
            out.push_back(to_json(element));
        return picojson::value(out);
    }
    if (node.is_object()) {
        picojson::object out;
        for (tagged_value_t member : node) {
            std::string_view key = member.key();
            out[quillon::utf8_from_ansi(key.data(), key.data() + key.size())] = to_json(member);
        }
        return picojson::value(out);
    }
    if (!node.is_scalar() || !(node.tag() < node.limit()))
        return special("$invalid", picojson::value(narrow(node.print())));
    const uint8_t* tag = node.tag();
    const auto* pool = node.pool();
    switch (quillon::data::tag_code(*tag)) {
    case quillon::data::tag_null:
        return picojson::value();
    case quillon::data::tag_false:
    case quillon::data::tag_true:
        return picojson::value(node.as_bool_or(false));
    case quillon::data::tag_int: {
        auto r = quillon::data::to_int64(tag, node.limit(), pool);
        if (!r.valid)
            break;
        if (r.value >= -(int64_t(1) << 53) && r.value <= (int64_t(1) << 53))
            return picojson::value(double(r.value));
        return special("$int", picojson::value(std::to_string(r.value)));
    }
    case quillon::data::tag_uint: {
        auto r = quillon::data::to_uint64(tag, node.limit(), pool);
        if (!r.valid)
            break;
        if (r.value <= (uint64_t(1) << 53))
            return special("$uint", picojson::value(double(r.value)));
        return special("$uint", picojson::value(std::to_string(r.value)));
    }
    case quillon::data::tag_real: {
        auto r = quillon::data::to_double(tag, node.limit(), pool);
        if (!r.valid)
            break;
        if (std::isnan(r.value))
            return special("$real", picojson::value("nan"));
        if (std::isinf(r.value))
            return special("$real", picojson::value(r.value > 0 ? "inf" : "-inf"));
        return picojson::value(r.value);
    }
    case quillon::data::tag_text:
    case quillon::data::tag_pooled: {
        auto r = node.to_text();
        if (!r.valid)
            break;
        return picojson::value(
            std::string(reinterpret_cast<const char*>(r.value.c_str()), size_t(r.value.length())));
    }
    case quillon::data::tag_binary: {
        auto r = quillon::data::get_binary(tag, node.limit());
        if (!r.valid)
            break;
        static const char* hex = "0123456789abcdef";
        std::string text;
        for (const uint8_t* p = r.value.first; p != r.value.second; ++p) {
            text.push_back(hex[*p >> 4]);
            text.push_back(hex[*p & 15]);
        }
        return special("$binary", picojson::value(text));
    }
    default:
        break;
    }
    return special("$invalid", picojson::value(narrow(node.print())));
}

// Follows the document's structure as the reader does and says where it stops short: a string pool or a value
// that runs past the end, containers left open, or nesting the reader does not enter.
std::string check_structure(const uint8_t* data, size_t size) {
    using namespace quillon::data;
    const uint8_t* p = data;
    const uint8_t* limit = data + size;
    if (p < limit && *p == 0) {
        ++p;
        for (;;) {
            if (p >= limit)
                return "the string pool is cut short";
            const size_t n = *p++;
            if (n == 0)
                break;
            if (size_t(limit - p) < n)
                return "the string pool is cut short";
            p += n;
        }
    }
    size_t open = 0;
    bool object = false; // the innermost open container
    std::vector<bool> outer;
    auto fits = [&] { return value_extent(p, limit) <= size_t(limit - p); };
    auto advance = [&] {
        const size_t extent = value_extent(p, limit);
        p = extent >= size_t(limit - p) ? limit : p + extent;
    };
    while (p < limit) {
        if ((*p & tag_close_bit) && open) {
            if (--open == 0)
                break;
            object = outer.back();
            outer.pop_back();
            if (tag_code(*p) == 0) {
                advance();
                continue;
            }
        }
        if (open && object) {
            // A key; the byte after it is the member's value even when it is a close byte.
            if (!fits())
                return "a key runs past the end";
            advance();
            if (p >= limit)
                break;
        }
        if (!fits())
            return "a value runs past the end";
        const unsigned code = tag_code(*p);
        if (code == tag_array || code == tag_object) {
            if (open >= max_nesting)
                return "containers nest deeper than " + std::to_string(max_nesting) + " levels";
            if (open)
                outer.push_back(object);
            ++open;
            object = code == tag_object;
        } else if (!open) {
            break;
        }
        advance();
    }
    if (open)
        return "cut short: " + std::to_string(open) + " container" + (open == 1 ? " is" : "s are") +
               " not closed";
    return std::string();
}

} // namespace

bool encode_json(const std::string& json, std::vector<uint8_t>& out, std::string& error, bool pool) {
    picojson::value root;
    std::string parse_error;
    std::string_view rest;
    if (!quillon::ParseJson(json, root, &parse_error, &rest)) {
        error = "bad JSON: " + parse_error;
        return false;
    }
    if (!quillon::JsonRestIsBlank(rest)) {
        error = "bad JSON: text after the root value";
        return false;
    }
    bool is_array = root.is<picojson::array>();
    if (!is_array && !(root.is<picojson::object>() && !is_special(root.get<picojson::object>()))) {
        error = "the root must be an array or an object";
        return false;
    }
    try {
        auto w = tagged_writer_t::begin_root(is_array ? tagged_writer_t::array : tagged_writer_t::object);
        if (pool)
            w.attach_pool();
        if (!write_members(w, root, error))
            return false;
        w.finish(out);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

bool decode_to_json(const uint8_t* data, size_t size, std::string& json, std::string& error) {
    const uint8_t* cursor = data;
    quillon::data::tagged_document_t document = quillon::data::deserialize(cursor, data + size, false);
    if (document.empty()) {
        error = "not a tagged-value document";
        return false;
    }
    invalid_values = 0;
    json = to_json(document.root()).serialize(true);
    // What the reader gave stays in the JSON; the caller learns that it is not the whole document.
    error = check_structure(data, size);
    if (error.empty() && invalid_values)
        error = std::to_string(invalid_values) + " value" + (invalid_values == 1 ? "" : "s") +
                " could not be read (shown as $invalid)";
    return error.empty();
}

} // namespace tagctool
