// TextureRef: an owning pointer to a D3DTexture that holds one reference; copies take their own.
#pragma once

#include "app/D3DTexture.h"

#include <utility>

class TextureRef {
  public:
    TextureRef() = default;
    // Takes over a reference the caller already holds (a fresh Acquire).
    static TextureRef Adopt(D3DTexture* texture) {
        TextureRef r;
        r.texture_ = texture;
        return r;
    }
    // Shares a texture: one more reference.
    explicit TextureRef(D3DTexture* texture) : texture_(texture) {
        if (texture_)
            texture_->AddRef();
    }
    TextureRef(const TextureRef& other) : TextureRef(other.texture_) {}
    TextureRef(TextureRef&& other) noexcept : texture_(std::exchange(other.texture_, nullptr)) {}
    TextureRef& operator=(const TextureRef& other) {
        if (this != &other)
            reset(other.texture_);
        return *this;
    }
    TextureRef& operator=(TextureRef&& other) noexcept {
        if (this != &other) {
            D3DTexture* old = std::exchange(texture_, std::exchange(other.texture_, nullptr));
            if (old)
                old->Release();
        }
        return *this;
    }
    ~TextureRef() { reset(); }

    // Shares `texture` (one more reference) and gives up the old one.
    void reset(D3DTexture* texture = nullptr) {
        if (texture)
            texture->AddRef();
        D3DTexture* old = std::exchange(texture_, texture);
        if (old)
            old->Release();
    }
    // Hands the reference to the caller.
    D3DTexture* release() { return std::exchange(texture_, nullptr); }

    D3DTexture* get() const { return texture_; }
    D3DTexture* operator->() const { return texture_; }
    explicit operator bool() const { return texture_ != nullptr; }

  private:
    D3DTexture* texture_ = nullptr;
};
