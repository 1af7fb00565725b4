#include "script/scenario/SceneTrack.h"

#include "script/ScenarioFlags.h"

#include <algorithm>
#include <cmath>

double TracksDuration = 0;

namespace {

// NaN from a script counts as 0.
double SceneTrackSane(double v) {
    return std::isnan(v) ? 0.0 : v;
}

void Start(Track& t, double duration) {
    duration = SceneTrackSane(duration);
    t.state = duration > 0 ? Track::kRunning | Track::kWaits : Track::kRunning;
    t.duration = std::abs(duration);
    t.Progress(-1);
    TracksDuration += t.duration;
}

} // namespace

Track::Track(int32_t type_, int32_t ease_, float from_, float to_, double duration_)
    : type(type_), ease(ease_) {
    from.f = from_;
    to.f = to_;
    Start(*this, duration_);
}

Track::Track(int32_t type_, int32_t value, double duration_) : type(type_) {
    from.i = value;
    to.i = 0;
    Start(*this, duration_);
}

float Track::Progress(double dt) {
    if (duration == 0 || scenario::skipActive)
        return 1.0f;
    if (dt < 0) {
        started = 0;
        elapsed = 0;
        return 0.0f;
    }
    elapsed += dt;
    if (started == 0) {
        started = 1;
        return 0.0f;
    }
    if (elapsed >= duration)
        return 1.0f;
    const float t = (float)std::min(1.0, elapsed / duration);
    if (ease == 0)
        return t;
    const float e = ease < 0 ? (float)(1 - ease) : 1.0f / (float)(ease + 1);
    return 1.0f - (e / ((e - 1.0f) * t + 1.0f) - 1.0f) / (e - 1.0f);
}

void ReplaceTracks(TrackList& target, TrackList& source, int mode) {
    switch (mode) {
    case 0:
        target = std::move(source);
        break;
    case 1:
        target.insert(target.begin(), std::make_move_iterator(source.begin()),
                      std::make_move_iterator(source.end()));
        break;
    case 2:
        target.insert(target.end(), std::make_move_iterator(source.begin()),
                      std::make_move_iterator(source.end()));
        break;
    default:
        break;
    }
    source.clear();
}

bool HasMoveTracks(const TrackList& tracks) {
    return std::any_of(tracks.begin(), tracks.end(),
                       [](const Track& t) { return t.type == Track::kMoveTo || t.type == Track::kMoveBy; });
}
