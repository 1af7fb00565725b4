// Speed of grapheme segmentation and the markup walk, with ICU and with the built-in cluster rule.
#include "qlib/Grapheme.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench_grapheme {

namespace {

std::u16string sample() {
    std::u16string line =
        u"The [ff0000]quick[] brown fox e\u0301 jumps \u6F22\u5B57\u304B\u3099 over \U0001F600\r\n";
    std::u16string text;
    while (text.size() < 4096)
        text += line;
    return text;
}

void Segment(benchmark::State& state) {
    GRAPHEME::use_icu(state.range(0) != 0);
    std::u16string text = sample();
    for (auto _ : state) {
        int count = 0;
        GRAPHEME::segment(text.data(), (int32_t)text.size(),
                          [&](const GRAPHEME::SSEGMENT&) { return ++count, true; });
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
    GRAPHEME::use_icu(true);
}
BENCHMARK(Segment)->Arg(1)->Arg(0)->ArgName("icu");

void LayoutSegments(benchmark::State& state) {
    GRAPHEME::use_icu(state.range(0) != 0);
    std::u16string text = sample();
    for (auto _ : state) {
        int count = 0;
        auto on = [&](const GRAPHEME::SSEGMENT&) { return ++count, true; };
        GRAPHEME::layout_segments(
            text.data(), (int32_t)text.size(), on, on, [](int ch) { return ch == '[' ? ']' : 0; },
            [&](int, const GRAPHEME::SSEGMENT&) { return ++count, true; });
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
    GRAPHEME::use_icu(true);
}
BENCHMARK(LayoutSegments)->Arg(1)->Arg(0)->ArgName("icu");

} // namespace

} // namespace bench_grapheme
