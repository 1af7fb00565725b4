#include "tools/efftest/SpriteObj.h"

#include "graphics/field/FieldPerspective.h"
#include "graphics/sprite/ISprite.h"

#include <algorithm>
#include <cmath>

namespace lumenta {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kSpriteObjDegreesPerRadian = 57.295776f;
constexpr size_t kMaxAnimationName = 31;

bool SameText(const std::string& a, const std::string& b, size_t n) {
    if (a.size() < n || b.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? char(a[i] - 32) : a[i];
        const char y = b[i] >= 'a' && b[i] <= 'z' ? char(b[i] - 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && SameText(a, b, a.size());
}

int SpriteEndHandler(ISprite*, double, void*) {
    return 1;
}

int SpriteEventHandler(ISprite*, int, void*) {
    return 1;
}

// The stored angle after hysteresis: whole degrees n of the new angle against p of the stored one.
float SnapViewAngle(float relative, float stored) {
    const int32_t n = int32_t(relative * kSpriteObjDegreesPerRadian);
    const int32_t p = int32_t(stored * kSpriteObjDegreesPerRadian);
    if (n < 21 || n > 339)
        return p <= 179 ? 0.017453292f : 6.265732f;
    if (n >= 70 && n <= 110)
        return 1.5882496f;
    if (n >= 160 && n <= 200)
        return p >= 180 ? 3.159046f : 3.1241393f;
    if (n >= 250 && n <= 290)
        return 4.694936f;
    if (n >= 25 && n <= 65)
        return p >= 45 && p <= 224 ? 0.80285144f : 0.7679449f;
    if (n >= 115 && n <= 155)
        return p >= 135 && p <= 314 ? 2.3736477f : 2.338741f;
    if (n >= 205 && n <= 245)
        return p >= 45 && p <= 224 ? 3.9095376f : 3.9444442f;
    if (n >= 295 && n <= 335)
        return p >= 135 && p <= 314 ? 5.480334f : 5.51524f;
    return relative;
}

} // namespace

float WrapAngle(float v) {
    if (v < 0)
        v = v + (1.0f - std::trunc(v / kTwoPi)) * kTwoPi;
    return std::fmod(v, kTwoPi);
}

SpriteFacing ChooseSpriteFacing(int32_t mode, float relative, float stored) {
    SpriteFacing f{SnapViewAngle(relative, stored), 0, false};
    float d = std::fmod(f.angle * kSpriteObjDegreesPerRadian, 360.0f);
    if (d < 0)
        d += 360.0f;
    const bool front = d < 180.0f;
    const int32_t k = int32_t(std::floor((d + 22.5f) / 45.0f)) - 1;
    switch (mode) {
    case 1:
        f.index = 1;
        break;
    case 2:
        f.index = 1;
        f.mirror = front;
        break;
    case 4: {
        const int32_t q = int32_t(d / 90.0f);
        f.index = q == 1 || q == 2 ? 1 : 3;
        f.mirror = front;
        break;
    }
    case 8:
        f.mirror = front;
        if (k == 0 || k == 6)
            f.index = 3;
        else if (k == 1 || k == 5)
            f.index = 2;
        else if (k == 2 || k == 4)
            f.index = 1;
        else if (k == 3)
            f.index = 0, f.mirror = false;
        else
            f.index = 4, f.mirror = false;
        break;
    case -1:
        f.index = 0;
        break;
    case -2:
        f.index = int32_t(d / 180.0f) == 1 ? 7 : 1;
        break;
    case -4: {
        static const int32_t byQuarter[4] = {5, 7, 1, 3};
        f.index = byQuarter[std::min(3, std::max(0, int32_t(d / 90.0f)))];
        break;
    }
    case -8: {
        static const int32_t byOctant[8] = {5, 6, 7, 0, 1, 2, 3, 4};
        f.index = k >= 0 && k <= 6 ? byOctant[k] : 4;
        break;
    }
    default:
        f.index = 0;
        break;
    }
    return f;
}

std::string FormatAnimationName(const std::string& templ, int number) {
    std::string name = templ;
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "%d") == 0)
        name.replace(name.size() - 2, 2, std::to_string(number));
    if (name.size() > kMaxAnimationName)
        name.resize(kMaxAnimationName);
    return name;
}

CSpriteObj::CSpriteObj() : CObject(kObjectSprite) {}

CSpriteObj::~CSpriteObj() = default;

void CSpriteObj::Release() {
    sprite.reset();
}

bool CSpriteObj::Load(const WCHAR* name) {
    Release();
    ISprite* made = nullptr;
    {
        CharReduceScope reduce;
        made = name ? ISprite::Create(name, 1) : nullptr;
    }
    if (!made)
        return false;
    made->pixelsPerUnit = 40.0f;
    made->layer = 1;
    sprite.reset(made);
    return true;
}

void CSpriteObj::PlayAnimation(const char* name, bool loop, double start) {
    animTemplate = name ? name : "";
    playFlags = SPRITE_PLAYING | SPRITE_AUTO_DRAW | (loop ? SPRITE_LOOP : 0u);
    Update(-start);
}

double CSpriteObj::GetAnimationLength(const char* name) const {
    if (!sprite)
        return 0.0;
    const SpriteAnimation* animation =
        name ? sprite->GetAnimation(name) : sprite->GetAnimation(sprite->animationName);
    return animation ? animation->totalMs * 0.001 : 0.0;
}

bool CSpriteObj::HasAnimation(const char* name) const {
    return sprite && name && sprite->FindAnimation(name) != -1;
}

void CSpriteObj::Update(double dt) {
    if (!(flags & kObjectActive) || !sprite)
        return;
    const double start = std::fabs(dt);
    const float yaw = GetYaw();
    const float relative = WrapAngle(WrapAngle(yaw) - WrapAngle(FieldEnvironment().cameraValues.yaw));

    std::string name;
    size_t baseLength = 0;
    bool mirror = false;
    if (animTemplate.size() < 2 || animTemplate[animTemplate.size() - 2] != '%') {
        viewAngle = relative;
        mirror = relative * kSpriteObjDegreesPerRadian < 180.0f;
        name = animTemplate.substr(0, kMaxAnimationName);
    } else {
        const SpriteFacing facing = ChooseSpriteFacing(desc.directionMode, relative, viewAngle);
        viewAngle = facing.angle;
        mirror = facing.mirror;
        name = FormatAnimationName(animTemplate, facing.index);
        baseLength = 2;
    }
    SetYaw(yaw);

    if (!animTemplate.empty() && !SameName(name, currentAnim)) {
        // A change of direction within one motion keeps the motion's phase.
        const size_t stem = name.size() >= baseLength ? name.size() - baseLength : 0;
        const bool sameMotion = !currentAnim.empty() && SameText(currentAnim, name, stem);
        const double at = sameMotion ? sprite->animationClock : start;
        sprite->SetAnimation(name.c_str(), playFlags, at);
        currentAnim = name;
    }
    sprite->onEnd = &SpriteEndHandler;
    sprite->onEvent = &SpriteEventHandler;

    if (mirror)
        playFlags |= SPRITE_MIRROR_X;
    else
        playFlags &= ~SPRITE_MIRROR_X;
    sprite->flags = mirror ? (sprite->flags | SPRITE_MIRROR_X) : (sprite->flags & ~SPRITE_MIRROR_X);
    sprite->Step(std::max(0.0, dt) * speed);

    sprite->x = position.x + offset.x;
    sprite->y = position.y + offset.y + desc.heightOffset;
    sprite->z = position.z + offset.z;
    sprite->scaleX = scale.x * desc.scale;
    sprite->scaleY = scale.y * desc.scale;
    sprite->color = D3DCOLOR(FieldColourByte(color.w)) << 24 | D3DCOLOR(FieldColourByte(color.x)) << 16 |
                    D3DCOLOR(FieldColourByte(color.y)) << 8 | D3DCOLOR(FieldColourByte(color.z));
    sprite->rotation = rotation.z;
}

void CSpriteObj::Draw(int pass, int group) {
    if (!(flags & kObjectVisible) || !sprite || sprite->layer != group)
        return;
    if ((sprite->color >> 24) < 255) {
        if (pass == 1) {
            sprite->DrawTransformed(0);
            sprite->DrawTransformed(1);
        } else if (pass == 2 || pass == 3) {
            sprite->DrawTransformed(pass);
        }
        return;
    }
    sprite->DrawTransformed(pass);
}

} // namespace lumenta
