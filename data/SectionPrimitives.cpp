#include "data/SectionPrimitives.h"

namespace quillon::data {

void write_named_pair(tagged_writer_t& out, const char* key, uint64_t value) {
    out.put_string(key ? key : "", -1);
    out.write_uint(value);
}

} // namespace quillon::data

namespace quillon::data {

element_cursor_t::element_cursor_t(const tagged_value_t& node) {
    if (node.is_array()) {
        current_ = node.begin();
        remaining_ = node.size();
        valid_ = true;
    }
}

std::optional<int64_t> section_reader_t::read_int(const tagged_value_t& node) {
    if (!node.is_scalar())
        return std::nullopt;
    auto r = to_int64(node.tag(), node.limit(), node.pool());
    if (!r.valid)
        return std::nullopt;
    return r.value;
}

bool section_reader_t::read_shared_generator(element_cursor_t& cursor,
                                             std::shared_ptr<Xorshift::xorshift_t<64>>& generator) {
    if (cursor.at_end())
        return false;
    const tagged_value_t& element = cursor.next();
    if (is_null(element)) {
        generator.reset();
        return true;
    }
    std::optional<int64_t> state = read_int(element);
    if (generator) {
        if (state)
            generator->set_state(uint64_t(*state));
        return state.has_value();
    }
    if (!state)
        return false;
    generator =
        std::make_shared<Xorshift::xorshift_t<64>>(Xorshift::xorshift_t<64>::from_state(uint64_t(*state)));
    return true;
}

byte_span_t section_reader_t::read_pair(const tagged_value_t& node) {
    if (!node.is_scalar())
        return {};
    auto r = get_binary(node.tag(), node.limit());
    if (!r.valid)
        return {};
    return {r.value.first, r.value.second};
}

int64_t section_reader_t::int64_or(const tagged_value_t& node, int64_t def) {
    std::optional<int64_t> v = read_int(node);
    return v ? *v : def;
}

std::optional<uint64_t> section_reader_t::read_uint64(const tagged_value_t& node) {
    if (!node.is_scalar())
        return std::nullopt;
    auto r = to_uint64(node.tag(), node.limit(), node.pool());
    if (!r.valid)
        return std::nullopt;
    return r.value;
}

uint64_t section_reader_t::uint64_or(const tagged_value_t& node, uint64_t def) {
    std::optional<uint64_t> v = read_uint64(node);
    return v ? *v : def;
}

bool section_reader_t::is_number(const tagged_value_t& node) {
    if (!node.is_scalar() || !(node.tag() < node.limit()))
        return false;
    unsigned code = tag_code(*node.tag());
    return code == tag_int || code == tag_uint || code == tag_real;
}

float section_reader_t::float_or(const tagged_value_t& node, float def) {
    if (!node.is_scalar())
        return def;
    auto r = to_float(node.tag(), node.limit(), node.pool());
    return r.valid ? r.value : def;
}

bool section_reader_t::is_null(const tagged_value_t& node) {
    return node.is_scalar() && node.tag() < node.limit() && tag_code(*node.tag()) == tag_null;
}

std::optional<int64_t> section_reader_t::integer_tag(const tagged_value_t& node) {
    if (!node.is_scalar() || !(node.tag() < node.limit()))
        return std::nullopt;
    unsigned code = tag_code(*node.tag());
    if (code != tag_int && code != tag_uint)
        return std::nullopt;
    return read_int(node);
}

std::optional<bool> section_reader_t::read_bool(const tagged_value_t& node) {
    if (!node.is_scalar())
        return std::nullopt;
    auto r = as_bool(node.tag(), node.limit(), node.pool());
    if (!r.valid)
        return std::nullopt;
    return r.value;
}

std::optional<bool> section_reader_t::boolean_tag(const tagged_value_t& node) {
    if (!node.is_scalar() || !(node.tag() < node.limit()))
        return std::nullopt;
    unsigned code = tag_code(*node.tag());
    if (code == tag_true)
        return true;
    if (code == tag_false)
        return false;
    return std::nullopt;
}

tagged_value_t find_member(const tagged_value_t& object, std::string_view key) {
    return object.is_object() ? object.member(key) : tagged_value_t();
}

byte_span_t find_span(const tagged_value_t& object, std::string_view key) {
    return section_reader_t::read_pair(find_member(object, key));
}

element_cursor_t find_array(const tagged_value_t& object, std::string_view key) {
    return element_cursor_t(find_member(object, key));
}

void for_each_member(const tagged_value_t& object,
                     const std::function<void(std::string_view key, const tagged_value_t& value)>& f) {
    if (!object.is_object())
        return;
    for (tagged_value_t member : object)
        f(member.key(), member);
}

bool with_document(const uint8_t* first, size_t size,
                   const std::function<void(const tagged_value_t& root)>& f) {
    parsed_document_t document(first, size);
    if (document.root().empty())
        return false;
    f(document.root());
    return true;
}

parsed_document_t::parsed_document_t(const uint8_t* first, size_t size) {
    const uint8_t* cursor = first;
    if (first && size) {
        document_ = deserialize(cursor, first + size, false);
        root_ = document_.root();
    }
}

} // namespace quillon::data
