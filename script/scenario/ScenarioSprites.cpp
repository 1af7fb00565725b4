#include "script/scenario/ScenarioSprites.h"

#include "graphics/sprite/ISprite.h"
#include "graphics/sprite/SpriteData.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "script/scenario/ScenarioSprite.h"

#include <memory>

namespace {

// A scenario sprite over a sprite of the sprite layer. The layer has no visible bit of its own: a hidden
// sprite is not drawn by its owner and leaves the frame's automatic drawing.
class LayerSprite : public IScenarioSprite {
  public:
    explicit LayerSprite(ISprite* sprite) : sprite_(sprite) {
        sprite_->onEnd = &LayerSprite::OnEnd;
        sprite_->endUser = this;
        sprite_->onStep = &LayerSprite::OnStep;
        sprite_->stepUser = this;
    }
    ~LayerSprite() override { delete sprite_; }

    void SetPosition(float x, float y) override {
        sprite_->x = x;
        sprite_->y = y;
    }
    void SetScale(float s) override { sprite_->scaleX = sprite_->scaleY = s; }
    Placement GetPlacement() const override {
        return Placement{sprite_->x,      sprite_->y,      sprite_->rotation,
                         sprite_->scaleX, sprite_->scaleY, scaleZ_};
    }
    void SetPlacement(const Placement& p) override {
        sprite_->x = p.x;
        sprite_->y = p.y;
        sprite_->rotation = p.rotation;
        sprite_->scaleX = p.scaleX;
        sprite_->scaleY = p.scaleY;
        scaleZ_ = p.scaleZ;
    }
    void SetFilter(int filter) override { sprite_->filter = filter; }
    void SetBlendMode(int mode) override { sprite_->blendMode = mode; }
    DWORD Colour() const override { return sprite_->color; }
    void SetColour(DWORD argb) override { sprite_->color = argb; }
    bool Visible() const override { return visible_; }
    void SetVisible(bool visible) override {
        visible_ = visible;
        if (!visible)
            sprite_->flags &= ~SPRITE_AUTO_DRAW;
        else
            sprite_->flags |= autoDraw_;
    }

    int FindAnimation(const char* name) const override { return sprite_->FindAnimation(name); }
    bool StartAnimation(int index, DWORD flags) override {
        const SpriteData* data = sprite_->data;
        const SpriteAnimation* animation = data && index >= 0 && index < (int)data->animations.size()
                                               ? &data->animations[(size_t)index]
                                               : nullptr;
        autoDraw_ = flags & SPRITE_AUTO_DRAW;
        if (!visible_)
            flags &= ~SPRITE_AUTO_DRAW;
        if (!animation) {
            sprite_->StartAnimation(nullptr, flags);
            return false;
        }
        return sprite_->StartAnimation(animation, flags);
    }
    std::string CurrentAnimation() const override { return sprite_->animationName; }
    // The points of an animation are the point list with the animation's index, each value packing x in its
    // low and y in its high 16 bits (signed).
    std::vector<POINT> AnimationPoints(const char* name) const override {
        std::vector<POINT> points;
        const SpriteData* data = sprite_->data;
        const int index = sprite_->FindAnimation(name);
        if (!data || index < 0 || index >= (int)data->pointLists.size())
            return points;
        const SpritePointList& list = data->pointLists[(size_t)index];
        for (int32_t i = 0; i < list.count && list.values; ++i) {
            const uint32_t v = list.values[i];
            points.push_back(POINT{(LONG)(int16_t)(v & 0xFFFF), (LONG)(int16_t)(v >> 16)});
        }
        return points;
    }

    RECT Bounds() const override {
        RECT r{0, 0, -1, -1};
        sprite_->GetRect(&r);
        return r;
    }
    void Draw(bool) override {
        if (visible_)
            sprite_->Draw(true);
    }
    bool HasData() const override { return sprite_->data != nullptr; }
    std::unique_ptr<IScenarioSprite> Copy() const override {
        ISprite* copy = ISprite::CopyFrom(sprite_);
        if (!copy)
            return nullptr;
        return std::make_unique<LayerSprite>(copy);
    }

  private:
    static int OnEnd(ISprite*, double, void* user) {
        auto* self = static_cast<LayerSprite*>(user);
        if (self->endCallback) {
            auto callback = self->endCallback; // the callback may replace itself
            callback();
        }
        return 1;
    }
    static int OnStep(ISprite*, double, void* user) {
        auto* self = static_cast<LayerSprite*>(user);
        return self->stepCallback ? self->stepCallback() : 1;
    }

    ISprite* sprite_;
    bool visible_ = true;
    DWORD autoDraw_ = 0;
    float scaleZ_ = 1.0f; // kept for the placement; 2D sprites have no depth scale
};

std::unique_ptr<IScenarioSprite> CreateLayerSprite(const char16_t* name) {
    ISprite* sprite = name && *name ? ISprite::Create(name, 1) : nullptr;
    if (!sprite)
        return nullptr;
    return std::make_unique<LayerSprite>(sprite);
}

// The data of the sprite the last existence check loaded, kept until the next sprite is made: a check is
// mostly followed by making that sprite, which then shares the data (sprites of one name do) instead of
// decoding its pictures a second time. A plain pointer: data still kept when the program ends is left to
// the process, never released after the device is gone.
SpriteData* g_checkedData = nullptr;

void ReleaseCheckedData() {
    if (g_checkedData) {
        g_checkedData->Release();
        g_checkedData = nullptr;
    }
}

std::unique_ptr<IScenarioSprite> CreateCheckedLayerSprite(const char16_t* name) {
    std::unique_ptr<IScenarioSprite> sprite = CreateLayerSprite(name);
    ReleaseCheckedData();
    return sprite;
}

// A sprite exists when its file is in the sprite folder and loads. The message frame, the enter cursor and
// the voice mark are optional: a missing file is a plain "no"; a file that is there but broken also answers
// "no" and logs its failure here, as making it would.
bool LayerSpriteExists(const char16_t* name) {
    if (!name || !*name || (!SpriteData::Find(name) && !FileExists(CreateFileName(5, name)))) {
        ReleaseCheckedData();
        return false;
    }
    ISprite* sprite = ISprite::Create(name, 1);
    ReleaseCheckedData();
    if (!sprite)
        return false;
    if (sprite->data) {
        g_checkedData = sprite->data;
        g_checkedData->AddRef();
    }
    delete sprite;
    return true;
}

} // namespace

namespace scenario {

void InstallScenarioSprites() {
    ScenarioSpriteFactory factory;
    factory.create = &CreateCheckedLayerSprite;
    factory.exists = &LayerSpriteExists;
    SetScenarioSpriteFactory(std::move(factory));
}

} // namespace scenario
