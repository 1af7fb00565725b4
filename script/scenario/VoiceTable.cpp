#include "script/scenario/VoiceTable.h"

#include "app/SoundCache.h"
#include "app/Volume.h"
#include "qlib/RegistrySettings.h"
#include "script/scenario/MessageVisibility.h"

#include <array>

namespace scenario {

const VoiceRow kVoiceTable[] = {
    {1191, 0, u"Me", u"MENS", u"*", u"その他（男性）"},
    {1038, kVoiceRowFemale, u"Sy", u"SAYANE", nullptr, u"朝凪 沙耶音"},
    {1192, kVoiceRowFemale, u"La", u"LADIES", u"*", u"その他（女性）"},
    {0, 0, nullptr, nullptr, nullptr, nullptr},
};

namespace {

constexpr const char16_t* kSection = u"voice";

std::array<VoiceSetting, 4> g_settings;
bool g_settingsRead = false;

// The stored values are read on first use, once the settings store is up.
std::array<VoiceSetting, 4>& Settings() {
    if (!g_settingsRead) {
        g_settingsRead = true;
        ReadVoiceSettings();
    }
    return g_settings;
}

char16_t VoiceTableFold(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

std::u16string SpeakerValueName(int index) {
    return std::u16string(u"S_") + kVoiceTable[index].valueName;
}

// Written back when the program ends; the settings store outlives static objects.
struct SpeakerStore {
    std::map<int, std::u16string> names;
    bool loaded = false;
    ~SpeakerStore() {
        if (loaded)
            Write();
    }
    void Write() const {
        for (const auto& [index, name] : names)
            if (index >= 0 && index < VoiceRowCount())
                RegWriteValue(kSection, SpeakerValueName(index).c_str(), REG_SZ, name.c_str(),
                              DWORD((name.size() + 1) * sizeof(char16_t)));
    }
};

SpeakerStore& Speakers() {
    static SpeakerStore store;
    if (!store.loaded) {
        store.loaded = true;
        for (int i = 0; i < VoiceRowCount(); ++i) {
            std::array<char16_t, 2049> text{};
            DWORD size = 0;
            if (RegReadValue(kSection, SpeakerValueName(i).c_str(), text.data(), 2048 * sizeof(char16_t),
                             &size) &&
                text[0])
                store.names[i] = text.data();
        }
    }
    return store;
}

} // namespace

VoiceSetting& VoiceSettingAt(int index) {
    return Settings()[std::min<size_t>((size_t)std::max(index, 0), Settings().size() - 1)];
}

int VoiceRowCount() {
    static const int count = [] {
        int n = 0;
        while (kVoiceTable[n].code)
            ++n;
        return n;
    }();
    return count;
}

bool StartsWithIgnoringCase(const char16_t* name, const char16_t* prefix) {
    if (!name || !prefix)
        return false;
    for (; *prefix; ++prefix, ++name)
        if (!*name || VoiceTableFold(*name) != VoiceTableFold(*prefix))
            return false;
    return true;
}

int FindVoiceRow(const char16_t* name) {
    for (int i = 0; i < VoiceRowCount(); ++i)
        if (StartsWithIgnoringCase(name, kVoiceTable[i].code))
            return i;
    return VoiceRowCount();
}

DWORD VoiceGroupSwitch(int index) {
    DWORD on = 1;
    RegReadValue(kSection, (kVoiceTable[index].flags & kVoiceRowFemale) ? u"female" : u"male", &on,
                 sizeof(on));
    return on;
}

void ReadVoiceSettings() {
    g_settingsRead = true;
    for (int i = 0; i < VoiceRowCount(); ++i) {
        VoiceSetting& s = g_settings[i];
        DWORD value = 100;
        s.pending = RegReadValue(kSection, kVoiceTable[i].valueName, &value, sizeof(value)) ? 0 : 1;
        s.value = (int32_t)value;
        if (VoiceGroupSwitch(i) == 0)
            s.value |= kVoiceGroupOff;
        else
            s.value &= ~kVoiceGroupOff;
    }
}

std::map<int, std::u16string>& RememberedSpeakers() {
    return Speakers().names;
}

void WriteRememberedSpeakers() {
    Speakers().Write();
}

void ForgetRememberedSpeakersForTesting() {
    SpeakerStore& store = Speakers();
    store.names.clear();
    store.loaded = false;
}

int GetCharacterVoiceVolume(const char16_t* name, bool remember) {
    if (!name || !*name)
        return 0;
    if (name[0] == u'_')
        return 100;
    const int i = FindVoiceRow(name);
    if (remember)
        RememberedSpeakers()[i] = name;
    VoiceSetting& s = VoiceSettingAt(i);
    if (s.pending) {
        s.pending = 0;
        s.value = 100;
        // The no-row entry follows the "male" switch (its flags are 0) and has no stored value.
        const DWORD on = VoiceGroupSwitch(i);
        if (on == 0)
            s.value |= kVoiceGroupOff;
        if (i < VoiceRowCount())
            RegWriteDword((DWORD)s.value, kSection, kVoiceTable[i].valueName);
    }
    if (quillon::sound::se_level(quillon::sound::g_voice_level) == 0 || name[0] == u'*' ||
        (s.value & (kVoiceRowOff | kVoiceGroupOff)))
        return 0;
    return (int16_t)(s.value & 0xFFFF);
}

void ResetVoiceSettingsForTesting() {
    for (VoiceSetting& s : g_settings)
        s = VoiceSetting{};
    g_settingsRead = false;
    SpeakerStore& store = Speakers();
    store.names.clear();
    store.loaded = false;
}

int SetVoiceRowSettings(int controlId, int volume, bool enabled) {
    int walked = 0;
    for (int i = 0; i < VoiceRowCount(); ++i) {
        ++walked;
        if (kVoiceTable[i].controlId != controlId)
            continue;
        VoiceSetting& s = VoiceSettingAt(i);
        int32_t v = (s.value & ~0x3FFFF) | std::min(100, std::max(0, volume));
        if (!enabled)
            v |= kVoiceRowOff;
        if (VoiceGroupSwitch(i) == 0)
            v |= kVoiceGroupOff;
        s.value = v;
        s.pending = 0;
    }
    return walked;
}

} // namespace scenario
