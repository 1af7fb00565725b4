// Saves: building and writing the save of a large state (no flush to the disk), and reading the headers of
// 111 full slots into the slot cache.
#include "bench/BenchFigure.h"
#include "data/GameState.h"
#include "data/SaveImage.h"
#include "data/SaveSlots.h"
#include "qlib/FileName.h"
#include "qlib/log.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench_saves {

namespace {

struct Folder {
    std::string path;
    Folder() {
        quillon::LOG::SetLogFileNameForTesting(u"");
        char pattern[] = "/tmp/velmorra-bench-XXXXXX";
        path = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", path.c_str(), 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    }
    ~Folder() { std::filesystem::remove_all(path); }
};
Folder& folder() {
    static Folder f;
    return f;
}

// 400 stored items, 2,000 variables and 100 valets.
void fill_state() {
    using namespace quillon::data;
    for (int i = 0; i < 2000; ++i)
        set_ivalue(i, i * 7 + 1);
    std::vector<item_t>& storage = item_section(item_list_id_t::strage).get_for_change().items;
    storage.clear();
    for (int i = 0; i < 400; ++i) {
        item_t item;
        item.id = 0x23000000 + i % 80;
        item.flags = i % 4 == 0 ? item_flag::unique : 0;
        item.words[0] = 1 + i % 3;
        storage.push_back(item);
    }
    for (int i = 0; i < 100; ++i)
        dvalet_for_change()[0x20000000 + i].unit = 0x20000000 + i;
}

void BM_FullSave(benchmark::State& state) {
    folder();
    fill_state();
    const std::u16string path = quillon::data::SlotFilePath(5);
    for (auto _ : state) {
        // Every section changed: the whole blob is encoded again.
        quillon::data::sections().ivalue.edit();
        quillon::data::item_section(quillon::data::item_list_id_t::strage).get_for_change();
        quillon::data::dvalet_for_change();
        quillon::data::WriteSaveImage(u"Bench", "here", false, false, 0);
        benchmark::DoNotOptimize(
            quillon::data::WriteSaveFile(path.c_str(), quillon::data::main_save_image(), false));
    }
}

void BM_LoadSlotCache(benchmark::State& state) {
    folder();
    fill_state();
    quillon::data::WriteSaveImage(u"Bench", "here", false, false, 0);
    for (int slot = 0; slot < quillon::data::save_slot_count; ++slot) {
        const std::u16string path = quillon::data::SlotFilePath(slot);
        quillon::data::WriteSaveFile(path.c_str(), quillon::data::main_save_image(), false);
    }
    for (auto _ : state)
        quillon::data::LoadSlotCache(true);
}

} // namespace

BENCHMARK(BM_FullSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSlotCache)->Unit(benchmark::kMillisecond);

BENCH_FIGURE("saves: a full save of a large state (no flush)", "BM_FullSave", "10ms", 1.0);

} // namespace bench_saves
