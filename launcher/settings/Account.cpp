#include "launcher/settings/Account.h"

#include "app/Settings.h"
#include "platform/win32/codepage.h"
#include "platform/win32/memory.h"
#include "qlib/Base64.h"
#include "qlib/LocalText.h"
#include "qlib/Zip.h"

#include <cstring>
#include <memory>
#include <string>

namespace launcher {

namespace {

// The text of a field of the account text ("name=" up to the next "&"), percent-decoded.
std::string Field(const std::string& text, const char* name, size_t* after) {
    const size_t at = text.find(name, *after);
    if (at == std::string::npos)
        return {};
    const size_t start = at + std::strlen(name);
    size_t end = text.find('&', start);
    if (end == std::string::npos)
        end = text.size();
    *after = end;
    std::unique_ptr<char[]> decoded(url_decode(text.substr(start, end - start).c_str()));
    return decoded ? std::string(decoded.get()) : std::string();
}

void SetNarrow(HWND page, int id, const std::string& text) {
    std::u16string wide(text.size(), u'\0');
    wide.resize((size_t)std::max(
        0, MultiByteToWideChar(CP_ACP, 0, text.c_str(), (int)text.size(), wide.data(), (int)wide.size())));
    SetDlgItemTextW(page, id, wide.c_str());
}

} // namespace

void FillAccountControls(HWND page) {
    CheckDlgButton(page, 1287, g_settings.connectNetwork ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, 1288, g_settings.autoUpdate ? BST_CHECKED : BST_UNCHECKED);
    for (int id : {1288, 1289, 1291, 1290, 1292, 1293, 1294})
        if (HWND c = GetDlgItem(page, id))
            EnableWindow(c, g_settings.connectNetwork ? TRUE : FALSE);
    if (!g_settings.userAccount.empty()) {
        DWORD size = 0;
        if (BYTE* text = ZipToByte(g_settings.userAccount.data(), g_settings.userAccount.size(), &size)) {
            std::string account((const char*)text, strnlen((const char*)text, size));
            size_t after = 0;
            if (account.find("username=") != std::string::npos) {
                SetNarrow(page, 1290, Field(account, "username=", &after));
                SetNarrow(page, 1292, Field(account, "password=", &after));
            }
            // The account text does not stay in memory.
            std::fill(account.begin(), account.end(), '\0');
            std::memset(text, 0, size);
            LocalFree(text);
        }
    }
    SetDlgItemTextW(page, 1294, INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_LOGIN_TEST));
}

} // namespace launcher
