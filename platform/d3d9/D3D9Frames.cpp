// Unchanged frames: the fingerprint of each frame, the recording of a frame expected to be the last one
// again, and its play-back or its drop at Present.
#include "platform/d3d9/D3D9Internal.h"

#include <algorithm>

namespace d3d9gl {

uint64_t NewContentId() {
    static std::atomic<uint64_t> last{0};
    return MixHash(0x5EED, last.fetch_add(1, std::memory_order_relaxed) + 1);
}

// Four lanes of eight bytes at a time, then the rest, folded with the length.
uint64_t HashBytes(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t lanes[4] = {h, h ^ 0x243F6A8885A308D3ull, h ^ 0x13198A2E03707344ull, h ^ 0xA4093822299F31D0ull};
    size_t i = 0;
    for (; i + 32 <= size; i += 32)
        for (int lane = 0; lane < 4; ++lane) {
            uint64_t word;
            std::memcpy(&word, p + i + lane * 8, 8);
            lanes[lane] = std::rotl((lanes[lane] ^ word) * 0x9E3779B97F4A7C15ull, 31);
        }
    uint64_t tail[4] = {};
    std::memcpy(tail, p + i, size - i);
    h = MixHash(lanes[0], size);
    for (int lane = 0; lane < 4; ++lane)
        h = MixHash(MixHash(h, lanes[lane]), tail[lane]);
    return h;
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

void Device::noteDraw(uint64_t callHash, bool buffers) {
    noteCall(callHash);
    for (IDirect3DBaseTexture9* texture : textures_)
        if (texture)
            noteRead(AsTextureBase(texture)->frameContent);
    if (buffers) {
        if (stream0_)
            noteRead(stream0_->data().frameContent);
        if (indices_)
            noteRead(indices_->data().frameContent);
    }
    // GL writes depth only with the depth test on, and stencil only with the stencil test on.
    const DWORD* rs = state_.render;
    noteWrite(AsSurface(renderTarget_), true, false, false, 0, false, override_ != nullptr);
    if (depthStencil_)
        noteWrite(AsSurface(depthStencil_), false,
                  rs[D3DRS_ZENABLE] != D3DZB_FALSE && rs[D3DRS_ZWRITEENABLE] != 0,
                  rs[D3DRS_STENCILENABLE] != 0, 0, false, override_ != nullptr);
}

void Device::noteWrite(Surface* surface, bool color, bool depth, bool stencil, uint64_t whole, bool covers,
                       bool unknown) {
    if (surface == nullptr || !(color || depth || stencil))
        return;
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
    if (color || depth)
        next(c.content);
    if (stencil)
        next(c.stencil);
    if (recording())
        c.recorded.store(recordingId_, std::memory_order_relaxed);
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
    start.reset();
    replaying_ = true;
    for (auto& call : calls)
        call();
    replaying_ = false;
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
