#include "data/SlotFiles.h"

#include "data/SaveSlots.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/files.h"
#include "platform/win32/lasterror.h"
#include "qlib/File.h"
#include "qlib/HResult.h"
#include "qlib/SaveFile.h"
#include "qlib/TextEncoding.h"
#include "qlib/log.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace quillon::data {

namespace {

constexpr uint32_t bmp_file_header = 14;
constexpr uint32_t snapshot_version = 3;

struct SlotFilesLocalBlock {
    BYTE* p = nullptr;
    ~SlotFilesLocalBlock() {
        if (p)
            LocalFree(p);
    }
};

bool retried_error(DWORD error) {
    return error == 32 || error == 33 || error == 1224;
}

void wait_a_little() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

std::optional<std::vector<uint8_t>> read_whole(const std::u16string& path) {
    DWORD size = 0;
    SlotFilesLocalBlock block{LoadFile(path.c_str(), &size)};
    if (!block.p)
        return std::nullopt;
    return std::vector<uint8_t>(block.p, block.p + size);
}

std::u16string work(const char16_t* extension) {
    return SlotFilePath(work_file_slot, extension);
}

bool slot_has_save(int slot) {
    return slot_cache_entry(slot).valid != 0;
}

// The journal of a copy or exchange: written once every backup and work file stands, removed once the
// destination files are written (or put back). While it exists the destinations may be half done, and the
// work files hold everything needed to finish.
const char16_t* const copy_journal = u".copy";
const char16_t* const swap_journal = u".swap";

bool write_journal(const char16_t* extension, int first, int second) {
    uint8_t bytes[8];
    put_le_u32(bytes, uint32_t(first));
    put_le_u32(bytes + 4, uint32_t(second));
    return SaveFile(work(extension).c_str(), bytes, sizeof bytes, 1) != 0;
}

std::optional<std::pair<int, int>> read_journal(const char16_t* extension) {
    if (!FileExists(work(extension).c_str()))
        return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = read_whole(work(extension));
    if (!bytes || bytes->size() != 8)
        return std::nullopt;
    const uint32_t first = le_u32(bytes->data()), second = le_u32(bytes->data() + 4);
    if (first >= uint32_t(first_auto_slot + 10) || second >= uint32_t(first_auto_slot + 10))
        return std::nullopt;
    return std::make_pair(int(first), int(second));
}

// Deletes every file of the save folder whose name ends with the suffix.
void delete_files_ending(const std::u16string& suffix) {
    const std::u16string any = SaveFilePath(1);
    const size_t slash = any.find_last_of(u"\\/");
    if (slash == std::u16string::npos)
        return;
    const std::u16string folder = any.substr(0, slash + 1);
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((folder + u"*" + suffix).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::u16string> names;
    do {
        const std::u16string name = found.cFileName;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.size() > suffix.size())
            names.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    for (const std::u16string& name : names)
        DeleteFileRetry(folder + name);
}

} // namespace

std::array<uint8_t, snapshot_record_size> make_snapshot_record(uint32_t slot, uint32_t flag,
                                                               const std::u16string& caption) {
    std::array<uint8_t, snapshot_record_size> r{};
    std::memcpy(r.data(), "OVSS", 4);
    put_le_u32(r.data() + 4, snapshot_record_size);
    put_le_u32(r.data() + 8, snapshot_version);
    put_le_u32(r.data() + 12, slot);
    put_le_u32(r.data() + 16, flag & 1);
    const size_t n = std::min<size_t>(caption.size(), 52);
    for (size_t k = 0; k < n; ++k)
        put_le_u16(r.data() + 20 + 2 * k, caption[k]);
    put_le_u32(r.data() + 128, crc32(r.data(), 128));
    return r;
}

std::optional<size_t> snapshot_record_offset(const uint8_t* bmp, size_t length) {
    if (!bmp || length <= 54 || bmp[0] != 'B' || bmp[1] != 'M')
        return std::nullopt;
    const uint64_t info = le_u32(bmp + bmp_file_header);
    if (info < 12 || info > length)
        return std::nullopt;
    uint64_t colours = 0;
    if (info >= 16) {
        const uint32_t bits = le_u16(bmp + bmp_file_header + 14);
        if (bits <= 8)
            colours = uint64_t(4) << bits;
    }
    const uint64_t at = bmp_file_header + info + colours;
    if (at > length || length - at < snapshot_record_size)
        return std::nullopt;
    return size_t(at);
}

std::optional<snapshot_record_t> read_snapshot_record(const uint8_t* bmp, size_t length, UINT code_page) {
    std::optional<size_t> at = snapshot_record_offset(bmp, length);
    if (!at)
        return std::nullopt;
    const uint8_t* r = bmp + *at;
    if (std::memcmp(r, "OVSS", 4) != 0 || le_u32(r + 4) != snapshot_record_size ||
        le_u32(r + 128) != crc32(r, 128))
        return std::nullopt;
    const uint32_t version = le_u32(r + 8);
    snapshot_record_t out;
    out.slot = le_u32(r + 12);
    out.flags = le_u32(r + 16);
    if (version == 3) {
        for (size_t k = 0; k < 54; ++k) {
            char16_t c = char16_t(le_u16(r + 20 + 2 * k));
            if (c == 0)
                break;
            out.caption += c;
        }
    } else if (version == 2) {
        const char* narrow = reinterpret_cast<const char*>(r + 20);
        const size_t n = strnlen(narrow, 108);
        std::u16string wide(n + 1, u'\0');
        const UINT from = code_page ? code_page : TRANS_CODE::resolve_code_page(CP_THREAD_ACP);
        TRANS_CODE::result_t converted =
            TRANS_CODE::to_wide(from, narrow, int32_t(n), wide.data(), int32_t(wide.size()));
        wide.resize(converted.count > 0 ? std::min<size_t>(size_t(converted.count), 53) : 0);
        out.caption = wide;
    } else {
        return std::nullopt;
    }
    return out;
}

uint32_t DeleteFileRetry(const std::u16string& path) {
    if (path.empty())
        return 3;
    DWORD error = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileW(path.c_str()))
            return 0;
        error = GetLastError();
        if (error == 2 || error == 3)
            return 0;
        if (!retried_error(error))
            break;
        if (attempt < 9)
            wait_a_little();
    }
    return error ? error : uint32_t(-1);
}

bool CopyFileRetry(const std::u16string& destination, const std::u16string& source) {
    if (destination.empty() || source.empty())
        return false;
    SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The copy lands in a temporary file beside the destination and replaces it in one rename, so an
    // interrupted copy never leaves a half-written destination.
    const std::u16string temporary = destination + u".copying";
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (CopyFileW(source.c_str(), temporary.c_str(), FALSE)) {
            if (MoveFileExW(temporary.c_str(), destination.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return true;
            DWORD error = GetLastError();
            DeleteFileW(temporary.c_str());
            if (!retried_error(error))
                return false;
        } else {
            DWORD error = GetLastError();
            DeleteFileW(temporary.c_str());
            if (error == 2 || !FileExists(source.c_str()))
                return DeleteFileRetry(destination) == 0;
            if (!retried_error(error))
                return false;
        }
        if (attempt < 9)
            wait_a_little();
    }
    return false;
}

bool WriteThumbnailFile(const std::u16string& path, uint32_t slot, const std::u16string* caption,
                        const uint8_t* picture, size_t length, uint32_t flag) {
    if (path.empty())
        return false;
    std::optional<size_t> at = picture && length > 54
                                   ? snapshot_record_offset(picture, length + snapshot_record_size)
                                   : std::nullopt;
    if (!at || *at > length) {
        DeleteFileRetry(path);
        return false;
    }
    std::array<uint8_t, snapshot_record_size> record =
        make_snapshot_record(slot, flag, caption ? *caption : u"");
    std::vector<uint8_t> out(picture, picture + *at);
    out.insert(out.end(), record.begin(), record.end());
    out.insert(out.end(), picture + *at, picture + length);
    put_le_u32(out.data() + 10, le_u32(out.data() + 10) + snapshot_record_size);
    if (!SaveFile(path.c_str(), out.data(), DWORD(out.size()), 0)) {
        DeleteFileRetry(path);
        return false;
    }
    return true;
}

std::optional<std::vector<uint8_t>> LoadSlotThumbnailPicture(int slot, UINT code_page, uint32_t* flag,
                                                             std::u16string* caption) {
    if (caption)
        caption->clear();
    std::optional<std::vector<uint8_t>> bytes = read_whole(SlotFilePath(slot, u".bmp"));
    if (!bytes || bytes->size() <= 54)
        return std::nullopt;
    std::optional<snapshot_record_t> record = read_snapshot_record(bytes->data(), bytes->size(), code_page);
    if (!record || record->slot != uint32_t(slot))
        return std::nullopt;
    if (caption)
        *caption = PlainCaption(record->caption);
    if (flag)
        *flag = record->flags & 1;
    const size_t at = *snapshot_record_offset(bytes->data(), bytes->size());
    bytes->erase(bytes->begin() + ptrdiff_t(at), bytes->begin() + ptrdiff_t(at + snapshot_record_size));
    put_le_u32(bytes->data() + 10, le_u32(bytes->data() + 10) - snapshot_record_size);
    return bytes;
}

bool RetagThumbnail(const std::u16string& path, uint32_t new_slot, uint32_t old_slot) {
    if (path.empty())
        return false;
    if (!FileExists(path.c_str()))
        return true;
    std::optional<std::vector<uint8_t>> bytes = read_whole(path);
    if (!bytes || bytes->size() <= 54)
        return false;
    std::optional<size_t> at = snapshot_record_offset(bytes->data(), bytes->size());
    bool ok = false;
    if (at) {
        uint8_t* r = bytes->data() + *at;
        if (std::memcmp(r, "OVSS", 4) == 0 && le_u32(r + 8) == snapshot_version &&
            le_u32(r + 4) == snapshot_record_size && le_u32(r + 12) == old_slot &&
            le_u32(r + 128) == crc32(r, 128)) {
            put_le_u32(r + 12, new_slot);
            put_le_u32(r + 128, crc32(r, 128));
            ok = SaveFile(path.c_str(), bytes->data(), DWORD(bytes->size()), 1) != 0;
        }
    }
    if (!ok)
        DeleteFileRetry(path); // a picture that does not belong to the slot is not carried over
    return true;
}

std::u16string PlainCaption(const std::u16string& caption) {
    // Ruby groups "{base/reading}" keep their base.
    std::u16string ruby;
    for (size_t i = 0; i < caption.size();) {
        size_t open = caption.find(u'{', i);
        if (open == std::u16string::npos) {
            ruby += caption.substr(i);
            break;
        }
        ruby += caption.substr(i, open - i);
        size_t slash = caption.find(u'/', open + 1);
        size_t close = caption.find(u'}', open + 1);
        if (close == std::u16string::npos) {
            if (slash == std::u16string::npos)
                ruby += caption.substr(open + 1);
            break;
        }
        if (slash != std::u16string::npos && slash < close)
            ruby += caption.substr(open + 1, slash - open - 1);
        i = close + 1;
    }
    // Colour tags "[...]" go.
    std::u16string plain;
    if (ruby.find(u'[') == std::u16string::npos) {
        plain = ruby;
    } else {
        for (size_t i = 0; i < ruby.size();) {
            size_t open = ruby.find(u'[', i);
            if (open == std::u16string::npos) {
                plain += ruby.substr(i);
                break;
            }
            plain += ruby.substr(i, open - i);
            size_t close = ruby.find(u']', open + 1);
            if (close == std::u16string::npos)
                break;
            i = close + 1;
        }
    }
    std::u16string out;
    for (char16_t c : plain)
        if (c != u'\r' && c != u'\n')
            out += c;
    return out;
}

int ClampThumbnailHeight(int width, int height) {
    return std::min<int64_t>(height, int64_t(width) * 720 / 1280);
}

bool CopySaveSlot(int destination, int source) {
    if (source < 0 || source >= interrupt_slot || !slot_has_save(source) || destination < 0 ||
        destination >= first_auto_slot)
        return false;
    if (destination == source)
        return true;
    const std::u16string body_bak = work(u".body.bak"), snap_bak = work(u".snap.bak"),
                         snap_wrk = work(u".snap.wrk");
    const std::u16string dest_body = SlotFilePath(destination),
                         dest_snap = SlotFilePath(destination, u".bmp");
    const SlotCacheEntry kept = slot_cache_entry(destination);
    int taken = 0; // backups taken: 1 the body, 2 the thumbnail
    const bool prepared = (CopyFileRetry(body_bak, dest_body) && ++taken) &&
                          (CopyFileRetry(snap_bak, dest_snap) && ++taken) &&
                          CopyFileRetry(snap_wrk, SlotFilePath(source, u".bmp")) &&
                          RetagThumbnail(snap_wrk, uint32_t(destination), uint32_t(source)) &&
                          write_journal(copy_journal, destination, source);
    const bool ok =
        prepared && CopyFileRetry(dest_body, SlotFilePath(source)) && CopyFileRetry(dest_snap, snap_wrk);
    if (ok) {
        set_slot_cache_entry(destination, slot_cache_entry(source));
    } else {
        // Only a backup that was taken is put back: copying one that is not there would delete the file.
        if (taken >= 1)
            CopyFileRetry(dest_body, body_bak);
        if (taken >= 2)
            CopyFileRetry(dest_snap, snap_bak);
        set_slot_cache_entry(destination, kept);
    }
    DeleteFileRetry(work(copy_journal));
    for (const std::u16string& f : {body_bak, snap_bak, snap_wrk})
        DeleteFileRetry(f);
    return ok;
}

bool SwapSaveSlots(int a, int b) {
    if (a < 0 || a >= first_auto_slot || b < 0 || b >= first_auto_slot ||
        (!slot_has_save(a) && !slot_has_save(b)))
        return false;
    if (a == b)
        return true;
    const std::u16string a_body_bak = work(u".a.body.bak"), b_body_bak = work(u".b.body.bak"),
                         a_snap_bak = work(u".a.snap.bak"), b_snap_bak = work(u".b.snap.bak"),
                         a_snap_wrk = work(u".a.snap.wrk"), b_snap_wrk = work(u".b.snap.wrk");
    const SlotCacheEntry kept_a = slot_cache_entry(a), kept_b = slot_cache_entry(b);
    int taken = 0; // backups taken: 1 b.body, 2 a.body, 3 b.snap, 4 a.snap
    const bool prepared = (CopyFileRetry(b_body_bak, SlotFilePath(a)) && ++taken) &&
                          (CopyFileRetry(a_body_bak, SlotFilePath(b)) && ++taken) &&
                          (CopyFileRetry(b_snap_bak, SlotFilePath(a, u".bmp")) && ++taken) &&
                          (CopyFileRetry(a_snap_bak, SlotFilePath(b, u".bmp")) && ++taken) &&
                          CopyFileRetry(a_snap_wrk, a_snap_bak) && CopyFileRetry(b_snap_wrk, b_snap_bak) &&
                          RetagThumbnail(a_snap_wrk, uint32_t(a), uint32_t(b)) &&
                          RetagThumbnail(b_snap_wrk, uint32_t(b), uint32_t(a)) &&
                          write_journal(swap_journal, a, b);
    const bool ok = prepared && CopyFileRetry(SlotFilePath(a), a_body_bak) &&
                    CopyFileRetry(SlotFilePath(b), b_body_bak) &&
                    CopyFileRetry(SlotFilePath(a, u".bmp"), a_snap_wrk) &&
                    CopyFileRetry(SlotFilePath(b, u".bmp"), b_snap_wrk);
    if (ok) {
        set_slot_cache_entry(a, kept_b);
        set_slot_cache_entry(b, kept_a);
    } else {
        if (taken >= 1)
            CopyFileRetry(SlotFilePath(a), b_body_bak);
        if (taken >= 2)
            CopyFileRetry(SlotFilePath(b), a_body_bak);
        if (taken >= 3)
            CopyFileRetry(SlotFilePath(a, u".bmp"), b_snap_bak);
        if (taken >= 4)
            CopyFileRetry(SlotFilePath(b, u".bmp"), a_snap_bak);
        set_slot_cache_entry(a, kept_a);
        set_slot_cache_entry(b, kept_b);
    }
    DeleteFileRetry(work(swap_journal));
    for (const std::u16string& f : {a_body_bak, b_body_bak, a_snap_bak, b_snap_bak, a_snap_wrk, b_snap_wrk})
        DeleteFileRetry(f);
    return ok;
}

bool RecoverSlotOperations() {
    bool changed = false;
    // A copy or exchange that was writing its destinations is finished from its work files; one that had not
    // begun to write them left the slots as they were.
    if (std::optional<std::pair<int, int>> copy = read_journal(copy_journal)) {
        const auto [destination, source] = *copy;
        log_print("%s:%s: finishing the copy of slot %d into slot %d that was interrupted.", "saveload",
                  "RecoverSlotOperations", source, destination);
        if (CopyFileRetry(SlotFilePath(destination), SlotFilePath(source)) &&
            CopyFileRetry(SlotFilePath(destination, u".bmp"), work(u".snap.wrk")))
            DeleteFileRetry(work(copy_journal));
        changed = true;
    }
    if (std::optional<std::pair<int, int>> swap = read_journal(swap_journal)) {
        const auto [a, b] = *swap;
        log_print("%s:%s: finishing the exchange of slots %d and %d that was interrupted.", "saveload",
                  "RecoverSlotOperations", a, b);
        if (CopyFileRetry(SlotFilePath(a), work(u".a.body.bak")) &&
            CopyFileRetry(SlotFilePath(b), work(u".b.body.bak")) &&
            CopyFileRetry(SlotFilePath(a, u".bmp"), work(u".a.snap.wrk")) &&
            CopyFileRetry(SlotFilePath(b, u".bmp"), work(u".b.snap.wrk")))
            DeleteFileRetry(work(swap_journal));
        changed = true;
    }
    // Work files of an operation that had finished or never began, and copies cut off before their rename.
    if (!FileExists(work(copy_journal).c_str()) && !FileExists(work(swap_journal).c_str()))
        for (const char16_t* extension :
             {u".body.bak", u".snap.bak", u".snap.wrk", u".a.body.bak", u".b.body.bak", u".a.snap.bak",
              u".b.snap.bak", u".a.snap.wrk", u".b.snap.wrk"})
            DeleteFileRetry(work(extension));
    delete_files_ending(u".copying");
    delete_files_ending(u".bmp.old");
    return changed;
}

bool DeleteSaveSlot(int slot) {
    if (slot < 0 || slot >= first_auto_slot)
        return false;
    if (DeleteFileRetry(SlotFilePath(slot)) != 0)
        return false;
    DeleteFileRetry(SlotFilePath(slot, u".bmp"));
    SlotCacheEntry entry = slot_cache_entry(slot);
    entry.valid = 0;
    set_slot_cache_entry(slot, entry);
    return true;
}

} // namespace quillon::data
