// Pack archives: one archive's checked reader, and the program-wide system that merges every archive's index
// into one name tree (with language folders folded in) on loader threads.
#pragma once

#include "platform/win32/uninitialized.h"
#include "platform/windows.h"
#include "qlib/File.h"
#include "qlib/PackArchiveFormat.h"
#include "qlib/Zip.h"

#include <string>
#include <vector>

// What member reads reuse: one inflate stream and one input buffer. One per reading thread (the program-wide
// system keeps one per thread and archive); never shared between threads.
//
// The buffer also reads ahead: a small member's packed data is read with what follows it, up to kReadAhead
// bytes, so members that lie side by side (a folder loaded in order) cost one read of the file together.
class PackMemberReader {
  public:
    static constexpr size_t kBufferSize = 65536;
    static constexpr size_t kReadAhead = 32768;
    // Output room past a whole member's size that a read offers when the destination has it: zlib's fast
    // decoder runs only while 258 bytes of room remain, so without it a member's last 258 bytes go through
    // the slow one.
    static constexpr size_t kFastRoom = 258;

    PackMemberReader() : zip(0) {}

    _CZip zip;
    std::vector<BYTE> buffer; // grows to kBufferSize on the first read
    DWORD error = 0;          // the code of the last failed read: 11 damaged data, or a system code

    // What the buffer holds: bytes of the archive opened as `window_file` (its serial) from window_at on.
    uint64_t window_file = 0;
    ULONGLONG window_at = 0;
    DWORD window_size = 0;
};

// One opened archive: header, info block and the checked, inflated index. Member reads are positioned
// reads, so threads may read members of one archive at once, each with its own PackMemberReader.
class PackArchiveFile {
  public:
    // Opens and checks the archive; on failure error() holds the system code (11 for a damaged archive) and
    // reason a text for the log.
    bool open(LPCWSTR path, std::string* reason);
    void close() { file_.close(false); }

    const quillon::pak::PakHeader& header() const { return header_; }
    const quillon::pak::PakInfo& info() const { return info_; }
    const UninitializedBytes& index() const { return index_; }
    const std::vector<quillon::pak::IndexRecord>& records() const { return records_; }
    std::string name_of(const quillon::pak::IndexRecord& r) const;
    ULONGLONG file_size() const { return file_size_; }
    DWORD error() const { return error_; }
    // Drops the inflated index once its records have been merged elsewhere.
    void release_index();

    // Whether a member can be read at all: a file whose stated sizes are plausible (within 32 bits, no more
    // than its packed size can inflate to) and whose packed data lies inside the archive. Callers check it
    // before they allocate the stated size; false with a reason otherwise.
    bool member_readable(const quillon::pak::PakEntry& e, const char** reason = nullptr) const;

    // Inflates a member into dst: the whole member when capacity covers it (the stream must end exactly
    // there), else the first capacity bytes. On failure reader.error holds the code.
    bool read_member(const quillon::pak::PakEntry& e, BYTE* dst, DWORD capacity, DWORD* written,
                     PackMemberReader& reader, std::string* reason) const;

  private:
    bool refuse(DWORD code, const char* why, std::string* reason);

    _CFile file_;
    quillon::pak::PakHeader header_;
    quillon::pak::PakInfo info_;
    UninitializedBytes index_; // inflated in place: never zero-filled first
    std::vector<quillon::pak::IndexRecord> records_;
    ULONGLONG file_size_ = 0;
    DWORD error_ = 0;
    uint64_t serial_ = 0; // unique to each open, so a reader never mistakes one archive's bytes for another's
};

// Opens every archive matching the pattern (program folder + "*.pak"); stops at the first failure.
// 1 when every archive found was opened, 0 when none was found or one failed.
BOOL OpenPackArchives(LPCWSTR pattern);
// Opens one archive and starts its loader. Without a ready flag (wait_for_loader) the call returns only when
// its index is merged. Members that cannot be read (member_readable) are left out of the name tree, with a
// log line.
BOOL OpenPackArchive(LPCWSTR path, bool wait_for_loader = true);
// True when every loader has finished (or there are none); never waits.
bool PackArchivesReady();
// The call made on the loader thread each time the last pending loader finishes (null: none), so that a
// waiting window hears of it at once. One listener at a time; once this returns, the one replaced is no
// longer called. Whoever sets it checks PackArchivesReady afterwards for loaders done before.
void SetPackArchivesReadyListener(void (*listener)(void* user), void* user);
// Waits up to timeout_ms (INFINITE for no limit) for every loader; true when all have finished.
bool WaitForPackArchives(DWORD timeout_ms);
// Finds a file or folder in the name tree; fills the record with the key, inflated size and write time.
BOOL FindInPackArchives(FileFindData* find, LPCWSTR path);
// With no destination: the member's size. Otherwise inflates up to capacity bytes into dst. Threads may read
// at once; each keeps its own inflate state per archive.
BOOL ReadFromPackArchive(LPCWSTR path, void* dst, DWORD capacity, DWORD* size_out);
// The archive layer's last error: 0, 2 not found, 11 bad format, or a system code.
DWORD GetPackArchiveLastError();
// Joins the loaders, clears the name tree and closes every archive (at exit; tests use it to start over).
void ClosePackArchives();
