// Item lists: compacting a 400-item storage, moving 15 held items into it, and the dry run of that move.
#include "bench/BenchFigure.h"
#include "data/GameState.h"
#include "data/ItemText.h"
#include "data/Items.h"
#include "data/BattleTextSource.h"
#include "data/MasterTables.h"
#include "qlib/log.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

namespace bench_item_lists {

namespace {

// 40 stackable kinds (stack limit 9) and 40 weapon kinds.
struct Rows {
    testsupport::FakeDataFiles files;
    Rows() {
        quillon::LOG::SetLogFileNameForTesting(u"");
        std::string rows(80 * 76, '\0');
        for (int i = 0; i < 80; ++i) {
            uint8_t* r = reinterpret_cast<uint8_t*>(rows.data()) + i * 76;
            put_le_i32(r, 0x23000000 + i);
            put_le_i32(r + 12, i < 40 ? 6 : 7);
            put_le_i32(r + 24, i < 40 ? 9 : 1);
            r[68] = 1; // identified by default
        }
        files.set(u"btUnit", testsupport::fld_table({}, 76, rows));
    }
};

quillon::data::item_t make(int i, int count) {
    quillon::data::item_t item;
    item.id = 0x23000000 + i;
    item.info = quillon::data::item_row_of(item.id);
    if (i >= 40)
        item.flags = quillon::data::item_flag::unique;
    else
        item.stack() = count;
    return item;
}

// 400 stored items: stacks of 1 to 3 over the 40 stackable kinds, weapons in between.
quillon::data::item_list_t storage() {
    static Rows rows;
    quillon::data::item_list_t list;
    for (int i = 0; i < 400; ++i)
        list.items.push_back(i % 4 == 3 ? make(40 + i % 40, 1) : make(i % 40, 1 + i % 3));
    list.limit = 420;
    return list;
}

quillon::data::item_list_t held() {
    quillon::data::item_list_t list;
    for (int i = 0; i < 15; ++i)
        list.items.push_back(i % 3 == 0 ? make(40 + i, 1) : make(i, 2));
    return list;
}

void BM_CompactStacks(benchmark::State& state) {
    const quillon::data::item_list_t base = storage();
    for (auto _ : state) {
        quillon::data::item_list_t list = base;
        list.compact_stacks();
        benchmark::DoNotOptimize(list.items.data());
    }
}

void BM_MoveAll(benchmark::State& state) {
    const quillon::data::item_list_t base = storage(), from = held();
    for (auto _ : state) {
        quillon::data::item_list_t list = base, source = from;
        int moved = 0;
        benchmark::DoNotOptimize(list.move_all(source, moved));
    }
}

void BM_CanMoveAll(benchmark::State& state) {
    const quillon::data::item_list_t base = storage(), from = held();
    for (auto _ : state) {
        int moved = 0;
        benchmark::DoNotOptimize(base.can_move_all(from, moved));
    }
}

// Names for every item and affix texts for the append kinds.
class Texts : public quillon::data::battle_text_source_t {
  public:
    std::optional<std::u16string> text_at(int32_t group, int32_t id, int32_t n) override {
        if (group == 1 && n == 0)
            return u"Item " + std::u16string(1, char16_t(u'A' + (id & 15)));
        if (group == 0 && id >= 0x109 && id <= 0x111)
            return u"Affix";
        return std::nullopt;
    }
};

// The texts of a camp storage list: the long description of each of 400 entries.
void BM_StorageDescriptions(benchmark::State& state) {
    quillon::data::item_list_t base = storage();
    for (size_t i = 0; i < base.items.size(); ++i)
        if (base.items[i].is_unique()) {
            base.items[i].append(0) = int32_t(1 + i % 9);
            base.items[i].level() = int32_t(i % 7) - 3;
        }
    Texts texts;
    quillon::data::set_battle_texts(&texts);
    for (auto _ : state)
        for (const quillon::data::item_t& item : base.items)
            benchmark::DoNotOptimize(quillon::data::item_long_description(item));
    quillon::data::set_battle_texts(nullptr);
}

} // namespace

BENCHMARK(BM_CompactStacks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanMoveAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StorageDescriptions)->Unit(benchmark::kMicrosecond);

BENCH_FIGURE("items: 15 held items into 400 stored", "BM_MoveAll", "1ms", 1.0);
BENCH_FIGURE("items: dry run of 15 into 400", "BM_CanMoveAll", "1ms", 1.0);
BENCH_FIGURE("items: compacting 400 stored", "BM_CompactStacks", "1ms", 1.0);

} // namespace bench_item_lists
