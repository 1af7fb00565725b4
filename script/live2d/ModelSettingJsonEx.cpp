#include "script/live2d/ModelSettingJsonEx.h"

#include <cstring>

using namespace Live2D::Cubism::Framework;

ModelSettingJsonEx::ModelSettingJsonEx(const uint8_t* buffer, uint32_t size) {
    json_ = Utils::CubismJson::Create(buffer, size);
    if (json_ && !json_->GetRoot().IsMap()) {
        json_.reset();
    }
    if (!json_) {
        CubismLog(CubismFramework::LogLevel_Error, "[CSM][E][CubismJsonHolder] Invalid Json document.\n");
        return;
    }
    const Value& root = json_->GetRoot();
    const Value& files = root["FileReferences"];
    nodes_ = {&root["Groups"],       &files["Moc"],      &files["Motions"], &files["DisplayInfo"],
              &files["Expressions"], &files["Textures"], &files["Physics"], &files["Pose"],
              &files["Layout"],      &root["HitAreas"]};
    groupNames_ = node(kMotions).GetKeys();
    const char* first = node(kTextures)[0].GetRawString("");
    const char* slash = std::strrchr(first, '/');
    textureFolder_ = slash ? std::string(first, slash) : std::string();
}

ModelSettingJsonEx::~ModelSettingJsonEx() = default;

const ModelSettingJsonEx::Value& ModelSettingJsonEx::node(Node n) const {
    return nodes_.empty() ? Value::Null() : *nodes_[n];
}

const ModelSettingJsonEx::Value& ModelSettingJsonEx::motion(const char* group, int index) const {
    return group ? node(kMotions)[group][index] : Value::Error();
}

const char* ModelSettingJsonEx::GetModelFileName() {
    return node(kMoc).GetRawString("");
}

int32_t ModelSettingJsonEx::GetTextureCount() {
    return node(kTextures).IsAbsent() ? 0 : node(kTextures).GetSize();
}

const char* ModelSettingJsonEx::GetTextureDirectory() {
    return textureFolder_.c_str();
}

const char* ModelSettingJsonEx::GetTextureFileName(int32_t index) {
    return node(kTextures)[index].GetRawString("");
}

int32_t ModelSettingJsonEx::GetHitAreasCount() {
    return node(kHitAreas).IsAbsent() ? 0 : node(kHitAreas).GetSize();
}

ModelSettingJsonEx::IdHandle ModelSettingJsonEx::GetHitAreaId(int32_t index) {
    return CubismIdOf(node(kHitAreas)[index]["Id"].GetRawString(""));
}

const char* ModelSettingJsonEx::GetHitAreaName(int32_t index) {
    return node(kHitAreas)[index]["Name"].GetRawString("");
}

const char* ModelSettingJsonEx::GetPhysicsFileName() {
    return node(kPhysics).GetRawString("");
}

const char* ModelSettingJsonEx::GetPoseFileName() {
    return node(kPose).GetRawString("");
}

const char* ModelSettingJsonEx::GetDisplayInfoFileName() {
    return node(kDisplayInfo).GetRawString("");
}

int32_t ModelSettingJsonEx::GetExpressionCount() {
    return node(kExpressions).IsAbsent() ? 0 : node(kExpressions).GetSize();
}

const char* ModelSettingJsonEx::GetExpressionName(int32_t index) {
    return node(kExpressions)[index]["Name"].GetRawString("");
}

const char* ModelSettingJsonEx::GetExpressionFileName(int32_t index) {
    return node(kExpressions)[index]["File"].GetRawString("");
}

int32_t ModelSettingJsonEx::GetMotionGroupCount() {
    return static_cast<int32_t>(groupNames_.size());
}

const char* ModelSettingJsonEx::GetMotionGroupName(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < groupNames_.size() ? groupNames_[index].c_str()
                                                                         : nullptr;
}

int32_t ModelSettingJsonEx::GetMotionCount(const char* groupName) {
    if (!groupName) {
        return 0;
    }
    const Value& group = node(kMotions)[groupName];
    return group.IsAbsent() ? 0 : group.GetSize();
}

const char* ModelSettingJsonEx::GetMotionFileName(const char* groupName, int32_t index) {
    return motion(groupName, index)["File"].GetRawString("");
}

const char* ModelSettingJsonEx::GetMotionSoundFileName(const char* groupName, int32_t index) {
    return motion(groupName, index)["Sound"].GetRawString("");
}

float ModelSettingJsonEx::GetMotionFadeInTimeValue(const char* groupName, int32_t index) {
    return motion(groupName, index)["FadeInTime"].ToFloat(-1.0f);
}

float ModelSettingJsonEx::GetMotionFadeOutTimeValue(const char* groupName, int32_t index) {
    return motion(groupName, index)["FadeOutTime"].ToFloat(-1.0f);
}

const char* ModelSettingJsonEx::GetUserDataFile() {
    if (!json_) {
        return "";
    }
    const Value& v = json_->GetRoot()["FileReferences"]["UserData"];
    return v.IsNull() ? "" : v.GetRawString("");
}

bool ModelSettingJsonEx::GetLayoutMap(csmMap<std::string, float>& outLayoutMap) {
    const Value& layout = node(kLayout);
    if (layout.IsAbsent() || layout.GetKeys().empty()) {
        return false;
    }
    for (const std::string& key : layout.GetKeys()) {
        outLayoutMap[key] = layout[key].ToFloat(0.0f);
    }
    return true;
}

const ModelSettingJsonEx::Value* ModelSettingJsonEx::parameterGroup(const char* name) const {
    const Value& groups = node(kGroups);
    if (groups.IsAbsent()) {
        return nullptr;
    }
    for (int i = 0; i < groups.GetSize(); ++i) {
        const Value& entry = groups[i];
        if (entry.IsAbsent()) {
            continue;
        }
        if (std::strcmp(entry["Name"].GetRawString(""), name) == 0) {
            return &entry["Ids"];
        }
    }
    return nullptr;
}

int32_t ModelSettingJsonEx::GetEyeBlinkParameterCount() {
    const Value* ids = parameterGroup("EyeBlink");
    return ids ? ids->GetSize() : 0;
}

ModelSettingJsonEx::IdHandle ModelSettingJsonEx::GetEyeBlinkParameterId(int32_t index) {
    const Value* ids = parameterGroup("EyeBlink");
    return ids ? CubismIdOf((*ids)[index].GetRawString("")) : nullptr;
}

int32_t ModelSettingJsonEx::GetLipSyncParameterCount() {
    const Value* ids = parameterGroup("LipSync");
    return ids ? ids->GetSize() : 0;
}

ModelSettingJsonEx::IdHandle ModelSettingJsonEx::GetLipSyncParameterId(int32_t index) {
    const Value* ids = parameterGroup("LipSync");
    return ids ? CubismIdOf((*ids)[index].GetRawString("")) : nullptr;
}

int ModelSettingJsonEx::readIds(const Value& list, Ids& out) {
    out.clear();
    if (!list.IsArray()) {
        return 0;
    }
    for (int i = 0; i < list.GetSize(); ++i) {
        out.push_back(CubismIdOf(list[i].GetRawString("")));
    }
    return static_cast<int>(out.size());
}

int ModelSettingJsonEx::readFloats(const Value& list, float fallback, Floats& out) {
    out.clear();
    if (!list.IsArray()) {
        return 0;
    }
    for (int i = 0; i < list.GetSize(); ++i) {
        out.push_back(list[i].ToFloat(fallback));
    }
    return static_cast<int>(out.size());
}

int ModelSettingJsonEx::ExpressionLipIds(int index, Ids& out) {
    return readIds(node(kExpressions)[index]["LipId"], out);
}

int ModelSettingJsonEx::ExpressionLipWeights(int index, Floats& out) {
    return readFloats(node(kExpressions)[index]["LipWeight"], 1.0f, out);
}

int ModelSettingJsonEx::ExpressionLipTimers(int index, Floats& out) {
    return readFloats(node(kExpressions)[index]["LipTimer"], -1.0f, out);
}

int ModelSettingJsonEx::MotionLipIds(const char* group, int index, Ids& out) {
    return readIds(motion(group, index)["LipId"], out);
}

int ModelSettingJsonEx::MotionLipWeights(const char* group, int index, Floats& out) {
    return readFloats(motion(group, index)["LipWeight"], 1.0f, out);
}

int ModelSettingJsonEx::MotionLipTimers(const char* group, int index, Floats& out) {
    return readFloats(motion(group, index)["LipTimer"], -1.0f, out);
}

int ModelSettingJsonEx::MotionJumpIndex(const char* group, int index) {
    const Value& v = motion(group, index)["JumpIndex"];
    return v.IsAbsent() ? -1 : v.ToInt(0);
}

float ModelSettingJsonEx::MotionEndDelay(const char* group, int index) {
    const Value& v = motion(group, index)["EndDelay"];
    return v.IsAbsent() ? 0.0f : v.ToFloat(0.0f);
}

int ModelSettingJsonEx::ExpressionPartsNo(int index) {
    return node(kExpressions)[index]["PartsNo"].ToInt(0);
}

float ModelSettingJsonEx::MotionBreathWeight(const char* group, int index) {
    return motion(group, index)["BreathWeight"].ToFloat(1.0f);
}

const char* ModelSettingJsonEx::MotionMemo(const char* group) {
    return motion(group, 0)["Memo"].GetRawString("");
}

float ModelSettingJsonEx::HitAreaOffsetX(int index) {
    return node(kHitAreas)[index]["OffsetX"].ToFloat(0.0f);
}

float ModelSettingJsonEx::HitAreaOffsetY(int index) {
    return node(kHitAreas)[index]["OffsetY"].ToFloat(0.0f);
}

float ModelSettingJsonEx::HitAreaScaleX(int index) {
    return node(kHitAreas)[index]["ScaleX"].ToFloat(1.0f);
}

float ModelSettingJsonEx::HitAreaScaleY(int index) {
    return node(kHitAreas)[index]["ScaleY"].ToFloat(1.0f);
}
