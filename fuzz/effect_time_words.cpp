// Fuzzes the time words of catalog requests (lives, delays, intervals, flight times, the start time) with
// words that are not finite or are negative, and checks that nothing is left behind: the request is made on
// the recording fake device, its handed-back effect is kept by its owner for 300 frames of 1/60 s and then
// deleted, and after 300 more frames no effect is in the table and no piece in any billboard manager.
// An input picks the id (from the ids whose time words are read as finite-or-zero), the word, which fields
// carry it, the variant and the size; the empty input runs every id of the list with every word.
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/VertexMgr.h"
#include "fuzz/harness/EffectStage.h"
#include "fuzz/harness/FuzzHarness.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace {

// clang-format off
const int kIds[] = {
    // damage pop-ups, trap markers, talismans and capture
    702, 703, 704, 705, 706, 707, 708, 709, 710, 469, 470, 480, 606, 608, 609, 660, 661, 662,
    // hit spawners, set traps and ground fires, glyph emitters, falling leaves
    5, 13, 84, 20, 23, 24, 278, 282, 283, 390, 392, 393, 556, 619, 628, 402, 598, 599, 721,
    587, 716, 717, 718, 719,
    // projectiles, explosions and the storm field
    19, 68, 73, 88, 264, 383, 285, 286, 288, 289,
    // cures, revival and fortune, the bombs, dark magic and the fatal hit
    25, 27, 28, 89, 317, 366, 416, 590, 728, 211, 212, 345, 346, 330, 394, 678,
    // flame pillars and rock spike fields
    409, 545, 582, 55, 381, 56, 380, 410, 411,
    // fireball shots and concentrate bursts
    674, 78, 79, 87, 387, 456, 457, 602, 634, 492, 566, 77,
    // petal and leaf bursts
    588, 589, 592, 594,
};
// clang-format on

const float kWords[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), -1.0f};

// Which fields carry the word.
constexpr unsigned kInValue = 1, kInValue2 = 2, kInStart = 4;

size_t LivePieces() {
    size_t n = 0;
    for (int layer = 0; layer < kBillboardLayerCount; ++layer)
        if (CVertexMgr* manager = CVertexMgr::ForLayer(layer))
            for (CBillboard* b : manager->primitives)
                n += b != nullptr;
    return n;
}

void Frames(int count) {
    for (int frame = 0; frame < count; ++frame) {
        CEffect::UpdateAll(1.0 / 60);
        if (frame % 10 == 0)
            for (int layer = 0; layer < kEffectLayerCount; ++layer)
                CEffect::DrawLayer(layer, -1);
    }
}

void Run(int id, float word, unsigned fields, int32_t variant, float scale) {
    SEffectRequest q;
    q.id = id;
    q.position = D3DXVECTOR3(0, 0, 20);
    q.target = D3DXVECTOR3(4, 0, 30);
    q.scale = D3DXVECTOR3(scale, scale, scale);
    q.variant = variant;
    if (fields & kInValue)
        q.SetValue(word);
    if (fields & kInValue2)
        q.SetValue2(word);
    if (fields & kInStart)
        q.startTime = word;
    EffectRef<CEffect> owned(CreateEffect(q));
    if (owned && !(owned->flags & EFFECT_REGISTERED))
        owned->Register(1); // an owner outside the table still lets the frames drive it
    Frames(300);
    owned.destroy();
    Frames(300);
    const size_t effects = CEffectTable::Get().LiveCount(), pieces = LivePieces();
    if (effects || pieces) {
        std::fprintf(stderr, "effect %d with word %g in fields %u left %zu effects and %zu pieces\n", id,
                     word, fields, effects, pieces);
        std::abort();
    }
    CEffect::ClearAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    if (!fuzzharness::EffectStage())
        return 0;
    if (size == 0) {
        for (int id : kIds)
            for (float word : kWords)
                Run(id, word, kInValue | kInValue2 | kInStart, 0, 1.0f);
        return 0;
    }
    uint8_t b[5] = {};
    for (size_t i = 0; i < std::size(b) && i < size; ++i)
        b[i] = data[i];
    Run(kIds[b[0] % std::size(kIds)], kWords[b[1] % std::size(kWords)], b[2] % 8u, (int8_t)b[3],
        (float)b[4] / 64.0f);
    return 0;
}
