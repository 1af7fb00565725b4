// Icon sheets for icon tags in text: one picture of equal-sized square icons in rows. This file holds the
// sheet's layout rules; an icon size or division of 0 or less is refused, never divided by.
#pragma once

#include "platform/windows.h"

#include <cstdint>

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
