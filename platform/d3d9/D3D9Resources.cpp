// Textures, surfaces, vertex and index buffers: contents kept in memory and copied to GL objects lazily on
// the device thread, so loader threads may create and fill them.
#include "platform/d3d9/D3D9Internal.h"

#include <algorithm>

namespace d3d9gl {

void GLGarbage::AddTexture(GLuint name) {
    std::lock_guard<std::mutex> lock(mutex);
    if (contextAlive && name)
        textures.push_back(name);
}
void GLGarbage::AddSpareTarget(const SpareTarget& target) {
    std::lock_guard<std::mutex> lock(mutex);
    if (contextAlive && target.name)
        targets.push_back(target);
}
void GLGarbage::AddProgram(GLuint name) {
    std::lock_guard<std::mutex> lock(mutex);
    if (contextAlive && name)
        programs.push_back(name);
}
void GLGarbage::AddBuffer(GLuint name) {
    std::lock_guard<std::mutex> lock(mutex);
    if (contextAlive && name)
        buffers.push_back(name);
}
void GLGarbage::AddRenderbuffer(GLuint name) {
    std::lock_guard<std::mutex> lock(mutex);
    if (contextAlive && name)
        renderbuffers.push_back(name);
}

// ---- Surface
// --------------------------------------------------------------------------------------------------

Surface::Surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc, TextureBase* container, UINT level,
                 UINT face)
    : device_(device), garbage_(device->garbage()), kind_(kind), desc_(desc),
      format_(FindFormat(desc.Format)), container_(container), level_(level), face_(face) {
    if (!onGpu() && format_ != nullptr) {
        pitch_ = RowPitch(*format_, desc.Width);
        pixels_ = SurfaceBytes((size_t)pitch_ * RowCount(*format_, desc.Height));
    }
}

Surface::~Surface() {
    releaseGL();
}

void Surface::releaseGL() {
    if (gl_ == 0)
        return;
    if (kind_ == Kind::RenderTarget)
        garbage_->AddTexture(gl_);
    else if (kind_ == Kind::DepthStencil)
        garbage_->AddRenderbuffer(gl_);
    gl_ = 0;
}

bool Surface::onGpu() const {
    switch (kind_) {
    case Kind::RenderTarget:
    case Kind::DepthStencil:
    case Kind::BackBuffer:
        return true;
    case Kind::TextureLevel:
        return container_ != nullptr && container_->isRenderTarget();
    default:
        return false;
    }
}

ULONG Surface::AddRef() {
    if (container_)
        return container_->asBase()->AddRef();
    return Base::AddRef();
}

ULONG Surface::Release() {
    if (container_)
        return container_->asBase()->Release();
    // The device's own reference is never given back by a caller, however often it releases.
    if (ownedByDevice_ && RefCount() <= 1)
        return 1;
    return Base::Release();
}

HRESULT Surface::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT Surface::GetContainer(REFIID riid, void** container) {
    if (container == nullptr)
        return D3DERR_INVALIDCALL;
    if (container_)
        return container_->asBase()->QueryInterface(riid, container);
    return device_->QueryInterface(riid, container);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    if (desc == nullptr)
        return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (locked == nullptr || format_ == nullptr || locked_)
        return D3DERR_INVALIDCALL;
    RECT r = rect ? *rect : RECT{0, 0, (LONG)desc_.Width, (LONG)desc_.Height};
    if (r.left < 0 || r.top < 0 || r.right > (LONG)desc_.Width || r.bottom > (LONG)desc_.Height ||
        r.left >= r.right || r.top >= r.bottom)
        return D3DERR_INVALIDCALL;
    if (!onGpu() && !(flags & D3DLOCK_READONLY)) {
        device_->beforeContentWrite(contentState());
        contentState().content.store(NewContentId(), std::memory_order_relaxed);
    }
    if (onGpu()) {
        bool lockable = (kind_ == Kind::BackBuffer &&
                         (device_->presentParameters().Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)) ||
                        (kind_ == Kind::RenderTarget && lockable_);
        if (!lockable || format_->compressed || kind_ == Kind::DepthStencil)
            return D3DERR_INVALIDCALL;
        UINT pitch = RowPitch(*format_, (UINT)(r.right - r.left));
        lockCopy_.assign((size_t)pitch * (UINT)(r.bottom - r.top), 0);
        if (!device_->readSurface(this, r, lockCopy_.data(), pitch))
            return D3DERR_INVALIDCALL;
        locked->Pitch = (INT)pitch;
        locked->pBits = lockCopy_.data();
    } else {
        size_t x = format_->compressed ? (size_t)(r.left / 4) * format_->blockBytes
                                       : (size_t)r.left * format_->bitsPerPixel / 8;
        size_t y = format_->compressed ? (size_t)(r.top / 4) : (size_t)r.top;
        locked->Pitch = (INT)pitch_;
        locked->pBits = pixels_.data() + y * pitch_ + x;
    }
    locked_ = true;
    lockRect_ = r;
    lockFlags_ = flags;
    return D3D_OK;
}

HRESULT Surface::UnlockRect() {
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    if (onGpu()) {
        if (!(lockFlags_ & D3DLOCK_READONLY))
            device_->writeSurface(this, lockRect_, lockCopy_.data(),
                                  RowPitch(*format_, (UINT)(lockRect_.right - lockRect_.left)));
        lockCopy_.clear();
        lockCopy_.shrink_to_fit();
    } else if (container_ && !(lockFlags_ & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE))) {
        container_->markDirty(face_, level_, &lockRect_);
    }
    return D3D_OK;
}

GLenum Surface::glTarget() const {
    switch (kind_) {
    case Kind::DepthStencil:
        return GL_RENDERBUFFER;
    case Kind::TextureLevel:
        return container_ && container_->faces() == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face_
                                                      : GL_TEXTURE_2D;
    default:
        return GL_TEXTURE_2D;
    }
}

GLuint Surface::glObject() {
    if (kind_ == Kind::TextureLevel)
        return container_ ? container_->glTexture() : 0;
    if (gl_ != 0 || format_ == nullptr)
        return gl_;
    if (kind_ == Kind::DepthStencil) {
        glGenRenderbuffers(1, &gl_);
        glBindRenderbuffer(GL_RENDERBUFFER, gl_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, (GLsizei)desc_.Width,
                              (GLsizei)desc_.Height);
    } else if (kind_ == Kind::RenderTarget) {
        gl_ = device_->newTextureName();
        glBindTexture(GL_TEXTURE_2D, gl_);
        if (device_->textureStorage())
            glTexStorage2D(GL_TEXTURE_2D, 1, format_->internalFormat, (GLsizei)desc_.Width,
                           (GLsizei)desc_.Height);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, (GLint)format_->internalFormat, (GLsizei)desc_.Width,
                         (GLsizei)desc_.Height, 0, format_->glFormat, format_->glType, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    return gl_;
}

void Surface::setBackBufferTexture(GLuint texture, UINT width, UINT height) {
    gl_ = texture;
    desc_.Width = width;
    desc_.Height = height;
}

Surface* AsSurface(IDirect3DSurface9* surface) {
    return static_cast<Surface*>(surface);
}

// ---- Textures
// -------------------------------------------------------------------------------------------------

TextureBase::TextureBase(Device* device, UINT width, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                         UINT faces, UINT height)
    : device_(device), garbage_(device->garbage()), usage_(usage), pool_(pool), format_(FindFormat(format)),
      faces_(faces) {
    UINT chain = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++chain;
    levelCount_ = (levels == 0 || levels > chain) ? chain : levels;
    if (autoGenMips())
        levelCount_ = 1;
    for (UINT face = 0; face < faces; ++face)
        for (UINT level = 0; level < levelCount_; ++level) {
            D3DSURFACE_DESC desc{};
            desc.Format = format;
            desc.Type = D3DRTYPE_SURFACE;
            desc.Usage = usage;
            desc.Pool = pool;
            desc.Width = std::max(1u, width >> level);
            desc.Height = std::max(1u, height >> level);
            levels_.push_back(
                std::make_unique<Surface>(device, Surface::Kind::TextureLevel, desc, this, level, face));
        }
    // Everything counts as changed at first: the first upload and the first UpdateTexture copy it all. A
    // render target's contents live in GL only.
    dirty_.resize(levels_.size());
    if (isRenderTarget()) {
        anyDirty_.store(false);
        return;
    }
    for (size_t i = 0; i < levels_.size(); ++i)
        dirty_[i] = RECT{0, 0, (LONG)levels_[i]->desc().Width, (LONG)levels_[i]->desc().Height};
}

TextureBase::~TextureBase() {
    SpareTarget spare;
    if (gl_ != 0 && immutable_ && spareStorage(&spare)) {
        spare.name = gl_;
        garbage_->AddSpareTarget(spare);
    } else {
        garbage_->AddTexture(gl_);
    }
    levels_.clear();
}

bool TextureBase::spareStorage(SpareTarget* spare) const {
    // A 2D render target's immutable storage, the same for every texture made alike.
    if (!isRenderTarget() || faces_ != 1 || autoGenMips() || format_->compressed)
        return false;
    spare->format = format_;
    spare->width = levels_[0]->desc().Width;
    spare->height = levels_[0]->desc().Height;
    spare->levels = levelCount_;
    spare->bytes = 0;
    for (const auto& level : levels_)
        spare->bytes +=
            (size_t)RowPitch(*format_, level->desc().Width) * RowCount(*format_, level->desc().Height);
    return true;
}

void TextureBase::markDirty(UINT face, UINT level, const RECT* rect) {
    size_t index = face * levelCount_ + level;
    const D3DSURFACE_DESC& desc = levels_[index]->desc();
    RECT whole{0, 0, (LONG)desc.Width, (LONG)desc.Height};
    RECT r = whole;
    if (rect) {
        r = {std::max<LONG>(rect->left, 0), std::max<LONG>(rect->top, 0), std::min(rect->right, whole.right),
             std::min(rect->bottom, whole.bottom)};
        if (r.left >= r.right || r.top >= r.bottom)
            return;
    }
    frameContent.content.store(NewContentId(), std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(dirtyMutex_);
    RECT& d = dirty_[index];
    if (d.left >= d.right || d.top >= d.bottom)
        d = r;
    else
        d = {std::min(d.left, r.left), std::min(d.top, r.top), std::max(d.right, r.right),
             std::max(d.bottom, r.bottom)};
    anyDirty_.store(true, std::memory_order_release);
}

bool TextureBase::takeDirty(UINT face, UINT level, RECT* rect) {
    std::lock_guard<std::mutex> lock(dirtyMutex_);
    RECT& d = dirty_[face * levelCount_ + level];
    if (d.left >= d.right || d.top >= d.bottom)
        return false;
    *rect = d;
    d = RECT{};
    bool any = false;
    for (const RECT& other : dirty_)
        any = any || (other.left < other.right && other.top < other.bottom);
    anyDirty_.store(any, std::memory_order_release);
    return true;
}

GLuint TextureBase::glTexture() {
    if (storageMade_)
        return gl_;
    storageMade_ = true;
    SpareTarget wanted;
    const bool storage = device_->textureStorage() && !format_->compressed;
    immutable_ = storage;
    if (storage && spareStorage(&wanted) && (gl_ = device_->takeSpareTarget(wanted)) != 0) {
        // The storage of a render target released before, all zero as new storage reads, whatever was drawn
        // into it.
        device_->clearNewTarget(gl_, levelCount_);
        glBindTexture(GL_TEXTURE_2D, gl_);
        return gl_;
    }
    GLenum target = glTarget();
    gl_ = device_->newTextureName();
    glBindTexture(target, gl_);
    const FormatInfo& f = *format_;
    UINT width = levels_[0]->desc().Width, height = levels_[0]->desc().Height;
    UINT storedLevels = levelCount_;
    if (autoGenMips()) {
        storedLevels = 1;
        for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
            ++storedLevels;
    }
    if (storage)
        glTexStorage2D(target, (GLsizei)storedLevels, f.internalFormat, (GLsizei)width, (GLsizei)height);
    for (UINT face = 0; face < (storage ? 0 : faces_); ++face) {
        GLenum faceTarget = faces_ == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        for (UINT level = 0; level < storedLevels; ++level) {
            GLsizei w = (GLsizei)std::max(1u, width >> level), h = (GLsizei)std::max(1u, height >> level);
            if (f.compressed)
                glCompressedTexImage2D(faceTarget, (GLint)level, f.internalFormat, w, h, 0,
                                       (GLsizei)(RowPitch(f, (UINT)w) * RowCount(f, (UINT)h)), nullptr);
            else
                glTexImage2D(faceTarget, (GLint)level, (GLint)f.internalFormat, w, h, 0, f.glFormat, f.glType,
                             nullptr);
        }
    }
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, (GLint)storedLevels - 1);
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    return gl_;
}

GLuint TextureBase::bindForSampling() {
    GLuint name = glTexture();
    GLenum target = glTarget();
    glBindTexture(target, name);
    if (isRenderTarget())
        return name;
    if (!contentDirty())
        return name;
    // Only the changed rectangle of each level travels (whole levels for block-compressed formats).
    const FormatInfo& f = *format_;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool uploaded = false;
    for (UINT face = 0; face < faces_; ++face) {
        GLenum faceTarget = faces_ == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        for (UINT level = 0; level < levelCount_; ++level) {
            RECT r;
            if (!takeDirty(face, level, &r))
                continue;
            uploaded = true;
            Surface* s = levels_[face * levelCount_ + level].get();
            GLsizei w = (GLsizei)s->desc().Width, h = (GLsizei)s->desc().Height;
            if (f.compressed) {
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                glCompressedTexSubImage2D(faceTarget, (GLint)level, 0, 0, w, h, f.internalFormat,
                                          (GLsizei)s->pixels().size(), s->pixels().data());
                continue;
            }
            UINT bytesPerPixel = f.bitsPerPixel / 8;
            const uint8_t* first =
                s->pixels().data() + (size_t)r.top * s->pitch() + (size_t)r.left * bytesPerPixel;
            const size_t rowBytes = (size_t)(r.right - r.left) * bytesPerPixel;
            if (size_t offset = 0;
                device_->stageTexels(first, rowBytes, s->pitch(), (size_t)(r.bottom - r.top), &offset)) {
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                glTexSubImage2D(faceTarget, (GLint)level, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                f.glFormat, f.glType, reinterpret_cast<const void*>(offset));
                glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
                continue;
            }
            glPixelStorei(GL_UNPACK_ROW_LENGTH, (GLint)(s->pitch() / bytesPerPixel));
            glTexSubImage2D(faceTarget, (GLint)level, r.left, r.top, r.right - r.left, r.bottom - r.top,
                            f.glFormat, f.glType, first);
        }
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (uploaded && autoGenMips())
        glGenerateMipmap(target);
    return name;
}

TextureBase* AsTextureBase(IDirect3DBaseTexture9* texture) {
    if (texture == nullptr)
        return nullptr;
    if (texture->GetType() == D3DRTYPE_TEXTURE)
        return static_cast<Texture2D*>(static_cast<IDirect3DTexture9*>(texture));
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE)
        return static_cast<CubeTexture*>(static_cast<IDirect3DCubeTexture9*>(texture));
    return nullptr;
}

HRESULT Texture2D::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT Texture2D::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE type) {
    if (type != D3DTEXF_POINT && type != D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    autoGenFilter_ = type;
    return D3D_OK;
}

HRESULT Texture2D::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levelCount_)
        return D3DERR_INVALIDCALL;
    return this->level(0, level)->GetDesc(desc);
}

HRESULT Texture2D::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (surface == nullptr || level >= levelCount_)
        return D3DERR_INVALIDCALL;
    *surface = this->level(0, level);
    AddRef();
    return D3D_OK;
}

HRESULT Texture2D::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level >= levelCount_)
        return D3DERR_INVALIDCALL;
    return this->level(0, level)->LockRect(locked, rect, flags);
}

HRESULT Texture2D::UnlockRect(UINT level) {
    if (level >= levelCount_)
        return D3DERR_INVALIDCALL;
    return this->level(0, level)->UnlockRect();
}

namespace {

// A top-level rectangle on a smaller level (null stays null: all of it).
const RECT* ScaledRect(const RECT* rect, UINT level, RECT* out) {
    if (rect == nullptr)
        return nullptr;
    *out = {rect->left >> level, rect->top >> level, (rect->right + (1 << level) - 1) >> level,
            (rect->bottom + (1 << level) - 1) >> level};
    return out;
}

} // namespace

HRESULT Texture2D::AddDirtyRect(const RECT* rect) {
    device_->beforeContentWrite(frameContent);
    for (UINT level = 0; level < levelCount_; ++level) {
        RECT scaled;
        markDirty(0, level, ScaledRect(rect, level, &scaled));
    }
    return D3D_OK;
}

HRESULT CubeTexture::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT CubeTexture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE type) {
    if (type != D3DTEXF_POINT && type != D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    autoGenFilter_ = type;
    return D3D_OK;
}

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levelCount_)
        return D3DERR_INVALIDCALL;
    return this->level(0, level)->GetDesc(desc);
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) {
    if (surface == nullptr || level >= levelCount_ || face > D3DCUBEMAP_FACE_NEGATIVE_Z)
        return D3DERR_INVALIDCALL;
    *surface = this->level(face, level);
    AddRef();
    return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                              DWORD flags) {
    if (level >= levelCount_ || face > D3DCUBEMAP_FACE_NEGATIVE_Z)
        return D3DERR_INVALIDCALL;
    return this->level(face, level)->LockRect(locked, rect, flags);
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
    if (level >= levelCount_ || face > D3DCUBEMAP_FACE_NEGATIVE_Z)
        return D3DERR_INVALIDCALL;
    return this->level(face, level)->UnlockRect();
}

HRESULT CubeTexture::AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect) {
    if (face > D3DCUBEMAP_FACE_NEGATIVE_Z)
        return D3DERR_INVALIDCALL;
    device_->beforeContentWrite(frameContent);
    for (UINT level = 0; level < levelCount_; ++level) {
        RECT scaled;
        markDirty(face, level, ScaledRect(rect, level, &scaled));
    }
    return D3D_OK;
}

// ---- Buffers
// --------------------------------------------------------------------------------------------------

BufferData::BufferData(Device* device, UINT size)
    : device_(device), garbage_(device->garbage()), bytes_(size, 0) {}

BufferData::~BufferData() {
    garbage_->AddBuffer(gl_);
}

HRESULT BufferData::lock(UINT offset, UINT size, void** data, DWORD flags) {
    if (data == nullptr || offset > bytes_.size() || (size != 0 && size > bytes_.size() - offset))
        return D3DERR_INVALIDCALL;
    if (!(flags & D3DLOCK_READONLY))
        device_->beforeContentWrite(frameContent);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!(flags & D3DLOCK_READONLY)) {
        const UINT bytes = size != 0 ? size : (UINT)bytes_.size() - offset;
        if (locks_ == 0 && bytes <= kComparedLockBytes) {
            lockedBefore_.assign(bytes_.begin() + offset, bytes_.begin() + offset + bytes);
            lockedOffset_ = offset;
            contentBefore_ = frameContent.content.load(std::memory_order_relaxed);
        } else {
            lockedBefore_.clear();
            contentBefore_ = 0;
        }
        frameContent.content.store(NewContentId(), std::memory_order_relaxed);
    }
    ++locks_;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT BufferData::unlock() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (locks_ == 0)
        return D3DERR_INVALIDCALL;
    --locks_;
    dirty_ = true;
    const bool unchanged =
        locks_ == 0 && contentBefore_ != 0 &&
        std::memcmp(lockedBefore_.data(), bytes_.data() + lockedOffset_, lockedBefore_.size()) == 0;
    frameContent.content.store(unchanged ? contentBefore_ : NewContentId(), std::memory_order_relaxed);
    contentBefore_ = 0;
    return D3D_OK;
}

GLuint BufferData::bind(GLenum target) {
    if (gl_ == 0)
        gl_ = device_->newBufferName();
    glBindBuffer(target, gl_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (dirty_) {
        glBufferData(target, (GLsizeiptr)bytes_.size(), bytes_.data(), GL_DYNAMIC_DRAW);
        dirty_ = false;
    }
    return gl_;
}

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : device_(device), desc_{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf},
      data_(device, length) {}

HRESULT VertexBuffer::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (desc == nullptr)
        return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : device_(device), desc_{format, D3DRTYPE_INDEXBUFFER, usage, pool, length}, data_(device, length) {}

HRESULT IndexBuffer::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (desc == nullptr)
        return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

VertexDeclaration::VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements,
                                     const VertexLayout& layout)
    : device_(device), elements_(std::move(elements)), layout_(layout) {}

HRESULT VertexDeclaration::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
    if (count == nullptr)
        return D3DERR_INVALIDCALL;
    if (elements != nullptr)
        std::copy(elements_.begin(), elements_.end(), elements);
    *count = (UINT)elements_.size();
    return D3D_OK;
}

// ---- Swap chain
// -----------------------------------------------------------------------------------------------

ULONG SwapChain::AddRef() {
    return device_->AddRef();
}
ULONG SwapChain::Release() {
    return device_->Release();
}

HRESULT SwapChain::Present(const RECT* source, const RECT* dest, HWND window, const void* dirty,
                           DWORD flags) {
    return device_->PresentEx(source, dest, window, dirty, flags);
}

HRESULT SwapChain::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
    return device_->GetBackBuffer(0, index, type, surface);
}

HRESULT SwapChain::GetDisplayMode(D3DDISPLAYMODE* mode) {
    return device_->GetDisplayMode(0, mode);
}

HRESULT SwapChain::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT SwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) {
    if (parameters == nullptr)
        return D3DERR_INVALIDCALL;
    *parameters = device_->presentParameters();
    return D3D_OK;
}

} // namespace d3d9gl
