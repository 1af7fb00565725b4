// Copies between surfaces and textures, StretchRect, Clear, colour fills and surface read-back and write.
#include "platform/d3d9/D3D9Internal.h"

#include <algorithm>

namespace d3d9gl {

// ---- Copies
// ---------------------------------------------------------------------------------------------------

namespace {

bool CopyRect(Surface* src, const RECT& r, Surface* dst, POINT at) {
    const FormatInfo& f = src->format();
    if (f.compressed || dst->format().format != f.format)
        return false;
    UINT bpp = f.bitsPerPixel / 8;
    size_t bytes = (size_t)(r.right - r.left) * bpp;
    for (LONG y = r.top; y < r.bottom; ++y)
        std::memcpy(dst->pixels().data() + (size_t)(at.y + y - r.top) * dst->pitch() + (size_t)at.x * bpp,
                    src->pixels().data() + (size_t)y * src->pitch() + (size_t)r.left * bpp, bytes);
    return true;
}

bool InsideSurface(const RECT& r, const D3DSURFACE_DESC& desc) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= (LONG)desc.Width &&
           r.bottom <= (LONG)desc.Height;
}

} // namespace

HRESULT Device::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                              const POINT* destPoint) {
    Guard guard(this);
    if (source == nullptr || dest == nullptr)
        return D3DERR_INVALIDCALL;
    Surface* src = AsSurface(source);
    Surface* dst = AsSurface(dest);
    if (src->onGpu() || src->desc().Format != dst->desc().Format)
        return D3DERR_INVALIDCALL;
    RECT r = sourceRect ? *sourceRect : RECT{0, 0, (LONG)src->desc().Width, (LONG)src->desc().Height};
    POINT at = destPoint ? *destPoint : POINT{0, 0};
    RECT target{at.x, at.y, at.x + (r.right - r.left), at.y + (r.bottom - r.top)};
    if (!InsideSurface(r, src->desc()) || !InsideSurface(target, dst->desc()))
        return D3DERR_INVALIDCALL;
    if (!dst->onGpu())
        beforeContentWrite(dst->contentState());
    if (dst->onGpu()) {
        if (!beginGLWork())
            return D3DERR_DEVICELOST;
        UINT pitch = src->pitch();
        size_t x = (size_t)r.left * src->format().bitsPerPixel / 8;
        return writeSurface(dst, target, src->pixels().data() + (size_t)r.top * pitch + x, pitch)
                   ? D3D_OK
                   : D3DERR_INVALIDCALL;
    }
    if (!CopyRect(src, r, dst, at))
        return D3DERR_INVALIDCALL;
    if (dst->container())
        dst->container()->markDirty(dst->face(), dst->level(), &target);
    return D3D_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
    Guard guard(this);
    TextureBase* src = AsTextureBase(source);
    TextureBase* dst = AsTextureBase(dest);
    if (src == nullptr || dst == nullptr || src->faces() != dst->faces() ||
        src->format().format != dst->format().format || src->pool() != D3DPOOL_SYSTEMMEM ||
        dst->pool() != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    // The destination's top level matches the source level of the same size.
    UINT first = 0;
    while (first < src->levelCount() && src->level(0, first)->desc().Width != dst->level(0, 0)->desc().Width)
        ++first;
    if (first >= src->levelCount() || src->level(0, first)->desc().Height != dst->level(0, 0)->desc().Height)
        return D3DERR_INVALIDCALL;
    beforeContentWrite(dst->frameContent);
    // Only what changed in the source since its last copy travels, as Direct3D copies the dirty region.
    UINT levels = std::min(dst->levelCount(), src->levelCount() - first);
    for (UINT face = 0; face < dst->faces(); ++face)
        for (UINT level = 0; level < levels; ++level) {
            Surface* s = src->level(face, first + level);
            Surface* d = dst->level(face, level);
            RECT r;
            if (!src->takeDirty(face, first + level, &r))
                continue;
            if (s->format().compressed)
                r = RECT{0, 0, (LONG)s->desc().Width, (LONG)s->desc().Height};
            if (d->onGpu()) {
                if (!beginGLWork())
                    return D3DERR_DEVICELOST;
                UINT bytesPerPixel = s->format().bitsPerPixel / 8;
                writeSurface(d, r,
                             s->pixels().data() + (size_t)r.top * s->pitch() + (size_t)r.left * bytesPerPixel,
                             s->pitch());
            } else {
                if (s->format().compressed)
                    d->pixels() = s->pixels();
                else
                    CopyRect(s, r, d, POINT{r.left, r.top});
                dst->markDirty(face, level, &r);
            }
        }
    return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dest) {
    Guard guard(this);
    if (target == nullptr || dest == nullptr)
        return D3DERR_INVALIDCALL;
    Surface* src = AsSurface(target);
    Surface* dst = AsSurface(dest);
    if (!src->onGpu() || dst->onGpu() || src->kind() == Surface::Kind::DepthStencil ||
        src->desc().Width != dst->desc().Width || src->desc().Height != dst->desc().Height ||
        src->desc().Format != dst->desc().Format)
        return D3DERR_INVALIDCALL;
    if (!beginGLWork())
        return D3DERR_DEVICELOST;
    if (!readSurface(src, RECT{0, 0, (LONG)src->desc().Width, (LONG)src->desc().Height}, dst->pixels().data(),
                     dst->pitch()))
        return D3DERR_INVALIDCALL;
    if (dst->container())
        dst->container()->markDirty(dst->face(), dst->level());
    return D3D_OK;
}

HRESULT Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                            const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    Guard guard(this);
    if (source == nullptr || dest == nullptr)
        return D3DERR_INVALIDCALL;
    Surface* src = AsSurface(source);
    Surface* dst = AsSurface(dest);
    if (!src->onGpu() || !dst->onGpu() || src->kind() == Surface::Kind::DepthStencil ||
        dst->kind() == Surface::Kind::DepthStencil) {
        LogUnsupportedOnce("StretchRect between memory surfaces");
        return D3DERR_INVALIDCALL;
    }
    RECT s = sourceRect ? *sourceRect : RECT{0, 0, (LONG)src->desc().Width, (LONG)src->desc().Height};
    RECT d = destRect ? *destRect : RECT{0, 0, (LONG)dst->desc().Width, (LONG)dst->desc().Height};
    if (!InsideSurface(s, src->desc()) || !InsideSurface(d, dst->desc()))
        return D3DERR_INVALIDCALL;
    if (watching()) {
        const uint64_t copied =
            HashValues(MixHash(0xC0, src->contentState().content.load()), src->serial(), s, d, filter);
        noteCall(HashValues(copied, dst->serial()));
        if (src == backBuffer_.get()) {
            frameOps_.backBufferRead = true;
            frameOps_.backBufferReadAt = frameOps_.ops.size();
        } else if (src->kind() == Surface::Kind::DepthStencil) {
            spoilDamage();
        }
        noteRead(src->contentState());
        const bool covers = d.left == 0 && d.top == 0 && d.right == (LONG)dst->desc().Width &&
                            d.bottom == (LONG)dst->desc().Height && src != dst;
        noteWrite(dst, true, false, false, copied, covers);
        if (recording()) {
            record([this, held = Held<IDirect3DSurface9>(source), s, to = Held<IDirect3DSurface9>(dest), d,
                    filter] { StretchRect(held.get(), &s, to.get(), &d, filter); });
            return D3D_OK;
        }
    }
    if (!beginGLWork())
        return D3DERR_DEVICELOST;
    ++glCopyCount_;
    // The source's storage before any framebuffer is bound: making it may clear it through one.
    const GLuint sourceName = src->glObject();
    if (src != dst && copiesDrawn_ && DrawCopyReads(src)) {
        bindUtilityTarget(dst);
        const float to[4] = {(float)d.left, (float)d.top, (float)d.right, (float)d.bottom};
        drawCopy(sourceName, src->desc().Width, src->desc().Height, s, to, (int)dst->desc().Width,
                 (int)dst->desc().Height, filter == D3DTEXF_LINEAR);
        return D3D_OK;
    }
    // The destination first: binding the utility target binds both framebuffer slots, so the source's read
    // framebuffer is bound after it.
    bindUtilityTarget(dst);
    GLuint readFbo = 0;
    glGenFramebuffers(1, &readFbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, src->glTarget(), sourceName,
                           src->kind() == Surface::Kind::TextureLevel ? (GLint)src->level() : 0);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, GL_COLOR_BUFFER_BIT,
                      filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glDeleteFramebuffers(1, &readFbo);
    dirty_ |= DG_SCISSOR;
    return D3D_OK;
}

bool Device::DrawCopyReads(Surface* surface) {
    if (surface->glTarget() != GL_TEXTURE_2D || surface->format().compressed)
        return false;
    switch (surface->kind()) {
    case Surface::Kind::RenderTarget:
    case Surface::Kind::BackBuffer:
        return true; // one level, sampled as stored
    case Surface::Kind::TextureLevel: {
        // A texture's swizzle answers a sampler, never a blit: only the formats it leaves alone.
        const GLint* swizzle = surface->format().swizzle;
        return surface->level() == 0 && swizzle[0] == GL_RED && swizzle[1] == GL_GREEN &&
               swizzle[2] == GL_BLUE && swizzle[3] == GL_ALPHA;
    }
    default:
        return false;
    }
}

void Device::makeCopyProgram() {
    if (copyProgram_ != 0)
        return;
    // The quad's corners come from the vertex number; positions and texture coordinates are the two
    // rectangles' corners, so each pixel centre samples where a blit of the same rectangles samples.
    static const char* const kVertex = R"(#version 330 core
uniform vec4 copyFrom;
uniform vec4 copyTo;
out vec2 texel;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    texel = mix(copyFrom.xy, copyFrom.zw, corner);
    gl_Position = vec4(mix(copyTo.xy, copyTo.zw, corner), 0.0, 1.0);
}
)";
    static const char* const kFragment = R"(#version 330 core
uniform sampler2D copied;
in vec2 texel;
out vec4 color;
void main() {
    color = texture(copied, texel);
}
)";
    std::string log;
    copyProgram_ = CompileProgram(kVertex, kFragment, &log);
    if (copyProgram_ == 0) {
        Log("the copy program does not build (%s): copies between surfaces use blits", log.c_str());
        return;
    }
    copyFromLocation_ = glGetUniformLocation(copyProgram_, "copyFrom");
    copyToLocation_ = glGetUniformLocation(copyProgram_, "copyTo");
    glUseProgram(copyProgram_);
    glUniform1i(glGetUniformLocation(copyProgram_, "copied"), kUtilityUnit);
    glUseProgram(0);
    boundProgram_ = 0;
    glGenSamplers(1, &copySampler_);
    glSamplerParameteri(copySampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(copySampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void Device::drawCopy(GLuint texture, UINT textureWidth, UINT textureHeight, const RECT& from,
                      const float to[4], int width, int height, bool linear) {
    makeCopyProgram();
    if (copyProgram_ == 0 || !copiesDrawn_) {
        GLuint readFbo = 0;
        glGenFramebuffers(1, &readFbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(from.left, from.top, from.right, from.bottom, (GLint)to[0], (GLint)to[1],
                          (GLint)to[2], (GLint)to[3], GL_COLOR_BUFFER_BIT, linear ? GL_LINEAR : GL_NEAREST);
        glDeleteFramebuffers(1, &readFbo);
        forgetGLBindings();
        return;
    }
    // A blit writes every channel, unblended and untested.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CLIP_DISTANCE0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, width, height);
    glUseProgram(copyProgram_);
    const float w = (float)textureWidth, h = (float)textureHeight;
    glUniform4f(copyFromLocation_, (float)from.left / w, (float)from.top / h, (float)from.right / w,
                (float)from.bottom / h);
    glUniform4f(copyToLocation_, 2.0f * to[0] / (float)width - 1.0f, 2.0f * to[1] / (float)height - 1.0f,
                2.0f * to[2] / (float)width - 1.0f, 2.0f * to[3] / (float)height - 1.0f);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glSamplerParameteri(copySampler_, GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(copySampler_, GL_TEXTURE_MAG_FILTER, filter);
    glBindSampler(kUtilityUnit, copySampler_);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindSampler(kUtilityUnit, 0);
    forgetGLBindings();
}

// ---- Clear, fill and read-back
// --------------------------------------------------------------------------------

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) {
    Guard guard(this);
    if ((count != 0) != (rects != nullptr) && rects == nullptr)
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && depthStencil_ == nullptr)
        return D3DERR_INVALIDCALL;
    if (flags == 0)
        return D3D_OK;
    // Clears cover the viewport, cut by the rectangles and, when the test is on, the scissor rectangle.
    const D3DVIEWPORT9& vp = state_.viewport;
    RECT area{(LONG)vp.X, (LONG)vp.Y, (LONG)(vp.X + vp.Width), (LONG)(vp.Y + vp.Height)};
    if (state_.render[D3DRS_SCISSORTESTENABLE]) {
        const RECT& s = state_.scissor;
        area = {std::max(area.left, s.left), std::max(area.top, s.top), std::min(area.right, s.right),
                std::min(area.bottom, s.bottom)};
    }
    if (watching()) {
        noteCall(HashBytes(HashValues(0xC1, count, flags, color, z, stencil), rects,
                           rects ? count * sizeof *rects : 0));
        // The framebuffer is as small as its smallest attachment.
        auto covers = [&](IDirect3DSurface9* surface) {
            const D3DSURFACE_DESC& desc = AsSurface(surface)->desc();
            auto holds = [&](IDirect3DSurface9* other) {
                return other == nullptr || (AsSurface(other)->desc().Width >= desc.Width &&
                                            AsSurface(other)->desc().Height >= desc.Height);
            };
            return count == 0 && area.left <= 0 && area.top <= 0 && area.right >= (LONG)desc.Width &&
                   area.bottom >= (LONG)desc.Height && holds(renderTarget_) && holds(depthStencil_);
        };
        const uint64_t op = HashBytes(HashValues(opStateHash(), 0xC1, count, flags, color, z, stencil), rects,
                                      rects ? count * sizeof *rects : 0);
        listing_ = true;
        if (flags & D3DCLEAR_TARGET)
            noteWrite(AsSurface(renderTarget_), true, false, false, HashValues(0xC2, color),
                      covers(renderTarget_));
        if (flags & D3DCLEAR_ZBUFFER)
            noteWrite(AsSurface(depthStencil_), false, true, false, HashValues(0xC3, z),
                      covers(depthStencil_));
        if (flags & D3DCLEAR_STENCIL)
            noteWrite(AsSurface(depthStencil_), false, false, true, HashValues(0xC4, stencil),
                      covers(depthStencil_));
        listing_ = false;
        if ((flags & D3DCLEAR_TARGET) && covers(renderTarget_))
            frameOps_.colorCleared = true;
        if ((flags & D3DCLEAR_ZBUFFER) && covers(depthStencil_))
            frameOps_.depthCleared = true;
        if ((flags & D3DCLEAR_STENCIL) && covers(depthStencil_))
            frameOps_.stencilCleared = true;
        RECT box = area;
        if (count != 0) {
            RECT around{rects[0].x1, rects[0].y1, rects[0].x2, rects[0].y2};
            for (DWORD i = 1; i < count; ++i)
                around = {std::min<LONG>(around.left, rects[i].x1), std::min<LONG>(around.top, rects[i].y1),
                          std::max<LONG>(around.right, rects[i].x2),
                          std::max<LONG>(around.bottom, rects[i].y2)};
            box = {std::max(box.left, around.left), std::max(box.top, around.top),
                   std::min(box.right, around.right), std::min(box.bottom, around.bottom)};
        }
        if (box.right <= box.left || box.bottom <= box.top)
            box = {};
        noteOp(op, &box);
        if (recording()) {
            std::vector<D3DRECT> list(rects, rects + (rects ? count : 0));
            record([this, count, list, flags, color, z, stencil] {
                Clear(count, list.empty() ? nullptr : list.data(), flags, color, z, stencil);
            });
            return D3D_OK;
        }
    }
    if (!beginGLWork())
        return D3DERR_DEVICELOST;
    flushTargets();
    const float depth = std::clamp(z, 0.0f, 1.0f);
    KnownDepthStencil& known = knownDepthStencil_;
    if ((flags & D3DCLEAR_ZBUFFER) && known.depth && known.z == depth)
        flags &= ~(DWORD)D3DCLEAR_ZBUFFER;
    if ((flags & D3DCLEAR_STENCIL) && known.stencil && known.stencilValue == stencil)
        flags &= ~(DWORD)D3DCLEAR_STENCIL;
    if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
        // Only a clear of the whole surface makes its values known; the framebuffer is as small as its
        // smallest attachment.
        const D3DSURFACE_DESC& ds = AsSurface(depthStencil_)->desc();
        const D3DSURFACE_DESC* rt = renderTarget_ ? &AsSurface(renderTarget_)->desc() : nullptr;
        const bool whole = count == 0 && area.left <= 0 && area.top <= 0 && area.right >= (LONG)ds.Width &&
                           area.bottom >= (LONG)ds.Height &&
                           (rt == nullptr || (rt->Width >= ds.Width && rt->Height >= ds.Height));
        // Drawn inside a damaged rectangle, the rest keeps the values the last frame left.
        if (flags & D3DCLEAR_ZBUFFER)
            known.depth = whole && !damageActive_, known.z = depth;
        if (flags & D3DCLEAR_STENCIL)
            known.stencil = whole && !damageActive_, known.stencilValue = stencil;
    }
    GLbitfield mask = 0;
    float c[4];
    ColorToFloats(color, c);
    if (flags & D3DCLEAR_TARGET) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(c[0], c[1], c[2], targetNoAlpha_ ? 1.0f : c[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glDepthMask(GL_TRUE);
        glClearDepth(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glStencilMask(0xFFFFFFFFu);
        glClearStencil((GLint)stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask == 0)
        return D3D_OK;
    glEnable(GL_SCISSOR_TEST);
    auto clearRect = [&](RECT r) {
        r = {std::max(r.left, area.left), std::max(r.top, area.top), std::min(r.right, area.right),
             std::min(r.bottom, area.bottom)};
        if (damageActive_)
            r = {std::max(r.left, damage_.left), std::max(r.top, damage_.top),
                 std::min(r.right, damage_.right), std::min(r.bottom, damage_.bottom)};
        if (r.right <= r.left || r.bottom <= r.top)
            return;
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        glClear(mask);
    };
    if (count == 0)
        clearRect(area);
    for (DWORD i = 0; i < count; ++i)
        clearRect(RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
    dirty_ |= DG_SCISSOR | DG_COLORMASK | DG_DEPTH | DG_STENCIL;
    return D3D_OK;
}

namespace {

bool PackColor(const FormatInfo& f, D3DCOLOR c, uint8_t out[16], UINT* bytes) {
    UINT a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    uint32_t v = 0;
    switch (f.format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        v = c;
        *bytes = 4;
        break;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        v = a << 24 | b << 16 | g << 8 | r;
        *bytes = 4;
        break;
    case D3DFMT_R5G6B5:
        v = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
        *bytes = 2;
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        v = (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        *bytes = 2;
        break;
    case D3DFMT_A4R4G4B4:
        v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
        *bytes = 2;
        break;
    case D3DFMT_A8:
        v = a;
        *bytes = 1;
        break;
    case D3DFMT_L8:
        v = r;
        *bytes = 1;
        break;
    case D3DFMT_A8L8:
        v = a << 8 | r;
        *bytes = 2;
        break;
    default:
        return false;
    }
    for (UINT i = 0; i < *bytes; ++i)
        out[i] = (uint8_t)(v >> (8 * i));
    return true;
}

} // namespace

void Device::clearNewTarget(GLuint texture, UINT levels) {
    glBindFramebuffer(GL_FRAMEBUFFER, blitFramebuffer_);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    for (UINT level = 0; level < levels; ++level) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, (GLint)level);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    dirty_ |= DG_SCISSOR | DG_COLORMASK;
}

void Device::fillRect(Surface* surface, const RECT& r, D3DCOLOR color) {
    bindUtilityTarget(surface);
    float c[4];
    ColorToFloats(color, c);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(c[0], c[1], c[2], surface->format().hasAlpha ? c[3] : 1.0f);
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    dirty_ |= DG_SCISSOR | DG_COLORMASK;
}

HRESULT Device::ColorFill(IDirect3DSurface9* target, const RECT* rect, D3DCOLOR color) {
    Guard guard(this);
    if (target == nullptr)
        return D3DERR_INVALIDCALL;
    Surface* s = AsSurface(target);
    if (s->desc().Pool != D3DPOOL_DEFAULT || s->kind() == Surface::Kind::DepthStencil)
        return D3DERR_INVALIDCALL;
    RECT r = rect ? *rect : RECT{0, 0, (LONG)s->desc().Width, (LONG)s->desc().Height};
    if (r.left < 0 || r.top < 0 || r.right > (LONG)s->desc().Width || r.bottom > (LONG)s->desc().Height ||
        r.left >= r.right || r.top >= r.bottom)
        return D3DERR_INVALIDCALL;
    if (s->onGpu()) {
        if (watching()) {
            noteCall(HashValues(0xC5, s->serial(), r, color));
            const bool covers = r.left == 0 && r.top == 0 && r.right == (LONG)s->desc().Width &&
                                r.bottom == (LONG)s->desc().Height;
            noteWrite(s, true, false, false, HashValues(0xC6, color), covers);
            if (recording()) {
                record([this, held = Held<IDirect3DSurface9>(target), r, color] {
                    ColorFill(held.get(), &r, color);
                });
                return D3D_OK;
            }
        }
        if (!beginGLWork())
            return D3DERR_DEVICELOST;
        fillRect(s, r, color);
        return D3D_OK;
    }
    beforeContentWrite(s->contentState());
    uint8_t packed[16];
    UINT bytes = 0;
    if (!PackColor(s->format(), color, packed, &bytes))
        return D3DERR_INVALIDCALL;
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint8_t* row = s->pixels().data() + (size_t)y * s->pitch() + (size_t)r.left * bytes;
        for (LONG x = r.left; x < r.right; ++x, row += bytes)
            std::memcpy(row, packed, bytes);
    }
    if (s->container())
        s->container()->markDirty(s->face(), s->level());
    return D3D_OK;
}

bool Device::readSurface(Surface* surface, const RECT& r, uint8_t* out, UINT outPitch) {
    Guard guard(this);
    if (!beginGLWork())
        return false;
    const FormatInfo& f = surface->format();
    if (f.compressed || surface->kind() == Surface::Kind::DepthStencil)
        return false;
    bindUtilityTarget(surface);
    UINT bpp = f.bitsPerPixel / 8;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, (GLint)(outPitch / bpp));
    // Rows are stored top first, so GL's row order is already Direct3D's.
    glReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, f.glFormat, f.glType, out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return glGetError() == GL_NO_ERROR;
}

bool Device::writeSurface(Surface* surface, const RECT& r, const uint8_t* in, UINT inPitch) {
    Guard guard(this);
    if (!beginGLWork())
        return false;
    const FormatInfo& f = surface->format();
    if (f.compressed || surface->kind() == Surface::Kind::DepthStencil)
        return false;
    if (watching())
        noteWrite(surface, true, false, false, 0, false, true);
    UINT bpp = f.bitsPerPixel / 8;
    GLuint texture = surface->glObject();
    GLenum target = surface->glTarget();
    glBindTexture(target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, (GLint)(inPitch / bpp));
    glTexSubImage2D(target, surface->kind() == Surface::Kind::TextureLevel ? (GLint)surface->level() : 0,
                    r.left, r.top, r.right - r.left, r.bottom - r.top, f.glFormat, f.glType, in);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    dirty_ |= DG_TEXTURES;
    return true;
}

} // namespace d3d9gl
