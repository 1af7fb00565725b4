// Reading the demo field's texts: the material text of the mesh and the field text into a fresh record; and
// loading the whole demo field on the headless device (material text, X file, model, material set-up with its
// vertex formats and tangents, extra textures and frames).
#include "bench/BenchDevice.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/mesh/SkinningPool.h"
#include "qlib/FileName.h"
#include "graphics/text/FieldExtend.h"
#include "graphics/text/XFileExtend.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace bench_field_texts {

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

void BM_LoadDemoField(benchmark::State& state) {
    benchdevice::MakeAppDevice();
    setenv("VELMORRA_PROGRAM_DIR", VELMORRA_GAME_DIR, 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    InstallFieldModels();
    for (auto _ : state) {
        LPCWSTR path = CreateFileName(21, u"demo01");
        std::unique_ptr<CXFileExtend> extend = CreateXFileExtend(path);
        CFieldMap* map = new CFieldMap();
        CModel* model = map->Load(path, extend.get(), nullptr, 0, 0, 0x110);
        if (!model) {
            state.SkipWithError("the demo field does not load");
            map->Release();
            break;
        }
        benchmark::DoNotOptimize(model);
        map->Release();
        WaitSkinning();
    }
}
BENCHMARK(BM_LoadDemoField)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_field_texts
