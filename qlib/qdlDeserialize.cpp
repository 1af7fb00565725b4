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

// The bytes of a member's tag and number by its tag byte when the fast reading loop takes it as a scalar:
// its head_extent for scalar tags (a text's or byte string's with bit 7, the count still to add), 0 for
// containers and for tags with the close bit.
constexpr auto member_extent = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned t = 0; t < 128; ++t) {
        unsigned code = tag_code(uint8_t(t));
        if (code != tag_array && code != tag_object)
            table[t] = head_extent[t];
    }
    return table;
}();

// The bits of the little-endian 32-bit word after a counted tag that make its count (none for a size class
// of 0; a size class of 4 counts with the low half of its eight bytes).
constexpr auto count_mask = [] {
    std::array<uint32_t, 256> table{};
    for (unsigned t = 0; t < 256; ++t) {
        unsigned s = tag_size_class(uint8_t(t));
        table[t] = s == 0 ? 0u : s == 1 ? 0xFFu : s == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    }
    return table;
}();

// The low n bytes of a word, for n from 0 to 8.
constexpr auto low_bytes = [] {
    std::array<uint64_t, 9> table{};
    for (unsigned n = 0; n < 8; ++n)
        table[n] = (uint64_t(1) << (8 * n)) - 1;
    table[8] = ~uint64_t(0);
    return table;
}();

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

// Whether the text at `a` starts with `key` (short keys byte by byte, without a call).
inline bool same_text(const char* a, std::string_view key) {
    size_t n = key.size();
    if (n > 16)
        return std::memcmp(a, key.data(), n) == 0;
    for (size_t i = 0; i < n; ++i)
        if (a[i] != key[i])
            return false;
    return true;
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

    // An open container. Every node is made with the next node's number as its link, which is where the
    // next member of its container goes unless the node is a container that takes members itself: the
    // container's link is set again when it closes. Closing also gives the container's node its count and
    // last member and links the last member back to the first.
    struct frame_t {
        uint32_t node;  // the container members go to; `skipped` for a subtree that is read but not kept
        uint32_t first; // the first member; while there is none, the node the next member will take
        uint32_t last;  // the last member; while there is none, also the node the next member will take
        uint32_t count;
        bool object;
        uint64_t seen; // key_bit of every key of a small object
    };
    // A key of a small open object (the member's node holds its reference). The entries of a depth are
    // left as they are when its object closes: the next object at that depth whose keys come in the same
    // order takes each of them by its bytes in the document (`raw`, the bytes under `mask`), without
    // reading it again or testing it against the keys before it. An entry taken so has every entry
    // before it taken so in the same object; whoever writes an entry other than by its bytes writes it
    // with a raw that matches nothing and leaves the entry after it the same, so that an entry only
    // matches while the entries before it are the ones it was read after (all different keys).
    struct key_t {
        uint64_t head = 0;
        uint64_t raw = 1; // matches no bytes while mask is 0
        uint64_t mask = 0;
        uint64_t seen = 0; // key_bit of this key and of every key before it
        uint32_t length = 0;
        uint32_t extent = 0; // the key's bytes in the document
    };
    struct read_key_t {
        uint32_t ref;
        std::string_view text;
        uint64_t head;
        uint64_t bit; // key_bit of the key
    };
    // What a pooled key needs of its entry.
    struct pool_key_t {
        uint64_t head;
        uint64_t bit;
        uint32_t length;
        uint8_t flags;
    };

    template <bool lower> const uint8_t* run(const uint8_t* p);
    // A node with no last member, written as two words.
    static void store_node(node_t* node, uint32_t word, uint32_t key, uint32_t link) {
        uint64_t halves[2] = {uint64_t(key) << 32 | word, link};
        static_assert(sizeof(halves) == sizeof(node_t));
        std::memcpy(node, halves, sizeof(halves));
    }
    bool step(const uint8_t*& p, bool merged);
    uint32_t add(uint32_t word, uint32_t key, uint32_t kind);
    frame_t* push(uint32_t node, bool object, uint32_t next);
    void grow_keys();
    void enter_again(uint32_t node, bool object);
    void close(const frame_t& frame, uint32_t next);
    // The keys of a small open object: key_slots entries for each depth of nesting.
    static constexpr size_t key_slots = small_object + 1;
    key_t* keys_of(const frame_t* frame) { return frame_keys_.data() + size_t(frame - bottom_) * key_slots; }
    const key_t* keys_of(const frame_t* frame) const {
        return frame_keys_.data() + size_t(frame - bottom_) * key_slots;
    }
    // Writes a small object's key at i other than by its bytes (see key_t).
    static void set_key(key_t* keys, uint32_t i, uint64_t head, uint32_t length, uint64_t seen) {
        keys[i] = {head, 1, 0, seen, length, 0};
        keys[i + 1].raw = 1;
        keys[i + 1].mask = 0;
    }

    const uint8_t* read_pool(const uint8_t* p, const uint8_t* limit);
    const uint8_t* read_key(const uint8_t* p, const uint8_t* limit, read_key_t& key);
    uint32_t find_in_frame(const frame_t& frame, const read_key_t& key) const;
    uint32_t scan_frame(const frame_t& frame, const read_key_t& key) const;
    void remember_key(frame_t& frame, uint32_t member, const read_key_t& key);
    void index_large(frame_t& frame, uint32_t member, const read_key_t& key);

    tagged_tree_t& doc_;
    bool lower_;
    uint8_t refuse_ = text_not_ascii; // the text flags that keep a key from staying a view
    const uint8_t* base_ = nullptr;
    const uint8_t* limit_ = nullptr;
    // The node table while it is filled (its size is set when the reading ends or leaves the table).
    node_t* nodes_ = nullptr;
    uint32_t used_ = 0;
    uint32_t capacity_ = 0;
    // The open containers, the root's first; the current one is the deepest. Containers nest at most
    // max_nesting deep, so the frames are taken once and never move.
    std::unique_ptr<frame_t[]> frames_;
    frame_t* bottom_ = nullptr;
    frame_t* cur_ = nullptr;
    bool root_closed_ = false;
    std::vector<key_t> frame_keys_;
    frame_t* keys_end_ = nullptr; // the first frame frame_keys_ has no room for
    std::vector<pool_key_t> pool_keys_;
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
        uint64_t head = key_head(p, n, p + n);
        pool_keys_.push_back({head, key_bit(head, n), uint32_t(n), text_flags(p, n)});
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
    size_t left = size_t(limit - p) - 1, w = tag_width(s);
    const uint8_t* text = nullptr;
    size_t n = 0;
    const uint8_t* next = nullptr;
    if (code == tag_text && s <= 3 && left >= w) {
        n = le_scalar(p + 1, w);
        text = p + 1 + w;
        next = text + n;
        if (left - w < n || (text_flags(text, n) & refuse_))
            text = nullptr;
    } else if (code == tag_pooled && s <= 3 && left >= w) {
        uint64_t index = le_scalar(p + 1, w);
        if (index < pool_keys_.size() && !(pool_keys_[index].flags & refuse_)) {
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
    const key_t* keys = keys_of(&frame);
    uint32_t length = uint32_t(key.text.size());
    for (uint32_t i = 0, member = frame.first; i < frame.count; ++i, member = doc_.next(member)) {
        const key_t& k = keys[i];
        if (k.length == length && k.head == key.head &&
            (length <= 8 || doc_.key_of(doc_.nodes_[member].key) == key.text))
            return member;
    }
    return 0;
}

// Notes the key of the member just added to an object.
inline void tagged_reader_t::remember_key(frame_t& frame, uint32_t member, const read_key_t& key) {
    if (frame.count <= small_object) [[likely]] {
        frame.seen |= key.bit;
        set_key(keys_of(&frame), frame.count - 1, key.head, uint32_t(key.text.size()), frame.seen);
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

// A new node as the current frame's last member; 0 when the table is full.
inline uint32_t tagged_reader_t::add(uint32_t word, uint32_t key, uint32_t kind) {
    if (used_ == capacity_) [[unlikely]] {
        if (capacity_ == max_nodes)
            return 0;
        auto& table = doc_.nodes_;
        table.size = used_;
        table.reserve(std::min(size_t(capacity_) * 2, max_nodes));
        nodes_ = table.data;
        capacity_ = table.capacity;
    }
    uint32_t index = used_++;
    nodes_[index] = {word, key, kind << 30 | used_, 0};
    frame_t* cur = cur_;
    if (cur->count)
        nodes_[cur->last].link = (nodes_[cur->last].link & ~tagged_tree_t::link_mask) | index;
    else
        cur->first = index;
    cur->last = index;
    ++cur->count;
    return index;
}

// Opens a container one level deeper (the caller has checked the nesting); `next` is the node its first
// member will take.
[[gnu::always_inline]] inline tagged_reader_t::frame_t* tagged_reader_t::push(uint32_t node, bool object,
                                                                             uint32_t next) {
    frame_t* frame = ++cur_;
    if (frame == keys_end_) [[unlikely]]
        grow_keys();
    *frame = {node, next, next, 0, object, 0};
    return frame;
}

// Room for the keys of one more level of nesting (twice the levels so far).
void tagged_reader_t::grow_keys() {
    size_t levels = std::min(size_t(keys_end_ - bottom_) * 2, max_nesting);
    frame_keys_.resize(levels * key_slots);
    keys_end_ = bottom_ + levels;
}

// Opens again a container stored before that takes more members (the members of a repeated key join it).
void tagged_reader_t::enter_again(uint32_t node, bool object) {
    const node_t& n = doc_.nodes_[node];
    frame_t* frame = push(node, object, used_);
    if (n.word) {
        frame->count = n.word;
        frame->last = n.last;
        frame->first = doc_.next(n.last);
        // The ring opens again: the last member links to the next node, which the next member takes.
        doc_.nodes_[n.last].link = (doc_.nodes_[n.last].link & ~tagged_tree_t::link_mask) | used_;
    }
    if (object && n.word <= small_object) {
        key_t* keys = keys_of(frame);
        for (uint32_t i = 0, m = frame->first; i < n.word; ++i, m = doc_.next(m)) {
            std::string_view key = doc_.key_of(doc_.nodes_[m].key);
            const uint8_t* first = reinterpret_cast<const uint8_t*>(key.data());
            uint64_t head = key_head(first, key.size(), first + key.size());
            frame->seen |= key_bit(head, key.size());
            set_key(keys, i, head, uint32_t(key.size()), frame->seen);
        }
    }
}

// Closes a container; `next` is the node read next. Its node takes its members, the last linking back to
// the first; the last member of the container below (the container itself, unless a repeated key opened
// it again) links to the next node, which the next member of that container takes.
[[gnu::always_inline]] inline void tagged_reader_t::close(const frame_t& frame, uint32_t next) {
    if (frame.node == skipped)
        return;
    constexpr uint32_t mask = tagged_tree_t::link_mask;
    node_t* nodes = nodes_;
    node_t& container = nodes[frame.node];
    container.word = frame.count;
    container.last = frame.count ? frame.last : 0;
    if (frame.count)
        nodes[frame.last].link = (nodes[frame.last].link & ~mask) | frame.first;
    if (&frame != bottom_) {
        node_t& below = nodes[(&frame - 1)->last];
        below.link = (below.link & ~mask) | next;
    }
}

// One member at p (or the close there) the way every case is read; false when the reading ends there,
// p then where it ended. `merged`: the byte at p is a close the caller has taken, and also the start of
// the member (a tag with the close bit reads as the tag without it once the container is closed).
bool tagged_reader_t::step(const uint8_t*& p, bool merged) {
    const uint8_t* const limit = limit_;
    frame_t* cur = cur_;
    uint8_t t = *p;
    if (merged) {
        t &= ~tag_close_bit;
    } else if (t & tag_close_bit) {
        close(*cur, used_);
        if (cur == bottom_) {
            root_closed_ = true;
            p = skip(p, limit);
            return false;
        }
        cur_ = --cur;
        if (tag_code(t) == 0) {
            p = t == tag_close_bit ? p + 1 : skip(p, limit);
            return true;
        }
    }
    read_key_t key;
    if (cur->object) {
        if (cur->node == skipped) {
            p = skip(p, limit);
        } else {
            size_t left = size_t(limit - p);
            const uint8_t* text = p + 2;
            uint64_t head;
            // The usual key: a short ASCII text, kept as a view.
            if (t == (0x10 | tag_text) && left >= 2 && left - 2 >= p[1] &&
                !((head = key_head(text, p[1], limit)) & high_bits) &&
                (p[1] <= 8 || !(text_flags(text + 8, p[1] - 8u) & refuse_)) &&
                !((refuse_ & text_has_upper) && word_has_upper(head))) {
                key = {uint32_t(p - base_), {reinterpret_cast<const char*>(text), p[1]}, head, key_bit(head, p[1])};
                p = text + p[1];
            } else if (tag_code(t) == tag_pooled && t <= 0x2B && left > tag_width(tag_size_class(t)) &&
                       le_scalar(p + 1, tag_width(tag_size_class(t))) < pool_keys_.size() &&
                       !(pool_keys_[le_scalar(p + 1, tag_width(tag_size_class(t)))].flags & refuse_)) {
                // A pooled key, its head known from the pool.
                size_t w = tag_width(tag_size_class(t)), index = le_scalar(p + 1, w);
                const std::u8string_view& entry = doc_.pool_[index];
                key = {uint32_t(p - base_),
                       {reinterpret_cast<const char*>(entry.data()), entry.size()},
                       pool_keys_[index].head,
                       pool_keys_[index].bit};
                p += 1 + w;
            } else {
                doc_.nodes_.size = used_;
                p = read_key(p, limit, key);
            }
        }
        if (!(p < limit))
            return false;
        t = *p;
    } else {
        key.ref = tagged_tree_t::no_key;
    }
    unsigned code = tag_code(t);
    if (code == tag_array || code == tag_object) {
        if (size_t(cur - bottom_) + 1 >= max_nesting)
            return false;
        bool object = code == tag_object;
        if (cur->node == skipped) {
            push(skipped, object, used_);
        } else if (uint32_t existing = cur->object ? find_in_frame(*cur, key) : 0) {
            // A repeated key: later members join the container stored first, read by its kind; after
            // a scalar the container is read but not kept.
            uint32_t kind = nodes_[existing].link >> 30;
            if (kind == tagged_tree_t::kind_scalar) {
                push(skipped, object, used_);
            } else {
                doc_.nodes_.size = used_;
                enter_again(existing, kind == tagged_tree_t::kind_object);
            }
        } else {
            uint32_t node = add(0, key.ref, object ? tagged_tree_t::kind_object : tagged_tree_t::kind_array);
            if (!node)
                return false;
            if (cur->object)
                remember_key(*cur, node, key);
            push(node, object, used_);
        }
        ++p;
        return true;
    }
    if (cur->node != skipped && !(cur->object && find_in_frame(*cur, key))) {
        uint32_t node = add(uint32_t(p - base_), key.ref, tagged_tree_t::kind_scalar);
        if (!node)
            return false;
        if (cur->object)
            remember_key(*cur, node, key);
    }
    // Step over the scalar: its tag and number, and the bytes a text or byte string counts.
    size_t extent = head_extent[t], left = size_t(limit - p);
    if (extent & 0x80) {
        extent &= 0x7F;
        if (left >= extent)
            extent += uint32_t(le_scalar(p + 1, extent - 1));
    }
    p = extent >= left ? limit : p + extent;
    return true;
}

// Bytes the fast loop keeps between its position and the limit: a key of up to eight bytes and the head of
// any scalar, so that neither needs a check of its own.
constexpr size_t fast_margin = 2 + 8 + 65 + 1;

// The reading loop. The members most documents are made of are taken here: scalars and containers in
// arrays, and the same under short ASCII keys (or pooled keys) that a small object has not seen, each
// checked whole before it is taken; and the closes of inner containers. Everything else, and the last
// bytes of the document, go through step().
template <bool lower> const uint8_t* tagged_reader_t::run(const uint8_t* p) {
    constexpr uint8_t refuse = lower ? text_not_ascii | text_has_upper : text_not_ascii;
    constexpr uint32_t no_key = tagged_tree_t::no_key;
    constexpr uint32_t array_link = tagged_tree_t::kind_array << 30, object_link = tagged_tree_t::kind_object << 30;
    const uint8_t* const limit = limit_;
    const uint8_t* const base = base_;
    const uint8_t* const fast_end = size_t(limit - p) > fast_margin ? limit - fast_margin : p;
    const pool_key_t* const pool = pool_keys_.data();
    const size_t pool_size = pool_keys_.size();
    frame_t* const bottom = bottom_;
    // A container here has no room for one more level of nesting.
    frame_t* const deepest = bottom_ + max_nesting - 1;

    node_t* nodes;
    uint32_t used;
    frame_t* cur;
    // The fast loop stops here: before fast_end, and before the node table is full (each node it makes
    // takes at least one byte).
    const uint8_t* run_end;
    // The tag at p; without its close bit when the close is already taken.
    uint8_t t;
    auto load = [&] {
        nodes = nodes_;
        used = used_;
        cur = cur_;
        run_end = p < fast_end ? p + std::min(size_t(fast_end - p), size_t(capacity_ - used_)) : p;
        t = *p;
    };
    // Opens the container at `node` one level deeper, its first member the next node. The current
    // frame is kept here alone while the loop runs (cur_ is set when it leaves).
    auto enter = [&](uint32_t node, bool object) {
        frame_t* frame = cur + 1;
        if (frame == keys_end_) [[unlikely]]
            grow_keys();
        *frame = {node, used, used, 0, object, 0};
        cur = frame;
    };
    if (!(p < limit))
        return p;
    load();
    goto frame;

slow:
    used_ = used;
    cur_ = cur;
    {
        // Through a copy, so that p itself never has its address taken and stays in a register.
        const uint8_t* at = p;
        bool more = step(at, t != *p);
        p = at;
        if (!more || !(p < limit))
            return p;
    }
    load();

frame:
    if (!(p < run_end) || cur->node == skipped)
        goto slow;
    if (!cur->object) {
        const uint32_t from = used;
        for (;;) {
            size_t extent = member_extent[t];
            if (extent & 0x80) {
                extent = (extent & 0x7F) + (le_u32(p + 1) & count_mask[t]);
                if (extent >= size_t(limit - p))
                    break;
            } else if (!extent) {
                break;
            }
            store_node(nodes + used, uint32_t(p - base), no_key, used + 1);
            ++used;
            p += extent;
            t = *p;
            if (!(p < run_end))
                break;
        }
        if (used != from) {
            cur->count += used - from;
            cur->last = used - 1;
        }
        if (!(p < run_end))
            goto slow;
        if ((t == tag_array || t == tag_object) && cur < deepest) {
            bool object = t == tag_object;
            nodes[used] = {0, no_key, (object ? object_link : array_link) | (used + 1), 0};
            ++cur->count;
            cur->last = used;
            ++used;
            enter(used - 1, object);
            t = *++p;
            goto frame;
        }
    } else {
        key_t* const keys = keys_of(cur);
        uint32_t count = cur->count;
        uint64_t seen = cur->seen;
        const uint32_t from = used;
        while (count < small_object) {
            key_t& k = keys[count];
            if ((le_u64(p) & k.mask) != k.raw) [[unlikely]] {
                // Not the key the object before at this depth had here: a text of up to eight bytes, or a
                // pooled one.
                uint64_t head, bit;
                uint32_t length;
                size_t key_extent;
                if (t == (0x10 | tag_text)) {
                    length = p[1];
                    if (length > 8)
                        break;
                    head = le_u64(p + 2) & low_bytes[length];
                    if ((head & high_bits) || (lower && word_has_upper(head)))
                        break;
                    bit = key_bit(head, length);
                    key_extent = 2 + length;
                } else if (tag_code(t) == tag_pooled && t <= 0x2B) {
                    size_t w = tag_width(tag_size_class(t));
                    size_t index = le_u16(p + 1) & low_bytes[w];
                    if (index >= pool_size || (pool[index].flags & refuse))
                        break;
                    head = pool[index].head;
                    bit = pool[index].bit;
                    length = pool[index].length;
                    key_extent = 1 + w;
                } else {
                    break;
                }
                if (seen & bit)
                    break; // maybe a repeated key
                // The key's bytes, its tag without a close bit taken with the container before.
                uint64_t mask = key_extent <= 8 ? low_bytes[key_extent] : 0;
                uint64_t raw = key_extent <= 8 ? ((le_u64(p) & ~uint64_t(0xFF)) | t) & mask : 1;
                k = {head, raw, mask, seen | bit, length, uint32_t(key_extent)};
                keys[count + 1].raw = 1;
                keys[count + 1].mask = 0;
            }
            // The value.
            const uint8_t* v = p + k.extent;
            uint8_t vt = *v;
            size_t extent = member_extent[vt];
            if (extent & 0x80) {
                extent = (extent & 0x7F) + (le_u32(v + 1) & count_mask[vt]);
                if (extent >= size_t(limit - v))
                    break;
            } else if (!extent) {
                // A container (the close bit does not count after a key).
                if ((vt & 0x7E) != tag_array || cur >= deepest)
                    break;
                // Taken as the object's last member for now, and entered.
                bool object = (vt & 0x7F) == tag_object;
                nodes[used] = {0, uint32_t(p - base), (object ? object_link : array_link) | (used + 1), 0};
                cur->count = count + 1;
                cur->seen = k.seen;
                cur->last = used;
                ++used;
                enter(used - 1, object);
                p = v + 1;
                t = *p;
                goto frame;
            }
            store_node(nodes + used, uint32_t(v - base), uint32_t(p - base), used + 1);
            ++used;
            ++count;
            seen = k.seen;
            p = v + extent;
            t = *p;
            if (!(p < run_end))
                break;
        }
        cur->count = count;
        cur->seen = seen;
        if (used != from)
            cur->last = used - 1;
        if (!(p < run_end))
            goto slow;
    }
    // The close of an inner container, alone or starting the next member of the container below.
    if ((t & tag_close_bit) && cur != bottom && (t == tag_close_bit || tag_code(t))) {
        close(*cur, used);
        --cur;
        if (t == tag_close_bit)
            t = *++p;
        else
            t &= ~tag_close_bit;
        goto frame;
    }
    goto slow;
}

const uint8_t* tagged_reader_t::read(const uint8_t* p, const uint8_t* limit) {
    if (p < limit && *p == 0)
        p = read_pool(p, limit);
    // The root: a container, or nothing (a document whose root is a scalar reads as empty).
    if (!(p < limit) || (*p & tag_close_bit) || (tag_code(*p) != tag_array && tag_code(*p) != tag_object))
        return p;
    auto& table = doc_.nodes_;
    table.reserve_reusing(std::min(size_t(limit - p) / 4 + 4, max_nodes));
    nodes_ = table.data;
    capacity_ = table.capacity;
    base_ = doc_.base_;
    limit_ = limit;
    refuse_ = lower_ ? text_not_ascii | text_has_upper : text_not_ascii;
    bool root_object = tag_code(*p) == tag_object;
    // The root is nobody's member and links nowhere.
    nodes_[used_++] = {0, tagged_tree_t::no_key,
                       (root_object ? tagged_tree_t::kind_object : tagged_tree_t::kind_array) << 30, 0};
    frames_.reset(new frame_t[max_nesting]);
    bottom_ = frames_.get();
    cur_ = bottom_;
    *cur_ = {0, used_, used_, 0, root_object, 0};
    frame_keys_.resize(4 * key_slots);
    keys_end_ = bottom_ + 4;
    ++p;
    p = lower_ ? run<true>(p) : run<false>(p);
    table.size = used_;
    if (!root_closed_) {
        for (; cur_ != bottom_; --cur_)
            close(*cur_, used_);
        close(*bottom_, used_);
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
    // Every kind of key, and large objects: out of the way of the usual keys below, which need no call.
    auto general = [](const tagged_tree_t& tree, uint32_t object, std::string_view key) __attribute__((noinline)) {
        const node_t& o = tree.nodes_[object];
        if (o.word > small_object)
            return tree.find_indexed(object, key);
        uint32_t m = o.last;
        for (uint32_t i = 0; i < o.word; ++i) {
            m = tree.next(m);
            std::string_view k = tree.key_of(tree.nodes_[m].key);
            if (k.size() == key.size() && same_text(k.data(), key))
                return m;
        }
        return uint32_t(0);
    };
    const node_t& o = nodes_[object];
    if (o.word > small_object || key.size() > 16)
        return general(*this, object, key);
    uint32_t m = o.last;
    for (uint32_t i = 0; i < o.word; ++i) {
        m = next(m);
        uint32_t ref = nodes_[m].key;
        if (ref & key_stored)
            return general(*this, object, key);
        // The usual keys: a short text in the document, compared in place, or a pooled text.
        const uint8_t* p = base_ + ref;
        const char* text;
        size_t size;
        if (*p == (0x10 | tag_text)) {
            text = reinterpret_cast<const char*>(p + 2);
            size = p[1];
        } else if (*p == tag_pooled || *p == (0x10 | tag_pooled)) {
            const auto& entry = pool_[*p == tag_pooled ? 0 : p[1]];
            text = reinterpret_cast<const char*>(entry.data());
            size = entry.size();
        } else {
            return general(*this, object, key);
        }
        if (size == key.size() && same_text(text, key))
            return m;
    }
    return 0;
}

// A member's key (the tree's keys are read here, where the reader reads them).
std::string_view tagged_value_t::key() const {
    return doc_ ? doc_->key_of(doc_->nodes_[index_].key) : std::string_view();
}

} // namespace quillon::data
