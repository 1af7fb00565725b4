#include "platform/live2d/CubismModelData.h"

#include <atomic>
#include <cmath>

namespace Live2D::Cubism::Framework {

namespace {

std::unique_ptr<Utils::CubismJson> ReadDocument(const char* kind, const csmByte* buffer, csmSizeInt size) {
    std::string why;
    auto json = Utils::CubismJson::Create(buffer, size, &why);
    if (!json) {
        CubismLog(CubismFramework::LogLevel_Error, "[CSM][E]%s refused: %s\n", kind, why.c_str());
    } else if (!json->GetRoot().IsMap()) {
        CubismLog(CubismFramework::LogLevel_Error, "[CSM][E]%s refused: the document is not an object\n",
                  kind);
        json.reset();
    }
    return json;
}

template <typename T> std::unique_ptr<T> CubismModelDataRefuse(const char* kind, const char* why) {
    CubismLog(CubismFramework::LogLevel_Error, "[CSM][E]%s refused: %s\n", kind, why);
    return nullptr;
}

} // namespace

std::unique_ptr<CubismPose> CubismPose::Create(const csmByte* buffer, csmSizeInt size) {
    auto json = ReadDocument("pose", buffer, size);
    if (!json) {
        return nullptr;
    }
    const Utils::Value& root = json->GetRoot();
    auto pose = std::unique_ptr<CubismPose>(new CubismPose());
    const Utils::Value& fade = root["FadeInTime"];
    if (!fade.IsNull()) {
        if (!fade.IsFloat() || !std::isfinite(fade.ToFloat())) {
            return CubismModelDataRefuse<CubismPose>("pose", "\"FadeInTime\" is not a number");
        }
        pose->fadeInSeconds_ = fade.ToFloat() < 0.0f ? 0.5f : fade.ToFloat();
    }
    const Utils::Value& groups = root["Groups"];
    if (!groups.IsArray()) {
        return CubismModelDataRefuse<CubismPose>("pose", "\"Groups\" is not an array");
    }
    for (int g = 0; g < groups.GetSize(); ++g) {
        const Utils::Value& group = groups[g];
        if (!group.IsArray()) {
            return CubismModelDataRefuse<CubismPose>("pose", "a group is not an array");
        }
        std::vector<PartData> parts;
        for (int p = 0; p < group.GetSize(); ++p) {
            const Utils::Value& part = group[p];
            if (!part.IsMap() || !part["Id"].IsString()) {
                return CubismModelDataRefuse<CubismPose>("pose", "a part lacks its \"Id\"");
            }
            PartData data{CubismIdOf(part["Id"].GetRawString()), {}};
            const Utils::Value& links = part["Link"];
            if (!links.IsNull() && !links.IsArray()) {
                return CubismModelDataRefuse<CubismPose>("pose", "a part's \"Link\" is not an array");
            }
            for (int l = 0; l < links.GetSize(); ++l) {
                if (!links[l].IsString()) {
                    return CubismModelDataRefuse<CubismPose>("pose", "a link is not a string");
                }
                data.links.push_back(CubismIdOf(links[l].GetRawString()));
            }
            parts.push_back(std::move(data));
        }
        pose->groups_.push_back(std::move(parts));
    }
    return pose;
}

void CubismPose::UpdateParameters(CubismModel* model, csmFloat32) {
    if (!model) {
        return;
    }
    for (const auto& group : groups_) {
        size_t shown = 0;
        for (size_t i = 0; i < group.size(); ++i) {
            if (model->GetParameterValue(group[i].partId) > 0.001f) {
                shown = i;
                break;
            }
        }
        for (size_t i = 0; i < group.size(); ++i) {
            const float opacity = i == shown ? 1.0f : 0.0f;
            model->SetPartOpacity(group[i].partId, opacity);
            for (CubismIdHandle link : group[i].links) {
                model->SetPartOpacity(link, opacity);
            }
        }
    }
}

std::unique_ptr<CubismPhysics> CubismPhysics::Create(const csmByte* buffer, csmSizeInt size) {
    auto json = ReadDocument("physics", buffer, size);
    if (!json) {
        return nullptr;
    }
    const Utils::Value& settings = json->GetRoot()["PhysicsSettings"];
    if (!settings.IsNull() && !settings.IsArray()) {
        return CubismModelDataRefuse<CubismPhysics>("physics", "\"PhysicsSettings\" is not an array");
    }
    for (int i = 0; i < settings.GetSize(); ++i) {
        if (!settings[i].IsMap()) {
            return CubismModelDataRefuse<CubismPhysics>("physics", "a setting is not an object");
        }
    }
    auto physics = std::unique_ptr<CubismPhysics>(new CubismPhysics());
    physics->settingCount_ = settings.GetSize();
    return physics;
}

void CubismPhysics::Evaluate(CubismModel*, csmFloat32) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
        CubismLog(CubismFramework::LogLevel_Warning, "[CSM][W]physics is read but not simulated\n");
    }
}

std::unique_ptr<CubismModelUserData> CubismModelUserData::Create(const csmByte* buffer, csmSizeInt size) {
    auto json = ReadDocument("user data", buffer, size);
    if (!json) {
        return nullptr;
    }
    const Utils::Value& list = json->GetRoot()["UserData"];
    if (!list.IsNull() && !list.IsArray()) {
        return CubismModelDataRefuse<CubismModelUserData>("user data", "\"UserData\" is not an array");
    }
    auto data = std::unique_ptr<CubismModelUserData>(new CubismModelUserData());
    for (int i = 0; i < list.GetSize(); ++i) {
        const Utils::Value& e = list[i];
        if (!e.IsMap() || !e["Target"].IsString() || !e["Id"].IsString() || !e["Value"].IsString()) {
            return CubismModelDataRefuse<CubismModelUserData>(
                "user data", "an entry lacks its \"Target\", \"Id\" or \"Value\"");
        }
        data->entries_.push_back(
            Entry{e["Target"].GetRawString(), CubismIdOf(e["Id"].GetRawString()), e["Value"].GetRawString()});
    }
    return data;
}

} // namespace Live2D::Cubism::Framework
