// The scenario's spoken lines: loading and playing voice files at their group's volume, the list of voices
// played for the message on screen, their lengths and play positions. Window thread only.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <vector>

class DSSound;

namespace scenario {

// Voices that play or have played since the last StopAllVoices; each holds one reference.
extern std::vector<DSSound*> voiceList;
// Set by every PlayVoice, cleared by StopAllVoices (the message pacing reads it).
extern int32_t voiceRequested;
// Set after the backlog replayed an entry: the next PlayVoice stops every voice first.
extern int32_t backlogReplaying;
// While set, played voices are named "@@" + name, so they never match a row of the voice table.
extern uint8_t replayMarker;
// The effective level (0..10000) of the last voice started.
extern int32_t lastVoiceLevel;

// Makes the sound of a voice file without playing it. 0 with no sound when the voice is silent (or skipped
// while skipping); a failure result when it cannot be made. `volume` gets the group's volume.
HRESULT LoadVoice(const char16_t* name, bool remember, DSSound** sound, int* volume);
// 1 when played or when there was nothing to play, 0 when loading failed.
int PlayVoice(const char16_t* name, bool remember);
// With a name: its length in seconds (0 when it does not load). Without: the furthest play position among
// the playing voices (looping sounds ignored).
double GetVoiceTime(const char16_t* name);
void StopAllVoices();
// Drops, in order, the voices of the name's row (no row: nothing).
void StopSpeakerVoices(const char16_t* name);
// Whether any voice of the list still plays.
bool AnyVoicePlaying();

// The play position of a sound in seconds; +infinity while it loops, 0 without a buffer.
double SoundPosition(DSSound* sound);
// Sets a sound's volume to `attenuation` (hundredths of a decibel) when it differs.
void ApplySoundVolume(DSSound* sound, int attenuation);

// Script bodies.
bool PlayVoiceCommand(const char16_t* name, bool force);
void StopVoiceCommand();

// Installs the voice table as the sound cache's character-volume rule and the voice answers of the scenario
// services.
void InstallVoiceServices();

} // namespace scenario
