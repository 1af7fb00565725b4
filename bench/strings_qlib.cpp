// Program-string copy and hash, and UTF-8/UTF-16 conversion throughput.
#include "qlib/basic_string.h"
#include "qlib/string_cast.h"
#include "qlib/TextEncoding.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench_strings_qlib {

namespace {

std::u16string sample_wide(size_t units) {
    std::u16string s;
    const char16_t pieces[] = u"Velmorra \u3042\u65e5\u672c \u00e9t\u00e9 data/unit/ch007 ";
    while (s.size() < units)
        s += pieces;
    s.resize(units);
    return s;
}

void BM_StringCopy(benchmark::State& state) {
    quillon::basic_string_t<char16_t> s(sample_wide(64).c_str());
    for (auto _ : state) {
        quillon::basic_string_t<char16_t> copy(s);
        benchmark::DoNotOptimize(copy.c_str());
    }
}
BENCHMARK(BM_StringCopy);

void BM_StringHashFresh(benchmark::State& state) {
    std::u16string text = sample_wide(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        quillon::basic_string_t<char16_t> s(text.c_str());
        benchmark::DoNotOptimize(s.hash());
    }
}
BENCHMARK(BM_StringHashFresh)->Arg(16)->Arg(256);

void BM_StringHashCached(benchmark::State& state) {
    quillon::basic_string_t<char16_t> s(sample_wide(256).c_str());
    s.hash();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.hash());
}
BENCHMARK(BM_StringHashCached);

void BM_Utf8ToWide(benchmark::State& state) {
    std::u16string wide = sample_wide(static_cast<size_t>(state.range(0)));
    quillon::basic_string_t<char8_t> utf8 =
        quillon::string_cast_t<char8_t, char16_t>::cast(wide.data(), static_cast<int32_t>(wide.size()));
    for (auto _ : state) {
        auto converted = quillon::string_cast_t<char16_t, char8_t>::cast(utf8);
        benchmark::DoNotOptimize(converted.c_str());
    }
    state.SetBytesProcessed(state.iterations() * utf8.length());
}
BENCHMARK(BM_Utf8ToWide)->Arg(32)->Arg(4096);

void BM_WideToUtf8(benchmark::State& state) {
    std::u16string wide = sample_wide(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto converted =
            quillon::string_cast_t<char8_t, char16_t>::cast(wide.data(), static_cast<int32_t>(wide.size()));
        benchmark::DoNotOptimize(converted.c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(wide.size() * 2));
}
BENCHMARK(BM_WideToUtf8)->Arg(32)->Arg(4096);

void BM_WideToAnsiScratch(benchmark::State& state) {
    platform::SetThreadAnsiCodePage(932);
    TRANS_CODE::clear_thread_code_page();
    std::u16string wide = sample_wide(64);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ToMultiByte(wide.c_str(), static_cast<int32_t>(wide.size())));
        if (++n % 64 == 0)
            RefreshWorkStringBuffer();
    }
}
BENCHMARK(BM_WideToAnsiScratch);

} // namespace

} // namespace bench_strings_qlib
