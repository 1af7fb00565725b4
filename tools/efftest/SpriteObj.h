// The sprite test character: a sprite file shown in the field, whose animation follows the direction from
// which the camera sees the character (direction sets with hysteresis and mirroring).
#pragma once

#include "tools/efftest/TestObject.h"

#include <memory>
#include <string>

class ISprite;

namespace lumenta {

// The facing a direction template shows for a relative angle (radians, [0, 2 pi)) after a stored one: the
// stored angle snapped with hysteresis, the direction index of the mode and the mirror flag.
struct SpriteFacing {
    float angle;
    int32_t index;
    bool mirror;
};
SpriteFacing ChooseSpriteFacing(int32_t directionMode, float relative, float stored);

// An angle wrapped into [0, 2 pi) the way the sprite compares camera and character.
float WrapAngle(float v);

// `templ` with its final "%d" replaced by the number, at most 31 characters.
std::string FormatAnimationName(const std::string& templ, int number);

class CSpriteObj : public CObject {
  public:
    CSpriteObj();
    ~CSpriteObj() override;

    void Release() override;
    // Loads the sprite file of the name; its size becomes 40 and its draw group 1.
    bool Load(const WCHAR* name) override;
    void ClearAnimation() override { currentAnim.clear(); }
    void PlayAnimation(const char* name, bool loop, double start) override;
    // Seconds of the named animation (the current one for no name); 0 when there is none.
    double GetAnimationLength(const char* name) const override;
    bool HasAnimation(const char* name) const override;
    void Update(double dt) override;
    void Draw(int pass, int group) override;
    const char* ClassName() const override { return "lumenta::CSpriteObj"; }

    std::shared_ptr<ISprite> sprite;
    float viewAngle = 0.0f;
    std::string currentAnim;
    std::string animTemplate;
    uint32_t playFlags = 0;
};

} // namespace lumenta
