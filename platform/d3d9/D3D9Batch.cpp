// Draws: the UP draws gathered into batches of indexed triangles, the vertex and index stream rings, the
// buffer draws, and the start of every other piece of GL work (which first hands the pending batch to GL).
#include "platform/d3d9/D3D9Internal.h"

#include <algorithm>

namespace d3d9gl {

namespace {

// A batch goes out once it holds this much, so the rings stay small.
constexpr size_t kMaxBatchVertexBytes = 1u << 20;

uint32_t IndexAt(const void* indices, D3DFORMAT format, UINT k) {
    return format == D3DFMT_INDEX32 ? static_cast<const uint32_t*>(indices)[k]
                                    : static_cast<const uint16_t*>(indices)[k];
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
        for (UINT k = 0; k < primitives * 3; ++k)
            o[k] = vertex(k);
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

} // namespace

bool Device::beginGLWork() {
    if (!makeCurrent())
        return false;
    submitBatch();
    collectGarbage();
    return true;
}

void Device::setBatching(bool on) {
    Guard guard(this);
    batching_ = on;
    if (!on)
        submitBatch();
}

size_t Device::streamUpload(GLuint buffer, size_t* head, size_t* capacity, GLenum target, const void* data,
                            size_t size, size_t alignment) {
    glBindBuffer(target, buffer);
    *head = (*head + alignment - 1) / alignment * alignment;
    if (size > *capacity) {
        *capacity = std::max(size * 2, *capacity * 2);
        glBufferData(target, (GLsizeiptr)*capacity, nullptr, GL_STREAM_DRAW);
        *head = 0;
    } else if (*head + size > *capacity) {
        glBufferData(target, (GLsizeiptr)*capacity, nullptr, GL_STREAM_DRAW); // orphan the old storage
        *head = 0;
    }
    size_t offset = *head;
    void* mapped =
        glMapBufferRange(target, (GLintptr)offset, (GLsizeiptr)size,
                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (mapped) {
        std::memcpy(mapped, data, size);
        glUnmapBuffer(target);
    } else {
        glBufferSubData(target, (GLintptr)offset, (GLsizeiptr)size, data);
    }
    *head = offset + size;
    return offset;
}

// The vertices of one draw in the ring; returns the first vertex to draw from with the attributes as bound.
GLint Device::uploadVertices(const VertexLayout& layout, const void* vertices, size_t bytes, UINT stride) {
    size_t offset =
        streamUpload(streamVbo_, &streamVboHead_, &streamVboSize_, GL_ARRAY_BUFFER, vertices, bytes, stride);
    // Vertices land on a multiple of their stride, so the attribute pointers stay put and the draw starts at
    // a first vertex instead. llvmpipe re-derives its vertex fetch after a program change; restarting the
    // pointers there keeps `first` small, which it handles much faster.
    if (boundVertexBuffer_ == streamVbo_ && boundStride_ == stride && offset >= boundVertexBase_ &&
        std::memcmp(&layout, &boundLayout_, sizeof layout) == 0)
        return (GLint)((offset - boundVertexBase_) / stride);
    bindVertexLayout(layout, streamVbo_, offset, stride);
    return 0;
}

bool Device::joinsBatch(UINT stride, const VertexLayout& layout) const {
    if (!batch_.open || !batching_ || override_ != nullptr || dirty_ != 0 || samplerDirty_ != 0 ||
        uniformSerial_ != batch_.uniformSerial || stride != batch_.stride)
        return false;
    // Textures and vertex formats changed since the batch began join only when they are the batch's own again: the same objects,
    // and for the sampled stages the same GL names (a texture made at a released one's address has another).
    if (vertexFormatChanged_ && (fvf_ != batch_.fvf || decl_ != batch_.decl ||
                                 std::memcmp(&layout, &batch_.layout, sizeof layout) != 0))
        return false;
    if (texturesChanged_) {
        if (!std::equal(std::begin(textures_), std::end(textures_), std::begin(batch_.textures)))
            return false;
        for (int i = 0; i < kFixedStages; ++i)
            if (key_.stages[i].textureKind != 0 && AsTextureBase(textures_[i])->glName() != boundTextures_[i])
                return false;
    }
    // A texture filled since the batch began must reach GL before the next draw samples it.
    for (int i = 0; i < kFixedStages; ++i)
        if (key_.stages[i].textureKind != 0 && AsTextureBase(textures_[i])->contentDirty())
            return false;
    return true;
}

void Device::appendToBatch(const PrimitiveRow& primitive, UINT count, const void* vertices, UINT vertexCount,
                           UINT stride, const void* indices, D3DFORMAT indexFormat) {
    if (batch_.draws == 0) {
        batch_.firstMode = primitive.mode;
        batch_.firstCount = primitive.vertices(count);
    }
    batch_.indexed = batch_.indexed || indices != nullptr || batch_.draws > 0;
    AppendTriangles(primitive.assembly, count, indices, indexFormat, batch_.vertices, &batch_.indices);
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    batch_.vertexBytes.insert(batch_.vertexBytes.end(), bytes, bytes + (size_t)vertexCount * stride);
    batch_.vertices += vertexCount;
    ++batch_.draws;
}

void Device::submitBatch() {
    if (!batch_.open)
        return;
    batch_.open = false;
    if (batch_.draws == 0 || !makeCurrent())
        return;
    GLint first =
        uploadVertices(batch_.layout, batch_.vertexBytes.data(), batch_.vertexBytes.size(), batch_.stride);
    if (batch_.draws == 1 && !batch_.indexed) {
        glDrawArrays(batch_.firstMode, first, (GLsizei)batch_.firstCount);
    } else {
        size_t offset = streamUpload(streamIbo_, &streamIboHead_, &streamIboSize_, GL_ELEMENT_ARRAY_BUFFER,
                                     batch_.indices.data(), batch_.indices.size() * 4, 4);
        glDrawElementsBaseVertex(GL_TRIANGLES, (GLsizei)batch_.indices.size(), GL_UNSIGNED_INT,
                                 reinterpret_cast<const void*>(offset), first);
    }
    ++glDrawCount_;
    batch_.draws = 0;
    batch_.vertices = 0;
    batch_.indexed = false;
    batch_.vertexBytes.clear();
    batch_.indices.clear();
}

bool Device::indexedUpInRange(const void* indices, D3DFORMAT format, UINT count, UINT vertexCount) const {
    for (UINT k = 0; k < count; ++k)
        if (IndexAt(indices, format, k) >= vertexCount)
            return false;
    return true;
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
    const bool batchable = primitive->assembly != Assembly::None;
    if (batchable && joinsBatch(stride, layout)) {
        if (batch_.vertexBytes.size() + (size_t)vertexCount * stride > kMaxBatchVertexBytes) {
            submitBatch();
            batch_.open = true;
        }
        appendToBatch(*primitive, count, vertices, vertexCount, stride, indices, indexFormat);
        ++drawCount_;
        return D3D_OK;
    }
    if (!beginGLWork())
        return D3DERR_DEVICELOST;
    if (!flush(layout))
        return D3DERR_INVALIDCALL;
    ++drawCount_;
    if (batchable && override_ == nullptr) {
        batch_.open = true;
        batch_.stride = stride;
        batch_.layout = layout;
        batch_.uniformSerial = uniformSerial_;
        std::copy(std::begin(textures_), std::end(textures_), std::begin(batch_.textures));
        batch_.fvf = fvf_;
        batch_.decl = decl_;
        appendToBatch(*primitive, count, vertices, vertexCount, stride, indices, indexFormat);
        if (!batching_)
            submitBatch();
        return D3D_OK;
    }
    // Points, lines and effect passes go to GL by themselves.
    GLint first = uploadVertices(layout, vertices, (size_t)vertexCount * stride, stride);
    if (indices == nullptr) {
        glDrawArrays(primitive->mode, first, (GLsizei)elements);
    } else {
        UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
        size_t offset = streamUpload(streamIbo_, &streamIboHead_, &streamIboSize_, GL_ELEMENT_ARRAY_BUFFER,
                                     indices, (size_t)elements * indexSize, indexSize);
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
    if (stream0_) {
        stream0_->Release();
        stream0_ = nullptr;
        stream0Offset_ = stream0Stride_ = 0;
    }
    const PrimitiveRow* primitive = PrimitiveRowOf(type);
    return drawUp(type, count, data, stride, nullptr, D3DFMT_INDEX16,
                  primitive ? primitive->vertices(count) : 0);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                       const void* indices, D3DFORMAT indexFormat, const void* data,
                                       UINT stride) {
    Guard guard(this);
    if (data == nullptr || indices == nullptr ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    if (stream0_) {
        stream0_->Release();
        stream0_ = nullptr;
        stream0Offset_ = stream0Stride_ = 0;
    }
    if (indices_) {
        indices_->Release();
        indices_ = nullptr;
    }
    return drawUp(type, count, data, stride, indices, indexFormat, minIndex + numVertices);
}

HRESULT Device::drawBuffers(const PrimitiveRow& primitive, UINT count, UINT vbOffset, UINT stride,
                            IndexBuffer* ib, UINT indexOffsetBytes, INT baseVertex) {
    if (count == 0)
        return D3D_OK;
    VertexLayout layout;
    if (stride == 0 || !currentLayout(&layout) || stride < layout.size)
        return D3DERR_INVALIDCALL;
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
    return drawBuffers(*primitive, count, stream0Offset_ + startVertex * stride, stride, nullptr, 0, 0);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT, UINT startIndex,
                                     UINT count) {
    Guard guard(this);
    const PrimitiveRow* primitive = PrimitiveRowOf(type);
    if (stream0_ == nullptr || indices_ == nullptr || primitive == nullptr)
        return D3DERR_INVALIDCALL;
    UINT indexSize = indices_->format() == D3DFMT_INDEX32 ? 4 : 2;
    if (((size_t)startIndex + primitive->vertices(count)) * indexSize > indices_->data().bytes().size())
        return D3DERR_INVALIDCALL;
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
    *width = targetWidth_;
    *height = targetHeight_;
    return true;
}

void Device::endExternalGL(bool touched) {
    if (touched)
        forgetGLBindings();
    mutex_.unlock();
}

} // namespace d3d9gl
