// Icon sheets for icon tags in text: one picture of equal-sized square icons in rows. This file holds the
// sheet's layout rules; an icon size or division of 0 or less is refused, never divided by.
#pragma once

#include "platform/d3d9/d3d9types.h"
#include "platform/windows.h"

#include <cstdint>

class D3DTexture;

// Icons per row and column and the side of one icon in pixels.
struct D3DFont_UserIconLayout {
    int32_t div_x = 16;
    int32_t div_y = 16;
    int32_t size = 16;
};

// Layout of a sheet loaded from a picture of the given size (0 x 0 when nothing was loaded: one icon).
// False, with a log line, when the icon size is 0 or less or the picture holds no whole icon.
bool D3DFont_UserIconLayoutFor(int imageWidth, int imageHeight, int size, D3DFont_UserIconLayout* out);
// Whether a layout given by a caller can be used; logs the refusal with the caller's name.
bool D3DFont_UserIconLayoutValid(const D3DFont_UserIconLayout& layout, const char* caller);
// Texel rectangle of icon index (no range test beyond the layout: a large index lies below the sheet).
RECT D3DFont_UserIconSource(const D3DFont_UserIconLayout& layout, uint32_t index);

// Sampler filters for drawing an icon into a destination of the given width.
struct D3DFont_UserIconFilters {
    DWORD min_mag; // D3DTEXF_POINT at natural size, else D3DTEXF_LINEAR
    DWORD mip;     // D3DTEXF_NONE at natural size or without mip-maps, else D3DTEXF_LINEAR
};
D3DFont_UserIconFilters D3DFont_UserIconFiltersFor(float left, float right, int size, bool mipmap);

// Loads a sheet's picture; with the "MipMap" setting on, with three mip levels.
HRESULT D3DFont_AcquireIconPicture(LPCWSTR path, D3DTexture** out);

// One icon sheet: the picture's texture (none when it could not be loaded or was refused) and its layout.
class D3DFont_UserIcon {
  public:
    D3DFont_UserIcon(LPCWSTR path, int size);
    // A sheet from a texture already held (one reference is taken over) and a layout.
    D3DFont_UserIcon(D3DTexture* texture, const D3DFont_UserIconLayout& layout);
    ~D3DFont_UserIcon();
    D3DFont_UserIcon(const D3DFont_UserIcon&) = delete;
    D3DFont_UserIcon& operator=(const D3DFont_UserIcon&) = delete;

    // Draws icon index into dest (left, top, right, bottom) with the colour.
    HRESULT Draw(const float dest[4], uint32_t index, D3DCOLOR colour) const;

    D3DTexture* texture = nullptr;
    int32_t div_x = 1;
    int32_t div_y = 1;
    int32_t size = 0;
};
