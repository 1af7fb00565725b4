#include "launcher/online/UpdateCheck.h"

#include "launcher/DialogTemplates.h"
#include "launcher/online/InfoQuery.h"
#include "platform/win32/files.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/paths.h"
#include "platform/win32/time.h"
#include "platform/win32/wstring.h"
#include "qlib/FileName.h"
#include "qlib/HResult.h"
#include "qlib/LocalText.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/TextEncoding.h"
#include "qlib/log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace launcher {

namespace {

using INTERNATIONAL::format_local;
using INTERNATIONAL::system_text;

constexpr const char* kKeys[6] = {"name", "major", "minor", "revision", "file", "exec"};
constexpr UINT kProgressMessage =
    WM_APP + 1; // wParam: progress x 10, or -1 without a total; lParam: new line
constexpr UINT kFailedMessage = WM_APP + 2;

// The update entries: filled by a check, read and finally emptied by the download worker.
std::mutex g_entriesLock;
std::vector<UpdateEntry> g_entries;

DWORD (*g_clock)() = nullptr;
DWORD Now() {
    return g_clock ? g_clock() : timeGetTime();
}

// What the progress dialog and its worker share; the worker reaches the dialog only through posts.
struct DownloadState {
    HWND dialog = nullptr;
    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::u16string line, error;
    std::thread worker;
};

std::u16string UpdateCheckWide(const std::string& text) {
    return Utf8ToUtf16(text);
}

// The box after a complete download: the files stay where they are; the player may open their folder.
const char16_t* DownloadedText() {
    switch (INTERNATIONAL::LocalizeInfoEx::instance().ui_kind) {
    case 1:
        return u"アップデートのファイルを次のフォルダに保存しました。\n%s\n\nフォルダを開きますか？";
    case 2:
        return u"更新文件已保存到以下文件夹：\n%s\n\n要打开该文件夹吗？";
    case 3:
        return u"更新檔案已儲存到以下資料夾：\n%s\n\n要開啟該資料夾嗎？";
    default:
        return u"The update's files were saved in this folder:\n%s\n\nOpen the folder?";
    }
}

void Fail(DownloadState* s, uint32_t textId, const std::u16string& subject) {
    {
        std::lock_guard<std::mutex> lk(s->lock);
        s->error = format_local(system_text.get(textId), {std::u16string_view(subject)});
    }
    PostMessageW(s->dialog, kFailedMessage, 0, 0);
}

void DownloadWorker(DownloadState* s) {
    std::vector<std::string> urls;
    {
        std::lock_guard<std::mutex> lk(g_entriesLock);
        for (const UpdateEntry& e : g_entries)
            if (e.key == 4)
                urls.push_back(e.value);
    }
    HttpClient client;
    struct Item {
        std::string url;
        uint64_t size;
    };
    std::vector<Item> list;
    uint64_t total = 0;
    bool ended = false; // the dialog has been told how the download ends
    for (const std::string& url : urls) {
        char length[128] = {};
        DWORD size = sizeof length;
        if (!client.Get(url.c_str()) ||
            !HttpQueryInfoA(client.request(), HTTP_QUERY_CONTENT_LENGTH, length, &size, nullptr)) {
            quillon::log_print("Connect failed(%d) : %s", (int)GetLastError(), url.c_str());
            // Without every size the download cannot go on: it ends as failed.
            PostMessageW(s->dialog, WM_COMMAND, 3, 0);
            ended = true;
            break;
        }
        const uint64_t bytes = std::strtoull(length, nullptr, 10);
        total += bytes;
        list.push_back({url, bytes});
        client.CloseRequest();
    }
    const std::u16string folder = UpdateFolder();
    uint64_t done = 0;
    std::vector<char> buffer;
    DWORD lastLine = Now() - 100;
    for (size_t i = 0; !ended && i < list.size() && !s->cancel; ++i) {
        const Item& item = list[i];
        const std::string name = UpdateFileName(item.url);
        const std::u16string path = folder + u"\\" + UpdateCheckWide(name.empty() ? item.url : name);
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        // A new file, never one that exists already or a link.
        HANDLE file = name.empty() ? INVALID_HANDLE_VALUE
                                   : CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            Fail(s, INTERNATIONAL::SYSTEM_UPDATE_FILE_ERROR, path);
            ended = true;
            break;
        }
        DWORD status = 0, statusSize = sizeof status;
        if (!client.Get(item.url.c_str()) ||
            !HttpQueryInfoA(client.request(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                            &statusSize, nullptr) ||
            status < 200 || status > 299) {
            // An error page is no file of the update.
            CloseHandle(file);
            Fail(s, INTERNATIONAL::SYSTEM_UPDATE_DOWNLOAD_ERROR, UpdateCheckWide(item.url));
            ended = true;
            break;
        }
        size_t available = 0;
        client.Read(nullptr, 0, &available);
        if (buffer.size() < std::max<size_t>(available, 64 * 1024))
            buffer.resize(std::max<size_t>(available, 64 * 1024));
        uint64_t fileDone = 0;
        bool readSomething = true;
        int lastPermille = -2;
        while (!s->cancel) {
            const int permille = total ? (int)(done * 1000 / total) : -1;
            bool newLine = false;
            if (ProgressLineDue(Now(), &lastLine, !readSomething)) {
                const uint64_t percent10 = total ? done * 1000 / total : 0;
                std::lock_guard<std::mutex> lk(s->lock);
                s->line = format_local(system_text.get(INTERNATIONAL::SYSTEM_UPDATE_PROGRESS),
                                       {std::u16string_view(UpdateCheckWide(name)),
                                        std::u16string_view(Utf8ToUtf16(format_byte_size_u(fileDone))),
                                        std::u16string_view(Utf8ToUtf16(format_byte_size_u(item.size))),
                                        (int64_t)(percent10 / 10), (int64_t)(percent10 % 10)});
                newLine = true;
            }
            if (newLine || permille != lastPermille)
                PostMessageW(s->dialog, kProgressMessage, (WPARAM)(intptr_t)permille, newLine ? 1 : 0);
            lastPermille = permille;
            if (!readSomething)
                break;
            size_t got = 0;
            if (!client.Read(buffer.data(), buffer.size(), &got, true)) {
                Fail(s, INTERNATIONAL::SYSTEM_UPDATE_DOWNLOAD_ERROR, UpdateCheckWide(item.url));
                ended = true;
                break;
            }
            readSomething = got > 0;
            DWORD written = 0;
            if (got && (!WriteFile(file, buffer.data(), (DWORD)got, &written, nullptr) || written != got)) {
                Fail(s, INTERNATIONAL::SYSTEM_UPDATE_FILE_ERROR, path);
                ended = true;
                break;
            }
            fileDone += written;
            done += written;
        }
        FlushFileBuffers(file);
        CloseHandle(file);
        client.CloseRequest();
    }
    client.Close();
    if (!ended) {
        if (!s->cancel)
            for (int i = 0; i < 20 && !s->cancel; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (s->cancel) {
            DeleteUpdateFiles();
            PostMessageW(s->dialog, WM_COMMAND, 3, 0);
        } else {
            PostMessageW(s->dialog, WM_COMMAND, 1, 0);
        }
    }
    std::lock_guard<std::mutex> lk(g_entriesLock);
    g_entries.clear();
}

} // namespace

bool ParseUpdateAnswer(const std::string& answer, std::vector<UpdateEntry>* entries) {
    const std::string text = answer.substr(0, answer.find('\0'));
    const size_t start = text.find_first_not_of(" \r\n");
    if (start == std::string::npos)
        return false;
    const size_t end = text.find_first_of(" \r\n", start);
    const std::string token = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (std::strtol(token.c_str(), nullptr, 10) != 101)
        return false;
    if (!entries || end == std::string::npos)
        return true;
    size_t at = end + 1;
    while (at < text.size()) {
        size_t lf = text.find('\n', at);
        if (lf == std::string::npos)
            lf = text.size();
        const std::string line = text.substr(at, lf - at);
        at = lf + 1;
        for (int key = 0; key < 6; ++key) {
            const size_t n = std::strlen(kKeys[key]);
            if (line.size() < n ||
                !std::equal(line.begin(), line.begin() + (ptrdiff_t)n, kKeys[key],
                            [](char a, char b) { return std::tolower((unsigned char)a) == b; }))
                continue;
            if (line.size() > n && line[n] == '=')
                entries->push_back({key, line.substr(n + 1)});
            break;
        }
    }
    return true;
}

char RevisionLetter(int revision) {
    return revision == 0 ? ' ' : (char)('a' + revision - 1);
}

std::string UpdateFileName(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return {};
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':')
            return {};
    return name;
}

std::u16string UpdateFolder() {
    // In the player's own write folder: a folder of the shared temporary folder could have been made
    // beforehand by another user of the machine.
    std::u16string folder = CreateUserFileName(0, u"update");
    while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/'))
        folder.pop_back();
    return folder;
}

void DeleteUpdateFiles() {
    const std::u16string folder = UpdateFolder();
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((folder + u"\\*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW((folder + u"\\" + data.cFileName).c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

bool CheckForUpdate(HttpClient& client, std::string* answer) {
    const std::string base = UpdateServerBase();
    auto fail = [&] {
        quillon::log_print("Connect failed(%d) : %s", (int)GetLastError(), base.c_str());
        return false;
    };
    if (!client.internet())
        return fail();
    const std::string url = base + "?" + BuildInfoQuery(false, nullptr);
    if (!client.Get(url.c_str()) || !client.request())
        return fail();
    char buffer[kUpdateAnswerSize + 1] = {};
    size_t got = 0;
    if (!client.Read(buffer, kUpdateAnswerSize, &got))
        return fail();
    buffer[got] = '\0';
    if (answer)
        *answer = buffer;
    if (!ParseUpdateAnswer(buffer, nullptr)) {
        SetLastError(ERROR_SUCCESS);
        return fail();
    }
    return true;
}

int RunUpdateCheck(HWND owner) {
    {
        std::lock_guard<std::mutex> lk(g_entriesLock);
        g_entries.clear();
    }
    DeleteUpdateFiles();
    HttpClient client;
    std::string answer;
    if (!CheckForUpdate(client, &answer)) {
        client.Close();
        return 0;
    }
    std::vector<UpdateEntry> entries;
    ParseUpdateAnswer(answer, &entries);
    std::string texts[6];
    for (const UpdateEntry& e : entries)
        texts[e.key] = e.value;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const UpdateEntry& a, const UpdateEntry& b) { return a.key < b.key; });
    std::u16string name;
    for (const UpdateEntry& e : entries)
        if (e.key == 0) {
            name = TRANS_CODE::to_wide_work(932, e.value.c_str());
            break;
        }
    {
        std::lock_guard<std::mutex> lk(g_entriesLock);
        g_entries = entries;
    }
    const int major = std::atoi(texts[1].c_str()) & 0xFFFF, minor = std::atoi(texts[2].c_str()) & 0xFFFF;
    const int revision = std::atoi(texts[3].c_str()) & 0xFFFF;
    const std::initializer_list<INTERNATIONAL::local_arg> version = {
        std::u16string_view(name), (int64_t)major, (int64_t)minor, (int64_t)RevisionLetter(revision)};
    const std::u16string offer = format_local(system_text.get(INTERNATIONAL::SYSTEM_UPDATE_OFFER), version);
    if (MessageBoxW(owner, offer.c_str(), system_text.get(INTERNATIONAL::SYSTEM_TITLE_QUESTION),
                    MB_YESNO | MB_ICONQUESTION) != IDYES) {
        MessageBoxW(owner, system_text.get(INTERNATIONAL::SYSTEM_UPDATE_TURN_OFF),
                    system_text.get(INTERNATIONAL::SYSTEM_TITLE_INFORMATION), MB_OK | MB_ICONINFORMATION);
        client.Close();
        return 0;
    }
    client.Close();
    const std::u16string title =
        format_local(system_text.get(INTERNATIONAL::SYSTEM_UPDATE_DOWNLOADING), version);
    RegisterLauncherTemplates();
    const INT_PTR result = DialogBoxParamW(nullptr, CurrentTemplateName(kDownloadDialog), owner,
                                           DownloadDialog, (LPARAM)title.c_str());
    if (result == 1) {
        const std::u16string folder = UpdateFolder();
        const std::u16string text =
            format_local(DownloadedText(), {std::u16string_view(Utf8ToUtf16(HostPathFromGamePath(folder)))});
        if (MessageBoxW(owner, text.c_str(), system_text.get(INTERNATIONAL::SYSTEM_TITLE_INFORMATION),
                        MB_YESNO | MB_ICONINFORMATION) == IDYES)
            ShellExecuteW(owner, u"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else if (result == -1) {
        quillon::log_print("The update download dialog could not be shown (no display).");
    }
    std::lock_guard<std::mutex> lk(g_entriesLock);
    g_entries.clear();
    return 0;
}

INT_PTR CALLBACK DownloadDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<DownloadState*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        if (lParam)
            SetWindowTextW(hwnd, reinterpret_cast<const char16_t*>(lParam));
        SendDlgItemMessageW(hwnd, 1302, PBM_SETRANGE32, 0, 1000);
        SendDlgItemMessageW(hwnd, 1302, PBM_SETSTEP, 1, 0);
        state = new DownloadState;
        state->dialog = hwnd;
        SetWindowLongPtrW(hwnd, DWLP_USER, (LONG_PTR)state);
        state->worker = std::thread(DownloadWorker, state);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 1:
        case 3:
            EndDialog(hwnd, LOWORD(wParam));
            return TRUE;
        case 2:
            if (state && MessageBoxW(hwnd, system_text.get(INTERNATIONAL::SYSTEM_UPDATE_CANCEL),
                                     system_text.get(INTERNATIONAL::SYSTEM_TITLE_QUESTION),
                                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
                MessageBoxW(hwnd, system_text.get(INTERNATIONAL::SYSTEM_UPDATE_TURN_OFF),
                            system_text.get(INTERNATIONAL::SYSTEM_TITLE_INFORMATION),
                            MB_OK | MB_ICONINFORMATION);
                state->cancel = true;
            }
            return TRUE;
        default:
            return FALSE;
        }
    case kProgressMessage:
        if ((intptr_t)wParam < 0) {
            SendDlgItemMessageW(hwnd, 1302, PBM_SETMARQUEE, TRUE, 0);
        } else {
            SendDlgItemMessageW(hwnd, 1302, PBM_SETPOS, wParam, 0);
        }
        if (lParam && state) {
            std::lock_guard<std::mutex> lk(state->lock);
            SetDlgItemTextW(hwnd, 1301, state->line.c_str());
        }
        return TRUE;
    case kFailedMessage:
        if (state) {
            std::u16string error;
            {
                std::lock_guard<std::mutex> lk(state->lock);
                error = state->error;
            }
            quillon::log_print_w(u"%s", error.c_str());
            MessageBoxW(hwnd, error.c_str(), system_text.get(INTERNATIONAL::SYSTEM_TITLE_ERROR),
                        MB_OK | MB_ICONERROR);
            EndDialog(hwnd, 3);
        }
        return TRUE;
    case WM_DESTROY:
        if (state) {
            // The worker goes before its state: nothing it posts later can find the dialog.
            state->cancel = true;
            if (state->worker.joinable())
                state->worker.join();
            delete state;
            SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        }
        return FALSE;
    default:
        return FALSE;
    }
}

bool ProgressLineDue(DWORD now, DWORD* last, bool readNothing) {
    if (!readNothing && now - *last < 100)
        return false;
    *last = now;
    return true;
}

void SetDownloadClockForTesting(DWORD (*clock)()) {
    g_clock = clock;
}

} // namespace launcher
