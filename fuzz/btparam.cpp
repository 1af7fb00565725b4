// Fuzzes the parameter sets: any bytes as "btParam", then every set's numbers and weighted deliveries.
#include "data/ParamSets.h"
#include "fuzz/harness/FuzzHarness.h"
#include "platform/windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    fuzzharness::ServeAsDataFiles(data, size);
    using namespace quillon::data;
    std::unique_ptr<btparam_store_t> store = btparam_store_t::load();
    std::vector<int32_t> ids = store->ids();
    set_btparam_store_for_testing(std::move(store));
    double sum = 0;
    for (int32_t id : ids) {
        const tagged_value_t& set = btparam_entry(id);
        for (uint32_t index : {0u, 1u, 2u, 7u, 0xFFFFFFFFu}) {
            sum += deliverable_candidates(set, index, true).total;
            sum += deliverable_candidates(set, index, false).total;
            for (const char* key : {"usage-rate", "life", "distance", "area-ratio", "deliverable"})
                sum += param_number_at(
                           set, key, [index] { return index; }, 0.0) +
                       param_number(set, key, 1.0);
        }
    }
    (void)sum;
    drop_btparam_store();
    return 0;
}
