// Fuzzes "ZF" blob unpacking over any bytes.
#include "platform/windows.h"
#include "qlib/log.h"
#include "qlib/Zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        return true;
    }();
    (void)once;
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
