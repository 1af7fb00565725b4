// Shared GDI+ machinery of the text renderer: start-up and shut-down with the two brushes, a cache of fonts
// by description with their baseline adjustment, one scratch bitmap, a two-entry outline-metrics cache and
// the names of GDI+ status codes.
#pragma once

#include "platform/gdiplus/gdiplus.h"

#include <memory>
#include <vector>

namespace GDIPLUS {

bool Initialize();
void Uninitialize();
bool IsStarted();
// The font for a description (its height taken as a character height); may hold null when GDI+ refused it.
std::shared_ptr<Gdiplus::Font> GetFont(const LOGFONTW& lf, int* baselineAdjustment);
// A 16-bit RGB 5-6-5 bitmap at least that large.
std::shared_ptr<Gdiplus::Bitmap> GetScratchBitmap(int width, int height);
// The face's outline text metrics (the copy's lfHeight is negated), or empty.
std::shared_ptr<std::vector<BYTE>> GetOutlineTextMetrics(LOGFONTW lf);
// Equal face names (up to their terminator) and equal bytes of every field before the name.
bool LogFontEqual(const LOGFONTW& a, const LOGFONTW& b);
const char* StatusName(int status);
const Gdiplus::SolidBrush* WhiteBrush();
const Gdiplus::SolidBrush* BlackBrush();
// Entries in the font cache (tests).
size_t FontCacheSize();

} // namespace GDIPLUS
