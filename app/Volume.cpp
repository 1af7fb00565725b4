// Volume levels and the fade table.
#include "app/Volume.h"

#include "app/DirectSound.h"
#include "qlib/Lock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

namespace quillon::sound {
int32_t g_music_level = 10000;
int32_t g_sound_level = 10000;
int32_t g_voice_level = 10000;
int32_t g_back_voice_level = 10000;
bool g_voice_power = false;
float g_voice_power_gain = 2.0f;
} // namespace quillon::sound

namespace {

struct FadeEntry {
    double factor;
    uint8_t music;
    uint8_t sounds;
};

struct FadeTable {
    CriticalSection lock;
    std::map<int32_t, FadeEntry> entries;
    int32_t counter = 0;
    // Read after a recompute without the lock.
    std::atomic<double> musicFactor{1.0};
    std::atomic<double> soundFactor{1.0};
    std::atomic<uint8_t> musicFaded{0};
    std::atomic<uint8_t> soundsFaded{0};
    std::atomic<uint8_t> dirty{0};
};

FadeTable& Table() {
    static FadeTable* table = new FadeTable();
    return *table;
}

void Recompute() {
    FadeTable& t = Table();
    if (!t.dirty)
        return;
    CriticalSectionLock lock(t.lock);
    if (!t.dirty)
        return;
    double music = 1.0, sounds = 1.0;
    for (const auto& [id, e] : t.entries) {
        if (e.music && e.factor < music)
            music = e.factor;
        if (e.sounds && e.factor < sounds)
            sounds = e.factor;
    }
    t.musicFactor = music;
    t.soundFactor = sounds;
    t.musicFaded = music < 1.0;
    t.soundsFaded = sounds < 1.0;
    t.dirty = 0;
}

int Clamp01Level(double v) {
    return (int)std::clamp(std::trunc(std::clamp(v, 0.0, 1.0) * 10000.0), 0.0, 10000.0);
}

} // namespace

int32_t level_for_percent(int32_t percent) {
    if (quillon::sound::se_level(quillon::sound::g_sound_level) <= 0)
        return 0;
    return std::clamp(percent, 0, 100);
}

int LinearToLevel(double gain) {
    return 10000 + quillon::sound::gain_to_volume(gain);
}

int32_t AddVolumeFade(double factor, uint8_t affectsMusic, uint8_t affectsSounds) {
    if (std::isnan(factor))
        return 0;
    factor = std::clamp(factor, 0.0, 1.0);
    FadeTable& t = Table();
    CriticalSectionLock lock(t.lock);
    int32_t id = (int32_t)((uint32_t)t.counter + 1u);
    if (id == 0)
        id = 1;
    t.counter = id;
    t.entries[id] = FadeEntry{factor, affectsMusic, affectsSounds};
    if (factor < 1.0)
        t.dirty = 1;
    return id;
}

void RemoveVolumeFade(const int32_t* id) {
    if (!id || *id == 0)
        return;
    FadeTable& t = Table();
    CriticalSectionLock lock(t.lock);
    if (t.entries.erase(*id))
        t.dirty = 1;
}

void SetVolumeFade(int32_t id, double factor) {
    if (std::isnan(factor))
        return;
    factor = std::clamp(factor, 0.0, 1.0);
    FadeTable& t = Table();
    CriticalSectionLock lock(t.lock);
    const auto found = t.entries.find(id);
    if (found == t.entries.end() || found->second.factor == factor)
        return;
    found->second.factor = factor;
    t.dirty = 1;
}

VolumeFadeState GetVolumeFadeState() {
    Recompute();
    return {Table().musicFaded, Table().soundsFaded};
}

double GetMusicFadeFactor() {
    Recompute();
    return Table().musicFactor;
}

double GetSoundFadeFactor() {
    Recompute();
    return Table().soundFactor;
}

void ResetVolumeFadesForTesting() {
    FadeTable& t = Table();
    CriticalSectionLock lock(t.lock);
    t.entries.clear();
    t.counter = 0;
    t.dirty = 1;
}

namespace quillon::sound {

int music_level(int) {
    Recompute();
    if (!Table().musicFaded)
        return g_music_level;
    return Clamp01Level(g_music_level / 10000.0 * Table().musicFactor);
}

int se_level(int level) {
    Recompute();
    if (!Table().soundsFaded)
        return level;
    double gain = level <= 0 ? 0.0 : level >= 10000 ? 1.0 : volume_to_gain(level - 10000);
    return LinearToLevel(Table().soundFactor * gain);
}

} // namespace quillon::sound

void ApplyVolumeSettings(const VolumeSettings& s) {
    using namespace quillon::sound;
    const double m = s.master;
    auto curve = [&](int value, bool mute) {
        return (s.masterMute || mute) ? 0 : LinearToLevel(std::clamp(value * m / 10000.0, 0.0, 1.0));
    };
    g_music_level = (s.masterMute || s.musicMute) ? 0 : Clamp01Level(s.music * m / 10000.0);
    g_sound_level = curve(s.sound, s.soundMute);
    g_voice_level = curve(s.voice, s.voiceMute);
    g_back_voice_level = curve(s.back, s.backMute);
}
