#include "platform/user/shellapi.h"

#include "platform/win32/paths.h"
#include "platform/win32/wstring.h"

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
std::string g_program = "xdg-open";
} // namespace

void SetShellOpenProgram(const char* program) {
    g_program = program ? program : "xdg-open";
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR, LPCWSTR, int) {
    if (!file || !*file)
        return (HINSTANCE)(intptr_t)2;
    if (operation && Utf16Compare(operation, u"open") != 0)
        return (HINSTANCE)(intptr_t)31; // no association for other verbs
    std::u16string target(file);
    // Web and mail addresses go as they are; anything else is a path of the game's own form.
    bool address = target.find(u"://") != std::u16string::npos || target.rfind(u"mailto:", 0) == 0;
    std::string argument = address ? Utf16ToUtf8(target) : HostPathFromGamePath(target);
    char* argv[] = {const_cast<char*>(g_program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, g_program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return (HINSTANCE)(intptr_t)2;
    // The handler runs on its own; a detached waiter reaps it when it ends, so no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return (HINSTANCE)(intptr_t)42;
}

BOOL RestartProgram() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return FALSE;
    path[n] = '\0';
    char* argv[] = {path, nullptr};
    execv(path, argv);
    return FALSE;
}
