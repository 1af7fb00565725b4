#include "tests/support/qlib/ArchiveFixtures.h"
#include "tools/pak/PakWriter.h"

#include <zlib.h>

#include <fstream>
#include <iterator>

namespace testsupport {

std::string raw_deflate(const std::string& bytes, int level) {
    return paktool::raw_deflate(bytes, level);
}

std::string raw_inflate(const std::string& packed, size_t expected_size) {
    z_stream s{};
    inflateInit2(&s, -15);
    std::string out(expected_size + 1, '\0');
    s.next_in = (Bytef*)packed.data();
    s.avail_in = (uInt)packed.size();
    s.next_out = (Bytef*)out.data();
    s.avail_out = (uInt)out.size();
    int r = inflate(&s, Z_FINISH);
    size_t made = s.total_out;
    inflateEnd(&s);
    if (r != Z_STREAM_END)
        return {};
    out.resize(made);
    return out;
}

std::string pak_from_records(const std::vector<PakRecord>& records, DWORD root_count,
                             const std::string& data) {
    using namespace quillon::pak;
    std::string index;
    for (const PakRecord& r : records) {
        BYTE rec[kEntrySize];
        write_entry(r.entry, rec);
        index.append((const char*)rec, kEntrySize);
        index += r.name;
        index += '\0';
    }
    const std::string packed = raw_deflate(index, 9);
    PakInfo info;
    info.root_count = root_count;
    info.index_size = (DWORD)index.size();
    info.packed_index_size = (DWORD)packed.size();
    PakHeader header;
    header.version_low = kVersionUtf8Names;
    BYTE head[kHeaderSize + kInfoSize];
    write_header(header, head);
    write_info(info, head + kHeaderSize);
    return std::string((const char*)head, sizeof head) + packed + data;
}

quillon::pak::PakEntry pak_file_entry(ULONGLONG offset, ULONGLONG size, ULONGLONG packed_size) {
    quillon::pak::PakEntry e;
    e.data_offset = offset;
    e.size = size;
    e.packed_size = packed_size;
    e.attributes = 0x20;
    return e;
}

std::string make_zf_blob(const std::string& bytes, const ZfOptions& o) {
    const std::string packed = raw_deflate(bytes);
    const unsigned long long raw = o.raw_size < 0 ? bytes.size() : (unsigned long long)o.raw_size;
    const unsigned long long pk = o.packed_size < 0 ? packed.size() : (unsigned long long)o.packed_size;
    std::string out;
    auto put = [&](unsigned long long v, int n) {
        for (int i = 0; i < n; ++i)
            out += (char)(v >> (8 * i));
    };
    put(o.magic, 2);
    put(o.version, 2);
    put(raw, 4);
    put(pk, 4);
    return out + packed;
}

std::string DemoScriptPak(const std::filesystem::path& source) {
    PakWriter pak;
    for (const auto& entry : std::filesystem::directory_iterator(source / "demo" / "script")) {
        std::ifstream in(entry.path(), std::ios::binary);
        pak.add_file("script/" + entry.path().filename().string(),
                     std::string((std::istreambuf_iterator<char>(in)), {}));
    }
    return pak.build();
}

} // namespace testsupport
