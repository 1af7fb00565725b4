#include "qlib/qdlTaggedWriter.h"

#include "qlib/string_cast.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace quillon::data {

namespace {
void check_size(size_t have, size_t more) {
    if (more > tagged_writer_t::max_document || have > tagged_writer_t::max_document - more)
        throw std::length_error("tagged_writer_t: document larger than 2^31-1 bytes");
}
} // namespace

tagged_writer_t tagged_writer_t::begin_root(container_t kind) {
    auto state = std::make_unique<state_t>();
    state_t* shared = state.get();
    tagged_writer_t scope(std::move(state), shared);
    put_tag(*shared, kind, 0);
    return scope;
}

void tagged_writer_t::attach_pool() {
    if (!state_->pool)
        state_->pool = std::make_unique<pool_t>();
}

tagged_writer_t::body_t::~body_t() {
    std::free(data);
}

void tagged_writer_t::grow(state_t& s, size_t n) {
    body_t& body = s.body;
    size_t used = size_t(body.cursor - body.data);
    check_size(used, n);
    size_t capacity = size_t(body.end - body.data);
    capacity = std::min(std::max({used + n, capacity * 2, size_t(256)}), max_document);
    void* grown = std::realloc(body.data, capacity);
    if (!grown)
        throw std::bad_alloc();
    body.data = static_cast<uint8_t*>(grown);
    body.cursor = body.data + used;
    body.end = body.data + capacity;
}

void tagged_writer_t::too_long() {
    throw std::length_error("tagged_writer_t: text longer than 2^32-1 bytes");
}

void tagged_writer_t::put_long_ansi(state_t& s, const char* text, size_t n) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        high |= le_u64(p + i);
    for (; i < n; ++i)
        high |= p[i];
    if (!(high & 0x8080808080808080u))
        return put_utf8(s, text, n);
    std::string utf8 = quillon::utf8_from_ansi(text, text + n);
    put_utf8(s, utf8.data(), utf8.size());
}

void tagged_writer_t::put_pooled(state_t& s, const char* text, size_t n) {
    pool_t& pool = *s.pool;
    std::string_view key(text, n);
    auto it = pool.index.find(key);
    uint32_t index;
    if (it != pool.index.end()) {
        index = it->second;
    } else {
        index = uint32_t(pool.index.size());
        if (pool.buffer.empty()) {
            pool.buffer.reserve(4096);
            pool.buffer.push_back(0x00);
        }
        check_size(pool.buffer.size(), n + 1);
        pool.buffer.push_back(uint8_t(n));
        pool.buffer.insert(pool.buffer.end(), key.begin(), key.end());
        pool.index.emplace(key, index);
    }
    put_tag_unsigned(s, tag_pooled, index);
}

void tagged_writer_t::take_document(std::vector<uint8_t>& out, bool append) {
    end();
    pool_t* pool = state_->pool.get();
    body_t& body = state_->body;
    size_t used = size_t(body.cursor - body.data);
    if (!append)
        out.clear();
    size_t head = pool && !pool->buffer.empty() ? pool->buffer.size() + 1 : 0;
    check_size(out.size(), head);
    check_size(out.size() + head, used);
    out.reserve(out.size() + head + used);
    if (head) {
        out.insert(out.end(), pool->buffer.begin(), pool->buffer.end());
        out.push_back(0x00);
        pool->buffer.clear();
        pool->index.clear();
    }
    out.insert(out.end(), body.data, body.cursor);
    body.cursor = body.data;
    state_->pending_close = false;
}

tagged_bytes_t tagged_writer_t::finish() {
    end();
    state_->pending_close = false;
    body_t& body = state_->body;
    size_t used = size_t(body.cursor - body.data);
    pool_t* pool = state_->pool.get();
    if (!pool || pool->buffer.empty()) {
        // The body is the document: hand the block over as it stands (like a vector, it may hold spare room).
        tagged_bytes_t document(body.data, used);
        body.data = body.cursor = body.end = nullptr;
        return document;
    }
    // The pool goes first: one new block for both.
    size_t head = pool->buffer.size() + 1;
    check_size(head, used);
    auto* block = static_cast<uint8_t*>(std::malloc(head + used));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, pool->buffer.data(), head - 1);
    block[head - 1] = 0x00;
    if (used)
        std::memcpy(block + head, body.data, used);
    pool->buffer.clear();
    pool->index.clear();
    body.cursor = body.data;
    return tagged_bytes_t(block, head + used);
}

tagged_bytes_t tagged_bytes_t::copy_of(const uint8_t* first, size_t size) {
    if (!size)
        return tagged_bytes_t();
    auto* block = static_cast<uint8_t*>(std::malloc(size));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, first, size);
    return tagged_bytes_t(block, size);
}

void tagged_writer_t::finish(std::vector<uint8_t>& out) {
    take_document(out, false);
}

void tagged_writer_t::finish_append(std::vector<uint8_t>& out) {
    take_document(out, true);
}

} // namespace quillon::data
