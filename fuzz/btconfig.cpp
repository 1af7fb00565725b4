// Fuzzes the configuration store: loading, the checker and every getter over any data file.
#include "fuzz/harness/FuzzHarness.h"
#include "platform/windows.h"
#include "qlib/btConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    fuzzharness::ServeAsDataFiles(data, size);
    quillon::btConfig::reset();
    for (uint32_t n = 0; n < 260; ++n) {
        (void)quillon::btConfig::get_int_or(n, 1);
        if (const auto* entry = quillon::btConfig::at(n)) {
            (void)entry->as_float(0.5f);
            (void)entry->as_double(0.25);
            try {
                (void)entry->as_uint();
            } catch (const std::exception&) {
            }
            std::u16string text;
            quillon::print(text, *entry);
        }
    }
    quillon::btConfig::reset();
    return 0;
}
