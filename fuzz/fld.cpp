// Fuzzes the master-data table loader: header checks, sorting and look-ups over any file, then the game's
// own tables (every row kind with its step after loading) and the queries over them.
#include "data/DropTables.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "fuzz/harness/FuzzHarness.h"
#include "platform/windows.h"
#include "qlib/btConfig.h"
#include "qlib/qdlDiagnostics.h"
#include "qlib/qdlFLD.h"

#include <cstring>

namespace {

template <size_t N> struct row_t {
    static constexpr size_t size = N;
    explicit row_t(const uint8_t* p) : p_(p) {}
    const uint8_t* data() const { return p_; }
    using fld_less = quillon::fld_detail::first_int32_less<row_t>;
    const uint8_t* p_;
};

template <size_t N> void exercise() {
    quillon::fld_t<row_t<N>, typename row_t<N>::fld_less> table(u"btFuzz");
    for (int round = 0; round < 2; ++round) {
        size_t n = table.size();
        int64_t sum = 0;
        for (auto row : table)
            sum += int64_t(quillon::fld_detail::le_i32(row.data())) + row.data()[N - 1];
        auto found = table.find(int32_t(n));
        auto range = table.equal_range(int32_t(sum));
        (void)found;
        (void)range;
        table.invalidate();
    }
}

// Every field of the presentation's one-shot effect rows.
int64_t presentation_rows_sum() {
    using namespace quillon;
    using singly_table_t = fld_t<Interface::singlyinf_t, Interface::singlyinf_t::fld_less>;
    using effect_table_t = fld_t<Interface::effectinf_t, Interface::effectinf_t::fld_less>;
    double sum = 0;
    if (auto* singly = static_cast<singly_table_t*>(info::find_master_table(u"btSingly")))
        for (Interface::singlyinf_t row : *singly)
            sum += row.id() + row.effect() + row.height() + row.fixed_size() + row.height_factor() +
                   row.size_factor() + row.camera_offset() + row.flags();
    if (auto* effects = static_cast<effect_table_t*>(info::find_master_table(u"btEffect")))
        for (Interface::effectinf_t row : *effects) {
            sum += row.id() + row.effect() + row.flags0() + row.flags1() + row.flags2() + row.scale() +
                   row.height_offset() + row.from_angle() + row.from_radius() + row.from_height() +
                   row.to_angle() + row.to_radius() + row.to_height() + row.param_a() + row.param_b();
            for (size_t i = 0; i < 4; ++i)
                sum += row.times(i);
        }
    return sum == sum ? 1 : 0;
}

// Every registered table reads the same bytes with its own row size and step after loading.
void exercise_game_tables() {
    using namespace quillon::info;
    for (const table_entry_t& entry : master_tables())
        entry.table().invalidate();
    quillon::btConfig::reset();
    int64_t sum = 0;
    for (unitinf_t row : unit_table())
        sum += row.category() + row.record_order() + row.base_level();
    for (skillinf_t row : skill_table())
        sum += row.is_harmful() + row.record_order();
    for (floorinf_t row : floor_table())
        sum += int64_t(row.weight(row.id() & 15));
    int32_t probe = unit_table().size() ? (*unit_table().begin()).id() : 0;
    sum += raceno_lookup(uint32_t(probe)) + difficulty_row(probe).id() + exp_for_level(probe & 63);
    sum += floor_row_of(0x25000000 | (probe & 0xFF)).has_value();
    auto [first, last] = quillon::battle::logic::find_attack_records(probe);
    sum += last - first;
    sum += int64_t(skills_for_level(probe, probe & 127, probe & 32767).size());
    deviltry_set_t set = deviltry_set_t::build(uint32_t(probe));
    sum += int64_t(set.entries.size()) + set.max_cost;
    for (int style = 0; style < 4; ++style) {
        set_dungeon_style(style, probe & 7, 0, probe & 1);
        for (int difficulty = -2; difficulty <= 2; ++difficulty) {
            sum += int64_t(floor_drop_rows(probe & 31, difficulty).size());
            sum += int64_t(floor_item_ids(probe & 31, difficulty).size());
            sum += int64_t(mode_drop_candidates(probe & 31, difficulty).entries.size());
            sum += int64_t(drop_candidates(probe & 31, difficulty, probe).entries.size());
        }
    }
    reset_dungeon_style();
    sum += presentation_rows_sum();
    (void)sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    fuzzharness::ServeAsDataFiles(data, size);
    exercise<4>();
    exercise<7>();
    exercise<48>();
    exercise_game_tables();
    return 0;
}
