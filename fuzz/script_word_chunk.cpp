// Fuzzes the reader of the script-variable chunk of saves: any bytes with any stated count.
#include "fuzz/harness/FuzzHarness.h"
#include "script/LuaScript.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    // The chunk lies in its own block, so reading one byte past the stated count is caught.
    std::unique_ptr<BYTE[]> chunk(new BYTE[size ? size : 1]);
    if (size)
        std::memcpy(chunk.get(), data, size);
    ScriptVariableStore store{{"old", ScriptWord{1, 2}}};
    if (Script::ReadWordChunk(store, chunk.get(), size)) {
        std::vector<BYTE> again = Script::WriteWordChunk(store);
        ScriptVariableStore back;
        if (!Script::ReadWordChunk(back, again.data(), again.size()) || back != store)
            __builtin_trap();
    } else if (!store.empty()) {
        __builtin_trap();
    }
    return 0;
}
