// Private to platform/d3d9: the fingerprints the device folds each frame into, and the records of a frame's
// draws and clears that tell where one frame differs from the picture shown (D3D9Frames.cpp).
#pragma once

#include "platform/d3d9/d3d9types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace d3d9gl {

// ---- Fingerprints
// --------------------------------------------------------------------------------------------------

// Folds a value into a 64-bit fingerprint (every bit of both reaches every bit of the result).
inline uint64_t MixHash(uint64_t h, uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}
// Folds bytes into a fingerprint.
uint64_t HashBytes(uint64_t h, const void* data, size_t size);
// One slot of a table of values hashed as the sum of its slots' hashes (distinct for each key and value), so
// a change of one slot moves the sum by the difference of two of them.
inline uint64_t TableSlotHash(uint32_t key, uint32_t value) {
    return MixHash(0x7AB1Eull << 44 ^ (uint64_t)key << 32, value);
}
// A matrix's own hash, which the state hash and a SetTransform call's fingerprint share.
inline uint64_t MatrixHash(const D3DMATRIX& m) {
    return HashBytes(0x65, &m, sizeof m);
}
// Folds one plain value into a fingerprint: up to eight bytes in one step (every device call folds a few of
// them), a larger record as bytes.
template <class Value> uint64_t HashValue(uint64_t h, const Value& value) {
    static_assert(std::is_trivially_copyable_v<Value>);
    if constexpr (sizeof(Value) <= sizeof(uint64_t)) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        return MixHash(h, bits);
    } else {
        return HashBytes(h, &value, sizeof value);
    }
}
// Folds plain values (integers, floats, Direct3D records without padding) into a fingerprint.
template <class... Values> uint64_t HashValues(uint64_t h, const Values&... values) {
    ((h = HashValue(h, values)), ...);
    return h;
}

// ---- A frame's ops
// --------------------------------------------------------------------------------------------------

struct FrameOp {
    uint64_t hash; // the op, every state it works with and the content of what it reads
    RECT box;
    bool bounded;
    // A draw spread over the target also keeps the boxes of its primitives' clusters (FrameOps::parts).
    uint32_t firstPart = 0, parts = 0;
    // A transformed draw's box is worked out when a comparison first asks for it: its index in
    // FrameOps::pending until then (-1: box and bounded are known).
    int32_t pending = -1;
};
// What places a transformed draw's pixels: its positions (FrameOps::positions, three floats each from
// `first`) and the transforms, viewport and scissor rectangle it was drawn with.
struct PendingBox {
    D3DMATRIX worldView, projection;
    D3DVIEWPORT9 viewport;
    RECT scissor;
    bool scissorTest, lines;
    uint32_t first, count;
};
// The content values of the back buffer or of the depth-stencil surface drawn with: before the frame's
// first op and after its last one.
struct TrackedTarget {
    uint64_t serial = 0;
    uint64_t before[2] = {}, after[2] = {};
    bool used = false;
};
struct FrameOps {
    std::vector<FrameOp> ops;
    std::vector<RECT> parts;
    std::vector<PendingBox> pending;
    std::vector<float> positions;
    TrackedTarget color, depth;
    bool comparable = true;
    // Played back several times, once per rectangle, the frame draws what it draws once: it writes no surface
    // but its targets after reading or writing it.
    bool replayable = true;
    bool colorCleared = false, depthCleared = false, stencilCleared = false;
    // A copy out of the back buffer reads the whole picture only after the last op (ops.size() then).
    size_t backBufferReadAt = 0;
    bool backBufferRead = false;
    void reset();
};

} // namespace d3d9gl
