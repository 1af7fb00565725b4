#include "platform/live2d/CubismMotion.h"

#include <algorithm>
#include <cmath>

namespace Live2D::Cubism::Framework {

namespace {

constexpr float kPi = 3.1415926535897932384626433832795f;

void LogRefused(const char* kind, const std::string& why) {
    CubismLog(CubismFramework::LogLevel_Error, "[CSM][E]%s refused: %s\n", kind, why.c_str());
}

bool CubismMotionFail(std::string* why, const char* text) {
    if (why) {
        *why = text;
    }
    return false;
}

// A value that the document may leave out, but that must be a number when it is there.
bool OptionalNumber(const Utils::Value& v, float fallback, float* out) {
    if (v.IsNull()) {
        *out = fallback;
        return true;
    }
    if (!v.IsFloat() || !std::isfinite(v.ToFloat())) {
        return false;
    }
    *out = v.ToFloat();
    return true;
}

} // namespace

csmFloat32 CubismEasingSine(csmFloat32 value) {
    if (value < 0.0f) {
        return 0.0f;
    }
    if (value > 1.0f) {
        return 1.0f;
    }
    return 0.5f - 0.5f * std::cos(value * kPi);
}

csmFloat32 ACubismMotion::FadeInWeight(const CubismMotionQueueEntry* entry,
                                       csmFloat32 userTimeSeconds) const {
    if (fadeInSeconds_ <= 0.0f) {
        return 1.0f;
    }
    return CubismEasingSine((userTimeSeconds - entry->GetFadeInStartTime()) / fadeInSeconds_);
}

csmFloat32 ACubismMotion::FadeOutWeight(const CubismMotionQueueEntry* entry,
                                        csmFloat32 userTimeSeconds) const {
    const float seconds = entry->IsTriggeredFadeOut() ? entry->GetFadeOutSeconds() : fadeOutSeconds_;
    if (seconds <= 0.0f || entry->GetEndTime() < 0.0f) {
        return 1.0f;
    }
    return CubismEasingSine((entry->GetEndTime() - userTimeSeconds) / seconds);
}

void ACubismMotion::UpdateParameters(CubismModel* model, CubismMotionQueueEntry* entry,
                                     csmFloat32 userTimeSeconds) {
    if (!model || !entry || entry->finished_) {
        return;
    }
    if (!entry->started_) {
        entry->started_ = true;
        entry->startTime_ = userTimeSeconds;
        entry->fadeInStartTime_ = userTimeSeconds;
        entry->lastEventCheckSeconds = userTimeSeconds;
        const float duration = GetDuration();
        if (entry->endTime_ < 0.0f && duration >= 0.0f) {
            entry->endTime_ = userTimeSeconds + duration;
        }
    }
    const float weight =
        weight_ * FadeInWeight(entry, userTimeSeconds) * FadeOutWeight(entry, userTimeSeconds);
    DoUpdateParameters(model, userTimeSeconds, weight, entry);
    if (entry->endTime_ >= 0.0f && entry->endTime_ < userTimeSeconds) {
        entry->finished_ = true;
    }
}

const csmVector<csmString>& ACubismMotion::GetFiredEvent(csmFloat32, csmFloat32) {
    firedEvents_.clear();
    return firedEvents_;
}

// --- motion3.json
// -------------------------------------------------------------------------------------------

std::unique_ptr<CubismMotion> CubismMotion::Create(const csmByte* buffer, csmSizeInt size,
                                                   FinishedMotionCallback onFinished) {
    std::string why;
    auto json = Utils::CubismJson::Create(buffer, size, &why);
    if (!json) {
        LogRefused("motion", why);
        return nullptr;
    }
    auto motion = std::unique_ptr<CubismMotion>(new CubismMotion());
    if (!motion->Parse(json->GetRoot(), &why)) {
        LogRefused("motion", why);
        return nullptr;
    }
    motion->finishedHandler_ = onFinished;
    return motion;
}

bool CubismMotion::Parse(const Utils::Value& root, std::string* why) {
    if (!root.IsMap()) {
        return CubismMotionFail(why, "the document is not an object");
    }
    const Utils::Value& meta = root["Meta"];
    if (!meta.IsNull() && !meta.IsMap()) {
        return CubismMotionFail(why, "\"Meta\" is not an object");
    }
    float duration = -1.0f;
    if (!OptionalNumber(meta["Duration"], -1.0f, &duration) || !OptionalNumber(meta["Fps"], 30.0f, &fps_) ||
        !OptionalNumber(meta["FadeInTime"], 1.0f, &fadeInSeconds_) ||
        !OptionalNumber(meta["FadeOutTime"], 1.0f, &fadeOutSeconds_)) {
        return CubismMotionFail(why, "a \"Meta\" number is not a number");
    }
    const Utils::Value& loop = meta["Loop"];
    if (!loop.IsNull() && !loop.IsBool()) {
        return CubismMotionFail(why, "\"Loop\" is not true or false");
    }
    loop_ = loop.ToBoolean(false);
    restrictedBeziers_ = meta["AreBeziersRestricted"].ToBoolean(false);

    const Utils::Value& curves = root["Curves"];
    if (!curves.IsArray()) {
        return CubismMotionFail(why, "\"Curves\" is not an array");
    }
    float lastTime = 0.0f;
    for (int c = 0; c < curves.GetSize(); ++c) {
        const Utils::Value& node = curves[c];
        if (!node.IsMap() || !node["Target"].IsString() || !node["Id"].IsString() ||
            !node["Segments"].IsArray()) {
            return CubismMotionFail(why, "a curve lacks its \"Target\", \"Id\" or \"Segments\"");
        }
        Curve curve;
        const std::string target = node["Target"].GetRawString();
        if (target == "Model") {
            curve.target = CurveTarget::Model;
        } else if (target == "Parameter") {
            curve.target = CurveTarget::Parameter;
        } else if (target == "PartOpacity") {
            curve.target = CurveTarget::PartOpacity;
        } else {
            return CubismMotionFail(why, "a curve has an unknown \"Target\"");
        }
        curve.id = CubismIdOf(node["Id"].GetRawString());
        if (!OptionalNumber(node["FadeInTime"], -1.0f, &curve.fadeInTime) ||
            !OptionalNumber(node["FadeOutTime"], -1.0f, &curve.fadeOutTime)) {
            return CubismMotionFail(why, "a curve's fade time is not a number");
        }
        const Utils::Value& numbers = node["Segments"];
        const int count = numbers.GetSize();
        for (int i = 0; i < count; ++i) {
            if (!numbers[i].IsFloat() || !std::isfinite(numbers[i].ToFloat())) {
                return CubismMotionFail(why, "a segment value is not a number");
            }
        }
        if (count < 2) {
            return CubismMotionFail(why, "a curve has no first point");
        }
        curve.firstPoint = points_.size();
        points_.push_back(Point{numbers[0].ToFloat(), numbers[1].ToFloat()});
        int at = 2;
        while (at < count) {
            const float code = numbers[at].ToFloat();
            if (code != 0.0f && code != 1.0f && code != 2.0f && code != 3.0f) {
                return CubismMotionFail(why, "a segment has an unknown type");
            }
            const auto type = static_cast<SegmentType>(static_cast<int>(code));
            const int pointCount = type == SegmentType::Bezier ? 3 : 1;
            if (at + 1 + pointCount * 2 > count) {
                return CubismMotionFail(why, "a segment is cut short");
            }
            curve.segments.push_back(Segment{type, points_.size() - 1});
            for (int p = 0; p < pointCount; ++p) {
                points_.push_back(
                    Point{numbers[at + 1 + 2 * p].ToFloat(), numbers[at + 2 + 2 * p].ToFloat()});
            }
            at += 1 + pointCount * 2;
        }
        lastTime = std::max(lastTime, points_.back().time);
        curves_.push_back(std::move(curve));
    }
    duration_ = duration >= 0.0f ? duration : lastTime;

    const Utils::Value& userData = root["UserData"];
    if (!userData.IsNull() && !userData.IsArray()) {
        return CubismMotionFail(why, "\"UserData\" is not an array");
    }
    for (int i = 0; i < userData.GetSize(); ++i) {
        const Utils::Value& e = userData[i];
        if (!e.IsMap() || !e["Time"].IsFloat() || !e["Value"].IsString()) {
            return CubismMotionFail(why, "an event lacks its \"Time\" or \"Value\"");
        }
        events_.push_back(Event{e["Time"].ToFloat(), e["Value"].GetRawString()});
    }
    return true;
}

csmFloat32 CubismMotion::EvaluateSegment(const Segment& segment, csmFloat32 time) const {
    const Point* p = &points_[segment.firstPoint];
    switch (segment.type) {
    case SegmentType::Linear: {
        const float span = p[1].time - p[0].time;
        if (span <= 0.0f) {
            return p[1].value;
        }
        const float r = std::clamp((time - p[0].time) / span, 0.0f, 1.0f);
        return p[0].value + (p[1].value - p[0].value) * r;
    }
    case SegmentType::Stepped:
        return p[0].value;
    case SegmentType::InverseStepped:
        return p[1].value;
    case SegmentType::Bezier: {
        auto cubic = [](float a, float b, float c, float d, float s) {
            const float u = 1.0f - s;
            return u * u * u * a + 3.0f * u * u * s * b + 3.0f * u * s * s * c + s * s * s * d;
        };
        const float span = p[3].time - p[0].time;
        if (span <= 0.0f) {
            return p[3].value;
        }
        float s = std::clamp((time - p[0].time) / span, 0.0f, 1.0f);
        if (!restrictedBeziers_) {
            // The parameter whose time coordinate is `time` (control times taken as ordered).
            float lo = 0.0f, hi = 1.0f;
            for (int i = 0; i < 32; ++i) {
                s = 0.5f * (lo + hi);
                if (cubic(p[0].time, p[1].time, p[2].time, p[3].time, s) < time) {
                    lo = s;
                } else {
                    hi = s;
                }
            }
            s = 0.5f * (lo + hi);
        }
        return cubic(p[0].value, p[1].value, p[2].value, p[3].value, s);
    }
    }
    return p[0].value;
}

csmFloat32 CubismMotion::EvaluateCurve(size_t curveIndex, csmFloat32 time) const {
    const Curve& curve = curves_[curveIndex];
    const Point& start = points_[curve.firstPoint];
    if (curve.segments.empty() || time <= start.time) {
        return start.value;
    }
    for (const Segment& segment : curve.segments) {
        const size_t last = segment.firstPoint + (segment.type == SegmentType::Bezier ? 3 : 1);
        if (time < points_[last].time) {
            return EvaluateSegment(segment, time);
        }
    }
    const Segment& tail = curve.segments.back();
    return points_[tail.firstPoint + (tail.type == SegmentType::Bezier ? 3 : 1)].value;
}

void CubismMotion::DoUpdateParameters(CubismModel* model, csmFloat32 userTimeSeconds, csmFloat32 weight,
                                      CubismMotionQueueEntry* entry) {
    float time = userTimeSeconds - entry->GetStartTime();
    if (loop_ && duration_ > 0.0f) {
        time = std::fmod(time, duration_);
    }
    bool hasEyeBlink = false, hasLipSync = false;
    float eyeBlink = 1.0f, lipSync = 0.0f;
    for (size_t c = 0; c < curves_.size(); ++c) {
        const Curve& curve = curves_[c];
        const float value = EvaluateCurve(c, time);
        switch (curve.target) {
        case CurveTarget::Model:
            if (curve.id && curve.id->GetString() == "EyeBlink") {
                hasEyeBlink = true;
                eyeBlink = value;
            } else if (curve.id && curve.id->GetString() == "LipSync") {
                hasLipSync = true;
                lipSync = value;
            } else if (curve.id && curve.id->GetString() == "Opacity") {
                model->SetModelOpacity(value);
            }
            break;
        case CurveTarget::Parameter: {
            float w = weight;
            if (curve.fadeInTime >= 0.0f || curve.fadeOutTime >= 0.0f) {
                const float fin = curve.fadeInTime < 0.0f ? FadeInWeight(entry, userTimeSeconds)
                                  : curve.fadeInTime == 0.0f
                                      ? 1.0f
                                      : CubismEasingSine((userTimeSeconds - entry->GetFadeInStartTime()) /
                                                         curve.fadeInTime);
                const float fout =
                    curve.fadeOutTime < 0.0f ? FadeOutWeight(entry, userTimeSeconds)
                    : curve.fadeOutTime == 0.0f || entry->GetEndTime() < 0.0f
                        ? 1.0f
                        : CubismEasingSine((entry->GetEndTime() - userTimeSeconds) / curve.fadeOutTime);
                w = weight_ * fin * fout;
            }
            model->SetParameterValue(curve.id, value, w);
            break;
        }
        case CurveTarget::PartOpacity:
            model->SetPartOpacity(curve.id, value);
            break;
        }
    }
    if (hasEyeBlink) {
        for (CubismIdHandle id : eyeBlinkIds_) {
            model->MultiplyParameterValue(id, eyeBlink, weight);
        }
    }
    if (hasLipSync) {
        for (CubismIdHandle id : lipSyncIds_) {
            model->AddParameterValue(id, lipSync, weight);
        }
    }
}

const csmVector<csmString>& CubismMotion::GetFiredEvent(csmFloat32 before, csmFloat32 now) {
    firedEvents_.clear();
    for (const Event& e : events_) {
        if (e.time > before && e.time <= now) {
            firedEvents_.push_back(e.value);
        }
    }
    return firedEvents_;
}

// --- exp3.json
// ----------------------------------------------------------------------------------------------

std::unique_ptr<CubismExpressionMotion> CubismExpressionMotion::Create(const csmByte* buffer,
                                                                       csmSizeInt size) {
    std::string why;
    auto json = Utils::CubismJson::Create(buffer, size, &why);
    if (!json) {
        LogRefused("expression", why);
        return nullptr;
    }
    const Utils::Value& root = json->GetRoot();
    auto expression = std::unique_ptr<CubismExpressionMotion>(new CubismExpressionMotion());
    auto refuse = [](const char* text) {
        LogRefused("expression", text);
        return nullptr;
    };
    if (!root.IsMap()) {
        return refuse("the document is not an object");
    }
    if (!OptionalNumber(root["FadeInTime"], 1.0f, &expression->fadeInSeconds_) ||
        !OptionalNumber(root["FadeOutTime"], 1.0f, &expression->fadeOutSeconds_)) {
        return refuse("a fade time is not a number");
    }
    const Utils::Value& parameters = root["Parameters"];
    if (!parameters.IsNull() && !parameters.IsArray()) {
        return refuse("\"Parameters\" is not an array");
    }
    for (int i = 0; i < parameters.GetSize(); ++i) {
        const Utils::Value& p = parameters[i];
        if (!p.IsMap() || !p["Id"].IsString() || !p["Value"].IsFloat() ||
            !std::isfinite(p["Value"].ToFloat())) {
            return refuse("a parameter lacks its \"Id\" or \"Value\"");
        }
        Blend blend = Blend::Add;
        const Utils::Value& b = p["Blend"];
        if (!b.IsNull()) {
            const std::string name = b.GetRawString("?");
            if (name == "Add") {
                blend = Blend::Add;
            } else if (name == "Multiply") {
                blend = Blend::Multiply;
            } else if (name == "Overwrite") {
                blend = Blend::Overwrite;
            } else {
                return refuse("a parameter has an unknown \"Blend\"");
            }
        }
        expression->parameters_.push_back(
            Parameter{CubismIdOf(p["Id"].GetRawString()), blend, p["Value"].ToFloat()});
    }
    return expression;
}

void CubismExpressionMotion::DoUpdateParameters(CubismModel* model, csmFloat32, csmFloat32 weight,
                                                CubismMotionQueueEntry*) {
    for (const Parameter& p : parameters_) {
        switch (p.blend) {
        case Blend::Add:
            model->AddParameterValue(p.id, p.value, weight);
            break;
        case Blend::Multiply:
            model->MultiplyParameterValue(p.id, p.value, weight);
            break;
        case Blend::Overwrite:
            model->SetParameterValue(p.id, p.value, weight);
            break;
        }
    }
}

// --- queue
// --------------------------------------------------------------------------------------------------

void CubismMotionQueueEntry::StartFadeout(csmFloat32 fadeOutSeconds, csmFloat32 userTimeSeconds) {
    fadeOutSeconds = std::max(0.0f, fadeOutSeconds);
    const float newEnd = userTimeSeconds + fadeOutSeconds;
    fadeOutTriggered_ = true;
    fadeOutSeconds_ = fadeOutSeconds;
    if (endTime_ < 0.0f || newEnd < endTime_) {
        endTime_ = newEnd;
    }
}

CubismMotionQueueManager::~CubismMotionQueueManager() = default;

CubismMotionQueueEntryHandle CubismMotionQueueManager::StartMotion(ACubismMotion* motion, bool autoDelete,
                                                                   csmFloat32 userTimeSeconds) {
    if (!motion) {
        return InvalidMotionQueueEntryHandleValue;
    }
    for (auto& entry : entries_) {
        if (entry->motion_) {
            entry->StartFadeout(entry->motion_->GetFadeOutTime(), userTimeSeconds);
        }
    }
    auto entry = std::make_unique<CubismMotionQueueEntry>();
    entry->motion_ = motion;
    if (autoDelete) {
        entry->owned_.reset(motion);
    }
    entry->handle_ = nextHandle_;
    nextHandle_ = nextHandle_ == INT32_MAX ? 1 : nextHandle_ + 1;
    entries_.push_back(std::move(entry));
    return entries_.back()->handle_;
}

bool CubismMotionQueueManager::IsFinished() const {
    for (const auto& entry : entries_) {
        if (entry->motion_ && !entry->finished_) {
            return false;
        }
    }
    return true;
}

bool CubismMotionQueueManager::IsFinished(CubismMotionQueueEntryHandle handle) const {
    for (const auto& entry : entries_) {
        if (entry->handle_ == handle) {
            return entry->finished_;
        }
    }
    return true;
}

void CubismMotionQueueManager::StopAllMotions() {
    entries_.clear();
}

CubismMotionQueueEntry*
CubismMotionQueueManager::GetCubismMotionQueueEntry(CubismMotionQueueEntryHandle handle) {
    for (auto& entry : entries_) {
        if (entry->handle_ == handle) {
            return entry.get();
        }
    }
    return nullptr;
}

void CubismMotionQueueManager::SetEventCallback(CubismMotionEventFunction callback, void* customData) {
    eventCallback_ = callback;
    eventData_ = customData;
}

bool CubismMotionQueueManager::DoUpdateMotion(CubismModel* model, csmFloat32 userTimeSeconds) {
    bool updated = false;
    for (size_t i = 0; i < entries_.size();) {
        CubismMotionQueueEntry* entry = entries_[i].get();
        ACubismMotion* motion = entry->motion_;
        if (!motion) {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        motion->UpdateParameters(model, entry, userTimeSeconds);
        updated = true;
        const csmVector<csmString>& fired = motion->GetFiredEvent(
            entry->lastEventCheckSeconds - entry->GetStartTime(), userTimeSeconds - entry->GetStartTime());
        entry->lastEventCheckSeconds = userTimeSeconds;
        if (eventCallback_) {
            for (const csmString& value : fired) {
                eventCallback_(this, value, eventData_);
            }
        }
        if (entry->finished_) {
            if (motion->GetFinishedMotionHandler()) {
                motion->GetFinishedMotionHandler()(motion);
            }
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    return updated;
}

CubismMotionQueueEntryHandle CubismMotionManager::StartMotionPriority(ACubismMotion* motion, bool autoDelete,
                                                                      csmInt32 priority) {
    if (priority == reservePriority_) {
        reservePriority_ = 0;
    }
    currentPriority_ = priority;
    return StartMotion(motion, autoDelete, userTimeSeconds_);
}

bool CubismMotionManager::UpdateMotion(CubismModel* model, csmFloat32 deltaTimeSeconds) {
    userTimeSeconds_ += deltaTimeSeconds;
    const bool updated = DoUpdateMotion(model, userTimeSeconds_);
    if (IsFinished()) {
        currentPriority_ = 0;
    }
    return updated;
}

bool CubismMotionManager::ReserveMotion(csmInt32 priority) {
    if (priority <= reservePriority_ || priority <= currentPriority_) {
        return false;
    }
    reservePriority_ = priority;
    return true;
}

} // namespace Live2D::Cubism::Framework
