#include "graphics/sprite/ISprite.h"

#include "graphics/sprite/SpriteFile.h"
#include "graphics/sprite/SpriteRegistry.h"
#include "qlib/FileName.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int32_t g_lastId = 0;

} // namespace

namespace spriteregistry {

std::vector<ISprite*>& Sprites() {
    static std::vector<ISprite*> sprites;
    return sprites;
}

std::unordered_map<const ISprite*, int32_t>& Live() {
    static std::unordered_map<const ISprite*, int32_t> live;
    return live;
}

bool IsLive(const ISprite* sprite, int32_t id) {
    auto it = Live().find(sprite);
    return it != Live().end() && it->second == id;
}

} // namespace spriteregistry

const std::vector<ISprite*>& ISprite::Registry() {
    return spriteregistry::Sprites();
}

ISprite::ISprite() : pivot(std::numeric_limits<float>::quiet_NaN()) {
    id = ++g_lastId;
    spriteregistry::Sprites().push_back(this);
    spriteregistry::Live()[this] = id;
}

ISprite::~ISprite() {
    if (data) {
        data->Release();
        data = nullptr;
    }
    auto& sprites = spriteregistry::Sprites();
    sprites.erase(std::remove(sprites.begin(), sprites.end(), this), sprites.end());
    spriteregistry::Live().erase(this);
}

ISprite* ISprite::Create(const WCHAR* name, int mipLevels) {
    ISprite* sprite = new ISprite();
    if (!sprite->Load(name, mipLevels)) {
        delete sprite;
        return nullptr;
    }
    return sprite;
}

ISprite* ISprite::CopyFrom(const ISprite* source) {
    if (source == nullptr)
        return nullptr;
    ISprite* copy = new ISprite();
    const int32_t ownId = copy->id;
    copy->data = source->data;
    if (copy->data)
        copy->data->AddRef();
    copy->flags = source->flags;
    copy->offset3D = source->offset3D;
    copy->x = source->x;
    copy->y = source->y;
    copy->z = source->z;
    copy->moveStep = source->moveStep;
    copy->rotation = source->rotation;
    copy->pivot = source->pivot;
    copy->animationClock = source->animationClock;
    copy->listDuration = source->listDuration;
    copy->listClock = source->listClock;
    copy->frameId = source->frameId;
    copy->frameDurationMs = source->frameDurationMs;
    copy->frameClock = source->frameClock;
    copy->moveCount = source->moveCount;
    copy->movesDone = source->movesDone;
    copy->inList = source->inList;
    copy->animationName = source->animationName;
    copy->loopStart = source->loopStart;
    copy->listPosition = source->listPosition;
    copy->commandPosition = source->commandPosition;
    copy->bounds = source->bounds;
    copy->drawnThisFrame = source->drawnThisFrame;
    copy->blendMode = source->blendMode;
    copy->scaleX = source->scaleX;
    copy->scaleY = source->scaleY;
    copy->depthPull = source->depthPull;
    copy->color = source->color;
    copy->brightness = source->brightness;
    copy->speed = source->speed;
    copy->filter = source->filter;
    copy->layer = source->layer;
    copy->pixelsPerUnit = source->pixelsPerUnit;
    copy->depthBiasScale = source->depthBiasScale;
    std::copy(std::begin(source->soundTable), std::end(source->soundTable), std::begin(copy->soundTable));
    copy->soundTableCount = source->soundTableCount;
    std::copy(std::begin(source->spare), std::end(source->spare), std::begin(copy->spare));
    copy->onStep = source->onStep;
    copy->stepUser = source->stepUser;
    copy->onEnd = source->onEnd;
    copy->endUser = source->endUser;
    copy->onEvent = source->onEvent;
    copy->eventUser = source->eventUser;
    copy->id = ownId;
    return copy;
}

bool ISprite::Load(const WCHAR* name, int mipLevels) {
    SpriteData* found = SpriteData::Find(name);
    if (found && !SpriteCacheKey(name).empty()) {
        found->AddRef();
    } else {
        found = SpriteData::Create();
        const std::u16string path = CreateFileName(5, name ? name : u"");
        if (!LoadSpriteFile(path.c_str(), found, mipLevels, name)) {
            found->Destroy();
            return false;
        }
    }
    if (data)
        data->Release();
    data = found;
    scaleX = scaleY = depthPull = 1.0f;
    color = 0xFFFFFFFF;
    filter = 1;
    layer = 0;
    soundTableCount = data->soundCount;
    return true;
}

int ISprite::FindAnimation(const char* name, int length) const {
    if (data == nullptr || name == nullptr)
        return -1;
    auto it = data->nameIndex.find(SpriteAnimationKey(name, length));
    return it == data->nameIndex.end() ? -1 : it->second;
}

const SpriteAnimation* ISprite::GetAnimation(const char* name, int length) const {
    const int index = FindAnimation(name, length);
    if (index < 0 || index >= data->animationCount || (size_t)index >= data->animations.size())
        return nullptr;
    return &data->animations[(size_t)index];
}

bool ISprite::NeedsSmoothFilter() const {
    return rotation != 0 || scaleX != 1 || scaleY != 1 || x != std::trunc(x) || y != std::trunc(y);
}

void ISprite::GetRect(RECT* out) const {
    if (data == nullptr) {
        *out = RECT{0, 0, -1, -1};
        return;
    }
    *out = bounds;
}

int ISprite::CellBlendMode(const SpriteCell& cell) const {
    const int textureMode =
        cell.texture >= 0 && cell.texture < kSpriteMaxTextures ? data->blendModes[cell.texture] : 0;
    if (blendMode == 5 || textureMode == 2 || textureMode == 3)
        return textureMode;
    return blendMode;
}
