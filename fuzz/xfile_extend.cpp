// Fuzzes the material extension text reader over any bytes, then looks every record up again.
#include "graphics/text/XFileExtend.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    CXFileExtend reader;
    reader.Parse(bytes, size);
    for (const SXFileMaterialExtend& r : reader.records) {
        if (reader.Find(r.keyKind, r.name.c_str()) == nullptr)
            __builtin_trap();
        if (r.layer < 0 || r.layer > 15 || r.animeFrames.size() > 256 || !(r.zBias >= 0.0f && r.zBias <= 16.0f))
            __builtin_trap();
    }
    return 0;
}
