// The shared look of menu frames: the 64-byte frame metrics of "mainFrame.dat" (read once per run) and the
// six frame pictures "frame0" to "frame5", handed out as shared textures that load on demand and go away when
// no menu holds them.
#pragma once

#include "app/D3DTexture.h"

#include <cstdint>
#include <memory>

namespace menu2 {

// Fields of the frame data (frame pixels).
enum EFrameData : int {
    kFrameCornerWidth = 0,
    kFrameCornerHeight = 1,
    kFrameInsetLeft = 2,
    kFrameInsetTop = 3,
    kFrameInsetRight = 4,
    kFrameInsetBottom = 5,
    kFrameBarAcross = 6,
    kFrameBarAlong = 7,
    kFrameArrow0X = 8,  // arrow kind 0 (top edge), then y
    kFrameArrow2X = 10, // kind 2 (bottom edge)
    kFrameArrow1X = 12, // kind 1 (left edge)
    kFrameArrow3X = 14, // kind 3 (right edge)
    kFrameDataCount = 16,
};

// The sixteen values, loaded by the first call; every call answers the same block. A missing file gives
// zeros; a file of another size than 64 bytes logs "error: mainFrame size error. 64 != N" and gives zeros.
const int32_t* GetFrameData();
// The reading step of GetFrameData, for tests: fills `out` from the file (zeros when it is missing or of the
// wrong size; the wrong size is logged unless `logSizeError` is false).
void ReadFrameData(int32_t out[kFrameDataCount], bool logSizeError = true);
// The file's bytes as frame data: exactly 64 bytes give the sixteen values; any other size gives zeros
// (false) and logs the size error unless `logSizeError` is false.
bool ParseFrameData(const uint8_t* bytes, size_t size, int32_t out[kFrameDataCount],
                    bool logSizeError = true);

// The shared texture of frame picture 0..5; empty when it cannot be loaded (tried again on the next call)
// or for another index.
std::shared_ptr<D3DTexture> GetFrameTexture(int index);
// One picture of the picture folder at full size whatever the texture-quality divisor; one reference, or
// null.
D3DTexture* LoadFrameTexture(const WCHAR* name);

} // namespace menu2
