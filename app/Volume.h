// Volume levels (0 silent .. 10000 full) and the program-wide fade table that lowers music or sounds.
#pragma once

#include <cstdint>

namespace quillon::sound {

// Stored levels, set at start-up and by the volume settings page. A level minus 10000 is a DirectSound
// volume in hundredths of a decibel.
extern int32_t g_music_level;
extern int32_t g_sound_level;
extern int32_t g_voice_level;
extern int32_t g_back_voice_level;
// Voices are decoded louder (by the voice-power gain) while "VoicePower" is on.
extern bool g_voice_power;
extern float g_voice_power_gain;

// The stored music level, scaled linearly while the music is faded.
int music_level(int ignored = 0);
// A sound-effect, voice or background-voice level, scaled on the loudness curve while the sounds are faded.
int se_level(int level);

} // namespace quillon::sound

// 10000 + gain_to_volume(gain): 0 for gain <= 0, 10000 for gain >= 1.
int LinearToLevel(double gain);

// Registers a factor (clamped into 0..1) that lowers the music and/or the other sounds until removed.
// Returns the entry's id, never 0; 0 (nothing added) for a NaN factor.
int32_t AddVolumeFade(double factor, uint8_t affectsMusic, uint8_t affectsSounds);
// Removes the entry whose id *id names; nothing for 0.
void RemoveVolumeFade(const int32_t* id);
// Changes an entry's factor (clamped into 0..1); nothing for a NaN factor or an id without entry. The table
// counts as changed only when the entry's factor changed.
void SetVolumeFade(int32_t id, double factor);

struct VolumeFadeState {
    uint8_t musicFaded;
    uint8_t soundsFaded;
};
// The two faded flags, recomputed first when the table changed.
VolumeFadeState GetVolumeFadeState();
// The current factors (1 when nothing fades), after the same recompute.
double GetMusicFadeFactor();
double GetSoundFadeFactor();

// The volume settings as percentages (0..100) with their mute switches.
struct VolumeSettings {
    int master = 100, music = 100, sound = 100, voice = 100, back = 100;
    bool masterMute = false, musicMute = false, soundMute = false, voiceMute = false, backMute = false;
};
// The effect-sound level (the percentage scale of effectVolumeContext) that plays sounds at `percent` of the
// configured level: the percentage clamped to 0..100, and 0 while sound effects are silenced. The configured
// levels are applied when an effect's sound plays, not here.
int32_t level_for_percent(int32_t percent);

// Computes the four stored levels from the settings: music linearly, the others on the loudness curve.
void ApplyVolumeSettings(const VolumeSettings& settings);

// Empties the fade table (tests).
void ResetVolumeFadesForTesting();
