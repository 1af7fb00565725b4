#include "launcher/InformationPage.h"

#include "app/Settings.h"
#include "launcher/DialogUtilities.h"
#include "launcher/online/InfoQuery.h"
#include "platform/win32/paths.h"
#include "platform/win32/wstring.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/VersionBlock.h"

namespace launcher {

namespace {

constexpr UINT kInformationPageDpiChanged = WM_USER + 25; // 1049
constexpr size_t kEscapedLimit = 2084;

// Percent-encodes UTF-8 bytes except the unreserved characters (and, for paths, "/").
std::string Escape(const std::string& text, bool path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~' || (path && c == '/');
        if (keep) {
            out += (char)c;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace

std::u16string InformationAddress() {
    if (g_settings.connectNetwork)
        return Utf8ToUtf16(InfoServerBase() + "?" + BuildInfoQuery(false, nullptr));
    const std::string file = HostPathFromGamePath(ResolveFileName(CreateFileName(3, u"index.html")).str());
    std::string address = "file://" + Escape(file, true) + "?" + BuildInfoQuery(false, nullptr);
    const WCHAR* title = GetAppTitle().c_str();
    const std::string escaped = Escape(Utf16ToUtf8(title ? title : u""), false);
    if (escaped.size() < kEscapedLimit)
        address += "&title=" + escaped;
    return Utf8ToUtf16(address);
}

INT_PTR CALLBACK InformationPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        ReparentSettingsPage(hwnd);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == 1299) {
            const std::u16string address = InformationAddress();
            ShellExecuteW(hwnd, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            return TRUE;
        }
        return FALSE;
    case kInformationPageDpiChanged:
        // The page zooms nothing: the browser outside keeps its own scale.
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace launcher
