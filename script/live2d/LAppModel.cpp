#include "script/live2d/LAppModel.h"

#include "platform/d3dx9/d3dx9tex.h"
#include "platform/win32/crtrand.h"
#include "qlib/File.h"
#include "qlib/TextEncoding.h"
#include "qlib/log.h"
#include "script/live2d/LAppContext.h"

#include <algorithm>
#include <cstdio>

using namespace Live2D::Cubism::Framework;

namespace {

std::string MotionName(const char* group, int index) {
    char name[256];
    snprintf(name, sizeof name, "%s_%d", group ? group : "", index);
    return name;
}

// A file a model's settings name stays in the model's folder or below: no absolute path, no drive, no "..".
bool InsideModelFolder(const std::u16string& name) {
    if (name.empty() || name[0] == u'\\' || name.find(u':') != std::u16string::npos)
        return false;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i)
        if (i == name.size() || name[i] == u'\\') {
            if (name.compare(start, i - start, u"..") == 0)
                return false;
            start = i + 1;
        }
    return true;
}

// The whole file through the file layer (nothing for an empty path); the block is freed when the holder goes.
struct FileBlock {
    explicit FileBlock(const std::u16string& path) {
        if (!path.empty())
            data = LoadFile(path.c_str(), &size);
    }
    ~FileBlock() {
        if (data) {
            LocalFree(data);
        }
    }
    FileBlock(const FileBlock&) = delete;
    FileBlock& operator=(const FileBlock&) = delete;
    BYTE* data = nullptr;
    DWORD size = 0;
};

} // namespace

LAppModel::LAppModel() {
    mocConsistency_ = true;
    idParamAngleX = CubismIdOf("ParamAngleX");
    idParamAngleY = CubismIdOf("ParamAngleY");
    idParamAngleZ = CubismIdOf("ParamAngleZ");
    idParamBodyAngleX = CubismIdOf("ParamBodyAngleX");
    idParamBreath = CubismIdOf("ParamBreath");
    idParamEyeBallX = CubismIdOf("ParamEyeBallX");
    idParamEyeBallY = CubismIdOf("ParamEyeBallY");
}

LAppModel::~LAppModel() {
    ownFrame.DestroyOffscreenFrame();
    // The queues may hold motions of these maps: empty them first.
    motionManager_->StopAllMotions();
    for (auto& manager : partManagers) {
        if (manager) {
            manager->StopAllMotions();
        }
    }
    for (auto& [name, motion] : motions) {
        delete motion;
    }
    for (auto& [name, expression] : expressions) {
        delete expression;
    }
    if (LAppContext* context = LAppContext::Existing()) {
        for (uint64_t id : boundTextureIds) {
            context->textureManager->ReleaseTexture(id);
        }
    }
    // A model deleted while still registered (a failed duplicate, a test) leaves the list.
    if (LAppLive2DManager* manager = LAppLive2DManager::Existing()) {
        auto& list = manager->models;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

std::u16string LAppModel::ModelPath(const char* fileName) const {
    std::u16string name = TRANS_CODE::to_std_wide(CP_THREAD_ACP, fileName ? fileName : "");
    std::replace(name.begin(), name.end(), u'/', u'\\');
    if (!InsideModelFolder(name)) {
        quillon::log_print_w(u"error: Live2D model %s: the file \"%s\" lies outside the model's folder.",
                             settingsPath.c_str(), name.c_str());
        return std::u16string();
    }
    return homeDir + name;
}

bool LAppModel::LoadFromPath(const WCHAR* path, int levels) {
    settingsPath = path ? path : u"";
    mipLevels = levels;
    const size_t cut = settingsPath.find_last_of(u"\\/");
    const std::u16string dir = cut == std::u16string::npos ? u"" : settingsPath.substr(0, cut + 1);
    const std::u16string file = cut == std::u16string::npos ? settingsPath : settingsPath.substr(cut + 1);
    if (!LoadAssets(dir.c_str(), file.c_str())) {
        return false;
    }
    LAppLive2DManager::Instance()->models.push_back(this);
    return true;
}

bool LAppModel::LoadAssets(const WCHAR* dir, const WCHAR* fileName) {
    homeDir = dir ? dir : u"";
    if (debugMode_) {
        PrintDebugLineW(u"[APP]load model setting: %s", fileName);
    }
    std::unique_ptr<ModelSettingJsonEx> read;
    {
        FileBlock block(homeDir + (fileName ? fileName : u""));
        read = std::make_unique<ModelSettingJsonEx>(block.data, block.size);
    }
    if (!read->IsValid()) {
        return false;
    }
    SetupModel(read.release());
    if (!model_) {
        PrintDebugLine("Failed to LoadAssets().");
        return false;
    }
    CreateRenderer(1);
    BindTextures();
    return true;
}

void LAppModel::SetupModel(ModelSettingJsonEx* setting) {
    updating_ = true;
    initialized_ = false;
    settings.reset(setting);

    const char* modelFile = settings->GetModelFileName();
    if (modelFile[0] != '\0') {
        if (debugMode_) {
            PrintDebugLine("[APP]create model: %s", modelFile);
        }
        FileBlock block(ModelPath(modelFile));
        LoadModel(block.data, block.size, mocConsistency_);
    }
    // The canvas is the first texture's picture.
    if (model_ && settings->GetTextureCount() > 0) {
        FileBlock picture(ModelPath(settings->GetTextureFileName(0)));
        D3DXIMAGE_INFO info{};
        if (picture.data && SUCCEEDED(D3DXGetImageInfoFromFileInMemory(picture.data, picture.size, &info))) {
            SetCanvasPixels(static_cast<float>(info.Width), static_cast<float>(info.Height));
        }
    }

    for (int i = 0; i < settings->GetExpressionCount(); ++i) {
        const std::string name = settings->GetExpressionName(i);
        FileBlock block(ModelPath(settings->GetExpressionFileName(i)));
        ACubismMotion* expression = LoadExpression(block.data, block.size, name.c_str());
        int index = -1;
        if (FindExpression(name, &index)) {
            delete expressions[static_cast<size_t>(index)].second;
            expressions[static_cast<size_t>(index)].second = expression;
        } else {
            expressions.emplace_back(name, expression);
        }
        expressionParts[name] = settings->ExpressionPartsNo(i);
    }

    if (settings->GetPhysicsFileName()[0] != '\0') {
        FileBlock block(ModelPath(settings->GetPhysicsFileName()));
        LoadPhysics(block.data, block.size);
    }
    if (settings->GetPoseFileName()[0] != '\0') {
        FileBlock block(ModelPath(settings->GetPoseFileName()));
        LoadPose(block.data, block.size);
    }
    if (settings->GetEyeBlinkParameterCount() > 0) {
        eyeBlink = std::make_unique<EyeBlinkEx>(settings.get());
    }
    breath = std::make_unique<BreathEx>();
    breath->breathId = idParamBreath;
    breath->parameters = {{idParamAngleX, 0.0f, 15.0f, 6.5345f, 0.5f},
                          {idParamAngleY, 0.0f, 8.0f, 3.5345f, 0.5f},
                          {idParamAngleZ, 0.0f, 10.0f, 5.5345f, 0.5f},
                          {idParamBodyAngleX, 0.0f, 4.0f, 15.5345f, 0.5f},
                          {idParamBreath, 0.5f, 0.5f, 3.2345f, 0.5f}};
    if (settings->GetUserDataFile()[0] != '\0') {
        FileBlock block(ModelPath(settings->GetUserDataFile()));
        LoadUserData(block.data, block.size);
    }
    for (int i = 0; i < settings->GetEyeBlinkParameterCount(); ++i) {
        eyeBlinkIds.push_back(settings->GetEyeBlinkParameterId(i));
    }
    if (!settings || !modelMatrix_) {
        PrintDebugLine("Failed to SetupModel().");
        return;
    }
    csmMap<csmString, csmFloat32> layout;
    settings->GetLayoutMap(layout);
    modelMatrix_->SetupFromLayout(layout);
    model_->SaveParameters();
    motionManager_->StopAllMotions();
}

void LAppModel::BindTextures() {
    boundTextureIds.clear();
    LAppContext* context = LAppContext::Existing();
    if (!context || !settings || !GetRenderer()) {
        return;
    }
    for (int i = 0; i < settings->GetTextureCount(); ++i) {
        const char* file = settings->GetTextureFileName(i);
        const std::u16string path = file[0] == '\0' ? std::u16string() : ModelPath(file);
        if (path.empty()) {
            continue;
        }
        LAppTextureManager::TextureInfo* info =
            context->textureManager->CreateTextureFromFile(path, mipLevels);
        if (!info) {
            continue;
        }
        GetRenderer()->BindTexture(static_cast<csmUint32>(i), context->textureManager->GetTexture(info->id));
        boundTextureIds.push_back(info->id);
    }
    GetRenderer()->IsPremultipliedAlpha(false);
}

int LAppModel::LoadMotionGroup(const char* group) {
    if (!settings) {
        return 0;
    }
    const int count = settings->GetMotionCount(group);
    for (int i = 0; i < count; ++i) {
        const std::string name = MotionName(group, i);
        auto found = motions.find(name);
        if (found != motions.end() && found->second) {
            continue;
        }
        const std::u16string path = ModelPath(settings->GetMotionFileName(group, i));
        if (debugMode_) {
            PrintDebugLineW(u"[APP]load motion: %s => [%S_%d] ", path.c_str(), group, i);
        }
        FileBlock block(path);
        CubismMotion* motion = LoadMotion(block.data, block.size, name.c_str(), nullptr);
        if (found != motions.end()) {
            found->second = motion;
        } else {
            motions.emplace(name, motion);
        }
    }
    return count;
}

void LAppModel::ApplyLipData(const std::vector<CubismIdHandle>& ids, const std::vector<float>& weights,
                             const std::vector<float>& timers, ACubismMotion* motion) {
    lipSyncIds = ids;
    lipWeights = weights;
    lipTimers = timers;
    lipsync_ = !lipSyncIds.empty();
    if (motion) {
        motion->SetEffectIds(eyeBlinkIds, lipSyncIds);
    }
}

int LAppModel::PlayMotion(const char* group, int index, int priority) {
    if (!settings || !group) {
        return InvalidMotionQueueEntryHandleValue;
    }
    const bool finished = motionManager_->IsFinished();
    int used = priority;
    if (priority == -1) {
        used = motionPriority + 1;
        if (used >= 3 || !motionManager_->ReserveMotion(used)) {
            used = 3;
        }
    } else if (priority != 3 && !motionManager_->ReserveMotion(priority)) {
        if (debugMode_) {
            PrintDebugLine("[APP]can't start motion.");
        }
        return InvalidMotionQueueEntryHandleValue;
    }
    if (used == 3) {
        motionManager_->SetReservePriority(3);
    }

    const std::string name = MotionName(group, index);
    ACubismMotion* motion = nullptr;
    bool autoDelete = false;
    auto found = motions.find(name);
    if (found != motions.end() && found->second) {
        motion = found->second;
        motion->SetFinishedMotionHandler(nullptr);
    } else {
        if (settings->GetMotionCount(group) == 0) {
            PrintDebugLine("[APP]motion[%s] is null ", group);
            return 0;
        }
        FileBlock block(ModelPath(settings->GetMotionFileName(group, index)));
        motion = LoadMotion(block.data, block.size, nullptr, nullptr);
        if (!motion) {
            return InvalidMotionQueueEntryHandleValue;
        }
        autoDelete = true;
    }

    const float fadeOut = settings->GetMotionFadeOutTimeValue(group, index);
    if (fadeOut >= 0.0f) {
        motion->SetFadeOutTime(fadeOut);
    }
    if (lastGroup.empty()) {
        motion->SetFadeInTime(0.0f);
    } else {
        float fadeIn = settings->GetMotionFadeInTimeValue(group, index);
        if (finished && lastGroup == group && motionIndex == index) {
            fadeIn = 0.0f;
        }
        if (fadeIn >= 0.0f) {
            auto previous = motions.find(MotionName(lastGroup.c_str(), motionIndex));
            if (previous != motions.end() && previous->second) {
                previous->second->SetFadeOutTime(fadeIn);
            }
            motion->SetFadeInTime(fadeIn);
        }
    }
    if (eyeBlink) {
        eyeBlink->enabled = false;
    }
    std::vector<CubismIdHandle> ids;
    std::vector<float> weights, timers;
    if (settings->MotionLipIds(group, index, ids) > 0) {
        settings->MotionLipWeights(group, index, weights);
        settings->MotionLipTimers(group, index, timers);
    }
    ApplyLipData(ids, weights, timers, motion);
    if (breath) {
        breathWeight = settings->MotionBreathWeight(group, index);
        breath->active = false;
        breath->weight = breathWeight;
        breath->fadeSeconds = 1.0f;
        breath->fadeTime = 0.0f;
    }
    lastGroup = group;
    motionIndex = index;
    motionPriority = used;
    idleArmed = false;
    lipTime = 0.0f;
    if (debugMode_) {
        PrintDebugLine("[APP]start motion: [%s_%d]", group, index);
    }
    return motionManager_->StartMotionPriority(motion, autoDelete, used);
}

int LAppModel::PlayRandomMotion(const char* group, int priority) {
    const int count = settings ? settings->GetMotionCount(group) : 0;
    if (count == 0) {
        return InvalidMotionQueueEntryHandleValue;
    }
    return PlayMotion(group, crt_rand() % count, priority);
}

int LAppModel::SetMotionGroup(const char* group, int mode) {
    if (!group) {
        return 0;
    }
    if (mode == 1) {
        oneShotGroup = group;
    } else {
        oneShotGroup.clear();
        idleGroup = group;
        idleMode = mode;
    }
    const int count = LoadMotionGroup(group);
    if (updating_) {
        motionManager_->StopAllMotions();
        initialized_ = true;
        updating_ = false;
    }
    if (mode == 3) {
        return count == 0 ? 0 : PlayMotion(group, crt_rand() % count, -1);
    }
    return PlayMotion(group, 0, -1);
}

ACubismMotion* LAppModel::FindExpression(const std::string& name, int* index) const {
    for (size_t i = 0; i < expressions.size(); ++i) {
        if (expressions[i].first == name) {
            if (index) {
                *index = static_cast<int>(i);
            }
            return expressions[i].second;
        }
    }
    return nullptr;
}

void LAppModel::ApplyNamedExpression(const char* name) {
    if (!name) {
        return;
    }
    auto found = expressionParts.find(name);
    const int slot = std::max(0, found == expressionParts.end() ? 0 : found->second);
    lastPartsNo = slot;
    if (partExpressions.size() < static_cast<size_t>(slot) + 1) {
        partExpressions.resize(static_cast<size_t>(slot) + 1);
    }
    partExpressions[static_cast<size_t>(slot)] = name;
    ApplyExpression(name, slot);
}

void LAppModel::ApplyExpression(const char* name, int slot) {
    if (!name || slot < 0) {
        return;
    }
    int index = -1;
    ACubismMotion* expression = FindExpression(name, &index);
    if (debugMode_) {
        PrintDebugLine("[APP]expression: [%s]", name);
    }
    if (!expression) {
        PrintDebugLine("[APP]expression[%s] is null ", name);
        return;
    }
    if (partManagers.size() < static_cast<size_t>(slot) + 1) {
        partManagers.resize(static_cast<size_t>(slot) + 1);
    }
    auto& manager = partManagers[static_cast<size_t>(slot)];
    if (manager) {
        manager->StartMotionPriority(expression, false, 3);
    } else {
        manager = std::make_unique<CubismMotionManager>();
        manager->StartMotionPriority(expression, false, 3);
        expression->SetFadeInTime(0.0f);
    }
    std::vector<CubismIdHandle> ids;
    if (settings && settings->ExpressionLipIds(index, ids) > 0) {
        std::vector<float> weights, timers;
        settings->ExpressionLipWeights(index, weights);
        settings->ExpressionLipTimers(index, timers);
        lipSyncIds = ids;
        lipWeights = weights;
        lipTimers = timers;
        lipsync_ = true;
        expression->SetEffectIds(eyeBlinkIds, lipSyncIds);
    }
}

const char* LAppModel::GetMotionMemo(const char* group) {
    std::string chosen = group ? group : "";
    if (chosen.empty()) {
        chosen = !oneShotGroup.empty() ? oneShotGroup : idleGroup;
    }
    if (chosen.empty() || !settings) {
        return "";
    }
    return settings->MotionMemo(chosen.c_str());
}

bool LAppModel::DuplicateInto(LAppModel* target) {
    if (!target || !target->LoadFromPath(settingsPath.c_str(), mipLevels)) {
        return false;
    }
    target->GetDragManager()->Reset(dragManager_->GetX(), dragManager_->GetY());
    target->lookWeight = lookWeight;
    target->pivotX = pivotX;
    target->pivotY = pivotY;
    target->posX = posX;
    target->posY = posY;
    target->scaleX = scaleX;
    target->scaleY = scaleY;
    target->rotation = rotation;
    target->alpha = alpha;
    const std::string group = !oneShotGroup.empty() ? oneShotGroup : idleGroup;
    if (!group.empty()) {
        target->oneShotGroup.clear();
        target->idleGroup = group;
        target->idleMode = 2;
        target->LoadMotionGroup(group.c_str());
        if (target->updating_) {
            target->motionManager_->StopAllMotions();
            target->initialized_ = true;
            target->updating_ = false;
        }
        target->PlayMotion(group.c_str(), 0, -1);
    } else {
        PrintDebugLineW(u"警告：複製したモデルにモーションがありません。%s", settingsPath.c_str());
    }
    for (const std::string& name : partExpressions) {
        if (!name.empty()) {
            target->ApplyNamedExpression(name.c_str());
        }
    }
    return true;
}

void LAppModel::MotionEventFired(const csmString& eventValue) {
    CubismLog(CubismFramework::LogLevel_Info, "[CSM][I]%s is fired on LAppModel!!\n", eventValue.c_str());
}

void LAppModel::ReleaseDeviceObjects() {
    ownFrame.DestroyOffscreenFrame();
    DeleteRenderer();
}

void LAppModel::RebuildRenderer() {
    DeleteRenderer();
    CreateRenderer(1);
    BindTextures();
}
