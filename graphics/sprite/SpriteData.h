// SpriteData: the shared, reference-counted form of one loaded sprite file (textures with blend modes, point
// lists, cells, sounds and the compiled animation streams), and the cache that shares it by upper-cased name.
#pragma once

#include "app/TextureRef.h"
#include "platform/windows.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class DSSound;

constexpr int kSpriteMaxTextures = 256;
constexpr int kSpriteMaxSounds = 64;
constexpr size_t kSpriteCommandBytes = 65536;

// Command words of the compiled streams.
constexpr uint16_t kSpriteEnd = 0xFFFF;
constexpr uint16_t kSpriteDuration = 0xFFFE;
constexpr uint16_t kSpriteFrameList = 0xFFFD;
constexpr uint16_t kSpriteMove = 0xFFFC;
constexpr uint16_t kSpriteListEnd = 0xFF01;
constexpr uint16_t kSpriteEvent = 0xFF03;
constexpr uint16_t kSpriteSound = 0xFF04;
constexpr uint16_t kSpriteFirstCommand = 0xFF00; // frame ids lie below

struct SpritePointList {
    int32_t count = 0;
    const uint32_t* values = nullptr;
};

struct SpriteCell {
    uint16_t frameId = 0;
    int32_t texture = 0;
    int32_t ox = 0, oy = 0;                           // left and top edge relative to the sprite's position
    int32_t left = 0, top = 0, right = 0, bottom = 0; // source rectangle in texels
    float angle[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    bool HasAngles() const { return angle[0] != 0 || angle[1] != 0 || angle[2] != 0; }
};

struct SpriteAnimation {
    const char* name = nullptr;      // inside the command block
    const uint16_t* block = nullptr; // the block: length word, name, stream, 0xFFFF
    uint32_t totalMs = 0;            // sum of the durations of every frame listed
    uint32_t frameCount = 0;         // frames listed
    // The first command after the name.
    const uint16_t* Commands() const;
};

class SpriteData {
  public:
    // A new data object with count 1 and nothing loaded, entered in the cache under its (empty) key.
    static SpriteData* Create();
    // The cached data of the name, or null (no reference added).
    static SpriteData* Find(const WCHAR* name);
    static size_t CacheSize();

    void AddRef() { ++refCount; }
    // One reference less; at 1 or less everything is released and the object destroyed.
    void Release();
    // Leaves the cache, frees what it holds and deletes itself (also for half-built data).
    void Destroy();
    void Unregister();
    void Rename(const WCHAR* newName);

    int32_t refCount = 1;
    std::u16string name;
    int32_t textureCount = 0, cellCount = 0, pointListCount = 0, animationCount = 0, soundCount = 0;
    int32_t extended = 0; // 1: moves in 3D (SPX), 0: moves in 2D (SPA)
    std::vector<SpritePointList> pointLists;
    std::vector<uint32_t> pointValues;
    std::array<TextureRef, kSpriteMaxTextures> textures;
    std::array<int32_t, kSpriteMaxTextures> blendModes{};
    std::array<DSSound*, kSpriteMaxSounds> sounds{};
    std::vector<SpriteCell> cells;
    std::vector<uint16_t> commands; // every animation's block
    std::vector<SpriteAnimation> animations;
    std::unordered_map<std::string, int32_t> nameIndex; // upper-cased name -> first animation of that name

  private:
    SpriteData() = default;
    ~SpriteData();
};

// The cache key of a sprite name: upper-cased; empty for an empty or null name.
std::u16string SpriteCacheKey(const WCHAR* name);
// ASCII upper-casing of an animation name.
std::string SpriteAnimationKey(const char* name, int length = -1);
