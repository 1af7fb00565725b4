// A recording sprite for the scenario player's tests: animations by name with their layout points, bounds
// that stay empty until the first draw when asked, and a log of started animations.
#pragma once

#include "script/scenario/ScenarioSprite.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace scripttest {

struct FakeSpriteData {
    std::vector<std::string> animations;              // by index
    std::map<std::string, std::vector<POINT>> points; // layout points by animation
    RECT bounds{0, 0, 0, 0};                          // relative to the position
    bool emptyUntilDrawn = false;
    bool hasData = true;
};

class FakeSprite : public IScenarioSprite {
  public:
    explicit FakeSprite(std::shared_ptr<FakeSpriteData> data) : data_(std::move(data)) {}

    void SetPosition(float px, float py) override {
        x = px;
        y = py;
    }
    void SetScale(float s) override { scale = scaleY = s; }
    Placement GetPlacement() const override { return Placement{x, y, rotation, scale, scaleY, scaleZ}; }
    void SetPlacement(const Placement& p) override {
        x = p.x;
        y = p.y;
        rotation = p.rotation;
        scale = p.scaleX;
        scaleY = p.scaleY;
        scaleZ = p.scaleZ;
    }
    void SetFilter(int f) override { filter = f; }
    void SetBlendMode(int mode) override { blend = mode; }
    DWORD Colour() const override { return colour; }
    void SetColour(DWORD argb) override { colour = argb; }
    bool Visible() const override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    int FindAnimation(const char* name) const override {
        for (size_t i = 0; i < data_->animations.size(); ++i)
            if (data_->animations[i] == name)
                return (int)i;
        return -1;
    }
    bool StartAnimation(int index, DWORD flags) override {
        current = index >= 0 && index < (int)data_->animations.size() ? data_->animations[(size_t)index] : "";
        started.push_back(current);
        lastFlags = flags;
        return index >= 0;
    }
    std::string CurrentAnimation() const override { return current; }
    std::vector<POINT> AnimationPoints(const char* name) const override {
        auto it = data_->points.find(name);
        return it == data_->points.end() ? std::vector<POINT>{} : it->second;
    }
    RECT Bounds() const override {
        if (data_->emptyUntilDrawn && draws == 0)
            return RECT{0, 0, 0, 0};
        const RECT& b = data_->bounds;
        return RECT{(LONG)x + b.left, (LONG)y + b.top, (LONG)x + b.right, (LONG)y + b.bottom};
    }
    void Draw(bool updateOnly) override {
        ++draws;
        if (updateOnly)
            ++updates;
        colourAtDraw = colour;
    }
    bool HasData() const override { return data_->hasData; }
    std::unique_ptr<IScenarioSprite> Copy() const override { return std::make_unique<FakeSprite>(data_); }
    // Ends the playing animation as the sprite layer would.
    void EndAnimation() {
        if (endCallback) {
            auto cb = endCallback;
            cb();
        }
    }
    void Step() {
        if (stepCallback)
            stepCallback();
    }

    float x = 0, y = 0, scale = 1, scaleY = 1, scaleZ = 1, rotation = 0;
    int filter = 0, blend = 0;
    DWORD colour = 0xFFFFFFFF, colourAtDraw = 0;
    bool visible = true;
    std::string current;
    std::vector<std::string> started;
    DWORD lastFlags = 0;
    int draws = 0, updates = 0;

  private:
    std::shared_ptr<FakeSpriteData> data_;
};

// Installs a factory that makes fake sprites from the named data; the sprites made are kept in `made`.
struct FakeSpriteFactory {
    FakeSpriteFactory();
    ~FakeSpriteFactory();
    std::map<std::u16string, std::shared_ptr<FakeSpriteData>> files;
    std::vector<FakeSprite*> made;
};

} // namespace scripttest
