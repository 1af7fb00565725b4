// Tagged value documents: the read document (one flat node table), the node handle with its typed reads,
// and the reader. The scalar conversions and the writer have their own headers, included here.
#pragma once

#include "qlib/qdlTaggedScalar.h"
#include "qlib/qdlTaggedWriter.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {
namespace LOG {
class logstream;
}
} // namespace quillon

namespace quillon::data {

class tagged_tree_t;
class tagged_document_t;

// One node of a read document: a light handle (document, node number), cheap to copy. It stays valid as
// long as its document; scalars read the document's bytes, which the caller keeps alive.
class tagged_value_t {
  public:
    class iterator;

    // A cursor over an array's elements.
    struct array_cursor_t;

    tagged_value_t() = default;

    bool empty() const { return doc_ == nullptr; }
    bool is_array() const;
    bool is_object() const;
    bool is_scalar() const;

    // Members of a container in document order (members merged from a repeated key follow the first
    // container's own); a scalar or empty node has none.
    uint32_t size() const;
    iterator begin() const;
    iterator end() const;
    // The member of an object under `key` (in the thread's ANSI code page, lower-cased when the document
    // was read so); end() when there is none or the node is not an object.
    iterator find(std::string_view key) const;
    // The same as a node, empty when there is none.
    tagged_value_t member(std::string_view key) const;
    // The i-th member, empty past the end. Constant time for containers of scalars, else a walk.
    tagged_value_t at(size_t i) const;
    // The key of an object member; empty for other nodes.
    std::string_view key() const;

    // The scalar's tag byte and the document's limit; null for other nodes.
    const uint8_t* tag() const;
    const uint8_t* limit() const;
    // The document's string pool; null when it has none.
    const string_pool_t* pool() const;

    int32_t as_int_or(int32_t def) const;
    uint32_t as_uint_or(uint32_t def) const;
    double as_double_or(double def) const;
    bool as_bool_or(bool def) const;
    result_t<int32_t> as_int() const;
    result_t<uint32_t> as_uint() const;
    static float next_as_float_or(array_cursor_t& cursor, float def);
    static int32_t next_as_int_or(array_cursor_t& cursor, int32_t def);
    int64_t as_int64() const;
    uint64_t as_uint64() const;
    double as_double() const;
    result_t<utf8_string_t> to_text() const;
    result_t<ansi_string_t> as_string() const;
    result_t<wide_string_t> as_wstring() const;
    // The UTF-8 bytes of a text or pooled text without a copy.
    result_t<std::u8string_view> text_view() const;
    byte_range_t get_binary() const;
    bool is_text() const;

    // The debugging rendering of the node and everything below it.
    void print(std::u16string& out) const;
    std::u16string print() const;
    void print(LOG::logstream& out) const;

    // Same document and node.
    bool operator==(const tagged_value_t& other) const = default;

  private:
    friend class tagged_tree_t;
    friend class tagged_document_t;
    tagged_value_t(const tagged_tree_t* doc, uint32_t index) : doc_(doc), index_(index) {}

    const tagged_tree_t* doc_ = nullptr;
    uint32_t index_ = 0;
};

// Walks the members of a container.
class tagged_value_t::iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = tagged_value_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = tagged_value_t;

    struct arrow_t {
        tagged_value_t value;
        const tagged_value_t* operator->() const { return &value; }
    };

    iterator() = default;
    tagged_value_t operator*() const { return {doc_, index_}; }
    arrow_t operator->() const { return {{doc_, index_}}; }
    iterator& operator++();
    iterator operator++(int) {
        iterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const iterator& other) const { return index_ == other.index_; }

  private:
    friend class tagged_value_t;
    iterator(const tagged_tree_t* doc, uint32_t index, uint32_t last)
        : doc_(doc), index_(index), last_(last) {}

    const tagged_tree_t* doc_ = nullptr;
    uint32_t index_ = 0; // the member, 0 past the last
    uint32_t last_ = 0;  // the container's last member
};

struct tagged_value_t::array_cursor_t {
    iterator current;
    iterator end;
};

// The nodes of a read document in one table (a container's members follow it and are linked in order),
// object keys as views into the document's bytes (or into the tree's own key store when they had to be
// converted or lower-cased), scalars as offsets of their tags, decoded only when read.
class tagged_tree_t {
  private:
    friend class tagged_value_t;
    friend class tagged_value_t::iterator;
    friend class tagged_document_t;
    friend class tagged_reader_t;
    friend tagged_document_t deserialize(const uint8_t*& cursor, const uint8_t* limit, bool lower_case_keys);

    // Kinds in the two high bits of node_t::link.
    static constexpr uint32_t kind_scalar = 0;
    static constexpr uint32_t kind_array = 1;
    static constexpr uint32_t kind_object = 2;
    static constexpr uint32_t link_mask = 0x3FFFFFFF;
    // Key references: the offset of the key's tag in the document, or this bit and an entry of keys_.
    static constexpr uint32_t key_stored = 0x80000000;
    static constexpr uint32_t no_key = 0xFFFFFFFF;

    struct node_t {
        uint32_t word; // scalar: offset of its tag from the document's start; container: number of members
        uint32_t key;  // key reference of an object member; no_key for others
        uint32_t link; // bits 0-29: the next member of the same container (the last links back to the
                       // first); bits 30-31: the kind
        uint32_t last; // container: its last member, 0 when it has none
    };
    // The node table: one block, grown in place where the allocator can (documents can be large).
    struct node_table_t {
        node_t* data = nullptr;
        uint32_t size = 0;
        uint32_t capacity = 0;
        node_table_t() = default;
        node_table_t(const node_table_t& other);
        node_table_t& operator=(const node_table_t&) = delete;
        ~node_table_t();
        void reserve(size_t n);
        // The same for an empty table, starting from the table a gone document left on this thread when
        // it fits.
        void reserve_reusing(size_t n);
        node_t& operator[](uint32_t i) { return data[i]; }
        const node_t& operator[](uint32_t i) const { return data[i]; }
    };
    struct stored_key_t {
        uint32_t offset; // in key_bytes_
        uint32_t length;
    };
    struct index_entry_t {
        uint32_t object; // node of the object
        uint32_t member; // 0 for a free slot (the root is nobody's member)
        uint32_t hash;
    };

    uint32_t kind(uint32_t index) const { return nodes_[index].link >> 30; }
    uint32_t next(uint32_t index) const { return nodes_[index].link & link_mask; }
    const string_pool_t* pool() const { return has_pool_ ? &pool_ : nullptr; }
    std::string_view key_of(uint32_t key) const;
    uint32_t find_member(uint32_t object, std::string_view key) const;
    // The member of a large object through the index (also while the object is being read), 0 when none.
    uint32_t find_indexed(uint32_t object, std::string_view key) const;
    void index_member(uint32_t object, uint32_t member, std::string_view key);
    static uint32_t hash_key(uint32_t object, std::string_view key);

    const uint8_t* base_ = nullptr;  // the document's first byte; scalars are offsets from here
    const uint8_t* limit_ = nullptr; // just past the document's bytes
    node_table_t nodes_;
    std::vector<stored_key_t> keys_;
    std::string key_bytes_;
    string_pool_t pool_;
    bool has_pool_ = false;
    // Members of large objects by key: open addressing, a power-of-two number of slots.
    std::vector<index_entry_t> index_;
    uint32_t index_used_ = 0;
};

// A read document. Its bytes are not copied: whoever reads a document keeps them alive while it is used.
// Node handles stay valid while the document lives, also when it is moved; a copy has nodes of its own.
class tagged_document_t {
  public:
    tagged_document_t() = default;
    tagged_document_t(tagged_document_t&&) noexcept = default;
    tagged_document_t& operator=(tagged_document_t&&) noexcept = default;
    tagged_document_t(const tagged_document_t& other);
    tagged_document_t& operator=(const tagged_document_t& other);
    ~tagged_document_t();

    // The root node; empty when nothing could be read. Not on a temporary document, whose nodes would
    // be gone before the handle is used.
    tagged_value_t root() const& { return tree_ ? tagged_value_t(tree_.get(), 0) : tagged_value_t(); }
    tagged_value_t root() && = delete;
    bool empty() const { return !tree_; }
    // The string pool; null when the document has none.
    const string_pool_t* pool() const { return tree_ ? tree_->pool() : nullptr; }

    // A document whose root is the one scalar at `tag` (conversions of a lone value); `pool` may be null.
    static tagged_document_t from_scalar(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool);

  private:
    friend tagged_document_t deserialize(const uint8_t*& cursor, const uint8_t* limit, bool lower_case_keys);
    std::unique_ptr<tagged_tree_t> tree_;
};

// Reads the document that starts at `cursor` and ends before `limit`; `cursor` moves past what was read.
// Never throws for malformed data: returns what it built, empty when nothing could be read. Documents
// are read up to their first 2^31 - 1 bytes.
tagged_document_t deserialize(const uint8_t*& cursor, const uint8_t* limit, bool lower_case_keys);

// The bytes of the node table kept on this thread for the next document read.
size_t tagged_spare_node_bytes();

// Containers deeper than this end the reading as if the document stopped there.
constexpr size_t max_nesting = 1024;

} // namespace quillon::data
