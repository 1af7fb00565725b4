// Music and sound-effect commands of the scenario: background music through the "MUSIC" window, sound
// effects (one-shot or looping under a tag), finding a sound by its tag and the volume limit of every sound.
// While a saved scene is being restored by replay the commands only record what the scene would sound like.
// Window thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DSSound;

namespace scenario {

// The last music request made while a scene was being restored.
struct PendingMusic {
    int32_t number = 0;
    int32_t flags = 0;
    int32_t volume = 100;
};
extern PendingMusic pendingMusic;
// Set when a save is loaded: the next _playmusic plays even the music already playing.
extern bool musicRestart;

// A looping sound effect started by _playsound.
struct LoopingSound {
    int32_t volume = 100;
    int32_t state = 1;
    std::u16string tag;
    std::u16string file;
    DSSound* sound = nullptr;
};
extern std::vector<LoopingSound> loopingSounds;

// The music mode sent with a play request: 0 once, 1 loop, 2 intro file then its loop file.
constexpr int32_t kMusicDefaultFlags = 2;

void PlayMusicCommand(int32_t number, int32_t flags, int32_t volume);
void StopMusicCommand();
void VolumeCommand(int32_t volume, double seconds);
// loop -1: loop when a tag is given.
void PlaySoundCommand(const std::u16string& file, const std::u16string& tag, int32_t volume, int32_t loop);
// An empty tag stops every looping sound.
void StopSoundCommand(const std::u16string& tag);
// Stops and releases every looping sound of the scenario.
void StopLoopingSounds();

// The first live sound named exactly `tag`, or null.
DSSound* FindSoundByTag(const std::u16string& tag);
// The limit (hundredths of a decibel) every sound is held under; kept while there is no sound device.
void SetSoundVolumeLimit(int32_t limit);
int32_t SoundVolumeLimit();
// Sets the limit sounds started from now on get, leaving the sounds already playing as they are.
void SetStoredSoundVolumeLimit(int32_t limit);

} // namespace scenario
