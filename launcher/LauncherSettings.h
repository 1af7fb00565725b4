// Text settings of the launcher in section "main": the addresses of the maker's services, whose defaults lie
// on the reserved ".invalid" domain until an edition sets them.
#pragma once

#include <string>

namespace launcher {

// The support mail address ("SupportMailAddress").
std::u16string SupportMailAddress();
// The download page of the DirectX runtime ("DirectXDownloadPage").
std::u16string DirectXDownloadPage();

// A text value of section "main", or the default when it is absent, empty or not text.
std::u16string ReadTextSetting(const char16_t* name, const char16_t* fallback);

} // namespace launcher
