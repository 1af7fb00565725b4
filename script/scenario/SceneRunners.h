// The per-frame play of the scene objects' tracks (moves, fades, scales, shakes, sounds, label rewinds and
// removals), page animations and texture scrolls. Window thread only.
#pragma once

#include "script/scenario/SceneObjects.h"

#include <functional>
#include <string>

// Runs every object of the list once (sorted first) and removes those whose runner returns 0; then the
// Live2D clock.
void UpdateSceneObjects(double dt);
// 0 when the object is to be removed, else 1. dt 0 starts new tracks at once; dt -1 resets every timed track.
int RunLayer(CLayer* layer, double dt);
int RunSprite(CSprite* sprite, double dt);
int RunModel(CL2DModel* model, double dt);

namespace scenario {
// The voice of a voice track (stop the speaker's voices, then play it); installed by the voice part.
extern std::function<void(const std::u16string& name)> trackVoicePlayer;
// The shake step: 1/60 s as a float.
constexpr float kShakeStep = 0.0166666675f;
} // namespace scenario
