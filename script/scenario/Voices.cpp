#include "script/scenario/Voices.h"

#include "app/DirectSound.h"
#include "app/SoundCache.h"
#include "app/Volume.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/BackVoices.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/VoiceTable.h"

#include <algorithm>
#include <limits>
#include <string>

namespace scenario {

std::vector<DSSound*> voiceList;
int32_t voiceRequested = 0;
int32_t backlogReplaying = 0;
uint8_t replayMarker = 0;
int32_t lastVoiceLevel = 0;

namespace {

bool VoicesPlaying(DSSound* s) {
    return s && (s->GetStatus() & DSBSTATUS_PLAYING);
}

} // namespace

double SoundPosition(DSSound* sound) {
    if (!sound || !sound->buffer)
        return 0.0;
    if (sound->GetStatus() & DSBSTATUS_LOOPING)
        return std::numeric_limits<double>::infinity();
    WAVEFORMATEX f{};
    DWORD play = 0;
    if (FAILED(sound->buffer->GetFormat(&f, sizeof(f), nullptr)) || f.nAvgBytesPerSec == 0 ||
        FAILED(sound->buffer->GetCurrentPosition(&play, nullptr)))
        return 0.0;
    return (double)play / f.nAvgBytesPerSec;
}

void ApplySoundVolume(DSSound* sound, int attenuation) {
    if (sound && attenuation != sound->volume)
        sound->SetVolume(attenuation);
}

HRESULT LoadVoice(const char16_t* name, bool remember, DSSound** sound, int* volume) {
    *sound = nullptr;
    const int v = GetCharacterVoiceVolume(name, remember);
    if (volume)
        *volume = v;
    if (v < 1)
        return S_OK;
    const WCHAR* path = CreateFileName(10, name);
    // While skipping, an existing voice is not worth decoding; a missing one still goes on so that its
    // failure is logged.
    if (skipActive && FileExists(path))
        return S_OK;
    const float rate = quillon::sound::g_voice_power ? quillon::sound::g_voice_power_gain : 1.0f;
    if (!g_pDirectSound)
        return E_FAIL;
    return DirectSound::CreateWaveBuffer(path, sound, DSBCAPS_CTRLVOLUME, 0, rate);
}

int PlayVoice(const char16_t* name, bool remember) {
    voiceRequested = 1;
    DSSound* sound = nullptr;
    int v = 0;
    if (FAILED(LoadVoice(name, remember, &sound, &v)))
        return 0;
    if (!sound)
        return 1;
    if (backlogReplaying)
        StopAllVoices();
    sound->kind = quillon::sound::kVoice;
    if (replayMarker)
        sound->SetName((u"@@" + std::u16string(name)).c_str());
    else
        sound->SetName(name);
    sound->levelPercent = v;
    const int level = quillon::sound::se_level(quillon::sound::g_voice_level);
    int a = level - 10000;
    if (v < 100) {
        a = quillon::sound::scale_volume(a, v / 100.0);
        lastVoiceLevel = a + 10000;
    } else {
        lastVoiceLevel = level;
    }
    ApplySoundVolume(sound, a);
    sound->buffer->Play(0, 0, 0);
    autoWaitMs = 0;
    autoWaitUntil = 0.0;
    autoVoiceWait = autoVoiceWait != 0 ? -1 : 0;
    voiceList.push_back(sound);
    return 1;
}

double GetVoiceTime(const char16_t* name) {
    if (name) {
        DSSound* sound = nullptr;
        double seconds = 0.0;
        LoadVoice(name, true, &sound, nullptr);
        if (sound) {
            sound->GetLength(&seconds);
            sound->Release();
        }
        return seconds;
    }
    double best = 0.0;
    for (DSSound* s : voiceList)
        if (VoicesPlaying(s)) {
            const double p = SoundPosition(s);
            if (p != std::numeric_limits<double>::infinity())
                best = std::max(best, p);
        }
    return best;
}

void StopAllVoices() {
    std::vector<DSSound*> list;
    list.swap(voiceList);
    for (DSSound*& s : list) {
        if (s)
            s->Release();
        s = nullptr;
    }
    voiceRequested = 0;
    backlogReplaying = 0;
}

void StopSpeakerVoices(const char16_t* name) {
    const int row = FindVoiceRow(name);
    if (row >= VoiceRowCount())
        return;
    const char16_t* code = kVoiceTable[row].code;
    std::vector<DSSound*> kept;
    kept.reserve(voiceList.size());
    for (DSSound* s : voiceList) {
        if (s && StartsWithIgnoringCase(s->name, code))
            s->Release();
        else
            kept.push_back(s);
    }
    voiceList.swap(kept);
}

bool AnyVoicePlaying() {
    return std::any_of(voiceList.begin(), voiceList.end(), VoicesPlaying);
}

bool PlayVoiceCommand(const char16_t* name, bool force) {
    if (recordDisabled != 1)
        GetScenarioState().AddVoice(name);
    if (scenarioLoading)
        return true;
    ForceBackVoiceChecks();
    const bool suspendSkip = force && skipActive;
    if (suspendSkip)
        skipActive = 0;
    const int played = PlayVoice(name, true);
    if (suspendSkip)
        skipActive = 1;
    return played != 0;
}

void StopVoiceCommand() {
    StopAllVoices();
    ForceBackVoiceChecks();
}

void InstallVoiceServices() {
    quillon::sound::set_character_voice_volume(
        [](const WCHAR* name, int record) { return GetCharacterVoiceVolume(name, record != 0); });
    ScenarioServices& s = GetScenarioServices();
    s.voicePlaying = [] { return AnyVoicePlaying(); };
    s.voicesEmpty = [] { return voiceList.empty(); };
    s.stopAllVoices = [] { StopAllVoices(); };
    s.voiceRequested = [] { return voiceRequested != 0; };
}

} // namespace scenario
