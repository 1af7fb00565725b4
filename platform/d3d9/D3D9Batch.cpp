// Draws: the UP draws gathered into batches of indexed triangles, the vertex and index stream rings, the
// buffer draws, and the start of every other piece of GL work (which first hands the pending batch to GL).
#include "platform/d3d9/D3D9Internal.h"

#include <algorithm>

namespace d3d9gl {

namespace {

// A batch goes out once it holds this much, so the rings stay small.
constexpr size_t kMaxBatchVertexBytes = 1u << 20;
// Buffer draws join batches up to this many bytes of vertices (and of indices, counted four bytes each): a
// larger mesh gains little from sharing a draw and would be copied out of its buffers every time; it draws
// from the buffers themselves.
constexpr size_t kMaxGatheredVertexBytes = 64u << 10;

uint32_t IndexAt(const void* indices, D3DFORMAT format, UINT k) {
    return format == D3DFMT_INDEX32 ? static_cast<const uint32_t*>(indices)[k]
                                    : static_cast<const uint16_t*>(indices)[k];
}

// Indices of one width moved by `base`, in a loop of that width alone (meshes hand thousands a frame).
template <class Index> void CopyIndices(const Index* in, size_t count, uint32_t base, uint32_t* out) {
    for (size_t k = 0; k < count; ++k)
        out[k] = base + in[k];
}

// The lowest and highest of `count` indices of one width.
template <class Index> void IndexRange(const Index* in, size_t count, uint32_t* lo, uint32_t* hi) {
    uint32_t low = UINT32_MAX, high = 0;
    for (size_t k = 0; k < count; ++k) {
        low = std::min<uint32_t>(low, in[k]);
        high = std::max<uint32_t>(high, in[k]);
    }
    *lo = low;
    *hi = high;
}

// The triangles of one draw as indices from `base`. Strips and fans are split the way GL splits them under
// the first-vertex convention (each triangle starts with its provoking vertex, the winding kept), so a batch
// draws exactly what the draws would have drawn one by one.
void AppendTriangles(Assembly assembly, UINT primitives, const void* indices, D3DFORMAT format, uint32_t base,
                     std::vector<uint32_t>* out) {
    size_t at = out->size();
    out->resize(at + (size_t)primitives * 3);
    uint32_t* o = out->data() + at;
    auto vertex = [&](UINT k) { return base + (indices ? IndexAt(indices, format, k) : k); };
    switch (assembly) {
    case Assembly::List:
        if (indices == nullptr) {
            for (UINT k = 0; k < primitives * 3; ++k)
                o[k] = base + k;
        } else if (format == D3DFMT_INDEX32) {
            CopyIndices(static_cast<const uint32_t*>(indices), (size_t)primitives * 3, base, o);
        } else {
            CopyIndices(static_cast<const uint16_t*>(indices), (size_t)primitives * 3, base, o);
        }
        break;
    case Assembly::Strip:
        for (UINT i = 0; i < primitives; ++i, o += 3) {
            bool odd = (i & 1) != 0;
            o[0] = vertex(i);
            o[1] = vertex(odd ? i + 2 : i + 1);
            o[2] = vertex(odd ? i + 1 : i + 2);
        }
        break;
    case Assembly::Fan:
        for (UINT i = 0; i < primitives; ++i, o += 3) {
            o[0] = vertex(i + 1);
            o[1] = vertex(i + 2);
            o[2] = vertex(0);
        }
        break;
    case Assembly::None:
        break;
    }
}

// The pre-transformed layout `pre` holds what the transformed layout `world` holds, each attribute four bytes
// further on behind a position of four components instead of three.
bool WidensTo(const VertexLayout& world, const VertexLayout& pre) {
    if (world.rhw || !pre.rhw || world.present != pre.present || world.size + 4 != pre.size ||
        world.type[AS_POSITION] != D3DDECLTYPE_FLOAT3 || pre.type[AS_POSITION] != D3DDECLTYPE_FLOAT4 ||
        world.offset[AS_POSITION] != 0 || pre.offset[AS_POSITION] != 0)
        return false;
    for (int slot = 0; slot < AS_COUNT; ++slot)
        if (slot != AS_POSITION && ((world.present >> slot) & 1) &&
            (world.offset[slot] < 12 || world.type[slot] != pre.type[slot] ||
             world.offset[slot] + 4 != pre.offset[slot]))
            return false;
    return true;
}

// Appends transformed vertices of `size` bytes in the widened layout: the position's fourth component (which
// the transformed arithmetic does not read) is 1.
void WidenVertices(const uint8_t* in, size_t count, UINT size, std::vector<uint8_t>* out) {
    const float one = 1.0f;
    const size_t at = out->size();
    out->resize(at + count * (size + 4));
    uint8_t* o = out->data() + at;
    for (size_t i = 0; i < count; ++i, in += size, o += size + 4) {
        std::memcpy(o, in, 12);
        std::memcpy(o + 12, &one, 4);
        std::memcpy(o + 16, in + 12, size - 12);
    }
}

} // namespace

bool Device::beginGLWork() {
    // Before the recording holds a call, GL work (a read-back of the last picture, an upload) goes first and
    // the frame stays recorded.
    if (recording() && !recorded_.empty())
        goLive();
    if (!makeCurrent())
        return false;
    submitBatch();
    collectGarbage();
    return true;
}

void Device::setBatching(bool on) {
    Guard guard(this);
    batching_ = on;
    touchState(SG_BINDINGS);
    if (!on)
        submitBatch();
}

void Device::makeRing(StreamRing* ring, GLenum target, size_t size) {
    ring->target = target;
    ring->size = size;
    glGenBuffers(1, &ring->buffer);
    glBindBuffer(target, ring->buffer);
    allocateRing(*ring);
}

void Device::allocateRing(StreamRing& ring) {
    if (!bufferStorage_) {
        glBufferData(ring.target, (GLsizeiptr)ring.size, nullptr, GL_STREAM_DRAW);
        return;
    }
    if (ring.fixed) {
        // Storage of fixed size: the old buffer goes (GL keeps it for the draws that read it) and a new one
        // comes, perhaps under the same name, which the vertex attributes must then be pointed at again.
        if (ring.mapped)
            glUnmapBuffer(ring.target);
        glDeleteBuffers(1, &ring.buffer);
        glGenBuffers(1, &ring.buffer);
        glBindBuffer(ring.target, ring.buffer);
        ring.mapped = nullptr;
        boundVertexBuffer_ = 0;
    }
    constexpr GLbitfield kAccess = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glBufferStorage(ring.target, (GLsizeiptr)ring.size, nullptr, kAccess);
    ring.fixed = true;
    ring.mapped = static_cast<uint8_t*>(glMapBufferRange(ring.target, 0, (GLsizeiptr)ring.size, kAccess));
}

void Device::dropRing(StreamRing* ring) {
    if (ring->mapped) {
        glBindBuffer(ring->target, ring->buffer);
        glUnmapBuffer(ring->target);
        ring->mapped = nullptr;
    }
    glDeleteBuffers(1, &ring->buffer);
    ring->buffer = 0;
    ring->fixed = false;
}

void Device::fenceFrame() {
    GLsync& fence = frameFences_[frame_ % kFrameFences];
    if (fence) {
        // kFrameFences frames ago: done long since, as a rule; waited for so an older frame never needs to
        // be.
        glClientWaitSync(fence, 0, 1000000000ull);
        glDeleteSync(fence);
    }
    fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Fences signal in order: the newest of the earlier frames found done vouches for those before it.
    for (uint64_t frame = frame_ - 1; frame > doneFrame_ && frame + kFrameFences > frame_; --frame) {
        GLsync earlier = frameFences_[frame % kFrameFences];
        if (earlier == nullptr)
            break;
        const GLenum state = glClientWaitSync(earlier, 0, 0);
        if (state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED) {
            doneFrame_ = frame;
            break;
        }
    }
    keepNamesAtHand();
    ++frame_;
}

bool Device::waitForFrame(uint64_t frame) {
    if (frame + kFrameFences < frame_ || frame <= doneFrame_)
        return true;
    GLsync fence = frameFences_[frame % kFrameFences];
    if (fence == nullptr)
        return false;
    const GLenum waited = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
    return waited == GL_ALREADY_SIGNALED || waited == GL_CONDITION_SATISFIED;
}

size_t Device::streamReserve(StreamRing& ring, size_t size, size_t alignment) {
    constexpr int kSegments = StreamRing::kSegments;
    constexpr size_t kLargestRing = 64u << 20;
    glBindBuffer(ring.target, ring.buffer);
    auto aligned = [&](size_t at) { return (at + alignment - 1) / alignment * alignment; };
    const size_t segment = ring.size / kSegments;
    size_t offset = aligned(ring.head);
    if (offset + size > (size_t)(ring.segment + 1) * segment) {
        const int next = (ring.segment + 1) % kSegments;
        const uint64_t last = ring.written[next];
        offset = aligned((size_t)next * segment);
        // Asking GL about a frame not yet known done makes a GL thread catch up first, which then does the
        // driver's work for the calls queued so far on this thread: a ring still short of its largest size
        // grows instead, until its segments outlast the frames GL is behind.
        const bool done = last == 0 || last <= doneFrame_ || last + kFrameFences < frame_;
        const bool grows = !done && ring.size < kLargestRing;
        if (last != frame_ && !grows && (done || waitForFrame(last)) &&
            offset + size <= (size_t)(next + 1) * segment) {
            ring.segment = next;
        } else {
            // New storage (the old one stays with the draws that read it), twice as large when one frame
            // filled the ring or GL was not known to be done with the segment.
            if ((last == frame_ || grows) && ring.size < kLargestRing)
                ring.size *= 2;
            while (size > ring.size / kSegments)
                ring.size *= 2;
            allocateRing(ring);
            std::fill(std::begin(ring.written), std::end(ring.written), 0);
            ring.segment = 0;
            offset = 0;
        }
    }
    ring.written[ring.segment] = frame_;
    ring.head = offset + size;
    return offset;
}

size_t Device::streamUpload(StreamRing& ring, const void* data, size_t size, size_t alignment) {
    const size_t offset = streamReserve(ring, size, alignment);
    if (ring.mapped) {
        std::memcpy(ring.mapped + offset, data, size);
        return offset;
    }
    void* mapped =
        glMapBufferRange(ring.target, (GLintptr)offset, (GLsizeiptr)size,
                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (mapped) {
        std::memcpy(mapped, data, size);
        glUnmapBuffer(ring.target);
    } else {
        glBufferSubData(ring.target, (GLintptr)offset, (GLsizeiptr)size, data);
    }
    return offset;
}

bool Device::stageTexels(const uint8_t* first, size_t rowBytes, size_t pitch, size_t rows, size_t* offset) {
    // The ring grows to what a frame's uploads need up to a limit; past it (pictures loaded by the hundred
    // in one frame) the pixels go from memory, as the wait is then small beside the copies. So do the rows
    // of a large picture (a screen's backdrop, a window's frame): staged, they would be copied twice, and a
    // ring grown to hold them costs four times their size in fresh storage that the software renderer zeroes
    // page by page, many times the wait it would save; such a picture is loaded once, not streamed.
    constexpr size_t kLargestRing = 16u << 20, kLargestStaged = 256u << 10, kAlignment = 16;
    static_assert(kLargestStaged <= kLargestRing / StreamRing::kSegments, "a staged upload fits a segment");
    StreamRing& ring = unpackRing_;
    const size_t size = rowBytes * rows;
    if (ring.buffer == 0 || size > kLargestStaged)
        return false;
    if (ring.size >= kLargestRing) {
        const size_t segment = ring.size / StreamRing::kSegments;
        const size_t head = (ring.head + kAlignment - 1) / kAlignment * kAlignment;
        const int next = (ring.segment + 1) % StreamRing::kSegments;
        const uint64_t last = ring.written[next];
        const bool free = last != frame_ && (last == 0 || last <= doneFrame_ || last + kFrameFences < frame_);
        if (head + size > (size_t)(ring.segment + 1) * segment && !free)
            return false;
    }
    *offset = streamReserve(ring, size, kAlignment);
    if (ring.mapped == nullptr) { // storage made anew without a mapping: GL ran out
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        return false;
    }
    uint8_t* to = ring.mapped + *offset;
    for (size_t row = 0; row < rows; ++row, to += rowBytes, first += pitch)
        std::memcpy(to, first, rowBytes);
    return true;
}

// The vertices of one draw in the ring; returns the first vertex to draw from with the attributes as bound.
GLint Device::uploadVertices(const VertexLayout& layout, const void* vertices, size_t bytes, UINT stride) {
    size_t offset = streamUpload(vertexRing_, vertices, bytes, stride);
    // Vertices land on a multiple of their stride, so the attribute pointers stay put and the draw starts at
    // a first vertex instead. llvmpipe re-derives its vertex fetch after a program change; restarting the
    // pointers there keeps `first` small, which it handles much faster.
    if (boundVertexBuffer_ == vertexRing_.buffer && boundStride_ == stride && offset >= boundVertexBase_ &&
        (offset - boundVertexBase_) % stride == 0 && std::memcmp(&layout, &boundLayout_, sizeof layout) == 0)
        return (GLint)((offset - boundVertexBase_) / stride);
    bindVertexLayout(layout, vertexRing_.buffer, offset, stride);
    return 0;
}

bool Device::joinsBatch(UINT stride, const VertexLayout& layout, bool mixes) const {
    // Sampler 0's states may differ: they go with stage 0's texture set.
    if (!batch_.open || !batching_ || override_ != nullptr || (dirty_ & ~DG_SAMPLERS) != 0 ||
        (samplerDirty_ & ~1u) != 0 || (stride != batch_.stride && !mixes))
        return false;
    // A vertex format changed since the batch began joins when it lays vertices out as the batch's does
    // (meshes of one kind each have a declaration of their own): the program and the attributes are
    // made from the layout alone.
    if (vertexFormatChanged_ && !mixes && std::memcmp(&layout, &batch_.layout, sizeof layout) != 0)
        return false;
    const int set = textureSetFor();
    if (set < 0)
        return false;
    // Uniforms changed since the batch's last draw join only when nothing but draw matrices changed. A draw
    // under other matrices or with another stage-0 texture than the last takes a slot of its own, when one
    // is free.
    const bool matricesChanged = uniformSerial_ != batch_.uniformSerial;
    if (matricesChanged &&
        uniformSerial_ - batch_.uniformSerial != drawMatrixSerial_ - batch_.drawMatrixSerial)
        return false;
    const bool kindChanged = layout.rhw != batch_.slots.back().pretransformed;
    if ((matricesChanged || set != batch_.slots.back().textureSet || kindChanged) &&
        batch_.slots.size() >= (size_t)drawSlotCapacity_)
        return false;
    // A texture filled since the batch began must reach GL before the next draw samples it.
    for (int i = 0; i < kFixedStages; ++i)
        if (key_.stages[i].textureKind != 0 && AsTextureBase(textures_[i])->contentDirty())
            return false;
    return true;
}

// Textures changed since the batch began join when they are the batch's own again (the same objects, and for
// the sampled stages the same GL names), or when only stage 0's texture or sampler states differ, the batch
// samples a 2D texture there and the new one is a 2D texture GL holds as it is: the program is the same, the
// texture and its sampler states one more set.
int Device::textureSetFor() const {
    const bool samplerChanged = (samplerDirty_ & 1u) != 0;
    if (!texturesChanged_ && !samplerChanged)
        return 0;
    if (texturesChanged_) {
        if (!std::equal(std::begin(textures_) + 1, std::end(textures_), std::begin(batch_.textures) + 1))
            return -1;
        for (int i = 1; i < kFixedStages; ++i)
            if (key_.stages[i].textureKind != 0 && AsTextureBase(textures_[i])->glName() != boundTextures_[i])
                return -1;
    }
    IDirect3DBaseTexture9* texture = textures_[0];
    if (texture == batch_.textures[0] && !samplerChanged)
        return key_.stages[0].textureKind == 0 || AsTextureBase(texture)->glName() == boundTextures_[0] ? 0
                                                                                                        : -1;
    if (key_.stages[0].textureKind != 1 || texture == nullptr || texture->GetType() != D3DRTYPE_TEXTURE)
        return -1;
    const TextureBase* base = AsTextureBase(texture);
    if (base->isRenderTarget() || base->glName() == 0 || base->contentDirty())
        return -1;
    const DWORD* states = state_.sampler[0];
    for (size_t set = 0; set < batch_.textureSets.size(); ++set) {
        const TextureSet& known = batch_.textureSets[set];
        if (known.texture == texture && known.name == base->glName() &&
            std::equal(states, states + kSamplerStates, known.sampler))
            return (int)set;
    }
    return batch_.textureSets.size() < (size_t)kTextureSets ? (int)batch_.textureSets.size() : -1;
}

bool Device::mixesWithBatch(UINT stride, const VertexLayout& layout) {
    if (!batch_.open || !batching_ || override_ != nullptr || drawSlotCapacity_ == 0 ||
        layout.rhw == batch_.layout.rhw || stride != layout.size || batch_.stride != batch_.layout.size)
        return false;
    const VertexLayout& world = layout.rhw ? batch_.layout : layout;
    const VertexLayout& pre = layout.rhw ? layout : batch_.layout;
    if (!WidensTo(world, pre))
        return false;
    // The draw's program under the state as it is now against the batch's: the same but for the position's
    // kind (so neither is lit nor clipped by a plane). Fog without a vertex or table mode fogs only
    // pre-transformed vertices, in the pixel stage both share: such draws do not mix.
    const std::vector<DWORD> lights = activeLights_;
    ProgramKey draw;
    buildKey(layout, &draw);
    activeLights_ = lights;
    if (draw.fogEnable && !draw.fogVertex && !draw.fogTable)
        return false;
    ProgramKey batch = key_;
    draw.rhw = batch.rhw = 0;
    return std::memcmp(&draw, &batch, sizeof draw) == 0;
}

Program* Device::bindSlotProgram(int textureSets, bool mixed) {
    ProgramKey key = key_;
    key.drawSlots = (uint8_t)drawSlotCapacity_;
    key.textureSets = (uint8_t)textureSets;
    if (mixed)
        key.rhw = 2;
    auto it = programs_.find(key);
    Program* program = it != programs_.end() ? it->second.get() : programFor(key);
    if (program == nullptr)
        return nullptr;
    if (boundProgram_ != program->id) {
        glUseProgram(program->id);
        boundProgram_ = program->id;
    }
    program->uniformSerial = ~0ull;
    uploadUniforms(*program);
    return program;
}

const D3DMATRIX& Device::currentWorldView() {
    if (worldViewSerial_ != uniformSerial_) {
        worldView_ = MultiplyMatrices(state_.world[0], state_.view);
        worldViewSerial_ = uniformSerial_;
    }
    return worldView_;
}

void Device::takeDrawMatrices(bool pretransformed) {
    DrawMatrices& slot = batch_.slots.emplace_back();
    slot.pretransformed = pretransformed;
    slot.world = state_.world[0];
    slot.worldView = currentWorldView();
    std::copy(state_.texture, state_.texture + kFixedStages, slot.texture);
}

bool Device::takeDrawSlot(bool pretransformed, bool mixes) {
    const int set = textureSetFor();
    const bool becomesMixed = mixes && !batch_.mixed;
    if (!becomesMixed && uniformSerial_ == batch_.uniformSerial && set == batch_.slots.back().textureSet &&
        pretransformed == batch_.slots.back().pretransformed)
        return true;
    if ((batch_.layout.present >> kDrawSlotLocation) & 1)
        return false;
    const bool newSet = set == (int)batch_.textureSets.size();
    if (batch_.slots.size() == 1 || (newSet && set == 1) || becomesMixed) {
        // The batch turns to a slot program now (one choosing among stage-0 textures from its second
        // texture on), while the device's other uniforms are still the batch's.
        if (!makeCurrent())
            return false;
        const GLuint bound = boundProgram_;
        Program* program = bindSlotProgram(newSet || batch_.textureSets.size() > 1 ? kTextureSets : 0,
                                           batch_.mixed || mixes);
        if (program == nullptr) {
            if (boundProgram_ != bound) { // the pending batch still draws with its own program
                glUseProgram(bound);
                boundProgram_ = bound;
            }
            return false;
        }
        batch_.slotProgram = program;
        if (batch_.slots.size() == 1)
            batch_.vertexSlots.assign(batch_.vertices, 0);
    }
    if (newSet) {
        TextureSet& added = batch_.textureSets.emplace_back();
        added.texture = textures_[0];
        added.name = AsTextureBase(textures_[0])->glName();
        std::copy(state_.sampler[0], state_.sampler[0] + kSamplerStates, added.sampler);
    }
    takeDrawMatrices(pretransformed);
    batch_.slots.back().textureSet = set;
    batch_.uniformSerial = uniformSerial_;
    batch_.drawMatrixSerial = drawMatrixSerial_;
    return true;
}

void Device::openBatch(UINT stride, const VertexLayout& layout) {
    batch_.open = true;
    batch_.stride = stride;
    batch_.layout = layout;
    batch_.uniformSerial = uniformSerial_;
    batch_.drawMatrixSerial = drawMatrixSerial_;
    std::copy(std::begin(textures_), std::end(textures_), std::begin(batch_.textures));
    TextureSet& first = batch_.textureSets.emplace_back();
    first.texture = textures_[0];
    first.name = boundTextures_[0];
    std::copy(state_.sampler[0], state_.sampler[0] + kSamplerStates, first.sampler);
    batch_.slotProgram = nullptr;
    batch_.mixed = false;
    takeDrawMatrices(layout.rhw);
}

void Device::appendToBatch(const PrimitiveRow& primitive, UINT count, const void* vertices, UINT vertexCount,
                           UINT stride, const void* indices, D3DFORMAT indexFormat, uint32_t indexBias) {
    if (batch_.draws == 0) {
        batch_.firstMode = primitive.mode;
        batch_.firstCount = primitive.vertices(count);
    }
    batch_.indexed = batch_.indexed || indices != nullptr || batch_.draws > 0;
    AppendTriangles(primitive.assembly, count, indices, indexFormat, batch_.vertices + indexBias,
                    &batch_.indices);
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    batch_.vertexBytes.insert(batch_.vertexBytes.end(), bytes, bytes + (size_t)vertexCount * stride);
    if (batch_.slots.size() > 1)
        batch_.vertexSlots.insert(batch_.vertexSlots.end(), vertexCount, (uint8_t)(batch_.slots.size() - 1));
    batch_.vertices += vertexCount;
    ++batch_.draws;
}

void Device::submitBatch() {
    if (!batch_.open)
        return;
    batch_.open = false;
    if (batch_.draws != 0 && makeCurrent()) {
        if (batch_.slots.size() > 1) {
            drawSlotted();
        } else {
            GLint first = uploadVertices(batch_.layout, batch_.vertexBytes.data(), batch_.vertexBytes.size(),
                                         batch_.stride);
            if (batch_.draws == 1 && !batch_.indexed) {
                glDrawArrays(batch_.firstMode, first, (GLsizei)batch_.firstCount);
            } else {
                size_t offset = streamUpload(indexRing_, batch_.indices.data(), batch_.indices.size() * 4, 4);
                glDrawElementsBaseVertex(GL_TRIANGLES, (GLsizei)batch_.indices.size(), GL_UNSIGNED_INT,
                                         reinterpret_cast<const void*>(offset), first);
            }
        }
        ++glDrawCount_;
    }
    batch_.draws = 0;
    batch_.vertices = 0;
    batch_.indexed = false;
    batch_.vertexBytes.clear();
    batch_.indices.clear();
    batch_.slots.clear();
    batch_.vertexSlots.clear();
    batch_.textureSets.clear();
    batch_.mixed = false;
}

// The batch through the variant of its program with draw slots (its other uniforms given when the batch took
// its second slot): the slots' matrices in arrays, each vertex's slot beside it.
void Device::drawSlotted() {
    Program& program = *batch_.slotProgram;
    if (boundProgram_ != program.id) {
        glUseProgram(program.id);
        boundProgram_ = program.id;
    }
    uploadSlotMatrices(program);
    // The stage-0 textures after the first, each on its unit with its sampler states: sampler 0's own object
    // holds the first set's (sampler states are sent to GL only after the batch went out).
    const int sets = (int)batch_.textureSets.size();
    const TextureSet& first = batch_.textureSets[0];
    for (int set = 1; set < sets; ++set) {
        const TextureSet& texture = batch_.textureSets[set];
        const int unit = kTextureSetUnit + set - 1;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, texture.name);
        boundTextures_[unit] = texture.name;
        GLuint sampler = samplers_[0];
        if (!std::equal(std::begin(texture.sampler), std::end(texture.sampler), first.sampler)) {
            sampler = setSamplers_[set];
            applySamplerStates(sampler, texture.sampler);
        }
        glBindSampler((GLuint)unit, sampler);
    }
    if (sets > 1)
        glActiveTexture(GL_TEXTURE0 + kUtilityUnit);
    size_t offset =
        streamUpload(vertexRing_, batch_.vertexBytes.data(), batch_.vertexBytes.size(), batch_.stride);
    bindVertexLayout(batch_.layout, vertexRing_.buffer, offset, batch_.stride);
    size_t slots = streamUpload(slotRing_, batch_.vertexSlots.data(), batch_.vertexSlots.size(), 1);
    glEnableVertexAttribArray(kDrawSlotLocation);
    glVertexAttribIPointer(kDrawSlotLocation, 1, GL_UNSIGNED_BYTE, 1, reinterpret_cast<const void*>(slots));
    size_t indices = streamUpload(indexRing_, batch_.indices.data(), batch_.indices.size() * 4, 4);
    glDrawElements(GL_TRIANGLES, (GLsizei)batch_.indices.size(), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(indices));
    glDisableVertexAttribArray(kDrawSlotLocation);
    for (int set = 1; set < sets; ++set)
        glBindSampler((GLuint)(kTextureSetUnit + set - 1), samplers_[kTextureSetUnit + set - 1]);
}

bool Device::indexedUpInRange(const void* indices, D3DFORMAT format, UINT count, UINT vertexCount) const {
    for (UINT k = 0; k < count; ++k)
        if (IndexAt(indices, format, k) >= vertexCount)
            return false;
    return true;
}

HRESULT Device::drawBatched(const PrimitiveRow& primitive, UINT count, const void* vertices, UINT vertexCount,
                            UINT stride, const void* indices, D3DFORMAT indexFormat, uint32_t indexBias,
                            const VertexLayout& layout) {
    const bool mixes = mixesWithBatch(stride, layout);
    // Joined to a batch of the other position kind, every vertex takes the pre-transformed layout's size.
    const size_t joinedStride = mixes ? std::max<size_t>(stride, batch_.stride) : stride;
    const size_t held = mixes ? (size_t)batch_.vertices * joinedStride : batch_.vertexBytes.size();
    if (joinsBatch(stride, layout, mixes) &&
        held + (size_t)vertexCount * joinedStride <= kMaxBatchVertexBytes &&
        takeDrawSlot(layout.rhw, mixes)) {
        if (mixes) {
            if (!batch_.layout.rhw) {
                std::vector<uint8_t> widened;
                widened.reserve(held);
                WidenVertices(batch_.vertexBytes.data(), batch_.vertices, batch_.stride, &widened);
                batch_.vertexBytes.swap(widened);
                batch_.layout = layout;
                batch_.stride = stride;
            }
            batch_.mixed = true;
            if (!layout.rhw) {
                mixedVertices_.clear();
                WidenVertices(static_cast<const uint8_t*>(vertices), vertexCount, stride, &mixedVertices_);
                vertices = mixedVertices_.data();
                stride = batch_.stride;
            }
        }
        appendToBatch(primitive, count, vertices, vertexCount, stride, indices, indexFormat, indexBias);
        ++drawCount_;
        return D3D_OK;
    }
    if (!beginGLWork())
        return D3DERR_DEVICELOST;
    if (!flush(layout))
        return D3DERR_INVALIDCALL;
    ++drawCount_;
    openBatch(stride, layout);
    appendToBatch(primitive, count, vertices, vertexCount, stride, indices, indexFormat, indexBias);
    if (!batching_)
        submitBatch();
    return D3D_OK;
}

HRESULT Device::drawUp(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride,
                       const void* indices, D3DFORMAT indexFormat, UINT vertexCount) {
    const PrimitiveRow* primitive = PrimitiveRowOf(type);
    if (primitive == nullptr || stride == 0)
        return D3DERR_INVALIDCALL;
    if (count == 0)
        return D3D_OK;
    VertexLayout layout;
    if (!currentLayout(&layout) || stride < layout.size)
        return D3DERR_INVALIDCALL;
    const UINT elements = primitive->vertices(count);
    if (indices && !indexedUpInRange(indices, indexFormat, elements, vertexCount))
        return D3DERR_INVALIDCALL;
    if (primitive->assembly != Assembly::None && override_ == nullptr)
        return drawBatched(*primitive, count, vertices, vertexCount, stride, indices, indexFormat, 0, layout);
    if (!beginGLWork())
        return D3DERR_DEVICELOST;
    if (!flush(layout))
        return D3DERR_INVALIDCALL;
    ++drawCount_;
    // Points, lines and effect passes go to GL by themselves.
    GLint first = uploadVertices(layout, vertices, (size_t)vertexCount * stride, stride);
    if (indices == nullptr) {
        glDrawArrays(primitive->mode, first, (GLsizei)elements);
    } else {
        UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
        size_t offset = streamUpload(indexRing_, indices, (size_t)elements * indexSize, indexSize);
        glDrawElementsBaseVertex(primitive->mode, (GLsizei)elements,
                                 indexFormat == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(offset), first);
    }
    ++glDrawCount_;
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
    Guard guard(this);
    if (data == nullptr)
        return D3DERR_INVALIDCALL;
    // The UP draw unbinds stream 0, as Direct3D does.
    const bool unbinds = stream0_ != nullptr;
    if (unbinds) {
        stream0_->Release();
        stream0_ = nullptr;
        stream0Offset_ = stream0Stride_ = 0;
    }
    const PrimitiveRow* primitive = PrimitiveRowOf(type);
    const UINT vertexCount = primitive ? primitive->vertices(count) : 0;
    if (watching()) {
        const size_t bytes = (size_t)vertexCount * stride;
        // The bindings' part of the state hash is made again only when this draw changed them.
        if (unbinds)
            touchState(SG_BINDINGS);
        const UpDraw up{type, count, data, vertexCount, stride, nullptr, D3DFMT_INDEX16};
        noteDraw(HashBytes(HashValues(0xD1, type, count, stride), data, bytes), false,
                 primitive ? &up : nullptr);
        if (recording()) {
            if (primitive == nullptr || stride == 0)
                return D3DERR_INVALIDCALL;
            auto vertices = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(data),
                                                                   static_cast<const uint8_t*>(data) + bytes);
            record([this, type, count, stride, vertices] {
                DrawPrimitiveUP(type, count, vertices->data(), stride);
            });
            return D3D_OK;
        }
    }
    return drawUp(type, count, data, stride, nullptr, D3DFMT_INDEX16, vertexCount);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                       const void* indices, D3DFORMAT indexFormat, const void* data,
                                       UINT stride) {
    Guard guard(this);
    if (data == nullptr || indices == nullptr ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    const bool unbinds = stream0_ != nullptr || indices_ != nullptr;
    if (stream0_) {
        stream0_->Release();
        stream0_ = nullptr;
        stream0Offset_ = stream0Stride_ = 0;
    }
    if (indices_) {
        indices_->Release();
        indices_ = nullptr;
    }
    if (watching()) {
        const PrimitiveRow* primitive = PrimitiveRowOf(type);
        const size_t indexBytes =
            (size_t)(primitive ? primitive->vertices(count) : 0) * (indexFormat == D3DFMT_INDEX32 ? 4 : 2);
        const size_t vertexBytes = (size_t)(minIndex + numVertices) * stride;
        if (unbinds)
            touchState(SG_BINDINGS);
        const UpDraw up{type, count, data, minIndex + numVertices, stride, indices, indexFormat};
        noteDraw(
            HashBytes(HashBytes(HashValues(0xD2, type, minIndex, numVertices, count, indexFormat, stride),
                                indices, indexBytes),
                      data, vertexBytes),
            false, primitive ? &up : nullptr);
        if (recording()) {
            if (primitive == nullptr || stride == 0)
                return D3DERR_INVALIDCALL;
            auto copy = std::make_shared<std::vector<uint8_t>>(
                static_cast<const uint8_t*>(indices), static_cast<const uint8_t*>(indices) + indexBytes);
            copy->insert(copy->end(), static_cast<const uint8_t*>(data),
                         static_cast<const uint8_t*>(data) + vertexBytes);
            record([this, type, minIndex, numVertices, count, indexFormat, stride, indexBytes, copy] {
                DrawIndexedPrimitiveUP(type, minIndex, numVertices, count, copy->data(), indexFormat,
                                       copy->data() + indexBytes, stride);
            });
            return D3D_OK;
        }
    }
    return drawUp(type, count, data, stride, indices, indexFormat, minIndex + numVertices);
}

bool Device::gatherBufferDraw(const PrimitiveRow& primitive, UINT count, UINT vbOffset, UINT stride,
                              IndexBuffer* ib, UINT indexOffsetBytes, INT baseVertex, UINT* vertexCount,
                              uint32_t* indexBias) {
    const UINT elements = primitive.vertices(count);
    if ((size_t)elements * 4 > kMaxGatheredVertexBytes)
        return false;
    int64_t first = 0;
    uint64_t n = elements;
    *indexBias = 0;
    if (ib) {
        const D3DFORMAT format = ib->format();
        gatherIndices_.resize((size_t)elements * (format == D3DFMT_INDEX32 ? 4 : 2));
        ib->data().read([&](const std::vector<uint8_t>& bytes) {
            std::memcpy(gatherIndices_.data(), bytes.data() + indexOffsetBytes, gatherIndices_.size());
        });
        uint32_t lo = 0, hi = 0;
        if (format == D3DFMT_INDEX32)
            IndexRange(reinterpret_cast<const uint32_t*>(gatherIndices_.data()), elements, &lo, &hi);
        else
            IndexRange(reinterpret_cast<const uint16_t*>(gatherIndices_.data()), elements, &lo, &hi);
        first = (int64_t)baseVertex + lo;
        n = (uint64_t)hi - lo + 1;
        *indexBias = 0u - lo;
    }
    const int64_t start = (int64_t)vbOffset + first * (int64_t)stride;
    const uint64_t size = n * stride;
    if (start < 0 || size > kMaxGatheredVertexBytes)
        return false;
    bool inside = false;
    stream0_->data().read([&](const std::vector<uint8_t>& bytes) {
        inside = (uint64_t)start + size <= bytes.size();
        if (inside)
            gatherVertices_.assign(bytes.begin() + start, bytes.begin() + start + (int64_t)size);
    });
    *vertexCount = (UINT)n;
    return inside;
}

HRESULT Device::drawBuffers(const PrimitiveRow& primitive, UINT count, UINT vbOffset, UINT stride,
                            IndexBuffer* ib, UINT indexOffsetBytes, INT baseVertex) {
    if (count == 0)
        return D3D_OK;
    VertexLayout layout;
    if (stride == 0 || !currentLayout(&layout) || stride < layout.size)
        return D3DERR_INVALIDCALL;
    // Triangles whose vertices lie in the buffers join the batches as UP draws do.
    UINT vertexCount = 0;
    uint32_t indexBias = 0;
    if (primitive.assembly != Assembly::None && override_ == nullptr && batching_ &&
        gatherBufferDraw(primitive, count, vbOffset, stride, ib, indexOffsetBytes, baseVertex, &vertexCount,
                         &indexBias))
        return drawBatched(primitive, count, gatherVertices_.data(), vertexCount, stride,
                           ib ? gatherIndices_.data() : nullptr, ib ? ib->format() : D3DFMT_INDEX16,
                           indexBias, layout);
    if (!beginGLWork())
        return D3DERR_DEVICELOST;
    if (!flush(layout))
        return D3DERR_INVALIDCALL;
    GLuint buffer = stream0_->data().bind(GL_ARRAY_BUFFER);
    bindVertexLayout(layout, buffer, vbOffset, stride);
    const UINT elements = primitive.vertices(count);
    if (ib == nullptr) {
        glDrawArrays(primitive.mode, 0, (GLsizei)elements);
    } else {
        ib->data().bind(GL_ELEMENT_ARRAY_BUFFER);
        glDrawElementsBaseVertex(primitive.mode, (GLsizei)elements,
                                 ib->format() == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>((size_t)indexOffsetBytes), baseVertex);
    }
    ++drawCount_;
    ++glDrawCount_;
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) {
    Guard guard(this);
    const PrimitiveRow* primitive = PrimitiveRowOf(type);
    if (stream0_ == nullptr || primitive == nullptr)
        return D3DERR_INVALIDCALL;
    UINT stride = stream0Stride_;
    size_t end = (size_t)stream0Offset_ + ((size_t)startVertex + primitive->vertices(count)) * stride;
    if (end > stream0_->data().bytes().size())
        return D3DERR_INVALIDCALL;
    if (watching()) {
        const BufferDraw draw{type, 0, startVertex, count, false};
        noteDraw(HashValues(0xD3, type, startVertex, count), true, nullptr, &draw);
        if (recording()) {
            record([this, type, startVertex, count] { DrawPrimitive(type, startVertex, count); });
            return D3D_OK;
        }
    }
    return drawBuffers(*primitive, count, stream0Offset_ + startVertex * stride, stride, nullptr, 0, 0);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                     UINT startIndex, UINT count) {
    Guard guard(this);
    const PrimitiveRow* primitive = PrimitiveRowOf(type);
    if (stream0_ == nullptr || indices_ == nullptr || primitive == nullptr)
        return D3DERR_INVALIDCALL;
    UINT indexSize = indices_->format() == D3DFMT_INDEX32 ? 4 : 2;
    if (((size_t)startIndex + primitive->vertices(count)) * indexSize > indices_->data().bytes().size())
        return D3DERR_INVALIDCALL;
    if (watching()) {
        const BufferDraw draw{type, baseVertex, startIndex, count, true};
        noteDraw(HashValues(0xD4, type, baseVertex, minIndex, numVertices, startIndex, count), true, nullptr,
                 &draw);
        if (recording()) {
            record([=, this] {
                DrawIndexedPrimitive(type, baseVertex, minIndex, numVertices, startIndex, count);
            });
            return D3D_OK;
        }
    }
    return drawBuffers(*primitive, count, stream0Offset_, stream0Stride_, indices_, startIndex * indexSize,
                       baseVertex);
}

bool Device::beginExternalGL(UINT* width, UINT* height) {
    mutex_.lock();
    if (!beginGLWork()) {
        mutex_.unlock();
        return false;
    }
    flushTargets();
    glViewport(0, 0, (GLsizei)targetWidth_, (GLsizei)targetHeight_);
    dirty_ |= DG_VIEWPORT;
    // What is drawn here is not known: the target takes a content never seen before.
    goLive();
    if (watching()) {
        noteCall(NewContentId());
        spoilDamage();
        noteWrite(AsSurface(renderTarget_), true, false, false, 0, false, true);
    }
    *width = targetWidth_;
    *height = targetHeight_;
    return true;
}

void Device::waitForGL() {
    Guard guard(this);
    if (makeCurrent())
        glFinish();
}

void Device::endExternalGL(bool touched) {
    if (touched)
        forgetGLBindings();
    mutex_.unlock();
}

} // namespace d3d9gl
