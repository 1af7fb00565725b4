// The registry of live sprites shared by the sprite files: the list in order of construction and the live
// set (sprite -> id) that tells whether a sprite still exists after a callback.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class ISprite;

namespace spriteregistry {

std::vector<ISprite*>& Sprites();
std::unordered_map<const ISprite*, int32_t>& Live();
// Whether the sprite exists and is still the one with that id.
bool IsLive(const ISprite* sprite, int32_t id);

} // namespace spriteregistry
