// The character textures: each load hands out a new 64-bit id (from 1, never reused within a run) with the
// Direct3D texture and the engine texture it came from; ids go back one by one or all at once.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class D3DTexture;

class LAppTextureManager {
  public:
    struct TextureInfo {
        uint64_t id = 0;
        int width = 0, height = 0; // the engine texture's picture size
        std::u16string fileName;
    };

    LAppTextureManager() = default;
    ~LAppTextureManager() { ReleaseTextures(); }
    LAppTextureManager(const LAppTextureManager&) = delete;
    LAppTextureManager& operator=(const LAppTextureManager&) = delete;

    // The cached picture of the path (one more reference) or a new load with the mip levels when "MipMap" is
    // on; null with "Texture Load Error : <path>" when there is no Direct3D texture.
    TextureInfo* CreateTextureFromFile(const std::u16string& path, int mipLevels);
    // Gives the id's texture back; an unknown id changes nothing.
    void ReleaseTexture(uint64_t id);
    void ReleaseTextures();
    // The Direct3D texture recorded under the id (no reference added), or null.
    IDirect3DTexture9* GetTexture(uint64_t id) const;
    size_t Count() const { return infos_.size(); }
    uint64_t LastId() const { return nextId_; }

  private:
    std::vector<IDirect3DTexture9*> textures_;
    std::vector<std::unique_ptr<TextureInfo>> infos_;
    std::vector<D3DTexture*> engineTextures_;
    uint64_t nextId_ = 0;
};
