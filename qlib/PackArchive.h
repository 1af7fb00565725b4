// Pack archives: one archive's checked reader, and the program-wide system that merges every archive's index
// into one name tree (with language folders folded in) on loader threads.
#pragma once

#include "platform/windows.h"
#include "qlib/File.h"
#include "qlib/PackArchiveFormat.h"

#include <string>
#include <vector>

// One opened archive: header, info block and the checked, inflated index. Reading members needs the caller
// to serialise access (the file position is shared).
class PackArchiveFile {
  public:
    static constexpr size_t kReadBufferSize = 65536;

    // Opens and checks the archive; on failure error() holds the system code (11 for a damaged archive) and
    // reason a text for the log.
    bool open(LPCWSTR path, std::string* reason);
    void close() { file_.close(false); }

    const quillon::pak::PakHeader& header() const { return header_; }
    const quillon::pak::PakInfo& info() const { return info_; }
    const std::vector<BYTE>& index() const { return index_; }
    const std::vector<quillon::pak::IndexRecord>& records() const { return records_; }
    std::string name_of(const quillon::pak::IndexRecord& r) const;
    ULONGLONG file_size() const { return file_size_; }
    DWORD error() const { return error_; }
    // Drops the inflated index once its records have been merged elsewhere.
    void release_index();

    // Inflates a member into dst: the whole member when capacity covers it (the stream must end exactly
    // there), else the first capacity bytes. read_buffer holds kReadBufferSize bytes.
    bool read_member(const quillon::pak::PakEntry& e, BYTE* dst, DWORD capacity, DWORD* written,
                     BYTE* read_buffer, std::string* reason);

  private:
    bool refuse(DWORD code, const char* why, std::string* reason);

    _CFile file_;
    quillon::pak::PakHeader header_;
    quillon::pak::PakInfo info_;
    std::vector<BYTE> index_;
    std::vector<quillon::pak::IndexRecord> records_;
    ULONGLONG file_size_ = 0;
    DWORD error_ = 0;
};

// Opens every archive matching the pattern (program folder + "*.pak"); stops at the first failure.
// 1 when every archive found was opened, 0 when none was found or one failed.
BOOL OpenPackArchives(LPCWSTR pattern);
// Opens one archive and starts its loader. Without a ready flag (wait_for_loader) the call returns only when
// its index is merged.
BOOL OpenPackArchive(LPCWSTR path, bool wait_for_loader = true);
// True when every loader has finished (or there are none); never waits.
bool PackArchivesReady();
// Waits up to timeout_ms (INFINITE for no limit) for every loader; true when all have finished.
bool WaitForPackArchives(DWORD timeout_ms);
// Finds a file or folder in the name tree; fills the record with the key, inflated size and write time.
BOOL FindInPackArchives(FileFindData* find, LPCWSTR path);
// With no destination: the member's size. Otherwise inflates up to capacity bytes into dst.
BOOL ReadFromPackArchive(LPCWSTR path, void* dst, DWORD capacity, DWORD* size_out);
// The archive layer's last error: 0, 2 not found, 11 bad format, or a system code.
DWORD GetPackArchiveLastError();
// Joins the loaders, clears the name tree and closes every archive (at exit; tests use it to start over).
void ClosePackArchives();
