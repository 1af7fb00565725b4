// Picture files for the textures and the image cache of decoded pictures.
#include "app/ImageCache.h"

#include "app/GraphicsDevice.h"
#include "platform/d3dx9/PictureCodec.h"
#include "qlib/File.h"
#include "qlib/HResult.h"
#include "qlib/StaticInit.h"
#include "qlib/SystemTimer.h"
#include "qlib/log.h"
#include "qlib/string_cast.h"

#include <cstring>
#include <vector>

int32_t EnableImageCache = -1;
BYTE ImageCacheBypass = 0;

bool ImageCacheInUse() {
    const bool enabled = EnableImageCache < 0 ? quillon::large_memory != 0 : EnableImageCache != 0;
    return enabled && ImageCacheBypass == 0;
}

void smart_ptr::global_freer_t::operator()(void* handle) const {
    if (handle)
        GlobalFree(handle);
}

// ---- PictureData ----

PictureData::PictureData(PictureData&& other) noexcept {
    *this = std::move(other);
}

PictureData& PictureData::operator=(PictureData&& other) noexcept {
    if (this != &other) {
        Release();
        fileBlock_ = other.fileBlock_;
        image_ = std::move(other.image_);
        imageBits_ = other.imageBits_;
        size_ = other.size_;
        other.fileBlock_ = nullptr;
        other.imageBits_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

void PictureData::Release() {
    if (image_ && imageBits_)
        GlobalUnlock(image_.get());
    imageBits_ = nullptr;
    image_.reset();
    if (fileBlock_)
        LocalFree(fileBlock_);
    fileBlock_ = nullptr;
    size_ = 0;
}

PictureData PictureData::FromFileBlock(BYTE* block, DWORD size) {
    PictureData data;
    data.fileBlock_ = block;
    data.size_ = block ? size : 0;
    return data;
}

PictureData PictureData::FromImage(std::shared_ptr<void> image, DWORD size) {
    PictureData data;
    if (image) {
        data.imageBits_ = GlobalLock(image.get());
        data.image_ = std::move(image);
        data.size_ = size;
    }
    return data;
}

// ---- Loading ----

PictureData LoadPictureFile(LPCWSTR path, bool useCache, DWORD* size) {
    if (size)
        *size = 0;
    if (path == nullptr || path[0] == 0)
        return {};
    const ResolvedFileName resolved = ResolveFileName(path);
    PictureData data;
    if (useCache) {
        data = ImageCache::Instance().Load(resolved.path(), nullptr);
    } else {
        DWORD bytes = 0;
        BYTE* block = LoadResolvedFile(resolved, &bytes);
        data = PictureData::FromFileBlock(block, bytes);
    }
    if (size)
        *size = data.Size();
    return data;
}

// ---- ImageCache ----

ImageCache& ImageCache::Instance() {
    static ImageCache cache(quillon::image_cache_budget);
    return cache;
}

ImageCache::ImageCache(uint64_t budget) : budget_(budget) {}

std::shared_ptr<void> ImageCache::ConvertToBitmap(const BYTE* data, DWORD size) {
    CriticalSectionLock lock(GraphicsLock());
    if (factoryState_ == 0) {
        // The converter is our own decoder, which is always there unless a test takes it away.
        if (factoryUnavailable_) {
            factoryState_ = -1;
            quillon::log_print("Warning: WIC cannot initialized. %s", HResultName(E_NOINTERFACE));
        } else {
            factoryState_ = 1;
        }
    }
    if (factoryState_ < 0)
        return {};
    // Only compressed pictures gain from being kept decoded; BMP and DDS files are read as they are.
    d3dxpic::FileKind kind;
    if (!d3dxpic::DetectFileKind(data, size, &kind) ||
        (kind != d3dxpic::FileKind::Png && kind != d3dxpic::FileKind::Jpg))
        return {};
    // A PNG picture is decoded once, straight into the block the cache keeps.
    std::shared_ptr<void> image;
    const auto allocate = [&image](size_t bytes) -> uint8_t* {
        HGLOBAL handle = bytes <= 0xFFFFFFFFu ? GlobalAlloc(GMEM_MOVEABLE, bytes) : nullptr;
        if (handle == nullptr)
            return nullptr;
        image.reset(handle, smart_ptr::global_freer_t());
        return static_cast<uint8_t*>(GlobalLock(handle));
    };
    bool refused = false;
    std::string error;
    const bool decoded = d3dxpic::DecodePngAsBmp(data, size, allocate, &refused, &error);
    if (image)
        GlobalUnlock(image.get());
    if (decoded) {
        ++conversions_;
        return image;
    }
    if (!refused)
        return {};
    image.reset();
    // Other pictures are decoded, then written as a BMP file into the block.
    d3dxpic::Picture picture;
    if (!d3dxpic::DecodePicture(data, size, &picture, &error))
        return {};
    const size_t bytes = d3dxpic::EncodedBmpSize(picture);
    uint8_t* block = bytes == 0 ? nullptr : allocate(bytes);
    if (block == nullptr)
        return {};
    const bool written = d3dxpic::EncodeBmpInto(picture, block, bytes);
    GlobalUnlock(image.get());
    if (!written)
        return {};
    ++conversions_;
    return image;
}

PictureData ImageCache::Load(LPCWSTR resolvedPath, DWORD* size) {
    if (size)
        *size = 0;
    if (resolvedPath == nullptr)
        return {};
    CriticalSectionLock lock(GraphicsLock());
    const std::u16string key = StrToUpperW(resolvedPath); // case is folded; any one direction will do
    const auto hit = entries_.find(key);
    if (hit != entries_.end()) {
        hit->second.lastUse = SystemTimer::now();
        hit->second.order = ++uses_;
        if (size)
            *size = hit->second.size;
        return PictureData::FromImage(hit->second.image, hit->second.size);
    }
    DWORD bytes = 0;
    BYTE* block = LoadFile(resolvedPath, &bytes);
    if (block == nullptr)
        return {};
    std::shared_ptr<void> image = ConvertToBitmap(block, bytes);
    if (!image) {
        if (size)
            *size = bytes;
        return PictureData::FromFileBlock(block, bytes);
    }
    LocalFree(block);
    const DWORD imageSize = (DWORD)GlobalSize(image.get());
    while (total_ + imageSize > budget_) {
        if (entries_.empty()) {
            total_ = 0;
            break;
        }
        auto oldest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse ||
                (it->second.lastUse == oldest->second.lastUse && it->second.order < oldest->second.order))
                oldest = it;
        total_ -= oldest->second.size;
        entries_.erase(oldest);
    }
    Entry entry{image, imageSize, SystemTimer::now(), ++uses_};
    const auto placed = entries_.emplace(key, std::move(entry));
    if (placed.second)
        total_ += imageSize;
    if (size)
        *size = placed.first->second.size;
    return PictureData::FromImage(placed.first->second.image, placed.first->second.size);
}

void ImageCache::Clear() {
    CriticalSectionLock lock(GraphicsLock());
    if (!entries_.empty()) {
        entries_.clear();
        total_ = 0;
    }
}

void ImageCache::ReleaseFactory() {
    CriticalSectionLock lock(GraphicsLock());
    if (factoryState_ > 0)
        factoryState_ = 0;
}
