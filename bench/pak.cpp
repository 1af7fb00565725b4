// Pack archives: loading the index of a 20,000-entry archive (language folders merged) and reading members.
#include "platform/windows.h"
#include "qlib/PackArchive.h"
#include "qlib/log.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/platform/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Fixture {
    testsupport::TempDir dir;
    std::u16string path;
    std::vector<std::u16string> names;

    Fixture() {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetFileLanguageFolder(u"ja-JP");
        testsupport::PakWriter w;
        const char* roots[] = {"", "ja-JP\\", "en-US\\", "zh-CN\\"};
        // 4 roots x 50 folders x 100 files = 20,000 entries.
        for (int r = 0; r < 4; ++r)
            for (int f = 0; f < 50; ++f)
                for (int i = 0; i < 100; ++i) {
                    const std::string name = std::string(roots[r]) + "bmp\\set" + std::to_string(f) +
                                             "\\pic" + std::to_string(i) + ".png";
                    w.add_file(name, std::string(256 + i * 8, (char)('a' + i % 26)),
                               paktool::filetime_from_unix(1700000000 + i));
                    if (r == 0 && i % 10 == 0)
                        names.push_back(Utf8ToUtf16(name));
                }
        dir.write("bench.pak", w.build());
        path = GamePathFromHostPath((dir.path() / "bench.pak").string());
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_OpenArchiveIndex(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        ClosePackArchives();
        if (!OpenPackArchive(f.path.c_str(), true))
            state.SkipWithError("open failed");
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_OpenArchiveIndex)->Unit(benchmark::kMillisecond);

void BM_ReadMembers(benchmark::State& state) {
    Fixture& f = fixture();
    ClosePackArchives();
    OpenPackArchive(f.path.c_str(), true);
    std::vector<BYTE> buffer(4096);
    size_t bytes = 0, next = 0;
    for (auto _ : state) {
        DWORD got = 0;
        const std::u16string& name = f.names[next++ % f.names.size()];
        if (!ReadFromPackArchive(name.c_str(), buffer.data(), (DWORD)buffer.size(), &got))
            state.SkipWithError("read failed");
        bytes += got;
    }
    state.SetBytesProcessed((int64_t)bytes);
}
BENCHMARK(BM_ReadMembers);

void BM_FindInArchives(benchmark::State& state) {
    Fixture& f = fixture();
    ClosePackArchives();
    OpenPackArchive(f.path.c_str(), true);
    size_t next = 0;
    FileFindData found;
    for (auto _ : state)
        benchmark::DoNotOptimize(FindInPackArchives(&found, f.names[next++ % f.names.size()].c_str()));
}
BENCHMARK(BM_FindInArchives);

} // namespace
