// Small helpers of the tagged-document tests: reading a byte vector, writing an array root, and program
// strings as standard strings (which GoogleTest can print).
#pragma once

#include "qlib/qdlDeserialize.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport::tagged {

using namespace quillon::data;

using bytes_t = std::vector<uint8_t>;

inline tagged_document_t read(const bytes_t& doc, bool lower = false) {
    const uint8_t* cursor = doc.data();
    return deserialize(cursor, doc.data() + doc.size(), lower);
}

template <class F> bytes_t write_array(F body) {
    auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
    body(root);
    bytes_t out;
    root.finish(out);
    return out;
}

inline std::string s8(const utf8_string_t& text) {
    return std::string(reinterpret_cast<const char*>(text.c_str()), size_t(text.length()));
}
inline std::string s8(const std::u8string& text) {
    return std::string(text.begin(), text.end());
}
inline std::string sa(const ansi_string_t& text) {
    return std::string(text.c_str(), size_t(text.length()));
}
inline std::u16string sw(const wide_string_t& text) {
    return std::u16string(text.c_str(), size_t(text.length()));
}

inline tagged_value_t member(tagged_value_t object, const std::string& key) {
    return object.member(key);
}

} // namespace testsupport::tagged
