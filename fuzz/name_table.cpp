// Fuzzes the reader of the name display table "mainName.dat": every whole record is read, a partial one is
// ignored, and the table is never empty; each shown name formats without reading past the record.
#include "script/scenario/NameTable.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The content lies in its own block, so a read past the end is caught.
    std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(file.get(), data, size);
    const std::vector<scenario::NameInfo> table = scenario::ParseNameTable(file.get(), size);
    const size_t whole = size / scenario::kNameRecordBytes;
    if (table.size() != (whole ? whole : 1))
        __builtin_trap();
    for (const scenario::NameInfo& r : table) {
        if (r.name.size() > 32 || r.format.size() > 32)
            __builtin_trap();
        (void)scenario::FormatSpeakerName(r.format, r.name);
    }
    return 0;
}
