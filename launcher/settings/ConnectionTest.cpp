#include "launcher/settings/ConnectionTest.h"

#include "app/DialogSupport.h"
#include "launcher/online/InfoQuery.h"
#include "launcher/settings/Account.h"
#include "platform/dialog/dialog.h"
#include "platform/win32/codepage.h"
#include "qlib/LocalText.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace launcher {

namespace {

using INTERNATIONAL::system_text;

// A running test: the worker writes `ok` and `answer`, then sets `done`; the window thread reads them after.
struct RunningTest {
    std::thread worker;
    std::atomic<bool> done{false};
    bool ok = false;
    char answer[kAnswerSize] = {};
};
std::unique_ptr<RunningTest> g_test;

// The next token from `*at`: delimiters of the set are skipped first, the token runs to the next one, which
// becomes a zero, and the search goes on right behind it. Null when only delimiters are left.
char* NextToken(char** at, const char* delimiters) {
    char* p = *at + std::strspn(*at, delimiters);
    if (!*p) {
        *at = p;
        return nullptr;
    }
    char* end = p + std::strcspn(p, delimiters);
    if (*end) {
        *end = '\0';
        *at = end + 1;
    } else {
        *at = end;
    }
    return p;
}

std::u16string WideFrom(UINT codePage, const std::string& text) {
    std::u16string wide(text.size(), u'\0');
    wide.resize((size_t)std::max(
        0, MultiByteToWideChar(codePage, 0, text.data(), (int)text.size(), wide.data(), (int)wide.size())));
    return wide;
}

// A server text (code page 932) in the program's narrow text.
std::string ProgramText(const std::string& text) {
    const std::u16string wide = WideFrom(932, text);
    const int size =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
    std::string out((size_t)std::max(0, size), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.data(), (int)wide.size(), out.data(), size, nullptr, nullptr);
    return out;
}

void ResetButton(HWND owner) {
    if (HWND test = owner ? GetDlgItem(owner, 1294) : nullptr) {
        EnableWindow(test, TRUE);
        SetWindowTextW(test, system_text.get(INTERNATIONAL::SYSTEM_LOGIN_TEST));
    }
}

// What a finished request leaves: session values, the login flag and, with an owner, the box and the button.
void ApplyResult(HWND owner, bool ok, const char* text) {
    if (!ok) {
        if (owner)
            MessageBoxW(owner, system_text.get(INTERNATIONAL::SYSTEM_CONNECTION_FAILED),
                        system_text.get(INTERNATIONAL::SYSTEM_TITLE_ERROR), MB_OK);
        ResetButton(owner);
        return;
    }
    const LoginAnswer answer = ParseLoginAnswer(text);
    std::vector<std::string> texts;
    texts.reserve(answer.pairs.size() * 2);
    for (const auto& pair : answer.pairs) {
        texts.push_back(pair.first);
        texts.push_back(ProgramText(pair.second));
    }
    std::vector<const char*> pointers;
    for (const std::string& t : texts)
        pointers.push_back(t.c_str());
    SetConnectionAnswers(pointers.data(), (int)answer.pairs.size());
    if (owner)
        MessageBoxW(owner, WideFrom(932, answer.message).c_str(),
                    system_text.get(answer.code == 100 ? INTERNATIONAL::SYSTEM_LOGIN_SUCCEEDED
                                                       : INTERNATIONAL::SYSTEM_TITLE_ERROR),
                    MB_OK);
    if (answer.code == 100)
        SetLoginFlag(true);
    ResetButton(owner);
}

void Finish(HWND owner) {
    std::unique_ptr<RunningTest> test = std::move(g_test);
    if (!test)
        return;
    if (test->worker.joinable())
        test->worker.join();
    ApplyResult(owner, test->ok, test->answer);
}

} // namespace

LoginAnswer ParseLoginAnswer(const char* text) {
    LoginAnswer result;
    char buffer[kAnswerSize];
    const size_t size = text ? strnlen(text, kAnswerSize - 1) : 0;
    std::memcpy(buffer, text ? text : "", size);
    buffer[size] = '\0';
    char* at = buffer;
    const char* code = NextToken(&at, " ");
    if (!code) {
        result.message = "Error";
        return result;
    }
    result.code = std::atoi(code);
    if (const char* message = NextToken(&at, "\r\n"))
        result.message = message;
    while (result.pairs.size() < kMaxLoginPairs) {
        const char* key = NextToken(&at, "=");
        if (!key)
            break;
        if (*at == '\r' || *at == '\n') {
            result.pairs.emplace_back(key, "");
            continue;
        }
        const char* value = NextToken(&at, "\r\n");
        if (!value)
            break;
        result.pairs.emplace_back(key, value);
    }
    return result;
}

void ConnectionTest(HWND owner) {
    if (HWND test = owner ? GetDlgItem(owner, 1294) : nullptr)
        EnableWindow(test, FALSE);
    char answer[kAnswerSize];
    const bool ok = RequestServerPage("../login.html", nullptr, answer, nullptr);
    ApplyResult(owner, ok, answer);
}

void StartConnectionTest(HWND page) {
    if (g_test)
        return;
    if (HWND test = GetDlgItem(page, 1294)) {
        EnableWindow(test, FALSE);
        SetWindowTextW(test, system_text.get(INTERNATIONAL::SYSTEM_LOGGING_IN));
    }
    g_test = std::make_unique<RunningTest>();
    // The address (settings, the account's password) is read here; the worker only requests.
    const std::string address = ServerPageAddress("../login.html", nullptr, nullptr);
    RunningTest* test = g_test.get();
    test->worker = std::thread([test, address] {
        test->ok = FetchServerPage(address, test->answer);
        test->done = true;
    });
    SetTimer(page, kConnectionTestTimer, 50, nullptr);
}

void OnConnectionTestTimer(HWND page) {
    if (g_test && !g_test->done)
        return;
    KillTimer(page, kConnectionTestTimer);
    Finish(page);
}

void EndConnectionTest() {
    Finish(nullptr);
}

bool ConnectionTestRunning() {
    return g_test != nullptr;
}

} // namespace launcher
