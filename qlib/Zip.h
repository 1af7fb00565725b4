// Raw-deflate streams (_CZip) and the self-describing "ZF" blobs made with them.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <zlib.h>

// One compression or decompression; never shared between threads. Raw deflate only (window bits -15).
class _CZip {
  public:
    enum Mode { kNone = 0, kDeflate = 1, kInflate = 2 };

    // work_size -1 gives a 32,768-byte work buffer, 0 none.
    explicit _CZip(int work_size = -1);
    ~_CZip();
    _CZip(const _CZip&) = delete;
    _CZip& operator=(const _CZip&) = delete;

    void reset();
    int begin_inflate();
    // Starts a new inflate with no input; a stream already inflating is reset in place, keeping its memory.
    int restart_inflate();
    int begin_deflate(int level);
    // One deflate or inflate call; the bytes it produced are added to produced() and reported.
    int flush(int flush_value, uint64_t* produced_now = nullptr);

    void set_input(const void* data, size_t size);
    void set_output(void* data, size_t size);
    // Points the output back at the work buffer.
    void use_work_output();

    size_t input_left() const { return stream_.avail_in; }
    size_t output_left() const { return stream_.avail_out; }
    uint64_t produced() const { return produced_; }
    Mode mode() const { return mode_; }
    int last_flush() const { return last_flush_; }
    BYTE* work() const { return work_; }
    size_t work_size() const { return work_size_; }

    // "Ok", "Stream end", ... for log lines.
    static const char* result_name(int result);

  private:
    Mode mode_ = kNone;
    z_stream stream_{};
    int last_flush_ = 0;
    BYTE* work_ = nullptr;
    size_t work_size_ = 0;
    uint64_t produced_ = 0;
};

// Packs a block into a new "ZF" blob (LocalAlloc; free with LocalFree). level -1 is zlib's default.
// nullptr on failure.
BYTE* ByteToZip(int level, const void* data, DWORD size, DWORD* blob_size);
// Unpacks a "ZF" blob of blob_size bytes into a new block (LocalAlloc, four zero bytes behind the data).
// The magic, version 1, a packed size inside the blob, a raw size of at most 256 MiB and a stream that
// ends at exactly the raw size are required; otherwise nullptr and size 0.
BYTE* ZipToByte(const void* blob, SIZE_T blob_size, DWORD* size_out);

namespace quillon::zf {

constexpr size_t kHeaderSize = 12;
constexpr WORD kMagic = 0x465A; // "ZF"
constexpr WORD kVersion = 1;
// Largest uncompressed size a blob may claim before we refuse to allocate for it.
constexpr DWORD kMaxRawSize = 256u * 1024 * 1024;

struct Header {
    WORD magic = kMagic;
    WORD version = kVersion;
    DWORD raw_size = 0;
    DWORD packed_size = 0;
};

void read_header(const BYTE* src, Header& out);
void write_header(const Header& h, BYTE* dst);

} // namespace quillon::zf
