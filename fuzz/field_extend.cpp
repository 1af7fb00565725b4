// Fuzzes the field definition text reader over any bytes into a fresh field perspective record.
#include "graphics/field/FieldPerspective.h"
#include "graphics/text/FieldExtend.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    _FLDPERS record;
    CFieldExtend reader(record);
    reader.Parse(bytes, size);
    // The direction range is always ordered.
    if (record.cameraUpper.yaw < record.cameraLower.yaw)
        __builtin_trap();
    return 0;
}
