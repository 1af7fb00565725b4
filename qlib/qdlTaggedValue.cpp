// Reading a read document's values: containers, members, iteration and the scalars' conversions and
// printing.
#include "qlib/qdlDeserialize.h"

#include "platform/win32/byteorder.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "qlib/string_cast.h"

#include <cstdio>
#include <cstring>

namespace quillon::data {

namespace {

// The general conversion, out of the way of the usual small integers (which then need no stack frame).
[[gnu::noinline]] int64_t int64_of(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool) {
    return to_int64(tag, limit, pool).value;
}

} // namespace

tagged_value_t::iterator& tagged_value_t::iterator::operator++() {
    index_ = index_ == last_ ? 0 : doc_->next(index_);
    return *this;
}

bool tagged_value_t::is_array() const {
    return doc_ && doc_->kind(index_) == tagged_tree_t::kind_array;
}

bool tagged_value_t::is_object() const {
    return doc_ && doc_->kind(index_) == tagged_tree_t::kind_object;
}

bool tagged_value_t::is_scalar() const {
    return doc_ && doc_->kind(index_) == tagged_tree_t::kind_scalar;
}

uint32_t tagged_value_t::size() const {
    return doc_ && !is_scalar() ? doc_->nodes_[index_].word : 0;
}

tagged_value_t::iterator tagged_value_t::begin() const {
    if (!doc_ || is_scalar() || doc_->nodes_[index_].word == 0)
        return {};
    uint32_t last = doc_->nodes_[index_].last;
    return {doc_, doc_->next(last), last};
}

tagged_value_t::iterator tagged_value_t::end() const {
    return {};
}

tagged_value_t::iterator tagged_value_t::find(std::string_view key) const {
    if (!is_object())
        return {};
    uint32_t m = doc_->find_member(index_, key);
    if (!m)
        return {};
    return {doc_, m, doc_->nodes_[index_].last};
}

tagged_value_t tagged_value_t::member(std::string_view key) const {
    if (!is_object())
        return {};
    uint32_t m = doc_->find_member(index_, key);
    return m ? tagged_value_t(doc_, m) : tagged_value_t();
}

tagged_value_t tagged_value_t::at(size_t i) const {
    uint32_t n = size();
    if (i >= n)
        return {};
    const auto& node = doc_->nodes_[index_];
    // Members at consecutive numbers right after the container own no nodes of their own.
    if (node.last == index_ + n)
        return {doc_, uint32_t(index_ + 1 + i)};
    uint32_t m = doc_->next(node.last);
    for (; i > 0; --i)
        m = doc_->next(m);
    return {doc_, m};
}

const uint8_t* tagged_value_t::tag() const {
    return is_scalar() ? doc_->base_ + doc_->nodes_[index_].word : nullptr;
}

const uint8_t* tagged_value_t::limit() const {
    return is_scalar() ? doc_->limit_ : nullptr;
}

const string_pool_t* tagged_value_t::pool() const {
    return doc_ ? doc_->pool() : nullptr;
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
    auto r = to_double(tag(), limit(), pool());
    return r.valid ? r.value : def;
}

bool tagged_value_t::as_bool_or(bool def) const {
    if (!is_scalar())
        return def;
    auto r = quillon::data::as_bool(tag(), limit(), pool());
    return r.valid ? r.value : def;
}

result_t<int32_t> tagged_value_t::as_int() const {
    if (!is_scalar())
        return {};
    return to_int32(tag(), limit(), pool());
}

result_t<uint32_t> tagged_value_t::as_uint() const {
    if (!is_scalar())
        return {};
    return to_uint32(tag(), limit(), pool());
}

float tagged_value_t::next_as_float_or(array_cursor_t& cursor, float def) {
    if (cursor.current == cursor.end)
        return def;
    tagged_value_t node = *cursor.current++;
    if (!node.is_scalar())
        return def;
    auto r = to_float(node.tag(), node.limit(), node.pool());
    return r.valid ? r.value : def;
}

int32_t tagged_value_t::next_as_int_or(array_cursor_t& cursor, int32_t def) {
    if (cursor.current == cursor.end)
        return def;
    tagged_value_t node = *cursor.current++;
    return node.as_int_or(def);
}

int64_t tagged_value_t::as_int64() const {
    if (!is_scalar())
        return 0;
    const uint8_t* t = doc_->base_ + doc_->nodes_[index_].word;
    const uint8_t* limit = doc_->limit_;
    // Signed numbers of up to four bytes, the usual ids and counts, directly.
    if (t < limit) {
        size_t left = size_t(limit - t);
        switch (*t) {
        case 0x04:
            return 0;
        case 0x14:
            if (left > 1)
                return int8_t(t[1]);
            break;
        case 0x24:
            if (left > 2)
                return int16_t(le_u16(t + 1));
            break;
        case 0x34:
            if (left > 4)
                return int32_t(le_u32(t + 1));
            break;
        }
    }
    return int64_of(t, limit, pool());
}

uint64_t tagged_value_t::as_uint64() const {
    return is_scalar() ? to_uint64(tag(), limit(), pool()).value : 0;
}

double tagged_value_t::as_double() const {
    return is_scalar() ? to_double(tag(), limit(), pool()).value : 0.0;
}

result_t<utf8_string_t> tagged_value_t::to_text() const {
    if (!is_scalar())
        return {};
    return quillon::data::to_text(tag(), limit(), pool());
}

result_t<ansi_string_t> tagged_value_t::as_string() const {
    auto t = to_text();
    return {string_cast_t<char, char8_t>::cast(t.value), t.valid};
}

result_t<wide_string_t> tagged_value_t::as_wstring() const {
    auto t = to_text();
    return {string_cast_t<char16_t, char8_t>::cast(t.value), t.valid};
}

result_t<std::u8string_view> tagged_value_t::text_view() const {
    if (!is_scalar())
        return {};
    return quillon::data::text_view(tag(), limit(), pool());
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

namespace {
void append_ascii(std::u16string& out, const char* text) {
    while (*text)
        out += char16_t(static_cast<unsigned char>(*text++));
}
} // namespace

void tagged_value_t::print(std::u16string& out) const {
    if (empty()) {
        out += u"(empty)";
        return;
    }
    if (is_array()) {
        out += u'[';
        bool first = true;
        for (tagged_value_t element : *this) {
            if (!first)
                out += u',';
            first = false;
            element.print(out);
        }
        out += u']';
        return;
    }
    if (is_object()) {
        out += u'{';
        bool first = true;
        for (tagged_value_t member : *this) {
            out += first ? u"\"" : u",\"";
            first = false;
            std::string_view key = member.key();
            out += string_cast_t<char16_t, char>::to_std(key.data(), int32_t(key.size()));
            out += u"\":";
            member.print(out);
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
        append_ascii(out, buf);
        break;
    case tag_uint:
        std::snprintf(buf, sizeof buf, "%llu", (unsigned long long)as_uint64());
        append_ascii(out, buf);
        break;
    case tag_real:
        append_ascii(out, format_real(as_double()).c_str());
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
        append_ascii(out, buf);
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

} // namespace quillon::data
