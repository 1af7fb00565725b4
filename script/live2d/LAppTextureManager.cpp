#include "script/live2d/LAppTextureManager.h"

#include "app/D3DTexture.h"
#include "app/Settings.h"
#include "script/live2d/LAppPal.h"

LAppTextureManager::TextureInfo* LAppTextureManager::CreateTextureFromFile(const std::u16string& path,
                                                                           int mipLevels) {
    D3DTexture* texture = D3DTexture::FindCached(path.c_str(), false, D3DFMT_UNKNOWN);
    if (texture) {
        texture->AddRef();
    } else {
        const int32_t keep = TextureMipLevels;
        TextureMipLevels = g_settings.mipMap ? mipLevels : 1;
        if (FAILED(D3DTexture::Acquire(path.c_str(), &texture))) {
            texture = nullptr;
        }
        TextureMipLevels = keep;
    }
    if (!texture || !texture->texture()) {
        PrintDebugLineW(u"Texture Load Error : %s", path.c_str());
        if (texture) {
            texture->Release();
        }
        return nullptr;
    }
    auto* d3dTexture = static_cast<IDirect3DTexture9*>(texture->texture());
    d3dTexture->AddRef();
    auto info = std::make_unique<TextureInfo>();
    info->id = nextId_ + 1;
    info->width = static_cast<int>(texture->pictureWidth());
    info->height = static_cast<int>(texture->pictureHeight());
    info->fileName = path;
    textures_.push_back(d3dTexture);
    engineTextures_.push_back(texture);
    infos_.push_back(std::move(info));
    nextId_ = infos_.back()->id;
    return infos_.back().get();
}

void LAppTextureManager::ReleaseTexture(uint64_t id) {
    for (size_t i = 0; i < infos_.size(); ++i) {
        if (infos_[i]->id != id) {
            continue;
        }
        infos_.erase(infos_.begin() + static_cast<std::ptrdiff_t>(i));
        textures_[i]->Release();
        textures_.erase(textures_.begin() + static_cast<std::ptrdiff_t>(i));
        engineTextures_[i]->Release();
        engineTextures_.erase(engineTextures_.begin() + static_cast<std::ptrdiff_t>(i));
        if (infos_.empty()) {
            infos_.shrink_to_fit();
            textures_.shrink_to_fit();
            engineTextures_.shrink_to_fit();
        }
        return;
    }
}

void LAppTextureManager::ReleaseTextures() {
    for (IDirect3DTexture9* t : textures_) {
        t->Release();
    }
    for (D3DTexture* t : engineTextures_) {
        t->Release();
    }
    textures_ = {};
    engineTextures_ = {};
    std::vector<std::unique_ptr<TextureInfo>>().swap(infos_);
}

IDirect3DTexture9* LAppTextureManager::GetTexture(uint64_t id) const {
    for (size_t i = 0; i < infos_.size(); ++i) {
        if (infos_[i]->id == id) {
            return textures_[i];
        }
    }
    return nullptr;
}
