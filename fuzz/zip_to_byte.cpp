// Fuzzes "ZF" blob unpacking over any bytes.
#include "fuzz/harness/FuzzHarness.h"
#include "platform/windows.h"
#include "qlib/Zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    DWORD out_size = 0;
    BYTE* out = ZipToByte(data, size, &out_size);
    if (out) {
        // The four bytes behind the data are zero.
        if (out[out_size] || out[out_size + 3])
            __builtin_trap();
        LocalFree(out);
    }
    return 0;
}
