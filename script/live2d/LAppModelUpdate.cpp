// One step of a model: model time, look target, the idle sequence ("JumpIndex", "EndDelay"), expression
// slots, eye blink, breath, physics, timed lip sync and pose, in that order.
#include "platform/win32/crtrand.h"
#include "script/live2d/LAppModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace Live2D::Cubism::Framework;

Live2DClock* live2dClock = nullptr;
double live2dDeltaTime = 0.0;

EyeBlinkEx::EyeBlinkEx(ModelSettingJsonEx* settings) {
    if (!settings) {
        return;
    }
    for (int i = 0; i < settings->GetEyeBlinkParameterCount(); ++i) {
        parameterIds.push_back(settings->GetEyeBlinkParameterId(i));
    }
}

void EyeBlinkEx::CaptureValues(CubismModel* model) {
    capturedValues.resize(parameterIds.size(), 0.0f);
    if (parameterIds.empty()) {
        capturedValues.shrink_to_fit();
    }
    for (size_t k = 0; k < parameterIds.size() && model; ++k) {
        capturedValues[k] = model->GetParameterValue(parameterIds[k]);
    }
}

void EyeBlinkEx::Update(CubismModel* model, float delta) {
    userTime += delta;
    const float t = userTime;
    auto nextInterval = [this, t] {
        return t + (2.0f * blinkInterval - 1.0f) * static_cast<float>(crt_rand()) / 32767.0f;
    };
    float value = 1.0f;
    switch (state) {
    case 1:
        if (t > nextBlinkTime) {
            state = 2;
            stateStartTime = t;
        }
        value = 1.0f;
        break;
    case 2: {
        float r = (t - stateStartTime) / closingSeconds;
        if (r >= 1.0f) {
            r = 1.0f;
            state = 3;
            stateStartTime = t;
        }
        value = 1.0f - r;
        break;
    }
    case 3:
        if ((t - stateStartTime) / closedSeconds >= 1.0f) {
            state = 4;
            stateStartTime = t;
        }
        value = 0.0f;
        break;
    case 4: {
        float r = (t - stateStartTime) / openingSeconds;
        if (r >= 1.0f) {
            r = 1.0f;
            state = 1;
            nextBlinkTime = nextInterval();
        }
        value = r;
        break;
    }
    default:
        state = 1;
        nextBlinkTime = nextInterval();
        value = 1.0f;
        break;
    }
    for (size_t k = 0; k < parameterIds.size(); ++k) {
        const float captured = k < capturedValues.size() ? capturedValues[k] : 1.0f;
        model->SetParameterValue(parameterIds[k], value * captured, 1.0f);
    }
}

void BreathEx::Update(CubismModel* model, float delta) {
    currentTime += delta;
    float fade = 0.0f;
    if (active) {
        fadeTime = std::min(fadeSeconds, fadeTime + delta);
        fade = fadeSeconds > 0.0f ? fadeTime / fadeSeconds * weight : weight;
    }
    const float phase = currentTime * 2.0f * 3.14159f;
    for (const BreathParameterData& p : parameters) {
        float w;
        if (p.parameterId == breathId) {
            if (!active) {
                continue;
            }
            w = fade * p.weight;
        } else {
            w = p.weight * weight;
        }
        model->AddParameterValue(p.parameterId, std::sin(phase / p.cycle) * p.peak + p.offset, w);
    }
}

void LAppModel::UpdateFrame() {
    if (!model_) {
        return;
    }
    const float delta = static_cast<float>(live2dDeltaTime * speed);
    userTime += delta;
    lipTime += delta;

    dragManager_->Update(delta);
    dragX_ = dragManager_->GetX();
    dragY_ = dragManager_->GetY();

    model_->LoadParameters();
    bool motionUpdated = false;
    if (motionManager_->IsFinished()) {
        if (!idleArmed) {
            idleArmed = true;
            if (eyeBlink) {
                eyeBlink->CaptureValues(model_.get());
                if (!eyeBlink->enabled) {
                    eyeBlink->state = 0;
                    eyeBlink->stateStartTime = 0.0f;
                    eyeBlink->userTime = 0.0f;
                }
                eyeBlink->enabled = true;
            }
            if (breath) {
                breath->active = true;
                breath->weight = breathWeight;
                breath->fadeSeconds = 1.0f;
                breath->fadeTime = 0.0f;
            }
        }
        const std::string& countedGroup = !oneShotGroup.empty() ? oneShotGroup : idleGroup;
        const int count = settings ? settings->GetMotionCount(countedGroup.c_str()) : 0;
        const int i = motionIndex;
        int next = -1;
        float wait = 0.0f;
        if (!oneShotGroup.empty()) {
            const int j = settings->MotionJumpIndex(oneShotGroup.c_str(), i);
            next = j > i ? j : -1;
            wait = std::max(0.0f, settings->MotionEndDelay(oneShotGroup.c_str(), i));
        } else if (idleMode == 2 && settings) {
            next = settings->MotionJumpIndex(idleGroup.c_str(), i);
            wait = settings->MotionEndDelay(idleGroup.c_str(), i);
        }
        bool advance = true;
        if (wait > 0.0f) {
            if (delayEnd == 0.0f) {
                delayEnd = userTime + wait;
            }
            if (userTime >= delayEnd) {
                delayEnd = 0.0f;
            } else {
                advance = false;
            }
        } else if (wait < 0.0f) {
            advance = false;
        }
        if (advance) {
            int n = next >= 0 ? next : i + 1;
            if (!oneShotGroup.empty()) {
                if (n < count) {
                    PlayMotion(oneShotGroup.c_str(), n, 1);
                } else {
                    oneShotGroup.clear();
                    n = 0;
                }
            }
            if (oneShotGroup.empty()) {
                if (idleMode == 2) {
                    PlayMotion(idleGroup.c_str(), count > 0 ? n % count : 0, 1);
                } else {
                    PlayRandomMotion(idleGroup.c_str(), 1);
                }
            }
            motionUpdated = motionManager_->UpdateMotion(model_.get(), delta);
        }
    } else {
        motionUpdated = motionManager_->UpdateMotion(model_.get(), delta);
    }
    model_->SaveParameters();
    model_->SetModelOpacity(GetOpacity() * alpha);

    if (!motionUpdated && eyeBlink && eyeBlink->enabled) {
        eyeBlink->Update(model_.get(), delta);
    }
    for (size_t k = 0; k < partManagers.size(); ++k) {
        if (partManagers[k] && k < partExpressions.size() && !partExpressions[k].empty()) {
            partManagers[k]->UpdateMotion(model_.get(), delta);
        }
    }
    const float lx = lookWeight * std::clamp(dragX_, -1.0f, 1.0f);
    const float ly = lookWeight * std::clamp(dragY_, -1.0f, 1.0f);
    model_->AddParameterValue(idParamAngleX, 30.0f * lx);
    model_->AddParameterValue(idParamAngleY, 30.0f * ly);
    model_->AddParameterValue(idParamAngleZ, -30.0f * lx * ly);
    model_->AddParameterValue(idParamBodyAngleX, 10.0f * lx);
    model_->AddParameterValue(idParamEyeBallX, lx);
    model_->AddParameterValue(idParamEyeBallY, ly);
    if (breath) {
        breath->Update(model_.get(), delta);
    }
    if (physics_) {
        physics_->Evaluate(model_.get(), delta);
    }
    if (lipsync_) {
        const float v = lastLipSyncValue_;
        for (size_t k = 0; k < lipSyncIds.size(); ++k) {
            const float weight = k < lipWeights.size() ? lipWeights[k] : 1.0f;
            const float start =
                k > 0 && !lipTimers.empty() && k - 1 < lipTimers.size() ? lipTimers[k - 1] : 0.0f;
            const float end = k < lipTimers.size() && lipTimers[k] >= 0.0f ? lipTimers[k] : FLT_MAX;
            model_->AddParameterValue(lipSyncIds[k], start <= lipTime && lipTime < end ? v : 0.0f, weight);
        }
    }
    if (pose_) {
        pose_->UpdateParameters(model_.get(), delta);
    }
    model_->Update();
}
