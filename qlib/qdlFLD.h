// Master-data tables: fixed-size binary records loaded lazily from "FLD0"/"FLD1" files, sorted, searched.
//
// A row kind is a view over one record in the loaded block: it has `static constexpr size_t size` (the
// record's bytes in the file) and a constructor from `const uint8_t*`, and reads its fields at explicit
// offsets with the little-endian helpers below (records are never cast to structures; the block may
// place them at any alignment). Its ordering compares two views, and a view with a key for look-ups.
#pragma once

#include "platform/windows.h"

#include "platform/win32/byteorder.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillon {

namespace fld_detail {

// The "nothing" ordering (file order) and operation.
struct no_operate {
    void operator()(uint8_t*, size_t) const {}
};

// The little-endian field readers, reachable under this namespace for the row kinds.
using ::le_f32;
using ::le_f64;
using ::le_i16;
using ::le_i32;
using ::le_i64;
using ::le_u16;
using ::le_u32;
using ::le_u64;
using ::le_u8;

// The common ordering: the record's first 32-bit field (its id) compared as a signed number. Keys are an
// id or a record of the same kind.
template <class Row> struct first_int32_less {
    static int32_t key_of(const Row& r) { return le_i32(r.data()); }
    static int32_t key_of(int32_t id) { return id; }
    template <class A, class B> bool operator()(const A& a, const B& b) const {
        return key_of(a) < key_of(b);
    }
};

// Checks a table file's header. On success `first` is the first record and the result the record
// count (0 or below: no records); every failure writes its log line.
long long check_header(const uint8_t* start, const uint8_t* end, const char16_t* name, size_t record_size,
                       const uint8_t*& first);

// Reads a table's file whole (see read_data_file); null for a missing or empty file.
HLOCAL read_table_file(const char16_t* name, size_t& size);

// The thread allowed to invalidate tables (the window thread); unset allows any thread.
void set_window_thread(std::thread::id id);
bool on_window_thread();

// Reorders `count` records of `size` bytes at `first` into the order of `index`.
void permute_records(uint8_t* first, size_t size, const std::vector<size_t>& index);

// Random access over the records of a table, giving row views.
template <class Row> class record_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Row;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Row;

    record_iterator() = default;
    explicit record_iterator(const uint8_t* p) : p_(p) {}
    Row operator*() const { return Row(p_); }
    Row operator[](difference_type n) const { return Row(p_ + n * difference_type(Row::size)); }
    const uint8_t* data() const { return p_; }
    record_iterator& operator++() { return p_ += Row::size, *this; }
    record_iterator operator++(int) {
        auto t = *this;
        ++*this;
        return t;
    }
    record_iterator& operator--() { return p_ -= Row::size, *this; }
    record_iterator operator--(int) {
        auto t = *this;
        --*this;
        return t;
    }
    record_iterator& operator+=(difference_type n) { return p_ += n * difference_type(Row::size), *this; }
    record_iterator& operator-=(difference_type n) { return p_ -= n * difference_type(Row::size), *this; }
    friend record_iterator operator+(record_iterator a, difference_type n) { return a += n; }
    friend record_iterator operator+(difference_type n, record_iterator a) { return a += n; }
    friend record_iterator operator-(record_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(record_iterator a, record_iterator b) {
        return (a.p_ - b.p_) / difference_type(Row::size);
    }
    friend bool operator==(record_iterator a, record_iterator b) { return a.p_ == b.p_; }
    friend auto operator<=>(record_iterator a, record_iterator b) { return a.p_ <=> b.p_; }

  private:
    const uint8_t* p_ = nullptr;
};

} // namespace fld_detail

template <class Row = void, class Order = fld_detail::no_operate, class Operation = fld_detail::no_operate>
class fld_t;

// The part of every table that does not depend on the row kind.
template <> class fld_t<void, fld_detail::no_operate, fld_detail::no_operate> {
  public:
    explicit fld_t(const char16_t* table_name) : name(table_name) {}
    virtual ~fld_t();
    fld_t(const fld_t&) = delete;
    fld_t& operator=(const fld_t&) = delete;

    // Loads the table on its first use; two threads arriving together load it once.
    void ensure_loaded();
    // Drops the records; the next use reads the file again. Window thread only, between frames.
    void invalidate();

    const char16_t* name;
    std::mutex mutex;
    bool has_header = true;
    // Cleared (release) only after the records are in place, so a reader that sees it clear
    // (acquire) sees the records.
    std::atomic<bool> needs_load{true};
    HLOCAL block = nullptr;
    const uint8_t* first = nullptr; // the record range inside `block`
    const uint8_t* last = nullptr;

  protected:
    virtual void load() = 0;
    virtual void release();
    // Reads the file, checks its header and keeps the block; returns the records found (none: 0).
    size_t load_records(size_t record_size, uint8_t*& records);
};

template <class Row, class Order, class Operation>
class fld_t : public fld_t<void, fld_detail::no_operate, fld_detail::no_operate> {
    using base_t = fld_t<void, fld_detail::no_operate, fld_detail::no_operate>;

  public:
    using iterator = fld_detail::record_iterator<Row>;
    using base_t::base_t;

    iterator begin() {
        ensure_loaded();
        return iterator(first);
    }
    iterator end() {
        ensure_loaded();
        return iterator(last);
    }
    size_t size() {
        ensure_loaded();
        return size_t(last - first) / Row::size;
    }

    // The record whose key equals `key` under the ordering (the first of equal ones), or none.
    template <class Key> std::optional<Row> find(const Key& key) {
        static_assert(!std::is_same_v<Order, fld_detail::no_operate>,
                      "a table kept in file order has no look-up");
        ensure_loaded();
        iterator b(first), e(last);
        iterator it = std::lower_bound(b, e, key, Order());
        if (it == e || Order()(key, *it))
            return std::nullopt;
        return *it;
    }

    // All records equal to `key` under the ordering, in file order.
    template <class Key> std::pair<iterator, iterator> equal_range(const Key& key) {
        static_assert(!std::is_same_v<Order, fld_detail::no_operate>,
                      "a table kept in file order has no look-up");
        ensure_loaded();
        return std::equal_range(iterator(first), iterator(last), key, Order());
    }

  protected:
    void load() override {
        uint8_t* records = nullptr;
        size_t count = load_records(Row::size, records);
        if (count == 0)
            return;
        Operation()(records, count);
        if constexpr (!std::is_same_v<Order, fld_detail::no_operate>) {
            std::vector<size_t> index(count);
            for (size_t i = 0; i < count; ++i)
                index[i] = i;
            Order less;
            std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) {
                return less(Row(records + a * Row::size), Row(records + b * Row::size));
            });
            fld_detail::permute_records(records, Row::size, index);
        }
    }
};

} // namespace quillon
