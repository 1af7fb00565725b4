// The device: lifetime, reset and present, device queries, the cursor hand-off and resource creation.
#include "platform/d3d9/D3D9Internal.h"
#include "platform/win32/startupmarks.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <unistd.h>

namespace d3d9gl {

namespace {

void Identity(D3DMATRIX* m) {
    std::memset(m, 0, sizeof *m);
    m->_11 = m->_22 = m->_33 = m->_44 = 1.0f;
}

} // namespace

namespace {

// Start-up is measured to the first frame shown in a window: when VELMORRA_FIRST_FRAME_FD names a descriptor
// (the start-up benchmark's pipe), one byte is written to it then, once per process.
void AnnounceFirstFrame() {
    static std::atomic<bool> announced{false};
    if (announced.exchange(true))
        return;
    const char* fd = std::getenv("VELMORRA_FIRST_FRAME_FD");
    if (fd == nullptr || *fd == '\0')
        return;
    char* end = nullptr;
    long number = std::strtol(fd, &end, 10);
    if (*end != '\0' || number < 0 || number > 65535)
        return;
    glFinish();
    platform::StartupMark("first-frame");
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write((int)number, &byte, 1);
}

} // namespace

Device* AsDevice(IDirect3DDevice9* device) {
    return dynamic_cast<Device*>(device);
}

Device::Device(Direct3D* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior)
    : d3d_(d3d), adapter_(adapter), type_(type), focus_(focus), behavior_(behavior),
      garbage_(std::make_shared<GLGarbage>()), multithreaded_((behavior & D3DCREATE_MULTITHREADED) != 0) {
    d3d_->AddRef();
    std::memset(&state_, 0, sizeof state_);
    // The thread that makes the device is the one that draws with it.
    mutex_.setFastThread(std::this_thread::get_id());
}

bool Device::onDeviceThread() const {
    return std::this_thread::get_id() == deviceThread_;
}

bool Device::makeCurrent() {
    if (!context_)
        return false;
    return context_->MakeCurrent();
}

HRESULT Device::Init(D3DPRESENT_PARAMETERS* parameters, std::unique_ptr<platform::gl::GLContext> context) {
    context_ = std::move(context);
    deviceThread_ = std::this_thread::get_id();
    if (!makeCurrent())
        return D3DERR_NOTAVAILABLE;
    // A window's context is SDL's; headless contexts serve tests, whose frames nobody waits for.
    if (context_->HasWindow())
        BindGLEntryPoints(SDL_GL_GetProcAddress);
    RememberRendererStrings();
    SynthesiseCaps(&caps_, adapter_, type_);

    pp_ = *parameters;
    if (pp_.BackBufferWidth == 0 || pp_.BackBufferHeight == 0) {
        int w = 0, h = 0;
        context_->GetDrawableSize(&w, &h);
        pp_.BackBufferWidth = w > 0 ? (UINT)w : 640;
        pp_.BackBufferHeight = h > 0 ? (UINT)h : 480;
    }
    if (pp_.BackBufferFormat == D3DFMT_UNKNOWN)
        pp_.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (pp_.BackBufferCount == 0)
        pp_.BackBufferCount = 1;
    const FormatInfo* format = FindFormat(pp_.BackBufferFormat);
    if (format == nullptr || (!(format->caps & FC_DISPLAY) && !(format->caps & FC_RENDERTARGET)))
        return D3DERR_NOTAVAILABLE;
    *parameters = pp_;

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenFramebuffers(1, &framebuffer_);
    glGenFramebuffers(1, &blitFramebuffer_);
    textureStorage_ = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
    bufferStorage_ = epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_buffer_storage");
    // The rings start small and grow to what a frame uploads: the software renderer clears every byte of new
    // storage, page by page, and a 2D screen uploads a few kilobytes a frame.
    makeRing(&vertexRing_, GL_ARRAY_BUFFER, 1u << 20);
    makeRing(&indexRing_, GL_ELEMENT_ARRAY_BUFFER, 256u << 10);
    makeRing(&slotRing_, GL_ARRAY_BUFFER, 64u << 10);
    if (bufferStorage_) {
        // Each of its segments holds the largest upload staged (stageTexels: 256 KiB, a glyph sheet's): grown
        // in the first frame, the new storage's mapping would make it wait for the driver's thread and run the
        // queued draws on this one.
        makeRing(&unpackRing_, GL_PIXEL_UNPACK_BUFFER, StreamRing::kSegments * (256u << 10));
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    // The slots of a batch are one uniform block of up to kMaxDrawSlotBytes a slot; every GL 3.3 takes blocks
    // of 16 KiB.
    GLint attributes = 0, blockSize = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &blockSize);
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &uniformAlignment_);
    drawSlotCapacity_ = attributes <= kDrawSlotLocation                      ? 0
                        : blockSize >= kMaxDrawSlots * kMaxDrawSlotBytes     ? kMaxDrawSlots
                        : blockSize >= kMaxDrawSlots / 2 * kMaxDrawSlotBytes ? kMaxDrawSlots / 2
                                                                             : 0;
    glGenSamplers(kSamplers, samplers_);
    glGenSamplers(kTextureSets, setSamplers_);
    anisotropy_ = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                  epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    // Asked once: each look at the extensions makes the GL thread catch up with what is queued.
    if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info"))
        videoMemoryQuery_ = GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX;
    else if (epoxy_has_gl_extension("GL_ATI_meminfo"))
        videoMemoryQuery_ = GL_TEXTURE_FREE_MEMORY_ATI;
    indexedTextureSets_ = IndexesSamplersPerTriangle();
    forgetGLBindings();
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    createSizeDependent();
    resetStateToDefaults();
    precompileCommonPrograms();
    warmDriverPrograms();
    applySwapInterval();
    Clear(0, nullptr, D3DCLEAR_TARGET | (autoDepth_ ? D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL : 0), 0, 1.0f, 0);
    beginFrame(NewContentId(), false);
    return D3D_OK;
}

namespace {

// Names asked for at a time during a frame, and kept at hand after each Present.
constexpr size_t kNamesAsked = 64, kNamesKept = 256;

void TopUpNames(std::vector<GLuint>& spare, size_t count, void (*generate)(GLsizei, GLuint*)) {
    if (spare.size() >= count)
        return;
    const size_t had = spare.size();
    spare.resize(count);
    generate((GLsizei)(count - had), spare.data() + had);
}

GLuint TakeName(std::vector<GLuint>& spare, void (*generate)(GLsizei, GLuint*)) {
    if (spare.empty())
        TopUpNames(spare, kNamesAsked, generate);
    const GLuint name = spare.back();
    spare.pop_back();
    return name;
}

void GenerateTextures(GLsizei n, GLuint* names) {
    glGenTextures(n, names);
}

void GenerateBuffers(GLsizei n, GLuint* names) {
    glGenBuffers(n, names);
}

} // namespace

GLuint Device::newTextureName() {
    return TakeName(spareTextureNames_, GenerateTextures);
}

GLuint Device::newBufferName() {
    return TakeName(spareBufferNames_, GenerateBuffers);
}

void Device::keepSpareTargets() {
    if (garbage_->targets.empty())
        return;
    // Kept while they fit, the oldest going first; the rest are deleted with the garbage.
    spareTargets_.insert(spareTargets_.end(), garbage_->targets.begin(), garbage_->targets.end());
    garbage_->targets.clear();
    size_t bytes = 0;
    for (const SpareTarget& target : spareTargets_)
        bytes += target.bytes;
    size_t dropped = 0;
    for (; bytes > kSpareTargetBytes; ++dropped) {
        bytes -= spareTargets_[dropped].bytes;
        garbage_->textures.push_back(spareTargets_[dropped].name);
    }
    spareTargets_.erase(spareTargets_.begin(), spareTargets_.begin() + (ptrdiff_t)dropped);
}

GLuint Device::takeSpareTarget(const SpareTarget& wanted) {
    {
        std::lock_guard<std::mutex> lock(garbage_->mutex);
        keepSpareTargets();
    }
    for (auto it = spareTargets_.rbegin(); it != spareTargets_.rend(); ++it)
        if (it->format == wanted.format && it->width == wanted.width && it->height == wanted.height &&
            it->levels == wanted.levels) {
            const GLuint name = it->name;
            spareTargets_.erase(std::next(it).base());
            return name;
        }
    return 0;
}

void Device::keepNamesAtHand() {
    TopUpNames(spareTextureNames_, kNamesKept, GenerateTextures);
    TopUpNames(spareBufferNames_, kNamesKept, GenerateBuffers);
}

void Device::applySwapInterval() {
    const bool wait = pp_.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
    const bool taken = context_->SetSwapInterval(wait ? 1 : 0);
    if (wait && !taken && context_->HasWindow())
        Log("the display does not wait for the vertical blank: presents return at once");
    presentWaits_ = wait && taken;
}

// The 2D quads of the program are drawn from the first frame on: untextured; textured as the stage's defaults
// combine (the texture's colour times the current one, its alpha); text from A8 glyphs (a constant colour
// times the current one, the glyph's coverage as alpha); and pictures and sprites tinted by their vertex
// colour, also as a batch of draws under different matrices and textures. Building their programs now, before
// anything is queued for the driver, keeps the first frame from stopping to build them: each build waits for
// the driver's thread to run all that was queued before it and runs the rest on this thread.
void Device::precompileCommonPrograms() {
    VertexLayout layout;
    LayoutFromFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, &layout);
    ProgramKey untextured;
    buildKey(layout, &untextured); // no texture is bound yet: stage 0 passes the current colour on
    programFor(untextured);
    // Stage 0 as the defaults leave it but for the arguments given, sampling a 2D texture.
    const auto textured = [&](uint8_t colorArg1, uint8_t colorArg2, uint8_t alphaOp, uint8_t alphaArg2) {
        ProgramKey key = untextured;
        StageKey& stage = key.stages[0];
        stage = StageKey{};
        stage.colorOp = D3DTOP_MODULATE;
        stage.colorArg0 = stage.alphaArg0 = stage.resultArg = D3DTA_CURRENT;
        stage.colorArg1 = colorArg1;
        stage.colorArg2 = colorArg2;
        stage.alphaOp = alphaOp;
        stage.alphaArg1 = D3DTA_TEXTURE;
        stage.alphaArg2 = alphaArg2;
        stage.textureKind = 1;
        return key;
    };
    programFor(textured(D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT));
    programFor(textured(D3DTA_CONSTANT, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT));
    ProgramKey tinted = textured(D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_DIFFUSE);
    programFor(tinted);
    if (drawSlotCapacity_ > 0) {
        tinted.drawSlots = (uint8_t)drawSlotCapacity_;
        tinted.textureSets = (uint8_t)kTextureSets;
        programFor(tinted);
    }
    makeCopyProgram();
    keyProgram_ = nullptr;
    boundProgram_ = 0;
    glUseProgram(0);
}

// The software renderer builds machine code for a program's triangle set-up and pixel work at the first draw
// with each state, on the GL thread. A copy of the back buffer to the window with all four corners at one
// point draws no pixel but makes it build the code every present's copy runs, while the game's thread goes on
// with its start (the glFlush hands it over at once); the first present then finds that code built. Headless
// contexts serve tests and tools, whose first frames nobody waits for.
void Device::warmDriverPrograms() {
    if (!context_->HasWindow())
        return;
    int w = 0, h = 0;
    context_->GetDrawableSize(&w, &h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const bool sameSize = w == (int)pp_.BackBufferWidth && h == (int)pp_.BackBufferHeight;
    const float nowhere[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    drawCopy(backBufferTexture_, pp_.BackBufferWidth, pp_.BackBufferHeight,
             RECT{0, 0, (LONG)pp_.BackBufferWidth, (LONG)pp_.BackBufferHeight}, nowhere, w, h, !sameSize);
    // The copy leaves the device's bindings as they were and its state to be sent again.
    boundProgram_ = 0;
    glUseProgram(0);
    glFlush();
}

Device::~Device() {
    Guard guard(this);
    dropRecording();
    written_.clear();
    bool current = makeCurrent();
    for (auto*& texture : textures_)
        if (texture) {
            texture->Release();
            texture = nullptr;
        }
    if (stream0_)
        stream0_->Release();
    if (indices_)
        indices_->Release();
    if (decl_)
        decl_->Release();
    if (renderTarget_)
        renderTarget_->Release();
    if (depthStencil_)
        depthStencil_->Release();
    releaseSizeDependent();
    if (current) {
        collectGarbage();
        for (const SpareTarget& target : spareTargets_)
            glDeleteTextures(1, &target.name);
        for (auto& entry : programs_)
            glDeleteProgram(entry.second->id);
        glDeleteSamplers(kSamplers, samplers_);
        glDeleteSamplers(kTextureSets, setSamplers_);
        if (copyProgram_ != 0) {
            glDeleteProgram(copyProgram_);
            glDeleteSamplers(1, &copySampler_);
        }
        dropRing(&vertexRing_);
        dropRing(&indexRing_);
        dropRing(&slotRing_);
        if (unpackRing_.buffer != 0)
            dropRing(&unpackRing_);
        for (GLsync fence : frameFences_)
            if (fence)
                glDeleteSync(fence);
        glDeleteTextures((GLsizei)spareTextureNames_.size(), spareTextureNames_.data());
        glDeleteBuffers((GLsizei)spareBufferNames_.size(), spareBufferNames_.data());
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteFramebuffers(1, &blitFramebuffer_);
        glDeleteVertexArrays(1, &vao_);
    }
    {
        std::lock_guard<std::mutex> garbageLock(garbage_->mutex);
        garbage_->contextAlive = false;
    }
    context_.reset();
    d3d_->Release();
}

void Device::collectGarbage() {
    std::lock_guard<std::mutex> lock(garbage_->mutex);
    keepSpareTargets();
    if (!garbage_->textures.empty()) {
        glDeleteTextures((GLsizei)garbage_->textures.size(), garbage_->textures.data());
        // A deleted name may be handed out again for another texture: nothing counts as bound any more.
        std::fill(std::begin(boundTextures_), std::end(boundTextures_), 0u);
    }
    if (!garbage_->buffers.empty()) {
        glDeleteBuffers((GLsizei)garbage_->buffers.size(), garbage_->buffers.data());
        boundVertexBuffer_ = 0; // a deleted buffer leaves the attributes; a reused name must be bound again
    }
    if (!garbage_->renderbuffers.empty())
        glDeleteRenderbuffers((GLsizei)garbage_->renderbuffers.size(), garbage_->renderbuffers.data());
    for (GLuint program : garbage_->programs) {
        if (program == boundProgram_)
            boundProgram_ = 0;
        glDeleteProgram(program);
    }
    garbage_->programs.clear();
    garbage_->textures.clear();
    garbage_->buffers.clear();
    garbage_->renderbuffers.clear();
}

void Device::createSizeDependent() {
    glGenTextures(1, &backBufferTexture_);
    glBindTexture(GL_TEXTURE_2D, backBufferTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)pp_.BackBufferWidth, (GLsizei)pp_.BackBufferHeight, 0,
                 GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    D3DSURFACE_DESC desc{};
    desc.Format = pp_.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = pp_.MultiSampleType;
    desc.MultiSampleQuality = pp_.MultiSampleQuality;
    desc.Width = pp_.BackBufferWidth;
    desc.Height = pp_.BackBufferHeight;
    backBuffer_ = std::make_unique<Surface>(this, Surface::Kind::BackBuffer, desc, nullptr, 0, 0);
    backBuffer_->setOwnedByDevice();
    backBuffer_->setBackBufferTexture(backBufferTexture_, desc.Width, desc.Height);
    if (pp_.EnableAutoDepthStencil) {
        // One depth-stencil buffer whatever was asked for: the stencil users need the bits (reported D24S8).
        desc.Format = D3DFMT_D24S8;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        autoDepth_ = std::make_unique<Surface>(this, Surface::Kind::DepthStencil, desc, nullptr, 0, 0);
        autoDepth_->setOwnedByDevice();
        autoDepth_->glObject();
    }
}

void Device::releaseSizeDependent() {
    if (backBuffer_) {
        backBuffer_->setBackBufferTexture(0, 0, 0);
        backBuffer_.reset();
    }
    autoDepth_.reset();
    // Default-pool storage goes with a reset, kept or not.
    for (const SpareTarget& target : spareTargets_)
        garbage_->AddTexture(target.name);
    spareTargets_.clear();
    garbage_->AddTexture(backBufferTexture_);
    backBufferTexture_ = 0;
    boundColor_ = boundDepth_ = nullptr;
}

void Device::resetStateToDefaults() {
    std::memset(state_.render, 0, sizeof state_.render);
    for (DWORD s = 0; s < kRenderStates; ++s)
        if (const StateRow* row = RenderStateRow(s))
            state_.render[s] = row->defaultValue;
    state_.render[D3DRS_ZENABLE] = pp_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    renderStamp_ = NewRenderStateStamp();
    for (DWORD stage = 0; stage < kStages; ++stage)
        for (DWORD t = 0; t < kStageStates; ++t)
            state_.stage[stage][t] = StageStateDefault(stage, t);
    for (DWORD sampler = 0; sampler < kSamplers; ++sampler)
        for (DWORD t = 0; t < kSamplerStates; ++t) {
            const StateRow* row = SamplerStateRow(t);
            state_.sampler[sampler][t] = row ? row->defaultValue : 0;
        }
    Identity(&state_.view);
    Identity(&state_.projection);
    for (auto& m : state_.texture)
        Identity(&m);
    for (auto& m : state_.world)
        Identity(&m);
    state_.viewport = {0, 0, pp_.BackBufferWidth, pp_.BackBufferHeight, 0.0f, 1.0f};
    state_.scissor = {0, 0, (LONG)pp_.BackBufferWidth, (LONG)pp_.BackBufferHeight};
    std::memset(&state_.material, 0, sizeof state_.material);
    std::memset(state_.clipPlanes, 0, sizeof state_.clipPlanes);
    touchState(SG_ALL);
    lights_.clear();
    for (auto*& texture : textures_)
        if (texture) {
            texture->Release();
            texture = nullptr;
        }
    if (stream0_) {
        stream0_->Release();
        stream0_ = nullptr;
    }
    if (indices_) {
        indices_->Release();
        indices_ = nullptr;
    }
    if (decl_) {
        decl_->Release();
        decl_ = nullptr;
    }
    fvf_ = 0;
    if (renderTarget_)
        renderTarget_->Release();
    renderTarget_ = backBuffer_.get();
    renderTarget_->AddRef();
    if (depthStencil_)
        depthStencil_->Release();
    depthStencil_ = autoDepth_.get();
    if (depthStencil_)
        depthStencil_->AddRef();
    knownDepthStencil_ = {};
    dirty_ = DG_ALL;
    ++uniformSerial_;
}

// ---- Device and presentation
// ----------------------------------------------------------------------------------

HRESULT Device::TestCooperativeLevel() {
    Guard guard(this);
    return forcedLost_ ? D3DERR_DEVICELOST : D3D_OK;
}

HRESULT Device::CheckDeviceState(HWND) {
    Guard guard(this);
    return forcedLost_ ? D3DERR_DEVICELOST : D3D_OK;
}

UINT Device::GetAvailableTextureMem() {
    Guard guard(this);
    DWORD64 total = 0, available = 0;
    if (SUCCEEDED(D3D9GetVideoMemory(this, &total, &available)))
        return (UINT)std::min<DWORD64>(available & ~0xFFFFFull, 0xFFF00000ull);
    return 0;
}

HRESULT Device::GetDirect3D(IDirect3D9** d3d) {
    if (d3d == nullptr)
        return D3DERR_INVALIDCALL;
    d3d_->AddRef();
    *d3d = d3d_;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
    if (caps == nullptr)
        return D3DERR_INVALIDCALL;
    *caps = caps_;
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
    if (swapChain != 0 || mode == nullptr)
        return D3DERR_INVALIDCALL;
    DesktopMode(mode);
    if (!pp_.Windowed) {
        mode->Width = pp_.BackBufferWidth;
        mode->Height = pp_.BackBufferHeight;
        mode->Format = pp_.BackBufferFormat;
        if (pp_.FullScreen_RefreshRateInHz)
            mode->RefreshRate = pp_.FullScreen_RefreshRateInHz;
    }
    return D3D_OK;
}

HRESULT Device::GetDisplayModeEx(UINT swapChain, D3DDISPLAYMODEEX* mode, D3DDISPLAYROTATION* rotation) {
    if (mode == nullptr)
        return D3DERR_INVALIDCALL;
    D3DDISPLAYMODE plain;
    HRESULT hr = GetDisplayMode(swapChain, &plain);
    if (FAILED(hr))
        return hr;
    *mode = {sizeof(D3DDISPLAYMODEEX), plain.Width,  plain.Height,
             plain.RefreshRate,        plain.Format, D3DSCANLINEORDERING_PROGRESSIVE};
    if (rotation)
        *rotation = D3DDISPLAYROTATION_IDENTITY;
    return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
    if (parameters == nullptr)
        return D3DERR_INVALIDCALL;
    *parameters = {adapter_, type_, focus_, behavior_};
    return D3D_OK;
}

namespace {
std::mutex g_cursorMutex;
D3D9CursorHandler g_cursor{};
bool g_haveCursor = false;
} // namespace

// The cursor belongs to the window module; the device hands the calls on.
HRESULT Device::SetCursorProperties(UINT x, UINT y, IDirect3DSurface9* bitmap) {
    Guard guard(this);
    if (bitmap == nullptr)
        return D3DERR_INVALIDCALL;
    Surface* s = AsSurface(bitmap);
    const D3DSURFACE_DESC& desc = s->desc();
    if (desc.Format != D3DFMT_A8R8G8B8 || x >= desc.Width || y >= desc.Height)
        return D3DERR_INVALIDCALL;
    std::vector<uint8_t> pixels;
    UINT pitch = desc.Width * 4;
    if (s->onGpu()) {
        pixels.resize((size_t)pitch * desc.Height);
        if (!readSurface(s, RECT{0, 0, (LONG)desc.Width, (LONG)desc.Height}, pixels.data(), pitch))
            return D3DERR_INVALIDCALL;
    } else {
        pixels.assign(s->pixels().begin(), s->pixels().end());
        pitch = s->pitch();
    }
    std::lock_guard<std::mutex> lock(g_cursorMutex);
    if (g_haveCursor && g_cursor.setImage)
        g_cursor.setImage(g_cursor.user, x, y, pixels.data(), desc.Width, desc.Height, pitch);
    return D3D_OK;
}

void Device::SetCursorPosition(int x, int y, DWORD flags) {
    std::lock_guard<std::mutex> lock(g_cursorMutex);
    if (g_haveCursor && g_cursor.setPosition)
        g_cursor.setPosition(g_cursor.user, x, y, flags);
}

BOOL Device::ShowCursor(BOOL show) {
    std::lock_guard<std::mutex> lock(g_cursorMutex);
    if (g_haveCursor && g_cursor.show)
        return g_cursor.show(g_cursor.user, show);
    return FALSE;
}

HRESULT Device::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) {
    if (index != 0 || swapChain == nullptr)
        return D3DERR_INVALIDCALL;
    swapChain_.AddRef();
    *swapChain = &swapChain_;
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) {
    Guard guard(this);
    if (swapChain != 0 || index != 0 || surface == nullptr)
        return D3DERR_INVALIDCALL;
    backBuffer_->AddRef();
    *surface = backBuffer_.get();
    return D3D_OK;
}

HRESULT Device::ResetEx(D3DPRESENT_PARAMETERS* parameters, D3DDISPLAYMODEEX*) {
    Guard guard(this);
    if (parameters == nullptr)
        return D3DERR_INVALIDCALL;
    if (failNextReset_) {
        failNextReset_ = false;
        return D3DERR_INVALIDCALL;
    }
    const FormatInfo* format = FindFormat(
        parameters->BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : parameters->BackBufferFormat);
    if (format == nullptr || !(format->caps & FC_DISPLAY))
        return D3DERR_INVALIDCALL;
    if (!beginGLWork())
        return D3DERR_DEVICELOST;
    // The surfaces about to go may not be held past the reset.
    written_.clear();
    lastOps_.reset();
    lastOps_.comparable = false;
    D3DPRESENT_PARAMETERS next = *parameters;
    if (next.BackBufferWidth == 0 || next.BackBufferHeight == 0) {
        int w = 0, h = 0;
        context_->GetDrawableSize(&w, &h);
        next.BackBufferWidth = w > 0 ? (UINT)w : pp_.BackBufferWidth;
        next.BackBufferHeight = h > 0 ? (UINT)h : pp_.BackBufferHeight;
    }
    if (next.BackBufferFormat == D3DFMT_UNKNOWN)
        next.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (next.BackBufferCount == 0)
        next.BackBufferCount = 1;
    *parameters = next;
    // A reset puts every state back to its default and unbinds everything, as Direct3D does.
    if (renderTarget_) {
        renderTarget_->Release();
        renderTarget_ = nullptr;
    }
    if (depthStencil_) {
        depthStencil_->Release();
        depthStencil_ = nullptr;
    }
    releaseSizeDependent();
    collectGarbage();
    pp_ = next;
    createSizeDependent();
    resetStateToDefaults();
    precompileCommonPrograms();
    applySwapInterval();
    Clear(0, nullptr, D3DCLEAR_TARGET | (autoDepth_ ? D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL : 0), 0, 1.0f, 0);
    beginFrame(NewContentId(), false);
    return D3D_OK;
}

HRESULT Device::PresentEx(const RECT*, const RECT*, HWND, const void*, DWORD) {
    Guard guard(this);
    if (forcedLost_) {
        goLive();
        return D3DERR_DEVICELOST;
    }
    const uint64_t fingerprint = frameFingerprint();
    const bool same = fingerprint == lastFingerprint_ && !windowNeedsPicture();
    if (recording() && same && !spoiled_) {
        // The picture on the window and on every target is the one this frame would draw.
        dropRecording();
        ++skippedFrames_;
        finishFrameOps();
        std::swap(lastOps_, frameOps_);
        beginFrame(fingerprint, true);
        return D3D_OK;
    }
    const bool carried = !liveThisFrame_;
    // A frame whose ops differ from the last picture's only inside rectangles is drawn only there.
    finishFrameOps();
    RECT damage{};
    std::vector<RECT> rects;
    const bool damageable = damageBetween(lastOps_, frameOps_, &damage, &rects);
    if (damageable && recording() && !spoiled_) {
        damage_ = lastDamage_ = damage;
        damageRects_ = lastDamageRects_ = std::move(rects);
        damageActive_ = true;
        dirty_ |= DG_SCISSOR;
        ++damagedFrames_;
    }
    const bool drawn = beginGLWork();
    if (damageActive_) {
        damageActive_ = false;
        dirty_ |= DG_SCISSOR;
    }
    std::swap(lastOps_, frameOps_);
    if (!drawn) {
        lastOps_.comparable = false;
        return D3DERR_DEVICELOST;
    }
    if (context_->HasWindow()) {
        int w = 0, h = 0;
        context_->GetDrawableSize(&w, &h);
        presentedWidth_ = w;
        presentedHeight_ = h;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The back buffer holds the top row first; the window wants it last. At the window's own size each
        // pixel is copied as it is, which the nearest texel gives for less work than filtering.
        const bool sameSize = w == (int)pp_.BackBufferWidth && h == (int)pp_.BackBufferHeight;
        const float to[4] = {0.0f, (float)h, (float)w, 0.0f};
        drawCopy(backBufferTexture_, pp_.BackBufferWidth, pp_.BackBufferHeight,
                 RECT{0, 0, (LONG)pp_.BackBufferWidth, (LONG)pp_.BackBufferHeight}, to, w, h, !sameSize);
        context_->SwapBuffers();
        AnnounceFirstFrame();
    } else {
        glFlush();
    }
    fenceFrame();
    beginFrame(fingerprint, (same && carried) || damageable);
    return D3D_OK;
}

HRESULT Device::BeginScene() {
    Guard guard(this);
    if (watching()) {
        noteCall(0xB5);
        touchState(SG_BINDINGS);
        if (recording())
            record([this] { BeginScene(); });
    }
    if (inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    Guard guard(this);
    if (watching()) {
        noteCall(0xE5);
        touchState(SG_BINDINGS);
        if (recording())
            record([this] { EndScene(); });
    }
    if (!inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = false;
    if (batch_.open && makeCurrent())
        submitBatch();
    return D3D_OK;
}

// ---- Resources
// ------------------------------------------------------------------------------------------------

namespace {
bool PoolAllowed(D3DPOOL pool) {
    return pool <= D3DPOOL_SCRATCH;
}
} // namespace

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture9** texture, HANDLE*) {
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight ||
        !PoolAllowed(pool))
        return D3DERR_INVALIDCALL;
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (!FormatUsable(format, usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL), D3DRTYPE_TEXTURE))
        return D3DERR_INVALIDCALL;
    *texture = new Texture2D(this, width, height, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT Device::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DCubeTexture9** texture, HANDLE*) {
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (edge == 0 || edge > caps_.MaxTextureWidth || !PoolAllowed(pool))
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (!FormatUsable(format, usage & D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE))
        return D3DERR_INVALIDCALL;
    *texture = new CubeTexture(this, edge, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** buffer, HANDLE*) {
    if (buffer == nullptr)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || !PoolAllowed(pool))
        return D3DERR_INVALIDCALL;
    *buffer = new VertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** buffer, HANDLE*) {
    if (buffer == nullptr)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || !PoolAllowed(pool) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    *buffer = new IndexBuffer(this, length, usage, format, pool);
    return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                   DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE*) {
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || !FormatUsable(format, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE))
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{
        format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multisample, quality, width,
        height};
    auto* created = new Surface(this, Surface::Kind::RenderTarget, desc, nullptr, 0, 0);
    created->setLockable(lockable != FALSE);
    *surface = created;
    return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                          D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL,
                                          IDirect3DSurface9** surface, HANDLE*) {
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || !FormatUsable(format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE))
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{
        format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multisample, quality, width,
        height};
    *surface = new Surface(this, Surface::Kind::DepthStencil, desc, nullptr, 0, 0);
    return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface, HANDLE*) {
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    const FormatInfo* info = FindFormat(format);
    if (width == 0 || height == 0 || !PoolAllowed(pool) || info == nullptr || !(info->caps & FC_SURFACE))
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    *surface = new Surface(this, Surface::Kind::Plain, desc, nullptr, 0, 0);
    return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                        IDirect3DVertexDeclaration9** decl) {
    if (elements == nullptr || decl == nullptr)
        return D3DERR_INVALIDCALL;
    *decl = nullptr;
    VertexLayout layout;
    if (!LayoutFromDeclaration(elements, &layout))
        return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> copy;
    for (int i = 0; i < MAXD3DDECLLENGTH; ++i) {
        copy.push_back(elements[i]);
        if (elements[i].Stream == 0xFF)
            break;
    }
    *decl = new VertexDeclaration(this, std::move(copy), layout);
    return D3D_OK;
}

} // namespace d3d9gl

// ---- Extensions
// ------------------------------------------------------------------------------------------------

void D3D9SetCursorHandler(const D3D9CursorHandler* handler) {
    std::lock_guard<std::mutex> lock(d3d9gl::g_cursorMutex);
    d3d9gl::g_haveCursor = handler != nullptr;
    if (handler)
        d3d9gl::g_cursor = *handler;
}

bool D3D9PresentWaitsForVerticalBlank(IDirect3DDevice9* device) {
    auto* d = d3d9gl::AsDevice(device);
    return d != nullptr && d->presentWaits();
}

HRESULT D3D9GetVideoMemory(IDirect3DDevice9* device, DWORD64* total, DWORD64* available) {
    auto* d = d3d9gl::AsDevice(device);
    if (d == nullptr || total == nullptr || available == nullptr || !d->makeCurrent())
        return D3DERR_INVALIDCALL;
    if (d->videoMemoryQuery() == GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX) {
        GLint totalKb = 0, availableKb = 0;
        glGetIntegerv(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, &totalKb);
        glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, &availableKb);
        *total = (DWORD64)totalKb * 1024;
        *available = (DWORD64)availableKb * 1024;
        return D3D_OK;
    }
    if (d->videoMemoryQuery() == GL_TEXTURE_FREE_MEMORY_ATI) {
        GLint info[4] = {};
        glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, info);
        *total = (DWORD64)info[0] * 1024;
        *available = (DWORD64)info[0] * 1024;
        return D3D_OK;
    }
    *total = *available = 0;
    return D3DERR_NOTAVAILABLE;
}
