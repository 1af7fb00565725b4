#include "script/live2d/Live2DServices.h"

#include "script/live2d/LAppContext.h"
#include "script/live2d/LAppModel.h"
#include "script/live2d/Stands.h"
#include "script/scenario/SceneObjects.h"

namespace live2d {

void StepLive2DOnce() {
    if (!live2dClock) {
        return;
    }
    live2dDeltaTime = 1.0;
    if (LAppLive2DManager* manager = LAppLive2DManager::Existing()) {
        for (LAppModel* model : manager->models) {
            if (model->IsInitialized() && !model->IsUpdating()) {
                model->UpdateFrame();
            }
        }
    }
}

void InstallSceneModelServices() {
    SceneModelServices services;
    services.running = [] { return Live2DAvailable(); };
    services.load = [](const std::u16string& path, int mipLevels) -> CL2DModel* {
        auto* model = new LAppModel();
        if (!model->LoadFromPath(path.c_str(), mipLevels)) {
            delete model;
            return nullptr;
        }
        return model;
    };
    services.duplicate = [](CL2DModel* source, int) -> CL2DModel* {
        auto* from = dynamic_cast<LAppModel*>(source);
        if (!from) {
            return nullptr;
        }
        auto* model = new LAppModel();
        if (!from->DuplicateInto(model)) {
            delete model;
            return nullptr;
        }
        return model;
    };
    // Only forward time moves the models (a layer's run with dt -1 restarts its tracks, not the clock).
    services.advance = [](double dt) {
        if (dt > 0) {
            AdvanceLive2D(dt);
        }
    };
    services.stepOnceForSkip = [] { StepLive2DOnce(); };
    services.afterObjectsDrawn = [] {
        if (LAppLive2DManager* manager = LAppLive2DManager::Existing()) {
            manager->WalkReleaseList();
        }
    };
    SetSceneModelServices(std::move(services));
    InstallStandHooks();
}

} // namespace live2d
