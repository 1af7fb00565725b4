#include "launcher/SafetyDialog.h"

#include "app/DialogSupport.h"
#include "launcher/DialogTemplates.h"
#include "launcher/LauncherSettings.h"
#include "platform/win32/memory.h"
#include "platform/win32/wstring.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"
#include "qlib/VersionBlock.h"
#include "qlib/log.h"

#include <cstring>
#include <string>
#include <vector>

namespace launcher {

namespace {

// The whole file as raw bytes; empty when it is missing.
std::vector<BYTE> ReadWhole(LPCWSTR path) {
    DWORD size = 0;
    BYTE* block = path && *path ? LoadFile(path, &size) : nullptr;
    std::vector<BYTE> bytes;
    if (block) {
        bytes.assign(block, block + size);
        LocalFree(block);
    }
    return bytes;
}

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Percent-encodes UTF-8 bytes; `keep` lists further characters that stay as they are.
std::string SafetyDialogEncode(const std::string& bytes, const char* keep) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (Unreserved(c) || (c >= 0x21 && c < 0x7F && std::strchr(keep, c))) {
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

std::u16string SupportMailLink() {
    using INTERNATIONAL::system_text;
    const std::string address = SafetyDialogEncode(Utf16ToUtf8(SupportMailAddress()), "@!$'*+=");
    std::u16string subject = GetAppTitle().c_str() ? GetAppTitle().c_str() : u"";
    subject += system_text.get(INTERNATIONAL::SYSTEM_SUPPORT_MAIL_SUBJECT);
    // The body is stored escaped already: its escapes and the characters a query may hold stay.
    const std::string body = SafetyDialogEncode(
        Utf16ToUtf8(system_text.get(INTERNATIONAL::SYSTEM_SUPPORT_MAIL_BODY)), "%!$'()*+,;:@/?=");
    return Utf8ToUtf16("mailto:" + address + "?subject=" + SafetyDialogEncode(Utf16ToUtf8(subject), "") +
                       "&body=" + body);
}

void SendSupportMail(HWND owner) {
    // The log's bytes, then those of "support.txt", then one zero character, as one text.
    std::vector<BYTE> log = ReadWhole(GetLogFileName());
    std::vector<BYTE> support = ReadWhole(CreateFileName(3, u"support.txt"));
    std::vector<char16_t> report((log.size() + support.size() + 2 + 1) / 2 + 1, u'\0');
    std::memcpy(report.data(), log.data(), log.size());
    std::memcpy(reinterpret_cast<BYTE*>(report.data()) + log.size(), support.data(), support.size());
    if (!SetClipboardTextW(report.data()))
        quillon::log_print("The support report could not be put on the clipboard.");
    const std::u16string link = SupportMailLink();
    ShellExecuteW(owner, nullptr, link.c_str(), nullptr, nullptr, 10 /* SW_SHOWDEFAULT */);
}

INT_PTR CALLBACK SafetyDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, (LPARAM)LoadIconW(nullptr, MAKEINTRESOURCEW(100)));
        SetWindowTextW(hwnd, GetAppTitle().c_str());
        DWORD size = 0;
        if (BYTE* notes = LoadFile(CreateFileName(3, u"emergency.txt"), &size)) {
            std::u16string text(reinterpret_cast<const char16_t*>(notes), size / 2);
            SetDlgItemTextW(hwnd, 1267, text.c_str());
            LocalFree(notes);
        }
        ShowWindow(GetDlgItem(hwnd, 41028), SW_HIDE);
        RegisterDialogRefreshTimer(hwnd, DialogRefreshTimerProc);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 1430:
        case IDOK:
            RegWriteDword(0, u"main", u"SafetyQuit");
            EndDialog(hwnd, 1);
            return TRUE;
        case 1431:
        case IDCANCEL:
            EndDialog(hwnd, 2);
            return TRUE;
        case 1266:
            SendSupportMail(hwnd);
            return TRUE;
        case 41028:
            ShellExecuteW(hwnd, nullptr, ResolveFileName(CreateFileName(3, u"manual.pdf")).path(), nullptr,
                          nullptr, SW_SHOWNORMAL);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DESTROY:
        UnregisterDialogRefreshTimer(hwnd);
        return FALSE;
    default:
        return FALSE;
    }
}

int ShowSafetyDialog() {
    RegisterLauncherTemplates();
    INT_PTR r = DialogBoxParamW(nullptr, CurrentTemplateName(kSafetyDialog), nullptr, SafetyDialog, 0);
    if (r == -1)
        quillon::log_print("The safety dialog could not be shown (no display); the game starts.");
    return (int)r;
}

} // namespace launcher
