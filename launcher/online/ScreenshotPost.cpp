#include "launcher/online/ScreenshotPost.h"

#include "app/DialogSupport.h"
#include "launcher/DialogTemplates.h"
#include "launcher/online/InfoQuery.h"
#include "qlib/LocalText.h"
#include "qlib/TextEncoding.h"
#include "qlib/log.h"
#include "platform/win32/codepage.h"
#include "qlib/string_cast.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace launcher {

namespace {

using INTERNATIONAL::system_text;

// The screenshot's path while the dialog is open.
std::string g_path;

// Server texts are in code page 932.
std::u16string ServerText(const char* text) {
    return TRANS_CODE::to_wide_work(932, text ? text : "");
}

void Box(HWND owner, const std::u16string& text, uint32_t caption, UINT icon) {
    MessageBoxW(owner, text.c_str(), system_text.get(caption), MB_OK | icon);
}

std::string Title(HWND dialog) {
    std::string title(4096, '\0');
    UINT n = GetDlgItemTextA(dialog, 1305, title.data(), (int)title.size());
    title.resize(n);
    return title;
}

void Send(HWND hwnd) {
    std::string title = Title(hwnd);
    if (title.empty()) {
        Box(hwnd, system_text.get(INTERNATIONAL::SYSTEM_POST_NO_TITLE),
            INTERNATIONAL::SYSTEM_TITLE_INFORMATION, MB_ICONINFORMATION);
        return;
    }
    const bool spoiler = IsDlgButtonChecked(hwnd, 1306) == BST_CHECKED;
    // The title as typed (the thread's code page), the spoiler line and the question.
    std::u16string question(title.size(), u'\0');
    question.resize((size_t)std::max(0, MultiByteToWideChar(CP_ACP, 0, title.c_str(), (int)title.size(),
                                                            question.data(), (int)question.size())));
    question += u"\r\n";
    question +=
        system_text.get(spoiler ? INTERNATIONAL::SYSTEM_POST_SPOILER : INTERNATIONAL::SYSTEM_POST_NO_SPOILER);
    question += u"\r\n";
    question += system_text.get(INTERNATIONAL::SYSTEM_POST_CONFIRM);
    if (MessageBoxW(hwnd, question.c_str(), system_text.get(INTERNATIONAL::SYSTEM_TITLE_QUESTION),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    EnableWindow(GetDlgItem(hwnd, 1304), FALSE);
    EnableWindow(GetDlgItem(hwnd, 1305), FALSE);
    SetDlgItemTextW(hwnd, 1303, system_text.get(INTERNATIONAL::SYSTEM_POST_UPLOADING));
    PostForm form;
    form.texts.push_back({"comment", Title(hwnd)});
    form.texts.push_back({"secret", spoiler ? "1" : "0"});
    form.files.push_back({"ss", g_path.c_str(), 0});
    char answer[kAnswerSize] = {};
    if (!UploadToServer(form, answer, nullptr)) {
        EndDialog(hwnd, 0);
        Box(hwnd, system_text.get(INTERNATIONAL::SYSTEM_CONNECTION_FAILED), INTERNATIONAL::SYSTEM_TITLE_ERROR,
            0);
        return;
    }
    int code = 0;
    std::string message;
    EndDialog(hwnd, 0);
    if (!ParseUploadAnswer(answer, &code, &message)) {
        Box(hwnd, u"Error", INTERNATIONAL::SYSTEM_TITLE_ERROR, 0);
    } else if (code == 100) {
        Box(hwnd, ServerText(message.c_str()), INTERNATIONAL::SYSTEM_TITLE_INFORMATION, 0);
    } else if (code >= 0 && code < 100) {
        Box(hwnd, system_text.get(INTERNATIONAL::SYSTEM_CONNECTION_FAILED), INTERNATIONAL::SYSTEM_TITLE_ERROR,
            0);
    } else {
        Box(hwnd, ServerText(message.c_str()), INTERNATIONAL::SYSTEM_TITLE_ERROR, 0);
    }
}

} // namespace

bool PostingRulesValid(const char* answer) {
    return answer && answer[0] == '*';
}

bool ParseUploadAnswer(const char* answer, int* code, std::string* message) {
    const std::string text = answer ? answer : "";
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return false;
    const size_t end = text.find(' ', start);
    if (code)
        *code = std::atoi(text.substr(start, end - start).c_str());
    if (message) {
        message->clear();
        if (end != std::string::npos) {
            const size_t from = end + 1;
            const size_t stop = text.find_first_of("\r\n", from);
            *message = text.substr(from, stop == std::string::npos ? std::string::npos : stop - from);
        }
    }
    return true;
}

INT_PTR CALLBACK ScreenshotPostDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        g_path = lParam ? reinterpret_cast<const char*>(lParam) : "";
        char answer[kAnswerSize] = {};
        if (!RequestServerPage("../ss_regulation.php", nullptr, answer, nullptr)) {
            EndDialog(hwnd, 0);
            Box(hwnd, system_text.get(INTERNATIONAL::SYSTEM_CONNECTION_FAILED),
                INTERNATIONAL::SYSTEM_TITLE_ERROR, 0);
            return TRUE;
        }
        if (!PostingRulesValid(answer)) {
            EndDialog(hwnd, 0);
            Box(hwnd, ServerText(answer), INTERNATIONAL::SYSTEM_TITLE_ERROR, 0);
            return TRUE;
        }
        SetDlgItemTextW(hwnd, 1303, ServerText(answer).c_str());
        SendDlgItemMessageW(hwnd, 1305, EM_LIMITTEXT, 140, 0);
        SetFocus(GetDlgItem(hwnd, 1305));
        RegisterDialogRefreshTimer(hwnd, DialogRefreshTimerProc);
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 1433:
        case IDOK:
            Send(hwnd);
            return TRUE;
        case IDCANCEL:
            EndDialog(hwnd, 0);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DESTROY:
        UnregisterDialogRefreshTimer(hwnd);
        g_path.clear();
        return FALSE;
    default:
        return FALSE;
    }
}

void OpenScreenshotPost(HWND owner, const char16_t* path) {
    RegisterLauncherTemplates();
    const std::string narrow = NarrowFromWide(path);
    if (DialogBoxParamW(nullptr, CurrentTemplateName(kScreenshotPostDialog), owner, ScreenshotPostDialog,
                        (LPARAM)narrow.c_str()) == -1)
        quillon::log_print("The screenshot posting dialog could not be shown (no display).");
}

} // namespace launcher
