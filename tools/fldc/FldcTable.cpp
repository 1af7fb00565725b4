#include "tools/fldc/FldcTable.h"

#include "platform/win32/byteorder.h"
#include "platform/win32/wstring.h"
#include "qlib/Json.h"

#include <picojson.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fldctool {

namespace {

constexpr uint64_t kMaxTableBytes = 256u << 20;

enum class kind_t { sint, uint, real, text, wide, bytes };

struct field_t {
    std::string name;
    kind_t kind = kind_t::sint;
    size_t width = 4; // bytes of one element (integers, reals) or of the whole field (texts, bytes)
    size_t offset = 0;
    size_t count = 1;
    size_t size() const {
        return kind == kind_t::text || kind == kind_t::wide || kind == kind_t::bytes ? width : width * count;
    }
};

bool parse_type(const std::string& type, field_t& f) {
    static const struct {
        const char* name;
        kind_t kind;
        size_t width;
    } scalars[] = {{"i8", kind_t::sint, 1},  {"u8", kind_t::uint, 1},  {"i16", kind_t::sint, 2},
                   {"u16", kind_t::uint, 2}, {"i32", kind_t::sint, 4}, {"u32", kind_t::uint, 4},
                   {"i64", kind_t::sint, 8}, {"u64", kind_t::uint, 8}, {"f32", kind_t::real, 4},
                   {"f64", kind_t::real, 8}};
    for (const auto& s : scalars) {
        if (type == s.name) {
            f.kind = s.kind;
            f.width = s.width;
            return true;
        }
    }
    static const struct {
        const char* prefix;
        kind_t kind;
        size_t unit;
    } arrays[] = {{"char[", kind_t::text, 1}, {"wchar[", kind_t::wide, 2}, {"bytes[", kind_t::bytes, 1}};
    for (const auto& a : arrays) {
        size_t n = std::strlen(a.prefix);
        if (type.compare(0, n, a.prefix) == 0 && type.size() > n + 1 && type.back() == ']') {
            char* end = nullptr;
            unsigned long count = std::strtoul(type.c_str() + n, &end, 10);
            if (end != type.c_str() + type.size() - 1 || count == 0 || count > 65536)
                return false;
            f.kind = a.kind;
            f.width = count * a.unit;
            return true;
        }
    }
    return false;
}

bool get_size(const picojson::value& v, size_t& out, size_t max) {
    if (!v.is<double>())
        return false;
    double d = v.get<double>();
    if (d < 0 || d != std::floor(d) || d > double(max))
        return false;
    out = size_t(d);
    return true;
}

bool parse_layout(const picojson::value& layout, std::string& magic, std::vector<field_t>& fields,
                  size_t& record_size, std::string& error) {
    if (!layout.is<picojson::object>()) {
        error = "layout: not a JSON object";
        return false;
    }
    const auto& o = layout.get<picojson::object>();
    magic = "FLD1";
    if (auto it = o.find("version"); it != o.end()) {
        if (!it->second.is<std::string>() ||
            (it->second.get<std::string>() != "FLD0" && it->second.get<std::string>() != "FLD1")) {
            error = "layout: version must be \"FLD0\" or \"FLD1\"";
            return false;
        }
        magic = it->second.get<std::string>();
    }
    auto fit = o.find("fields");
    if (fit == o.end() || !fit->second.is<picojson::array>() || fit->second.get<picojson::array>().empty()) {
        error = "layout: \"fields\" must be a non-empty array";
        return false;
    }
    size_t next = 0, end = 0;
    for (const auto& fv : fit->second.get<picojson::array>()) {
        if (!fv.is<picojson::object>()) {
            error = "layout: a field is not an object";
            return false;
        }
        const auto& fo = fv.get<picojson::object>();
        field_t f;
        auto name = fo.find("name");
        auto type = fo.find("type");
        if (name == fo.end() || !name->second.is<std::string>() || type == fo.end() ||
            !type->second.is<std::string>()) {
            error = "layout: a field needs a \"name\" and a \"type\"";
            return false;
        }
        f.name = name->second.get<std::string>();
        if (!parse_type(type->second.get<std::string>(), f)) {
            error = "layout: field " + f.name + ": unknown type " + type->second.get<std::string>();
            return false;
        }
        f.offset = next;
        if (auto it = fo.find("offset"); it != fo.end() && !get_size(it->second, f.offset, 1 << 20)) {
            error = "layout: field " + f.name + ": bad offset";
            return false;
        }
        if (auto it = fo.find("count"); it != fo.end()) {
            if (!get_size(it->second, f.count, 65536) || f.count == 0 ||
                (f.count > 1 &&
                 (f.kind == kind_t::text || f.kind == kind_t::wide || f.kind == kind_t::bytes))) {
                error = "layout: field " + f.name + ": bad count";
                return false;
            }
        }
        for (const auto& other : fields) {
            if (other.name == f.name) {
                error = "layout: field " + f.name + " named twice";
                return false;
            }
        }
        next = f.offset + f.size();
        end = std::max(end, next);
        fields.push_back(f);
    }
    record_size = end;
    if (auto it = o.find("record_size"); it != o.end()) {
        if (!get_size(it->second, record_size, 1 << 20) || record_size < end || record_size == 0) {
            error = "layout: record_size must hold every field";
            return false;
        }
    }
    return true;
}

bool put_number(const field_t& f, const picojson::value& v, uint8_t* p, std::string& error) {
    if (f.kind == kind_t::real) {
        // JSON has no NaN: the text "NaN" stands for it (an unset coordinate in several tables).
        const bool nan = v.is<std::string>() && v.get<std::string>() == "NaN";
        if (!v.is<double>() && !nan) {
            error = "field " + f.name + ": not a number";
            return false;
        }
        double d = nan ? std::numeric_limits<double>::quiet_NaN() : v.get<double>();
        if (f.width == 4) {
            float x = float(d);
            // Some real columns hold ids (a floor table's race columns): a whole number that a 32-bit real
            // would round reads back as another id, so it is refused rather than written changed.
            if (d == std::floor(d) && double(x) != d) {
                error = "field " + f.name + ": " + v.serialize() + " is not exact as a 32-bit real";
                return false;
            }
            uint32_t bits;
            std::memcpy(&bits, &x, 4);
            put_le_uint(p, bits, 4);
        } else {
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            put_le_uint(p, bits, 8);
        }
        return true;
    }
    uint64_t bits = 0;
    bool ok = false;
    if (v.is<bool>()) {
        bits = v.get<bool>() ? 1 : 0;
        ok = true;
    } else if (v.is<double>()) {
        double d = v.get<double>();
        double lo = f.kind == kind_t::sint ? -std::ldexp(1.0, int(f.width * 8 - 1)) : 0.0;
        double hi = f.kind == kind_t::sint ? std::ldexp(1.0, int(f.width * 8 - 1))
                                           : std::ldexp(1.0, int(f.width * 8));
        if (d == std::floor(d) && d >= lo && d < hi && std::fabs(d) <= 9007199254740992.0) {
            bits = f.kind == kind_t::sint ? uint64_t(int64_t(d)) : uint64_t(d);
            ok = true;
        }
    } else if (v.is<std::string>()) {
        // Decimal text for 64-bit values that a JSON number cannot hold exactly.
        const std::string& s = v.get<std::string>();
        char* end = nullptr;
        errno = 0;
        if (f.kind == kind_t::sint)
            bits = uint64_t(std::strtoll(s.c_str(), &end, 10));
        else if (!s.empty() && s[0] != '-')
            bits = std::strtoull(s.c_str(), &end, 10);
        ok = end && *end == 0 && !s.empty() && errno == 0 && f.width == 8;
    }
    if (!ok) {
        error = "field " + f.name + ": " + v.serialize() + " does not fit " + std::to_string(f.width * 8) +
                " bits";
        return false;
    }
    put_le_uint(p, bits, f.width);
    return true;
}

bool put_field(const field_t& f, const picojson::value& v, uint8_t* p, std::string& error) {
    switch (f.kind) {
    case kind_t::text: {
        if (!v.is<std::string>() || v.get<std::string>().size() > f.width) {
            error = "field " + f.name + ": not a text of at most " + std::to_string(f.width) + " bytes";
            return false;
        }
        const std::string& s = v.get<std::string>();
        std::memcpy(p, s.data(), s.size());
        return true;
    }
    case kind_t::wide: {
        std::u16string w = v.is<std::string>() ? Utf8ToUtf16(v.get<std::string>()) : std::u16string();
        if (!v.is<std::string>() || w.size() * 2 > f.width) {
            error = "field " + f.name + ": not a text of at most " + std::to_string(f.width / 2) +
                    " UTF-16 units";
            return false;
        }
        for (size_t i = 0; i < w.size(); ++i)
            put_le_uint(p + 2 * i, w[i], 2);
        return true;
    }
    case kind_t::bytes: {
        const std::string hex = v.is<std::string>() ? v.get<std::string>() : std::string("?");
        if (hex.size() % 2 || hex.size() / 2 > f.width ||
            hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            error = "field " + f.name + ": not hex digits of at most " + std::to_string(f.width) + " bytes";
            return false;
        }
        for (size_t i = 0; i < hex.size(); i += 2)
            p[i / 2] = uint8_t(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
        return true;
    }
    default:
        if (f.count == 1)
            return put_number(f, v, p, error);
        if (!v.is<picojson::array>() || v.get<picojson::array>().size() > f.count) {
            error = "field " + f.name + ": not an array of at most " + std::to_string(f.count) + " numbers";
            return false;
        }
        const auto& a = v.get<picojson::array>();
        for (size_t i = 0; i < a.size(); ++i)
            if (!put_number(f, a[i], p + i * f.width, error))
                return false;
        return true;
    }
}

bool parse_json(const std::string& text, picojson::value& v, const char* what, std::string& error) {
    std::string e;
    std::string_view rest;
    if (!quillon::ParseJson(text, v, &e, &rest)) {
        error = std::string(what) + ": bad JSON: " + e;
        return false;
    }
    if (!quillon::JsonRestIsBlank(rest)) {
        error = std::string(what) + ": bad JSON: text after the value";
        return false;
    }
    return true;
}

} // namespace

bool build_table(const std::string& layout_json, const std::string& rows_json, std::vector<uint8_t>& out,
                 std::string& error) {
    picojson::value layout, rows;
    if (!parse_json(layout_json, layout, "layout", error) || !parse_json(rows_json, rows, "rows", error))
        return false;
    std::string magic;
    std::vector<field_t> fields;
    size_t record_size = 0;
    if (!parse_layout(layout, magic, fields, record_size, error))
        return false;
    if (!rows.is<picojson::array>()) {
        error = "rows: not a JSON array";
        return false;
    }
    const auto& list = rows.get<picojson::array>();
    // The header's size fields are 32 bits; far below that, a table this big is a mistake in the rows.
    const uint64_t bytes = uint64_t(list.size()) * record_size;
    if (bytes > kMaxTableBytes) {
        error = "rows: " + std::to_string(list.size()) + " rows of " + std::to_string(record_size) +
                " bytes make " + std::to_string(bytes) + " bytes, more than a table may hold (" +
                std::to_string(kMaxTableBytes) + ")";
        return false;
    }
    std::vector<uint8_t> records(size_t(bytes), 0);
    for (size_t r = 0; r < list.size(); ++r) {
        uint8_t* record = records.data() + r * record_size;
        const auto& row = list[r];
        std::string where = "row " + std::to_string(r) + ": ";
        if (row.is<picojson::array>()) {
            const auto& values = row.get<picojson::array>();
            if (values.size() > fields.size()) {
                error = where + "more values than fields";
                return false;
            }
            for (size_t i = 0; i < values.size(); ++i)
                if (!put_field(fields[i], values[i], record + fields[i].offset, error))
                    return error.insert(0, where), false;
        } else if (row.is<picojson::object>()) {
            for (const auto& [name, value] : row.get<picojson::object>()) {
                const field_t* f = nullptr;
                for (const auto& candidate : fields)
                    if (candidate.name == name)
                        f = &candidate;
                if (!f) {
                    error = where + "no field named " + name;
                    return false;
                }
                if (!put_field(*f, value, record + f->offset, error))
                    return error.insert(0, where), false;
            }
        } else {
            error = where + "not an object or an array";
            return false;
        }
    }
    header_t header;
    header.magic = magic;
    out = write_table(header, uint32_t(record_size), records);
    return true;
}

std::vector<uint8_t> write_table(const header_t& header, uint32_t record_size,
                                 const std::vector<uint8_t>& records) {
    bool v1 = header.magic == "FLD1";
    size_t header_size = v1 ? 16 : 8;
    std::vector<uint8_t> out(header_size, 0);
    for (size_t i = 0; i < 4 && i < header.magic.size(); ++i)
        out[i] = uint8_t(header.magic[i]);
    out.insert(out.end(), records.begin(), records.end());
    uint64_t file_size = header.file_size >= 0 ? uint64_t(header.file_size) : out.size();
    put_le_uint(out.data() + 4, file_size, 4);
    if (v1) {
        uint64_t count = record_size ? records.size() / record_size : 0;
        put_le_uint(out.data() + 8, header.element_size >= 0 ? uint64_t(header.element_size) : record_size,
                    4);
        put_le_uint(out.data() + 12, header.element_count >= 0 ? uint64_t(header.element_count) : count, 4);
    }
    return out;
}

} // namespace fldctool
