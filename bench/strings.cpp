// Speed of the UTF-8 -> UTF-16 conversion and of the wide formatter on typical game text.
#include "platform/win32/printf.h"
#include "platform/win32/wstring.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench_strings {

namespace {

std::string Repeat(const std::string& piece, size_t times) {
    std::string s;
    for (size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

void BM_Utf8ToUtf16Ascii(benchmark::State& state) {
    std::string text = Repeat("The party enters the third floor of the dungeon. ", 80);
    for (auto _ : state)
        benchmark::DoNotOptimize(Utf8ToUtf16(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Utf8ToUtf16Ascii);

void BM_Utf8ToUtf16Japanese(benchmark::State& state) {
    std::string text =
        Repeat("\xE5\x86\x92\xE9\x99\xBA\xE8\x80\x85\xE3\x81\xAF\xE5\x9C\xB0\xE4\xB8\x8B\xE3\x81\xB8"
               "\xF0\x9F\x97\xA1 ",
               200);
    for (auto _ : state)
        benchmark::DoNotOptimize(Utf8ToUtf16(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Utf8ToUtf16Japanese);

void BM_FormatWide(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatW(u"%s lv.%d HP %5d/%5d %S %.2f", u"Alys", 12, 340, 512, "ok", 0.75));
}
BENCHMARK(BM_FormatWide);

} // namespace

} // namespace bench_strings
