// Fixture writers for pack archives and "ZF" blobs, built in code for tests and benchmarks.
#pragma once

#include "qlib/PackArchiveFormat.h"
#include "tools/pak/PakWriter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

using paktool::filetime_from_unix;
using paktool::PakWriter;

// Raw deflate (window bits -15) of bytes, as archives and blobs store them.
std::string raw_deflate(const std::string& bytes, int level = 6);
// Inflates a raw deflate stream; empty on error.
std::string raw_inflate(const std::string& packed, size_t expected_size);

// An archive made of index records given as they are, for crafted damage: each entry is written with the
// sizes and offsets it holds, followed by its name; the data area is appended as given.
struct PakRecord {
    quillon::pak::PakEntry entry;
    std::string name;
};
std::string pak_from_records(const std::vector<PakRecord>& records, DWORD root_count,
                             const std::string& data);
// A file entry for pak_from_records.
quillon::pak::PakEntry pak_file_entry(ULONGLONG offset, ULONGLONG size, ULONGLONG packed_size);

// A "ZF" blob: magic "ZF", version, raw size, packed size, raw-deflated data. The fields can be
// overridden to build damaged blobs.
struct ZfOptions {
    unsigned magic = 0x465A;
    unsigned version = 1;
    long long raw_size = -1;    // -1: the real size
    long long packed_size = -1; // -1: the real size
};
std::string make_zf_blob(const std::string& bytes, const ZfOptions& options = {});

// "demo.pak" as the build packs it from the demo's script folder under the source tree.
std::string DemoScriptPak(const std::filesystem::path& source);

} // namespace testsupport
