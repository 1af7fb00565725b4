#include "qlib/Zip.h"

#include "platform/win32/byteorder.h"

#include "qlib/log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

_CZip::_CZip(int work_size) {
    work_size_ = work_size < 0 ? 32768 : (size_t)work_size;
    if (work_size_) {
        work_ = (BYTE*)std::malloc(work_size_);
        if (!work_)
            work_size_ = 0;
    }
    use_work_output();
}

_CZip::~_CZip() {
    reset();
    std::free(work_);
}

void _CZip::reset() {
    if (mode_ == kDeflate)
        deflateEnd(&stream_);
    else if (mode_ == kInflate)
        inflateEnd(&stream_);
    mode_ = kNone;
    stream_ = z_stream{};
    last_flush_ = 0;
    produced_ = 0;
    use_work_output();
}

int _CZip::begin_inflate() {
    reset();
    mode_ = kInflate;
    use_work_output();
    int r = inflateInit2(&stream_, -15);
    if (r != Z_OK)
        mode_ = kNone;
    return r;
}

int _CZip::restart_inflate() {
    if (mode_ != kInflate)
        return begin_inflate();
    last_flush_ = 0;
    produced_ = 0;
    set_input(nullptr, 0);
    use_work_output();
    const int r = inflateReset(&stream_);
    if (r != Z_OK)
        reset();
    return r;
}

int _CZip::begin_deflate(int level) {
    reset();
    mode_ = kDeflate;
    use_work_output();
    int r = deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (r != Z_OK)
        mode_ = kNone;
    return r;
}

void _CZip::set_input(const void* data, size_t size) {
    stream_.next_in = (Bytef*)data;
    stream_.avail_in = (uInt)size;
}

void _CZip::set_output(void* data, size_t size) {
    stream_.next_out = (Bytef*)data;
    stream_.avail_out = (uInt)size;
}

void _CZip::use_work_output() {
    set_output(work_, work_size_);
}

int _CZip::flush(int flush_value, uint64_t* produced_now) {
    last_flush_ = flush_value;
    const uInt before = stream_.avail_out;
    int r;
    if (mode_ == kDeflate)
        r = deflate(&stream_, flush_value);
    else if (mode_ == kInflate)
        r = inflate(&stream_, flush_value);
    else
        r = Z_STREAM_ERROR;
    const uint64_t made = before - stream_.avail_out;
    produced_ += made;
    if (produced_now)
        *produced_now = made;
    return r;
}

const char* _CZip::result_name(int result) {
    switch (result) {
    case Z_OK:
        return "Ok";
    case Z_STREAM_END:
        return "Stream end";
    case Z_NEED_DICT:
        return "Need dict";
    case Z_ERRNO:
        return "Errno";
    case Z_STREAM_ERROR:
        return "Stream error";
    case Z_DATA_ERROR:
        return "Data error";
    case Z_MEM_ERROR:
        return "Mem error";
    case Z_BUF_ERROR:
        return "Buf error";
    case Z_VERSION_ERROR:
        return "Version error";
    default:
        return result < 0 ? "Unknown error" : "Unknown ok";
    }
}

namespace quillon::zf {

void read_header(const BYTE* src, Header& out) {
    out.magic = le_u16(src);
    out.version = le_u16(src + 2);
    out.raw_size = le_u32(src + 4);
    out.packed_size = le_u32(src + 8);
}

void write_header(const Header& h, BYTE* dst) {
    put_le_u16(dst, h.magic);
    put_le_u16(dst + 2, h.version);
    put_le_u32(dst + 4, h.raw_size);
    put_le_u32(dst + 8, h.packed_size);
}

} // namespace quillon::zf

BYTE* ByteToZip(int level, const void* data, DWORD size, DWORD* blob_size) {
    if (blob_size)
        *blob_size = 0;
    if (!data && size)
        return nullptr;
    // Room for raw deflate's worst case, so the stream always ends inside the blob.
    z_stream probe{};
    deflateInit2(&probe, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    const uLong bound = deflateBound(&probe, size);
    deflateEnd(&probe);
    const double sized = ((double)size + 12.0) * 1.001;
    const SIZE_T capacity = std::max<SIZE_T>((SIZE_T)sized, (SIZE_T)bound);
    if (capacity > 0xFFFFFFFFu - quillon::zf::kHeaderSize) {
        quillon::log_print("ByteToZip:LocalAlloc: error. %lu", (DWORD)ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    BYTE* blob = (BYTE*)LocalAlloc(LMEM_FIXED, capacity + quillon::zf::kHeaderSize);
    if (!blob) {
        quillon::log_print("ByteToZip:LocalAlloc: error. %lu", GetLastError());
        return nullptr;
    }
    quillon::zf::Header h;
    h.raw_size = size;
    _CZip z(0);
    int r = z.begin_deflate(level);
    if (r == Z_OK) {
        z.set_input(data ? data : "", size);
        z.set_output(blob + quillon::zf::kHeaderSize, capacity);
        r = z.flush(Z_FINISH);
    }
    if (r != Z_STREAM_END) {
        LocalFree(blob);
        quillon::log_print("ByteToZip:_CZip::flush: error. %s(%d)", _CZip::result_name(r), r);
        return nullptr;
    }
    h.packed_size = (DWORD)(capacity - z.output_left());
    quillon::zf::write_header(h, blob);
    if (blob_size)
        *blob_size = h.packed_size + (DWORD)quillon::zf::kHeaderSize;
    return blob;
}

BYTE* ZipToByte(const void* blob_in, SIZE_T blob_size, DWORD* size_out) {
    if (size_out)
        *size_out = 0;
    const BYTE* blob = (const BYTE*)blob_in;
    if (!blob || blob_size < quillon::zf::kHeaderSize) {
        quillon::log_print("ZipToByte: error. blob too short (%Iu bytes)", blob_size);
        return nullptr;
    }
    quillon::zf::Header h;
    quillon::zf::read_header(blob, h);
    if (h.magic != quillon::zf::kMagic || h.version != quillon::zf::kVersion) {
        quillon::log_print("ZipToByte: error. not a ZF blob (magic %04x, version %u)", h.magic, h.version);
        return nullptr;
    }
    if (h.packed_size > blob_size - quillon::zf::kHeaderSize || h.raw_size > quillon::zf::kMaxRawSize) {
        quillon::log_print("ZipToByte: error. sizes out of range (raw %lu, packed %lu, blob %Iu)", h.raw_size,
                           h.packed_size, blob_size);
        return nullptr;
    }
    BYTE* out = (BYTE*)LocalAlloc(LMEM_FIXED, (SIZE_T)h.raw_size + 4);
    if (!out) {
        quillon::log_print("ZipToByte:LocalAlloc: error. %lu", GetLastError());
        return nullptr;
    }
    _CZip z(0);
    int r = z.begin_inflate();
    if (r == Z_OK) {
        z.set_input(blob + quillon::zf::kHeaderSize, h.packed_size);
        // One spare byte shows a stream that goes on past the stated size.
        z.set_output(out, (SIZE_T)h.raw_size + 1);
        r = z.flush(Z_FINISH);
    }
    if (r < 0) {
        LocalFree(out);
        quillon::log_print("ZipToByte:_CZip::flush: error. %s(%d)", _CZip::result_name(r), r);
        return nullptr;
    }
    if (r != Z_STREAM_END || z.produced() != h.raw_size) {
        LocalFree(out);
        quillon::log_print("ZipToByte: error. the data does not unpack to %lu bytes", h.raw_size);
        return nullptr;
    }
    std::memset(out + h.raw_size, 0, 4);
    if (size_out)
        *size_out = h.raw_size;
    return out;
}
