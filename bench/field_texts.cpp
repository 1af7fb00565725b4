// Reading the demo field's texts: the material text of the mesh and the field text into a fresh record.
#include "graphics/field/FieldPerspective.h"
#include "graphics/text/FieldExtend.h"
#include "graphics/text/XFileExtend.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadDemo(const char* name) {
    std::ifstream in(std::string(VELMORRA_DEMO_DIR "/mesh/map/") + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_MaterialText(benchmark::State& state) {
    const std::string text = ReadDemo("demo01.txt");
    for (auto _ : state) {
        CXFileExtend reader;
        benchmark::DoNotOptimize(reader.Parse(text.data(), text.size()));
        benchmark::DoNotOptimize(reader.records.data());
    }
}
BENCHMARK(BM_MaterialText);

void BM_FieldText(benchmark::State& state) {
    const std::string text = ReadDemo("demo01_env.txt");
    for (auto _ : state) {
        _FLDPERS record;
        CFieldExtend reader(record);
        benchmark::DoNotOptimize(reader.Parse(text.data(), text.size()));
        benchmark::DoNotOptimize(record.glareCounts[0]);
    }
}
BENCHMARK(BM_FieldText);

} // namespace
