// Small writers and readers through which the save sections build and read their tagged documents: 32- and
// 64-bit numbers in their smallest size class, word pairs, named pairs, members and spans of parsed objects.
#pragma once

#include "qlib/Xorshift.h"
#include "qlib/qdlDeserialize.h"

#include <functional>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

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

// ---- readers (on parsed documents) ----

// Bytes inside a parsed document.
struct byte_span_t {
    const uint8_t* first = nullptr;
    const uint8_t* last = nullptr;
    size_t size() const { return size_t(last - first); }
    bool empty() const { return first == last; }
};

// Walks the elements of an array node; a node that is not an array walks nothing. Elements are handles into
// the document (valid while it lives).
class element_cursor_t {
  public:
    element_cursor_t() = default;
    explicit element_cursor_t(const tagged_value_t& node);
    // Whether the node was an array.
    bool valid() const { return valid_; }
    bool at_end() const { return remaining_ == 0; }
    size_t remaining() const { return remaining_; }
    // The next element (the cursor must not be at its end).
    tagged_value_t next() {
        --remaining_;
        return *current_++;
    }
    tagged_value_t peek() const { return *current_; }
    void skip() {
        if (remaining_) {
            ++current_;
            --remaining_;
        }
    }

  private:
    tagged_value_t::iterator current_;
    size_t remaining_ = 0;
    bool valid_ = false;
};

struct section_reader_t {
    // The value when the node is a scalar that converts to an integer.
    static std::optional<int64_t> read_int(const tagged_value_t& node);
    // Reads the next element into a shared 64-bit generator: a null empties the pointer; a number sets the
    // generator's state (making one when the pointer is empty); false at the end or when it does not convert.
    static bool read_shared_generator(element_cursor_t& cursor,
                                      std::shared_ptr<Xorshift::xorshift_t<64>>& generator);
    // The payload of a binary node lying wholly inside the document; empty otherwise.
    static byte_span_t read_pair(const tagged_value_t& node);

    // Conversions of a scalar node; containers and values that do not convert give the default.
    static int32_t int_or(const tagged_value_t& node, int32_t def) { return node.as_int_or(def); }
    static uint32_t uint_or(const tagged_value_t& node, uint32_t def) { return node.as_uint_or(def); }
    static int64_t int64_or(const tagged_value_t& node, int64_t def);
    static uint64_t uint64_or(const tagged_value_t& node, uint64_t def);
    static std::optional<uint64_t> read_uint64(const tagged_value_t& node);
    // Whether the node is an integer, unsigned or real scalar.
    static bool is_number(const tagged_value_t& node);
    static double double_or(const tagged_value_t& node, double def) { return node.as_double_or(def); }
    static float float_or(const tagged_value_t& node, float def);
    static bool bool_or(const tagged_value_t& node, bool def) { return node.as_bool_or(def); }
    static bool is_null(const tagged_value_t& node);
    // The value of an integer node only (tags 4 and 5).
    static std::optional<int64_t> integer_tag(const tagged_value_t& node);
    // The value when the node is a scalar that converts to a boolean.
    static std::optional<bool> read_bool(const tagged_value_t& node);
    // The value of a boolean node only (tags 2 and 3).
    static std::optional<bool> boolean_tag(const tagged_value_t& node);
};

// The member of an object node under `key`; an empty node when there is none.
tagged_value_t find_member(const tagged_value_t& object, std::string_view key);
// The binary payload of that member; empty when it is missing or not a binary.
byte_span_t find_span(const tagged_value_t& object, std::string_view key);
// The elements of that member when it is an array (check valid()).
element_cursor_t find_array(const tagged_value_t& object, std::string_view key);
// Calls f(key, value) for every member of an object node.
void for_each_member(const tagged_value_t& object,
                     const std::function<void(std::string_view key, const tagged_value_t& value)>& f);

// Reads `size` bytes as one document and hands its root to `f`; false (f not called) when nothing reads.
bool with_document(const uint8_t* first, size_t size,
                   const std::function<void(const tagged_value_t& root)>& f);

// One parsed document and its root; empty when the bytes do not read.
class parsed_document_t {
  public:
    parsed_document_t(const uint8_t* first, size_t size);
    parsed_document_t(const parsed_document_t&) = delete;
    parsed_document_t& operator=(const parsed_document_t&) = delete;
    const tagged_value_t& root() const { return root_; }

  private:
    tagged_document_t document_;
    tagged_value_t root_;
};

} // namespace quillon::data
