// Fuzzes the character runtime's motion3 and exp3 readers, then plays what they accept on a model for a few
// frames (curve evaluation, fades, events), and the pose3, physics3 and userdata3 readers.
#include "fuzz/harness/FuzzHarness.h"
#include "platform/live2d/CubismUserModel.h"

#include <cstdlib>

using namespace Live2D::Cubism::Framework;

namespace {
class PlainAllocator : public ICubismAllocator {
  public:
    void* Allocate(csmSizeInt size) override { return std::malloc(size); }
    void Deallocate(void* p) override { std::free(p); }
    void* AllocateAligned(csmSizeInt size, csmUint32) override { return std::malloc(size); }
    void DeallocateAligned(void* p) override { std::free(p); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    static PlainAllocator allocator;
    if (!CubismFramework::IsStarted()) {
        CubismFramework::StartUp(&allocator);
        CubismFramework::Initialize();
    }
    const auto n = static_cast<csmSizeInt>(size);
    CubismModel model;
    CubismMotionManager manager;
    auto motion = CubismMotion::Create(data, n);
    auto expression = CubismExpressionMotion::Create(data, n);
    if (motion) {
        motion->SetEffectIds({CubismIdOf("ParamEyeLOpen")}, {CubismIdOf("ParamMouthOpenY")});
        manager.StartMotionPriority(motion.get(), false, 2);
    }
    if (expression) {
        manager.StartMotionPriority(expression.get(), false, 3);
    }
    for (int i = 0; i < 8; ++i) {
        manager.UpdateMotion(&model, 0.3f);
    }
    manager.StopAllMotions();
    if (auto pose = CubismPose::Create(data, n)) {
        pose->UpdateParameters(&model, 0.1f);
    }
    CubismPhysics::Create(data, n);
    CubismModelUserData::Create(data, n);
    return 0;
}
