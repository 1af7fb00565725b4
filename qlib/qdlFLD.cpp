#include "qlib/qdlFLD.h"

#include "qlib/qdlDiagnostics.h"

#include <cassert>

namespace quillon {

namespace fld_detail {

namespace {

constexpr const char* qdl_fld_source = "qlib/qdlFLD";

std::u16string name_text(const char16_t* name) {
    return name ? std::u16string(name) : std::u16string();
}

std::atomic<std::thread::id> window_thread{};

} // namespace

long long check_header(const uint8_t* start, const uint8_t* end, const char16_t* name, size_t record_size,
                       const uint8_t*& first) {
    using data::wide_number;
    first = nullptr;
    size_t file_size = size_t(end - start);
    if (file_size < 8) {
        data::report_error(qdl_fld_source, 129, u"unknown file format. " + name_text(name));
        return 0;
    }
    uint32_t size_field = le_u32(start + 4);
    if (size_field != file_size) {
        data::report_error(qdl_fld_source, 134,
                           u"file size. read size:" + wide_number((long long)file_size) + u" wrote size:" +
                               wide_number(size_field) + u" " + name_text(name));
        return 0;
    }
    if (std::memcmp(start, "FLD0", 4) == 0) {
        first = start + 8;
        return (long long)((file_size - 8) / record_size);
    }
    if (std::memcmp(start, "FLD1", 4) != 0) {
        data::report_error(qdl_fld_source, 175, u"unknown file version. " + name_text(name));
        return 0;
    }
    if (file_size < 16) {
        data::report_error(qdl_fld_source, 154,
                           u"header size. read size:" + wide_number((long long)file_size) + u" header size:" +
                               wide_number(16) + u" " + name_text(name));
        return 0;
    }
    first = start + 16;
    long long count = (long long)((file_size - 16) / record_size);
    bool usable = true;
    uint32_t element_size = le_u32(start + 8);
    if (element_size != record_size && count != 0) {
        data::report_error(qdl_fld_source, 162,
                           u"element size. request size:" + wide_number((long long)record_size) +
                               u" recorded size:" + wide_number(element_size) + u" " + name_text(name));
        usable = false;
    }
    int32_t element_count = le_i32(start + 12);
    if (element_count != count) {
        data::report_warning(qdl_fld_source, 167,
                             u"element count. read count:" + wide_number(count) + u" recorded count:" +
                                 wide_number(element_count) + u" " + name_text(name));
        count = std::min<long long>(count, element_count);
    }
    if (!usable || count <= 0) {
        first = nullptr;
        return 0;
    }
    return count;
}

HLOCAL read_table_file(const char16_t* name, size_t& size) {
    return data::read_data_file(name, size);
}

void set_window_thread(std::thread::id id) {
    window_thread.store(id);
}

bool on_window_thread() {
    std::thread::id id = window_thread.load();
    return id == std::thread::id() || id == std::this_thread::get_id();
}

void permute_records(uint8_t* first, size_t size, const std::vector<size_t>& index) {
    std::vector<uint8_t> sorted(index.size() * size);
    for (size_t i = 0; i < index.size(); ++i)
        std::memcpy(sorted.data() + i * size, first + index[i] * size, size);
    std::memcpy(first, sorted.data(), sorted.size());
}

} // namespace fld_detail

fld_t<void, fld_detail::no_operate, fld_detail::no_operate>::~fld_t() {
    if (block)
        LocalFree(block);
}

void fld_t<void, fld_detail::no_operate, fld_detail::no_operate>::ensure_loaded() {
    if (!needs_load.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (!needs_load.load(std::memory_order_relaxed))
        return;
    try {
        load();
    } catch (...) {
        // A failed load leaves an empty table, as a missing file does.
        release();
        needs_load.store(false, std::memory_order_release);
        throw;
    }
    needs_load.store(false, std::memory_order_release);
}

void fld_t<void, fld_detail::no_operate, fld_detail::no_operate>::invalidate() {
    assert(fld_detail::on_window_thread() && "tables are invalidated on the window thread only");
    std::lock_guard<std::mutex> lock(mutex);
    if (!needs_load.load(std::memory_order_relaxed)) {
        needs_load.store(true, std::memory_order_relaxed);
        release();
    }
}

void fld_t<void, fld_detail::no_operate, fld_detail::no_operate>::release() {
    if (block)
        LocalFree(block);
    block = nullptr;
    first = nullptr;
    last = nullptr;
}

size_t fld_t<void, fld_detail::no_operate, fld_detail::no_operate>::load_records(size_t record_size,
                                                                                 uint8_t*& records) {
    records = nullptr;
    size_t size = 0;
    HLOCAL loaded = fld_detail::read_table_file(name, size);
    const uint8_t* start = static_cast<const uint8_t*>(loaded);
    const uint8_t* found = nullptr;
    long long count = 0;
    if (loaded && size > 0)
        count = fld_detail::check_header(start, start + size, name, record_size, found);
    release();
    if (count <= 0) {
        if (loaded)
            LocalFree(loaded);
        return 0;
    }
    block = loaded;
    records = const_cast<uint8_t*>(found);
    first = found;
    last = found + size_t(count) * record_size;
    return size_t(count);
}

} // namespace quillon
