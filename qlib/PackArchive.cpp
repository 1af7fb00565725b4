#include "qlib/PackArchive.h"

#include "platform/win32/files.h"
#include "qlib/Zip.h"
#include "qlib/log.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cstring>

using namespace quillon::pak;

namespace {

constexpr ULONGLONG kMaxIndexSize = 1ull << 30;

} // namespace

// ---------------------------------------------------------------------------------------------------------
// One archive

bool PackArchiveFile::refuse(DWORD code, const char* why, std::string* reason) {
    error_ = code;
    if (reason)
        *reason = why;
    file_.close(false);
    index_.clear();
    records_.clear();
    return false;
}

bool PackArchiveFile::open(LPCWSTR path, std::string* reason) {
    static std::atomic<uint64_t> opened{0};
    serial_ = ++opened;
    error_ = 0;
    if (!file_.open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS))
        return refuse(file_.error, "cannot open the archive", reason);
    if (!file_.size(&file_size_))
        return refuse(file_.error, "cannot read the archive's size", reason);

    BYTE head[kHeaderSize];
    if (!file_.read_exact(head, kHeaderSize))
        return refuse(ERROR_BAD_FORMAT, "header cut short", reason);
    read_header(head, header_);
    if (!header_.magic_ok() || header_.version_high != 0)
        return refuse(ERROR_BAD_FORMAT, "not an archive (magic or version)", reason);
    if ((ULONGLONG)header_.header_size + kInfoSize > file_size_)
        return refuse(ERROR_BAD_FORMAT, "info block outside the file", reason);
    BYTE info[kInfoSize];
    if (!file_.seek(header_.header_size) || !file_.read_exact(info, kInfoSize))
        return refuse(ERROR_BAD_FORMAT, "info block cut short", reason);
    read_info(info, info_);

    const ULONGLONG packed_at = packed_index_start(header_, info_);
    if (packed_at > file_size_ || info_.packed_index_size > file_size_ - packed_at)
        return refuse(ERROR_BAD_FORMAT, "packed index outside the file", reason);
    if (info_.index_size > kMaxIndexSize ||
        (ULONGLONG)info_.index_size > (ULONGLONG)info_.packed_index_size * kMaxInflateRatio)
        return refuse(ERROR_BAD_FORMAT, "index size out of proportion", reason);
    UninitializedBytes packed(info_.packed_index_size);
    if (!file_.seek(packed_at) || !file_.read_exact(packed.data(), (DWORD)packed.size()))
        return refuse(ERROR_BAD_FORMAT, "packed index cut short", reason);

    // The whole index inflates in one call (a whole-buffer inflater, faster than a stream for this); one
    // spare byte shows an index that inflates to more than it says.
    index_.resize((size_t)info_.index_size + 1);
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (inflater == nullptr)
        return refuse(ERROR_NOT_ENOUGH_MEMORY, "inflater not available", reason);
    size_t produced = 0;
    const libdeflate_result r = libdeflate_deflate_decompress(inflater, packed.data(), packed.size(),
                                                              index_.data(), index_.size(), &produced);
    libdeflate_free_decompressor(inflater);
    if (r != LIBDEFLATE_SUCCESS || produced != info_.index_size)
        return refuse(ERROR_BAD_FORMAT, "index does not inflate to its stated size", reason);
    index_.resize(info_.index_size);

    std::string why;
    if (!walk_index(index_.data(), index_.size(), info_.root_count, records_, &why)) {
        static thread_local std::string text;
        text = "damaged index: " + why;
        return refuse(ERROR_BAD_FORMAT, text.c_str(), reason);
    }
    for (IndexRecord& r : records_)
        r.readable = r.entry.is_folder() || member_readable(r.entry);
    return true;
}

std::string PackArchiveFile::name_of(const IndexRecord& r) const {
    return std::string((const char*)index_.data() + r.name_offset, r.name_length);
}

void PackArchiveFile::release_index() {
    UninitializedBytes().swap(index_);
    std::vector<IndexRecord>().swap(records_);
}

bool PackArchiveFile::member_readable(const PakEntry& e, const char** reason) const {
    const char* why = nullptr;
    if (e.is_folder())
        why = "a folder has no data";
    else if (!member_sizes_plausible(e, &why))
        ;
    else if (!member_in_bounds(header_, info_, e, file_size_))
        why = "member data outside the archive";
    if (why && reason)
        *reason = why;
    return why == nullptr;
}

bool PackArchiveFile::read_member(const PakEntry& e, BYTE* dst, DWORD capacity, DWORD* written,
                                  PackMemberReader& reader, std::string* reason) const {
    auto fail = [&](DWORD code, const char* why) {
        reader.error = code;
        if (reason)
            *reason = why;
        return false;
    };
    if (written)
        *written = 0;
    if (e.is_folder())
        return fail(ERROR_ACCESS_DENIED, "a folder has no data");
    const char* why = nullptr;
    if (!member_readable(e, &why))
        return fail(ERROR_BAD_FORMAT, why);
    const DWORD size = (DWORD)e.size;
    DWORD remaining_packed = (DWORD)e.packed_size;
    ULONGLONG at = data_area_start(header_, info_) + e.data_offset;
    const DWORD want = std::min(capacity, size);
    const bool whole = want == size;

    _CZip& z = reader.zip;
    if (z.restart_inflate() != Z_OK)
        return fail(ERROR_NOT_ENOUGH_MEMORY, "inflater not available");
    if (reader.buffer.size() < PackMemberReader::kBufferSize)
        reader.buffer.resize(PackMemberReader::kBufferSize);
    // A member that fits the buffer comes from the bytes read ahead, or is read with what follows it.
    if (remaining_packed <= reader.buffer.size()) {
        const bool held = reader.window_file == serial_ && at >= reader.window_at &&
                          at - reader.window_at <= reader.window_size &&
                          remaining_packed <= reader.window_size - (at - reader.window_at);
        if (!held) {
            reader.window_file = 0;
            const ULONGLONG ahead = std::max<ULONGLONG>(remaining_packed, PackMemberReader::kReadAhead);
            const DWORD n = (DWORD)std::min(ahead, file_size_ - at); // member_readable keeps at <= file size
            if (const DWORD error = file_.read_exact_at(at, reader.buffer.data(), n))
                return fail(error, "member read failed");
            reader.window_file = serial_;
            reader.window_at = at;
            reader.window_size = n;
        }
        z.set_input(reader.buffer.data() + (at - reader.window_at), remaining_packed);
        remaining_packed = 0;
    } else {
        reader.window_file = 0;
    }
    // The member inflates straight into the destination. A stream that would go on past a whole member's
    // stated size shows itself in a spare byte: the destination's own when its capacity has room, else one
    // of ours. Where the capacity allows, kFastRoom bytes of room follow the member: a sound member still
    // ends at its size, and only a damaged one writes past it (within the capacity) before it is refused.
    z.set_output(dst, whole && capacity > size ? (size_t)std::min<ULONGLONG>(
                                                     capacity, (ULONGLONG)size + PackMemberReader::kFastRoom)
                                               : want);
    BYTE spare = 0;
    bool ended = false;
    while (!ended) {
        if (z.output_left() == 0) {
            if (!whole)
                break; // a capacity-limited read stops early by design
            z.set_output(&spare, 1);
        }
        if (z.input_left() == 0) {
            if (remaining_packed == 0)
                return fail(ERROR_BAD_FORMAT, "member data cut short");
            const DWORD n = std::min<DWORD>(remaining_packed, (DWORD)reader.buffer.size());
            if (const DWORD error = file_.read_exact_at(at, reader.buffer.data(), n))
                return fail(error, "member read failed");
            at += n;
            remaining_packed -= n;
            z.set_input(reader.buffer.data(), n);
        }
        const size_t input_before = z.input_left();
        uint64_t made = 0;
        const int r = z.flush(remaining_packed == 0 ? Z_FINISH : Z_NO_FLUSH, &made);
        if (z.produced() > size)
            return fail(ERROR_BAD_FORMAT, "member inflates past its stated size");
        if (r == Z_STREAM_END)
            ended = true;
        else if (r != Z_OK && r != Z_BUF_ERROR)
            return fail(ERROR_BAD_FORMAT, "member data does not inflate");
        else if (made == 0 && z.input_left() == input_before && input_before != 0 && z.output_left() != 0)
            return fail(ERROR_BAD_FORMAT, "member data does not inflate");
    }
    if (whole && (!ended || z.produced() != size))
        return fail(ERROR_BAD_FORMAT, "member does not inflate to its stated size");
    if (written)
        *written = (DWORD)std::min<uint64_t>(z.produced(), want);
    return true;
}
