// Reading sprite files ("SPX0/3/4/5", "SPA2/3/4/5"): the checked image of a file, the compiler of animation
// texts into command streams, and LoadSpriteFile, which fills a SpriteData with textures, cells and streams.
#pragma once

#include "graphics/sprite/SpriteData.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Everything a sprite file holds, read field by field and checked, before textures and sounds are made.
struct SpriteFileImage {
    int version = 0;
    bool extended = false; // X family
    int32_t textureCount = 0, cellCount = 0, pointListCount = 0, animationCount = 0;
    struct Texture {
        std::string file; // ANSI code page
        int32_t blend = 0;
    };
    struct Animation {
        std::string name;
        uint16_t offset = 0, length = 0;
    };
    std::vector<Texture> textures;
    std::vector<std::vector<uint32_t>> pointLists;
    std::vector<SpriteCell> cells;
    std::vector<Animation> animations;
};

// Reads and checks a file image; false with a one-line reason on anything the format does not allow.
bool ReadSpriteFile(const uint8_t* bytes, size_t size, SpriteFileImage* out, std::string* error);

// Loads the named sound into the data's next slot and returns the slot, or -1 when nothing was made.
using SpriteSoundLoader = std::function<int(SpriteData& data, const std::string& name)>;
// The loader of the running program: "sound\NAME" through DirectSound::CreateWaveBuffer (flags 0x88), nothing
// without a sound device.
int LoadSpriteSound(SpriteData& data, const std::string& name);

// Compiles the image's animation texts into the data's command buffer, name index and animation records.
// False (with a reason) for a sound name over 63 characters or without ")", a frame id that would read as a
// command word (0xFF00 and above), or streams beyond 65,536 bytes.
bool CompileSpriteAnimations(const SpriteFileImage& image, const uint8_t* bytes, SpriteData* data,
                             const SpriteSoundLoader& loadSound, std::string* error);

// Reads the file, names the data, acquires its textures (mip levels from the argument while "MipMap" is on,
// else 1), then fills point lists, cells and streams. False (logged) on any failure; the data keeps what it
// had when it fails.
bool LoadSpriteFile(const WCHAR* path, SpriteData* data, int mipLevels, const WCHAR* name);
