// 4 x 4 float matrices in the runtime's layout: elements 12 and 13 hold the translation and x transforms as
// m[0] x + m[12] (the row-vector layout Direct3D reads as a D3DMATRIX). "Relative" operations multiply the
// new transform in after the present one: M = M x T, so T applies after M.
#pragma once

#include "platform/live2d/CubismFramework.h"

namespace Live2D::Cubism::Framework {

class CubismMatrix44 {
  public:
    CubismMatrix44() { LoadIdentity(); }
    virtual ~CubismMatrix44() = default;

    // dst = a x b (dst may be a or b).
    static void Multiply(const csmFloat32* a, const csmFloat32* b, csmFloat32* dst);

    void LoadIdentity();
    const csmFloat32* GetArray() const { return tr_; }
    csmFloat32* GetArray() { return tr_; }
    void SetMatrix(const csmFloat32* tr);
    csmFloat32 GetScaleX() const { return tr_[0]; }
    csmFloat32 GetScaleY() const { return tr_[5]; }
    csmFloat32 GetTranslateX() const { return tr_[12]; }
    csmFloat32 GetTranslateY() const { return tr_[13]; }
    csmFloat32 TransformX(csmFloat32 src) const { return tr_[0] * src + tr_[12]; }
    csmFloat32 TransformY(csmFloat32 src) const { return tr_[5] * src + tr_[13]; }
    csmFloat32 InvertTransformX(csmFloat32 src) const { return (src - tr_[12]) / tr_[0]; }
    csmFloat32 InvertTransformY(csmFloat32 src) const { return (src - tr_[13]) / tr_[5]; }
    void TranslateRelative(csmFloat32 x, csmFloat32 y);
    void Translate(csmFloat32 x, csmFloat32 y);
    void TranslateX(csmFloat32 x) { tr_[12] = x; }
    void TranslateY(csmFloat32 y) { tr_[13] = y; }
    void ScaleRelative(csmFloat32 x, csmFloat32 y);
    void Scale(csmFloat32 x, csmFloat32 y);
    // this = this x m.
    void MultiplyByMatrix(const CubismMatrix44* m);

  protected:
    csmFloat32 tr_[16];
};

// The view: the visible screen rectangle in view units and its zoom limits.
class CubismViewMatrix : public CubismMatrix44 {
  public:
    void SetScreenRect(csmFloat32 left, csmFloat32 right, csmFloat32 bottom, csmFloat32 top);
    void SetMaxScreenRect(csmFloat32 left, csmFloat32 right, csmFloat32 bottom, csmFloat32 top);
    void SetMaxScale(csmFloat32 s) { maxScale_ = s; }
    void SetMinScale(csmFloat32 s) { minScale_ = s; }
    csmFloat32 GetMaxScale() const { return maxScale_; }
    csmFloat32 GetMinScale() const { return minScale_; }
    csmFloat32 GetScreenLeft() const { return screenLeft_; }
    csmFloat32 GetScreenRight() const { return screenRight_; }
    csmFloat32 GetScreenBottom() const { return screenBottom_; }
    csmFloat32 GetScreenTop() const { return screenTop_; }
    csmFloat32 GetMaxLeft() const { return maxLeft_; }
    csmFloat32 GetMaxRight() const { return maxRight_; }
    csmFloat32 GetMaxBottom() const { return maxBottom_; }
    csmFloat32 GetMaxTop() const { return maxTop_; }

  private:
    csmFloat32 screenLeft_ = 0, screenRight_ = 0, screenBottom_ = 0, screenTop_ = 0;
    csmFloat32 maxLeft_ = 0, maxRight_ = 0, maxBottom_ = 0, maxTop_ = 0;
    csmFloat32 maxScale_ = 0, minScale_ = 0;
};

// Places a model's canvas (centred on the origin, y up) in view units: 2 units tall until told otherwise.
class CubismModelMatrix : public CubismMatrix44 {
  public:
    CubismModelMatrix(csmFloat32 width, csmFloat32 height);
    // Uniform scale making the canvas this wide (tall).
    void SetWidth(csmFloat32 w);
    void SetHeight(csmFloat32 h);
    void SetPosition(csmFloat32 x, csmFloat32 y) { Translate(x, y); }
    void SetCenterPosition(csmFloat32 x, csmFloat32 y) { Translate(x, y); }
    void CenterX(csmFloat32 x) { TranslateX(x); }
    void CenterY(csmFloat32 y) { TranslateY(y); }
    // Edges of the placed canvas.
    void Left(csmFloat32 x) { TranslateX(x + width_ * GetScaleX() * 0.5f); }
    void Right(csmFloat32 x) { TranslateX(x - width_ * GetScaleX() * 0.5f); }
    void Top(csmFloat32 y) { TranslateY(y - height_ * GetScaleY() * 0.5f); }
    void Bottom(csmFloat32 y) { TranslateY(y + height_ * GetScaleY() * 0.5f); }
    void SetX(csmFloat32 x) { Left(x); }
    void SetY(csmFloat32 y) { Top(y); }
    // Keys "width", "height" (first, in that order), then "x", "y", "center_x", "center_y", "left", "right",
    // "top", "bottom"; unknown keys are ignored.
    void SetupFromLayout(const csmMap<csmString, csmFloat32>& layout);

  private:
    csmFloat32 width_, height_;
};

// The point a model looks at: the face follows the target with limited speed and acceleration, so it eases in
// and settles without overshooting.
class CubismTargetPoint {
  public:
    void Set(csmFloat32 x, csmFloat32 y) {
        targetX_ = x;
        targetY_ = y;
    }
    void Update(csmFloat32 deltaTimeSeconds);
    csmFloat32 GetX() const { return faceX_; }
    csmFloat32 GetY() const { return faceY_; }
    csmFloat32 GetTargetX() const { return targetX_; }
    csmFloat32 GetTargetY() const { return targetY_; }
    // Places the face at once (no easing).
    void Reset(csmFloat32 x, csmFloat32 y) {
        faceX_ = targetX_ = x;
        faceY_ = targetY_ = y;
        velocityX_ = velocityY_ = 0.0f;
    }

  private:
    csmFloat32 faceX_ = 0, faceY_ = 0, targetX_ = 0, targetY_ = 0, velocityX_ = 0, velocityY_ = 0;
};

} // namespace Live2D::Cubism::Framework
