// Declares one line of the figure table `make bench` prints at its end: our benchmark against a peer
// benchmark doing the same work per iteration, or against a limit time.
//
//   BENCH_FIGURE("d3d9: 1,000 UP quads vs raw GL", "UpQuads/1000/real_time", "RawGLQuads/1000/real_time",
//   0.8); BENCH_FIGURE("start-up to the first frame", "StartupToFirstFrame/manual_time", "200ms", 1.0);
//
// The ratio is the peer's (or the limit's) wall time per iteration over ours, medians over the repetitions;
// the figure meets its target when the ratio is at least `target`. Run names are as the JSON output spells
// them (the timing suffix may be left out). tools/benchtable reads the declarations back from the output's
// context.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace benchfigure {

inline bool Declare(const char* name, const char* ours, const char* peer, double target) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", target);
    benchmark::AddCustomContext(std::string("figure:") + name, std::string(ours) + "|" + peer + "|" + number);
    return true;
}

} // namespace benchfigure

#define BENCH_FIGURE_JOIN2(a, b) a##b
#define BENCH_FIGURE_JOIN(a, b) BENCH_FIGURE_JOIN2(a, b)
#define BENCH_FIGURE(name, ours, peer, target)                                                               \
    [[maybe_unused]] static const bool BENCH_FIGURE_JOIN(benchFigure_, __LINE__) =                           \
        ::benchfigure::Declare(name, ours, peer, target)
