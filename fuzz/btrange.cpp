// Fuzzes the range table: any bytes as "btRange", then the lookup, the direction lists and the merged lists
// of every key at its own volume and one above, for directions 0 to 8.
#include "battle/logic/range_table.h"
#include "fuzz/harness/FuzzHarness.h"

#include <climits>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    fuzzharness::ServeAsDataFiles(data, size);
    using namespace quillon::battle::logic;
    rangeinf_t::reset_table();
    std::vector<rangeinf_t::key_t> keys;
    for (const auto& [key, entry] : rangeinf_t::table())
        keys.push_back(key);
    size_t total = 0;
    for (const rangeinf_t::key_t& key : keys)
        for (int32_t v : {key.volume, key.volume == INT32_MAX ? key.volume : key.volume + 1}) {
            rangeinf_t* entry = find_range_entry(key.id, v);
            for (int32_t index : {0, 1}) {
                for (int32_t d = 0; d <= 8; ++d)
                    total += rangeinf_t::cells(entry, index, d).size();
                total += rangeinf_t::all_cells(entry, index).size();
            }
        }
    (void)total;
    rangeinf_t::reset_table();
    return 0;
}
