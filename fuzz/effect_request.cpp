// Fuzzes the effect factory with requests as battle data fills them: any id, start time, points, sizes,
// variant and value words (NaN, infinities, huge counts), through the empty catalog; the table is emptied
// after each request.
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "fuzz/harness/FuzzHarness.h"
#include "platform/win32/byteorder.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    constexpr size_t kRecord = 4 + 8 + 12 * 4 + 4 + 4 + 4; // one request
    uint8_t record[kRecord];
    const size_t records = std::max<size_t>(1, (size + kRecord - 1) / kRecord);
    for (size_t r = 0; r < records; ++r) {
        const size_t at = r * kRecord;
        std::memset(record, 0, sizeof record);
        if (at < size)
            std::memcpy(record, data + at, std::min(kRecord, size - at));
        SEffectRequest q;
        const uint8_t* p = record;
        q.id = le_i32(p) % 800;
        q.startTime = le_f64(p + 4);
        float* fields[] = {&q.position.x,  &q.position.y, &q.position.z,  &q.target.x,
                           &q.target.y,    &q.target.z,   &q.direction.x, &q.direction.y,
                           &q.direction.z, &q.scale.x,    &q.scale.y,     &q.scale.z};
        for (size_t i = 0; i < 12; ++i)
            *fields[i] = le_f32(p + 12 + 4 * i);
        q.variant = (int32_t)le_u32(p + 60);
        q.value = le_u32(p + 64);
        q.value2 = le_u32(p + 68);
        (void)CreateEffect(q);
        CEffect::ClearAll();
    }
    return 0;
}
