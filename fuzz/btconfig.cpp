// Fuzzes the configuration store: loading, the checker and every getter over any data file.
#include "platform/windows.h"
#include "qlib/btConfig.h"
#include "qlib/qdlDiagnostics.h"

#include <cstring>

namespace {
const uint8_t* input;
size_t input_size;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        SetDebugOutputSink([](const std::string&) {});
        quillon::data::set_data_file_reader([](const char16_t*, size_t& out) -> HLOCAL {
            HLOCAL block = LocalAlloc(LMEM_ZEROINIT, input_size + 4);
            if (block && input_size)
                std::memcpy(block, input, input_size);
            out = block ? input_size : 0;
            return block;
        });
        return true;
    }();
    (void)once;
    input = data;
    input_size = size;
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
