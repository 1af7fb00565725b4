// Motions of the runtime: the motion base with its fades, motions from motion3.json curves (linear, bezier,
// stepped and inverse stepped segments, events), expressions from exp3.json, and the queue that runs them.
#pragma once

#include "platform/live2d/CubismJson.h"
#include "platform/live2d/CubismModel.h"

#include <functional>

namespace Live2D::Cubism::Framework {

class ACubismMotion;
class CubismMotionQueueEntry;
typedef csmInt32 CubismMotionQueueEntryHandle;
constexpr CubismMotionQueueEntryHandle InvalidMotionQueueEntryHandleValue = -1;

typedef void (*FinishedMotionCallback)(ACubismMotion* self);

// Sine ease from 0 to 1 over [0, 1], clamped outside.
csmFloat32 CubismEasingSine(csmFloat32 value);

class ACubismMotion {
  public:
    virtual ~ACubismMotion() = default;

    // Applies the motion to the model at the queue's time with its fades.
    void UpdateParameters(CubismModel* model, CubismMotionQueueEntry* entry, csmFloat32 userTimeSeconds);

    void SetFadeInTime(csmFloat32 seconds) { fadeInSeconds_ = seconds; }
    void SetFadeOutTime(csmFloat32 seconds) { fadeOutSeconds_ = seconds; }
    csmFloat32 GetFadeInTime() const { return fadeInSeconds_; }
    csmFloat32 GetFadeOutTime() const { return fadeOutSeconds_; }
    void SetWeight(csmFloat32 weight) { weight_ = weight; }
    csmFloat32 GetWeight() const { return weight_; }
    // Seconds of one run; -1 for a motion that never ends by itself (loops, expressions).
    virtual csmFloat32 GetDuration() const { return -1.0f; }
    virtual csmFloat32 GetLoopDuration() const { return -1.0f; }

    // Events whose time lies in (before, now] of the motion's own clock.
    virtual const csmVector<csmString>& GetFiredEvent(csmFloat32 beforeCheckTimeSeconds,
                                                      csmFloat32 motionTimeSeconds);

    void SetFinishedMotionHandler(FinishedMotionCallback handler) { finishedHandler_ = handler; }
    FinishedMotionCallback GetFinishedMotionHandler() const { return finishedHandler_; }

    // Model curves "EyeBlink" and "LipSync" drive these parameters.
    void SetEffectIds(const csmVector<CubismIdHandle>& eyeBlinkIds,
                      const csmVector<CubismIdHandle>& lipSyncIds) {
        eyeBlinkIds_ = eyeBlinkIds;
        lipSyncIds_ = lipSyncIds;
    }
    const csmVector<CubismIdHandle>& GetEyeBlinkIds() const { return eyeBlinkIds_; }
    const csmVector<CubismIdHandle>& GetLipSyncIds() const { return lipSyncIds_; }

  protected:
    virtual void DoUpdateParameters(CubismModel* model, csmFloat32 userTimeSeconds, csmFloat32 weight,
                                    CubismMotionQueueEntry* entry) = 0;
    csmFloat32 FadeInWeight(const CubismMotionQueueEntry* entry, csmFloat32 userTimeSeconds) const;
    csmFloat32 FadeOutWeight(const CubismMotionQueueEntry* entry, csmFloat32 userTimeSeconds) const;

    csmFloat32 fadeInSeconds_ = -1.0f;
    csmFloat32 fadeOutSeconds_ = -1.0f;
    csmFloat32 weight_ = 1.0f;
    csmVector<csmString> firedEvents_;
    FinishedMotionCallback finishedHandler_ = nullptr;
    csmVector<CubismIdHandle> eyeBlinkIds_, lipSyncIds_;
};

class CubismMotion : public ACubismMotion {
  public:
    enum class SegmentType { Linear = 0, Bezier = 1, Stepped = 2, InverseStepped = 3 };
    enum class CurveTarget { Model, Parameter, PartOpacity };

    struct Point {
        csmFloat32 time, value;
    };
    struct Segment {
        SegmentType type;
        size_t
            firstPoint; // index of the segment's start point; the segment uses 1 (or 3 for bezier) after it
    };
    struct Curve {
        CurveTarget target;
        CubismIdHandle id;
        csmFloat32 fadeInTime = -1.0f, fadeOutTime = -1.0f;
        size_t firstPoint = 0;
        std::vector<Segment> segments;
    };
    struct Event {
        csmFloat32 time;
        csmString value;
    };

    // A motion from motion3.json bytes, or null with a logged reason when the document is not a valid motion.
    static std::unique_ptr<CubismMotion> Create(const csmByte* buffer, csmSizeInt size,
                                                FinishedMotionCallback onFinished = nullptr);

    csmFloat32 GetDuration() const override { return loop_ ? -1.0f : duration_; }
    csmFloat32 GetLoopDuration() const override { return duration_; }
    bool IsLoop() const { return loop_; }
    void SetIsLoop(bool loop) { loop_ = loop; }
    const csmVector<csmString>& GetFiredEvent(csmFloat32 beforeCheckTimeSeconds,
                                              csmFloat32 motionTimeSeconds) override;

    // The curve's value at a time of the motion's own clock (the last point's value past the end).
    csmFloat32 EvaluateCurve(size_t curveIndex, csmFloat32 time) const;
    size_t GetCurveCount() const { return curves_.size(); }
    const Curve& GetCurve(size_t index) const { return curves_[index]; }
    csmFloat32 GetFps() const { return fps_; }

  protected:
    void DoUpdateParameters(CubismModel* model, csmFloat32 userTimeSeconds, csmFloat32 weight,
                            CubismMotionQueueEntry* entry) override;

  private:
    bool Parse(const Utils::Value& root, std::string* why);
    csmFloat32 EvaluateSegment(const Segment& segment, csmFloat32 time) const;

    csmFloat32 duration_ = 0.0f, fps_ = 30.0f;
    bool loop_ = false, restrictedBeziers_ = false;
    std::vector<Point> points_;
    std::vector<Curve> curves_;
    std::vector<Event> events_;
};

class CubismExpressionMotion : public ACubismMotion {
  public:
    enum class Blend { Add, Multiply, Overwrite };
    struct Parameter {
        CubismIdHandle id;
        Blend blend;
        csmFloat32 value;
    };

    // An expression from exp3.json bytes, or null with a logged reason.
    static std::unique_ptr<CubismExpressionMotion> Create(const csmByte* buffer, csmSizeInt size);
    const std::vector<Parameter>& GetParameters() const { return parameters_; }

  protected:
    void DoUpdateParameters(CubismModel* model, csmFloat32 userTimeSeconds, csmFloat32 weight,
                            CubismMotionQueueEntry* entry) override;

  private:
    std::vector<Parameter> parameters_;
};

class CubismMotionQueueEntry {
  public:
    ACubismMotion* GetCubismMotion() const { return motion_; }
    bool IsFinished() const { return finished_; }
    bool IsStarted() const { return started_; }
    csmFloat32 GetStartTime() const { return startTime_; }
    csmFloat32 GetFadeInStartTime() const { return fadeInStartTime_; }
    csmFloat32 GetEndTime() const { return endTime_; }
    void SetEndTime(csmFloat32 t) { endTime_ = t; }
    void SetFinished(bool finished) { finished_ = finished; }
    // Starts the fade-out now (or earlier end already set stays).
    void StartFadeout(csmFloat32 fadeOutSeconds, csmFloat32 userTimeSeconds);
    bool IsTriggeredFadeOut() const { return fadeOutTriggered_; }
    csmFloat32 GetFadeOutSeconds() const { return fadeOutSeconds_; }
    csmFloat32 lastEventCheckSeconds = 0.0f;

  private:
    friend class ACubismMotion;
    friend class CubismMotionQueueManager;
    ACubismMotion* motion_ = nullptr;
    std::unique_ptr<ACubismMotion> owned_; // set when the queue deletes the motion at the end
    CubismMotionQueueEntryHandle handle_ = InvalidMotionQueueEntryHandleValue;
    bool started_ = false, finished_ = false, fadeOutTriggered_ = false;
    csmFloat32 startTime_ = 0.0f, fadeInStartTime_ = 0.0f, endTime_ = -1.0f, fadeOutSeconds_ = 0.0f;
};

class CubismMotionQueueManager {
  public:
    typedef void (*CubismMotionEventFunction)(const CubismMotionQueueManager* caller,
                                              const csmString& eventValue, void* customData);

    CubismMotionQueueManager() = default;
    virtual ~CubismMotionQueueManager();
    CubismMotionQueueManager(const CubismMotionQueueManager&) = delete;
    CubismMotionQueueManager& operator=(const CubismMotionQueueManager&) = delete;

    // Queues the motion (the running ones start fading out with their own fade-out times); autoDelete hands
    // the motion to the queue, which deletes it when it ends or is stopped. Null motion: invalid handle.
    CubismMotionQueueEntryHandle StartMotion(ACubismMotion* motion, bool autoDelete,
                                             csmFloat32 userTimeSeconds);
    // True when no motion runs.
    bool IsFinished() const;
    bool IsFinished(CubismMotionQueueEntryHandle handle) const;
    void StopAllMotions();
    CubismMotionQueueEntry* GetCubismMotionQueueEntry(CubismMotionQueueEntryHandle handle);
    void SetEventCallback(CubismMotionEventFunction callback, void* customData = nullptr);
    size_t GetEntryCount() const { return entries_.size(); }

  protected:
    // Applies every queued motion; removes the finished ones. True when at least one motion was applied.
    bool DoUpdateMotion(CubismModel* model, csmFloat32 userTimeSeconds);
    csmFloat32 userTimeSeconds_ = 0.0f;

  private:
    std::vector<std::unique_ptr<CubismMotionQueueEntry>> entries_;
    CubismMotionEventFunction eventCallback_ = nullptr;
    void* eventData_ = nullptr;
    CubismMotionQueueEntryHandle nextHandle_ = 1;
};

class CubismMotionManager : public CubismMotionQueueManager {
  public:
    csmInt32 GetCurrentPriority() const { return currentPriority_; }
    csmInt32 GetReservePriority() const { return reservePriority_; }
    void SetReservePriority(csmInt32 value) { reservePriority_ = value; }
    // Starts at a priority; a start at the reserved priority clears the reservation.
    CubismMotionQueueEntryHandle StartMotionPriority(ACubismMotion* motion, bool autoDelete,
                                                     csmInt32 priority);
    // Advances the clock and applies the motions; the priority drops to 0 once the queue is empty.
    bool UpdateMotion(CubismModel* model, csmFloat32 deltaTimeSeconds);
    // Reserves a priority: refused at or below the reserved or the running priority.
    bool ReserveMotion(csmInt32 priority);

  private:
    csmInt32 currentPriority_ = 0, reservePriority_ = 0;
};

} // namespace Live2D::Cubism::Framework
