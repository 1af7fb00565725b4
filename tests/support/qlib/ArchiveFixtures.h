// Fixture writers for pack archives and "ZF" blobs, built in code for tests and benchmarks.
#pragma once

#include "tools/pak/PakWriter.h"

#include <string>

namespace testsupport {

using paktool::filetime_from_unix;
using paktool::PakWriter;

// Raw deflate (window bits -15) of bytes, as archives and blobs store them.
std::string raw_deflate(const std::string& bytes, int level = 6);
// Inflates a raw deflate stream; empty on error.
std::string raw_inflate(const std::string& packed, size_t expected_size);

// A "ZF" blob: magic "ZF", version, raw size, packed size, raw-deflated data. The fields can be
// overridden to build damaged blobs.
struct ZfOptions {
    unsigned magic = 0x465A;
    unsigned version = 1;
    long long raw_size = -1;    // -1: the real size
    long long packed_size = -1; // -1: the real size
};
std::string make_zf_blob(const std::string& bytes, const ZfOptions& options = {});

} // namespace testsupport
