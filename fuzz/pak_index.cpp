// Fuzzes the pack-archive reader: header, info block, index inflation and walk, merging into the name tree
// and member reads, over any file.
#include "platform/windows.h"
#include "qlib/log.h"
#include "qlib/PackArchive.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/dev/shm/fuzz_pak_" + std::to_string(getpid()) + ".pak";
    static bool once = [] {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        return true;
    }();
    (void)once;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::u16string game = GamePathFromHostPath(path);

    PackArchiveFile archive;
    if (archive.open(game.c_str(), nullptr)) {
        std::vector<BYTE> buffer(PackArchiveFile::kReadBufferSize);
        int reads = 0;
        for (const auto& r : archive.records()) {
            if (r.entry.is_folder() || ++reads > 16)
                continue;
            const DWORD want = (DWORD)std::min<ULONGLONG>((DWORD)r.entry.size, 1u << 20);
            std::vector<BYTE> out(want + 1);
            DWORD got = 0;
            if (archive.read_member(r.entry, out.data(), want, &got, buffer.data(), nullptr) && got > want)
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
    ClosePackArchives();
    return 0;
}
