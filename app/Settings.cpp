#include "app/Settings.h"

#include "qlib/RegistrySettings.h"

#include <algorithm>

GameSettings g_settings;

namespace {

template <class T> void Read(const char16_t* name, T& value) {
    T v = value;
    if (RegReadValue(u"main", name, &v, sizeof v))
        value = v;
}

} // namespace

void ArgbToHsv(DWORD argb, int32_t hsv[4]) {
    int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    int h = 0, s = 0;
    if (mx != mn) {
        int d = mx - mn;
        if (r == mx)
            h = (g - b) * 60 / d;
        else if (g == mx)
            h = (b - r) * 60 / d + 120;
        else
            h = (r - g) * 60 / d + 240;
        if (h < 0)
            h += 360;
        s = d * 255 / mx;
    }
    hsv[0] = h;
    hsv[1] = s;
    hsv[2] = mx;
    hsv[3] = (int32_t)(argb >> 24);
}

void ReadGameSettings(GameSettings& s) {
    Read(u"MsgSkipUnseen", s.msgSkipUnseen);
    Read(u"MsgSkipLowCancel", s.msgSkipLowCancel);
    Read(u"TextSpeed", s.textSpeed);
    Read(u"MsgAutoInterval", s.msgAutoInterval);
    Read(u"MsgAutoUnit", s.msgAutoUnit);
    Read(u"MsgAutoNoVoiceToSkip", s.msgAutoNoVoiceToSkip);
    Read(u"MsgUseRuby", s.msgUseRuby);
    Read(u"MsgAlreadyColor", s.msgAlreadyColor);
    Read(u"MsgBtnAutoHide", s.msgBtnAutoHide);
    Read(u"VoiceSkip", s.voiceSkip);
    Read(u"BalloonEnable", s.balloonEnable);
    Read(u"BalloonTime", s.balloonTime);
    Read(u"HSceneSkip", s.hSceneSkip);
    Read(u"MovieSkip", s.movieSkip);
    Read(u"EvrMode2", s.evrMode2);
    Read(u"LimitDifferenceCG", s.limitDifferenceCG);
    Read(u"EnableImageCache", s.enableImageCache);
    Read(u"AdvEffectEnable", s.advEffectEnable);
    Read(u"VoicePower", s.voicePower);

    // The message window colour: a valid 16-byte "WndColorHSV", else "WndColor" converted.
    int32_t hsv[4];
    DWORD size = 0;
    s.wndHsvStored = RegReadValue(u"main", u"WndColorHSV", hsv, sizeof hsv, &size) && size == sizeof hsv;
    if (s.wndHsvStored) {
        std::copy(hsv, hsv + 4, s.wndHsv);
    } else {
        DWORD color = 0x99FFFFFF;
        Read(u"WndColor", color);
        ArgbToHsv(color, s.wndHsv);
    }
    Read(u"WndColor", s.wndColor);
    {
        BYTE font[sizeof(LOGFONTW) + 4];
        DWORD got = 0;
        s.messageFont.clear();
        if (RegReadValue(u"main", u"MessageFont", font, sizeof font, &got) && got == sizeof(LOGFONTW))
            s.messageFont.assign(font, font + got);
    }

    Read(u"MasterVolume", s.masterVolume);
    Read(u"SoundVolume", s.soundVolume);
    Read(u"MusicVolume", s.musicVolume);
    Read(u"VoiceVolume", s.voiceVolume);
    Read(u"BackVolume", s.backVolume);
    if (s.soundVolume > 100)
        s.soundVolume = 95;
    if (s.musicVolume > 100)
        s.musicVolume = 35;
    if (s.voiceVolume > 100)
        s.voiceVolume = 100;
    if (s.backVolume > 100)
        s.backVolume = 100;
    Read(u"MasterMute", s.masterMute);
    Read(u"SoundMute", s.soundMute);
    Read(u"MusicMute", s.musicMute);
    Read(u"VoiceMute", s.voiceMute);
    Read(u"BackMute", s.backMute);

    Read(u"ShadowEnable", s.shadowEnable);
    Read(u"GlareEnable", s.glareEnable);
    Read(u"BumpEnable", s.bumpEnable);
    Read(u"ReflectLevel", s.reflectLevel);

    Read(u"WheelEnable", s.wheelEnable);
    Read(u"CursorAutoMove", s.cursorAutoMove);
    Read(u"CursorSpeed", s.cursorSpeed);
    Read(u"CursorImage", s.cursorImage);
    Read(u"WindowDisguiseType", s.windowDisguiseType);
    Read(u"FullScreenDisguiseType", s.fullScreenDisguiseType);
    Read(u"CaptureFormat", s.captureFormat);

    Read(u"BtlSkipEnable", s.btlSkipEnable);
    Read(u"BtlTextVisible", s.btlTextVisible);
    Read(u"BtlReopen", s.btlReopen);
    Read(u"BtlExclamation", s.btlExclamation);
    Read(u"BtlSortMode", s.btlSortMode);

    Read(u"PauseInactive", s.pauseInactive);
    Read(u"MipMap", s.mipMap);
    Read(u"DwmComposition", s.dwmComposition);
}
