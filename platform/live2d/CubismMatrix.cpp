#include "platform/live2d/CubismMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Live2D::Cubism::Framework {

void CubismMatrix44::Multiply(const csmFloat32* a, const csmFloat32* b, csmFloat32* dst) {
    csmFloat32 out[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            csmFloat32 sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[4 * i + k] * b[4 * k + j];
            }
            out[4 * i + j] = sum;
        }
    }
    std::memcpy(dst, out, sizeof out);
}

void CubismMatrix44::LoadIdentity() {
    static const csmFloat32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(tr_, identity, sizeof tr_);
}

void CubismMatrix44::SetMatrix(const csmFloat32* tr) {
    std::memcpy(tr_, tr, sizeof tr_);
}

void CubismMatrix44::TranslateRelative(csmFloat32 x, csmFloat32 y) {
    const csmFloat32 t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
    Multiply(tr_, t, tr_);
}

void CubismMatrix44::Translate(csmFloat32 x, csmFloat32 y) {
    tr_[12] = x;
    tr_[13] = y;
}

void CubismMatrix44::ScaleRelative(csmFloat32 x, csmFloat32 y) {
    const csmFloat32 s[16] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Multiply(tr_, s, tr_);
}

void CubismMatrix44::Scale(csmFloat32 x, csmFloat32 y) {
    tr_[0] = x;
    tr_[5] = y;
}

void CubismMatrix44::MultiplyByMatrix(const CubismMatrix44* m) {
    Multiply(tr_, m->GetArray(), tr_);
}

void CubismViewMatrix::SetScreenRect(csmFloat32 left, csmFloat32 right, csmFloat32 bottom, csmFloat32 top) {
    screenLeft_ = left;
    screenRight_ = right;
    screenBottom_ = bottom;
    screenTop_ = top;
}

void CubismViewMatrix::SetMaxScreenRect(csmFloat32 left, csmFloat32 right, csmFloat32 bottom,
                                        csmFloat32 top) {
    maxLeft_ = left;
    maxRight_ = right;
    maxBottom_ = bottom;
    maxTop_ = top;
}

CubismModelMatrix::CubismModelMatrix(csmFloat32 width, csmFloat32 height)
    : width_(width > 0.0f ? width : 1.0f), height_(height > 0.0f ? height : 1.0f) {
    SetHeight(2.0f);
}

void CubismModelMatrix::SetWidth(csmFloat32 w) {
    const csmFloat32 s = w / width_;
    Scale(s, s);
}

void CubismModelMatrix::SetHeight(csmFloat32 h) {
    const csmFloat32 s = h / height_;
    Scale(s, s);
}

void CubismModelMatrix::SetupFromLayout(const csmMap<csmString, csmFloat32>& layout) {
    auto width = layout.find("width");
    if (width != layout.end()) {
        SetWidth(width->second);
    }
    auto height = layout.find("height");
    if (height != layout.end()) {
        SetHeight(height->second);
    }
    for (const auto& [key, value] : layout) {
        if (key == "x") {
            SetX(value);
        } else if (key == "y") {
            SetY(value);
        } else if (key == "center_x") {
            CenterX(value);
        } else if (key == "center_y") {
            CenterY(value);
        } else if (key == "left") {
            Left(value);
        } else if (key == "right") {
            Right(value);
        } else if (key == "top") {
            Top(value);
        } else if (key == "bottom") {
            Bottom(value);
        }
    }
}

void CubismTargetPoint::Update(csmFloat32 dt) {
    // Full speed (units per second) is reached after kRampSeconds; near the target the speed is bounded by
    // what the acceleration can still stop, so the face settles instead of overshooting.
    constexpr csmFloat32 kMaxSpeed = 5.0f;
    constexpr csmFloat32 kRampSeconds = 0.15f;
    constexpr csmFloat32 kAcceleration = kMaxSpeed / kRampSeconds;
    if (dt <= 0.0f) {
        return;
    }
    const csmFloat32 dx = targetX_ - faceX_, dy = targetY_ - faceY_;
    const csmFloat32 distance = std::sqrt(dx * dx + dy * dy);
    if (distance <= 1e-5f) {
        faceX_ = targetX_;
        faceY_ = targetY_;
        velocityX_ = velocityY_ = 0.0f;
        return;
    }
    const csmFloat32 stoppable = std::sqrt(2.0f * kAcceleration * distance);
    const csmFloat32 wanted = std::min(kMaxSpeed, stoppable);
    const csmFloat32 wantX = dx / distance * wanted, wantY = dy / distance * wanted;
    csmFloat32 ax = wantX - velocityX_, ay = wantY - velocityY_;
    const csmFloat32 change = std::sqrt(ax * ax + ay * ay);
    const csmFloat32 maxChange = kAcceleration * dt;
    if (change > maxChange) {
        ax *= maxChange / change;
        ay *= maxChange / change;
    }
    velocityX_ += ax;
    velocityY_ += ay;
    const csmFloat32 stepX = velocityX_ * dt, stepY = velocityY_ * dt;
    if (stepX * stepX + stepY * stepY >= distance * distance) {
        faceX_ = targetX_;
        faceY_ = targetY_;
        velocityX_ = velocityY_ = 0.0f;
        return;
    }
    faceX_ += stepX;
    faceY_ += stepY;
}

} // namespace Live2D::Cubism::Framework
