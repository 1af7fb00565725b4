#include "qlib/qdlDeserialize.h"

#include "platform/win32/byteorder.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "qlib/string_cast.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace quillon::data {

namespace {

// Objects with more members than this are looked up through the document's index, smaller ones by a scan.
constexpr uint32_t small_object = 16;
// Node numbers share their word with the kind (see tagged_tree_t::node_t::link).
constexpr size_t max_nodes = 0x3FFFFFFF;
constexpr size_t max_document = 0x7FFFFFFF;
constexpr uint32_t skipped = 0xFFFFFFFF;

// The node table of a document that went, kept for the next document read on the same thread. Reading
// document after document (a save's sections, a scene's tables) would otherwise fetch and fault in a table
// of four times the document's size every time, and hand it back to the system when the document goes.
// One table a thread is kept, the largest, up to this size.
constexpr size_t max_spare_bytes = size_t(64) << 20;
struct spare_nodes_t {
    void* data = nullptr;
    size_t capacity = 0; // in nodes
    size_t bytes = 0;
    spare_nodes_t() = default;
    spare_nodes_t(const spare_nodes_t&) = delete;
    spare_nodes_t& operator=(const spare_nodes_t&) = delete;
    ~spare_nodes_t() { std::free(data); }
};
thread_local spare_nodes_t spare_nodes;

// Steps over the value at p: its tag, its size field or number and the bytes a text or byte string counts
// (a size class of 4 contributes its low 32 bits). Never past the limit.
inline const uint8_t* skip(const uint8_t* p, const uint8_t* limit) {
    uint8_t t = *p;
    unsigned s = tag_size_class(t), code = tag_code(t);
    size_t w = tag_width(s);
    size_t extent = 1 + w;
    size_t left = size_t(limit - p);
    if ((code == tag_text || code == tag_binary) && s <= 4 && left - 1 >= w) [[unlikely]]
        extent += uint32_t(le_scalar(p + 1, w));
    return extent >= left ? limit : p + extent;
}

// The bytes of a value's tag and number, by its tag byte; texts and byte strings have their counted bytes
// added (marked by bit 7).
constexpr auto head_extent = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned t = 0; t < 256; ++t) {
        unsigned s = tag_size_class(uint8_t(t)), code = tag_code(uint8_t(t));
        table[t] = uint8_t(1 + (s == 0 ? 0 : 1u << (s - 1)));
        if ((code == tag_text || code == tag_binary) && s <= 4)
            table[t] |= 0x80;
    }
    return table;
}();

// The head_extent of a scalar's tag byte; 0 for containers and closes.
constexpr auto scalar_head = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned t = 0; t < 128; ++t) {
        unsigned code = tag_code(uint8_t(t));
        if (code != tag_array && code != tag_object)
            table[t] = head_extent[t];
    }
    return table;
}();

// The bytes of the scalar at p when it ends before the limit; 0 when p holds no scalar or the scalar
// reaches the limit (the reading loop's general path takes those).
inline size_t scalar_extent(const uint8_t* p, const uint8_t* limit) {
    size_t extent = scalar_head[*p], left = size_t(limit - p);
    if (extent & 0x80) {
        extent &= 0x7F;
        if (left < extent)
            return 0;
        extent += extent == 2 ? p[1] : uint32_t(le_scalar(p + 1, extent - 1));
    }
    return extent < left ? extent : 0;
}

// Lower-cases a key by the current code page's rules: ASCII letters, with the trail bytes of double-byte
// characters left alone.
void lower_case_key(std::string& key) {
    for (size_t i = 0; i < key.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(key[i]);
        if (c >= 0x80 && IsDBCSLeadByte(c)) {
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            key[i] = char(c - 'A' + 'a');
    }
}

// Bits of a text's bytes that decide whether a key can stay a view of the document.
constexpr uint8_t text_not_ascii = 1;
constexpr uint8_t text_has_upper = 2;
constexpr uint64_t high_bits = 0x8080808080808080u;

// ASCII letters A-Z among up to eight ASCII bytes.
inline bool word_has_upper(uint64_t word) {
    return ((word + 0x3F3F3F3F3F3F3F3Fu) & ~(word + 0x2525252525252525u) & high_bits) != 0;
}

// The flags of a text's bytes.
uint8_t text_flags(const uint8_t* p, size_t n) {
    uint8_t flags = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] >= 0x80)
            flags |= text_not_ascii;
        else if (uint8_t(p[i] - 'A') < 26)
            flags |= text_has_upper;
    }
    return flags;
}

// The first (up to) eight bytes of a key as a little-endian word, zero-padded: it decides most key
// comparisons and whether the key is plain ASCII. `limit` bounds what may be read.
inline uint64_t key_head(const uint8_t* p, size_t n, const uint8_t* limit) {
    if (size_t(limit - p) >= 8) {
        uint64_t word = le_u64(p);
        return n >= 8 ? word : word & ((uint64_t(1) << (8 * n)) - 1);
    }
    uint64_t word = 0;
    for (size_t i = 0; i < n && i < 8; ++i)
        word |= uint64_t(p[i]) << (8 * i);
    return word;
}

// One of 64 bits for a key, to pass over the scan for keys an object has not seen.
inline uint64_t key_bit(uint64_t head, size_t n) {
    return uint64_t(1) << (((head ^ n) * 0x9E3779B97F4A7C15u) >> 58);
}

} // namespace

// ---- keys ----

inline std::string_view tagged_tree_t::key_of(uint32_t key) const {
    if (key == no_key)
        return {};
    if (key & key_stored) {
        const stored_key_t& k = keys_[key & ~key_stored];
        return std::string_view(key_bytes_).substr(k.offset, k.length);
    }
    // A key kept as a view was checked when the document was read.
    const uint8_t* p = base_ + key;
    if (*p == (0x10 | tag_text))
        return {reinterpret_cast<const char*>(p + 2), p[1]};
    unsigned s = tag_size_class(*p);
    size_t w = tag_width(s);
    uint64_t n = le_scalar(p + 1, w);
    if (tag_code(*p) == tag_pooled)
        return {reinterpret_cast<const char*>(pool_[n].data()), pool_[n].size()};
    return {reinterpret_cast<const char*>(p + 1 + w), size_t(n)};
}

// ---- the reader ----

class tagged_reader_t {
  public:
    tagged_reader_t(tagged_tree_t& doc, bool lower_case_keys) : doc_(doc), lower_(lower_case_keys) {}

    const uint8_t* read(const uint8_t* p, const uint8_t* limit);

  private:
    using node_t = tagged_tree_t::node_t;

    // An open container. Its members are linked as they come; the container's node learns its count and
    // last member (and the ring is closed) when the frame closes.
    struct frame_t {
        uint32_t node; // the container members go to; `skipped` for a subtree that is read but not kept
        uint32_t first;
        uint32_t last;
        uint32_t count;
        uint32_t keys; // the frame's first entry of keys_ (the members of a small object)
        bool object;
        uint64_t seen; // key_bit of every key of a small object
    };
    // A key of a small open object.
    struct key_t {
        uint32_t ref;
        uint32_t length;
        uint64_t head;
    };
    struct read_key_t {
        uint32_t ref;
        std::string_view text;
        uint64_t head;
        uint64_t bit; // key_bit of the key
    };

    const uint8_t* read_pool(const uint8_t* p, const uint8_t* limit);
    const uint8_t* read_key(const uint8_t* p, const uint8_t* limit, read_key_t& key);
    uint32_t find_in_frame(const frame_t& frame, const read_key_t& key) const;
    uint32_t scan_frame(const frame_t& frame, const read_key_t& key) const;
    void remember_key(frame_t& frame, uint32_t member, const read_key_t& key);
    void index_large(frame_t& frame, uint32_t member, const read_key_t& key);
    frame_t reenter(uint32_t node, bool object);
    void close(const frame_t& frame);

    tagged_tree_t& doc_;
    bool lower_;
    // The open containers, the root's first; the current one is the deepest. Containers nest at most
    // max_nesting deep, so the frames are taken once and never move.
    std::unique_ptr<frame_t[]> frames_;
    std::vector<key_t> keys_;
    std::vector<uint8_t> pool_flags_;
    std::vector<std::pair<uint64_t, uint64_t>> pool_heads_; // key_head and key_bit of each pool entry
};

const uint8_t* tagged_reader_t::read_pool(const uint8_t* p, const uint8_t* limit) {
    doc_.has_pool_ = true;
    ++p;
    while (p < limit) {
        size_t n = *p++;
        if (n == 0)
            break;
        if (size_t(limit - p) < n) {
            p = limit;
            break;
        }
        doc_.pool_.emplace_back(reinterpret_cast<const char8_t*>(p), n);
        pool_flags_.push_back(text_flags(p, n));
        uint64_t head = key_head(p, n, p + n);
        pool_heads_.push_back({head, key_bit(head, n)});
        p += n;
    }
    return p;
}

// A key other than a short inline text (those the reading loop takes itself), and the position after it:
// a view of the document's bytes when it is plain ASCII text that needs no lower-casing, else its text
// form converted to the ANSI code page (and lower-cased) in the document's key store.
const uint8_t* tagged_reader_t::read_key(const uint8_t* p, const uint8_t* limit, read_key_t& key) {
    uint8_t t = *p;
    unsigned code = tag_code(t), s = tag_size_class(t);
    key.ref = uint32_t(p - doc_.base_);
    uint8_t refuse = lower_ ? text_not_ascii | text_has_upper : text_not_ascii;
    size_t left = size_t(limit - p) - 1, w = tag_width(s);
    const uint8_t* text = nullptr;
    size_t n = 0;
    const uint8_t* next = nullptr;
    if (code == tag_text && s <= 3 && left >= w) {
        n = le_scalar(p + 1, w);
        text = p + 1 + w;
        next = text + n;
        if (left - w < n || (text_flags(text, n) & refuse))
            text = nullptr;
    } else if (code == tag_pooled && s <= 3 && left >= w) {
        uint64_t index = le_scalar(p + 1, w);
        if (index < doc_.pool_.size() && !(pool_flags_[index] & refuse)) {
            text = reinterpret_cast<const uint8_t*>(doc_.pool_[index].data());
            n = doc_.pool_[index].size();
            next = p + 1 + w;
        }
    }
    if (!text) {
        // The text form, also the one a conversion that is not valid carries.
        utf8_string_t form = to_text(p, limit, doc_.pool()).value;
        ansi_string_t ansi = string_cast_t<char, char8_t>::cast(form);
        std::string stored(ansi.c_str(), size_t(ansi.length()));
        if (lower_)
            lower_case_key(stored);
        auto& bytes = doc_.key_bytes_;
        key.ref = tagged_tree_t::key_stored | uint32_t(doc_.keys_.size());
        doc_.keys_.push_back({uint32_t(bytes.size()), uint32_t(stored.size())});
        bytes += stored;
        key.text = std::string_view(bytes).substr(bytes.size() - stored.size());
        next = skip(p, limit);
    } else {
        key.text = {reinterpret_cast<const char*>(text), n};
    }
    const uint8_t* first = reinterpret_cast<const uint8_t*>(key.text.data());
    key.head = key_head(first, key.text.size(), first + key.text.size());
    key.bit = key_bit(key.head, key.text.size());
    return next;
}

// The member of the open object with the key, 0 when there is none.
inline uint32_t tagged_reader_t::find_in_frame(const frame_t& frame, const read_key_t& key) const {
    if (frame.count > small_object)
        return doc_.find_indexed(frame.node, key.text);
    if (!(frame.seen & key.bit)) [[likely]]
        return 0;
    return scan_frame(frame, key);
}

// The member of a small open object whose keys may hold the key.
uint32_t tagged_reader_t::scan_frame(const frame_t& frame, const read_key_t& key) const {
    const key_t* first = keys_.data() + frame.keys;
    uint32_t length = uint32_t(key.text.size());
    for (uint32_t i = 0; i < frame.count; ++i) {
        const key_t& k = first[i];
        if (k.length != length || k.head != key.head || (length > 8 && doc_.key_of(k.ref) != key.text))
            continue;
        // The member is the i-th of the object.
        uint32_t member = frame.first;
        for (; i > 0; --i)
            member = doc_.next(member);
        return member;
    }
    return 0;
}

inline void tagged_reader_t::remember_key(frame_t& frame, uint32_t member, const read_key_t& key) {
    if (frame.count <= small_object) [[likely]] {
        keys_.push_back({key.ref, uint32_t(key.text.size()), key.head});
        frame.seen |= key.bit;
        return;
    }
    index_large(frame, member, key);
}

// A member of an object that has more than small_object members.
void tagged_reader_t::index_large(frame_t& frame, uint32_t member, const read_key_t& key) {
    if (frame.count == small_object + 1) {
        // The object has grown large: its members go into the index from now on.
        uint32_t m = frame.first;
        for (uint32_t i = 0; i < small_object; ++i, m = doc_.next(m))
            doc_.index_member(frame.node, m, doc_.key_of(doc_.nodes_[m].key));
    }
    doc_.index_member(frame.node, member, key.text);
}

// A frame for a container stored before that takes more members (the members of a repeated key join it).
tagged_reader_t::frame_t tagged_reader_t::reenter(uint32_t node, bool object) {
    frame_t frame{node, 0, 0, 0, uint32_t(keys_.size()), object, 0};
    const node_t& n = doc_.nodes_[node];
    frame.count = n.word;
    frame.last = n.last;
    frame.first = n.word ? doc_.next(n.last) : 0;
    if (n.word)
        doc_.nodes_[n.last].link &= ~tagged_tree_t::link_mask; // the ring closes again with the frame
    if (object && n.word <= small_object) {
        for (uint32_t i = 0, m = frame.first; i < n.word; ++i, m = doc_.next(m)) {
            std::string_view key = doc_.key_of(doc_.nodes_[m].key);
            const uint8_t* first = reinterpret_cast<const uint8_t*>(key.data());
            uint64_t head = key_head(first, key.size(), first + key.size());
            keys_.push_back({doc_.nodes_[m].key, uint32_t(key.size()), head});
            frame.seen |= key_bit(head, key.size());
        }
    }
    return frame;
}

// Closes a container: its node takes its members, the last linking back to the first.
[[gnu::always_inline]] inline void tagged_reader_t::close(const frame_t& frame) {
    if (frame.node != skipped) {
        node_t* nodes = doc_.nodes_.data;
        nodes[frame.node].word = frame.count;
        nodes[frame.node].last = frame.last;
        if (frame.count)
            nodes[frame.last].link |= frame.first;
    }
    keys_.erase(keys_.begin() + frame.keys, keys_.end());
}

const uint8_t* tagged_reader_t::read(const uint8_t* p, const uint8_t* limit) {
    if (p < limit && *p == 0)
        p = read_pool(p, limit);
    // The root: a container, or nothing (a document whose root is a scalar reads as empty).
    if (!(p < limit) || (*p & tag_close_bit) || (tag_code(*p) != tag_array && tag_code(*p) != tag_object))
        return p;
    auto& table = doc_.nodes_;
    table.reserve_reusing(std::min(size_t(limit - p) / 4 + 4, max_nodes));
    // The node table's fill stays in locals while the document is read.
    node_t* nodes = table.data;
    uint32_t used = 0, capacity = table.capacity;
    const uint8_t* base = doc_.base_;
    const uint64_t refuse = lower_ ? text_not_ascii | text_has_upper : text_not_ascii;
    bool root_object = tag_code(*p) == tag_object;
    nodes[used++] = {0, tagged_tree_t::no_key,
                     (root_object ? tagged_tree_t::kind_object : tagged_tree_t::kind_array) << 30, 0};
    frames_.reset(new frame_t[max_nesting]);
    frame_t* const bottom = frames_.get();
    frame_t* cur = bottom;
    *cur = {0, 0, 0, 0, 0, root_object, 0};
    bool root_closed = false;
    ++p;

    // A new node as the current frame's last member; false when the table is full. A member's link stays
    // 0 until the next one comes.
    auto add = [&](uint32_t word, uint32_t key, uint32_t kind) {
        if (used == capacity) [[unlikely]] {
            if (capacity == max_nodes)
                return uint32_t(0);
            table.size = used;
            table.reserve(std::min(size_t(capacity) * 2, max_nodes));
            nodes = table.data;
            capacity = table.capacity;
        }
        uint32_t index = used++;
        nodes[index] = {word, key, kind << 30, 0};
        if (cur->count)
            nodes[cur->last].link |= index;
        else
            cur->first = index;
        cur->last = index;
        ++cur->count;
        return index;
    };
    auto open = [&](uint32_t node, bool object) {
        ++cur;
        *cur = {node, 0, 0, 0, uint32_t(keys_.size()), object, 0};
    };

    while (p < limit) {
        uint8_t t = *p;
        if ((cur->object ? t == (0x10 | tag_text) || t == (0x10 | tag_pooled) : scalar_head[t] != 0) &&
            cur->node != skipped) {
            // Runs of the common members read without the general path's questions: scalars in an
            // array, and scalars under short ASCII keys in a small object whose keys they do not
            // repeat. Each value is checked whole before it is taken; anything else ends the run.
            const uint8_t* start = p;
            uint32_t first = cur->first, last = cur->last, count = cur->count;
            auto take = [&](uint32_t word, uint32_t key, uint32_t kind) {
                uint32_t index = used++;
                nodes[index] = {word, key, kind << 30, 0};
                if (count)
                    nodes[last].link |= index;
                else
                    first = index;
                last = index;
                ++count;
            };
            if (!cur->object) {
                for (size_t extent; used < capacity && (extent = scalar_extent(p, limit)) != 0; p += extent)
                    take(uint32_t(p - base), tagged_tree_t::no_key, tagged_tree_t::kind_scalar);
            } else {
                uint64_t seen = cur->seen;
                uint8_t entered = 0; // the tag of a container the run stopped to enter
                while (count < small_object && used < capacity && size_t(limit - p) >= 2 + 8 + 1) {
                    // A text key of up to eight bytes, or a key from the first 256 entries of the pool.
                    size_t n;
                    uint64_t head, bit;
                    const uint8_t* value;
                    if (*p == (0x10 | tag_text)) {
                        n = p[1];
                        if (n > 8)
                            break;
                        // Eight bytes past the key's are in the document (the loop's condition).
                        head = n == 8 ? le_u64(p + 2) : le_u64(p + 2) & ((uint64_t(1) << (8 * n)) - 1);
                        if ((head & high_bits) || ((refuse & text_has_upper) && word_has_upper(head)))
                            break;
                        bit = key_bit(head, n);
                        value = p + 2 + n;
                    } else if (*p == (0x10 | tag_pooled)) {
                        size_t index = p[1];
                        if (index >= pool_flags_.size() || (pool_flags_[index] & refuse))
                            break;
                        n = doc_.pool_[index].size();
                        head = pool_heads_[index].first;
                        bit = pool_heads_[index].second;
                        value = p + 2;
                    } else {
                        break;
                    }
                    if (seen & bit)
                        break;
                    if (*value == tag_array || *value == tag_object) {
                        // A container under a new key: taken here, entered below.
                        if (size_t(cur - bottom) + 1 >= max_nesting)
                            break;
                        entered = *value;
                        take(0, uint32_t(p - base),
                             entered == tag_object ? tagged_tree_t::kind_object : tagged_tree_t::kind_array);
                        keys_.push_back({uint32_t(p - base), uint32_t(n), head});
                        seen |= bit;
                        p = value + 1;
                        break;
                    }
                    size_t extent = scalar_extent(value, limit);
                    if (!extent)
                        break;
                    take(uint32_t(value - base), uint32_t(p - base), tagged_tree_t::kind_scalar);
                    keys_.push_back({uint32_t(p - base), uint32_t(n), head});
                    seen |= bit;
                    p = value + extent;
                }
                cur->seen = seen;
                if (entered) {
                    cur->first = first;
                    cur->last = last;
                    cur->count = count;
                    open(last, entered == tag_object);
                    continue;
                }
            }
            cur->first = first;
            cur->last = last;
            cur->count = count;
            if (p != start)
                continue;
        }
        if (t & tag_close_bit) [[unlikely]] {
            close(*cur);
            if (cur == bottom) {
                root_closed = true;
                p = skip(p, limit);
                break;
            }
            --cur;
            if (tag_code(t) == 0) {
                p = t == tag_close_bit ? p + 1 : skip(p, limit);
                continue;
            }
        }
        read_key_t key;
        if (cur->object) {
            if (cur->node == skipped) [[unlikely]] {
                p = skip(p, limit);
            } else {
                size_t left = size_t(limit - p);
                const uint8_t* text = p + 2;
                uint64_t head;
                // The usual key: a short ASCII text, kept as a view.
                if (t == (0x10 | tag_text) && left >= 2 && left - 2 >= p[1] &&
                    !((head = key_head(text, p[1], limit)) & high_bits) &&
                    (p[1] <= 8 || !(text_flags(text + 8, p[1] - 8u) & refuse)) &&
                    !((refuse & text_has_upper) && word_has_upper(head))) {
                    key = {uint32_t(p - base),
                           {reinterpret_cast<const char*>(text), p[1]},
                           head,
                           key_bit(head, p[1])};
                    p = text + p[1];
                } else if (tag_code(t) == tag_pooled && t <= 0x2B && left > tag_width(tag_size_class(t)) &&
                           le_scalar(p + 1, tag_width(tag_size_class(t))) < pool_flags_.size() &&
                           !(pool_flags_[le_scalar(p + 1, tag_width(tag_size_class(t)))] & refuse)) {
                    // A pooled key, its head known from the pool.
                    size_t w = tag_width(tag_size_class(t)), index = le_scalar(p + 1, w);
                    const std::u8string_view& entry = doc_.pool_[index];
                    key = {uint32_t(p - base),
                           {reinterpret_cast<const char*>(entry.data()), entry.size()},
                           pool_heads_[index].first,
                           pool_heads_[index].second};
                    p += 1 + w;
                } else {
                    table.size = used;
                    p = read_key(p, limit, key);
                }
            }
            if (!(p < limit))
                break;
            t = *p;
        } else {
            key.ref = tagged_tree_t::no_key;
        }
        unsigned code = tag_code(t);
        if (code == tag_array || code == tag_object) {
            if (size_t(cur - bottom) + 1 >= max_nesting) [[unlikely]]
                break;
            bool object = code == tag_object;
            if (cur->node == skipped) {
                open(skipped, object);
            } else if (uint32_t existing = cur->object ? find_in_frame(*cur, key) : 0) [[unlikely]] {
                // A repeated key: later members join the container stored first, read by its kind; after
                // a scalar the container is read but not kept.
                uint32_t kind = nodes[existing].link >> 30;
                if (kind == tagged_tree_t::kind_scalar) {
                    open(skipped, object);
                } else {
                    table.size = used;
                    frame_t joined = reenter(existing, kind == tagged_tree_t::kind_object);
                    *++cur = joined;
                }
            } else {
                uint32_t node =
                    add(0, key.ref, object ? tagged_tree_t::kind_object : tagged_tree_t::kind_array);
                if (!node)
                    break;
                if (cur->object)
                    remember_key(*cur, node, key);
                open(node, object);
            }
            ++p;
            continue;
        }
        if (cur->node != skipped && !(cur->object && find_in_frame(*cur, key))) {
            uint32_t node = add(uint32_t(p - base), key.ref, tagged_tree_t::kind_scalar);
            if (!node)
                break;
            if (cur->object)
                remember_key(*cur, node, key);
        }
        // Step over the scalar: its tag and number, and the bytes a text or byte string counts.
        size_t extent = head_extent[t], left = size_t(limit - p);
        if (extent & 0x80) [[unlikely]] {
            extent &= 0x7F;
            if (left >= extent)
                extent += uint32_t(le_scalar(p + 1, extent - 1));
        }
        p = extent >= left ? limit : p + extent;
    }
    table.size = used;
    if (!root_closed) {
        for (; cur != bottom; --cur)
            close(*cur);
        close(*bottom);
    }
    return p;
}

tagged_document_t deserialize(const uint8_t*& cursor, const uint8_t* limit, bool lower_case_keys) {
    tagged_document_t doc;
    if (!cursor || !limit)
        return doc;
    if (limit > cursor && size_t(limit - cursor) > max_document)
        limit = cursor + max_document;
    auto tree = std::make_unique<tagged_tree_t>();
    tree->base_ = cursor;
    tree->limit_ = limit;
    tagged_reader_t reader(*tree, lower_case_keys);
    cursor = reader.read(cursor, limit);
    if (tree->nodes_.size)
        doc.tree_ = std::move(tree);
    return doc;
}

// ---- the document ----

tagged_tree_t::node_table_t::node_table_t(const node_table_t& other) {
    reserve(other.size);
    if (other.size)
        std::memcpy(data, other.data, other.size * sizeof(node_t));
    size = other.size;
}

tagged_tree_t::node_table_t::~node_table_t() {
    spare_nodes_t& spare = spare_nodes;
    if (data && capacity > spare.capacity && size_t(capacity) * sizeof(node_t) <= max_spare_bytes) {
        std::free(spare.data);
        spare.data = data;
        spare.capacity = capacity;
        spare.bytes = size_t(capacity) * sizeof(node_t);
    } else {
        std::free(data);
    }
}

void tagged_tree_t::node_table_t::reserve_reusing(size_t n) {
    // A spare far larger than the document would be held for as long as the document lives: only one
    // within four times the need is taken.
    spare_nodes_t& spare = spare_nodes;
    if (!data && spare.data && spare.capacity / 4 <= n) {
        data = static_cast<node_t*>(spare.data);
        capacity = uint32_t(spare.capacity);
        spare.data = nullptr;
        spare.capacity = spare.bytes = 0;
    }
    reserve(n);
}

size_t tagged_spare_node_bytes() {
    return spare_nodes.bytes;
}

void tagged_tree_t::node_table_t::reserve(size_t n) {
    if (n <= capacity)
        return;
    void* grown = std::realloc(data, n * sizeof(node_t));
    if (!grown)
        throw std::bad_alloc();
    data = static_cast<node_t*>(grown);
    capacity = uint32_t(n);
}

tagged_document_t::tagged_document_t(const tagged_document_t& other)
    : tree_(other.tree_ ? std::make_unique<tagged_tree_t>(*other.tree_) : nullptr) {}

tagged_document_t& tagged_document_t::operator=(const tagged_document_t& other) {
    if (this != &other)
        tree_ = other.tree_ ? std::make_unique<tagged_tree_t>(*other.tree_) : nullptr;
    return *this;
}

tagged_document_t::~tagged_document_t() = default;

tagged_document_t tagged_document_t::from_scalar(const uint8_t* tag, const uint8_t* limit,
                                                 const string_pool_t* pool) {
    tagged_document_t doc;
    doc.tree_ = std::make_unique<tagged_tree_t>();
    tagged_tree_t& tree = *doc.tree_;
    tree.base_ = tag;
    tree.limit_ = limit;
    tree.nodes_.reserve(1);
    tree.nodes_[0] = {0, tagged_tree_t::no_key, tagged_tree_t::kind_scalar << 30, 0};
    tree.nodes_.size = 1;
    if (pool) {
        tree.pool_ = *pool;
        tree.has_pool_ = true;
    }
    return doc;
}

uint32_t tagged_tree_t::hash_key(uint32_t object, std::string_view key) {
    uint32_t h = 2166136261u ^ (object * 0x9E3779B1u);
    for (char c : key)
        h = (h ^ uint8_t(c)) * 16777619u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return h;
}

void tagged_tree_t::index_member(uint32_t object, uint32_t member, std::string_view key) {
    if ((index_used_ + 1) * 2 > index_.size()) {
        std::vector<index_entry_t> old(std::max<size_t>(64, index_.size() * 2));
        old.swap(index_);
        size_t mask = index_.size() - 1;
        for (const index_entry_t& e : old) {
            if (!e.member)
                continue;
            size_t slot = e.hash & mask;
            while (index_[slot].member)
                slot = (slot + 1) & mask;
            index_[slot] = e;
        }
    }
    size_t mask = index_.size() - 1;
    uint32_t h = hash_key(object, key);
    size_t slot = h & mask;
    while (index_[slot].member)
        slot = (slot + 1) & mask;
    index_[slot] = {object, member, h};
    ++index_used_;
}

uint32_t tagged_tree_t::find_indexed(uint32_t object, std::string_view key) const {
    if (index_.empty())
        return 0;
    size_t mask = index_.size() - 1;
    uint32_t h = hash_key(object, key);
    for (size_t slot = h & mask; index_[slot].member; slot = (slot + 1) & mask) {
        const index_entry_t& e = index_[slot];
        if (e.object == object && e.hash == h && key_of(nodes_[e.member].key) == key)
            return e.member;
    }
    return 0;
}

uint32_t tagged_tree_t::find_member(uint32_t object, std::string_view key) const {
    const node_t& o = nodes_[object];
    if (o.word > small_object)
        return find_indexed(object, key);
    uint32_t m = o.last;
    for (uint32_t i = 0; i < o.word; ++i) {
        m = next(m);
        std::string_view k = key_of(nodes_[m].key);
        if (k.size() == key.size() && (k.empty() || (k[0] == key[0] && k == key)))
            return m;
    }
    return 0;
}

// A member's key (the tree's keys are read here, where the reader reads them).
std::string_view tagged_value_t::key() const {
    return doc_ ? doc_->key_of(doc_->nodes_[index_].key) : std::string_view();
}

} // namespace quillon::data
