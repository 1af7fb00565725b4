#include "qlib/PackArchiveFormat.h"

#include "platform/win32/byteorder.h"

#include <algorithm>
#include <cstring>

namespace quillon::pak {

namespace {

FILETIME get_time(const BYTE* p) {
    return FILETIME{le_u32(p), le_u32(p + 4)};
}
void put_time(BYTE* p, const FILETIME& t) {
    put_le_u32(p, t.dwLowDateTime);
    put_le_u32(p + 4, t.dwHighDateTime);
}

} // namespace

void read_header(const BYTE* src, PakHeader& out) {
    std::memcpy(out.magic, src, 4);
    out.header_size = le_u16(src + 4);
    out.reserved1 = le_u16(src + 6);
    out.version_low = le_u16(src + 8);
    out.version_high = le_u16(src + 10);
    out.reserved2 = le_u32(src + 12);
}

void write_header(const PakHeader& h, BYTE* dst) {
    std::memcpy(dst, h.magic, 4);
    put_le_u16(dst + 4, h.header_size);
    put_le_u16(dst + 6, h.reserved1);
    put_le_u16(dst + 8, h.version_low);
    put_le_u16(dst + 10, h.version_high);
    put_le_u32(dst + 12, h.reserved2);
}

void read_info(const BYTE* src, PakInfo& out) {
    out.index_offset = le_u32(src);
    out.reserved1 = le_u32(src + 4);
    out.root_count = le_u32(src + 8);
    out.index_size = le_u32(src + 12);
    out.packed_index_size = le_u32(src + 16);
    out.reserved2 = le_u32(src + 20);
}

void write_info(const PakInfo& info, BYTE* dst) {
    put_le_u32(dst, info.index_offset);
    put_le_u32(dst + 4, info.reserved1);
    put_le_u32(dst + 8, info.root_count);
    put_le_u32(dst + 12, info.index_size);
    put_le_u32(dst + 16, info.packed_index_size);
    put_le_u32(dst + 20, info.reserved2);
}

void read_entry(const BYTE* src, PakEntry& out) {
    out.data_offset = le_u64(src);
    out.size = le_u64(src + 8);
    out.packed_size = le_u64(src + 16);
    out.attributes = le_u32(src + 24);
    out.creation_time = get_time(src + 28);
    out.access_time = get_time(src + 36);
    out.write_time = get_time(src + 44);
}

void write_entry(const PakEntry& e, BYTE* dst) {
    put_le_u64(dst, e.data_offset);
    put_le_u64(dst + 8, e.size);
    put_le_u64(dst + 16, e.packed_size);
    put_le_u32(dst + 24, e.attributes);
    put_time(dst + 28, e.creation_time);
    put_time(dst + 36, e.access_time);
    put_time(dst + 44, e.write_time);
}

bool walk_index(const BYTE* index, size_t index_size, DWORD root_count, std::vector<IndexRecord>& out,
                std::string* error) {
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        out.clear();
        return false;
    };
    out.clear();
    // Each record takes at least its entry and a terminating zero, which bounds every count below.
    const size_t max_records = index_size / (kEntrySize + 1);
    if (root_count > max_records)
        return fail("root count exceeds the index");
    struct Level {
        size_t remaining;
    };
    std::vector<Level> levels;
    levels.push_back({root_count});
    // Most names are short: room for records of a dozen characters' names, grown if they are shorter.
    out.reserve(std::min(max_records, index_size / (kEntrySize + 12) + 16));
    size_t cursor = 0;
    while (!levels.empty()) {
        if (levels.back().remaining == 0) {
            levels.pop_back();
            continue;
        }
        --levels.back().remaining;
        if (out.size() >= max_records || index_size - cursor < kEntrySize + 1)
            return fail("record runs past the index");
        IndexRecord rec;
        read_entry(index + cursor, rec.entry);
        rec.depth = (int)levels.size() - 1;
        rec.name_offset = cursor + kEntrySize;
        const void* nul = std::memchr(index + rec.name_offset, 0, index_size - rec.name_offset);
        if (!nul)
            return fail("name runs past the index");
        rec.name_length = (size_t)((const BYTE*)nul - (index + rec.name_offset));
        cursor = rec.name_offset + rec.name_length + 1;
        if (rec.entry.is_folder()) {
            if (levels.size() >= kMaxDepth)
                return fail("folders nested too deep");
            if (rec.entry.size > max_records)
                return fail("folder count exceeds the index");
            rec.child_count = (size_t)rec.entry.size;
            levels.push_back({rec.child_count});
        }
        out.push_back(rec);
    }
    if (cursor != index_size)
        return fail("records after the last one the root count reaches");
    return true;
}

bool member_in_bounds(const PakHeader& h, const PakInfo& i, const PakEntry& e, ULONGLONG file_size) {
    const ULONGLONG start = data_area_start(h, i);
    if (start > file_size || e.data_offset > file_size - start)
        return false;
    const ULONGLONG at = start + e.data_offset;
    return e.packed_size <= file_size - at;
}

bool member_sizes_plausible(const PakEntry& e, const char** why) {
    const char* reason = nullptr;
    if (e.size > kMaxEntryValue || e.packed_size > kMaxEntryValue)
        reason = "member size beyond 32 bits";
    else if (e.size > e.packed_size * kMaxInflateRatio)
        reason = "member states more than its packed data can inflate to";
    if (why && reason)
        *why = reason;
    return reason == nullptr;
}

} // namespace quillon::pak
