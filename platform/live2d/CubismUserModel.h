// The base of an application's model: the model with its moc, the motion and expression managers, the model
// matrix, pose, physics, user data, the drag target, opacity, lip-sync state and the renderer.
#pragma once

#include "platform/live2d/CubismMatrix.h"
#include "platform/live2d/CubismModelData.h"
#include "platform/live2d/CubismMotion.h"
#include "platform/live2d/CubismRenderer_D3D9.h"

namespace Live2D::Cubism::Framework {

class CubismUserModel {
  public:
    CubismUserModel();
    virtual ~CubismUserModel();
    CubismUserModel(const CubismUserModel&) = delete;
    CubismUserModel& operator=(const CubismUserModel&) = delete;

    virtual bool IsInitialized() { return initialized_; }
    virtual void IsInitialized(bool v) { initialized_ = v; }
    virtual bool IsUpdating() { return updating_; }
    virtual void IsUpdating(bool v) { updating_ = v; }
    // Drag target in view units (-1..1 is the usual range).
    virtual void SetDragging(csmFloat32 x, csmFloat32 y) { dragManager_->Set(x, y); }
    virtual void SetAcceleration(csmFloat32 x, csmFloat32 y, csmFloat32 z) {
        accelerationX_ = x;
        accelerationY_ = y;
        accelerationZ_ = z;
    }
    virtual csmFloat32 GetOpacity() { return opacity_; }
    virtual void SetOpacity(csmFloat32 a) { opacity_ = a; }
    // The model from moc bytes (the previous one is dropped); the model matrix is remade for its canvas.
    virtual void LoadModel(const csmByte* buffer, csmSizeInt size, bool shouldCheckMocConsistency = false);
    // A motion the caller owns (null on bad bytes); its events reach MotionEventFired.
    virtual CubismMotion* LoadMotion(const csmByte* buffer, csmSizeInt size, const csmChar* name,
                                     FinishedMotionCallback onFinished = nullptr);
    virtual ACubismMotion* LoadExpression(const csmByte* buffer, csmSizeInt size, const csmChar* name);
    virtual void LoadPose(const csmByte* buffer, csmSizeInt size);
    virtual void LoadUserData(const csmByte* buffer, csmSizeInt size);
    virtual void LoadPhysics(const csmByte* buffer, csmSizeInt size);
    // Whether the view point (x, y) lies inside the drawable's bounding box (through the model matrix).
    virtual bool IsHit(CubismIdHandle drawableId, csmFloat32 pointX, csmFloat32 pointY);
    // A user-data event of a running motion.
    virtual void MotionEventFired(const csmString& eventValue);

    CubismModel* GetModel() const { return model_.get(); }
    CubismModelMatrix* GetModelMatrix() const { return modelMatrix_.get(); }
    CubismMotionManager* GetMotionManager() const { return motionManager_.get(); }
    CubismMotionManager* GetExpressionManager() const { return expressionManager_.get(); }
    CubismTargetPoint* GetDragManager() const { return dragManager_.get(); }
    CubismPose* GetPose() const { return pose_.get(); }
    CubismPhysics* GetPhysics() const { return physics_.get(); }
    CubismModelUserData* GetUserData() const { return modelUserData_.get(); }
    // Sets the canvas size in pixels (the first texture's size) and remakes the model matrix for it.
    void SetCanvasPixels(csmFloat32 width, csmFloat32 height);

    void CreateRenderer(csmInt32 maskBufferCount = 1);
    void DeleteRenderer();
    Rendering::CubismRenderer_D3D9* GetRenderer() const { return renderer_; }

    bool lipSyncEnabled() const { return lipsync_; }
    void SetLipSyncValue(csmFloat32 value) { lastLipSyncValue_ = value; }
    csmFloat32 GetLipSyncValue() const { return lastLipSyncValue_; }

  protected:
    static void CubismDefaultMotionEventCallback(const CubismMotionQueueManager* caller,
                                                 const csmString& eventValue, void* customData);

    std::unique_ptr<CubismMoc> moc_;
    std::unique_ptr<CubismModel> model_;
    std::unique_ptr<CubismMotionManager> motionManager_;
    std::unique_ptr<CubismMotionManager> expressionManager_;
    std::unique_ptr<CubismModelMatrix> modelMatrix_;
    std::unique_ptr<CubismPose> pose_;
    std::unique_ptr<CubismTargetPoint> dragManager_;
    std::unique_ptr<CubismPhysics> physics_;
    std::unique_ptr<CubismModelUserData> modelUserData_;
    bool initialized_ = false;
    bool updating_ = false;
    csmFloat32 opacity_ = 1.0f;
    bool lipsync_ = true;
    csmFloat32 lastLipSyncValue_ = 0.0f;
    csmFloat32 dragX_ = 0.0f, dragY_ = 0.0f;
    csmFloat32 accelerationX_ = 0.0f, accelerationY_ = 0.0f, accelerationZ_ = 0.0f;
    bool mocConsistency_ = false;
    bool debugMode_ = false;

  private:
    Rendering::CubismRenderer_D3D9* renderer_ = nullptr;
};

} // namespace Live2D::Cubism::Framework
