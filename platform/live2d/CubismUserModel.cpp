#include "platform/live2d/CubismUserModel.h"

#include <algorithm>

namespace Live2D::Cubism::Framework {

CubismUserModel::CubismUserModel()
    : motionManager_(std::make_unique<CubismMotionManager>()),
      expressionManager_(std::make_unique<CubismMotionManager>()),
      dragManager_(std::make_unique<CubismTargetPoint>()) {
    motionManager_->SetEventCallback(&CubismDefaultMotionEventCallback, this);
}

CubismUserModel::~CubismUserModel() {
    DeleteRenderer();
    // Motions the queues delete may still point at the model: empty the queues before the model goes.
    motionManager_->StopAllMotions();
    expressionManager_->StopAllMotions();
}

void CubismUserModel::CubismDefaultMotionEventCallback(const CubismMotionQueueManager*,
                                                       const csmString& eventValue, void* customData) {
    if (customData) {
        static_cast<CubismUserModel*>(customData)->MotionEventFired(eventValue);
    }
}

void CubismUserModel::MotionEventFired(const csmString&) {}

void CubismUserModel::LoadModel(const csmByte* buffer, csmSizeInt size, bool shouldCheckMocConsistency) {
    moc_ = CubismMoc::Create(buffer, size, shouldCheckMocConsistency);
    if (!moc_) {
        CubismLog(CubismFramework::LogLevel_Error, "[CSM][E]Failed to CubismMoc::Create().\n");
        model_.reset();
        modelMatrix_.reset();
        return;
    }
    model_ = std::make_unique<CubismModel>();
    modelMatrix_ = std::make_unique<CubismModelMatrix>(model_->GetCanvasWidth(), model_->GetCanvasHeight());
}

void CubismUserModel::SetCanvasPixels(csmFloat32 width, csmFloat32 height) {
    if (!model_) {
        return;
    }
    model_->SetCanvasSize(width, height);
    modelMatrix_ = std::make_unique<CubismModelMatrix>(model_->GetCanvasWidth(), model_->GetCanvasHeight());
}

CubismMotion* CubismUserModel::LoadMotion(const csmByte* buffer, csmSizeInt size, const csmChar*,
                                          FinishedMotionCallback onFinished) {
    return CubismMotion::Create(buffer, size, onFinished).release();
}

ACubismMotion* CubismUserModel::LoadExpression(const csmByte* buffer, csmSizeInt size, const csmChar*) {
    return CubismExpressionMotion::Create(buffer, size).release();
}

void CubismUserModel::LoadPose(const csmByte* buffer, csmSizeInt size) {
    pose_ = CubismPose::Create(buffer, size);
}

void CubismUserModel::LoadUserData(const csmByte* buffer, csmSizeInt size) {
    modelUserData_ = CubismModelUserData::Create(buffer, size);
}

void CubismUserModel::LoadPhysics(const csmByte* buffer, csmSizeInt size) {
    physics_ = CubismPhysics::Create(buffer, size);
}

bool CubismUserModel::IsHit(CubismIdHandle drawableId, csmFloat32 pointX, csmFloat32 pointY) {
    if (!model_ || !modelMatrix_) {
        return false;
    }
    const csmInt32 index = model_->GetDrawableIndex(drawableId);
    if (index < 0) {
        return false;
    }
    const csmInt32 count = model_->GetDrawableVertexCount(index);
    const csmFloat32* v = model_->GetDrawableVertices(index);
    if (count <= 0 || !v) {
        return false;
    }
    float left = v[0], right = v[0], top = v[1], bottom = v[1];
    for (csmInt32 i = 1; i < count; ++i) {
        left = std::min(left, v[2 * i]);
        right = std::max(right, v[2 * i]);
        bottom = std::min(bottom, v[2 * i + 1]);
        top = std::max(top, v[2 * i + 1]);
    }
    const float x = modelMatrix_->InvertTransformX(pointX);
    const float y = modelMatrix_->InvertTransformY(pointY);
    return left <= x && x <= right && bottom <= y && y <= top;
}

void CubismUserModel::CreateRenderer(csmInt32 maskBufferCount) {
    DeleteRenderer();
    renderer_ = Rendering::CubismRenderer_D3D9::Create();
    renderer_->Initialize(model_.get(), maskBufferCount);
}

void CubismUserModel::DeleteRenderer() {
    if (renderer_) {
        Rendering::CubismRenderer_D3D9::Delete(renderer_);
        renderer_ = nullptr;
    }
}

} // namespace Live2D::Cubism::Framework
