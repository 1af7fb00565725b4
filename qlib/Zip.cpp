#include "qlib/Zip.h"

#include <cstdlib>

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
    out.magic = (WORD)(src[0] | (src[1] << 8));
    out.version = (WORD)(src[2] | (src[3] << 8));
    out.raw_size = (DWORD)src[4] | ((DWORD)src[5] << 8) | ((DWORD)src[6] << 16) | ((DWORD)src[7] << 24);
    out.packed_size = (DWORD)src[8] | ((DWORD)src[9] << 8) | ((DWORD)src[10] << 16) | ((DWORD)src[11] << 24);
}

void write_header(const Header& h, BYTE* dst) {
    const DWORD v[3] = {(DWORD)h.magic | ((DWORD)h.version << 16), h.raw_size, h.packed_size};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i)
            dst[k * 4 + i] = (BYTE)(v[k] >> (8 * i));
}

} // namespace quillon::zf
