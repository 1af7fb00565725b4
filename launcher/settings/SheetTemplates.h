// The settings sheet's dialog templates and their resource ids per language (index 0 English, 1 Japanese,
// 2 Simplified Chinese, 3 Traditional Chinese): the sheet, its five pages and the voice volume dialog.
#pragma once

#include "launcher/DialogTemplates.h"

namespace launcher {

inline constexpr TemplateIds kSettingsSheet = {158, 131, 185, 212};
inline constexpr TemplateIds kSoundPage = {170, 143, 197, 224};
inline constexpr TemplateIds kMessagePage = {164, 137, 191, 218};
inline constexpr TemplateIds kVoicePage = {175, 148, 202, 229};
inline constexpr TemplateIds kOtherPage = {160, 133, 187, 214};
inline constexpr TemplateIds kEnvironmentPage = {162, 135, 189, 216};
inline constexpr TemplateIds kVoiceVolumeDialog = {176, 149, 203, 230};

// Registers the sheet's templates with the dialog layer (once; later calls do nothing).
void RegisterSheetTemplates();

} // namespace launcher
