// Fuzzes the effect factory and the catalog with requests as battle data fills them: any id, start time,
// points, sizes, variant and value words (NaN, infinities, huge counts). The requests are made on the
// recording fake device, then 30 frames are updated and drawn (alternating steps of 1/15 s and 1/990 s) and
// the table is emptied.
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "fuzz/harness/EffectStage.h"
#include "fuzz/harness/FuzzHarness.h"
#include "platform/win32/byteorder.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    fuzzharness::EffectStage();
    constexpr size_t kRecord = 4 + 8 + 12 * 4 + 4 + 4 + 4; // one request
    uint8_t record[kRecord];
    const size_t records = std::min<size_t>(8, std::max<size_t>(1, (size + kRecord - 1) / kRecord));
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
        // A handed-back effect outside the table joins it, as the effect bench does, so the frames drive
        // it and the clear deletes it.
        if (CEffect* made = CreateEffect(q); made && !(made->flags & EFFECT_REGISTERED))
            made->Register(1);
    }
    for (int frame = 0; frame < 30; ++frame) {
        CEffect::UpdateAll(frame % 2 == 0 ? 1.0 / 15 : 1.0 / 990);
        for (int layer = 0; layer < kEffectLayerCount; ++layer)
            CEffect::DrawLayer(layer, -1);
    }
    CEffect::ClearAll();
    return 0;
}
