#include "launcher/settings/SoundPage.h"

#include "app/DirectSound.h"
#include "app/Music.h"
#include "app/Settings.h"
#include "app/Volume.h"
#include "launcher/DialogUtilities.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace launcher {

namespace {

using INTERNATIONAL::system_text;
using notify_t = volume_t::notify_t;

constexpr int kSoundFolder = 8, kVoiceFolder = 10;
constexpr int kSoundPageCtrlVolume = 0x80;
constexpr float kDefaultBoostGain = 2.0f;

int g_backVoiceArchive = -1; // -1 not asked yet

bool BackVoiceArchiveExists() {
    if (g_backVoiceArchive < 0) {
        LPCWSTR path = CreateFileName(0, u"backvoice.pak");
        g_backVoiceArchive = path && *path && FileExists(path) ? 1 : 0;
    }
    return g_backVoiceArchive == 1;
}

VolumeSettings RunningVolumes() {
    VolumeSettings v;
    v.master = g_settings.masterVolume;
    v.music = g_settings.musicVolume;
    v.sound = g_settings.soundVolume;
    v.voice = g_settings.voiceVolume;
    v.back = g_settings.backVolume;
    v.masterMute = g_settings.masterMute;
    v.musicMute = g_settings.musicMute;
    v.soundMute = g_settings.soundMute;
    v.voiceMute = g_settings.voiceMute;
    v.backMute = g_settings.backMute;
    return v;
}

// The five rows, the eleven values and their defaults.
struct Rows {
    volume_t master;
    volume_t music;
    se_volume_t sound;
    se_volume_t voice;
    se_volume_t back;
    volume_t* all[5] = {&master, &music, &sound, &voice, &back};
    volume_t* others[4] = {&music, &sound, &voice, &back};
    Rows();
};

Rows& TheRows();

// The notify function of the sound-effect, voice and background-voice rows.
volume_t::notify_function ChannelNotify(int32_t* value, DWORD* muted, int32_t defaultValue) {
    return [value, muted, defaultValue](notify_t what) -> long {
        switch (what) {
        case notify_t::changed:
            ApplyRunningVolumes();
            return 0;
        case notify_t::reset:
            *value = defaultValue;
            *muted = 0;
            return 0;
        case notify_t::query_disabled:
            return g_settings.masterMute || *muted ? 1 : 0;
        default:
            return 0;
        }
    };
}

Rows::Rows()
    : master(1232, 1233, 1231, 1234, &g_settings.masterVolume, &g_settings.masterMute,
             [](notify_t what) -> long {
                 switch (what) {
                 case notify_t::changed:
                     for (volume_t* row : TheRows().others)
                         row->send(notify_t::changed);
                     return 0;
                 case notify_t::mute_changed:
                     for (volume_t* row : TheRows().others)
                         row->update_mute();
                     return 0;
                 case notify_t::reset:
                     g_settings.masterVolume = 100;
                     g_settings.masterMute = 0;
                     return 0;
                 case notify_t::query_disabled:
                     return g_settings.masterMute ? 1 : 0;
                 default:
                     return 0;
                 }
             }),
      music(1236, 1237, 1235, 1238, &g_settings.musicVolume, &g_settings.musicMute,
            [](notify_t what) -> long {
                switch (what) {
                case notify_t::changed:
                    ApplyRunningVolumes();
                    if (g_Music.hwnd)
                        SendMessageW(g_Music.hwnd, WM_MUSIC_VOLUME, (WPARAM)quillon::sound::g_music_level, 0);
                    return 0;
                case notify_t::reset:
                    g_settings.musicVolume = 35;
                    g_settings.musicMute = 0;
                    return 0;
                case notify_t::query_disabled:
                    return g_settings.masterMute || g_settings.musicMute ? 1 : 0;
                default:
                    return 0;
                }
            }),
      sound(1240, 1241, 1239, 1242, &g_settings.soundVolume, &g_settings.soundMute,
            ChannelNotify(&g_settings.soundVolume, &g_settings.soundMute, 95), 1, u"se076",
            &quillon::sound::g_sound_level),
      voice(1244, 1245, 1243, 1246, &g_settings.voiceVolume, &g_settings.voiceMute,
            ChannelNotify(&g_settings.voiceVolume, &g_settings.voiceMute, 100), 2, u"Sy20040",
            &quillon::sound::g_voice_level, &g_settings.voicePower, &quillon::sound::g_voice_power_gain),
      // The background voice has no sample of its own: dragging its slider retunes the playing voices only.
      back(1252, 1254, 1250, 1256, &g_settings.backVolume, &g_settings.backMute,
           ChannelNotify(&g_settings.backVolume, &g_settings.backMute, 100), 2, u"",
           &quillon::sound::g_back_voice_level) {}

Rows& TheRows() {
    static Rows rows;
    return rows;
}

constexpr struct {
    const char16_t* name;
    DWORD fallback;
} kValues[] = {
    {u"MasterVolume", 100}, {u"SoundVolume", 95}, {u"MusicVolume", 35}, {u"VoiceVolume", 100},
    {u"BackVolume", 100},   {u"MasterMute", 0},   {u"SoundMute", 0},    {u"MusicMute", 0},
    {u"VoiceMute", 0},      {u"BackMute", 0},     {u"VoicePower", 0},
};

DWORD RunningValue(size_t index) {
    const GameSettings& s = g_settings;
    const DWORD values[] = {
        (DWORD)s.masterVolume, (DWORD)s.soundVolume, (DWORD)s.musicVolume, (DWORD)s.voiceVolume,
        (DWORD)s.backVolume,   s.masterMute,         s.soundMute,          s.musicMute,
        s.voiceMute,           s.backMute,           s.voicePower};
    return values[index];
}

constexpr struct {
    int control;
    uint32_t text;
} kSoundPageHints[] = {
    {1232, 184}, {1233, 184}, {1236, 42},  {1237, 42},  {1240, 43},  {1241, 43},
    {1244, 44},  {1245, 44},  {1252, 234}, {1254, 234}, {1231, 185}, {1235, 186},
    {1239, 187}, {1243, 188}, {1250, 189}, {1247, 49},  {1248, 198}, {2, 14},
};

// Moves a control down by some pixels.
void MoveDown(HWND page, int id, int pixels) {
    HWND c = GetDlgItem(page, id);
    RECT r{};
    if (!c || !GetWindowRect(c, &r))
        return;
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(c, nullptr, r.left, r.top + pixels, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Without the background-voice archive its row goes and the rows above spread into its room.
void HideBackVoiceRow(HWND page) {
    MoveDown(page, 1386, 8);
    for (int id : {1385, 1235, 1236, 1237, 1238})
        MoveDown(page, id, 16);
    for (int id : {1384, 1239, 1240, 1241, 1242})
        MoveDown(page, id, 32);
    for (int id : {1383, 1243, 1244, 1245, 1246})
        MoveDown(page, id, 48);
    for (int id : {1382, 1250, 1252, 1254, 1256})
        if (HWND c = GetDlgItem(page, id))
            ShowWindow(c, SW_HIDE);
}

void BoostClicked(HWND page) {
    const bool on = IsDlgButtonChecked(page, 1247) == BST_CHECKED;
    g_settings.voicePower = on ? 1 : 0;
    quillon::sound::g_voice_power = on;
    if (g_pDirectSound) {
        LPCWSTR path = CreateFileName(kVoiceFolder, u"Sy20040");
        if (path && *path)
            DirectSound::PlayWave(quillon::sound::g_voice_level - 10000, path, kSoundPageCtrlVolume,
                                  on ? quillon::sound::g_voice_power_gain : 1.0f);
    }
}

void SoundPageResetPage(HWND page) {
    if (MessageBoxW(page, system_text.get(INTERNATIONAL::SYSTEM_RESET_PAGE),
                    system_text.get(INTERNATIONAL::SYSTEM_TITLE_QUESTION),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    for (volume_t* row : TheRows().all)
        row->reset();
    g_settings.voicePower = 0;
    quillon::sound::g_voice_power = false;
    quillon::sound::g_voice_power_gain = kDefaultBoostGain;
    if (HWND boost = GetDlgItem(page, 1247))
        if (IsWindowEnabled(boost))
            CheckDlgButton(page, 1247, BST_UNCHECKED);
    for (const auto& v : kValues)
        RegEraseValue(u"main", v.name);
}

} // namespace

VolumeSamplePlayer::VolumeSamplePlayer(int kind, std::u16string name, const int32_t* level,
                                       const DWORD* boost, const float* boostGain)
    : kind_(kind), name_(std::move(name)), level_(level), boost_(boost), boostGain_(boostGain) {}

VolumeSamplePlayer::~VolumeSamplePlayer() {
    if (sound_ && g_pDirectSound)
        sound_->Release();
}

bool VolumeSamplePlayer::Play() {
    const float gain = boost_ && boostGain_ && *boost_ ? *boostGain_ : 1.0f;
    if (sound_ && gain != loadedGain_) {
        sound_->Release();
        sound_ = nullptr;
    }
    if (!sound_ && g_pDirectSound && !name_.empty()) {
        LPCWSTR path = CreateFileName(kind_ == 2 ? kVoiceFolder : kSoundFolder, name_.c_str());
        DSSound* sound = nullptr;
        if (path && *path &&
            SUCCEEDED(DirectSound::CreateWaveBuffer(path, &sound, kSoundPageCtrlVolume, 0, gain)) && sound) {
            sound_ = sound;
            loadedGain_ = gain;
            sound_->kind = kind_;
            sound_->levelPercent = 100;
            if (sound_->buffer)
                sound_->buffer->Play(0, 0, loop_ ? DSBPLAY_LOOPING : 0);
        }
    } else if (sound_ && !loop_ && sound_->buffer) {
        sound_->buffer->SetCurrentPosition(0);
        sound_->buffer->Play(0, 0, 0);
    }
    playing_ = sound_ != nullptr;
    UpdateVolume();
    return playing_;
}

void VolumeSamplePlayer::Stop() {
    if (sound_ && g_pDirectSound)
        sound_->Release();
    sound_ = nullptr;
    playing_ = false;
    UpdateVolume();
}

void VolumeSamplePlayer::UpdateVolume() {
    if (!g_pDirectSound)
        return;
    auto tune = [this](DSSound* s) {
        int volume = *level_ - 10000;
        if (s->levelPercent < 100)
            volume = quillon::sound::scale_volume(volume, std::max(0, s->levelPercent) / 100.0);
        if (volume != s->volume)
            s->SetVolume(volume);
    };
    if (!allOfKind_) {
        if (sound_)
            tune(sound_);
        return;
    }
    CriticalSectionLock lock(SoundLock());
    for (DSSound* s : g_pDirectSound->sounds)
        if (s->kind == kind_)
            tune(s);
}

volume_t::volume_t(int slider, int field, int mute, int percent, int32_t* value, DWORD* muted,
                   notify_function notify)
    : ids_{slider, field, mute, percent}, value_(value), muted_(muted), notify_(std::move(notify)) {}

void volume_t::attach(HWND page) {
    page_ = page;
    for (int i = 0; i < 4; ++i)
        windows_[i] = GetDlgItem(page, ids_[i]);
    SendMessageW(windows_[0], TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageW(windows_[0], TBM_SETTICFREQ, 1000, 0);
    SendMessageW(windows_[1], EM_LIMITTEXT, 5, 0);
    update_value();
    update_mute();
    send(notify_t::init);
}

bool volume_t::on_scroll(HWND slider, int code) {
    if (!slider || slider != windows_[0])
        return false;
    const int position = std::clamp((int)SendMessageW(slider, TBM_GETPOS, 0, 0), 0, 100);
    if (position != *value_) {
        *value_ = position;
        send(notify_t::changed);
    }
    update_value();
    if (code == TB_THUMBTRACK)
        start_sample();
    else if (code == TB_THUMBPOSITION)
        stop_sample();
    return true;
}

bool volume_t::on_command(int id, int code) {
    if (id == ids_[1] && code == EN_CHANGE) {
        WCHAR text[16] = {};
        GetWindowTextW(windows_[1], text, 16);
        char digits[16] = {};
        int n = 0;
        for (const WCHAR* p = text; *p && n < 15; ++p) {
            if (*p < u'0' || *p > u'9') {
                n = 0;
                break;
            }
            digits[n++] = (char)*p;
        }
        if (n > 0) {
            const int number = (int)std::min(std::strtoul(digits, nullptr, 10), 100ul);
            if (number != *value_) {
                *value_ = number;
                send(notify_t::changed);
            }
        }
        update_value();
        return true;
    }
    if (id == ids_[2] && code == BN_CLICKED) {
        *muted_ = IsDlgButtonChecked(page_, ids_[2]) == BST_CHECKED ? 1 : 0;
        send(notify_t::changed);
        send(notify_t::mute_changed);
        update_mute();
        return true;
    }
    return false;
}

void volume_t::reset() {
    stop_sample();
    send(notify_t::reset);
    send(notify_t::changed);
    send(notify_t::mute_changed);
    update_value();
    update_mute();
}

void volume_t::update_value() {
    if (windows_[0] && (int)SendMessageW(windows_[0], TBM_GETPOS, 0, 0) != *value_)
        SendMessageW(windows_[0], TBM_SETPOS, TRUE, *value_);
    if (windows_[1]) {
        WCHAR text[16] = {};
        GetWindowTextW(windows_[1], text, 16);
        const std::string digits = std::to_string(*value_);
        const std::u16string wanted(digits.begin(), digits.end());
        if (wanted != text)
            SetWindowTextW(windows_[1], wanted.c_str());
    }
    refresh_sample();
}

void volume_t::update_mute() {
    const bool checked = IsDlgButtonChecked(page_, ids_[2]) == BST_CHECKED;
    if (checked != (*muted_ != 0))
        CheckDlgButton(page_, ids_[2], *muted_ ? BST_CHECKED : BST_UNCHECKED);
    const BOOL enable = send(notify_t::query_disabled) == 0 ? TRUE : FALSE;
    for (int i : {0, 1, 3})
        if (windows_[i])
            EnableWindow(windows_[i], enable);
    refresh_sample();
}

void ApplyRunningVolumes() {
    ApplyVolumeSettings(RunningVolumes());
}

void ForgetBackVoiceArchiveForTesting() {
    g_backVoiceArchive = -1;
}

INT_PTR CALLBACK SoundSettingsPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Rows& rows = TheRows();
    switch (msg) {
    case WM_INITDIALOG:
        ReparentSettingsPage(hwnd);
        for (volume_t* row : {(volume_t*)&rows.back, (volume_t*)&rows.voice, (volume_t*)&rows.sound,
                              &rows.music, &rows.master})
            row->attach(hwnd);
        CheckDlgButton(hwnd, 1247, g_settings.voicePower ? BST_CHECKED : BST_UNCHECKED);
        if (!BackVoiceArchiveExists())
            HideBackVoiceRow(hwnd);
        for (const auto& hint : kSoundPageHints)
            if (HWND c = GetDlgItem(hwnd, hint.control))
                AttachHintText(c, system_text.get(hint.text));
        return TRUE;
    case WM_HSCROLL:
        for (volume_t* row : rows.all)
            if (row->on_scroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam)))
                return TRUE;
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        for (volume_t* row : rows.all)
            if (row->on_command(id, code))
                return TRUE;
        if (id == 1247 && code == BN_CLICKED) {
            BoostClicked(hwnd);
            return TRUE;
        }
        if (id == 1248 && code == BN_CLICKED) {
            SoundPageResetPage(hwnd);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY:
        for (volume_t* row : {(volume_t*)&rows.back, (volume_t*)&rows.voice, (volume_t*)&rows.sound,
                              &rows.music, &rows.master})
            row->stop_sample();
        for (size_t i = 0; i < std::size(kValues); ++i)
            RegWriteDwordIfChanged(RunningValue(i), kValues[i].fallback, u"main", kValues[i].name);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace launcher
