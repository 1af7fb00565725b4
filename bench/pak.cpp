// Pack archives: loading the index of a 20,000-entry archive (language folders merged), reading small members
// against raw inflate of the same packed bytes, and look-ups.
#include "bench/BenchFigure.h"
#include "platform/windows.h"
#include "qlib/PackArchive.h"
#include "qlib/log.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/platform/TempDir.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace bench_pak {

BENCH_FIGURE("pak: open and merge a 20,000-entry index", "BM_OpenArchiveIndex", "3ms", 1.0);
BENCH_FIGURE("pak: small member reads vs raw inflate", "BM_ReadSmallMembers", "BM_RawInflateSmallMembers",
             0.8);

namespace {

constexpr int kPackLevel = 9; // the pak writer's

// Text-like bytes of a given length: words from a small vocabulary, as scripts and tables hold, so a member
// costs what real members cost to inflate.
std::string member_text(int seed, size_t length) {
    static const char* const words[] = {"the",   "valet", "camp",  "floor", "item", "battle", "script",
                                        "label", "0x1F",  "north", "gate",  "42",   "scene",  "\n",
                                        "voice", "shop",  "rune",  "level", "=",    "{",      "}"};
    uint32_t x = 2463534242u ^ (uint32_t)seed * 2654435761u;
    std::string out;
    while (out.size() < length) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        out += words[x % (sizeof words / sizeof words[0])];
        out += (x >> 8) % 5 ? ' ' : ',';
    }
    out.resize(length);
    return out;
}

struct Fixture {
    testsupport::TempDir dir;
    std::u16string path;
    std::vector<std::u16string> names; // small members read by the benchmarks
    std::vector<std::string> packed;   // their packed bytes, for the raw inflate baseline
    std::vector<size_t> sizes;         // their sizes
    size_t total_bytes = 0;            // of one pass over names

    Fixture() {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetFileLanguageFolder(u"ja-JP");
        testsupport::PakWriter w;
        w.set_level(kPackLevel);
        const char* roots[] = {"", "ja-JP\\", "en-US\\", "zh-CN\\"};
        // 4 roots x 50 folders x 100 files = 20,000 entries; members of 300 to 1,000 bytes.
        for (int r = 0; r < 4; ++r)
            for (int f = 0; f < 50; ++f)
                for (int i = 0; i < 100; ++i) {
                    const std::string name = std::string(roots[r]) + "bmp\\set" + std::to_string(f) +
                                             "\\pic" + std::to_string(i) + ".png";
                    const std::string data = member_text(r * 5000 + f * 100 + i, 300 + (size_t)(i * 7) % 701);
                    w.add_file(name, data, paktool::filetime_from_unix(1700000000 + i));
                    if (r == 0 && i % 10 == 0) {
                        names.push_back(Utf8ToUtf16(name));
                        packed.push_back(paktool::raw_deflate(data, kPackLevel));
                        sizes.push_back(data.size());
                        total_bytes += data.size();
                    }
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

// One iteration reads every benchmark member once, through the archive system.
void BM_ReadSmallMembers(benchmark::State& state) {
    Fixture& f = fixture();
    ClosePackArchives();
    OpenPackArchive(f.path.c_str(), true);
    std::vector<BYTE> buffer(4096);
    for (auto _ : state) {
        for (const std::u16string& name : f.names) {
            DWORD got = 0;
            if (!ReadFromPackArchive(name.c_str(), buffer.data(), (DWORD)buffer.size(), &got))
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * f.total_bytes));
}
BENCHMARK(BM_ReadSmallMembers)->Unit(benchmark::kMicrosecond);

// The same members inflated from memory with one reused raw inflate stream: the limit of what a read can do.
void BM_RawInflateSmallMembers(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<BYTE> buffer(4096);
    z_stream z{};
    inflateInit2(&z, -15);
    for (auto _ : state) {
        for (size_t i = 0; i < f.packed.size(); ++i) {
            inflateReset(&z);
            z.next_in = (Bytef*)f.packed[i].data();
            z.avail_in = (uInt)f.packed[i].size();
            z.next_out = buffer.data();
            z.avail_out = (uInt)buffer.size();
            if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.total_out != f.sizes[i])
                state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    inflateEnd(&z);
    state.SetBytesProcessed((int64_t)(state.iterations() * f.total_bytes));
}
BENCHMARK(BM_RawInflateSmallMembers)->Unit(benchmark::kMicrosecond);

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

} // namespace bench_pak
