// Fuzzes the pack-archive reader: header, info block, index inflation and walk, merging into the name tree
// and member reads, over any file.
#include "fuzz/harness/FuzzHarness.h"
#include "platform/windows.h"
#include "qlib/PackArchive.h"
#include "qlib/PackArchiveFormat.h"

#include <string>
#include <vector>

namespace {

// Odd first byte: the rest is an inflated index (second byte: root count) wrapped into a well-formed
// archive, so the fuzzer explores the index walk, the merge and member reads rather than the deflate layer.
std::string archive_bytes(const uint8_t* data, size_t size) {
    using namespace quillon::pak;
    if (size < 2 || !(data[0] & 1))
        return std::string((const char*)data, size);
    const std::string packed = fuzzharness::RawDeflate(data + 2, size - 2);
    PakHeader header;
    header.version_low = kVersionUtf8Names;
    PakInfo info;
    info.root_count = data[1];
    info.index_size = (DWORD)(size - 2);
    info.packed_index_size = (DWORD)packed.size();
    BYTE front[kHeaderSize + kInfoSize];
    write_header(header, front);
    write_info(info, front + kHeaderSize);
    std::string out(reinterpret_cast<const char*>(front), sizeof front);
    out += packed;
    out += packed; // member streams, if offsets point at them
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    const std::string bytes = archive_bytes(data, size);
    const std::string& path = fuzzharness::WriteInputFile("archive.pak", bytes.data(), bytes.size());
    if (path.empty())
        return 0;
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
