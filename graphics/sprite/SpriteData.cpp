#include "graphics/sprite/SpriteData.h"

#include "app/DirectSound.h"
#include "qlib/string_cast.h"

#include <unordered_map>

namespace {

// Upper-cased sprite name -> data; several entries may share a key while data is being built.
std::unordered_multimap<std::u16string, SpriteData*>& Cache() {
    static std::unordered_multimap<std::u16string, SpriteData*> cache;
    return cache;
}

} // namespace

const uint16_t* SpriteAnimation::Commands() const {
    // Length word, then the name padded to whole words.
    size_t length = 0;
    while (name[length])
        ++length;
    return block + 1 + (length + 2) / 2;
}

std::u16string SpriteCacheKey(const WCHAR* name) {
    if (name == nullptr || name[0] == 0)
        return std::u16string();
    return StrToUpperW(name);
}

std::string SpriteAnimationKey(const char* name, int length) {
    std::string key;
    if (name == nullptr)
        return key;
    for (int i = 0; length < 0 ? name[i] != 0 : i < length; ++i) {
        const char c = name[i];
        key += (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
    }
    return key;
}

SpriteData* SpriteData::Create() {
    SpriteData* data = new SpriteData();
    Cache().emplace(std::u16string(), data);
    return data;
}

SpriteData* SpriteData::Find(const WCHAR* name) {
    auto it = Cache().find(SpriteCacheKey(name));
    return it == Cache().end() ? nullptr : it->second;
}

size_t SpriteData::CacheSize() {
    return Cache().size();
}

SpriteData::~SpriteData() = default;

void SpriteData::Release() {
    if (refCount-- > 1)
        return;
    Destroy();
}

// Also for half-built data: whatever was loaded is released.
void SpriteData::Destroy() {
    Unregister();
    for (TextureRef& t : textures)
        t.reset();
    for (DSSound*& s : sounds) {
        if (s)
            s->Release();
        s = nullptr;
    }
    delete this;
}

void SpriteData::Unregister() {
    auto& cache = Cache();
    auto range = cache.equal_range(SpriteCacheKey(name.c_str()));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == this) {
            cache.erase(it);
            return;
        }
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->second == this) {
            cache.erase(it);
            return;
        }
}

void SpriteData::Rename(const WCHAR* newName) {
    Unregister();
    name = newName ? newName : u"";
    Cache().emplace(SpriteCacheKey(name.c_str()), this);
}
