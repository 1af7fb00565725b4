// Picture files as bytes for the textures: path resolution and loading, and the image cache that decodes each
// compressed picture (PNG, JPEG) once into an uncompressed BMP image and keeps it within a byte budget,
// dropping the least recently used images first.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

// The bytes of one picture file, owned by the caller until released: either the file block as read from disk
// or an archive, or a cached BMP image shared with the image cache.
class PictureData {
  public:
    PictureData() = default;
    ~PictureData() { Release(); }
    PictureData(PictureData&& other) noexcept;
    PictureData& operator=(PictureData&& other) noexcept;
    PictureData(const PictureData&) = delete;
    PictureData& operator=(const PictureData&) = delete;

    // The bytes to use (the file block when there is one, else the locked image), or null.
    const BYTE* Data() const { return fileBlock_ ? fileBlock_ : static_cast<const BYTE*>(imageBits_); }
    DWORD Size() const { return size_; }
    bool Empty() const { return Data() == nullptr; }
    // The shared image handle (empty for a plain file block).
    const std::shared_ptr<void>& Image() const { return image_; }
    // Unlocks the image, drops its owner and frees the file block.
    void Release();

    static PictureData FromFileBlock(BYTE* block, DWORD size);
    static PictureData FromImage(std::shared_ptr<void> image, DWORD size);

  private:
    BYTE* fileBlock_ = nullptr;   // LocalAlloc block from LoadFile
    std::shared_ptr<void> image_; // HGLOBAL, freed with GlobalFree by its last owner
    void* imageBits_ = nullptr;
    DWORD size_ = 0;
};

namespace smart_ptr {
// Deleter of shared image handles.
struct global_freer_t {
    void operator()(void* handle) const;
};
} // namespace smart_ptr

// The image-cache switches: loads use the cache while EnableImageCache is on and ImageCacheBypass is 0.
// EnableImageCache is -1 until start-up stores the setting of the same name; until then the machine decides
// (on with at least 1 GiB of physical memory).
extern int32_t EnableImageCache;
extern BYTE ImageCacheBypass;
bool ImageCacheInUse();

// Resolves the path (localisation marker, language folders, archives) and reads the picture, through the
// image cache when asked. `size` (optional) receives the byte count, 0 when nothing was read.
PictureData LoadPictureFile(LPCWSTR path, bool useCache, DWORD* size);

class ImageCache {
  public:
    // The program-wide cache (budget from the machine's memory).
    static ImageCache& Instance();

    explicit ImageCache(uint64_t budget);

    // A resolved path's picture, from the cache when possible (all under the graphics lock).
    PictureData Load(LPCWSTR resolvedPath, DWORD* size);
    // Decodes a compressed picture into an uncompressed BMP image in a global block; empty when the bytes are
    // no picture the converter takes (then the file's own bytes are used, uncached).
    std::shared_ptr<void> ConvertToBitmap(const BYTE* data, DWORD size);
    void Clear();
    // Drops the converter; a failed converter stays failed.
    void ReleaseFactory();

    uint64_t Budget() const { return budget_; }
    uint64_t Total() const { return total_; }
    size_t Count() const { return entries_.size(); }
    // Test hooks: conversions made so far, and a converter that fails to start.
    unsigned Conversions() const { return conversions_; }
    void SimulateFactoryFailure() { factoryUnavailable_ = true; }

  private:
    struct Entry {
        std::shared_ptr<void> image;
        DWORD size = 0;
        double lastUse = 0;
        uint64_t order = 0; // tie-break among equal times: the earlier use goes first
    };
    uint64_t budget_;
    uint64_t total_ = 0;
    uint64_t uses_ = 0;
    int factoryState_ = 0; // 0 untried, 1 ready, -1 failed
    bool factoryUnavailable_ = false;
    unsigned conversions_ = 0;
    std::unordered_map<std::u16string, Entry> entries_;
};
