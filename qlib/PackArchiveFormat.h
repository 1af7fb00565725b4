// On-disk layout of ".pak" archives: header, info block, index records, and a checked walk over the index.
#pragma once

#include "platform/windows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon::pak {

constexpr size_t kHeaderSize = 16;
constexpr size_t kInfoSize = 24;
constexpr size_t kEntrySize = 52;
constexpr DWORD kFolderAttribute = 0x10;
// Names are in the thread's ANSI code page when both version fields are 0, in UTF-8 otherwise.
constexpr WORD kVersionUtf8Names = 1;
// Deepest folder nesting an index may have (paths are far shorter than this in practice).
constexpr size_t kMaxDepth = 256;
// Deflate makes at most this many bytes of one packed byte, which bounds what a member may claim.
constexpr ULONGLONG kMaxInflateRatio = 1032;
// Sizes and counts are read as 32-bit numbers; an entry that states more is refused, never cut.
constexpr ULONGLONG kMaxEntryValue = 0xFFFFFFFFull;

struct PakHeader {
    BYTE magic[4] = {'P', 'A', 'K', 0};
    WORD header_size = kHeaderSize;
    WORD reserved1 = 0;
    WORD version_low = 0;
    WORD version_high = 0;
    DWORD reserved2 = 0;

    bool magic_ok() const { return magic[0] == 'P' && magic[1] == 'A' && magic[2] == 'K' && magic[3] == 0; }
    bool utf8_names() const { return version_low != 0 || version_high != 0; }
};

struct PakInfo {
    DWORD index_offset = kInfoSize; // from the start of the info block to the packed index
    DWORD reserved1 = 0;
    DWORD root_count = 0;
    DWORD index_size = 0;        // inflated
    DWORD packed_index_size = 0; // deflated
    DWORD reserved2 = 0;
};

struct PakEntry {
    ULONGLONG data_offset = 0; // from the start of the data area
    ULONGLONG size = 0;        // file: inflated bytes; folder: number of records of its contents
    ULONGLONG packed_size = 0;
    DWORD attributes = 0;
    FILETIME creation_time{};
    FILETIME access_time{};
    FILETIME write_time{};

    bool is_folder() const { return (attributes & kFolderAttribute) != 0; }
};

void read_header(const BYTE* src, PakHeader& out); // kHeaderSize bytes
void write_header(const PakHeader& h, BYTE* dst);  // kHeaderSize bytes
void read_info(const BYTE* src, PakInfo& out);     // kInfoSize bytes
void write_info(const PakInfo& info, BYTE* dst);   // kInfoSize bytes
void read_entry(const BYTE* src, PakEntry& out);   // kEntrySize bytes
void write_entry(const PakEntry& e, BYTE* dst);    // kEntrySize bytes

// Where the packed index and the data area start in the file.
inline ULONGLONG packed_index_start(const PakHeader& h, const PakInfo& i) {
    return (ULONGLONG)h.header_size + i.index_offset;
}
inline ULONGLONG data_area_start(const PakHeader& h, const PakInfo& i) {
    return packed_index_start(h, i) + i.packed_index_size;
}

// One record of an inflated index, as found by the checked walk.
struct IndexRecord {
    PakEntry entry;
    size_t name_offset = 0; // into the inflated index; the name is zero-terminated there
    size_t name_length = 0;
    size_t child_count = 0; // folders only
    int depth = 0;
    bool readable = true; // files: set by the archive reader (PackArchiveFile::member_readable)
};

// Walks an inflated index depth-first from root_count root records. Every record, every name and every
// folder's stated content count must lie inside the index, and the walk must end exactly at the index's end
// (records that no root reaches mean a wrong root count); otherwise the walk fails with a reason.
// Records come out in file order.
bool walk_index(const BYTE* index, size_t index_size, DWORD root_count, std::vector<IndexRecord>& out,
                std::string* error);

// Bounds of a member's packed data, checked against the archive's size.
bool member_in_bounds(const PakHeader& h, const PakInfo& i, const PakEntry& e, ULONGLONG file_size);

// Whether a file entry's sizes can be true: both within 32 bits, and the stated size no more than its packed
// size can inflate to. Checked before anything is allocated for the member; false with a reason otherwise.
bool member_sizes_plausible(const PakEntry& e, const char** why = nullptr);

} // namespace quillon::pak
