// Battle puppets: reading a large generated puppet data file (500 puppets of 30 motions, each with parts,
// marks and events, and the properties a model puppet carries).
#include "battle/interface/puppet/puppet_loader.h"
#include "bench/BenchFigure.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string GeneratedPuppets(int puppets, int motions) {
    std::string json = R"({"m": {)";
    for (int p = 0; p < puppets; ++p) {
        json += (p ? ",\"" : "\"") + std::string("ENEMY\\\\BEAST") + std::to_string(p) + "\": {";
        json +=
            R"(".l": ["R_HAND", "L_HAND", "HEAD", "L_FOOT"], ".s": [3], ".a": [0, 1], ".r": [0, 1, "locus", 1],)";
        json += R"(".f": ["face", "f0", "f1", [], [], [], [["e0", "e1"], [[2.0, 0], [0.1, 1]]]])";
        for (int m = 0; m < motions; ++m) {
            json += ",\"MOTION" + std::to_string(m) + "\": {";
            json += R"("aA": [[10, 1, "ANIM)" + std::to_string(m) + R"("], [9, 0.25, "STAND"], [1, 0.2]],)";
            json += R"("bE": [[0, 0.1, "se001", 0.8], [2, 0.3, 2, 1.0], [4, 0.2, 0, 0, 0.5], [5, 0.6, 0]],)";
            json += R"("cL": 0.1, "dH": 0.3, "eD": 0.5})";
        }
        json += "}";
    }
    return json + "}}";
}

void ReadPuppetData(benchmark::State& state) {
    const std::string bytes = testsupport::tagged_from_json(GeneratedPuppets(500, 30));
    size_t puppets = 0;
    for (auto _ : state) {
        quillon::puppet::kind_map_t data =
            quillon::puppet::read_puppet_data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        puppets += data.at('M').size();
        benchmark::DoNotOptimize(data);
    }
    state.counters["bytes"] = double(bytes.size());
    benchmark::DoNotOptimize(puppets);
}
BENCHMARK(ReadPuppetData)->Unit(benchmark::kMillisecond);
// The data is read once while any puppet lives, when a battle builds its first one.
BENCH_FIGURE("puppets: reading 500 puppets of 30 motions", "ReadPuppetData", "100ms", 1.0);

} // namespace
