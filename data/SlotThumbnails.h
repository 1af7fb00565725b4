// Slot thumbnails as pictures on the screen: the scenario player's snapshot texture written beside a slot as
// a BMP carrying its record, and a slot's thumbnail made into a texture for the save and load screens.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <string>

class D3DTexture;

namespace quillon::data {

// Writes the snapshot as the slot's thumbnail with its flag (bit 0) and caption: 0 written, 2 not written
// (no snapshot, no picture of it, or the file failed; the old picture is deleted then).
int SaveSlotThumbnail(int slot, D3DTexture* snapshot, uint32_t flag, const std::u16string& caption);
// The slot's thumbnail as a new texture (3 mip levels, its drawing height at most width x 720 / 1280), its
// flag and plain caption: 0 with a texture in *out, 1 without (a picture that is missing, not the slot's own
// or damaged clears the caption).
int LoadSlotThumbnail(int slot, D3DTexture** out, uint32_t* flag, UINT code_page, std::u16string* caption);

} // namespace quillon::data
