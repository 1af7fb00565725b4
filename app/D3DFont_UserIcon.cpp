// Icon sheet layout rules.
#include "app/D3DFont_UserIcon.h"

#include "app/D3DTexture.h"
#include "app/GraphicsDevice.h"
#include "app/Settings.h"
#include "platform/d3d9/d3d9types.h"
#include "qlib/log.h"

#include <algorithm>

bool D3DFont_UserIconLayoutFor(int imageWidth, int imageHeight, int size, D3DFont_UserIconLayout* out) {
    if (size <= 0) {
        quillon::log_print("%s: icon size %d refused", "D3DFont_UserIcon", size);
        return false;
    }
    if (!out)
        return false;
    if (imageWidth <= 0 && imageHeight <= 0) {
        *out = D3DFont_UserIconLayout{1, 1, size};
        return true;
    }
    D3DFont_UserIconLayout layout{imageWidth / size, imageHeight / size, size};
    if (layout.div_x <= 0 || layout.div_y <= 0) {
        quillon::log_print("%s: picture of %dx%d holds no icon of %d pixels", "D3DFont_UserIcon", imageWidth,
                           imageHeight, size);
        return false;
    }
    *out = layout;
    return true;
}

bool D3DFont_UserIconLayoutValid(const D3DFont_UserIconLayout& layout, const char* caller) {
    if (layout.div_x > 0 && layout.div_y > 0 && layout.size > 0)
        return true;
    quillon::log_print("%s: icon sheet %d x %d of %d pixels refused", caller, layout.div_x, layout.div_y,
                       layout.size);
    return false;
}

RECT D3DFont_UserIconSource(const D3DFont_UserIconLayout& layout, uint32_t index) {
    if (layout.div_x <= 0 || layout.size <= 0)
        return RECT{0, 0, 0, 0};
    const uint32_t columns = (uint32_t)layout.div_x;
    const LONG x = LONG(index % columns) * layout.size;
    // A large index lies below the sheet; keep the coordinate representable.
    const int64_t row = int64_t(index / columns) * layout.size;
    const LONG y = (LONG)std::min<int64_t>(row, INT32_MAX - layout.size);
    return RECT{x, y, x + layout.size, y + layout.size};
}

D3DFont_UserIconFilters D3DFont_UserIconFiltersFor(float left, float right, int size, bool mipmap) {
    const bool natural = right - left == float(size);
    D3DFont_UserIconFilters f;
    f.min_mag = natural ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    f.mip = (natural || !mipmap) ? D3DTEXF_NONE : D3DTEXF_LINEAR;
    return f;
}

HRESULT D3DFont_AcquireIconPicture(LPCWSTR path, D3DTexture** out) {
    *out = nullptr;
    if (!path)
        return E_INVALIDARG;
    const int32_t levels = TextureMipLevels;
    if (g_settings.mipMap)
        TextureMipLevels = 3;
    HRESULT hr = D3DTexture::Acquire(path, out);
    TextureMipLevels = levels;
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}

D3DFont_UserIcon::D3DFont_UserIcon(LPCWSTR path, int iconSize) : size(iconSize) {
    if (iconSize <= 0) {
        D3DFont_UserIconLayoutFor(0, 0, iconSize, nullptr); // logs the refusal
        return;
    }
    D3DTexture* t = nullptr;
    if (SUCCEEDED(D3DFont_AcquireIconPicture(path, &t)) && t) {
        D3DFont_UserIconLayout layout;
        if (D3DFont_UserIconLayoutFor((int)t->pictureWidth(), (int)t->pictureHeight(), iconSize, &layout)) {
            texture = t;
            div_x = layout.div_x;
            div_y = layout.div_y;
            return;
        }
        t->Release();
    }
}

D3DFont_UserIcon::D3DFont_UserIcon(D3DTexture* t, const D3DFont_UserIconLayout& layout)
    : texture(t), div_x(layout.div_x), div_y(layout.div_y), size(layout.size) {}

D3DFont_UserIcon::~D3DFont_UserIcon() {
    if (texture)
        texture->Release();
}

HRESULT D3DFont_UserIcon::Draw(const float dest[4], uint32_t index, D3DCOLOR colour) const {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (!texture || !device)
        return E_FAIL;
    const D3DFont_UserIconLayout layout{div_x, div_y, size};
    if (!D3DFont_UserIconLayoutValid(layout, "D3DFont_UserIcon::Draw"))
        return E_FAIL;
    // Sampler states are left as set: the next draw sets what it needs.
    const D3DFont_UserIconFilters f =
        D3DFont_UserIconFiltersFor(dest[0], dest[2], size, g_settings.mipMap != 0);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, f.min_mag);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, f.min_mag);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, f.mip);
    const RECT r = D3DFont_UserIconSource(layout, index);
    const float source[4] = {(float)r.left, (float)r.top, (float)r.right, (float)r.bottom};
    return D3DTexture::DrawQuad(texture, dest, source, colour, 0.0f);
}
