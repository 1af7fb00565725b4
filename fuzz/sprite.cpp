// Fuzzes the sprite file reader and the animation compiler over any bytes: the checked image, then every
// animation text compiled into a scratch data object whose sound slots fill up as the texts name sounds.
#include "graphics/sprite/SpriteFile.h"

#include <cstdint>
#include <string>

namespace {

DSSound* const kFakeSound = reinterpret_cast<DSSound*>(0x1000);

int FakeSound(SpriteData& data, const std::string& name) {
    if (name.empty() || data.soundCount >= kSpriteMaxSounds)
        return -1;
    data.sounds[data.soundCount] = kFakeSound;
    return data.soundCount;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    SpriteFileImage image;
    std::string error;
    if (!ReadSpriteFile(bytes, size, &image, &error))
        return 0;
    SpriteData* data = SpriteData::Create();
    if (CompileSpriteAnimations(image, bytes, data, &FakeSound, &error)) {
        // Every block ends where its length says.
        for (const SpriteAnimation& a : data->animations)
            if (a.block[a.block[0] / 2 - 1] != kSpriteEnd)
                __builtin_trap();
    }
    for (DSSound*& s : data->sounds)
        s = nullptr;
    data->Destroy();
    return 0;
}
