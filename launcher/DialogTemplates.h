// The launcher's dialog templates and their resource ids per language (index 0 English, 1 Japanese, 2
// Simplified Chinese, 3 Traditional Chinese), and the template id of the current language.
#pragma once

#include "platform/win32/windef.h"

namespace launcher {

using TemplateIds = WORD[4];

inline constexpr TemplateIds kVersionDialog = {155, 128, 182, 209};
inline constexpr TemplateIds kModeFailedDialog = {157, 130, 184, 211};
inline constexpr TemplateIds kDirectXDialog = {159, 132, 186, 213};
inline constexpr TemplateIds kSafetyDialog = {161, 134, 188, 215};
inline constexpr TemplateIds kScreenshotPostDialog = {169, 142, 196, 223};
inline constexpr TemplateIds kLauncherDialog = {171, 144, 198, 225};
inline constexpr TemplateIds kInformationPage = {172, 145, 199, 226};
inline constexpr TemplateIds kSettingsPage = {173, 146, 200, 227};
inline constexpr TemplateIds kDownloadDialog = {174, 147, 201, 228};
inline constexpr TemplateIds kLanguageDialog = {236, 235, 237, 238};

// Registers every template of the launcher with the dialog layer (once; later calls do nothing).
void RegisterLauncherTemplates();

// The id of a dialog in the current language of the localisation information.
WORD CurrentTemplate(const TemplateIds& ids);
// MAKEINTRESOURCEW of it.
const char16_t* CurrentTemplateName(const TemplateIds& ids);

} // namespace launcher
