// The sprites of the scenario player (the message frame, its buttons and the enter cursor) as the scenario
// player uses them. The sprite layer provides them through a factory installed at start-up; until it does,
// no sprite exists and the scenario player uses its fall-backs (no frame, the glyph enter cursor).
#pragma once

#include "platform/windows.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IScenarioSprite {
  public:
    virtual ~IScenarioSprite() = default;

    virtual void SetPosition(float x, float y) = 0;
    virtual void SetScale(float s) = 0;
    // The whole placement: position, rotation (radians) and scales.
    struct Placement {
        float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, scaleZ = 1;
    };
    virtual Placement GetPlacement() const = 0;
    virtual void SetPlacement(const Placement& placement) = 0;
    virtual void SetFilter(int filter) = 0; // 1 point, 2 linear
    virtual void SetBlendMode(int mode) = 0;
    virtual DWORD Colour() const = 0;
    virtual void SetColour(DWORD argb) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;

    // Index of a named animation, or -1.
    virtual int FindAnimation(const char* name) const = 0;
    // Starts the animation (-1: none); flags as the sprite layer takes them (8 once, 25 repeat).
    virtual bool StartAnimation(int index, DWORD flags) = 0;
    bool SetAnimation(const char* name, DWORD flags) { return StartAnimation(FindAnimation(name), flags); }
    // Name of the animation playing, empty when none.
    virtual std::string CurrentAnimation() const = 0;
    // The layout points an animation carries, in sprite pixels.
    virtual std::vector<POINT> AnimationPoints(const char* name) const = 0;

    // Bounding rectangle of the current frame on screen.
    virtual RECT Bounds() const = 0;
    // Draws (or with updateOnly only advances) the sprite.
    virtual void Draw(bool updateOnly) = 0;
    // Whether the sprite's data (its picture and animations) were loaded.
    virtual bool HasData() const = 0;
    // A new sprite sharing this one's loaded data, with its own state.
    virtual std::unique_ptr<IScenarioSprite> Copy() const = 0;

    // Called when a started animation ends (removed by setting it empty).
    std::function<void()> endCallback;
    // Called on every update while set; returns 1 to go on (the sprite layer's convention).
    std::function<int()> stepCallback;
};

struct ScenarioSpriteFactory {
    // A sprite from a sprite file of the sprite folder, or null.
    std::function<std::unique_ptr<IScenarioSprite>(const char16_t* name)> create;
    // Whether a sprite file of that name exists.
    std::function<bool(const char16_t* name)> exists;
};
// Installing a factory also forgets which sprite files were found to exist.
void SetScenarioSpriteFactory(ScenarioSpriteFactory factory);
// Changes whenever a factory is installed (the "checked once per run" answers are kept per generation).
int ScenarioSpriteGeneration();
std::unique_ptr<IScenarioSprite> CreateScenarioSprite(const char16_t* name);
bool ScenarioSpriteExists(const char16_t* name);
