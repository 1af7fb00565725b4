// The settings the program reads at start-up (section "main" unless noted), with their built-in defaults.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <vector>

struct GameSettings {
    // Crash guard and start-up.
    DWORD pauseInactive = 0;
    DWORD d3d9On12 = 0;
    DWORD language = 0;
    DWORD connectNetwork = 0;
    DWORD autoUpdate = 0;
    DWORD dwmComposition = 1;
    DWORD mipMap = 1;
    DWORD textureFilterMin = 1, textureFilterMag = 1;
    std::vector<BYTE> userAccount;
    // Message and scenario options.
    DWORD msgSkipUnseen = 0, msgSkipLowCancel = 0, textSpeed = 8, msgAutoInterval = 1000, msgAutoUnit = 60,
          msgAutoNoVoiceToSkip = 0, msgUseRuby = 1, msgAlreadyColor = 0, msgBtnAutoHide = 0, voiceSkip = 0,
          balloonEnable = 1, balloonTime = 500, hSceneSkip = 1, movieSkip = 0, evrMode2 = 0,
          limitDifferenceCG = 0, enableImageCache = 0, advEffectEnable = 1, voicePower = 0;
    // Message window colour (ARGB) and the same as hue, saturation, value and alpha.
    DWORD wndColor = 0x99FFFFFF;
    int32_t wndHsv[4] = {0, 0, 255, 153};
    bool wndHsvStored = false;
    // Sound percentages and mutes.
    int32_t masterVolume = 100, soundVolume = 95, musicVolume = 35, voiceVolume = 100, backVolume = 100;
    DWORD masterMute = 0, soundMute = 0, musicMute = 0, voiceMute = 0, backMute = 0;
    // Graphics.
    DWORD shadowEnable = 1, glareEnable = 1, bumpEnable = 1, reflectLevel = 1;
    // Interface.
    DWORD wheelEnable = 1; // mouse-wheel notches reach the scenes
    DWORD cursorAutoMove = 1, cursorSpeed = 4, cursorImage = 2, windowDisguiseType = 2,
          fullScreenDisguiseType = 2, captureFormat = 3;
    // Battle.
    DWORD btlSkipEnable = 0, btlTextVisible = 1, btlReopen = 1, btlExclamation = 1, btlSortMode = 2;
    // The message font: a stored LOGFONTW (92 bytes), empty when none is stored.
    std::vector<BYTE> messageFont;
    // Interface text size in pixels.
    int32_t interfaceTextSize = 25;
};
extern GameSettings g_settings;

// Reads every setting that exists (a missing value keeps its default) and applies the volume limits.
void ReadGameSettings(GameSettings& s);
// The hue, saturation, value and alpha of an ARGB colour.
void ArgbToHsv(DWORD argb, int32_t hsv[4]);
