#include "script/scenario/SoundCommands.h"

#include "app/DirectSound.h"
#include "app/Music.h"
#include "app/Volume.h"
#include "qlib/FileName.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/VariablePanel.h"

#include <algorithm>

namespace scenario {

PendingMusic pendingMusic;
bool musicRestart = false;
std::vector<LoopingSound> loopingSounds;

namespace {

int32_t g_pendingLimit = 0;
std::u16string g_musicPath;

void RefreshVariablePanel() {
    if (VariablePanel::Instance().IsOpen())
        NotifyVariablePanel();
}

} // namespace

void PlayMusicCommand(int32_t number, int32_t flags, int32_t volume) {
    const bool restart = musicRestart;
    if (!scenarioLoading)
        musicRestart = false;
    if (number != 0 && number == Script::GetWord("MusicNo") && !restart)
        return;
    if (scenarioLoading) {
        pendingMusic = {number, flags, volume};
        Script::SetWord("MusicNo", number);
        return;
    }
    if (number == 0) {
        StopMusic();
        Script::SetWord("MusicNo", 0);
        return;
    }
    Script::SetWord("MusicNo", number);
    StopMusic();
    const WCHAR* path = CreateFileName(1, number);
    g_musicPath = path ? path : u"";
    if (g_Music.hwnd) {
        const int level = quillon::sound::music_level() * volume / 100;
        SendMessageA(g_Music.hwnd, WM_MUSIC_PLAY, (WPARAM)flags, (LPARAM)g_musicPath.c_str());
        g_Music.target = level;
        SendMessageA(g_Music.hwnd, WM_MUSIC_VOLUME, (WPARAM)level, 0);
        SendMessageA(g_Music.hwnd, WM_MUSIC_PAUSE, 0, 0);
    }
    RefreshVariablePanel();
}

void StopMusicCommand() {
    if (scenarioLoading) {
        pendingMusic.number = 0;
        Script::SetWord("MusicNo", 0);
        return;
    }
    StopMusic();
    Script::SetWord("MusicNo", 0);
    RefreshVariablePanel();
}

void VolumeCommand(int32_t volume, double seconds) {
    if (scenarioLoading) {
        pendingMusic.volume = volume;
        return;
    }
    const int target = quillon::sound::music_level() * volume / 100;
    FadeMusic(skipActive ? 0 : (int)(seconds * 1000.0), target);
}

DSSound* FindSoundByTag(const std::u16string& tag) {
    CriticalSectionLock lock(SoundLock());
    if (!g_pDirectSound)
        return nullptr;
    for (DSSound* s : g_pDirectSound->sounds)
        if (s->name && tag == s->name)
            return s;
    return nullptr;
}

void SetSoundVolumeLimit(int32_t limit) {
    g_pendingLimit = limit;
    CriticalSectionLock lock(SoundLock());
    if (!g_pDirectSound)
        return;
    g_pDirectSound->deviceLimit = limit;
    for (DSSound* s : g_pDirectSound->sounds)
        if (s->soundLimit != limit) {
            s->soundLimit = limit;
            if (s->buffer)
                s->buffer->SetVolume(std::max(std::min(s->volume, limit), DSBVOLUME_MIN));
        }
}

void SetStoredSoundVolumeLimit(int32_t limit) {
    g_pendingLimit = limit;
    CriticalSectionLock lock(SoundLock());
    if (g_pDirectSound)
        g_pDirectSound->deviceLimit = limit;
}

int32_t SoundVolumeLimit() {
    return g_pDirectSound ? g_pDirectSound->deviceLimit : g_pendingLimit;
}

void StopLoopingSounds() {
    std::vector<LoopingSound> list;
    list.swap(loopingSounds);
    for (LoopingSound& r : list)
        if (r.sound)
            r.sound->Destroy();
}

void StopSoundCommand(const std::u16string& tag) {
    if (tag.empty()) {
        StopLoopingSounds();
        return;
    }
    DSSound* s = FindSoundByTag(tag);
    if (!s)
        return;
    // The records go first, so none is left pointing at a destroyed sound.
    std::erase_if(loopingSounds, [s](const LoopingSound& r) { return r.sound == s; });
    s->Destroy();
}

void PlaySoundCommand(const std::u16string& file, const std::u16string& tag, int32_t volume, int32_t loop) {
    const int level = quillon::sound::se_level(quillon::sound::g_sound_level);
    if (level == 0)
        return;
    if (!tag.empty())
        StopSoundCommand(tag);
    if (loop == -1)
        loop = tag.empty() ? 0 : 1;
    if (scenarioLoading && loop != 1)
        return;
    if (!g_pDirectSound)
        return;
    DSSound* sound = nullptr;
    if (FAILED(DirectSound::CreateWaveBuffer(CreateFileName(8, file.c_str()), &sound, DSBCAPS_CTRLVOLUME, 0,
                                             1.0f)) ||
        !sound)
        return;
    sound->levelPercent = volume;
    if (!tag.empty())
        sound->SetName(tag.c_str());
    sound->SetVolume(volume * level / 100 - 10000);
    if (loop == 1) {
        sound->buffer->Play(0, 0, DSBPLAY_LOOPING);
        loopingSounds.push_back({volume, 1, tag, file, sound});
    } else {
        sound->PlayAndDelete();
    }
}

} // namespace scenario
