// A timed change of a scene object (move, fade, scale, label, sound...): its timing and eased progress. The
// object runners give each type its meaning; `_effect` builds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A track parameter: a float or a 32-bit integer, by the track's type.
union TrackValue {
    float f;
    int32_t i;
    uint32_t u;
};

struct Track {
    enum State : uint32_t { kRunning = 1, kWaits = 2 };
    enum Type : int32_t {
        kPivot = 1,
        kMoveTo = 2,
        kMoveBy = 3,
        kAlpha = 4,
        kScale = 5,
        kRotation = 6,
        kShake = 8,
        kBlend = 9,
        kRemove = 10,
        kAnimation = 11,
        kRewind = 12,
        kPriority = 13,
        kScroll = 14,
        kSound = 15,
        kColour = 16,
        kLabel = 17,
        kVoice = 18,
    };

    // Float parameters. A positive duration makes later tracks wait for this one; the duration kept is never
    // negative. Adds it to TracksDuration.
    Track(int32_t type, int32_t ease, float from, float to, double duration);
    // An integer parameter (in `from`; `to` 0, no easing).
    Track(int32_t type, int32_t value, double duration);

    // Eased completion 0..1 after adding dt; dt < 0 resets. 1 at once for a zero duration or while skipping;
    // the first call after a reset gives 0.
    float Progress(double dt);
    bool Running() const { return (state & kRunning) != 0; }

    uint32_t state = kRunning;
    int32_t type = 0;
    TrackValue from{}, to{};
    double duration = 0;
    int32_t ease = 0;
    std::u16string name;
    TrackValue startA{}, startB{};
    int32_t started = 0;
    double elapsed = 0;
};

using TrackList = std::vector<Track>;

// The sum of the durations of every track made since it was last cleared.
extern double TracksDuration;

// Mode 0 replaces the target's tracks by the source's, 1 puts them in front, 2 after; other modes leave the
// target alone. The source is emptied in every case.
void ReplaceTracks(TrackList& target, TrackList& source, int mode);
// Whether any track moves its object (types 2 and 3).
bool HasMoveTracks(const TrackList& tracks);
