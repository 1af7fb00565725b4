// Unchanged frames: the fingerprint of each frame, the recording of a frame expected to be the last one
// again, and its play-back or its drop at Present.
#include "platform/d3d9/D3D9Internal.h"

#include <algorithm>
#include <cmath>

namespace d3d9gl {

namespace {

// A margin of a pixel more on each side of the positions, and two for lines, leaves rounding no say (a pixel
// is covered when its centre, x + 0.5, lies inside).
RECT PixelsAround(double left, double top, double right, double bottom, bool lines) {
    const LONG margin = lines ? 2 : 1;
    return RECT{(LONG)std::floor(left) - margin, (LONG)std::floor(top) - margin,
                (LONG)std::ceil(right) + 1 + margin, (LONG)std::ceil(bottom) + 1 + margin};
}

RECT Cut(const RECT& r, const RECT& by) {
    RECT c{std::max(r.left, by.left), std::max(r.top, by.top), std::min(r.right, by.right),
           std::min(r.bottom, by.bottom)};
    return c.right <= c.left || c.bottom <= c.top ? RECT{} : c;
}

RECT Around(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

int64_t Area(const RECT& r) {
    return (int64_t)(r.right - r.left) * (r.bottom - r.top);
}

bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The pixels the fixed-function transform may put a kept draw's primitives on; false when not known.
bool TransformedBox(const PendingBox& kept, const float* positions, RECT* box) {
    // The program takes each position through the world-view and the projection matrix in single
    // precision; here in double, each value is given an error of 1e-5 of the magnitudes summed into it,
    // far more than single precision's rounding.
    // The two products are taken together: the position goes through their product, the magnitudes through
    // the product of their magnitudes (the sum of |in[k] * worldView[k][m]| * |projection[m][j]| over k and
    // m is sum over k of |in[k]| times that of |worldView[k][m] * projection[m][j]| over m).
    constexpr double kError = 1e-5;
    const D3DMATRIX& worldView = kept.worldView;
    const D3DMATRIX& projection = kept.projection;
    double toClip[4][4], toClipSize[4][4];
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j) {
            toClip[k][j] = toClipSize[k][j] = 0;
            for (int m = 0; m < 4; ++m) {
                toClip[k][j] += (double)worldView.m[k][m] * projection.m[m][j];
                toClipSize[k][j] += std::fabs((double)worldView.m[k][m]) * std::fabs(projection.m[m][j]);
            }
        }
    const D3DVIEWPORT9& vp = kept.viewport;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (UINT i = 0; i < kept.count; ++i) {
        const float* p = positions + (size_t)i * 3;
        const double in[4] = {p[0], p[1], p[2], 1.0};
        double clip[4], clipSize[4];
        for (int j = 0; j < 4; ++j) {
            clip[j] = clipSize[j] = 0;
            for (int k = 0; k < 4; ++k) {
                clip[j] += in[k] * toClip[k][j];
                clipSize[j] += std::fabs(in[k]) * toClipSize[k][j];
            }
        }
        // Near or behind the eye, clipping can put the primitive's pixels anywhere.
        const double w = clip[3], wError = kError * clipSize[3];
        if (!std::isfinite(clipSize[0] + clipSize[1] + clipSize[3]) || !(w > 1e-3 * clipSize[3]) ||
            !(w - wError > 0))
            return false;
        double at[2], slack[2];
        for (int axis = 0; axis < 2; ++axis) {
            const double ndc = clip[axis] / w;
            const double error = (kError * clipSize[axis] + std::fabs(ndc) * wError) / (w - wError);
            const double half = axis == 0 ? vp.Width * 0.5 : vp.Height * 0.5;
            at[axis] = axis == 0 ? vp.X + (ndc + 1.0) * half : vp.Y + (1.0 - ndc) * half;
            slack[axis] = error * half;
        }
        constexpr double kFar = 1.0e7;
        if (!(std::fabs(at[0]) + slack[0] < kFar && std::fabs(at[1]) + slack[1] < kFar))
            return false;
        const double x0 = at[0] - slack[0], x1 = at[0] + slack[0];
        const double y0 = at[1] - slack[1], y1 = at[1] + slack[1];
        if (i == 0) {
            left = x0, right = x1, top = y0, bottom = y1;
        } else {
            left = std::min(left, x0), right = std::max(right, x1);
            top = std::min(top, y0), bottom = std::max(bottom, y1);
        }
    }
    *box = PixelsAround(left, top, right, bottom, kept.lines);
    if (kept.scissorTest)
        *box = Cut(*box, kept.scissor);
    return true;
}

// The key of a place in a sum of mixes: spread over all 64 bits, so that no two places' keys differ in only a
// few low bits (a mix hashes its key and value together, and small values would otherwise meet).
constexpr uint64_t PlaceKey(uint64_t seed, uint64_t place) {
    return (seed << 16 | place) * 0x9E3779B97F4A7C15ull;
}

// Vertices a small draw may have for its box to be worth working out.
constexpr UINT kBoundedVertices = 256;
// A draw whose box covers more than this share of the target keeps the boxes of its primitives' clusters,
// at most kMaxParts of them; primitives this close join one cluster.
constexpr int64_t kSpreadShare = 16;
constexpr size_t kMaxParts = 48;
constexpr LONG kNear = 8;

} // namespace

uint64_t NewContentId() {
    static std::atomic<uint64_t> last{0};
    return MixHash(0x5EED, last.fetch_add(1, std::memory_order_relaxed) + 1);
}

// Four lanes of eight bytes at a time, then the rest a word at a time into the lanes in turn (the last bytes
// as a word of their own), folded with the length. Most calls hash a matrix or a small draw's vertices, so
// the rest costs no call and the fold one mix a lane.
uint64_t HashBytes(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t lanes[4] = {h, h ^ 0x243F6A8885A308D3ull, h ^ 0x13198A2E03707344ull, h ^ 0xA4093822299F31D0ull};
    auto step = [](uint64_t lane, uint64_t word) {
        return std::rotl((lane ^ word) * 0x9E3779B97F4A7C15ull, 31);
    };
    size_t i = 0;
    for (; i + 32 <= size; i += 32)
        for (int lane = 0; lane < 4; ++lane) {
            uint64_t word;
            std::memcpy(&word, p + i + lane * 8, 8);
            lanes[lane] = step(lanes[lane], word);
        }
    int lane = 0;
    for (; i + 8 <= size; i += 8, ++lane) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        lanes[lane] = step(lanes[lane], word);
    }
    if (i < size) {
        uint64_t word = 0;
        for (size_t k = 0; i + k < size; ++k)
            word |= (uint64_t)p[i + k] << (8 * k);
        lanes[lane] = step(lanes[lane], word);
    }
    return MixHash(MixHash(MixHash(MixHash(lanes[0], size), lanes[1]), lanes[2]), lanes[3]);
}

ContentState& Surface::contentState() {
    return container_ ? container_->frameContent : content_;
}

void Device::setFrameSkipping(bool on) {
    Guard guard(this);
    if (!on && recording())
        goLive();
    skipping_ = on;
}

void Device::beforeContentWrite(ContentState& content) {
    if (!recording())
        return;
    Guard guard(this);
    if (!recording() || content.recorded.load(std::memory_order_relaxed) != recordingId_)
        return;
    // Only the device's thread may draw: a write from elsewhere leaves the frame to be drawn at Present.
    if (onDeviceThread())
        goLive();
    else
        spoiled_ = true;
}

void Device::noteRead(ContentState& content) {
    frameHash_ =
        MixHash(MixHash(frameHash_, content.serial), content.content.load(std::memory_order_relaxed));
    if (recording())
        content.recorded.store(recordingId_, std::memory_order_relaxed);
}

void Device::noteDraw(uint64_t callHash, bool buffers, const UpDraw* up, const BufferDraw* draw) {
    noteCall(callHash);
    uint64_t op = MixHash(opStateHash(), callHash);
    auto read = [&](ContentState& content) {
        noteRead(content);
        op = HashValues(op, content.serial, content.content.load(std::memory_order_relaxed));
    };
    for (IDirect3DBaseTexture9* texture : textures_)
        if (texture)
            read(AsTextureBase(texture)->frameContent);
    if (buffers) {
        if (stream0_)
            read(stream0_->data().frameContent);
        if (indices_)
            read(indices_->data().frameContent);
    }
    // GL writes depth only with the depth test on, and stencil only with the stencil test on.
    const DWORD* rs = state_.render;
    const bool depth = rs[D3DRS_ZENABLE] != D3DZB_FALSE, stencil = rs[D3DRS_STENCILENABLE] != 0;
    // What a draw leaves must not hang on what the frame found in the targets.
    if (override_ != nullptr || !frameOps_.colorCleared ||
        (depthStencil_ && depth && !frameOps_.depthCleared) ||
        (depthStencil_ && stencil && !frameOps_.stencilCleared))
        spoilDamage();
    listing_ = true;
    noteWrite(AsSurface(renderTarget_), true, false, false, 0, false, override_ != nullptr);
    if (depthStencil_)
        noteWrite(AsSurface(depthStencil_), false, depth && rs[D3DRS_ZWRITEENABLE] != 0, stencil, 0, false,
                  override_ != nullptr);
    listing_ = false;
    // A frame that cannot be compared stays so until it is presented, and neither its comparison with the
    // last one nor the next one's with it reads a box: its draws are not bounded (a busy frame's bounds cost
    // a pass over every vertex of every draw). Bounding a buffer draw reads its vertices back: done only
    // where the op differs from the last frame's op in its place, the only ops whose boxes a comparison of
    // the two frames asks for.
    RECT drawn;
    const RECT* box = nullptr;
    int32_t pending = -1;
    if (frameOps_.comparable) {
        if (up != nullptr) {
            if (upDrawBox(up->type, up->count, up->vertices, up->vertexCount, up->stride, &drawn, up->indices,
                          up->indexFormat))
                box = &drawn;
        } else if (draw != nullptr) {
            const size_t at = frameOps_.ops.size();
            if ((at >= lastOps_.ops.size() || lastOps_.ops[at].hash != op) &&
                bufferDrawBox(*draw, &drawn, &pending) && pending < 0)
                box = &drawn;
        }
    }
    noteOp(op, box, pending);
}

// ---- Damage
// --------------------------------------------------------------------------------------------------

void FrameOps::reset() {
    ops.clear();
    parts.clear();
    pending.clear();
    positions.clear();
    color = depth = {};
    comparable = replayable = true;
    colorCleared = depthCleared = stencilCleared = false;
    backBufferRead = false;
    backBufferReadAt = 0;
}

void Device::rehashState() {
    uint64_t sum = 0;
    for (uint32_t s = 0; s < (uint32_t)kRenderStates; ++s)
        sum += TableSlotHash(s, state_.render[s]);
    for (uint32_t stage = 0; stage < (uint32_t)kStages; ++stage)
        for (uint32_t t = 0; t < (uint32_t)kStageStates; ++t)
            sum += TableSlotHash(kStageKeys + stage * kStageStates + t, state_.stage[stage][t]);
    for (uint32_t sampler = 0; sampler < (uint32_t)kSamplers; ++sampler)
        for (uint32_t t = 0; t < (uint32_t)kSamplerStates; ++t)
            sum += TableSlotHash(kSamplerKeys + sampler * kSamplerStates + t, state_.sampler[sampler][t]);
    tableHash_ = sum;
    matrixHash_ = 0;
    std::fill(std::begin(matrixHashes_), std::end(matrixHashes_), 0);
    for (int i = 0; i < (int)std::size(matrixHashes_); ++i)
        rehashMatrix(i, MatrixHash(i == 0   ? state_.view
                                   : i == 1 ? state_.projection
                                            : state_.texture[i - 2]));
    worldHash_ = MatrixHash(state_.world[0]);
}

void Device::rehashMatrix(int index, uint64_t hash) {
    const uint64_t h = MixHash(hash, (uint64_t)index);
    matrixHash_ += h - matrixHashes_[index];
    matrixHashes_[index] = h;
}

uint64_t Device::opStateHash() {
    if (stateTouched_ == 0)
        return stateHash_;
    const uint32_t touched = stateTouched_;
    stateTouched_ = 0;
    if (touched & SG_REHASH)
        rehashState();
    uint64_t* g = stateGroupHash_;
    // The tables and the matrices keep their own hashes up to date as they change; the render, stage and
    // sampler tables share one running sum, so slots 1 and 2 stay zero.
    g[0] = tableHash_;
    g[3] = matrixHash_;
    if (touched & SG_WORLD)
        g[4] = worldHash_;
    if (touched & SG_BLEND_WORLDS)
        g[8] = HashBytes(HashValues(0x6A, worldTop_), &state_.world[1], (worldTop_ - 1) * sizeof state_.world[0]);
    if (touched & SG_MISC)
        g[5] = HashBytes(HashBytes(HashBytes(0x66, &state_.viewport, sizeof state_.viewport),
                                   &state_.material, sizeof state_.material),
                         state_.clipPlanes, sizeof state_.clipPlanes);
    if (touched & SG_LIGHTS) {
        std::vector<DWORD> lightIndices;
        for (const auto& [index, slot] : lights_)
            lightIndices.push_back(index);
        std::sort(lightIndices.begin(), lightIndices.end());
        uint64_t h = 0x67;
        for (DWORD index : lightIndices) {
            const LightSlot& slot = lights_.at(index);
            h = HashValues(h, index, slot.enabled);
            h = HashBytes(h, &slot.light, sizeof slot.light);
        }
        g[6] = h;
    }
    // The bindings and the groups are summed as mixes of each value with its place, which the processor
    // works out side by side instead of one after another.
    if (touched & SG_BINDINGS) {
        uint64_t h = 0;
        uint64_t place = 0;
        for (IDirect3DBaseTexture9* texture : textures_) {
            if (texture)
                h += MixHash(PlaceKey(0x68, place), AsTextureBase(texture)->frameContent.serial);
            ++place;
        }
        const uint64_t values[] = {fvf_,
                                   decl_ ? decl_->serial : 0,
                                   stream0_ ? stream0_->data().frameContent.serial : 0,
                                   stream0Offset_,
                                   stream0Stride_,
                                   indices_ ? indices_->data().frameContent.serial : 0,
                                   renderTarget_ ? AsSurface(renderTarget_)->serial() : 0,
                                   depthStencil_ ? AsSurface(depthStencil_)->serial() : 0,
                                   inScene_,
                                   batching_,
                                   reinterpret_cast<uintptr_t>(override_)};
        for (uint64_t value : values)
            h += MixHash(PlaceKey(0x68, place++), value);
        g[7] = h;
    }
    uint64_t h = 0;
    for (uint64_t i = 0; i < std::size(stateGroupHash_); ++i)
        h += MixHash(PlaceKey(0x69, i), stateGroupHash_[i]);
    // The scissor rectangle cuts draws and clears only while the test is on.
    if (state_.render[D3DRS_SCISSORTESTENABLE])
        h = HashBytes(h, &state_.scissor, sizeof state_.scissor);
    stateHash_ = h;
    return h;
}

void Device::noteOp(uint64_t hash, const RECT* box, int32_t pending) {
    FrameOp op{hash, {}, box != nullptr || pending >= 0};
    op.pending = pending;
    if (box) {
        // Only the target's pixels can be written.
        const D3DSURFACE_DESC& desc = backBuffer_->desc();
        const RECT target{0, 0, (LONG)desc.Width, (LONG)desc.Height};
        op.box = Cut(*box, target);
        op.firstPart = (uint32_t)frameOps_.parts.size();
        for (const RECT& part : pendingParts_) {
            const RECT cut = Cut(part, target);
            if (!Empty(cut))
                frameOps_.parts.push_back(cut);
        }
        op.parts = (uint32_t)frameOps_.parts.size() - op.firstPart;
    }
    pendingParts_.clear();
    frameOps_.ops.push_back(op);
    opRecordPending_ = recording();
}

bool Device::upDrawBox(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT vertexCount, UINT stride,
                       RECT* box, const void* indices, D3DFORMAT indexFormat) {
    pendingParts_.clear();
    // Points take a size the box would have to follow, and with another fill mode triangles may become
    // points.
    const bool lines = type == D3DPT_LINELIST || type == D3DPT_LINESTRIP;
    const bool triangles =
        type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN;
    if (!(lines || (triangles && state_.render[D3DRS_FILLMODE] == D3DFILL_SOLID)) || override_ != nullptr)
        return false;
    VertexLayout layout;
    if (!currentLayout(&layout) || !layout.rhw || layout.type[AS_POSITION] != D3DDECLTYPE_FLOAT4 ||
        stride < layout.offset[AS_POSITION] + 16u)
        return false;
    // Pre-transformed positions put a vertex at (x, y) on the pixel grid, wherever the viewport lies. With
    // every w (1 / rhw) above zero the primitive stays inside the positions' hull.
    float left = 0, top = 0, right = 0, bottom = 0;
    const auto* bytes = static_cast<const uint8_t*>(vertices) + layout.offset[AS_POSITION];
    auto position = [&](UINT i, float p[2]) {
        std::memcpy(p, bytes + (size_t)i * stride, 2 * sizeof(float));
    };
    for (UINT i = 0; i < vertexCount; ++i) {
        float p[4];
        std::memcpy(p, bytes + (size_t)i * stride, sizeof p);
        constexpr float kFar = 1.0e7f;
        if (!(std::fabs(p[0]) < kFar && std::fabs(p[1]) < kFar &&
              (p[3] == 0.0f || (p[3] > 0.0f && std::isfinite(1.0f / p[3])))))
            return false;
        if (i == 0) {
            left = right = p[0];
            top = bottom = p[1];
        } else {
            left = std::min(left, p[0]), right = std::max(right, p[0]);
            top = std::min(top, p[1]), bottom = std::max(bottom, p[1]);
        }
    }
    if (vertexCount == 0) {
        *box = {};
        return true;
    }
    const bool scissor = state_.render[D3DRS_SCISSORTESTENABLE] != 0;
    auto cut = [&](RECT r) { return scissor ? Cut(r, state_.scissor) : r; };
    const RECT hull = PixelsAround(left, top, right, bottom, lines);
    *box = cut(hull);
    const D3DSURFACE_DESC& target = backBuffer_->desc();
    if (Area(*box) * kSpreadShare <= (int64_t)target.Width * target.Height)
        return true;
    // Spread over the target (particles, a scatter of quads): each primitive's pixels lie inside the hull of
    // its own vertices.
    const PrimitiveRow* row = PrimitiveRowOf(type);
    const UINT elements = row ? row->vertices(count) : 0;
    auto vertexOf = [&](UINT element) -> UINT {
        if (indices == nullptr)
            return element;
        return indexFormat == D3DFMT_INDEX32 ? static_cast<const uint32_t*>(indices)[element]
                                             : static_cast<const uint16_t*>(indices)[element];
    };
    for (UINT k = 0; k < count; ++k) {
        UINT corner[3];
        const UINT corners = lines ? 2 : 3;
        if (type == D3DPT_TRIANGLELIST || type == D3DPT_LINELIST)
            for (UINT c = 0; c < corners; ++c)
                corner[c] = k * corners + c;
        else if (type == D3DPT_TRIANGLEFAN)
            corner[0] = 0, corner[1] = k + 1, corner[2] = k + 2;
        else
            for (UINT c = 0; c < corners; ++c)
                corner[c] = k + c;
        float lo[2] = {0, 0}, hi[2] = {0, 0};
        for (UINT c = 0; c < corners; ++c) {
            const UINT v = corner[c] < elements ? vertexOf(corner[c]) : vertexCount;
            if (v >= vertexCount) { // refused when drawn
                pendingParts_.clear();
                return true;
            }
            float p[2];
            position(v, p);
            for (int axis = 0; axis < 2; ++axis) {
                lo[axis] = c == 0 ? p[axis] : std::min(lo[axis], p[axis]);
                hi[axis] = c == 0 ? p[axis] : std::max(hi[axis], p[axis]);
            }
        }
        const RECT part = cut(PixelsAround(lo[0], lo[1], hi[0], hi[1], lines));
        if (Empty(part))
            continue;
        const RECT reach{part.left - kNear, part.top - kNear, part.right + kNear, part.bottom + kNear};
        bool joined = false;
        for (RECT& cluster : pendingParts_)
            if (!Empty(Cut(cluster, reach))) {
                cluster = Around(cluster, part);
                joined = true;
                break;
            }
        if (!joined)
            pendingParts_.push_back(part);
        if (pendingParts_.size() > kMaxParts) {
            pendingParts_.clear();
            return true;
        }
    }
    return true;
}

bool Device::bufferDrawBox(const BufferDraw& draw, RECT* box, int32_t* pending) {
    const bool lines = draw.type == D3DPT_LINELIST || draw.type == D3DPT_LINESTRIP;
    const bool triangles =
        draw.type == D3DPT_TRIANGLELIST || draw.type == D3DPT_TRIANGLESTRIP || draw.type == D3DPT_TRIANGLEFAN;
    const PrimitiveRow* row = PrimitiveRowOf(draw.type);
    VertexLayout layout;
    if (!(lines || (triangles && state_.render[D3DRS_FILLMODE] == D3DFILL_SOLID)) || override_ != nullptr ||
        row == nullptr || stream0_ == nullptr || (draw.indexed && indices_ == nullptr) ||
        !currentLayout(&layout) || stream0Stride_ == 0)
        return false;
    const UINT elements = row->vertices(draw.count);
    int64_t first = draw.first;
    uint64_t n = elements;
    if (draw.indexed) {
        // The vertices the indices name lie between the lowest and the highest; the scan stops once they
        // are more than a box is worked out for.
        const bool wide = indices_->format() == D3DFMT_INDEX32;
        const size_t size = wide ? 4 : 2;
        uint32_t lo = ~0u, hi = 0;
        bool inside = false, spread = false;
        // Run by run, each without a branch so that the compiler takes many indices at a time.
        auto scan = [&]<class Index>(const uint8_t* at) {
            constexpr UINT kRun = 64;
            for (UINT i = 0; i < elements; i += kRun) {
                const UINT end = std::min(elements, i + kRun);
                for (UINT k = i; k < end; ++k) {
                    Index index;
                    std::memcpy(&index, at + (size_t)k * sizeof index, sizeof index);
                    lo = std::min<uint32_t>(lo, index), hi = std::max<uint32_t>(hi, index);
                }
                if (hi - lo >= kBoundedVertices) {
                    spread = true;
                    return;
                }
            }
        };
        indices_->data().read([&](const std::vector<uint8_t>& bytes) {
            inside = ((size_t)draw.first + elements) * size <= bytes.size();
            if (!inside)
                return;
            const uint8_t* at = bytes.data() + (size_t)draw.first * size;
            if (wide)
                scan.operator()<uint32_t>(at);
            else
                scan.operator()<uint16_t>(at);
        });
        if (!inside || spread || elements == 0)
            return false;
        first = (int64_t)draw.baseVertex + lo;
        n = (uint64_t)hi - lo + 1;
    }
    if (n > kBoundedVertices || first < 0)
        return false;
    const UINT stride = stream0Stride_;
    const int64_t start = (int64_t)stream0Offset_ + first * (int64_t)stride;
    bool found = false;
    stream0_->data().read([&](const std::vector<uint8_t>& bytes) {
        if ((uint64_t)start + n * stride > bytes.size())
            return;
        if (layout.rhw) {
            found = upDrawBox(draw.type, 0, bytes.data() + start, (UINT)n, stride, box);
            pendingParts_.clear();
        } else {
            found = pendTransformedBox(layout, bytes.data() + start, (UINT)n, stride, lines, box, pending);
        }
    });
    return found;
}

bool Device::pendTransformedBox(const VertexLayout& layout, const uint8_t* vertices, UINT count, UINT stride,
                                bool lines, RECT* box, int32_t* pending) {
    const BYTE type = layout.type[AS_POSITION];
    if (!((layout.present >> AS_POSITION) & 1) ||
        (type != D3DDECLTYPE_FLOAT3 && type != D3DDECLTYPE_FLOAT4) ||
        stride < layout.offset[AS_POSITION] + 12u || state_.render[D3DRS_VERTEXBLEND] != D3DVBF_DISABLE)
        return false;
    if (count == 0) {
        *box = {};
        return true;
    }
    PendingBox& kept = frameOps_.pending.emplace_back();
    kept.worldView = currentWorldView();
    kept.projection = state_.projection;
    kept.viewport = state_.viewport;
    kept.scissor = state_.scissor;
    kept.scissorTest = state_.render[D3DRS_SCISSORTESTENABLE] != 0;
    kept.lines = lines;
    std::vector<float>& positions = frameOps_.positions;
    kept.first = (uint32_t)(positions.size() / 3);
    kept.count = count;
    positions.resize(positions.size() + (size_t)count * 3);
    float* to = positions.data() + (size_t)kept.first * 3;
    const uint8_t* from = vertices + layout.offset[AS_POSITION];
    for (UINT i = 0; i < count; ++i, to += 3, from += stride)
        std::memcpy(to, from, 3 * sizeof(float));
    *pending = (int32_t)frameOps_.pending.size() - 1;
    return true;
}

bool Device::resolveBox(FrameOps& frame, FrameOp& op) const {
    if (op.pending < 0)
        return op.bounded;
    const PendingBox& kept = frame.pending[(size_t)op.pending];
    op.pending = -1;
    RECT box;
    op.bounded = TransformedBox(kept, frame.positions.data() + (size_t)kept.first * 3, &box);
    if (op.bounded) {
        const D3DSURFACE_DESC& desc = backBuffer_->desc();
        op.box = Cut(box, RECT{0, 0, (LONG)desc.Width, (LONG)desc.Height});
    }
    return op.bounded;
}

void Device::trackTargetWrite(Surface* surface, bool after) {
    TrackedTarget* slot = nullptr;
    if (surface == backBuffer_.get())
        slot = &frameOps_.color;
    else if (surface->kind() == Surface::Kind::DepthStencil && surface->container() == nullptr)
        slot = &frameOps_.depth;
    if (slot == nullptr) {
        spoilDamage();
        return;
    }
    ContentState& c = surface->contentState();
    const uint64_t now[2] = {c.content.load(std::memory_order_relaxed),
                             c.stencil.load(std::memory_order_relaxed)};
    if (after) {
        slot->after[0] = now[0], slot->after[1] = now[1];
        return;
    }
    if (!slot->used) {
        slot->used = true;
        slot->serial = c.serial;
        slot->before[0] = now[0], slot->before[1] = now[1];
    } else if (slot->serial != c.serial || slot->after[0] != now[0] || slot->after[1] != now[1]) {
        spoilDamage(); // written by something the list does not hold
    }
}

void Device::finishFrameOps() {
    if (frameOps_.backBufferRead && frameOps_.backBufferReadAt != frameOps_.ops.size())
        spoilDamage();
    for (const TrackedTarget* slot : {&frameOps_.color, &frameOps_.depth}) {
        if (!slot->used)
            continue;
        bool found = false;
        for (const auto& held : written_) {
            const ContentState& c = AsSurface(held.get())->contentState();
            if (c.serial != slot->serial)
                continue;
            found = c.content.load(std::memory_order_relaxed) == slot->after[0] &&
                    c.stencil.load(std::memory_order_relaxed) == slot->after[1];
        }
        if (!found)
            spoilDamage();
    }
}

bool Device::damageBetween(FrameOps& last, FrameOps& now, RECT* box, std::vector<RECT>* rects) const {
    if (!last.comparable || !now.comparable || !now.color.used)
        return false;
    // The frame starts from what the last one left, in the same targets.
    auto follows = [](const TrackedTarget& before, const TrackedTarget& next) {
        return before.used == next.used &&
               (!next.used || (before.serial == next.serial && before.after[0] == next.before[0] &&
                               before.after[1] == next.before[1]));
    };
    if (!follows(last.color, now.color) || !follows(last.depth, now.depth))
        return false;
    std::vector<RECT> found;
    auto add = [&](FrameOps& frame, FrameOp& op) {
        if (!resolveBox(frame, op))
            return false;
        if (op.parts != 0)
            found.insert(found.end(), frame.parts.begin() + op.firstPart,
                         frame.parts.begin() + op.firstPart + op.parts);
        else if (!Empty(op.box))
            found.push_back(op.box);
        return true;
    };
    std::vector<FrameOp>& a = last.ops;
    std::vector<FrameOp>& b = now.ops;
    if (a.size() == b.size()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].hash != b[i].hash && !(add(last, a[i]) && add(now, b[i])))
                return false;
    } else {
        // Ops that came or went: the same ops before and after them.
        size_t head = 0, tail = 0;
        while (head < a.size() && head < b.size() && a[head].hash == b[head].hash)
            ++head;
        while (tail < a.size() - head && tail < b.size() - head &&
               a[a.size() - 1 - tail].hash == b[b.size() - 1 - tail].hash)
            ++tail;
        for (size_t i = head; i < a.size() - tail; ++i)
            if (!add(last, a[i]))
                return false;
        for (size_t i = head; i < b.size() - tail; ++i)
            if (!add(now, b[i]))
                return false;
    }
    if (found.empty())
        return false;
    RECT r = found[0];
    for (const RECT& f : found)
        r = Around(r, f);
    *box = r;
    // Each rectangle costs a play-back of the whole frame; boxes are joined while drawing the pixels between
    // them costs less than that, or while there are too many.
    constexpr size_t kMaxRects = 8;
    const int64_t pass = damagePassCost_ >= 0 ? damagePassCost_ : 4096 + 256 * (int64_t)b.size();
    if (!now.replayable)
        found.assign(1, r);
    while (found.size() > 1) {
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < found.size(); ++i)
            for (size_t j = i + 1; j < found.size(); ++j) {
                const int64_t cost = Area(Around(found[i], found[j])) - Area(found[i]) - Area(found[j]);
                if (cost < best)
                    best = cost, bi = i, bj = j;
            }
        if (best >= pass && found.size() <= kMaxRects)
            break;
        found[bi] = Around(found[bi], found[bj]);
        found.erase(found.begin() + (ptrdiff_t)bj);
    }
    // Drawn in rectangles covering as many pixels as the target, the frame is drawn whole.
    const D3DSURFACE_DESC& desc = backBuffer_->desc();
    int64_t area = 0;
    for (const RECT& f : found)
        area += Area(f);
    if (area >= (int64_t)desc.Width * desc.Height)
        return false;
    *rects = std::move(found);
    return true;
}

void Device::noteWrite(Surface* surface, bool color, bool depth, bool stencil, uint64_t whole, bool covers,
                       bool unknown) {
    if (surface == nullptr || !(color || depth || stencil))
        return;
    // Draws and clears go to the back buffer and its depth buffer only; anything else written there makes a
    // picture the list does not hold. Copies and fills into other surfaces move their content values.
    const bool target = surface == backBuffer_.get() ||
                        (surface->kind() == Surface::Kind::DepthStencil && surface->container() == nullptr);
    if (unknown || listing_ != target)
        spoilDamage();
    else if (listing_)
        trackTargetWrite(surface, false);
    ContentState& c = surface->contentState();
    // A texture's levels and faces share one content value: a write covering one of them is not all of it.
    if (TextureBase* texture = surface->container())
        covers = covers && texture->levelCount() == 1 && texture->faces() == 1;
    auto next = [&](std::atomic<uint64_t>& value) {
        value.store(unknown  ? NewContentId()
                    : covers ? whole
                             : MixHash(value.load(std::memory_order_relaxed), frameHash_),
                    std::memory_order_relaxed);
    };
    // Played back once more, a write into a surface the frame had already read or written would give the
    // earlier op other content.
    if (!target && (!recording() || c.recorded.load(std::memory_order_relaxed) == recordingId_))
        frameOps_.replayable = false;
    if (color || depth)
        next(c.content);
    if (stencil)
        next(c.stencil);
    if (recording())
        c.recorded.store(recordingId_, std::memory_order_relaxed);
    if (listing_ && !unknown)
        trackTargetWrite(surface, true);
    noteWritten(surface);
}

void Device::noteWritten(Surface* surface) {
    for (const auto& held : written_)
        if (held.get() == surface)
            return;
    written_.emplace_back(surface);
}

uint64_t Device::startStateHash() const {
    uint64_t h = HashBytes(0x57A7E, &state_, sizeof state_);
    std::vector<DWORD> lightIndices;
    for (const auto& [index, slot] : lights_)
        lightIndices.push_back(index);
    std::sort(lightIndices.begin(), lightIndices.end());
    for (DWORD index : lightIndices) {
        const LightSlot& slot = lights_.at(index);
        h = HashValues(h, index, slot.light, slot.enabled);
    }
    for (IDirect3DBaseTexture9* texture : textures_)
        h = MixHash(h, texture ? AsTextureBase(texture)->frameContent.serial : 0);
    h = HashValues(h, fvf_, decl_ ? decl_->serial : 0, stream0_ ? stream0_->data().frameContent.serial : 0,
                   stream0Offset_, stream0Stride_, indices_ ? indices_->data().frameContent.serial : 0,
                   renderTarget_ ? AsSurface(renderTarget_)->serial() : 0,
                   depthStencil_ ? AsSurface(depthStencil_)->serial() : 0, inScene_, batching_);
    return h;
}

uint64_t Device::frameFingerprint() const {
    uint64_t h = frameHash_;
    for (const auto& held : written_) {
        ContentState& c = AsSurface(held.get())->contentState();
        h = HashValues(h, c.serial, c.content.load(std::memory_order_relaxed),
                       c.stencil.load(std::memory_order_relaxed));
    }
    return h;
}

void Device::beginFrame(uint64_t fingerprint, bool defer) {
    lastFingerprint_ = fingerprint;
    written_.clear();
    spoiled_ = false;
    liveThisFrame_ = false;
    frameHash_ = startStateHash();
    frameOps_.reset();
    stateTouched_ = SG_ALL;
    callsThroughLastOp_ = 0;
    opRecordPending_ = false;
    if (!defer || !skipping_)
        return;
    auto start = std::make_unique<FrameStart>();
    start->state = state_;
    start->lights = lights_;
    for (int i = 0; i < kSamplers; ++i)
        start->textures[i] = Held<IDirect3DBaseTexture9>(textures_[i]);
    start->fvf = fvf_;
    start->decl = Held<VertexDeclaration>(decl_);
    start->stream0 = Held<VertexBuffer>(stream0_);
    start->stream0Offset = stream0Offset_;
    start->stream0Stride = stream0Stride_;
    start->indices = Held<IndexBuffer>(indices_);
    start->renderTarget = Held<IDirect3DSurface9>(renderTarget_);
    start->depthStencil = Held<IDirect3DSurface9>(depthStencil_);
    start->inScene = inScene_;
    frameStart_ = std::move(start);
    ++recordingId_;
    recording_.store(true, std::memory_order_relaxed);
}

namespace {

template <class T, class U> void Rebind(T*& slot, U* value) {
    if (slot == value)
        return;
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

} // namespace

void Device::restoreFrameStart(const FrameStart& start) {
    state_ = start.state;
    touchState(SG_ALL);
    lights_ = start.lights;
    for (int i = 0; i < kSamplers; ++i)
        Rebind(textures_[i], start.textures[i].get());
    fvf_ = start.fvf;
    Rebind(decl_, start.decl.get());
    Rebind(stream0_, start.stream0.get());
    stream0Offset_ = start.stream0Offset;
    stream0Stride_ = start.stream0Stride;
    Rebind(indices_, start.indices.get());
    Rebind(renderTarget_, start.renderTarget.get());
    if (depthStencil_ != start.depthStencil.get())
        knownDepthStencil_ = {};
    Rebind(depthStencil_, start.depthStencil.get());
    inScene_ = start.inScene;
    // GL still holds the state of the last frame drawn: everything is sent again.
    dirty_ = DG_ALL;
    samplerDirty_ = (1u << kSamplers) - 1;
    ++uniformSerial_;
    ++worldSerial_;
    ++drawMatrixSerial_;
    texturesChanged_ = vertexFormatChanged_ = true;
    renderStamp_ = NewRenderStateStamp();
}

void Device::goLive() {
    liveThisFrame_ = true;
    if (!recording())
        return;
    recording_.store(false, std::memory_order_relaxed);
    std::vector<std::function<void()>> calls;
    calls.swap(recorded_);
    std::unique_ptr<FrameStart> start = std::move(frameStart_);
    restoreFrameStart(*start);
    replaying_ = true;
    // A frame drawn only where it changed is played back once per rectangle, each cut to its own.
    const size_t passes = damageActive_ ? std::max<size_t>(damageRects_.size(), 1) : 1;
    for (size_t pass = 0; pass < passes; ++pass) {
        if (pass > 0) {
            submitBatch();
            restoreFrameStart(*start);
        }
        if (damageActive_ && pass < damageRects_.size()) {
            damage_ = damageRects_[pass];
            dirty_ |= DG_SCISSOR;
        }
        // What follows the last op (a copy of the finished picture, say) needs the picture of the last pass.
        const size_t played = pass + 1 < passes ? std::min(callsThroughLastOp_, calls.size()) : calls.size();
        for (size_t i = 0; i < played; ++i)
            calls[i]();
    }
    replaying_ = false;
    stateTouched_ = SG_ALL;
}

void Device::dropRecording() {
    recording_.store(false, std::memory_order_relaxed);
    recorded_.clear();
    frameStart_.reset();
}

bool Device::windowNeedsPicture() {
    bool needs = context_->TakeExposed();
    if (context_->HasWindow()) {
        int w = 0, h = 0;
        context_->GetDrawableSize(&w, &h);
        needs = needs || w != presentedWidth_ || h != presentedHeight_;
    }
    return needs;
}

} // namespace d3d9gl
