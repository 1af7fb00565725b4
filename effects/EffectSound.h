// Effect sounds: PlayEffectSE with the player's sound-effect level and the effect volume context, the 0.05 s
// rule against starting one name twice, and CSoundEffect, the invisible effect that plays a delayed sound.
#pragma once

#include "effects/Effect.h"
#include "platform/windows.h"

#include <string>

class DSSound;

// Plays the sound effect `name` ("sound\%s") at `volumePercent`; a positive delay makes a CSoundEffect
// (result: whether it was made). A name played within the last 0.05 s, a silent master level or a context of
// 0 play nothing and give 1; otherwise the sound layer's result.
int PlayEffectSE(const WCHAR* name, int volumePercent, double delay = 0.0);

// A sound waiting for its delay in its time group; plays (or is refused) on its first update and ends.
class CSoundEffect : public CEffect {
  public:
    CSoundEffect(const WCHAR* name, int volumePercent, double delay);
    ~CSoundEffect() override;
    bool Update(double dt) override;

    uint8_t playAsSoundEffect = 1;
    std::u16string name;
    int32_t volumePercent;
};

// The recently played names: lowered by each update pass with a non-zero step, emptied by ClearAll.
void ExpireRecentEffectSounds(double dt);
void ClearRecentEffectSounds();
size_t RecentEffectSoundCount();

// Starts the sound's buffer with Play(0, 0, flags).
HRESULT PlaySoundBuffer(DSSound* sound, DWORD flags);

// Where effect sounds go: (attenuation in hundredths of a decibel, path, buffer flags). The default plays
// the file once through DirectSound::PlayWave; tests install a recorder. Null restores the default.
using EffectSoundSink = HRESULT (*)(int attenuation, const WCHAR* path, int flags);
void SetEffectSoundSink(EffectSoundSink sink);
