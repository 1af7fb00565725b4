// Fuzzes the pack-archive reader: header, info block, index inflation and walk, merging into the name tree
// and member reads, over any file.
#include "platform/windows.h"
#include "qlib/log.h"
#include "qlib/PackArchive.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

std::string deflate_raw(const uint8_t* data, size_t size) {
    z_stream s{};
    deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, (uLong)size) + 16, '\0');
    s.next_in = (Bytef*)data;
    s.avail_in = (uInt)size;
    s.next_out = (Bytef*)out.data();
    s.avail_out = (uInt)out.size();
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += (char)(v >> (8 * i));
}

// Odd first byte: the rest is an inflated index (second byte: root count) wrapped into a well-formed
// archive, so the fuzzer explores the index walk, the merge and member reads rather than the deflate layer.
std::string archive_bytes(const uint8_t* data, size_t size) {
    if (size < 2 || !(data[0] & 1))
        return std::string((const char*)data, size);
    const std::string packed = deflate_raw(data + 2, size - 2);
    std::string out("PAK\0", 4);
    out += std::string("\x10\0\0\0\x01\0\0\0\0\0\0\0", 12);
    put32(out, 24);
    put32(out, 0);
    put32(out, data[1]);
    put32(out, (uint32_t)(size - 2));
    put32(out, (uint32_t)packed.size());
    put32(out, 0);
    out += packed;
    out += packed; // member streams, if offsets point at them
    return out;
}

struct RemoveAtExit {
    std::string path;
    ~RemoveAtExit() { std::remove(path.c_str()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const RemoveAtExit file{"/dev/shm/fuzz_pak_" + std::to_string(getpid()) + ".pak"};
    const std::string& path = file.path;
    static bool once = [] {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        return true;
    }();
    (void)once;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    const std::string bytes = archive_bytes(data, size);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const std::u16string game = GamePathFromHostPath(path);

    PackArchiveFile archive;
    if (!archive.open(game.c_str(), nullptr))
        return 0;
    {
        PackMemberReader reader;
        int reads = 0;
        for (const auto& r : archive.records()) {
            if (r.entry.is_folder() || ++reads > 16)
                continue;
            const DWORD want = (DWORD)std::min<ULONGLONG>((DWORD)r.entry.size, 1u << 16);
            std::vector<BYTE> out(want + 1);
            DWORD got = 0;
            if (archive.read_member(r.entry, out.data(), want, &got, reader, nullptr) && got > want)
                __builtin_trap();
            (void)archive.name_of(r);
        }
    }
    if (OpenPackArchive(game.c_str(), true)) {
        FileFindData found;
        FindInPackArchives(&found, u"*.*");
        BYTE small[64];
        DWORD got = 0;
        ReadFromPackArchive(u"*", small, sizeof small, &got);
    }
    // The archive opened above, so the system must accept it too.
    else
        __builtin_trap();
    ClosePackArchives();
    return 0;
}
