#include "launcher/LauncherSettings.h"

#include "qlib/RegistrySettings.h"

#include <vector>

namespace launcher {

std::u16string ReadTextSetting(const char16_t* name, const char16_t* fallback) {
    std::vector<char16_t> buffer(2048, u'\0');
    DWORD got = 0;
    if (!RegReadValue(u"main", name, buffer.data(), (DWORD)(buffer.size() * sizeof(char16_t) - 2), &got) ||
        got < 2)
        return fallback;
    std::u16string text(buffer.data(), got / sizeof(char16_t));
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text.empty() ? std::u16string(fallback) : text;
}

std::u16string SupportMailAddress() {
    return ReadTextSetting(u"SupportMailAddress", u"support@velmorra.invalid");
}

std::u16string DirectXDownloadPage() {
    return ReadTextSetting(u"DirectXDownloadPage", u"https://directx.velmorra.invalid/runtime/");
}

} // namespace launcher
