#include "effects/EffectSound.h"

#include "app/DirectSound.h"
#include "app/Volume.h"
#include "effects/EffectResources.h"

#include <algorithm>
#include <map>

namespace {

constexpr double kRepeatWindow = 0.05;
constexpr int kSoundFolderKind = 8;
constexpr int kVolumeAndPan = 192;

std::map<std::u16string, double>& RecentNames() {
    static std::map<std::u16string, double> names;
    return names;
}

HRESULT PlayThroughDirectSound(int attenuation, const WCHAR* path, int flags) {
    return DirectSound::PlayWave(attenuation, path, flags, 1.0f);
}

EffectSoundSink g_sink = &PlayThroughDirectSound;

// True (and entered with 0.05 s) when the name was not played within the window.
bool TakeName(const WCHAR* name) {
    return RecentNames().emplace(std::u16string(name ? name : u""), kRepeatWindow).second;
}

int MasterLevel() {
    return quillon::sound::se_level(quillon::sound::g_sound_level);
}

int PlayNow(const WCHAR* name, int volumePercent) {
    if (!TakeName(name))
        return 1;
    const int master = MasterLevel();
    if (master == 0 || effectVolumeContext == 0)
        return 1;
    const int64_t scaled = static_cast<int64_t>(volumePercent) * effectVolumeContext / 100;
    const int64_t v = std::clamp<int64_t>(static_cast<int64_t>(master) * scaled / 100, 0, 10000);
    return g_sink(static_cast<int>(v) - 10000, EffectScenePath(kSoundFolderKind, name).c_str(),
                  kVolumeAndPan);
}

} // namespace

int PlayEffectSE(const WCHAR* name, int volumePercent, double delay) {
    if (delay > 0) {
        new CSoundEffect(name, volumePercent, delay);
        return 1;
    }
    return PlayNow(name, volumePercent);
}

CSoundEffect::CSoundEffect(const WCHAR* soundName, int volumePercentIn, double delay)
    : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, -delay, 1), name(soundName ? soundName : u""),
      volumePercent(volumePercentIn) {}

CSoundEffect::~CSoundEffect() = default;

bool CSoundEffect::Update(double) {
    PlayNow(name.c_str(), volumePercent);
    return false;
}

void ExpireRecentEffectSounds(double dt) {
    auto& names = RecentNames();
    for (auto it = names.begin(); it != names.end();) {
        it->second -= dt;
        if (it->second <= 0)
            it = names.erase(it);
        else
            ++it;
    }
}

void ClearRecentEffectSounds() {
    RecentNames().clear();
}

size_t RecentEffectSoundCount() {
    return RecentNames().size();
}

HRESULT PlaySoundBuffer(DSSound* sound, DWORD flags) {
    if (sound == nullptr || sound->buffer == nullptr)
        return E_POINTER;
    return sound->buffer->Play(0, 0, flags);
}

void SetEffectSoundSink(EffectSoundSink sink) {
    g_sink = sink ? sink : &PlayThroughDirectSound;
}
